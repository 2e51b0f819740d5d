// korvel: the operator station of the charging plant of two blast furnaces.
#include "CommandLine.h"
#include "ErrorOutput.h"
#include "ExitStatus.h"
#include "Fonts.h"
#include "FreePages.h"
#include "HistoryExport.h"
#include "Language.h"
#include "MainTexts.h"
#include "MainUnitKorvel.h"
#include "PrivateProfile.h"
#include "ProcessSignals.h"
#include "ReportExport.h"
#include "ServiceNotify.h"
#include "Settings.h"
#include "SmallForms.h"
#include "StationBeacon.h"
#include "StationRoot.h"
#include "StationScale.h"
#include "Version.h"
#include "WorkDirLock.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTextStream>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {
// The arguments as given, read before any application object exists.
QStringList argumentList(int argc, char* argv[]) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

// A screen to show the station on: an X or Wayland display, or a platform set explicitly.
bool haveScreen() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The export reports its outcome itself, in one line; Qt's own remarks on the way (a missing
// runtime folder, a painter that could not begin) stay out of its output.
void exportMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

// How a start went with the working folder's lock.
enum class FolderLock {
    Held,    // this station holds the folder
    Raised,  // another station holds it and came to the front at this start's request
    Refused, // the folder is not this station's: the start ends with status 1
};

// How long a second start waits for the running station to answer.
constexpr std::chrono::milliseconds kRaiseTimeout{2000};

// One station per working folder. A second start (the menu entry clicked twice) brings the
// running station to the front and ends. When that station cannot be reached, or no lock can
// be taken at all, the start says why and ends at once, writing nothing; a message box only
// on a real display, never holding up a start without one.
FolderLock lockWorkDir(WorkDirLock& lock, const QString& workDir) {
    QString message;
    const WorkDirLock::Result result = lock.acquire(workDir, &message);
    if (result == WorkDirLock::Result::Held)
        return FolderLock::Held;
    if (result == WorkDirLock::Result::Busy && StationBeacon::askToRaise(workDir, kRaiseTimeout)) {
        erroroutput::write(erroroutput::Info,
                           QStringLiteral("korvel: the station running in %1 was brought to the "
                                          "front")
                               .arg(workDir));
        return FolderLock::Raised;
    }
    erroroutput::write(erroroutput::Error, "korvel: " + message);
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
        const MainTexts texts =
            MainTexts::load(PrivateProfile(lang::filePath(workDir, Settings::load().Language)));
        QMessageBox::critical(nullptr, texts.lngError,
                              result == WorkDirLock::Result::Busy
                                  ? texts.lngDirBusy + QLatin1Char(' ') + workDir
                                  : message);
    }
    return FolderLock::Refused;
}

// A second start's request: the window in front now (the splash, later the main window) is
// shown again if minimized, raised and activated.
void bringToFront(QWidget* window) {
    erroroutput::write(erroroutput::Info,
                       QStringLiteral("korvel: brought to the front by a second start"));
    if (!window)
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

// The moment --last counts from: the clock, or KORVEL_NOW (YYYY-MM-DDTHH:MM:SS, local time),
// which exists for the tests alone.
bool exportNow(QDateTime* now, QString* error) {
    const QString fake = qEnvironmentVariable("KORVEL_NOW");
    if (fake.isEmpty()) {
        *now = QDateTime::currentDateTime();
        return true;
    }
    *now = QDateTime::fromString(fake, Qt::ISODate);
    if (!now->isValid())
        *error = QStringLiteral("korvel: KORVEL_NOW is not a moment (YYYY-MM-DDTHH:MM:SS): %1")
                     .arg(fake);
    return now->isValid();
}

int runExport(CommandLine cl, const QString& workDir) {
    const Settings settings = Settings::load();
    const QString langPath = lang::filePath(workDir, settings.Language);
    QString message;
    if (cl.last) {
        QDateTime now;
        if (!exportNow(&now, &message)) {
            QTextStream(stderr) << message << Qt::endl;
            return exitstatus::BadArguments;
        }
        const CommandLine::Period period = CommandLine::lastEnded(cl.exportKind, now);
        cl.date = period.date;
        cl.shift = period.shift;
    }
    const bool history = cl.exportKind == QLatin1String("history");
    // A folder receives the report under a name of its own, made before the report is drawn
    // so that no other export can take it meanwhile; it goes again when there is no report.
    QString pdf = cl.pdf;
    const bool inFolder = views::isFolderTarget(cl.pdf);
    if (inFolder) {
        pdf = views::createReportFile(
            cl.pdf, views::reportFileName(cl.exportKind, cl.date, history ? cl.doser : cl.shift),
            MainTexts::load(PrivateProfile(langPath)), &message);
        if (pdf.isEmpty()) {
            QTextStream(stderr) << message << Qt::endl;
            return exitstatus::NotWritten;
        }
    }
    const int status = history ? exportHistory(cl.date, cl.doser, pdf, workDir, langPath, &message)
                               : views::exportReport(cl.exportKind, cl.date, cl.shift, pdf, workDir,
                                                     langPath, &message);
    // Success names the PDF written, whatever the kind; a failure gives its one message.
    if (status == 0) {
        QTextStream(stdout) << pdf << Qt::endl;
    } else {
        if (inFolder)
            QFile::remove(pdf);
        QTextStream(stderr) << message << Qt::endl;
    }
    return status;
}

} // namespace

int main(int argc, char* argv[]) {
    // First of all, so that a stop request during start-up is not lost either.
    ProcessSignals::install();
    // A table that reaches a file-size limit fails its write (EFBIG) like any other failed
    // write, instead of the process being killed with half a record written.
    ::signal(SIGXFSZ, SIG_IGN);
    // Help, version and argument errors need no application object, so no screen either.
    const CommandLine cl = CommandLine::parse(argumentList(argc, argv));
    if (!cl.error.isEmpty()) {
        QTextStream(stderr) << "korvel: " << cl.error << "\n\n" << CommandLine::usage();
        return exitstatus::BadArguments;
    }
    // The working folder: --workdir, or ~/korvel-station.
    const QString workDir = CommandLine::resolveWorkDir(cl.workDir);
    if (cl.help) {
        QTextStream(stdout) << CommandLine::usage(workDir);
        return exitstatus::Done;
    }
    if (cl.version) {
        QTextStream(stdout) << "korvel " << kKorvelVersion << "\n";
        return exitstatus::Done;
    }
    if (!cl.exportKind.isEmpty()) {
        // A scheduled export (cron, a timer, ssh) draws on the offscreen platform unless a
        // platform is set explicitly.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(exportMessages);
        QApplication app(argc, argv);
        installFontSubstitutions();
        return runExport(cl, workDir);
    }
    // Qt's messages and the station's own warnings carry their priority for the journal.
    qInstallMessageHandler(erroroutput::qtMessage);
    if (!haveScreen()) {
        erroroutput::write(erroroutput::Error,
                           QStringLiteral("korvel: no display to show the station on: DISPLAY is "
                                          "not set (QT_QPA_PLATFORM=offscreen runs it without a "
                                          "screen)"));
        return exitstatus::NotDone;
    }
    // The factor the whole station is drawn at: --scale, or Scale of the settings; auto reads
    // the screen before the application object exists.
    double factor = cl.scale != CommandLine::kScaleNotGiven ? cl.scale : Settings::load().Scale;
    if (factor == Settings::kAutoScale)
        factor = station_scale::fitting(station_scale::availableScreenSize());
    station_scale::apply(factor);
    freepages::keepLargeBlocksOutOfTheHeap();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvel"));
    QApplication::setApplicationVersion(QLatin1String(kKorvelVersion));
    installFontSubstitutions();
    // The working folder is created on first use with the sample language file, and becomes
    // the current folder.
    {
        QString error;
        if (!CommandLine::prepareWorkDir(workDir, CommandLine::sampleLanguageFile(), &error) ||
            !QDir::setCurrent(workDir)) {
            erroroutput::write(erroroutput::Error,
                               "korvel: " + (error.isEmpty() ? workDir : error));
            return exitstatus::NotDone;
        }
    }

    // A stop request closes the main window the orderly way once it exists, and ends every
    // event loop, a modal dialog's included (also the box that tells of a busy folder).
    TMainFormKorvel* main = nullptr;
    // systemd's service notifications (nothing without NOTIFY_SOCKET).
    ServiceNotify service;
    ProcessSignals processSignals;
    processSignals.setCloseAction([&main, &service] {
        service.stopping();
        if (main)
            main->close();
    });
    // SIGHUP opens the line again once the main window exists.
    processSignals.setReopenAction([&main] {
        if (main)
            main->reopenPort();
    });
    WorkDirLock workDirLock;
    switch (lockWorkDir(workDirLock, workDir)) {
    case FolderLock::Held:
        break;
    case FolderLock::Raised:
        return exitstatus::Done;
    case FolderLock::Refused:
        return exitstatus::NotDone;
    }
    // A second start in the folder finds the station here and asks it to the front.
    QPointer<QWidget> front;
    StationBeacon beacon([&front] { bringToFront(front); });
    if (QString error; !beacon.listen(workDir, &error))
        erroroutput::write(erroroutput::Warning,
                           "korvel: a second start cannot reach this station: " + error);

    // 1-2. the splash window for 3000 ms; a stop request cuts the wait short. For tests only,
    // KORVEL_TEST_SPLASH_MS=N shows it N ms, so that the many starts of the whole-program
    // tests do not each wait the 3 s.
    int splashMs = 3000;
    if (const int ms = qEnvironmentVariableIntValue("KORVEL_TEST_SPLASH_MS"); ms > 0)
        splashMs = ms;
    auto* splash = new TSplashForm;
    front = splash;
    splash->show();
    splash->repaint();
    if (!processSignals.requested()) {
        QEventLoop wait;
        QTimer::singleShot(splashMs, &wait, &QEventLoop::quit);
        QObject::connect(&processSignals, &ProcessSignals::stopRequested, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }

    // 3. the data module; 4. the main window (its creation opens the port and starts the
    // poll thread); 5. the mimic window
    // For tests only: KORVEL_TEST_MQTT_BACKOFF_MS=N retries a broker that is away every N ms,
    // so that a test of an outage need not wait out the station's own back-off of up to 30 s.
    StationRoot root({workDir, cl.device, Settings::filePath(), cl.mqtt,
                      qEnvironmentVariableIntValue("KORVEL_TEST_MQTT_BACKOFF_MS")});
    TMainFormKorvel& mainForm = root.mainForm();
    main = &mainForm;
    front = &mainForm;
    // Something that stood under the lock file's name was moved aside to take the lock.
    if (!workDirLock.movedAside().isEmpty())
        root.dataModule().reportMovedAside(workDirLock.movedAside(), workDirLock.movedTo());

    // 6. the splash goes
    delete splash;
    // A stop requested before the message loop: the orderly close, and no loop to run.
    if (processSignals.requested()) {
        mainForm.close();
        main = nullptr;
        return exitstatus::Done;
    }

    // The service: ready once the loop runs (the main window is up and the poll thread runs),
    // the link state on every change, the watchdog fed by both threads.
    QObject::connect(&mainForm, &TMainFormKorvel::linkStatusChanged, &app,
                     [&service](const QString& text) { service.status(text); });
    QTimer windowAlive;
    QTimer::singleShot(0, &app, [&] {
        service.ready();
        service.status(mainForm.linkStatus());
        const TComThread* poll = &root.dataModule().pollSignals();
        service.startWatchdog([poll] { return poll->lastAlive(); });
        const auto period =
            std::chrono::duration_cast<std::chrono::milliseconds>(service.watchdogPeriod());
        if (period.count() > 0) {
            QObject::connect(&windowAlive, &QTimer::timeout, &app,
                             [&service] { service.windowAlive(); });
            windowAlive.start(std::max<int>(1, int(period.count() / 4)));
        }
    });
    // For tests only: KORVEL_TEST_HANG_WINDOW_MS=N hangs the window thread N ms after the loop
    // began, to show that a hung station stops the watchdog's pings.
    if (const int hangAfter = qEnvironmentVariableIntValue("KORVEL_TEST_HANG_WINDOW_MS");
        hangAfter > 0)
        QTimer::singleShot(hangAfter, &app, [] {
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        });

    // 7. the message loop until the main window is closed
    const int status = app.exec();
    service.stopping();
    // A start from now on finds no station to raise; the socket file goes.
    beacon.close();
    main = nullptr;
    return status;
}
