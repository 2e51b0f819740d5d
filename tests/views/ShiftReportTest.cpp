// The shift report command and the scheduled PDF export: dialog, shifts, sums, missing days,
// no temporary files, and the text of the exported PDFs.
#include "CalendarDateEdit.h"
#include "DayFixture.h"
#include "HookRecorder.h"
#include "PageProbe.h"
#include "RapDlgUnit.h"
#include "ReportExport.h"

#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The text of a PDF as pdftotext reads it, or a null string without pdftotext.
QString pdfText(const QString& path) {
    // findExecutable gives an empty path when pdftotext is not on PATH. That case returns a null
    // string, which the export tests turn into QSKIP.
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty())
        return QString();
    QProcess p;
    // pdftotext's -layout keeps the columns of each row on one line, and "-" sends the text to
    // standard output.
    p.start(tool, {"-layout", path, "-"});
    // The wait is bounded at 30 s. Whatever standard output holds by then is returned, so a failed
    // or slow run yields missing lines rather than a skip.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The texts of a built report without the moment it was printed, which the caller checks.
QStringList withoutMoment(QStringList texts) {
    // Compiled once for every call. QStringList::indexOf with a regular expression wants the whole
    // entry to match, so only a line that is exactly "Напечатано dd.mm.yyyy hh:mm" is taken out.
    static const QRegularExpression moment(
        QStringLiteral("^Напечатано \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"));
    // Only the first such line is removed. When none is found, a marker line is appended so the
    // list comparison fails and shows that the moment was absent.
    const qsizetype at = texts.indexOf(moment);
    if (at >= 0)
        texts.removeAt(at);
    else
        texts << QStringLiteral("(no printed moment)");
    return texts;
}

// Lines of text without their blanks runs, for comparing rows.
QStringList lines(const QString& text) {
    QStringList out;
    for (const QString& line : text.split('\n')) {
        // simplified() collapses every whitespace run to one space and trims the ends, so a layout
        // row like "  05    300 " compares as "05 300". Lines left empty are dropped.
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            out << simple;
    }
    return out;
}

} // namespace

// Every slot shares dir, which initTestCase fills once. Later slots compare folderNames(dir)
// before and after a run, so a report that leaves files there fails them.
class ShiftReportTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    const QDate day{2010, 3, 5};

    // The hook stands in for the operator. It sets the date, picks the shift by combo index and
    // accepts. Index 0 is the first shift, 22.00 to 06.00, and index 2 is the third, 14.00 to
    // 22.00.
    std::function<int(QDialog*)> choose(const QDate& date, int shift) {
        return [date, shift](QDialog* d) {
            auto* dlg = static_cast<TRapDlgForm*>(d);
            dlg->DateEdit1->setDate(date);
            dlg->ComboBox1->setCurrentIndex(shift);
            return int(QDialog::Accepted);
        };
    }

private slots:
    // The day before holds 21:59:59 (02, 1000), just outside the night shift, and 22:00:00 (05,
    // manual 11), its first moment. The 06:00 pair sits on the border between shifts 1 and 2,
    // 13:00 is inside shift 2 and 14:30 inside shift 3.
    void initTestCase() {
        writeDosing(dir.path(), day.addDays(-1),
                    {{"21:59:59", "02", 1000}, {"22:00:00", "05", 11, "Manual"}});
        writeDosing(dir.path(), day,
                    {{"05:00:00", "05", 300},
                     {"05:30:00", "02", 100},
                     {"06:00:00", "02", 40, "Manual"},
                     {"06:00:00", "02", 7, "Other"},
                     {"13:00:00", "03", 5000},
                     {"14:30:00", "07", 70}});
    }

    // The date defaults to today and the shift to the first combo entry, whatever the data folder
    // holds.
    void dialogHasItsControlsAndTexts() {
        TRapDlgForm dlg{QString()};
        QCOMPARE(dlg.windowTitle(), QString("Печать рапорта"));
        QCOMPARE(dlg.size(), QSize(268, 173));
        QCOMPARE(dlg.labName->text(), QString("Рапорт за"));
        QCOMPARE(dlg.labData->text(), QString("Дата:"));
        QCOMPARE(dlg.labSmena->text(), QString("Смена:"));
        QCOMPARE(dlg.btnOpen->text(), QString("Открыть сохраненный рапорт"));
        QCOMPARE(dlg.btnOK->text(), QString("Продолжить"));
        QCOMPARE(dlg.btnCancel->text(), QString("Отменить"));
        QVERIFY(dlg.btnOK->isDefault());
        QCOMPARE(dlg.DateEdit1->date(), QDate::currentDate());
        QCOMPARE(dlg.ComboBox1->count(), 3);
        QCOMPARE(dlg.ComboBox1->currentIndex(), 0);
        QCOMPARE(dlg.ComboBox1->itemText(0), QString("1 смена с 22.00 до 06.00"));
        QCOMPARE(dlg.ComboBox1->itemText(2), QString("3 смена с 14.00 до 22.00"));
        QCOMPARE(dlg.DateEdit1->width(), 153);
    }

    // Worked sums for shift 1: code 02 has automatic 100 and manual 40, plus the 7 of the other
    // mode, which counts only in всего, giving 147. Code 05 gives 300 + 11 = 311. Итого is 400
    // automatic, 51 manual and 458 in all.
    void nightShiftReadsTheDayBeforeAndGroupsByCode() {
        HookRecorder hooks;
        hooks.onDialog = choose(day, 0);
        runShiftReport(dir.path(), QString(), nullptr, hooks.viewHooks());
        QVERIFY(hooks.messages.isEmpty());
        QCOMPARE(hooks.previews.size(), size_t(1));
        QCOMPARE(hooks.previewTitles.value(0), QString("Предварительный просмотр"));
        // 22:00 of 4 March (05, manual 11); 05:00 (05, 300); 05:30 (02, 100);
        // 06:00 twice (02, manual 40 and a mode that is neither word, 7).
        QCOMPARE(withoutMoment(reportTexts(hooks.previews[0])),
                 (QStringList{"Рапорт за 05.03.2010",
                              "1 смена с 22.00 до 06.00",
                              "Код материала",
                              "Режим работы",
                              "Отгружено, кг",
                              "Отгружено, калош",
                              "02",
                              "автоматический",
                              "100",
                              "ручной",
                              "40",
                              "всего",
                              "147",
                              "05",
                              "автоматический",
                              "300",
                              "ручной",
                              "11",
                              "всего",
                              "311",
                              "Итого",
                              "автоматический",
                              "400",
                              "ручной",
                              "51",
                              "всего",
                              "458",
                              "3",
                              "Стр. 1 из 1",
                              "Рапорт за 05.03.2010"}));
        // Building the report must leave no tmp.dbf or tmp.mdx behind in the data folder.
        QVERIFY(!QFileInfo::exists(dir.filePath("tmp.dbf")));
        QVERIFY(!QFileInfo::exists(dir.filePath("tmp.mdx")));
    }

    void doseAtSixCountsInShiftsOneAndTwo() {
        HookRecorder hooks;
        // Index 1 is the second shift. The 06:00 doses appear here as well as in shift 1, and
        // 14:30 is left out.
        hooks.onDialog = choose(day, 1);
        runShiftReport(dir.path(), QString(), nullptr, hooks.viewHooks());
        QCOMPARE(hooks.previews.size(), size_t(1));
        const QStringList texts = withoutMoment(reportTexts(hooks.previews[0]));
        // 06:00 (02: manual 40, other 7) and 13:00 (03: automatic 5000).
        QCOMPARE(texts.mid(6), (QStringList{"02",
                                            "автоматический",
                                            "0",
                                            "ручной",
                                            "40",
                                            "всего",
                                            "47",
                                            "03",
                                            "автоматический",
                                            "5000",
                                            "ручной",
                                            "0",
                                            "всего",
                                            "5000",
                                            "Итого",
                                            "автоматический",
                                            "5000",
                                            "ручной",
                                            "40",
                                            "всего",
                                            "5047",
                                            "3",
                                            "Стр. 1 из 1",
                                            "Рапорт за 05.03.2010"}));
    }

    void missingDayGivesTheMessageAndNoReport() {
        HookRecorder hooks;
        // No dosing file was written for 6 March, so the report stops at the message. The folder
        // listing must stay unchanged.
        hooks.onDialog = choose(QDate(2010, 3, 6), 1);
        const QStringList before = folderNames(dir.path());
        runShiftReport(dir.path(), QString(), nullptr, hooks.viewHooks());
        QCOMPARE(hooks.messages, QStringList{"Ошибка: Рапорт за 06.03.2010 отсутствует"});
        QVERIFY(hooks.previews.empty());
        QCOMPARE(folderNames(dir.path()), before);
    }

    void cancelOrOpenSavedBuildsNoReport() {
        const QStringList before = folderNames(dir.path());
        {
            // HookRecorder's default dialog answer is Cancel, so neither a preview nor a message
            // may follow.
            HookRecorder hooks; // the dialog answers Cancel
            runShiftReport(dir.path(), QString(), nullptr, hooks.viewHooks());
            QVERIFY(hooks.previews.empty());
            QVERIFY(hooks.messages.isEmpty());
        }
        {
            HookRecorder hooks;
            hooks.onDialog = [](QDialog* d) {
                // The hook returns whatever result btnOpenClick left on the dialog. The preview
                // must then receive a blank prepared report, not one built from the data.
                static_cast<TRapDlgForm*>(d)->btnOpenClick();
                return d->result();
            };
            runShiftReport(dir.path(), QString(), nullptr, hooks.viewHooks());
            QCOMPARE(hooks.previews.size(), size_t(1));
            QCOMPARE(hooks.previews[0], report::PreparedReport::blank());
        }
        QCOMPARE(folderNames(dir.path()), before);
    }

    void exportWritesThePdfOfEachKind() {
        QTemporaryDir out;
        // This is the journal for the same day, so the "journal" case has rows to export.
        writeJournal(dir.path(), day,
                     {{"08:00:00", "Запуск программы", 0},
                      {"08:00:01", "Авария затвора дозатора 4 РКО-1", 1}});
        // Each expected list is checked as an ordered subsequence of the PDF's lines. Other lines
        // may come between them, so rows absent from a list, such as 13:00 in the protocol, are
        // not checked.
        const struct {
            const char* kind;
            int shift;
            QStringList expected; // lines in this order
        } cases[] = {
            {"protocol",
             0,
             {"Протокол дозирования за 05.03.2010",
              "05:00:00 05.03.2010 1 05 1000 300 автоматический",
              "06:00:00 05.03.2010 1 02 1000 40 ручной", "06:00:00 05.03.2010 1 02 1000 7 Other",
              "14:30:00 05.03.2010 1 07 1000 70 автоматический"}},
            {"journal",
             0,
             {"Журнал работы за 05.03.2010", "Время Дата Событие",
              "08:00:01 05.03.2010 Авария затвора дозатора 4 РКО-1"}},
            {"shift",
             3,
             {"Рапорт за 05.03.2010", "3 смена с 14.00 до 22.00", "07 автоматический 70",
              "ручной 0", "всего 70", "Итого автоматический 70", "ручной 0", "всего 70 1"}},
        };
        for (const auto& c : cases) {
            const QString pdf = out.filePath(QString(c.kind) + ".pdf");
            QString message;
            QCOMPARE(
                views::exportReport(c.kind, day, c.shift, pdf, dir.path(), QString(), &message),
                int(views::ExportOk));
            QVERIFY2(message.isEmpty(), qPrintable(message));
            const QString text = pdfText(pdf);
            // The skip comes after the first export has already been checked. Without pdftotext,
            // the whole slot stops at its first case.
            if (text.isNull())
                QSKIP("pdftotext is not installed");
            const QStringList got = lines(text);
            qsizetype at = 0;
            for (const QString& line : c.expected) {
                // The search starts just past the previous match, which forces the expected lines
                // to appear in order.
                const qsizetype found = got.indexOf(line, at);
                QVERIFY2(
                    found >= 0,
                    qPrintable(
                        QString("%1: no line \"%2\" in\n%3").arg(c.kind, line, got.join('\n'))));
                at = found + 1;
            }
        }
    }

    // A report of many pages is written page by page: every dose on its row, in order, and
    // every page numbered of the same total.
    void exportWritesEveryPageOfALongReport() {
        QTemporaryDir work;
        const QDate date(2010, 3, 9);
        std::vector<std::string> times;
        // Dose i gets the time i/60+8 hours and i%60 minutes, so i=75 gives "09:15:00" and i=199
        // gives "11:19:00". The amount is 1000+i.
        for (int i = 0; i < 200; ++i)
            times.push_back(QStringLiteral("%1:%2:00")
                                .arg(i / 60 + 8, 2, 10, QLatin1Char('0'))
                                .arg(i % 60, 2, 10, QLatin1Char('0'))
                                .toStdString());
        std::vector<Dose> doses;
        // Each Dose keeps a c_str pointer into times. That is valid only because times is complete
        // before this loop and is never changed afterwards.
        for (int i = 0; i < 200; ++i)
            doses.push_back({times[size_t(i)].c_str(), "05", 1000 + i});
        writeDosing(work.path(), date, doses);
        const QString pdf = work.filePath("long.pdf");
        QString message;
        QCOMPARE(views::exportReport("protocol", date, 0, pdf, work.path(), QString(), &message),
                 int(views::ExportOk));
        const QString text = pdfText(pdf);
        if (text.isNull())
            QSKIP("pdftotext is not installed");
        const QStringList got = lines(text);
        QStringList rows, numbers;
        static const QRegularExpression pageOf(QStringLiteral("Стр\\. \\d+ из \\d+"));
        for (const QString& line : got) {
            // Dose rows are recognised by the date, shift and code columns. Page headers and
            // footers never contain this text.
            if (line.contains(QLatin1String(" 09.03.2010 1 05 ")))
                rows << line;
            const QRegularExpressionMatch m = pageOf.match(line);
            if (m.hasMatch())
                numbers << m.captured();
        }
        QCOMPARE(rows.size(), 200);
        for (int i = 0; i < 200; ++i)
            QCOMPARE(rows[i], QStringLiteral("%1 09.03.2010 1 05 1000 %2 автоматический")
                                  .arg(QString::fromStdString(times[size_t(i)]))
                                  .arg(1000 + i));
        // More than two page labels are required so that a middle page is covered as well as the
        // first and last.
        QVERIFY2(numbers.size() > 2, qPrintable(numbers.join(", ")));
        // The total is the number of labels found. This assumes exactly one "Стр. k из N" per
        // page, so a duplicated or missing label breaks the sequence.
        for (int page = 1; page <= numbers.size(); ++page)
            QCOMPARE(numbers[page - 1],
                     QStringLiteral("Стр. %1 из %2").arg(page).arg(numbers.size()));
    }

    void exportRefusesMissingDaysAndBadRequests() {
        QTemporaryDir out;
        const struct {
            const char* kind;
            QDate date;
            int shift;
            int status;
            const char* message;
        } cases[] = {
            {"shift", QDate(2010, 3, 7), 1, views::ExportNoReport,
             "Рапорт за 07.03.2010 отсутствует"},
            {"protocol", QDate(2010, 3, 7), 0, views::ExportNoReport,
             "Протокол дозирования за 07.03.2010 отсутствует"},
            {"journal", QDate(2010, 3, 7), 0, views::ExportNoReport,
             "Журнал работы за 07.03.2010 отсутствует"},
            {"shift", QDate(2010, 3, 5), 4, views::ExportBadRequest, nullptr},
            {"history?", QDate(2010, 3, 5), 0, views::ExportBadRequest, nullptr},
            {"protocol", QDate(), 0, views::ExportBadRequest, nullptr},
        };
        for (const auto& c : cases) {
            const QString pdf = out.filePath("x.pdf");
            QString message;
            QCOMPARE(
                views::exportReport(c.kind, c.date, c.shift, pdf, dir.path(), QString(), &message),
                c.status);
            if (c.message)
                QCOMPARE(message, QString(c.message));
            else
                QVERIFY(!message.isEmpty());
            // No refused export may leave the output file behind.
            QVERIFY(!QFileInfo::exists(pdf));
        }
        QString message;
        // Dosing data for day exists, so the request passes every check and fails only when the
        // file is written. A path under /proc cannot be created.
        QCOMPARE(views::exportReport("protocol", day, 0, "/proc/no/such/dir/x.pdf", dir.path(),
                                     QString(), &message),
                 int(views::ExportWriteFailed));
        QVERIFY(!message.isEmpty());
    }
};

// QTEST_MAIN generates main() for this class. The class is declared in this .cpp file, so the moc
// output must be included here.
QTEST_MAIN(ShiftReportTest)
#include "ShiftReportTest.moc"
