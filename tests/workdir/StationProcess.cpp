#include "StationProcess.h"

#include "NotifySocket.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

StationProcess::StationProcess(const Options& o) {
    errFile_ = o.home + "/station-stderr.txt";
    // KORVEL_STATION runs the tests against another build of the station (an installed one).
    const QByteArray station = qEnvironmentVariableIsSet("KORVEL_STATION")
                                   ? qgetenv("KORVEL_STATION")
                                   : QByteArray(KORVEL_PATH);
    std::vector<QByteArray> args{station};
    for (const QString& a : o.args)
        args.push_back(QFile::encodeName(a));
    // The test's folder is the working folder, as --workdir names it (the station's own
    // default is ~/korvel-station); a test that names one itself keeps its own.
    if (!o.args.contains(QStringLiteral("--workdir"))) {
        args.push_back("--workdir");
        args.push_back(QFile::encodeName(o.workDir));
    }
    const QByteArray dir = QFile::encodeName(o.workDir);
    const QByteArray config = QFile::encodeName(o.home + "/config");
    const QByteArray state = QFile::encodeName(o.home + "/state");
    const QByteArray err = QFile::encodeName(errFile_);
    std::vector<QByteArray> env;
    for (const QString& e : o.env)
        env.push_back(e.toLocal8Bit());
    const bool journalStream = o.journalStream;
    notify_ = std::make_unique<NotifySocket>(o.home + "/notify.sock");
    const QByteArray notifyEnv = notify_->env().toLocal8Bit();
    pid_ = ::fork();
    if (pid_ != 0)
        return;
    // The child: only calls that are safe after fork, then the station.
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::chdir(dir.constData()) != 0)
        ::_exit(120);
    ::setenv("XDG_CONFIG_HOME", config.constData(), 1);
    ::setenv("XDG_STATE_HOME", state.constData(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (o.fileSizeLimit >= 0) {
        const rlimit rl{rlim_t(o.fileSizeLimit), rlim_t(o.fileSizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &rl);
    }
    if (o.coreDumps) {
        const rlimit rl{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &rl);
    }
    const int fd = ::open(err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0)
        ::dup2(fd, STDERR_FILENO);
    // The test's own service environment, never the one the tests run in.
    ::unsetenv("NOTIFY_SOCKET");
    ::putenv(const_cast<char*>(notifyEnv.constData()));
    ::unsetenv("WATCHDOG_USEC");
    ::unsetenv("WATCHDOG_PID");
    ::unsetenv("JOURNAL_STREAM");
    // A short splash: these tests start the station many times and none of them looks at
    // the splash (a test that does sets its own).
    ::setenv("KORVEL_TEST_SPLASH_MS", "300", 1);
    // A broker away is tried again every 250 ms, not after the station's own growing back-off.
    ::setenv("KORVEL_TEST_MQTT_BACKOFF_MS", "250", 1);
    for (QByteArray& e : env)
        ::putenv(e.data());
    struct stat st = {};
    if (journalStream && ::fstat(STDERR_FILENO, &st) == 0) {
        char stream[64];
        std::snprintf(stream, sizeof stream, "%llu:%llu", (unsigned long long)st.st_dev,
                      (unsigned long long)st.st_ino);
        ::setenv("JOURNAL_STREAM", stream, 1);
    }
    ::execv(argv[0], argv.data());
    ::_exit(121);
}

StationProcess::~StationProcess() {
    if (running()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool StationProcess::running() {
    if (pid_ <= 0 || status_ >= 0)
        return false;
    int st = 0;
    const pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return false;
    }
    return r == 0;
}

int StationProcess::wait(int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (running() && !deadline.hasExpired())
        QThread::msleep(20);
    return running() ? -1 : status_;
}

bool StationProcess::waitReady(int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!notify_->has("READY=1")) {
        if (!running() || deadline.hasExpired())
            return notify_->has("READY=1");
        QThread::msleep(20);
    }
    return true;
}

int StationProcess::stop(int milliseconds) {
    if (running())
        ::kill(pid_, SIGTERM);
    return wait(milliseconds);
}

QString StationProcess::errorOutput() const {
    QFile f(errFile_);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}
