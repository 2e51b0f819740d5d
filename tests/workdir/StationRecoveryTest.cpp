// The station's executable with a recovery file left by an earlier run that misbehaves: a
// FIFO or a link in its place, lines that are not records, garbage, and a backlog large
// enough to be killed in the middle of.
#include "DailyTables.h"
#include "DbfTable.h"
#include "MainTexts.h"
#include "Recovery.h"
#include "Sandbox.h"
#include "SimProcess.h"
#include "StationProcess.h"
#include "Waits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using waits::waitUntil;

const MainTexts& texts() {
    static const MainTexts t = MainTexts::defaults();
    return t;
}

// Two temporary folders that live as long as the test. The constructor sets XDG_STATE_HOME before
// any StationProcess starts, so a Folders object must be built before the station it serves.
struct Folders {
    QTemporaryDir work, home;
    // The station's state folder is home/state: this process reads the same files.
    Folders() { qputenv("XDG_STATE_HOME", QFile::encodeName(home.filePath("state"))); }
    // Passes a device path inside the work folder that no test creates, so the station runs
    // without a controller line.
    QStringList noLine() const { return {"--device", work.filePath("no-line")}; }
    // The station's recovery file and rejected lines under the test's own state folder.
    QString recoveryFile() const { return stateFile(recovery::filePath(work.path())); }
    QString rejectedFile() const { return stateFile(recovery::rejectedPath(work.path())); }
    // Keeps only the file name of the path that recovery gives and places it under
    // home/state/korvel. It creates that folder first, so callers can open the result for writing
    // at once.
    QString stateFile(const QString& path) const {
        QDir().mkpath(home.filePath("state/korvel"));
        return home.filePath("state/korvel/") + QFileInfo(path).fileName();
    }
    // A recovery file as a run of the station leaves it: its two header lines, then the lines.
    bool writeRecovery(const QStringList& lines) const {
        // Truncates any earlier file, because the file is opened WriteOnly.
        QFile f(recoveryFile());
        if (!f.open(QIODevice::WriteOnly))
            return false;
        QByteArray text = "korvel unwritten records 1\nfolder\t" +
                          QFileInfo(work.path()).absoluteFilePath().toUtf8() + '\n';
        for (const QString& l : lines)
            text += l.toUtf8() + '\n';
        // Returns false on a failed open or a short write, which lets the tests stop at their
        // ASSERT.
        return f.write(text) == text.size();
    }
};

// Reads column 2 of today's journal table. The list is empty while that table does not exist, so
// waitUntil can poll this before the station has created it.
QStringList journalTexts(const QString& workDir) {
    DbfReader r;
    QStringList out;
    if (r.open(daily::fileName(workDir, daily::kJournal, QDate::currentDate()), nullptr))
        for (int i = 0; i < r.recordCount(); ++i)
            out << r.text(i, 2);
    return out;
}

// Each bool adds 0 or 1, so a line holding the part several times still counts once.
int countContaining(const QStringList& lines, const QString& part) {
    int n = 0;
    for (const QString& l : lines)
        n += l.contains(part);
    return n;
}

// The weights (VES) of a day's dosing table.
std::vector<long long> doseWeights(const QString& workDir, const QDate& day) {
    // Reads field 7 of each record of the day's dosing table, or returns nothing when the table
    // cannot be opened.
    DbfReader r;
    std::vector<long long> out;
    if (r.open(daily::fileName(workDir, daily::kDosing, day), nullptr))
        for (int i = 0; i < r.recordCount(); ++i)
            out.push_back(r.number(i, 7));
    return out;
}

// A dose line of the recovery file, its weight telling it from every other.
QString doseLine(const QDate& day, long long weight, int values = 9) {
    // Keeps the prefix and the date, then `values` fields. With values=8 the weight stays but the
    // last field is dropped, so a short line can still be told apart by its weight, for example
    // 999.
    QStringList v = {"doz_",     day.toString(Qt::ISODate),
                     "08:00:00", day.toString("yyyyMMdd"),
                     "8",        "0",
                     "1",        "1000",
                     "05",       QString::number(weight),
                     "Automatik"};
    return v.mid(0, 2 + values).join('\t');
}

bool isFifo(const QString& path) {
    struct stat st {};
    // lstat does not follow links, so a link pointing at a FIFO does not count.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

TEST(StationRecovery, AFifoInPlaceOfTheRecoveryFileIsMovedAsideNotWaitedOn) {
    Folders f;
    const QString path = f.recoveryFile();
    // Opening a FIFO for reading blocks until a writer appears, so a station that opened this path
    // as a file would never reach its start record.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    StationProcess station({f.work.path(), f.home.path(), f.noLine()});
    EXPECT_TRUE(waitUntil([&] { return journalTexts(f.work.path()).contains(texts().lngPuskPrg); },
                          20s, "the start record", 50ms))
        << "the station hangs on the FIFO";
    // The argument is the wait for the exit, the same value used in the calls to station.wait.
    EXPECT_EQ(station.stop(10000), 0) << "SIGTERM did not end the station";
    // The FIFO is renamed, not deleted or read, so it is still a FIFO under its new name.
    EXPECT_TRUE(isFifo(path + ".damaged"));
    // Exactly one journal line names the file that was set aside, not one per attempt.
    EXPECT_EQ(countContaining(journalTexts(f.work.path()),
                              texts().lngFileAside + " " + QFileInfo(path).fileName()),
              1)
        << journalTexts(f.work.path()).join(" | ").toStdString();
}

TEST(StationRecovery, ALinkInPlaceOfTheRecoveryFileIsNeitherReadNorWrittenThrough) {
    Folders f;
    QTemporaryDir elsewhere;
    // A file with known content outside the station's folders. Comparing it afterwards shows
    // whether anything wrote through the link.
    const QString outside = elsewhere.filePath("precious.txt");
    {
        QFile o(outside);
        ASSERT_TRUE(o.open(QIODevice::WriteOnly));
        o.write("not the station's\n");
    }
    const QString path = f.recoveryFile();
    ASSERT_TRUE(QFile::link(outside, path));
    // The run cannot write its journal, so it has records to save at its end.
    const QString table = daily::fileName(f.work.path(), daily::kJournal, QDate::currentDate());
    // The journal table is created here so that the sandbox can make it read-only. The station
    // then cannot append, and its journal records must go to the recovery file.
    ASSERT_TRUE(dbf::create(table, daily::journalFields(), nullptr));
    const std::string result = sandbox::run(
        [&]() -> std::string {
            if (!sandbox::makeReadOnly(table))
                return "cannot make the journal read-only";
            StationProcess station({f.work.path(), f.home.path(), f.noLine()});
            if (!station.waitReady()) // the start record is kept by then
                return "the station never said it was ready";
            // An empty string from the sandbox means success; any other string is the reason it
            // failed.
            const int status = station.stop();
            return status == 0 ? std::string() : "exit status " + std::to_string(status);
        },
        60);
    ASSERT_EQ(result, "");
    QFile o(outside);
    ASSERT_TRUE(o.open(QIODevice::ReadOnly));
    EXPECT_EQ(o.readAll(), "not the station's\n") << "written through the link";
    // The link is moved aside as it is, and whatever now stands at the path is not a link.
    EXPECT_TRUE(QFileInfo(path + ".damaged").isSymLink());
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    // One kind of pending record, the journal, holds at least the run's start and exit records.
    const std::vector<recovery::Kind> kept = recovery::pending(f.work.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].prefix, daily::kJournal);
    EXPECT_GE(kept[0].records.size(), 2u) << "the start and exit records";
}

TEST(StationRecovery, BadLinesAreSetAsideAndHoldBackNoRecord) {
    Folders f;
    const QDate today = QDate::currentDate();
    ASSERT_TRUE(f.writeRecovery({
        doseLine(today, 101),
        doseLine(today, 102),
        doseLine(today, 999, 8), // one value short
        doseLine(today, 103),
        "jur_\t" + today.toString(Qt::ISODate) + "\tonly two", // a journal line short
        "jur_\t" + today.toString(Qt::ISODate) + "\t07:00:00\t" + today.toString("yyyyMMdd") +
            "\trecovered line\t0",
        doseLine(today, 104),
    }));
    StationProcess station({f.work.path(), f.home.path(), f.noLine()});
    EXPECT_TRUE(waitUntil(
        [&] {
            // The wait ends once four dose records and the recovered journal line are in their
            // tables. A bad line therefore does not block the good lines after it.
            return doseWeights(f.work.path(), today).size() >= 4 &&
                   journalTexts(f.work.path()).contains("recovered line");
        },
        20s, "the good records in their tables", 50ms));
    EXPECT_EQ(station.stop(), 0);
    // The order is kept and weight 999 is absent, since the short line was rejected rather than
    // padded.
    EXPECT_EQ(doseWeights(f.work.path(), today), (std::vector<long long>{101, 102, 103, 104}));
    QFile rejected(f.rejectedFile());
    ASSERT_TRUE(rejected.open(QIODevice::ReadOnly)) << f.rejectedFile().toStdString();
    const QList<QByteArray> lines = rejected.readAll().split('\n');
    // Splitting "a\nb\n" on '\n' gives "a", "b" and an empty last part.
    ASSERT_EQ(lines.size(), 3); // two lines, each ending in a line break
    EXPECT_EQ(QString::fromUtf8(lines[0]), doseLine(today, 999, 8));
    // The short journal line is the second rejected line.
    EXPECT_TRUE(lines[1].endsWith("only two"));
    const QStringList journal = journalTexts(f.work.path());
    // The journal reports the number of rejected lines, here 2, followed by a comma.
    EXPECT_EQ(countContaining(journal, texts().lngRecoveryRejected + " 2, "), 1)
        << journal.join(" | ").toStdString();
    // The recovery file is removed once its good lines are written and its bad ones set aside.
    EXPECT_FALSE(QFile::exists(f.recoveryFile()));
}

TEST(StationRecovery, AFileThatIsNotARecoveryFileIsMovedAsideWithAWord) {
    Folders f;
    QByteArray garbage;
    // Every byte lies between 1 and 251, so none is zero, and the content is not made of record
    // lines.
    for (int i = 0; i < 4096; ++i)
        garbage += char((i * 7919) % 251 + 1);
    {
        QFile g(f.recoveryFile());
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(garbage);
    }
    StationProcess station({f.work.path(), f.home.path(), f.noLine()});
    EXPECT_TRUE(waitUntil([&] { return journalTexts(f.work.path()).contains(texts().lngPuskPrg); },
                          20s, "the start record", 50ms));
    EXPECT_EQ(station.stop(), 0);
    QFile aside(f.recoveryFile() + ".damaged");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << "the garbage is gone";
    // The file set aside is byte for byte what was written.
    EXPECT_EQ(aside.readAll(), garbage);
    EXPECT_EQ(countContaining(journalTexts(f.work.path()), texts().lngFileAside), 1);
}

// The header's record count of a day's dosing table: cheap enough to watch a recovery with.
qint64 countedDoses(const QString& workDir, const QDate& day) {
    // dBASE headers hold the record count in bytes 4 to 7, little-endian. For example, bytes 0x10
    // 0x27 0x00 0x00 give 10000. No records are parsed, which keeps polling cheap.
    QFile f(daily::fileName(workDir, daily::kDosing, day));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = f.read(8);
    // A missing table or a header shorter than 8 bytes counts as no records.
    if (head.size() < 8)
        return 0;
    return qint64(quint8(head[4])) | qint64(quint8(head[5])) << 8 | qint64(quint8(head[6])) << 16 |
           qint64(quint8(head[7])) << 24;
}

// 150 000 records of two past days (weeks of doses): polling starts as soon as the splash has
// gone, a kill and a stop in the middle of the recovery cost nothing, and every record is in
// its table once.
TEST(StationRecovery, ALargeBacklogIsWrittenBesidePollingAndOnceAcrossAKillAndAStop) {
    Folders f;
    SimProcess sim({});
    // An empty path means the simulator did not start.
    ASSERT_FALSE(sim.path().empty());
    const QDate days[] = {QDate::currentDate().addDays(-3), QDate::currentDate().addDays(-2)};
    constexpr int kRecords = 150000;
    QStringList lines;
    // Weights 1 to 75000 go to the first day and 75001 to 150000 to the second. Each weight is
    // unique, so duplicates and gaps can be found later.
    for (int i = 1; i <= kRecords; ++i)
        lines << doseLine(days[i > kRecords / 2 ? 1 : 0], i);
    ASSERT_TRUE(f.writeRecovery(lines));
    const QStringList args = {"--device", QString::fromStdString(sim.path())};
    auto recovered = [&] {
        // Adds up both days' header counts, which include records written by any earlier run.
        return std::size_t(countedDoses(f.work.path(), days[0]) +
                           countedDoses(f.work.path(), days[1]));
    };
    auto polled = [&] {
        // A record in today's archive table shows that polling has produced data.
        DbfReader r;
        return r.open(daily::fileName(f.work.path(), daily::kArchive, QDate::currentDate()),
                      nullptr) &&
               r.recordCount() > 0;
    };

    {
        QElapsedTimer started;
        started.start();
        StationProcess station({f.work.path(), f.home.path(), args});
        // The splash takes 3 s; the first good answer follows at once.
        EXPECT_TRUE(waitUntil(polled, 10s, "the first archive record", 20ms))
            << "polling waits for the recovery";
        // A diagnostic line only; nothing checks its values.
        std::printf("first archive record %lld ms after the start, %zu records recovered by then\n",
                    static_cast<long long>(started.elapsed()), recovered());
        // A quarter is 37500 records. The SIGKILL that follows gives the station no chance to save
        // its position.
        ASSERT_TRUE(waitUntil([&] { return recovered() >= kRecords / 4; }, 300s,
                              "a quarter of the records", 20ms));
        ::kill(station.pid(), SIGKILL);
        // Reaps the killed process before the next run starts on the same files.
        station.wait(10000);
    }
    {
        StationProcess station({f.work.path(), f.home.path(), args});
        // Three fifths is 90000 records, so the SIGTERM lands with the recovery still under way.
        ASSERT_TRUE(waitUntil([&] { return recovered() >= kRecords * 3 / 5; }, 300s,
                              "three fifths of the records", 20ms));
        EXPECT_EQ(station.stop(10000), 0) << "SIGTERM did not end the recovery";
        // Fewer than 150000 records show that the stop came in the middle of the recovery.
        EXPECT_LT(recovered(), std::size_t(kRecords));
        EXPECT_TRUE(QFile::exists(f.recoveryFile())) << "the rest is not kept";
    }
    {
        StationProcess station({f.work.path(), f.home.path(), args});
        // A third run finishes the rest. The recovery file disappears only when nothing is left in
        // it.
        EXPECT_TRUE(waitUntil([&] { return !QFile::exists(f.recoveryFile()); }, 300s,
                              "the recovery to end", 50ms));
        EXPECT_EQ(station.stop(10000), 0);
    }
    std::map<long long, int> seen;
    // Counts each weight across both days' tables.
    for (const QDate& day : days)
        for (long long w : doseWeights(f.work.path(), day))
            ++seen[w];
    int twice = 0, missing = 0;
    for (int i = 1; i <= kRecords; ++i) {
        const auto it = seen.find(i);
        missing += it == seen.end();
        twice += it != seen.end() && it->second > 1;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(twice, 0);
    // A map of exactly 150000 entries, with none missing, means no weight outside 1 to 150000
    // appeared.
    EXPECT_EQ(seen.size(), std::size_t(kRecords));
    // Every line was well formed, so nothing was rejected.
    EXPECT_FALSE(QFile::exists(f.rejectedFile()));
}

} // namespace
