#pragma once
// The korvel program run by a test in a working folder of its own: its environment (screen
// or none, settings and state files under the folder), its output, signals sent to it and its end,
// each wait with a deadline; started by the tests' launcher, with a notify socket of the test's
// own that tells when it is up. Also reading the journal it left.
#include "Launcher.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class StationRun {
public:
    // Offscreen: QT_QPA_PLATFORM=offscreen. None: neither DISPLAY, WAYLAND_DISPLAY nor
    // QT_QPA_PLATFORM, as under cron, a systemd timer or ssh.
    enum class Screen { Offscreen, None };

    // env: NAME=VALUE set for the station besides (KORVEL_TEST_SPLASH_MS, say).
    explicit StationRun(const QString& workDir, Screen screen = Screen::Offscreen,
                        std::vector<std::string> env = {});
    ~StationRun(); // a station still running is killed
    StationRun(const StationRun&) = delete;
    StationRun& operator=(const StationRun&) = delete;

    bool start(const std::vector<std::string>& args);
    // True once the process catches SIGTERM (its handlers are installed).
    bool waitForSignalHandlers(int timeoutMs);
    // True once the station said READY=1: its main window is up and polling runs.
    bool waitReady(int timeoutMs);
    void signal(int sig);
    // True when the process ended within the time; its output is then complete.
    bool waitForEnd(int timeoutMs);

    // The exit code, or -1 when it was ended by a signal.
    int exitStatus() const;
    bool crashed() const;
    QString output() const;
    std::string errorOutput() const;
    // The station, how it stands and what it wrote: for a failure message.
    std::string describe() const;

private:
    QString workDir_;
    Screen screen_;
    std::vector<std::string> env_;
    QTemporaryDir notifyDir_; // outside the working folder, which the tests look into
    std::unique_ptr<launch::Process> process_;
};

struct JournalRecord {
    QString time;
    QString text;
    int code = -1;
};

// The journal tables (jur_*.dbf) in a folder.
QStringList journalFiles(const QString& dir);
// The records of the newest journal table, in file order; empty when there is none.
std::vector<JournalRecord> readJournal(const QString& dir);

// Readable QString in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
