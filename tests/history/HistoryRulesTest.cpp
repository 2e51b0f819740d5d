// The history chart's rules without a display: zoom step, rounding, readout texts, print
// margins, and reading one doser's curves from an archive table.
#include "HistoryRules.h"
#include "DailyTables.h"
#include "DbfTable.h"
#include "HistoryDay.h"
#include "HistoryTexts.h"
#include "MainTexts.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace history;

// In these cases each zoom step moves both ends by a tenth of the current width. Zooming in on
// 100..1100 (width 1000) takes 100 off each end.
TEST(HistoryZoom, InThenOutGivesNinetySixPercent) {
    const AxisRange start{100, 1100};
    const AxisRange in = zoomed(start, kZoomIn);
    EXPECT_DOUBLE_EQ(in.lower, 200);
    EXPECT_DOUBLE_EQ(in.upper, 1000);
    // Zooming out of 200..1000 (width 800) adds 80 to each end. In then out leaves 0.8 × 1.2 =
    // 0.96 of the starting width.
    const AxisRange out = zoomed(in, kZoomOut);
    EXPECT_DOUBLE_EQ(out.lower, 120);
    EXPECT_DOUBLE_EQ(out.upper, 1080);
    EXPECT_DOUBLE_EQ(out.upper - out.lower, 0.96 * (start.upper - start.lower));
}

// Around zero the ends move apart evenly: the width is 100, so each end moves out by 10.
TEST(HistoryZoom, NegativeRangeMovesBothEnds) {
    const AxisRange r = zoomed({-50, 50}, kZoomOut);
    EXPECT_DOUBLE_EQ(r.lower, -60);
    EXPECT_DOUBLE_EQ(r.upper, 60);
}

// Ties go to the even integer and other values to the nearest one. -0.5 may give a negative zero,
// which EXPECT_EQ takes as equal to 0. 1e9 + 0.5 is exact in a double, so it tests a tie far from
// zero.
TEST(HistoryRounding, HalfGoesToEvenNeighbour) {
    const struct {
        double in;
        double out;
    } cases[] = {{0.5, 0},   {1.5, 2},  {2.5, 2},  {3.5, 4},  {-0.5, 0}, {-1.5, -2},
                 {-0.6, -1}, {-0.4, 0}, {2.49, 2}, {2.51, 3}, {7, 7},    {1e9 + 0.5, 1e9}};
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
}

// In these cases the weight shows at most three decimals, drops trailing zeros and groups
// thousands by the given locale. A value that rounds to zero, as -0.0001 does, shows no minus
// sign, and 0.9996 rounds up to "1".
TEST(HistoryFormat, WeightPattern) {
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const struct {
        double in;
        const char* out;
    } cases[] = {{512, "512"},
                 {0, "0"},
                 {-0.0001, "0"},
                 {1234.5, "1,234.5"},
                 {1234567.891, "1,234,567.891"},
                 {0.12345, "0.123"},
                 {-32768, "-32,768"},
                 {2.0004, "2"},
                 {0.9996, "1"},
                 {65535, "65,535"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatWeight(c.in, en), QString::fromLatin1(c.out)) << c.in;
    // German swaps the marks: a dot groups thousands and a comma separates the decimals.
    const QLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(formatWeight(1234.5, de), QStringLiteral("1.234,5"));
}

// The rectangle's corner sits at the left and top margins, and each side loses twice its margin,
// one on each edge, so the print area is centred.
TEST(HistoryPrintRect, FivePercentMarginsRoundedToEven) {
    // A4 landscape at 600 dpi: 7016 x 4961 pixels; 350.8 -> 351, 248.05 -> 248.
    EXPECT_EQ(printRect(7016, 4961), QRect(351, 248, 7016 - 702, 4961 - 496));
    // Halves: 248.5 -> 248 (even), 249.5 -> 250 (even).
    EXPECT_EQ(printRect(4970, 4990), QRect(248, 250, 4970 - 496, 4990 - 500));
    // A4 landscape at 1200 dpi: 14031 x 9921; 701.55 -> 702, 496.05 -> 496.
    EXPECT_EQ(printRect(14031, 9921), QRect(702, 496, 14031 - 1404, 9921 - 992));
}

TEST(HistoryTextsTest, StartingReadoutsAndDoserItems) {
    // A default-constructed HistoryTexts holds the built-in Russian texts, and the readouts start
    // at zero time and zero weight.
    const HistoryTexts t;
    EXPECT_EQ(startTimeReadout(t), QStringLiteral("Время: 00:00:00"));
    EXPECT_EQ(startWeightReadout(t), QStringLiteral("Вес: 0 кг"));
    EXPECT_EQ(doserItemText(t.lngDozator, 6), QStringLiteral("Дозатор 6"));
    // The same date form under every system locale, never "26 Oct 2009".
    for (const QLocale& system : {QLocale(QLocale::Russian, QLocale::Russia), QLocale::c(),
                                  QLocale(QLocale::English, QLocale::UnitedStates)})
        EXPECT_EQ(missingFileMessage(t.labName, QDate(2009, 10, 26), QStringLiteral("отсутствует"),
                                     system),
                  QStringLiteral("История за 26.10.2009 отсутствует"))
            << system.name().toStdString();
}

TEST(HistoryTextsTest, LanguageFileOverridesSomeKeys) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("english.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Blanks around names and values are dropped, and so is a pair of double quotes. The lngKg
    // line sits under [Main], not [History].
    f.write(
        "[History]\nlngTime = Time\nlngVes=Weight\n btnZoomIn =\"Zoom in\"\n[Main]\nlngKg=lb\n");
    f.close();
    // load reads only the [History] section, so lngKg keeps its built-in "кг" and the weight
    // readout joins the file's label with the default unit.
    const HistoryTexts t = HistoryTexts::load(path);
    EXPECT_EQ(t.lngTime, QStringLiteral("Time"));
    EXPECT_EQ(t.lngVes, QStringLiteral("Weight"));
    EXPECT_EQ(t.btnZoomIn, QStringLiteral("Zoom in"));
    EXPECT_EQ(t.lngKg, QStringLiteral("кг")); // other section's key does not count
    EXPECT_EQ(startWeightReadout(t), QStringLiteral("Weight: 0 кг"));
}

// A small archive table: record r holds ZADn = 1000 + 10n + r, KORn = 2000 + ..., VESn = -r.
class HistoryArchive : public ::testing::Test {
protected:
    // Builds four records, timed 10:15:30 to 10:15:33. Each holds a time, a date and then six
    // triples of ZAD, KOR and VES, pushed in that order.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = daily::fileName(dir.path(), daily::kArchive, QDate(2010, 1, 5));
        QString error;
        ASSERT_TRUE(dbf::create(path, daily::archiveFields(), &error)) << error.toStdString();
        for (int r = 0; r < 4; ++r) {
            std::vector<QString> v{QStringLiteral("10:15:%1").arg(30 + r, 2, 10, QLatin1Char('0')),
                                   QStringLiteral("20100105")};
            for (int n = 1; n <= 6; ++n) {
                v.push_back(QString::number(1000 + 10 * n + r));
                v.push_back(QString::number(2000 + 10 * n + r));
                // The weight is -r·n, so doser 3 reads 0, -3, -6, -9.
                v.push_back(QString::number(-r * n));
            }
            // Each append adds one record to the end of the table.
            ASSERT_TRUE(dbf::append(path, v, &error)) << error.toStdString();
        }
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(HistoryArchive, ReadsTheChosenDosersFieldsInRecordOrder) {
    HistoryDay day;
    QString error;
    // Doser 3 picks ZAD3, KOR3 and VES3, giving 1030 + r and 2030 + r. The keys are the record
    // ordinals 0..3, used as x values.
    ASSERT_TRUE(loadHistoryDay(path, 3, MainTexts::defaults(), &day, &error))
        << error.toStdString();
    ASSERT_EQ(day.size(), 4);
    EXPECT_EQ(day.keys, (QList<double>{0, 1, 2, 3}));
    EXPECT_EQ(day.zad, (QList<double>{1030, 1031, 1032, 1033}));
    EXPECT_EQ(day.kor, (QList<double>{2030, 2031, 2032, 2033}));
    EXPECT_EQ(day.ves, (QList<double>{0, -3, -6, -9}));
    EXPECT_EQ(day.timeLabel(0), QStringLiteral("10:15:30"));
    EXPECT_EQ(day.timeLabel(3), QStringLiteral("10:15:33"));
    // timeLabel gives an empty string for any index outside 0..size()-1.
    EXPECT_EQ(day.timeLabel(4), QString());
    EXPECT_EQ(day.timeLabel(-1), QString());
}

TEST_F(HistoryArchive, ReadoutIndexRules) {
    HistoryDay day;
    QString error;
    // readout rounds x half-even to a record index. -0.51 gives -1, left of the data, so there is
    // no readout. An index past the last record still gives a readout, with an empty time.
    ASSERT_TRUE(loadHistoryDay(path, 1, MainTexts::defaults(), &day, &error));
    const HistoryTexts t;
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    // Left of the first point: nothing.
    EXPECT_FALSE(readout(-0.51, 5, day, t, ru).has_value());
    // -0.5 rounds to 0 (even): the first point.
    auto r = readout(-0.5, 512, day, t, ru);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->time, QStringLiteral("Время: 10:15:30"));
    EXPECT_EQ(r->weight, QStringLiteral("Вес: 512 кг"));
    // 2.5 rounds to 2.
    r = readout(2.5, 1.25, day, t, ru);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->time, QStringLiteral("Время: 10:15:32"));
    EXPECT_EQ(r->weight, QStringLiteral("Вес: 1,25 кг"));
    // Beyond the last point: an empty time, the weight still shown.
    r = readout(3.6, 1500, day, t, ru);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->time, QStringLiteral("Время: "));
    // The Russian locale groups 1500 with its own separator and writes decimals with a comma, as
    // in "1,25".
    EXPECT_EQ(r->weight, QStringLiteral("Вес: 1") + ru.groupSeparator() + QStringLiteral("500 кг"));
    // Even an x far past the data gives a readout.
    EXPECT_TRUE(readout(1e12, 0, day, t, ru).has_value());
}

TEST_F(HistoryArchive, RejectsBadDoserMissingFileAndForeignTable) {
    HistoryDay day;
    QString error;
    // Doser numbers outside 1..6 are refused, and a missing file fails with a message.
    EXPECT_FALSE(loadHistoryDay(path, 0, MainTexts::defaults(), &day, &error));
    EXPECT_FALSE(loadHistoryDay(path, 7, MainTexts::defaults(), &day, &error));
    error.clear();
    EXPECT_FALSE(loadHistoryDay(dir.filePath(QStringLiteral("arh_2010_01_06.dbf")), 1,
                                MainTexts::defaults(), &day, &error));
    EXPECT_FALSE(error.isEmpty());

    // A journal table has no ZADn fields.
    const QString jur = daily::fileName(dir.path(), daily::kJournal, QDate(2010, 1, 5));
    ASSERT_TRUE(dbf::create(jur, daily::journalFields(), &error));
    error.clear();
    EXPECT_FALSE(loadHistoryDay(jur, 1, MainTexts::defaults(), &day, &error));
    // The message names the file by its name alone, without its directory.
    EXPECT_EQ(error.toStdString(), "В таблице нет поля ZAD1: jur_2010_01_05.dbf");
    EXPECT_EQ(day.size(), 0);

    // Not a table at all.
    QFile junk(dir.filePath(QStringLiteral("junk.dbf")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a table");
    junk.close();
    error.clear();
    EXPECT_FALSE(loadHistoryDay(junk.fileName(), 1, MainTexts::defaults(), &day, &error));
    EXPECT_EQ(error.toStdString(), "Файл повреждён, это не таблица: junk.dbf");
}

// A day thinned out for a drawing of known width keeps every record's time and, of each run
// of records that falls on one column, the first and last point and each curve's lowest and
// highest: a one-record peak is never lost, and every point kept is a real record's.
TEST(HistoryThinning, KeepsEachColumnsExtremesOfEveryCurve) {
    QTemporaryDir dir;
    const QString path = daily::fileName(dir.path(), daily::kArchive, QDate(2010, 1, 5));
    QString error;
    ASSERT_TRUE(dbf::create(path, daily::archiveFields(), &error)) << error.toStdString();
    // 2000 records over 50 columns gives 40 records to a column. Record 7 is later marked deleted,
    // so 1999 are read.
    constexpr int kRecords = 2000;
    constexpr int kDeleted = 7;
    constexpr int kColumns = 50;
    std::vector<std::vector<QString>> rows;
    // A fixed seed makes the noise, and so the test, the same on every run.
    quint32 noise = 12345;
    for (int r = 0; r < kRecords; ++r) {
        std::vector<QString> v{QStringLiteral("%1:%2:%3")
                                   .arg(r / 3600, 2, 10, QLatin1Char('0'))
                                   .arg(r / 60 % 60, 2, 10, QLatin1Char('0'))
                                   .arg(r % 60, 2, 10, QLatin1Char('0')),
                               QStringLiteral("20100105")};
        for (int n = 1; n <= 6; ++n) {
            noise = noise * 1103515245u + 12345u;
            // Per doser, ZAD steps up by 10 every 300 records and KOR is noise of 0..96 above
            // 2000. VES is a saw of period 170 with one peak of 99999 at record 1234. Only doser 2
            // is read.
            v.push_back(QString::number(1000 + r / 300 * 10));          // steps
            v.push_back(QString::number(2000 + int(noise >> 16) % 97)); // noise
            v.push_back(QString::number(r == 1234 ? 99999 : r % 170));  // saw with one peak
        }
        rows.push_back(std::move(v));
    }
    std::vector<const std::vector<QString>*> all;
    for (const auto& v : rows)
        all.push_back(&v);
    ASSERT_EQ(dbf::appendRecords(path, all, &error), dbf::Outcome::Written) << error.toStdString();
    {
        // The block closes the file before the table is read again.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray head = f.read(12);
        // A dBase header keeps the header length at bytes 8–9 and the record length at bytes
        // 10–11, both little-endian.
        const int headerLength = quint8(head[8]) | quint8(head[9]) << 8;
        const int recordLength = quint8(head[10]) | quint8(head[11]) << 8;
        // The first byte of a record is its deletion flag. Writing '*' there marks record 7
        // deleted, and the reader must skip it.
        ASSERT_TRUE(f.seek(headerLength + qint64(kDeleted) * recordLength));
        ASSERT_EQ(f.write("*", 1), 1);
    }

    HistoryDay full, thin;
    ASSERT_TRUE(loadHistoryDay(path, 2, MainTexts::defaults(), &full, &error));
    // The extra width argument thins the points to that many columns. Without it, as in the line
    // above, every record is kept.
    ASSERT_TRUE(loadHistoryDay(path, 2, MainTexts::defaults(), &thin, &error, kColumns));
    ASSERT_EQ(full.size(), kRecords - 1);
    ASSERT_EQ(full.keys.size(), kRecords - 1);
    // size() counts records and times, which thinning keeps whole; only the keys and curve values
    // are thinned.
    ASSERT_EQ(thin.size(), full.size());
    EXPECT_EQ(thin.times, full.times);
    // Each column keeps at most its first and last point plus each of the three curves' low and
    // high: eight points.
    EXPECT_LE(thin.keys.size(), 8 * kColumns);
    EXPECT_GT(thin.keys.size(), 2 * kColumns);
    ASSERT_FALSE(thin.keys.isEmpty());
    EXPECT_EQ(thin.keys.front(), 0);
    EXPECT_EQ(thin.keys.back(), full.size() - 1);
    EXPECT_TRUE(thin.ves.contains(99999));

    // The column of an ordinal, by the record it was read from.
    const auto columnOf = [](int ordinal) {
        // Ordinals past the deleted record are one behind their physical record. Ordinal 7 is
        // record 8, in column 8 × 50 / 2000 = 0, and ordinal 40 is record 41, in column 1.
        const int record = ordinal < kDeleted ? ordinal : ordinal + 1;
        return record * kColumns / kRecords;
    };
    const QList<double>* curves[2][3] = {{&full.zad, &full.kor, &full.ves},
                                         {&thin.zad, &thin.kor, &thin.ves}};
    struct Extent {
        double low = 1e300, high = -1e300;
    };
    Extent extents[2][kColumns][3];
    for (int which = 0; which < 2; ++which) {
        const HistoryDay& d = which ? thin : full;
        // full's keys run 0..1998, so a key indexes full's curves directly. Each thinned point
        // must equal the full value at its key.
        for (int i = 0; i < d.keys.size(); ++i) {
            if (i > 0) {
                ASSERT_LT(d.keys[i - 1], d.keys[i]);
            }
            const int key = int(d.keys[i]);
            for (int c = 0; c < 3; ++c) {
                const double value = (*curves[which][c])[i];
                EXPECT_EQ(value, (*curves[0][c])[key]) << "a point of no record";
                Extent& e = extents[which][columnOf(key)][c];
                e.low = std::min(e.low, value);
                e.high = std::max(e.high, value);
            }
        }
    }
    // Every column's lowest and highest value must survive thinning, for each curve.
    for (int col = 0; col < kColumns; ++col)
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(testing::Message() << "column " << col << ", curve " << c);
            EXPECT_EQ(extents[1][col][c].low, extents[0][col][c].low);
            EXPECT_EQ(extents[1][col][c].high, extents[0][col][c].high);
        }
}
