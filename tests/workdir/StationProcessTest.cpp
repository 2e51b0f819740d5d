// The station's executable in a working folder that misbehaves: a second start in the same
// folder (it raises the first, or is refused when nobody answers), a FIFO and a dangling link
// under day files' names, a file-size limit, and a journal that cannot be written until the
// station has closed.
#include "StationProcess.h"
#include "DailyTables.h"
#include "DbfTable.h"
#include "MainTexts.h"
#include "Recovery.h"
#include "Sandbox.h"
#include "SimProcess.h"
#include "Waits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using waits::waitUntil;

struct JournalRecord {
    QString text;
    int code;
};

std::vector<JournalRecord> journal(const QString& workDir) {
    DbfReader r;
    std::vector<JournalRecord> out;
    if (r.open(daily::fileName(workDir, daily::kJournal, QDate::currentDate()), nullptr))
        for (int i = 0; i < r.recordCount(); ++i)
            out.push_back({r.text(i, 2), int(r.number(i, 3))});
    return out;
}

int count(const std::vector<JournalRecord>& records, const QString& part, int code = -1) {
    int n = 0;
    for (const JournalRecord& rec : records)
        n += rec.text.contains(part) && (code < 0 || rec.code == code);
    return n;
}

std::string dump(const std::vector<JournalRecord>& records) {
    QStringList l;
    for (const JournalRecord& rec : records)
        l << QString("%1 (%2)").arg(rec.text).arg(rec.code);
    return l.join(" | ").toStdString();
}

int archiveCount(const QString& workDir) {
    DbfReader r;
    return r.open(daily::fileName(workDir, daily::kArchive, QDate::currentDate()), nullptr)
               ? r.recordCount()
               : 0;
}

const MainTexts& texts() {
    static const MainTexts t = MainTexts::defaults();
    return t;
}

struct Folders {
    QTemporaryDir work, home;
    QStringList noLine() const { return {"--device", work.filePath("no-line")}; }
};

// The first station's process, once it holds the folder (its pid in the lock file).
::testing::AssertionResult holdsTheFolder(const QString& workDir, StationProcess& station) {
    const QString lockFile = workDir + "/.korvel.lock";
    return waitUntil(
        [&] {
            QFile l(lockFile);
            return !QFileInfo(lockFile).isSymLink() && l.open(QIODevice::ReadOnly) &&
                   l.readAll().trimmed().toLongLong() == station.pid();
        },
        10s, "the first station to take the folder", 50ms);
}

// The menu entry clicked twice: the second start brings the running station to the front and
// ends with 0, writing nothing; the first goes on running.
TEST(StationProcess, ASecondStartInTheSameFolderRaisesTheFirstAndWritesNothing) {
    Folders f;
    QTemporaryDir otherHome;
    StationProcess first({f.work.path(), f.home.path(), f.noLine()});
    ASSERT_TRUE(holdsTheFolder(f.work.path(), first)) << first.errorOutput().toStdString();
    ASSERT_TRUE(waitUntil([&] { return count(journal(f.work.path()), texts().lngPuskPrg); }, 20s,
                          "the first station's start record", 50ms));

    StationProcess second({f.work.path(), otherHome.path(), f.noLine()});
    EXPECT_EQ(second.wait(10000), 0) << second.errorOutput().toStdString();
    EXPECT_TRUE(second.errorOutput().contains("was brought to the front"))
        << second.errorOutput().toStdString();
    EXPECT_FALSE(second.errorOutput().contains("in use by another station"))
        << second.errorOutput().toStdString();
    EXPECT_FALSE(QFile::exists(otherHome.filePath("config/korvel.ini")));
    // The first took the request: its window was raised and activated.
    EXPECT_TRUE(waitUntil(
        [&] {
            return first.errorOutput().contains("korvel: brought to the front by a second start");
        },
        10s, "the first station's word that it was raised", 50ms))
        << first.errorOutput().toStdString();

    ASSERT_TRUE(first.running());
    EXPECT_EQ(first.stop(), 0);
    // Only the first station's start and exit are in the journal.
    const auto records = journal(f.work.path());
    EXPECT_EQ(count(records, texts().lngPuskPrg), 1) << dump(records);
    EXPECT_EQ(count(records, texts().lngExitPrg, 2), 1) << dump(records);
    // An orderly stop takes its socket with it.
    EXPECT_FALSE(QFileInfo::exists(f.work.filePath(".korvel.sock")));
}

// A folder held by something that does not answer: the second start is refused as before,
// within its deadline, and writes nothing.
TEST(StationProcess, ASecondStartThatGetsNoAnswerIsRefused) {
    enum Socket { None, Stale, Silent };
    for (const Socket socket : {None, Stale, Silent}) {
        SCOPED_TRACE(socket == None    ? "no socket"
                     : socket == Stale ? "a stale socket"
                                       : "a listener that never answers");
        Folders f;
        // The lock taken the way a station takes it, with nobody behind it.
        const QByteArray lockFile = QFile::encodeName(f.work.filePath(".korvel.lock"));
        const int lock = ::open(lockFile.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
        int listener = -1;
        if (socket != None) {
            listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un addr = {};
            addr.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(f.work.filePath(".korvel.sock"));
            ASSERT_LT(size_t(path.size()), sizeof addr.sun_path);
            std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
            ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
            ASSERT_EQ(::listen(listener, 4), 0);
            if (socket == Stale) {
                ::close(listener); // the file stays, nobody listens
                listener = -1;
            }
        }

        StationProcess second({f.work.path(), f.home.path(), f.noLine()});
        EXPECT_EQ(second.wait(10000), 1) << second.errorOutput().toStdString();
        EXPECT_TRUE(second.errorOutput().contains("in use by another station"))
            << second.errorOutput().toStdString();
        EXPECT_FALSE(second.errorOutput().contains("brought to the front"))
            << second.errorOutput().toStdString();
        EXPECT_TRUE(journal(f.work.path()).empty());
        EXPECT_FALSE(QFile::exists(f.home.filePath("config/korvel.ini")));
        // Only the lock's holder removes a socket file.
        EXPECT_EQ(QFileInfo::exists(f.work.filePath(".korvel.sock")), socket != None);
        if (listener >= 0)
            ::close(listener);
        ::close(lock);
    }
}

// A folder or a link under the lock file's name is moved aside and a real lock taken: it
// can no more let a second station in than a lock file can.
TEST(StationProcess, ALockFileThatIsAFolderOrALinkDoesNotSwitchTheLockOff) {
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "a folder" : "a link");
        Folders f;
        QTemporaryDir elsewhere, otherHome;
        const QString lockFile = f.work.filePath(".korvel.lock");
        const QString outside = elsewhere.filePath("outside");
        if (folder) {
            ASSERT_TRUE(QDir().mkdir(lockFile));
        } else {
            QFile o(outside);
            ASSERT_TRUE(o.open(QIODevice::WriteOnly));
            o.write("outside\n");
            o.close();
            ASSERT_TRUE(QFile::link(outside, lockFile));
        }
        StationProcess first({f.work.path(), f.home.path(), f.noLine()});
        ASSERT_TRUE(holdsTheFolder(f.work.path(), first)) << first.errorOutput().toStdString();
        ASSERT_TRUE(waitUntil([&] { return count(journal(f.work.path()), texts().lngPuskPrg); },
                              20s, "the first station's start record", 50ms));
        // The second start finds the folder held: it raises the first and ends.
        StationProcess second({f.work.path(), otherHome.path(), f.noLine()});
        EXPECT_EQ(second.wait(10000), 0) << second.errorOutput().toStdString();
        EXPECT_TRUE(second.errorOutput().contains("was brought to the front"))
            << second.errorOutput().toStdString();
        EXPECT_FALSE(QFile::exists(otherHome.filePath("config/korvel.ini")));
        EXPECT_EQ(first.stop(), 0);
        EXPECT_EQ(count(journal(f.work.path()), texts().lngFileAside + " .korvel.lock", 1), 1)
            << dump(journal(f.work.path()));
        if (folder) {
            EXPECT_TRUE(QFileInfo(lockFile + ".damaged").isDir());
        } else {
            EXPECT_TRUE(QFileInfo(lockFile + ".damaged").isSymLink());
            QFile o(outside);
            ASSERT_TRUE(o.open(QIODevice::ReadOnly));
            EXPECT_EQ(o.readAll(), "outside\n");
        }
    }
}

TEST(StationProcess, AFifoAndADanglingLinkNamedLikeDayFilesNeitherFreezeNorMisdirect) {
    Folders f;
    QTemporaryDir elsewhere;
    SimProcess sim({});
    ASSERT_FALSE(sim.path().empty());
    const QDate today = QDate::currentDate();
    const QString fifo = daily::fileName(f.work.path(), daily::kJournal, today);
    const QString link = daily::fileName(f.work.path(), daily::kArchive, today);
    const QString outside = elsewhere.filePath("outside.dbf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(outside, link));

    StationProcess station(
        {f.work.path(), f.home.path(), {"--device", QString::fromStdString(sim.path())}});
    // The station keeps polling: the archive grows in a table of its own.
    ASSERT_TRUE(waitUntil([&] { return archiveCount(f.work.path()) >= 2; }, 20s,
                          "two archive records", 50ms))
        << station.errorOutput().toStdString();
    const int before = archiveCount(f.work.path());
    EXPECT_TRUE(waitUntil([&] { return archiveCount(f.work.path()) > before; }, 10s,
                          "one more archive record", 50ms));
    EXPECT_EQ(station.stop(5000), 0) << "SIGTERM did not end the station";

    EXPECT_FALSE(QFile::exists(outside)) << "a table was written outside the working folder";
    EXPECT_TRUE(QFileInfo(link + ".damaged").isSymLink());
    struct stat st {};
    EXPECT_TRUE(::lstat(QFile::encodeName(fifo + ".damaged").constData(), &st) == 0 &&
                S_ISFIFO(st.st_mode));
    const auto records = journal(f.work.path());
    EXPECT_EQ(count(records, texts().lngFileAside + " " + QFileInfo(fifo).fileName(), 1), 1)
        << dump(records);
    EXPECT_EQ(count(records, texts().lngFileAside + " " + QFileInfo(link).fileName(), 1), 1)
        << dump(records);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().code, 2) << dump(records);
}

TEST(StationProcess, AFileSizeLimitIsAFailedWriteNotACrash) {
    Folders f;
    SimProcess sim({});
    ASSERT_FALSE(sim.path().empty());
    StationProcess station(
        {f.work.path(), f.home.path(), {"--device", QString::fromStdString(sim.path())}, 2048});
    const QString archive =
        QFileInfo(daily::fileName(f.work.path(), daily::kArchive, QDate::currentDate())).fileName();
    // The archive reaches the limit after a few records; the journal has room for the line.
    EXPECT_TRUE(waitUntil(
        [&] {
            return count(journal(f.work.path()), texts().lngErrWrite, 1) > 0 || !station.running();
        },
        30s, "the write failure in the journal", 50ms));
    // More snapshots that cannot be written, and no second line for them: a stretch of time,
    // not a wait.
    QThread::msleep(1500);
    ASSERT_TRUE(station.running()) << "the station ended: " << station.wait(0);
    EXPECT_EQ(station.stop(), 0);
    const auto records = journal(f.work.path());
    EXPECT_EQ(count(records, texts().lngErrWrite), 1) << dump(records);
    EXPECT_EQ(count(records, archive, 1), 1) << dump(records);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().code, 2) << dump(records);
    // Every table still reads whole.
    for (const QString& name : QDir(f.work.path()).entryList({"*.dbf"}, QDir::Files)) {
        DbfReader r;
        QString error;
        EXPECT_TRUE(r.open(f.work.filePath(name), &error)) << error.toStdString();
        EXPECT_EQ(r.headerCount(), r.recordCount()) << name.toStdString();
    }
}

TEST(StationProcess, AJournalUnwritableForAWholeRunIsWrittenAtTheNextStart) {
    Folders f;
    const QString table = daily::fileName(f.work.path(), daily::kJournal, QDate::currentDate());
    ASSERT_TRUE(dbf::create(table, daily::journalFields(), nullptr));
    const std::string first = sandbox::run(
        [&]() -> std::string {
            if (!sandbox::makeReadOnly(table))
                return "cannot make the journal read-only";
            StationProcess station({f.work.path(), f.home.path(), f.noLine()});
            if (!station.waitReady()) // the start record is kept by then
                return "the station never said it was ready";
            const int status = station.stop();
            if (status != 0)
                return "exit status " + std::to_string(status);
            if (!station.errorOutput().contains("will be written at the next start"))
                return "no word on the error output: " + station.errorOutput().toStdString();
            return {};
        },
        60);
    ASSERT_EQ(first, "");
    ASSERT_TRUE(journal(f.work.path()).empty());

    StationProcess second({f.work.path(), f.home.path(), f.noLine()});
    EXPECT_TRUE(waitUntil([&] { return count(journal(f.work.path()), texts().lngRecovered) > 0; },
                          20s, "the recovered records' line in the journal", 50ms));
    EXPECT_EQ(second.stop(), 0);
    const auto records = journal(f.work.path());
    // The first run's start and exit, then the second run's, in that order.
    std::vector<std::pair<QString, int>> expected = {
        {texts().lngPuskPrg, 0}, {texts().lngExitPrg, 2}, {texts().lngPuskPrg, 0}};
    size_t next = 0;
    for (const JournalRecord& rec : records)
        if (next < expected.size() && rec.text == expected[next].first &&
            rec.code == expected[next].second)
            ++next;
    EXPECT_EQ(next, expected.size()) << dump(records);
    EXPECT_EQ(count(records, texts().lngRecovered), 1) << dump(records);
    EXPECT_FALSE(QFile::exists(f.home.filePath("state/korvel/") +
                               QFileInfo(recovery::filePath(f.work.path())).fileName()));
}

} // namespace
