/*
 * Runs the korvel program for a test. start builds a launch::Program from the station path, the
 * test's arguments, and an environment stripped of display and XDG settings and pointed at folders
 * under the working folder; it then hands that program to launch::Process, which every other
 * member forwards to. The wait, signal and output members use process_ unchecked, so start must
 * come first; describe and the destructor also work before it. The journal readers open only the
 * last jur_*.dbf in name order.
 */
#include "StationRun.h"

#include "DbfTable.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <csignal>
#include <cstdlib>

StationRun::StationRun(const QString& workDir, Screen screen, std::vector<std::string> env)
    : workDir_(workDir), screen_(screen), env_(std::move(env)) {}

StationRun::~StationRun() {
    // The process gets no grace time and SIGKILL, so a test that returns early leaves no station
    // behind.
    if (process_)
        process_->stop(std::chrono::milliseconds(0), SIGKILL);
}

bool StationRun::start(const std::vector<std::string>& args) {
    launch::Program p;
    // KORVEL_STATION runs the tests against another build of the station (an installed one).
    p.path = std::getenv("KORVEL_STATION") ? std::getenv("KORVEL_STATION") : testpaths::station();
    p.args = args;
    // The test's folder is the working folder, as --workdir names it (the station's own
    // default is ~/korvel-station); a test that names one itself keeps its own.
    const std::string dir = workDir_.toStdString();
    // The default folder is added only when the test's arguments lack the exact "--workdir" token.
    if (std::find(args.begin(), args.end(), "--workdir") == args.end()) {
        p.args.push_back("--workdir");
        p.args.push_back(dir);
    }
    p.workDir = dir;
    // Clearing the host's display and XDG variables keeps Screen::None truly screenless and puts
    // settings such as cfg/korvel.ini under the test's folder.
    p.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME",
               "XDG_STATE_HOME"};
    if (screen_ == Screen::Offscreen)
        p.env.push_back("QT_QPA_PLATFORM=offscreen");
    p.env.push_back("XDG_CONFIG_HOME=" + QDir(workDir_).filePath("cfg").toStdString());
    p.env.push_back("XDG_STATE_HOME=" + QDir(workDir_).filePath("state").toStdString());
    p.env.insert(p.env.end(), env_.begin(), env_.end());
    // The socket lives in notifyDir_, so the journal checks never see it among the working
    // folder's files.
    p.notifySocket = QDir(notifyDir_.path()).filePath("notify.sock").toStdString();
    p.ready = launch::Ready::notify();
    process_ = std::make_unique<launch::Process>(p);
    return process_->started();
}

bool StationRun::waitForSignalHandlers(int timeoutMs) {
    return process_->waitUntil([this] { return process_->catches(SIGTERM); },
                               std::chrono::milliseconds(timeoutMs), std::chrono::milliseconds(5));
}

bool StationRun::waitReady(int timeoutMs) {
    return process_->waitReady(std::chrono::milliseconds(timeoutMs));
}

void StationRun::signal(int sig) {
    process_->signal(sig);
}

bool StationRun::waitForEnd(int timeoutMs) {
    return process_->waitForEnd(std::chrono::milliseconds(timeoutMs));
}

int StationRun::exitStatus() const {
    // A process ended by a signal has no exit code, so this returns -1 for it.
    return process_->exited() ? process_->exitCode() : -1;
}

bool StationRun::crashed() const {
    return process_->signalled();
}

QString StationRun::output() const {
    return QString::fromUtf8(process_->output());
}

std::string StationRun::errorOutput() const {
    return process_->errors();
}

std::string StationRun::describe() const {
    return process_ ? process_->describe() : std::string("not started");
}

QStringList journalFiles(const QString& dir) {
    // Sorting by name is what lets readJournal treat the last entry as the newest table.
    return QDir(dir).entryList({QStringLiteral("jur_*.dbf")}, QDir::Files, QDir::Name);
}

std::vector<JournalRecord> readJournal(const QString& dir) {
    const QStringList files = journalFiles(dir);
    std::vector<JournalRecord> records;
    // No table, or one that fails to open, gives an empty list rather than an error.
    if (files.isEmpty())
        return records;
    DbfReader reader;
    if (!reader.open(QDir(dir).filePath(files.last()), nullptr))
        return records;
    const int time = reader.fieldIndex("TIME");
    const int text = reader.fieldIndex("REC_STR");
    const int code = reader.fieldIndex("CODZ");
    for (int r = 0; r < reader.recordCount(); ++r)
        records.push_back(
            {reader.text(r, time), reader.text(r, text), int(reader.number(r, code))});
    return records;
}
