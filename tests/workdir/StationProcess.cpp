#include "StationProcess.h"

#include "TestPaths.h"

#include <QFile>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

StationProcess::StationProcess(const Options& o) {
    launch::Program p;
    // KORVEL_STATION runs the tests against another build of the station (an installed one).
    p.path = qEnvironmentVariableIsSet("KORVEL_STATION") ? qgetenv("KORVEL_STATION").toStdString()
                                                         : std::string(testpaths::station());
    for (const QString& a : o.args)
        p.args.push_back(QFile::encodeName(a).toStdString());
    // The test's folder is the working folder, as --workdir names it (the station's own
    // default is ~/korvel-station); a test that names one itself keeps its own.
    if (!o.args.contains(QStringLiteral("--workdir"))) {
        p.args.push_back("--workdir");
        p.args.push_back(QFile::encodeName(o.workDir).toStdString());
    }
    p.workDir = QFile::encodeName(o.workDir).toStdString();
    p.errorFile = QFile::encodeName(o.home + "/station-stderr.txt").toStdString();
    p.notifySocket = QFile::encodeName(o.home + "/station-notify.sock").toStdString();
    p.ready = launch::Ready::notify();
    // The test's own service environment, never the one the tests run in.
    p.unset = {"WATCHDOG_USEC", "WATCHDOG_PID", "JOURNAL_STREAM"};
    p.env = {"XDG_CONFIG_HOME=" + QFile::encodeName(o.home + "/config").toStdString(),
             "XDG_STATE_HOME=" + QFile::encodeName(o.home + "/state").toStdString(),
             "QT_QPA_PLATFORM=offscreen",
             // A short splash: these tests start the station many times and none of them
             // looks at the splash (a test that does sets its own).
             "KORVEL_TEST_SPLASH_MS=300",
             // A broker away is tried again every 250 ms, not after the station's own growing
             // back-off.
             "KORVEL_TEST_MQTT_BACKOFF_MS=250"};
    if (o.journalStream) {
        // The error output's file made here, so that its device and inode are known before
        // the start (the launcher opens the same file).
        QFile err(QString::fromStdString(p.errorFile));
        err.open(QIODevice::WriteOnly | QIODevice::Truncate);
        err.close();
        struct stat st = {};
        if (::stat(p.errorFile.c_str(), &st) == 0)
            p.env.push_back("JOURNAL_STREAM=" + std::to_string(st.st_dev) + ":" +
                            std::to_string(st.st_ino));
    }
    for (const QString& e : o.env)
        p.env.push_back(e.toLocal8Bit().toStdString());
    if (o.fileSizeLimit >= 0)
        p.limits.push_back({RLIMIT_FSIZE, o.fileSizeLimit});
    if (o.coreDumps)
        p.limits.push_back({RLIMIT_CORE, (long long)RLIM_INFINITY});
    process_ = std::make_unique<launch::Process>(p);
}

StationProcess::~StationProcess() {
    process_->stop(std::chrono::milliseconds(0), SIGKILL);
}

int StationProcess::wait(int milliseconds) {
    return process_->waitForEnd(std::chrono::milliseconds(milliseconds)) ? process_->exitCode()
                                                                         : -1;
}

bool StationProcess::waitReady(int milliseconds) {
    return process_->waitReady(std::chrono::milliseconds(milliseconds));
}

int StationProcess::stop(int milliseconds) {
    process_->signal(SIGTERM);
    return wait(milliseconds);
}

QString StationProcess::errorOutput() const {
    return QString::fromLocal8Bit(process_->errors());
}
