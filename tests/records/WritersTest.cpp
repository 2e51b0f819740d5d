// The three record writers: what each record holds, when one is written, the day's file of
// a record, and what happens while writing fails.
#include "ArchiveWriter.h"
#include "DailyTables.h"
#include "DosingRecorder.h"
#include "JournalWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Set dose, corrected setpoint and current weight of dosers 1..6: the first byte of each
// word in the 130-byte image (low byte first; the weights are signed).
constexpr int kSetDoseAt[6] = {2, 35, 41, 5, 32, 38};
// Each array is indexed by doser number minus one, so doser 5's weight starts at kWeightAt[4],
// byte 55, which the archive test checks directly.
constexpr int kCorrectedAt[6] = {9, 47, 51, 11, 45, 49};
constexpr int kWeightAt[6] = {15, 57, 61, 17, 55, 59};

// A clock that moves on by `step` milliseconds each time it is read.
struct TestClock {
    // The time handed out on the next read.
    QDateTime t;
    // Milliseconds added after each read; the default of 0 freezes the clock, so every record of a
    // test gets the same time.
    int step = 0;
    // Counts reads, so a test can prove that a record reads the clock only once.
    int reads = 0;
    // The returned function captures this, so the TestClock must outlive every writer it is given
    // to.
    DailyWriter::Clock fn() {
        return [this] {
            ++reads;
            // The time is taken before it is advanced, so the first read is exactly t. With step
            // 1000, the reads give t, t+1 s, t+2 s and so on.
            const QDateTime now = t;
            t = t.addMSecs(step);
            return now;
        };
    }
};

// A QDateTime in local time, with milliseconds 0 unless they are given; the midnight test needs
// them.
QDateTime at(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// One table's records as text, field by field, in a readable form.
std::vector<std::map<std::string, std::string>> records(const QString& path) {
    DbfReader r;
    QString error;
    std::vector<std::map<std::string, std::string>> out;
    // An unreadable table adds a failure but returns no records, so the test goes on and its size
    // or value checks fail as well.
    if (!r.open(path, &error)) {
        ADD_FAILURE() << error.toStdString();
        return out;
    }
    for (int i = 0; i < r.recordCount(); ++i) {
        std::map<std::string, std::string> rec;
        // Field texts are trimmed of their padding, so a number field compares as plain text such
        // as "5" or "1012".
        for (int f = 0; f < int(r.fields().size()); ++f)
            rec[r.fields()[f].name.toStdString()] = r.text(i, f).trimmed().toStdString();
        out.push_back(rec);
    }
    return out;
}

// The map's operator[] inserts an empty string for a field that does not exist, so a misspelled
// field name gives a column of empty strings, not an error.
std::vector<std::string> column(const QString& path, const char* field) {
    std::vector<std::string> out;
    for (auto& rec : records(path))
        out.push_back(rec[field]);
    return out;
}

// ---- dosing ----

// A read answer's completed-dose areas: per doser counter, setpoint, code, weight.
struct Entry {
    // The one-byte completion counter of a doser; the recorder writes a record when it changes
    // from the value it saw before.
    int counter = 0;
    int setpoint = 0;
    int code = 0;
    int weight = 0;
};

// Start byte of each doser's six-byte area in the answer. The order is 1, 4, 5, 2, 6, 3, and the
// areas run from 90 to 126. Byte 102, between doser 4's and doser 5's areas, is left for the first
// mode byte, and byte 127 for the second.
int entryByte(int doser) {
    switch (doser) {
    case 1:
        return 90;
    case 4:
        return 96;
    case 5:
        return 103;
    case 2:
        return 109;
    case 6:
        return 115;
    default:
        return 121; // doser 3
    }
}

// Builds a zeroed 130-byte answer, so any doser not in the map has counter 0. Setpoint and weight
// are stored low byte first.
std::array<std::uint8_t, 130> answer(const std::map<int, Entry>& entries, int mode1 = 1,
                                     int mode2 = 1) {
    std::array<std::uint8_t, 130> a{};
    for (const auto& [doser, e] : entries) {
        const int k = entryByte(doser);
        // The cast keeps only the low byte, so a counter above 255 wraps around as the real
        // one-byte counter does.
        a[k] = std::uint8_t(e.counter);
        a[k + 1] = std::uint8_t(e.setpoint & 0xFF);
        a[k + 2] = std::uint8_t(e.setpoint >> 8);
        a[k + 3] = std::uint8_t(e.code);
        a[k + 4] = std::uint8_t(e.weight & 0xFF);
        a[k + 5] = std::uint8_t(e.weight >> 8);
    }
    a[102] = std::uint8_t(mode1);
    a[127] = std::uint8_t(mode2);
    return a;
}

// Sets only the counters; setpoint, code and weight stay 0.
std::map<int, Entry> counters(std::initializer_list<std::pair<int, int>> list) {
    std::map<int, Entry> m;
    for (auto [doser, counter] : list)
        m[doser].counter = counter;
    return m;
}

struct DosingCase {
    const char* what;
    std::vector<std::map<int, Entry>> answers;
    std::vector<std::string> dosers; // DOZATOR of the records written, in order
};

TEST(DosingRecorder, RecordsFollowTheCounters) {
    // In the wrap-around case, 255 to 1 gives one record, 1 to 50 another, and 50 to 50 none, so
    // doser 4 appears twice. A jump of several steps still counts as one dose.
    const DosingCase cases[] = {
        {"the first answer only primes", {counters({{2, 17}})}, {}},
        {"17 then 17: nothing; 18: doser 2",
         {counters({{2, 17}}), counters({{2, 17}}), counters({{2, 18}})},
         {"2"}},
        {"18 to 0 nothing, 0 to 1 one record",
         {counters({{2, 18}}), counters({{2, 0}}), counters({{2, 1}})},
         {"2"}},
        {"dosers 3 and 1 in one cycle, 3 first",
         {counters({}), counters({{1, 1}, {3, 1}})},
         {"3", "1"}},
        {"all six in the row order 5, 2, 6, 3, 1, 4",
         {counters({}), counters({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}})},
         {"5", "2", "6", "3", "1", "4"}},
        {"a wrap-around and a jump each count once",
         {counters({{4, 255}}), counters({{4, 1}}), counters({{4, 50}}), counters({{4, 50}})},
         {"4", "4"}},
    };
    // Each case gets a fresh folder and clock, so its day file holds only its own records.
    for (const DosingCase& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        TestClock clock{at(2010, 1, 5, 8, 0, 0), 1000};
        // The arguments are the folder, a function returning 45, an empty report callback and the
        // test clock.
        DosingRecorder rec(
            dir.path(), [] { return 45; }, {}, clock.fn());
        ProcessImage image;
        for (const auto& a : c.answers) {
            image.update(answer(a).data());
            rec.CompleteDoza(image);
            // Checked after every call, including the priming one, so rowsValid keeps its value
            // whatever the counters do.
            EXPECT_EQ(rec.rowsValid(), DosingRecorder::kRowsValid);
        }
        const QString path = daily::fileName(dir.path(), daily::kDosing, QDate(2010, 1, 5));
        // The empty case only primes, so its day file must not be created.
        if (c.dosers.empty())
            EXPECT_FALSE(QFile::exists(path)); // a day without doses has no file
        else
            EXPECT_EQ(column(path, "DOZATOR"), c.dosers);
    }
}

TEST(DosingRecorder, RecordValuesAndSectionModes) {
    QTemporaryDir dir;
    // A step of 0: both records get 14:05:09.
    TestClock clock{at(2010, 1, 5, 14, 5, 9)};
    DosingRecorder rec(
        dir.path(), [] { return 45; }, {}, clock.fn());
    ProcessImage image;
    image.update(answer({}).data());
    rec.CompleteDoza(image);
    // Doser 5 (section 2, mode bit clear) and doser 1 (section 1, automatic).
    std::map<int, Entry> e;
    // Counter 1, setpoint 0x03E8 = 1000, code 5 and weight 0x03F4 = 1012. These are the SKOR_ZAD,
    // COD_MAT and VES values expected below, with the code padded to "05".
    e[5] = {1, 0x03E8, 5, 0x03F4};
    // 65535 as both setpoint and weight must read back as 65535, not -1, so these dosing fields
    // are unsigned, unlike the archive weights.
    e[1] = {7, 65535, 12, 65535};
    // mode2 = 0xFE leaves only bit 0 clear, giving "Manual" for doser 5, while mode1 = 0x01 gives
    // "Automatik" for doser 1.
    image.update(answer(e, /*mode1=*/0x01, /*mode2=*/0xFE).data());
    rec.CompleteDoza(image);
    const auto recs = records(daily::fileName(dir.path(), daily::kDosing, QDate(2010, 1, 5)));
    ASSERT_EQ(recs.size(), 2u);
    using M = std::map<std::string, std::string>;
    EXPECT_EQ(recs[0], (M{{"TIME", "14:05:09"},
                          {"DAT", "20100105"},
                          {"HOUR", "14"},
                          {"MIN", "5"},
                          {"DOZATOR", "5"},
                          {"SKOR_ZAD", "1000"},
                          {"COD_MAT", "05"},
                          {"VES", "1012"},
                          {"REG_DOZ", "Manual"}}));
    EXPECT_EQ(recs[1].at("DOZATOR"), "1");
    EXPECT_EQ(recs[1].at("SKOR_ZAD"), "65535");
    EXPECT_EQ(recs[1].at("VES"), "65535"); // unsigned
    EXPECT_EQ(recs[1].at("COD_MAT"), "12");
    EXPECT_EQ(recs[1].at("REG_DOZ"), "Automatik");
}

// After reset(), the next answer primes again, so the change from 3 to 4 writes nothing and no
// dosing file is listed.
TEST(DosingRecorder, ResetPrimesAgain) {
    QTemporaryDir dir;
    DosingRecorder rec(dir.path(), [] { return 45; });
    ProcessImage image;
    image.update(answer(counters({{6, 3}})).data());
    rec.CompleteDoza(image);
    rec.reset();
    image.update(answer(counters({{6, 4}})).data());
    rec.CompleteDoza(image);
    EXPECT_TRUE(daily::listKind(dir.path(), daily::kDosing).isEmpty());
}

// A record detected a moment before midnight: the clock is read once, so the file, TIME,
// DAT, HOUR and MIN all name the old day, even though the clock moves on meanwhile.
TEST(Writers, OneClockReadingPerRecordAtMidnight) {
    QTemporaryDir dir;
    // The clock starts 1 ms before midnight and moves 1 ms per read, so a second read would fall
    // on the next day.
    TestClock clock{at(2009, 12, 31, 23, 59, 59, 999), 1};
    DosingRecorder dosing(
        dir.path(), [] { return 45; }, {}, clock.fn());
    ProcessImage image;
    image.update(answer({}).data());
    dosing.CompleteDoza(image);
    image.update(answer(counters({{3, 1}})).data());
    dosing.CompleteDoza(image);
    // The priming call reads no time; the dose reads it once. So the record and its file cannot
    // straddle midnight.
    EXPECT_EQ(clock.reads, 1);

    JournalWriter journal(
        dir.path(), [] { return 45; }, {}, clock.fn());
    // The clock is shared, so it is set back before each writer. The journal's first record reads
    // 23:59:59.999, and its second reads 00:00:00.000 of the next day.
    clock.t = at(2009, 12, 31, 23, 59, 59, 999);
    journal.Jurnal("last of the year", 0);
    journal.Jurnal("first of the year", 0);

    ArchiveWriter archive(
        dir.path(), [] { return 45; }, {}, clock.fn());
    clock.t = at(2009, 12, 31, 23, 59, 59, 999);
    // The archive gets the same two readings, one record on each side of midnight.
    archive.Arhive(ImageData{});
    archive.Arhive(ImageData{});

    const auto doz = records(dir.filePath("doz_2009_12_31.dbf"));
    ASSERT_EQ(doz.size(), 1u);
    EXPECT_EQ(doz[0].at("TIME"), "23:59:59");
    EXPECT_EQ(doz[0].at("DAT"), "20091231");
    EXPECT_EQ(doz[0].at("HOUR"), "23");
    EXPECT_EQ(doz[0].at("MIN"), "59");
    // Only one dosing reading was taken, so no file was opened for the new day.
    EXPECT_FALSE(QFile::exists(dir.filePath("doz_2010_01_01.dbf")));

    // The journal and the archive each leave one record in the old day's file and one in the new
    // day's.
    for (const char* kind : {"jur_", "arh_"}) {
        SCOPED_TRACE(kind);
        const auto old = records(dir.filePath(QString(kind) + "2009_12_31.dbf"));
        const auto fresh = records(dir.filePath(QString(kind) + "2010_01_01.dbf"));
        ASSERT_EQ(old.size(), 1u);
        ASSERT_EQ(fresh.size(), 1u);
        EXPECT_EQ(old[0].at("TIME"), "23:59:59");
        EXPECT_EQ(old[0].at("DAT"), "20091231");
        EXPECT_EQ(fresh[0].at("TIME"), "00:00:00");
        EXPECT_EQ(fresh[0].at("DAT"), "20100101");
    }
}

TEST(Writers, TimeIsTwentyFourHourWhateverTheLocale) {
    const QLocale saved;
    // A United States English default could give a 12-hour time with AM/PM; the expected 03:04:05
    // and 15:04:05 show that the format does not follow it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTemporaryDir dir;
    TestClock clock{at(2010, 1, 5, 3, 4, 5)};
    JournalWriter journal(
        dir.path(), [] { return 45; }, {}, clock.fn());
    journal.Jurnal("morning", 0);
    clock.t = at(2010, 1, 5, 15, 4, 5);
    journal.Jurnal("afternoon", 0);
    // Restored right after the writes, so later tests run under the saved default.
    QLocale::setDefault(saved);
    EXPECT_EQ(column(dir.filePath("jur_2010_01_05.dbf"), "TIME"),
              (std::vector<std::string>{"03:04:05", "15:04:05"}));
}

// ---- journal ----

TEST(JournalWriter, TextsAndCodes) {
    QTemporaryDir dir;
    TestClock clock{at(2010, 1, 5, 8, 0, 0)};
    JournalWriter journal(
        dir.path(), [] { return 45; }, {}, clock.fn());
    // The text is longer than the 90-unit field, so it tests the cut.
    const QString longText = QString("Авария ").repeated(15); // 105 characters
    journal.Jurnal("Запуск программы", JournalWriter::Event);
    journal.Jurnal("Сбой связи с ШВУ", JournalWriter::Alarm);
    journal.Jurnal(longText, JournalWriter::Alarm);
    journal.Jurnal("Выход из программы", JournalWriter::Exit);
    DbfReader r;
    ASSERT_TRUE(r.open(dir.filePath("jur_2010_01_05.dbf"), nullptr));
    ASSERT_EQ(r.recordCount(), 4);
    EXPECT_EQ(r.text(0, 2), QString("Запуск программы"));
    EXPECT_EQ(r.text(1, 2), QString("Сбой связи с ШВУ"));
    // The text is cut to 90 characters and then trimmed, because the 90th character is the
    // trailing space of a repetition.
    EXPECT_EQ(r.text(2, 2), longText.left(90).trimmed());
    // The stored field is still the full 90 units wide.
    EXPECT_EQ(r.raw(2, 2).size(), 90);
    EXPECT_EQ(r.text(3, 2), QString("Выход из программы"));
    // Field 3 holds the code: Event is 0, Alarm is 1 and Exit is 2.
    EXPECT_EQ(r.number(0, 3), 0);
    EXPECT_EQ(r.number(1, 3), 1);
    EXPECT_EQ(r.number(3, 3), 2);
}

TEST(JournalWriter, NewFileRunsTheJournalRetention) {
    QTemporaryDir dir;
    // Empty day files from 2009-09-01 to 2009-10-15, the 45 days before the clock's day.
    for (int i = 0; i < 45; ++i) {
        QFile f(daily::fileName(dir.path(), daily::kJournal, QDate(2009, 9, 1).addDays(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFile garbage(dir.filePath("jur_garbage.dbf"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // The bound is read through a function on every call, so it can change at run time.
    std::atomic<int> maxArhDay{45};
    TestClock clock{at(2009, 10, 16, 0, 0, 1)};
    int failures = 0;
    JournalWriter journal(
        dir.path(), [&] { return maxArhDay.load(); }, [&](const QString&) { ++failures; },
        clock.fn());
    // Opening the new day file runs the retention: 2009-09-01 is 45 days old and is removed, while
    // 2009-09-02 at 44 days stays. The undated garbage file is left.
    journal.Jurnal("first event of the day", 0);
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("jur_2009_09_01.dbf")));
    EXPECT_TRUE(QFile::exists(dir.filePath("jur_2009_09_02.dbf")));
    EXPECT_TRUE(QFile::exists(dir.filePath("jur_garbage.dbf")));
    EXPECT_EQ(column(dir.filePath("jur_2009_10_16.dbf"), "REC_STR"),
              std::vector<std::string>{"first event of the day"});
}

// ---- archive ----

TEST(ArchiveWriter, EighteenValuesWithSignedWeights) {
    QTemporaryDir dir;
    TestClock clock{at(2010, 1, 5, 12, 0, 0)};
    ArchiveWriter archive(
        dir.path(), [] { return 45; }, {}, clock.fn());
    ImageData img;
    // Writes a word low byte first; masking a negative value gives two's complement, so -10
    // becomes 0xF6 0xFF and 1000 becomes 0xE8 0x03, as checked below.
    auto put = [&](int k, int v) {
        img.b[k] = std::uint8_t(v & 0xFF);
        img.b[k + 1] = std::uint8_t((v >> 8) & 0xFF);
    };
    // Every word distinct so a swapped byte address shows.
    const int set[6] = {65535, 102, 103, 104, 105, 106}; // dosers 1..6
    const int cor[6] = {201, 202, 203, 204, 205, 206};
    const int wgt[6] = {-10, -32768, 32767, 0, 1000, -1};
    for (int d = 0; d < 6; ++d) {
        put(kSetDoseAt[d], set[d]);
        put(kCorrectedAt[d], cor[d]);
        put(kWeightAt[d], wgt[d]);
    }
    EXPECT_EQ(img.b[15], 0xF6); // doser 1's weight at bytes 15, 16
    EXPECT_EQ(img.b[16], 0xFF);
    EXPECT_EQ(img.b[55], 0xE8); // doser 5's weight at bytes 55, 56
    EXPECT_EQ(img.b[56], 0x03);
    archive.Arhive(img);
    const auto recs = records(dir.filePath("arh_2010_01_05.dbf"));
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].at("TIME"), "12:00:00");
    EXPECT_EQ(recs[0].at("DAT"), "20100105");
    for (int d = 0; d < 6; ++d) {
        SCOPED_TRACE(d + 1);
        const std::string n = std::to_string(d + 1);
        EXPECT_EQ(recs[0].at("ZAD" + n), std::to_string(set[d]));
        EXPECT_EQ(recs[0].at("KOR" + n), std::to_string(cor[d]));
        EXPECT_EQ(recs[0].at("VES" + n), std::to_string(wgt[d]));
    }
}

// The archive flushes each record to the disk but lets its count ride on the next record's
// flush. A power cut can so leave the newest record of the newest day flushed and whole but
// uncounted: the next start counts it, before any new record is written.
TEST(ArchiveWriter, TheRecordAPowerCutLeftUncountedIsCountedAtTheNextStart) {
    QTemporaryDir dir;
    // The first record falls on 2010-01-04 at 23:59:59; the next two fall at 00:00:00 and 00:00:01
    // on 2010-01-05.
    TestClock clock{at(2010, 1, 4, 23, 59, 59), 1000};
    {
        ArchiveWriter archive(
            dir.path(), [] { return 45; }, {}, clock.fn());
        for (int i = 0; i < 3; ++i)
            archive.Arhive(ImageData{});
    }
    const QString newest = dir.filePath("arh_2010_01_05.dbf");
    ASSERT_EQ(records(newest).size(), 2u);
    // The disk as a power cut leaves it: the record is there, its count is not.
    {
        QFile f(newest);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Byte 4 of a dBase header holds the record count as a 32-bit little-endian number;
        // writing 1 leaves the second record present but uncounted.
        ASSERT_TRUE(f.seek(4));
        ASSERT_EQ(f.write(QByteArray("\x01\x00\x00\x00", 4)), 4);
    }
    ASSERT_EQ(records(newest).size(), 1u);

    // Constructing the writer, with no record written, must restore the count. headerCount shows
    // the header itself was rewritten.
    ArchiveWriter restarted(
        dir.path(), [] { return 45; }, {}, clock.fn());
    DbfReader r;
    ASSERT_TRUE(r.open(newest, nullptr));
    EXPECT_EQ(r.headerCount(), 2);
    EXPECT_EQ(r.recordCount(), 2);
    // The older day's file is not touched.
    EXPECT_EQ(records(dir.filePath("arh_2010_01_04.dbf")).size(), 1u);
}

// ---- failures ----

// Writing fails while another program holds the day's table locked (also for root).
struct Blocker {
    QString path;
    int fd = -1;
    ~Blocker() { unblock(); }
    void block() {
        const QString name = QFileInfo(path).fileName();
        // The fields are chosen by the file name's prefix, so a table the blocker creates is a
        // valid table of that kind.
        const auto& fields = name.startsWith(daily::kDosing)    ? daily::dosingFields()
                             : name.startsWith(daily::kJournal) ? daily::journalFields()
                                                                : daily::archiveFields();
        // A table is created only when missing, so records already in the file are kept.
        if (!QFile::exists(path)) {
            ASSERT_TRUE(dbf::create(path, fields, nullptr));
        }
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // An exclusive flock on a read-only descriptor; the writers then fail to write this table
        // until unblock.
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    }
    // Closing the descriptor releases the lock. The destructor calls this, so a failed assertion
    // does not leave the table locked for the rest of the test.
    void unblock() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

TEST(JournalWriter, KeepsFailedRecordsInOrderAndReportsOncePerStreak) {
    QTemporaryDir dir;
    // The clock steps one second: "one" is at 23:59:58, "two" at 23:59:59, and "three" falls on
    // the next day.
    TestClock clock{at(2010, 1, 5, 23, 59, 58), 1000};
    QStringList reports;
    JournalWriter journal(
        dir.path(), [] { return 45; }, [&](const QString& f) { reports << f; }, clock.fn());
    Blocker old{dir.filePath("jur_2010_01_05.dbf")};
    old.block();
    journal.Jurnal("one", 1);
    journal.Jurnal("two", 0); // 23:59:59
    EXPECT_EQ(journal.keptCount(), 2u);
    // One report for the whole streak, naming the blocked file.
    EXPECT_EQ(reports, QStringList{old.path});
    EXPECT_FALSE(journal.lastError().isEmpty());

    old.unblock();
    journal.Jurnal("three", 0); // the next day: the kept ones go to their own day first
    EXPECT_EQ(journal.keptCount(), 0u);
    EXPECT_EQ(column(old.path, "REC_STR"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(column(old.path, "TIME"), (std::vector<std::string>{"23:59:58", "23:59:59"}));
    EXPECT_EQ(column(old.path, "CODZ"), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(column(dir.filePath("jur_2010_01_06.dbf"), "REC_STR"),
              (std::vector<std::string>{"three"}));
    // The successful write after the streak reports nothing.
    EXPECT_EQ(reports.size(), 1);

    // A new streak is reported again.
    Blocker fresh{dir.filePath("jur_2010_01_06.dbf")};
    // Removing the file drops "three", so block() creates an empty table and the check below sees
    // only "four".
    QFile::remove(fresh.path);
    fresh.block();
    journal.Jurnal("four", 0);
    EXPECT_EQ(reports.size(), 2);
    fresh.unblock();
    // flushKept returns true once every kept record is written.
    EXPECT_TRUE(journal.flushKept()); // a retry without a new record
    EXPECT_EQ(column(fresh.path, "REC_STR"), (std::vector<std::string>{"four"}));
}

TEST(JournalWriter, ReportingTheFailureThroughTheJournalItselfIsSafe) {
    QTemporaryDir dir;
    TestClock clock{at(2010, 1, 5, 10, 0, 0)};
    int reports = 0;
    // Declared before it is assigned, so the callback can capture the pointer by reference and
    // call the same journal from inside its own failure report.
    std::unique_ptr<JournalWriter> journal;
    journal = std::make_unique<JournalWriter>(
        dir.path(), [] { return 45; },
        [&](const QString& f) {
            ++reports;
            journal->Jurnal("Ошибка записи в файл " + f, 1);
        },
        clock.fn());
    Blocker b{dir.filePath("jur_2010_01_05.dbf")};
    b.block();
    journal->Jurnal("event", 0);
    journal->Jurnal("next", 0);
    // Neither the nested call nor "next" adds a report, so the streak is reported once and the
    // callback is not reentered without end.
    EXPECT_EQ(reports, 1);
    b.unblock();
    journal->Jurnal("back", 0);
    const auto texts = column(b.path, "REC_STR");
    // The failure message is kept between "event" and "next", so records keep the order in which
    // they came.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "event");
    // Only the prefix is compared, because the message ends with the file's path.
    EXPECT_EQ(QString::fromStdString(texts[1]).left(21), QString("Ошибка записи в файл "));
    EXPECT_EQ(texts[2], "next");
    EXPECT_EQ(texts[3], "back");
}

TEST(DosingRecorder, KeepsFailedRecords) {
    QTemporaryDir dir;
    TestClock clock{at(2010, 1, 5, 10, 0, 0), 1000};
    int reports = 0;
    DosingRecorder rec(
        dir.path(), [] { return 45; }, [&](const QString&) { ++reports; }, clock.fn());
    Blocker b{dir.filePath("doz_2010_01_05.dbf")};
    b.block();
    ProcessImage image;
    image.update(answer({}).data());
    // The priming call reads no clock, so the first dose is at 10:00:00.
    rec.CompleteDoza(image);
    for (int c = 1; c <= 3; ++c) {
        // Each cycle completes doses on dosers 2 and 1, written in the row order 2 then 1, giving
        // six kept records.
        image.update(answer(counters({{2, c}, {1, c}})).data());
        rec.CompleteDoza(image);
    }
    EXPECT_EQ(rec.keptCount(), 6u);
    EXPECT_EQ(reports, 1);
    b.unblock();
    // The same image changes no counter, yet the kept records are written.
    rec.CompleteDoza(image); // no new dose: the kept ones are written all the same
    EXPECT_EQ(rec.keptCount(), 0u);
    EXPECT_EQ(column(b.path, "DOZATOR").size(), 6u);
    image.update(answer(counters({{2, 3}, {1, 3}, {6, 1}})).data());
    rec.CompleteDoza(image);
    EXPECT_EQ(column(b.path, "DOZATOR"),
              (std::vector<std::string>{"2", "1", "2", "1", "2", "1", "6"}));
    // The times run on without a gap to 10:00:06, so each record keeps the time it was detected,
    // not the time it was written.
    EXPECT_EQ(column(b.path, "TIME"),
              (std::vector<std::string>{"10:00:00", "10:00:01", "10:00:02", "10:00:03", "10:00:04",
                                        "10:00:05", "10:00:06"}));
}

TEST(JournalWriter, KeptRecordsGetALastTryWhenTheWriterGoes) {
    QTemporaryDir dir;
    TestClock clock{at(2010, 1, 5, 10, 0, 0)};
    // Declared outside the block so that the lock is released before the journal is destroyed and
    // makes its last try.
    Blocker b{dir.filePath("jur_2010_01_05.dbf")};
    {
        JournalWriter journal(
            dir.path(), [] { return 45; }, {}, clock.fn());
        b.block();
        journal.Jurnal("kept", 1);
        EXPECT_EQ(journal.keptCount(), 1u);
        b.unblock();
    }
    EXPECT_EQ(column(b.path, "REC_STR"), std::vector<std::string>{"kept"});
}

TEST(ArchiveWriter, DropsWhatItCannotWriteAndReportsOnce) {
    QTemporaryDir dir;
    TestClock clock{at(2010, 1, 5, 10, 0, 0), 1000};
    QStringList reports;
    ArchiveWriter archive(
        dir.path(), [] { return 45; }, [&](const QString& f) { reports << f; }, clock.fn());
    Blocker b{dir.filePath("arh_2010_01_05.dbf")};
    b.block();
    // Records at 10:00:00 to 10:00:04 are dropped, not kept; only the record at 10:00:05 reaches
    // the file.
    for (int i = 0; i < 5; ++i)
        archive.Arhive(ImageData{});
    EXPECT_EQ(archive.keptCount(), 0u);
    EXPECT_EQ(reports, QStringList{b.path});
    b.unblock();
    archive.Arhive(ImageData{});
    EXPECT_EQ(column(b.path, "TIME"), std::vector<std::string>{"10:00:05"});
}

TEST(Writers, AHandMadeFileNeverStopsTheWriter) {
    QTemporaryDir dir;
    // Names that start like dosing files but have no valid date: garbage, an empty date, and an
    // impossible one.
    for (const char* n : {"doz_garbage.dbf", "doz_.dbf", "doz_9999_99_99.dbf"}) {
        QFile f(dir.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a table");
    }
    TestClock clock{at(2010, 1, 5, 10, 0, 0)};
    int reports = 0;
    DosingRecorder rec(
        dir.path(), [] { return 2; }, [&](const QString&) { ++reports; }, clock.fn());
    ProcessImage image;
    image.update(answer({}).data());
    rec.CompleteDoza(image);
    image.update(answer(counters({{4, 1}})).data());
    rec.CompleteDoza(image);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(column(dir.filePath("doz_2010_01_05.dbf"), "DOZATOR"), std::vector<std::string>{"4"});
    for (const char* n : {"doz_garbage.dbf", "doz_.dbf", "doz_9999_99_99.dbf"})
        EXPECT_TRUE(QFile::exists(dir.filePath(n))) << n;
}

TEST(Writers, ADamagedDayFileIsMovedAsideAndTheDayGoesOn) {
    QTemporaryDir dir;
    const QString path = dir.filePath("jur_2010_01_05.dbf");
    // Two rounds: an empty file, then a text file. Each is moved aside and the day's table is made
    // anew.
    for (const QByteArray& junk : {QByteArray(), QByteArray("copied over by hand\n")}) {
        SCOPED_TRACE(junk.size());
        // Removes the table written in the round before, so that each round starts from junk.
        QFile::remove(path);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(junk);
        }
        TestClock clock{at(2010, 1, 5, 9, 0, 0)};
        int reports = 0;
        JournalWriter journal(
            dir.path(), [] { return 45; }, [&](const QString&) { ++reports; }, clock.fn());
        journal.Jurnal("event", 0);
        EXPECT_EQ(reports, 0);
        EXPECT_EQ(journal.keptCount(), 0u);
        EXPECT_EQ(column(path, "REC_STR"), std::vector<std::string>{"event"});
    }
    // Both damaged files are still there for a maintainer.
    QFile first(path + ".damaged"), second(path + ".damaged2");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray());
    EXPECT_EQ(second.readAll(), QByteArray("copied over by hand\n"));
    // The moved files are not listed as journal tables; only the new table is.
    EXPECT_EQ(daily::listKind(dir.path(), daily::kJournal), QStringList{"jur_2010_01_05.dbf"});
}

TEST(DbfTable, CheckTable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dbf::create(dir.filePath("t.dbf"), daily::archiveFields(), nullptr));
    QFile junk(dir.filePath("junk.dbf"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 700 bytes of junk, which must be recognised as not a table rather than as unreadable.
    junk.write(QByteArray(700, 'x'));
    junk.close();
    EXPECT_EQ(dbf::checkTable(dir.filePath("t.dbf")), dbf::TableCheck::Table);
    EXPECT_EQ(dbf::checkTable(dir.filePath("junk.dbf")), dbf::TableCheck::NotATable);
    // A missing file and a folder both give Unreadable, unlike a readable file that is not a
    // table.
    EXPECT_EQ(dbf::checkTable(dir.filePath("missing.dbf")), dbf::TableCheck::Unreadable);
    EXPECT_EQ(dbf::checkTable(dir.path()), dbf::TableCheck::Unreadable);
}

} // namespace
