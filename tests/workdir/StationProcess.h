#pragma once
// The station's own executable started for one test: in a working folder, headless, with
// settings and recovery files of the test's own, its error output kept in a file, and every
// wait bounded. It tells the test when it is up through a notify socket of the test's own, as
// it tells systemd (a test that gives NOTIFY_SOCKET in env listens itself). Started by the
// tests' launcher.
#include "Launcher.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <sys/types.h>

class StationProcess {
public:
    struct Options {
        QString workDir;
        QString home; // XDG_CONFIG_HOME and XDG_STATE_HOME live below it
        QStringList args;
        long fileSizeLimit = -1;    // RLIMIT_FSIZE in bytes, -1 for none
        bool coreDumps = false;     // RLIMIT_CORE unlimited: a station that dies may dump core
        QStringList env = {};       // NAME=VALUE set for the station
        bool journalStream = false; // JOURNAL_STREAM names the error output, as systemd sets it
    };
    explicit StationProcess(const Options& options);
    ~StationProcess(); // kills a station still running

    pid_t pid() const { return process_->pid(); }
    // Waits for the end until the deadline; the exit status, or -1 when it did not end.
    // A station ended by a signal gives 128 + the signal number.
    int wait(int milliseconds);
    // SIGTERM, then wait().
    int stop(int milliseconds = 10000);
    bool running() { return process_->running(); }
    QString errorOutput() const;
    // Waits until the station said READY=1 (its window is up, the start recorded, polling
    // runs); false when it ended first or the time ran out.
    bool waitReady(int milliseconds = 30000);
    // The station, how it stands and what it wrote: for a failure message.
    std::string describe() const { return process_->describe(); }

private:
    std::unique_ptr<launch::Process> process_;
};
