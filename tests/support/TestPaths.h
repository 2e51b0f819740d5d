#pragma once

#include <QString>

// Where the tests find the source tree and the programs they start. The paths are compiled
// into one small object of their own, so that no test program's objects depend on where the
// tree or the build lies: a second clone compiles only that object again.
namespace testpaths {

// The source tree's root, and a file under it ("lang/english.ini").
QString sourceDir();
QString source(const QString& relative);

// The station's and the simulator's executables of this build, and its built manual page.
const char* station();
const char* simulator();
const char* manPage();

} // namespace testpaths
