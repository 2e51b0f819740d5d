// The dBase table module: exact bytes on disk, append order, and the tolerant reader.
#include "DbfTable.h"
#include "DailyTables.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty expectation rather than failing here.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates before writing so a shortened byte array really shortens the file; an ASSERT failure
// here ends only this helper, and the calling test goes on.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A 32-byte field descriptor as the dBase IV format lays it out.
QByteArray descriptor(const char* name, char type, int width) {
    // Every byte not set below stays zero: the name is copied to offset 0, the type goes to offset
    // 11 and the width to offset 16. The name must fit the 11-byte slot.
    QByteArray d(32, '\0');
    memcpy(d.data(), name, strlen(name));
    d[11] = type;
    d[16] = char(width);
    return d;
}

// Pads with spaces up to the width; the input must not be longer than the width.
QByteArray padded(const QByteArray& s, int width) {
    return s + QByteArray(width - s.size(), ' ');
}

// The table is created with one date and appended to with a later one, so the expected header date
// shows that the append rewrites the last-update bytes.
TEST(DbfTable, JournalTableByteForByte) {
    QTemporaryDir dir;
    const QString path = dir.filePath("jur_2010_01_05.dbf");
    QString error;
    ASSERT_TRUE(dbf::create(path, daily::journalFields(), &error, QDate(2010, 1, 5)))
        << error.toStdString();
    ASSERT_TRUE(dbf::append(path, {"14:05:09", "20100105", "Запуск программы", "0"}, &error,
                            QDate(2010, 1, 6)))
        << error.toStdString();

    // Header date bytes are year minus 1900, month and day: 0x6e is 110, giving 2010-01-06. Header
    // length 161 is 32 plus four 32-byte descriptors plus the terminator; record length 116 is the
    // deletion flag plus 8 + 8 + 90 + 9.
    QByteArray expected = QByteArray::fromHex("036e0106" // version, 2010-01-06
                                              "01000000" // one record
                                              "a100"     // header 161 bytes
                                              "7400"     // record 116 bytes
                                              "0000"
                                              "00"
                                              "00"
                                              "000000000000000000000000"
                                              "00"
                                              "c9"
                                              "0000");
    expected += descriptor("TIME", 'C', 8);
    expected += descriptor("DAT", 'D', 8);
    expected += descriptor("REC_STR", 'C', 90);
    expected += descriptor("CODZ", 'N', 9);
    // 0x0D closes the descriptor list and is the last of the 161 header bytes.
    expected += '\x0d';
    // Each record starts with its deletion flag: a space for a live record.
    expected += ' '; // not deleted
    expected += "14:05:09";
    expected += "20100105";
    // "Запуск программы" in Windows-1251
    expected += padded(QByteArray::fromHex("c7e0eff3f1ea20eff0eee3f0e0ececfb"), 90);
    // N fields are right-aligned in their width of 9.
    expected += "        0";
    // 0x1A marks the end of the data after the last record.
    expected += '\x1a';
    // Both sides are compared as spaced hex, so a failure shows which byte differs.
    EXPECT_EQ(readAll(path).toHex(' '), expected.toHex(' '));
}

// A fresh table is its header plus the end marker, with the count at zero.
TEST(DbfTable, EmptyTableHasHeaderAndEndMarkerOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath("t.dbf");
    ASSERT_TRUE(dbf::create(path, daily::dosingFields(), nullptr, QDate(2009, 10, 26)));
    const QByteArray bytes = readAll(path);
    // 321 is 32 plus nine descriptors of 32 bytes plus the 0x0D terminator.
    ASSERT_EQ(bytes.size(), 321 + 1);
    // 0x6d is 109 (2009), 0x0a is October and 0x1a is day 26: the date passed to create.
    EXPECT_EQ(bytes.left(4).toHex(), "036d0a1a"); // 2009-10-26
    EXPECT_EQ(bytes.mid(4, 4).toHex(), "00000000");
    EXPECT_EQ(bytes.at(29), char(0xC9));
    EXPECT_EQ(bytes.at(320), '\x0d');
    EXPECT_EQ(bytes.at(321), '\x1a');
}

// `fields` points to a layout function that returns its field list by reference.
struct LayoutCase {
    const char* kind;
    const std::vector<DbfField>& (*fields)();
    int headerLength;
    int recordLength;
    const char* names;
};

// Record lengths: dosing is 1 + 8 + 8 + 9 + 9 + 5 + 9 + 5 + 9 + 15 = 78; archive is 1 + 8 + 8 + 18
// × 9 = 179, and its header is 32 + 20 × 32 + 1 = 673.
TEST(DbfTable, TheThreeLayouts) {
    const LayoutCase cases[] = {
        {"dosing", daily::dosingFields, 321, 78,
         "TIME C8,DAT D8,HOUR N9,MIN N9,DOZATOR C5,SKOR_ZAD N9,COD_MAT C5,VES N9,REG_DOZ C15"},
        {"journal", daily::journalFields, 161, 116, "TIME C8,DAT D8,REC_STR C90,CODZ N9"},
        {"archive", daily::archiveFields, 673, 179,
         "TIME C8,DAT D8,ZAD1 N9,KOR1 N9,VES1 N9,ZAD2 N9,KOR2 N9,VES2 N9,ZAD3 N9,KOR3 N9,"
         "VES3 N9,ZAD4 N9,KOR4 N9,VES4 N9,ZAD5 N9,KOR5 N9,VES5 N9,ZAD6 N9,KOR6 N9,VES6 N9"},
    };
    QTemporaryDir dir;
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString path = dir.filePath(QString::fromLatin1(c.kind) + ".dbf");
        ASSERT_TRUE(dbf::create(path, c.fields(), nullptr));
        const QByteArray bytes = readAll(path);
        // Header and record lengths are 16-bit little-endian at offsets 8 and 10.
        EXPECT_EQ(quint8(bytes[8]) | quint8(bytes[9]) << 8, c.headerLength);
        EXPECT_EQ(quint8(bytes[10]) | quint8(bytes[11]) << 8, c.recordLength);
        DbfReader reader;
        QString error;
        ASSERT_TRUE(reader.open(path, &error)) << error.toStdString();
        QStringList names;
        for (const DbfField& f : reader.fields())
            names << QStringLiteral("%1 %2%3")
                         .arg(QString::fromLatin1(f.name))
                         .arg(QChar(f.type))
                         .arg(f.width);
        EXPECT_EQ(names.join(','), QString::fromLatin1(c.names));
        EXPECT_EQ(reader.recordCount(), 0);
    }
}

// One dosing record puts each formatting rule to the test: negative N, an N too wide for 9 digits,
// a C value longer than its width, and non-ASCII text.
TEST(DbfTable, FieldFormatting) {
    QTemporaryDir dir;
    const QString path = dir.filePath("d.dbf");
    ASSERT_TRUE(dbf::create(path, daily::dosingFields(), nullptr));
    // N fields right-aligned (negative too, a value wider than 9 marked with asterisks),
    // C fields cut to their width in Windows-1251, D fields as given.
    ASSERT_TRUE(dbf::append(
        path,
        {"23:59:59", "20091231", "-10", "1234567890", "Дозатор6", "65535", "07", "0", "Automatik"},
        nullptr));
    const QByteArray bytes = readAll(path);
    // The first record starts right after the 321-byte header and spans 78 bytes.
    const QByteArray rec = bytes.mid(321, 78);
    EXPECT_EQ(rec, QByteArray(" 23:59:59"
                              "20091231"
                              "      -10"
                              "*********") +
                       QByteArray::fromHex("c4eee7e0f2") + "    65535" + "07   " + "        0" +
                       "Automatik      ");
    DbfReader r;
    ASSERT_TRUE(r.open(path, nullptr));
    // fieldIndex resolves by name, so these checks do not depend on the field order.
    EXPECT_EQ(r.number(0, r.fieldIndex("HOUR")), -10);
    EXPECT_EQ(r.number(0, r.fieldIndex("MIN")), 0); // asterisks are not a number
    // "Дозатор6" is cut to 5 characters, the DOZATOR width; one Windows-1251 byte per character.
    EXPECT_EQ(r.text(0, r.fieldIndex("DOZATOR")), QString("Дозат"));
    EXPECT_EQ(r.text(0, r.fieldIndex("REG_DOZ")), QString("Automatik"));
    EXPECT_EQ(r.date(0, r.fieldIndex("DAT")), QDate(2009, 12, 31));
    // Lookup ignores case: "reg_doz" finds REG_DOZ at index 8. An unknown name gives -1.
    EXPECT_EQ(r.fieldIndex("reg_doz"), 8);
    EXPECT_EQ(r.fieldIndex("NOPE"), -1);
}

// Years outside 1000 to 9999, the year 1 and negative years among them, must still match QDate's
// own yyyyMMdd text.
TEST(DbfTable, DateTextIsTheCalendarsTextForEveryYear) {
    // Made by hand for four-digit years; the calendar's own text for any other.
    for (const QDate& date :
         {QDate(2026, 12, 14), QDate(2009, 1, 5), QDate(1, 1, 1), QDate(999, 10, 31),
          QDate(9999, 12, 31), QDate(10000, 1, 1), QDate(-44, 3, 15)}) {
        SCOPED_TRACE(date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(dbf::dateText(date).toStdString(),
                  date.toString(QStringLiteral("yyyyMMdd")).toStdString());
    }
    // An invalid date is written as eight spaces, the full D width.
    EXPECT_EQ(dbf::dateText(QDate()), QString(8, QChar(' ')));
}

TEST(DbfTable, AppendKeepsOrderAndCount) {
    QTemporaryDir dir;
    const QString path = dir.filePath("j.dbf");
    ASSERT_TRUE(dbf::create(path, daily::journalFields(), nullptr));
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(dbf::append(
            path, {"00:00:00", "20100101", QString("event %1").arg(i), QString::number(i % 3)},
            nullptr));
    const QByteArray bytes = readAll(path);
    // 161 + 25 × 116 + 1 = 3062 bytes: no gaps, and a single end marker after the last record.
    EXPECT_EQ(bytes.size(), 161 + 25 * 116 + 1);
    EXPECT_EQ(bytes.back(), '\x1a');
    DbfReader r;
    ASSERT_TRUE(r.open(path, nullptr));
    ASSERT_EQ(r.recordCount(), 25);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(r.text(i, 2), QString("event %1").arg(i));
        // The codes cycle 0, 1, 2, so a record read from the wrong slot would show up.
        EXPECT_EQ(r.number(i, 3), i % 3);
        EXPECT_FALSE(r.deleted(i));
    }
}

// A kill between a record and its count: a record that reached the disk whole, with the
// end marker behind it, is counted by the next append (readers already show it); anything
// less is overwritten.
TEST(DbfTable, TheRecordInFlightAtACrashIsCountedWhenWhole) {
    // Each case first writes two records, then sets the header count back to one and takes `cut`
    // bytes off the end, as if the process had died before counting the second.
    struct Case {
        const char* what;
        int cut; // bytes taken off the end of the file after the crash
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"whole record and end marker", 0, {"one", "in flight", "two"}},
        {"end marker missing", 1, {"one", "two"}},
        {"record cut short", 40, {"one", "two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("j.dbf");
        ASSERT_TRUE(dbf::create(path, daily::journalFields(), nullptr));
        ASSERT_TRUE(dbf::append(path, {"", "", "one", "0"}, nullptr));
        ASSERT_TRUE(dbf::append(path, {"", "", "in flight", "0"}, nullptr));
        // The crash came before the count was written: the header still says one record.
        QByteArray bytes = readAll(path);
        // Only the low byte of the 32-bit count at offset 4 is changed; the other three are
        // already zero.
        bytes[4] = 1;
        // A cut of 0 leaves the in-flight record and the 0x1A behind it; 1 removes only the
        // marker; 40 leaves part of a record.
        bytes.chop(c.cut);
        writeAll(path, bytes);
        ASSERT_TRUE(dbf::append(path, {"", "", "two", "0"}, nullptr));
        DbfReader r;
        ASSERT_TRUE(r.open(path, nullptr));
        std::vector<std::string> texts;
        for (int i = 0; i < r.recordCount(); ++i)
            texts.push_back(r.text(i, 2).toStdString());
        EXPECT_EQ(texts, c.expected);
        EXPECT_EQ(r.headerCount(), qint64(c.expected.size()));
        // The file ends up with exactly header + n × 116 + marker bytes, so a partial record was
        // overwritten and did not survive as a gap.
        EXPECT_EQ(readAll(path).size(), 161 + qsizetype(c.expected.size()) * 116 + 1);
    }
}

// With an overstated count, append goes after the records that are really there, not at count ×
// length, and it corrects the count to 2.
TEST(DbfTable, AppendNeverLeavesAHoleWhenTheCountOverstates) {
    QTemporaryDir dir;
    const QString path = dir.filePath("j.dbf");
    ASSERT_TRUE(dbf::create(path, daily::journalFields(), nullptr));
    ASSERT_TRUE(dbf::append(path, {"", "", "one", "0"}, nullptr));
    QByteArray bytes = readAll(path);
    bytes[4] = 9; // count says nine, one is there
    writeAll(path, bytes);
    ASSERT_TRUE(dbf::append(path, {"", "", "two", "0"}, nullptr));
    DbfReader r;
    ASSERT_TRUE(r.open(path, nullptr));
    ASSERT_EQ(r.recordCount(), 2);
    EXPECT_EQ(r.headerCount(), 2);
    EXPECT_EQ(r.text(1, 2), QString("two"));
}

// 32 + 40 × 32 + 1 = 1313 header bytes; each record is 1 + 40 × 4 = 161 bytes.
TEST(DbfTable, AppendsToATableWithAHeaderLongerThanTheStationsOwn) {
    // 40 fields: a header of 1313 bytes, longer than the first read of a header.
    QTemporaryDir dir;
    const QString path = dir.filePath("wide.dbf");
    std::vector<DbfField> fields;
    std::vector<QString> values;
    for (int i = 0; i < 40; ++i) {
        fields.push_back({QByteArray("F") + QByteArray::number(i), 'C', 4});
        values.push_back(QString::number(i * 7));
    }
    ASSERT_TRUE(dbf::create(path, fields, nullptr));
    ASSERT_TRUE(dbf::append(path, values, nullptr));
    values.back() = QStringLiteral("last");
    ASSERT_TRUE(dbf::append(path, values, nullptr));
    const QByteArray bytes = readAll(path);
    // Two records of 161 bytes after the long header, then the end marker.
    EXPECT_EQ(bytes.size(), 32 + 40 * 32 + 1 + 2 * (1 + 40 * 4) + 1);
    DbfReader r;
    ASSERT_TRUE(r.open(path, nullptr));
    ASSERT_EQ(r.recordCount(), 2);
    // Field 39 holds 39 × 7 = 273 in the first record and "last" in the second; field 5 holds 5 ×
    // 7 = 35 in both.
    EXPECT_EQ(r.text(0, 39), QStringLiteral("273"));
    EXPECT_EQ(r.text(1, 39), QStringLiteral("last"));
    EXPECT_EQ(r.text(1, 5), QStringLiteral("35"));
    // Read block by block, the same.
    QStringList scanned;
    DbfReader blocks;
    // The callback gets a half-open range [first, end) of record indices for the block now loaded
    // in `b`.
    ASSERT_TRUE(blocks.scan(
        path,
        [&](const DbfReader& b, int first, int end) {
            for (int i = first; i < end; ++i)
                scanned << b.text(i, 5) + QLatin1Char(' ') + b.text(i, 39);
        },
        nullptr));
    EXPECT_EQ(scanned, (QStringList{QStringLiteral("35 273"), QStringLiteral("35 last")}));
}

// The header claims 200 records, but only the records that lie whole in the file are readable.
TEST(DbfReader, ToleratesCountBeyondTheFileAndAShortLastRecord) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.dbf");
    ASSERT_TRUE(dbf::create(path, daily::archiveFields(), nullptr));
    std::vector<QString> values(20, "5");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(dbf::append(path, values, nullptr));
    QByteArray bytes = readAll(path);
    // The archive record is 179 bytes, so the 100 trailing spaces are not a whole record and are
    // not counted.
    bytes.chop(1);                 // no end marker
    bytes += QByteArray(100, ' '); // a record cut short
    bytes[4] = char(200);          // and a count far beyond the file
    writeAll(path, bytes);
    DbfReader r;
    QString error;
    ASSERT_TRUE(r.open(path, &error)) << error.toStdString();
    // headerCount reports the header's claim unchanged; recordCount gives the records that really
    // exist.
    EXPECT_EQ(r.headerCount(), 200);
    ASSERT_EQ(r.recordCount(), 3);
    EXPECT_EQ(r.number(2, r.fieldIndex("VES6")), 5);
    EXPECT_TRUE(r.raw(3, 0).isEmpty()); // out of range: nothing, no crash
    EXPECT_TRUE(r.text(-1, 0).isEmpty());
    // Field index 99 is out of range for a 20-field table, and reading it yields 0.
    EXPECT_EQ(r.number(0, 99), 0);
}

// A table read a block at a time reads as it does whole, whatever the block's size: every
// record once, in order, deleted ones marked, a count beyond the file and a record cut short
// ignored; an empty table is visited once, so that its fields can be looked at.
TEST(DbfReader, ScanReadsBlockByBlockWhatOpenReads) {
    QTemporaryDir dir;
    const QString path = dir.filePath("j.dbf");
    ASSERT_TRUE(dbf::create(path, daily::journalFields(), nullptr));
    {
        DbfReader r;
        std::vector<std::pair<int, int>> visits;
        // An empty table still gets one visit with the range (0, 0), so a caller can look up
        // fields.
        ASSERT_TRUE(r.scan(
            path,
            [&](const DbfReader& t, int first, int end) {
                visits.push_back({first, end});
                EXPECT_EQ(t.fieldIndex("REC_STR"), 2);
            },
            nullptr));
        EXPECT_EQ(visits, (std::vector<std::pair<int, int>>{{0, 0}}));
    }
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(dbf::append(path,
                                {"12:00:0" + QString::number(i), "20100101",
                                 "событие " + QString::number(i), QString::number(i)},
                                nullptr));
    QByteArray bytes = readAll(path);
    const int headerLength = quint8(bytes[8]) | quint8(bytes[9]) << 8;
    const int recordLength = quint8(bytes[10]) | quint8(bytes[11]) << 8;
    // The deletion flag of record index 4 sits at headerLength + 4 × recordLength.
    bytes[headerLength + 4 * recordLength] = '*'; // the fifth is deleted
    bytes.chop(1);
    // 20 bytes are less than one 116-byte record, so this tail is ignored.
    bytes += QByteArray(20, ' '); // a record cut short
    bytes[4] = char(40);          // and a count beyond the file
    writeAll(path, bytes);

    DbfReader whole;
    ASSERT_TRUE(whole.open(path, nullptr));
    ASSERT_EQ(whole.recordCount(), 10);
    // Block sizes are 1 byte (less than a record), 3 records minus one byte (a record straddles
    // blocks), exactly 4 records, and 1 MiB (the whole file in one go).
    for (const qsizetype block : {qsizetype(1), qsizetype(3) * recordLength - 1,
                                  qsizetype(4) * recordLength, qsizetype(1) << 20}) {
        SCOPED_TRACE(block);
        DbfReader r;
        int next = 0;
        QString error;
        ASSERT_TRUE(r.scan(
            path,
            [&](const DbfReader& t, int first, int end) {
                // `next` checks that the blocks follow each other with no gap or overlap, so every
                // record is visited exactly once in order.
                EXPECT_EQ(first, next);
                EXPECT_GT(end, first);
                EXPECT_EQ(t.recordCount(), 10);
                EXPECT_EQ(t.headerCount(), 40);
                // Records outside the current block read as empty: a block exposes only its own
                // range.
                EXPECT_TRUE(t.raw(first - 1, 0).isEmpty()) << "a record of another block";
                EXPECT_TRUE(t.raw(end, 0).isEmpty());
                for (int rec = first; rec < end; ++rec) {
                    EXPECT_EQ(t.deleted(rec), rec == 4);
                    EXPECT_EQ(t.text(rec, 2), whole.text(rec, 2));
                    EXPECT_EQ(t.number(rec, 3), rec);
                    EXPECT_EQ(t.date(rec, 1), QDate(2010, 1, 1));
                }
                next = end;
            },
            &error, block))
            << error.toStdString();
        EXPECT_EQ(next, 10);
    }
}

// Each bad case is one byte changed in a valid journal table, or a wholly foreign input.
TEST(DbfReader, RejectsWhatIsNotATable) {
    QByteArray good;
    {
        QTemporaryDir dir;
        ASSERT_TRUE(dbf::create(dir.filePath("g.dbf"), daily::journalFields(), nullptr));
        good = readAll(dir.filePath("g.dbf"));
    }
    // Returns a copy with the byte at `at` replaced; `good` is left as it is.
    auto with = [&](int at, char byte) {
        QByteArray b = good;
        b[at] = byte;
        return b;
    };
    // In the journal header: offset 9 is the high byte of the length 161, so 0x7F pushes it past
    // the file; offset 8 set to 0x10 makes it 16; offset 160 is the terminator; 32 + 2 × 32 + 16
    // is the width of the third field, and 0xF0 (240) exceeds the 116-byte record.
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty file", QByteArray()},
        {"a text file", QByteArray("TIME;DAT;REC_STR\n12:00:00;20100101;hello\n")},
        {"a header alone", good.left(32)},
        {"header length beyond the file", with(9, char(0x7F))},
        {"header length too small", with(8, 0x10)},
        {"record length zero", with(10, 0).replace(11, 1, QByteArray(1, '\0'))},
        {"unknown version", with(0, 0x42)},
        {"no header terminator", with(160, 'X')},
        {"field wider than the record", with(32 + 2 * 32 + 16, char(0xF0))},
        {"field of width zero", with(32 + 16, 0)},
    };
    QTemporaryDir files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DbfReader r;
        QString error;
        EXPECT_FALSE(r.openData(c.bytes, &error));
        EXPECT_FALSE(error.isEmpty());
        // A refused input leaves the reader with no records and no fields, even after an earlier
        // success.
        EXPECT_EQ(r.recordCount(), 0);
        EXPECT_TRUE(r.fields().empty());
        // Read block by block, the same file is refused before anything is visited.
        const QString path = files.filePath("t.dbf");
        writeAll(path, c.bytes);
        error.clear();
        bool visited = false;
        EXPECT_FALSE(r.scan(
            path, [&](const DbfReader&, int, int) { visited = true; }, &error));
        EXPECT_FALSE(visited);
        // The error from scan names the file, so a log line points at the table.
        EXPECT_TRUE(error.contains("t.dbf")) << error.toStdString();
        EXPECT_TRUE(r.fields().empty());
    }
    DbfReader r;
    QString error;
    // A valid open first, so the failing open below must clear the fields it loaded.
    EXPECT_TRUE(r.openData(good, &error)) << error.toStdString();
    QTemporaryDir dir;
    EXPECT_FALSE(r.open(dir.filePath("missing.dbf"), &error));
    EXPECT_TRUE(error.contains("missing.dbf"));
    EXPECT_TRUE(r.fields().empty());
}

TEST(DbfTable, AppendRefusesWhatItCannotWrite) {
    QTemporaryDir dir;
    QString error;
    // Append does not create a missing table; the error names the path.
    EXPECT_FALSE(dbf::append(dir.filePath("missing.dbf"), {"x"}, &error));
    EXPECT_TRUE(error.contains("missing.dbf"));

    const QString text = dir.filePath("text.dbf");
    writeAll(text, QByteArray(400, 'x'));
    // 400 bytes of 'x' have no valid header and are refused without a write.
    EXPECT_FALSE(dbf::append(text, {"", "", "x", "0"}, &error));
    EXPECT_TRUE(error.contains("not a table"));
    EXPECT_EQ(readAll(text), QByteArray(400, 'x')); // untouched

    const QString table = dir.filePath("j.dbf");
    ASSERT_TRUE(dbf::create(table, daily::journalFields(), nullptr));
    const QByteArray before = readAll(table);
    // Three values for the four journal fields are refused, and the file stays byte for byte as
    // before.
    EXPECT_FALSE(dbf::append(table, {"only", "three", "values"}, &error));
    EXPECT_EQ(readAll(table), before);

    // Create refuses a name too long for the 11-byte slot, an empty field list, and a path in a
    // directory that does not exist.
    EXPECT_FALSE(dbf::create(dir.filePath("bad.dbf"), {{"WAY_TOO_LONG_NAME", 'C', 5}}, &error));
    EXPECT_FALSE(dbf::create(dir.filePath("none.dbf"), {}, &error));
    EXPECT_FALSE(dbf::create(dir.filePath("no/such/dir.dbf"), daily::journalFields(), &error));
}

} // namespace
