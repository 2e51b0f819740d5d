// ThreadSanitizer reads these suppressions when the test program starts (unused otherwise).
// Qt is not built with ThreadSanitizer: QThread hands over between threads inside
// libQt6Core on futexes it cannot see, so calls made from inside that library (such as
// QThread's own wait condition) are not judged. QtGui draws and converts large pictures on
// threads of its own pool and hands the work over the same unseen way, so the memory those
// threads copy is not judged either (calls made from inside libQt6Gui); nor is Qt Test's
// watchdog thread, which waits on a condition inside libQt6Test and is ended there; nor the
// sound server's client libraries Qt Multimedia plays the horn through (libpulse and
// libpulsecommon: a thread of their own, handed its work with atomics of their own). Races in
// our code stay reported, also when it is called through Qt.
extern "C" const char* __tsan_default_suppressions();
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Test.so.6\n"
           "called_from_lib:libpulse.so\n"
           "called_from_lib:libpulsecommon\n";
}
