// The recovery file's own guarantees: records kept too long in memory go to it and none is
// lost, a recovery killed at any moment writes each record exactly once in the end, a line
// longer than any record is rejected without being held in memory whole, and a folder that
// cannot be locked is refused.
#include "Recovery.h"
#include "DailyTables.h"
#include "JournalWriter.h"
#include "WorkDirLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The recovery files of the test's own state folder, never the user's.
struct StateHome {
    QTemporaryDir state;
    StateHome() { qputenv("XDG_STATE_HOME", QFile::encodeName(state.path())); }
};

std::vector<QString> journalTexts(const QString& workDir, const QDate& day) {
    DbfReader r;
    std::vector<QString> out;
    if (r.open(daily::fileName(workDir, daily::kJournal, day), nullptr))
        for (int i = 0; i < r.recordCount(); ++i)
            out.push_back(r.text(i, 2));
    return out;
}

DailyWriter::Record journalRecord(const QDate& day, const QString& text) {
    return {day, {"07:00:00", day.toString("yyyyMMdd"), text, "0"}};
}

TEST(Recovery, RecordsKeptPastTheBoundGoToTheRecoveryFileAndNoneIsLost) {
    StateHome home;
    QTemporaryDir work;
    // The journal's folder does not exist: every write fails and every record is kept.
    const QString missing = work.filePath("not-there");
    recovery::Store store(missing, {});
    int spills = 0;
    JournalWriter journal(missing, [] { return 45; });
    journal.setSpill([&](const std::vector<DailyWriter::Record>& records) {
        ++spills;
        return store.append({{daily::kJournal, records}}, nullptr);
    });
    constexpr int kCount = int(DailyWriter::kMaxKept) + 1;
    for (int i = 1; i <= kCount; ++i)
        journal.Jurnal(QString::number(i), 0);
    EXPECT_EQ(spills, 1);
    EXPECT_LE(journal.keptCount(), DailyWriter::kMaxKept);
    std::vector<QString> all;
    for (const recovery::Kind& k : recovery::pending(missing))
        for (const DailyWriter::Record& r : k.records)
            all.push_back(r.values[2]);
    for (const DailyWriter::Record& r : journal.keptRecords())
        all.push_back(r.values[2]);
    ASSERT_EQ(all.size(), std::size_t(kCount));
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(all[i], QString::number(i + 1)) << "record " << i + 1;
}

// A child runs the recovery and is killed at a moment of the parent's choosing, again and
// again; a last run finishes it. Each record is then in its table exactly once.
TEST(Recovery, AKillAtAnyMomentWritesNoRecordTwiceAndLosesNone) {
    StateHome home;
    QTemporaryDir work;
    const QDate days[] = {QDate(2026, 1, 5), QDate(2026, 1, 6), QDate(2026, 1, 7)};
    constexpr int kRecords = 6000;
    std::vector<DailyWriter::Record> records;
    for (int i = 1; i <= kRecords; ++i)
        records.push_back(journalRecord(days[(i - 1) * 3 / kRecords], QString::number(i)));
    ASSERT_TRUE(recovery::Store(work.path(), {}).append({{daily::kJournal, records}}, nullptr));

    auto recoverInChild = [&](bool toTheEnd) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            recovery::Store store(work.path(), {{}, {}, {}, {}, {}, [] { return 45; }});
            store.start();
            const bool done = store.waitIdle(60000);
            ::_exit(done ? 0 : 1);
        }
        if (!toTheEnd) {
            // Somewhere between the preparation and the end of a batch: a moment drawn at
            // random, not a wait.
            std::this_thread::sleep_for(
                std::chrono::microseconds(QRandomGenerator::global()->bounded(1000, 30000)));
            ::kill(pid, SIGKILL);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    };
    auto written = [&] {
        std::size_t n = 0;
        for (const QDate& d : days)
            n += journalTexts(work.path(), d).size();
        return n;
    };
    int kills = 0;
    while (written() < std::size_t(kRecords) * 9 / 10 && kills < 200) {
        recoverInChild(false);
        ++kills;
    }
    EXPECT_GE(kills, 3);
    EXPECT_EQ(recoverInChild(true), 0);

    std::map<QString, int> seen;
    for (const QDate& d : days)
        for (const QString& t : journalTexts(work.path(), d))
            ++seen[t];
    int twice = 0;
    for (const auto& [text, n] : seen)
        twice += n > 1;
    EXPECT_EQ(twice, 0) << "after " << kills << " kills";
    EXPECT_EQ(seen.size(), std::size_t(kRecords)) << "after " << kills << " kills";
    EXPECT_FALSE(QFile::exists(recovery::filePath(work.path())));
}

TEST(Recovery, ALineLongerThanAnyRecordIsRejectedCutAndHoldsNothingBack) {
    StateHome home;
    QTemporaryDir work;
    const QDate day(2026, 1, 5);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(recovery::filePath(work.path())).absolutePath()));
    {
        QFile f(recovery::filePath(work.path()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("korvel unwritten records 1\n");
        f.write(QByteArray(4 * 1024 * 1024, 'x') + '\n');
        f.write(recovery::describe(daily::kJournal, journalRecord(day, "after it")).toUtf8() +
                '\n');
    }
    int rejected = 0;
    recovery::Store store(
        work.path(), {{}, [&](int count, const QString&) { rejected += count; }, {}, {}, {}, {}});
    store.start();
    ASSERT_TRUE(store.waitIdle(20000));
    store.stop();
    EXPECT_EQ(journalTexts(work.path(), day), std::vector<QString>{"after it"});
    EXPECT_EQ(rejected, 1);
    const QFileInfo aside(recovery::rejectedPath(work.path()));
    EXPECT_TRUE(aside.isFile());
    EXPECT_LT(aside.size(), 1024 * 1024) << "the line is kept whole";
}

TEST(Recovery, AFolderThatCannotBeLockedIsRefused) {
    StateHome home;
    QTemporaryDir work;
    WorkDirLock lock;
    QString message;
    EXPECT_EQ(lock.acquire(work.filePath("not-there"), &message), WorkDirLock::Result::Refused);
    EXPECT_TRUE(message.contains("cannot lock the working folder")) << message.toStdString();
    // A lock held in the same folder is refused as busy, a lock file that is a folder is
    // moved aside and taken.
    ASSERT_TRUE(QDir().mkdir(work.filePath(WorkDirLock::fileName())));
    WorkDirLock first, second;
    EXPECT_EQ(first.acquire(work.path(), &message), WorkDirLock::Result::Held);
    EXPECT_EQ(first.movedAside(), work.filePath(WorkDirLock::fileName()));
    EXPECT_EQ(second.acquire(work.path(), &message), WorkDirLock::Result::Busy);
}

} // namespace
