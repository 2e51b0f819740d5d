// The time window of the record filters, and the shift's records gathered in memory.
#include "DayTables.h"
#include "DayFixture.h"
#include "MainTexts.h"
#include "PageRanges.h"
#include "TimeWindow.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace views;

// Start and end both count as inside the window, to the second: setEnd(12, 30) ends at 12:30:00,
// so 12:30:01 is out even within the same minute. A window whose start lies after its end takes
// nothing, and hour 24 ends at 23:59:59 whatever the minute. A one-digit hour, signs, plain text,
// empty text and 24:00:00 are refused.
TEST(TimeWindowFilter, EndsAndStartsIncluded) {
    TimeWindow to1230 = TimeWindow::wholeDay();
    to1230.fromHour = 10;
    to1230.setEnd(12, 30);
    TimeWindow backwards = TimeWindow::wholeDay();
    backwards.fromHour = 10;
    backwards.setEnd(9, 0);
    TimeWindow end24 = TimeWindow::wholeDay();
    end24.setEnd(24, 30);
    const struct {
        const char* what;
        TimeWindow window;
        const char* time;
        bool pass;
    } cases[] = {
        {"window end exactly", to1230, "12:30:00", true},
        {"one second after the end", to1230, "12:30:01", false},
        {"last second of the end minute", to1230, "12:30:59", false},
        {"window start exactly", to1230, "10:00:00", true},
        {"one second before the start", to1230, "09:59:59", false},
        {"from 10:00 to 09:00", backwards, "09:30:00", false},
        {"from 10:00 to 09:00, later", backwards, "10:30:00", false},
        {"hour 24 ends at 23:59:59", end24, "23:59:59", true},
        {"hour 24 ignores the minute", end24, "00:31:00", true},
        {"whole day, midnight", TimeWindow::wholeDay(), "00:00:00", true},
        {"one-digit hour", to1230, "11:05:09", true},
        {"one-digit hour text", to1230, "1:05:09", false},
        {"not a time", TimeWindow::wholeDay(), "garbage", false},
        {"empty", TimeWindow::wholeDay(), "", false},
        {"out of range", TimeWindow::wholeDay(), "24:00:00", false},
        {"signs", TimeWindow::wholeDay(), "+1:-2:03", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.window.accepts(c.time), c.pass) << c.what;
    // Packing hour, minute and second as h * 10000 + m * 100 + s shows the whole end in one
    // number: 23:59:59 gives 235959.
    EXPECT_EQ(end24.toHour * 10000 + end24.toMinute * 100 + end24.toSecond, 235959);
    EXPECT_EQ(to1230.toSecond, 0);
}

// Collated copies repeat the whole page list, uncollated copies repeat each page in turn, and a
// count of 0 still prints the pages once.
TEST(PrintOrder, CollatedAndUncollatedCopies) {
    EXPECT_EQ(report::printSequence({1, 2, 3}, 2, true), (std::vector<int>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(report::printSequence({1, 2, 3}, 2, false), (std::vector<int>{1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(report::printSequence({4}, 0, false), (std::vector<int>{4}));
}

class ShiftRecords : public ::testing::Test {
protected:
    const QDate day{2010, 3, 5};
    const QDate before{2010, 3, 4};
    QTemporaryDir dir;

    // Runs collectShift for the fixture's day and checks its result. It then lists each gathered
    // row as the first two characters of DAT (the day, 05 from 05.03.2010) followed by TIME.
    QStringList times(int shift, ShiftResult expected = ShiftResult::Ok,
                      DayTable dayTable = DayTable::Required) {
        report::MemTable t;
        QString error;
        EXPECT_EQ(collectShift(dir.path(), day, shift, MainTexts::defaults(), &t, &error, dayTable),
                  expected);
        QStringList out;
        for (int r = 0; r < int(t.rows.size()); ++r)
            out << t.value(r, "DAT").left(2) + " " + t.value(r, "TIME");
        return out;
    }
};

// Shift 0 runs from 22:00:00 of the day before to 06:00:00, shift 1 to 14:00:00 and shift 2 to
// 22:00:00, all with both ends included. A record at 06:00:00 or 14:00:00 therefore lands in two
// shifts, and 22:00:01 lands in none of those asked for.
TEST_F(ShiftRecords, ShiftWindowsTakeBothEnds) {
    writeDosing(dir.path(), before,
                {{"14:00:00", "02", 1},
                 {"21:59:59", "02", 1},
                 {"22:00:00", "02", 1},
                 {"23:59:59", "02", 1}});
    writeDosing(dir.path(), day,
                {{"00:00:00", "02", 1},
                 {"05:59:59", "02", 1},
                 {"06:00:00", "02", 1},
                 {"06:00:01", "02", 1},
                 {"14:00:00", "02", 1},
                 {"22:00:00", "02", 1},
                 {"22:00:01", "02", 1}});
    EXPECT_EQ(times(0), (QStringList{"04 22:00:00", "04 23:59:59", "05 00:00:00", "05 05:59:59",
                                     "05 06:00:00"}));
    EXPECT_EQ(times(1), (QStringList{"05 06:00:00", "05 06:00:01", "05 14:00:00"}));
    EXPECT_EQ(times(2), (QStringList{"05 14:00:00", "05 22:00:00"}));
}

TEST_F(ShiftRecords, MissingDayIsReportedAndMissingDayBeforeIsNot) {
    writeDosing(dir.path(), before, {{"23:00:00", "02", 1}});
    // With DayTable::Required, a shift whose own day has no table returns MissingDay and no rows,
    // even though the day before has records.
    EXPECT_EQ(times(0, ShiftResult::MissingDay), QStringList());
    // The night shift under way before midnight: its day has no table yet, its evening counts.
    EXPECT_EQ(times(0, ShiftResult::Ok, DayTable::MayBeMissing), (QStringList{"04 23:00:00"}));
    // Shift 1 lies wholly inside the missing day, so it finds nothing but still returns Ok.
    EXPECT_EQ(times(1, ShiftResult::Ok, DayTable::MayBeMissing), QStringList());
    writeDosing(dir.path(), day.addDays(1), {{"01:00:00", "02", 1}});
    QDir(dir.path())
        .remove(QFileInfo(daily::fileName(dir.path(), daily::kDosing, before)).fileName());
    writeDosing(dir.path(), day, {{"01:00:00", "02", 1}});
    // The day before is gone now and is not required. The next day's 01:00:00 record falls outside
    // shift 0, which ends at 06:00:00 of the fixture's day.
    EXPECT_EQ(times(0), (QStringList{"05 01:00:00"}));
}

TEST_F(ShiftRecords, SortedByCodeKeepingRecordOrderAndNothingWritten) {
    writeDosing(dir.path(), before, {{"22:30:00", "05", 1}, {"22:40:00", "02", 2}});
    writeDosing(dir.path(), day,
                {{"01:00:00", "05", 3},
                 {"02:00:00", "02", 4},
                 {"03:00:00", "100", 5},
                 {"04:00:00", "15", 6}});
    const QStringList filesBefore = folderNames(dir.path());
    report::MemTable t;
    QString error;
    ASSERT_EQ(collectShift(dir.path(), day, 0, MainTexts::defaults(), &t, &error), ShiftResult::Ok);
    // Example of text order: 100 sorts before 15 because its second character, 0, comes before 5.
    QStringList order;
    for (int r = 0; r < int(t.rows.size()); ++r)
        order << t.value(r, "COD_MAT") + "/" + t.value(r, "VES");
    // Text order of the code, as an index on the field gives; equal codes keep their order.
    EXPECT_EQ(order, (QStringList{"02/2", "02/4", "05/1", "05/3", "100/5", "15/6"}));
    // Comparing the folder's file names before and after shows the gathering and sorting happened
    // in memory.
    EXPECT_EQ(folderNames(dir.path()), filesBefore) << "no temporary table on disk";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("tmp.dbf")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("tmp.mdx")));
}

TEST_F(ShiftRecords, DamagedDayTableIsAReadError) {
    // A file of plain text where the day's dosing table should be makes collectShift return
    // ReadError with an error text set.
    QFile f(daily::fileName(dir.path(), daily::kDosing, day));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a table");
    f.close();
    report::MemTable t;
    QString error;
    EXPECT_EQ(collectShift(dir.path(), day, 1, MainTexts::defaults(), &t, &error),
              ShiftResult::ReadError);
    EXPECT_FALSE(error.isEmpty());
}

// What the operator reads when a day's table cannot be shown: a text of the language file
// with the file's name, in the station's language, never the reader's own English words.
TEST(DayTables, UnreadableTablesAreReportedInTheStationsLanguage) {
    QTemporaryDir dir;
    const QDate day(2010, 3, 5);
    const QString dosing = daily::fileName(dir.path(), daily::kDosing, day);
    const QString journal = daily::fileName(dir.path(), daily::kJournal, day);
    QFile junk(dosing);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("short");
    junk.close();
    writeJournal(dir.path(), day, {{"08:00:00", "Запуск программы", 0}});
    report::MemTable t;
    QString error;

    MainTexts english = MainTexts::defaults();
    english.lngBadTable = QStringLiteral("Damaged file, not a table:");
    english.lngNoField = QStringLiteral("The table has no field");
    const struct {
        MainTexts texts;
        std::string damaged, noField;
    } cases[] = {
        {MainTexts::defaults(), "Файл повреждён, это не таблица: doz_2010_03_05.dbf",
         "В таблице нет поля HOUR: jur_2010_03_05.dbf"},
        {english, "Damaged file, not a table: doz_2010_03_05.dbf",
         "The table has no field HOUR: jur_2010_03_05.dbf"},
    };
    // Both runs reuse the same table and error string. Each message starts with the words from the
    // given MainTexts and ends with the file's name without its folder, so only the texts change
    // between the two cases.
    for (const auto& c : cases) {
        EXPECT_FALSE(readDosing(dosing, c.texts, &t, &error));
        EXPECT_EQ(error.toStdString(), c.damaged);
        // A journal read as a dosing table lacks the dosing fields.
        EXPECT_FALSE(readDosing(journal, c.texts, &t, &error));
        EXPECT_EQ(error.toStdString(), c.noField);
    }
}

TEST(DayTables, DosingRecordsReadAsPrinted) {
    QTemporaryDir dir;
    const QDate day(2010, 3, 5);
    writeDosing(dir.path(), day, {{"14:05:09", "07", 1234, "Manual", 6, 1500}});
    report::MemTable t;
    QString error;
    ASSERT_TRUE(readDosing(daily::fileName(dir.path(), daily::kDosing, day), MainTexts::defaults(),
                           &t, &error))
        << error.toStdString();
    ASSERT_EQ(t.rows.size(), 1u);
    // A row holds the time, the date as dd.MM.yyyy, and the hour and minute as plain numbers
    // (14:05 gives 14 and 5). Then come the doser, the setpoint, the code as text with its leading
    // zero, the ves value and the mode.
    EXPECT_EQ(t.rows[0], (QStringList{"14:05:09", "05.03.2010", "14", "5", "6", "1500", "07",
                                      "1234", "Manual"}));
}

// Values that repeat from record to record and values that never repeat (more different ones
// than are ever kept to be shared) read back as stored, record by record.
TEST(DayTables, RepeatingAndEverChangingValuesReadAsStored) {
    QTemporaryDir dir;
    const QDate day(2010, 3, 5);
    const char* const codes[] = {"07", "02", "11"};
    const char* const modes[] = {"Automatik", "Manual"};
    std::vector<std::string> times;
    // Six hundred times one second apart from 00:00:00, all different; the last one, i = 599, is
    // 00:09:59.
    for (int i = 0; i < 600; ++i)
        times.push_back(QStringLiteral("%1:%2:%3")
                            .arg(i / 3600, 2, 10, QLatin1Char('0'))
                            .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                            .arg(i % 60, 2, 10, QLatin1Char('0'))
                            .toStdString());
    std::vector<Dose> doses;
    for (int i = 0; i < 600; ++i)
        doses.push_back({times[size_t(i)].c_str(), codes[i % 3], 100 + i % 400, modes[i / 7 % 2],
                         i % 6 + 1, i < 300 ? 1000 : 1500});
    writeDosing(dir.path(), day, doses);
    report::MemTable t;
    QString error;
    ASSERT_TRUE(readDosing(daily::fileName(dir.path(), daily::kDosing, day), MainTexts::defaults(),
                           &t, &error))
        << error.toStdString();
    ASSERT_EQ(t.rows.size(), doses.size());
    for (size_t i = 0; i < doses.size(); ++i) {
        const QString time = QString::fromLatin1(doses[i].time);
        // Hour and minute are checked as numbers without leading zeros; for example, 00:01:05
        // gives 0 and 1.
        ASSERT_EQ(t.rows[i],
                  (QStringList{time, "05.03.2010", QString::number(time.left(2).toInt()),
                               QString::number(time.mid(3, 2).toInt()),
                               QString::number(doses[i].doser), QString::number(doses[i].setpoint),
                               doses[i].code, QString::number(doses[i].ves), doses[i].mode}))
            << "record " << i;
    }
}
