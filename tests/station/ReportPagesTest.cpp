// The exported reports as a foreman reads them on paper: every page says which of how many it
// is and when it was printed, the shift report closes with the totals of all materials, the
// protocol names the dosing mode in the report's language, a long journal text wraps inside
// its column, and the printed history chart's labels are large enough to read. A scheduled
// export with --last files the shift that ended last into a folder, under a name of its own.
#include "StationRun.h"

#include "../views/DayFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTime>
#include <gtest/gtest.h>

#include <map>

namespace {

const QDate kDay(2010, 3, 5);

// One word as pdftotext -bbox places it, in points from the page's top left corner.
struct Word {
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    double height() const { return yMax - yMin; }
};

QString tool(const char* name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

QByteArray run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

// The text of every page, in reading order with the layout kept.
QStringList pageTexts(const QString& pdf) {
    QStringList pages =
        QString::fromUtf8(run(tool("pdftotext"), {"-layout", pdf, "-"})).split(QChar('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The words of every page with their boxes.
std::vector<std::vector<Word>> pageWords(const QString& pdf) {
    const QString html = QString::fromUtf8(run(tool("pdftotext"), {"-bbox", pdf, "-"}));
    std::vector<std::vector<Word>> pages;
    static const QRegularExpression page(QStringLiteral("<page "));
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    const QStringList parts = html.split(page);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        std::vector<Word>& words = pages.emplace_back();
        for (auto it = word.globalMatch(parts[i]); it.hasNext();) {
            const auto m = it.next();
            QString text = m.captured(5);
            text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            words.push_back({text, m.captured(1).toDouble(), m.captured(2).toDouble(),
                             m.captured(3).toDouble(), m.captured(4).toDouble()});
        }
    }
    return pages;
}

// Lines of a page's text without their runs of blanks.
QStringList lines(const QString& text) {
    QStringList out;
    for (const QString& line : text.split('\n')) {
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            out << simple;
    }
    return out;
}

// Runs korvel --export and returns the PDF's path, or an empty string after a failure.
QString exportPdf(const QString& dir, const std::vector<std::string>& what, QDateTime* started,
                  QDateTime* ended) {
    const QString pdf = dir + QStringLiteral("/%1.pdf").arg(QString::fromStdString(what[0]));
    std::vector<std::string> args = {"--export",   what[0], "--date",
                                     "2010-03-05", "--pdf", pdf.toStdString()};
    args.insert(args.end(), what.begin() + 1, what.end());
    StationRun station(dir, StationRun::Screen::Offscreen);
    *started = QDateTime::currentDateTime();
    if (!station.start(args) || !station.waitForEnd(60000)) {
        ADD_FAILURE() << what[0] << ": the export did not end";
        return QString();
    }
    *ended = QDateTime::currentDateTime();
    if (station.exitStatus() != 0) {
        ADD_FAILURE() << what[0] << ": " << station.errorOutput();
        return QString();
    }
    return pdf;
}

class ReportPages : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        const QString dir = dir_->path();
        // Three pages of protocol: 130 doses from 06:00 on, every third one manual, one in
        // a mode that is neither word.
        std::vector<Dose> doses;
        static std::vector<QByteArray> times;
        times.clear();
        for (int i = 0; i < 130; ++i)
            times.push_back(QTime(6, 0).addSecs(i * 60).toString("HH:mm:ss").toLatin1());
        for (int i = 0; i < 130; ++i) {
            const char* codes[] = {"02", "05", "03", "06"};
            doses.push_back({times[size_t(i)].constData(), codes[i % 4], 100 + i,
                             i == 7       ? "Service"
                             : i % 3 == 0 ? "Manual"
                                          : "Automatik"});
        }
        writeDosing(dir, kDay, doses);
        // Two pages of journal, one text far longer than its column.
        std::vector<Event> events;
        static std::vector<QByteArray> eventTimes;
        eventTimes.clear();
        for (int i = 0; i < 70; ++i)
            eventTimes.push_back(QTime(7, 0).addSecs(i).toString("HH:mm:ss").toLatin1());
        for (int i = 0; i < 70; ++i)
            events.push_back({eventTimes[size_t(i)].constData(),
                              i == 3 ? kLongEvent : "Авария затвора дозатора 4 РКО-1", i % 2});
        writeJournal(dir, kDay, events);
        writeArchive(dir);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    static void writeArchive(const QString& dir) {
        const QString path = daily::fileName(dir, daily::kArchive, kDay);
        QString error;
        ASSERT_TRUE(dbf::create(path, daily::archiveFields(), &error)) << error.toStdString();
        for (int r = 0; r < 240; ++r) {
            std::vector<QString> v{QTime(8, 0).addSecs(r * 30).toString(QStringLiteral("HH:mm:ss")),
                                   kDay.toString(QStringLiteral("yyyyMMdd"))};
            for (int n = 1; n <= 6; ++n) {
                v.push_back(QString::number(1000 * n));
                v.push_back(QString::number(1000 * n + 50));
                v.push_back(QString::number(r % 40 * 25 * n));
            }
            ASSERT_TRUE(dbf::append(path, v, &error)) << error.toStdString();
        }
    }

    // Every page of the PDF carries "Стр. i из N" and the moment the export ran.
    static void expectFooters(const char* kind, const QStringList& pages, const QDateTime& started,
                              const QDateTime& ended) {
        const int n = int(pages.size());
        static const QRegularExpression printed(
            QStringLiteral("Напечатано (\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d)"));
        for (int i = 0; i < n; ++i) {
            const QString page = QStringLiteral("Стр. %1 из %2").arg(i + 1).arg(n);
            EXPECT_TRUE(pages[i].simplified().contains(page))
                << kind << ": no \"" << page.toStdString() << "\" on page " << i + 1 << ":\n"
                << pages[i].toStdString();
            const auto m = printed.match(pages[i]);
            ASSERT_TRUE(m.hasMatch()) << kind << ": no printed moment on page " << i + 1 << ":\n"
                                      << pages[i].toStdString();
            const QDateTime at =
                QDateTime::fromString(m.captured(1), QStringLiteral("dd.MM.yyyy HH:mm"));
            const QDateTime from(started.date(),
                                 QTime(started.time().hour(), started.time().minute()));
            EXPECT_TRUE(at >= from && at <= ended)
                << kind << ": printed " << m.captured(1).toStdString() << ", exported from "
                << started.toString("dd.MM.yyyy HH:mm:ss").toStdString() << " to "
                << ended.toString("dd.MM.yyyy HH:mm:ss").toStdString();
        }
    }

    // As long as the journal's field holds (90 characters), in wide capitals.
    static constexpr const char* kLongEvent =
        "НЕТ СВЯЗИ С ПАНЕЛЬЮ ОПЕРАТОРА РКО-1: ПРОВЕРЬТЕ КАБЕЛЬ, ПИТАНИЕ ПАНЕЛИ И ПОРТ концевое";

    static QTemporaryDir* dir_;
};

QTemporaryDir* ReportPages::dir_ = nullptr;

TEST_F(ReportPages, EveryPageSaysWhichOfHowManyAndWhenPrinted) {
    if (tool("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const std::vector<std::vector<std::string>> kinds = {
        {"protocol"}, {"journal"}, {"shift", "--shift", "1"}, {"history", "--doser", "2"}};
    const std::map<std::string, int> atLeast = {
        {"protocol", 3}, {"journal", 2}, {"shift", 1}, {"history", 1}};
    for (const auto& kind : kinds) {
        QDateTime started, ended;
        const QString pdf = exportPdf(dir_->path(), kind, &started, &ended);
        if (pdf.isEmpty())
            continue;
        const QStringList pages = pageTexts(pdf);
        EXPECT_GE(int(pages.size()), atLeast.at(kind[0])) << kind[0];
        expectFooters(kind[0].c_str(), pages, started, ended);
    }
}

// The shift report ends with the totals of all materials: automatic, manual and all, each the
// sum of the groups' lines above it, and the charges under their heading.
TEST_F(ReportPages, ShiftReportEndsWithTheTotalsOfAllMaterials) {
    if (tool("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QDateTime started, ended;
    // Shift 2: 06:00 to 14:00 holds all 130 doses.
    const QString pdf = exportPdf(dir_->path(), {"shift", "--shift", "2"}, &started, &ended);
    ASSERT_FALSE(pdf.isEmpty());
    QStringList all;
    for (const QString& page : pageTexts(pdf))
        all << lines(page);
    static const QRegularExpression autoLine(QStringLiteral("^(\\d\\d) автоматический (\\d+)$"));
    static const QRegularExpression handLine(QStringLiteral("^ручной (\\d+)$"));
    static const QRegularExpression allLine(QStringLiteral("^всего (\\d+)$"));
    static const QRegularExpression totalAuto(QStringLiteral("^Итого автоматический (\\d+)$"));
    static const QRegularExpression totalAll(QStringLiteral("^всего (\\d+) (\\d+)$"));
    long long groupAuto = 0, groupHand = 0, groupAll = 0;
    int groups = 0;
    qsizetype at = 0;
    for (; at + 2 < all.size(); ++at) {
        const auto a = autoLine.match(all[at]);
        if (!a.hasMatch())
            continue;
        const auto h = handLine.match(all[at + 1]);
        const auto t = allLine.match(all[at + 2]);
        ASSERT_TRUE(h.hasMatch() && t.hasMatch()) << all.join('\n').toStdString();
        groupAuto += a.captured(2).toLongLong();
        groupHand += h.captured(1).toLongLong();
        groupAll += t.captured(1).toLongLong();
        ++groups;
        at += 2;
    }
    // The fixture: codes 02, 05, 03 and 06 in turn, weights 100 to 229, every third manual,
    // one (the eighth, 107 kg of code 06) in a mode that is neither word.
    long long wantAuto = 0, wantHand = 0, wantAll = 0;
    for (int i = 0; i < 130; ++i) {
        wantAll += 100 + i;
        if (i == 7)
            continue;
        (i % 3 == 0 ? wantHand : wantAuto) += 100 + i;
    }
    EXPECT_EQ(groups, 4);
    EXPECT_EQ(groupAuto, wantAuto);
    EXPECT_EQ(groupHand, wantHand);
    EXPECT_EQ(groupAll, wantAll);

    qsizetype total = -1;
    for (qsizetype i = 0; i < all.size(); ++i)
        if (totalAuto.match(all[i]).hasMatch())
            total = i;
    ASSERT_GE(total, 0) << "no totals line in\n" << all.join('\n').toStdString();
    ASSERT_LT(total + 2, all.size());
    EXPECT_EQ(totalAuto.match(all[total]).captured(1).toLongLong(), groupAuto);
    const auto hand = handLine.match(all[total + 1]);
    ASSERT_TRUE(hand.hasMatch()) << all[total + 1].toStdString();
    EXPECT_EQ(hand.captured(1).toLongLong(), groupHand);
    const auto sum = totalAll.match(all[total + 2]);
    ASSERT_TRUE(sum.hasMatch()) << all[total + 2].toStdString();
    EXPECT_EQ(sum.captured(1).toLongLong(), groupAll);
    // Charges: the ore codes 02 and 03, half of the 130 doses.
    EXPECT_EQ(sum.captured(2).toInt(), 65);
}

// The protocol names the mode in the report's language; a word it does not know stays as stored.
TEST_F(ReportPages, ProtocolNamesTheModeInTheReportsLanguage) {
    if (tool("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QDateTime started, ended;
    const QString pdf = exportPdf(dir_->path(), {"protocol"}, &started, &ended);
    ASSERT_FALSE(pdf.isEmpty());
    QStringList all;
    for (const QString& page : pageTexts(pdf))
        all << lines(page);
    const struct {
        const char* line;
    } cases[] = {{"06:00:00 05.03.2010 1 02 1000 100 ручной"},
                 {"06:01:00 05.03.2010 1 05 1000 101 автоматический"},
                 {"06:07:00 05.03.2010 1 06 1000 107 Service"}};
    for (const auto& c : cases)
        EXPECT_TRUE(all.contains(QString::fromUtf8(c.line)))
            << "no line \"" << c.line << "\" in\n"
            << all.mid(0, 12).join('\n').toStdString();
    QStringList stored;
    for (const QString& line : all)
        if (line.endsWith(QLatin1String("Automatik")) || line.endsWith(QLatin1String("Manual")))
            stored << line;
    EXPECT_TRUE(stored.isEmpty()) << stored.size() << " rows with the stored word, the first:\n"
                                  << stored.mid(0, 3).join('\n').toStdString();
}

// A journal text longer than its column goes on in the lines below, inside the column.
TEST_F(ReportPages, LongJournalTextWrapsInsideItsColumn) {
    if (tool("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QDateTime started, ended;
    const QString pdf = exportPdf(dir_->path(), {"journal"}, &started, &ended);
    ASSERT_FALSE(pdf.isEmpty());
    const auto pages = pageWords(pdf);
    ASSERT_FALSE(pages.empty());
    // The event column ends 18.35 + 228 + 496 report units from the paper's left edge; a
    // report unit is 3/4 of a point.
    const double columnEnd = (18.35 + 228 + 496) * 0.75;
    const QStringList want = QString::fromUtf8(kLongEvent).split(' ');
    std::vector<Word> found;
    for (const Word& w : pages[0])
        if (want.contains(w.text))
            found.push_back(w);
    for (const QString& w : want) {
        const bool there =
            std::any_of(found.begin(), found.end(), [&](const Word& f) { return f.text == w; });
        EXPECT_TRUE(there) << "\"" << w.toStdString() << "\" is not on the page";
    }
    double lowest = 0;
    for (const Word& w : found) {
        EXPECT_LE(w.xMax, columnEnd + 3) << "\"" << w.text.toStdString() << "\" ends at " << w.xMax;
        lowest = std::max(lowest, w.yMax);
    }
    // The event after it starts below the wrapped text's last line.
    for (const Word& w : pages[0]) {
        if (w.text == QLatin1String("07:00:04")) {
            EXPECT_GT(w.yMin, lowest - 1) << "the next event overprints the wrapped text";
        }
    }
}

// The printed chart's axis labels, axis titles and legend are at least 7 pt on paper. A word's
// box in pdftotext is its font size times the font's ascent plus descent; the factor is taken
// from a heading of the protocol, printed in the same family at 10 pt.
TEST_F(ReportPages, HistoryChartLabelsAreAtLeastSevenPoints) {
    if (tool("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QDateTime started, ended;
    const QString protocol = exportPdf(dir_->path(), {"protocol"}, &started, &ended);
    ASSERT_FALSE(protocol.isEmpty());
    const auto protocolPages = pageWords(protocol);
    ASSERT_FALSE(protocolPages.empty());
    double factor = 0;
    for (const Word& w : protocolPages[0])
        if (w.text == QStringLiteral("Время"))
            factor = w.height() / 10.0;
    ASSERT_GT(factor, 0.9) << "no 10 pt heading \"Время\" in the protocol";
    ASSERT_LT(factor, 1.4);

    const QString pdf = exportPdf(dir_->path(), {"history", "--doser", "2"}, &started, &ended);
    ASSERT_FALSE(pdf.isEmpty());
    const auto pages = pageWords(pdf);
    ASSERT_EQ(pages.size(), size_t(1));
    // Legend, axis titles and the time labels of the bottom axis.
    const QStringList labels = {"Заданная", "Скор.", "Текущий", "Время", "Вес,"};
    static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    int seen = 0, times = 0;
    for (const Word& w : pages[0]) {
        const bool isTime = time.match(w.text).hasMatch();
        if (!labels.contains(w.text) && !isTime)
            continue;
        ++seen;
        times += isTime;
        EXPECT_GE(w.height() / factor, 7.0)
            << "\"" << w.text.toStdString() << "\" is " << w.height() / factor << " pt";
    }
    EXPECT_GE(times, 3);
    EXPECT_GE(seen, times + int(labels.size()));
}

// The clock an export with --last reads, set for the stations a test starts (tests only).
class FakeClock {
public:
    explicit FakeClock(const char* now) { qputenv("KORVEL_NOW", now); }
    ~FakeClock() { qunsetenv("KORVEL_NOW"); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
};

// Runs korvel --export KIND --last --pdf TARGET at the moment `now`; returns the path the
// station names on its output, or an empty string after a failure.
QString exportLast(const QString& dir, const char* now, const std::string& kind,
                   const QString& target, const std::vector<std::string>& extra = {}) {
    FakeClock clock(now);
    StationRun station(dir, StationRun::Screen::Offscreen);
    std::vector<std::string> args = {"--export", kind, "--last", "--pdf", target.toStdString()};
    args.insert(args.end(), extra.begin(), extra.end());
    if (!station.start(args) || !station.waitForEnd(60000)) {
        ADD_FAILURE() << kind << " at " << now << ": the export did not end";
        return QString();
    }
    if (station.exitStatus() != 0) {
        ADD_FAILURE() << kind << " at " << now << ": " << station.errorOutput();
        return QString();
    }
    return station.output().trimmed();
}

TEST_F(ReportPages, LastShiftIntoAFolderIsNamedAfterItAndNeverOverwritten) {
    if (tool("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    // A folder not there yet, named with a trailing slash, as a cron line names it.
    const QString reports = dir_->filePath(QStringLiteral("reports"));
    const QString first = exportLast(dir_->path(), "2010-03-05T14:05:00", "shift", reports + '/');
    ASSERT_EQ(first, reports + QStringLiteral("/shift_2010-03-05_2.pdf"));
    const QStringList page = lines(pageTexts(first).value(0));
    ASSERT_GE(page.size(), 2) << page.join('\n').toStdString();
    EXPECT_TRUE(page[0].endsWith(QStringLiteral(" 05.03.2010"))) << page[0].toStdString();
    EXPECT_EQ(page[1], QStringLiteral("2 смена с 06.00 до 14.00"));
    QFile kept(first);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray firstBytes = kept.readAll();
    kept.close();

    // The same shift filed again goes beside it, the earlier file untouched.
    const QString again = exportLast(dir_->path(), "2010-03-05T21:59:00", "shift", reports);
    EXPECT_EQ(again, reports + QStringLiteral("/shift_2010-03-05_2-2.pdf"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), firstBytes);
    kept.close();

    // Just after midnight the last whole day is the day before; at 06:05 the shift that
    // ended is shift 1 of the same day, its night half from the day before.
    EXPECT_EQ(exportLast(dir_->path(), "2010-03-06T00:05:00", "protocol", reports),
              reports + QStringLiteral("/protocol_2010-03-05.pdf"));
    EXPECT_EQ(exportLast(dir_->path(), "2010-03-06T05:59:00", "history", reports, {"--doser", "2"}),
              reports + QStringLiteral("/history_2010-03-05_2.pdf"));
    const QString night = exportLast(dir_->path(), "2010-03-05T06:05:00", "shift", reports + '/');
    ASSERT_EQ(night, reports + QStringLiteral("/shift_2010-03-05_1.pdf"));
    EXPECT_EQ(lines(pageTexts(night).value(0)).value(1),
              QStringLiteral("1 смена с 22.00 до 06.00"));

    // Two exports at once never take the same name.
    FakeClock clock("2010-03-06T01:00:00");
    StationRun a(dir_->path(), StationRun::Screen::Offscreen);
    StationRun b(dir_->path(), StationRun::Screen::Offscreen);
    const std::vector<std::string> args = {"--export", "journal", "--last", "--pdf",
                                           reports.toStdString()};
    ASSERT_TRUE(a.start(args));
    ASSERT_TRUE(b.start(args));
    ASSERT_TRUE(a.waitForEnd(60000));
    ASSERT_TRUE(b.waitForEnd(60000));
    EXPECT_EQ(a.exitStatus(), 0) << a.errorOutput();
    EXPECT_EQ(b.exitStatus(), 0) << b.errorOutput();
    QStringList both = {a.output().trimmed(), b.output().trimmed()};
    both.sort();
    EXPECT_EQ(both, QStringList({reports + QStringLiteral("/journal_2010-03-05-2.pdf"),
                                 reports + QStringLiteral("/journal_2010-03-05.pdf")}));
    for (const QString& pdf : both)
        EXPECT_GT(QFileInfo(pdf).size(), 0) << pdf.toStdString();
}

// A --last export that finds no table leaves no file behind in the folder.
TEST_F(ReportPages, LastWithoutADayLeavesNoFileInTheFolder) {
    QTemporaryDir out;
    FakeClock clock("2011-01-01T08:00:00");
    StationRun station(dir_->path(), StationRun::Screen::Offscreen);
    ASSERT_TRUE(station.start({"--export", "shift", "--last", "--pdf", out.path().toStdString()}));
    ASSERT_TRUE(station.waitForEnd(60000));
    EXPECT_NE(station.exitStatus(), 0);
    EXPECT_NE(station.errorOutput().find("01.01.2011"), std::string::npos) << station.errorOutput();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

} // namespace
