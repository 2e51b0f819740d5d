// The dosing protocol window: choosing a day, the time-window filter, missing days and
// printing exactly what the grid shows.
#include "CalendarDateEdit.h"
#include "DayFixture.h"
#include "HookRecorder.h"
#include "PageProbe.h"
#include "ProtocolUnit.h"
#include "RecordTableModel.h"
#include "ViewGrid.h"

#include <QHeaderView>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

// Each slot builds its own TProtocolForm on the one temporary directory that initTestCase fills.
// Only that written day and the fixed day value are shared between slots, so no form state carries
// over from one slot to the next.
class ProtocolTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // The only day that has a dosing file. The slots choose it through DateEdit1 and expect its
    // seven records to load.
    const QDate day{2010, 3, 5};

    // Reads column 0 of each grid row, in row order, so that a filter result can be compared with
    // a plain list of times.
    static QStringList gridTimes(const TProtocolForm& form) {
        QStringList out;
        for (int r = 0; r < form.ViewDS->rowCount(); ++r)
            out << form.ViewDS->index(r, 0).data().toString();
        return out;
    }

private slots:
    void initTestCase() {
        // The times sit on the filter's edges. 09:59:59 and 10:00:00 lie on either side of a 10:00
        // start; 12:30:00, 12:30:01 and 12:30:59 lie around a 12:30 end; 23:59:59 is the last
        // second of the day. In the first record, 500 appears as the weight and 520 as the task,
        // as choosingADayShowsItsRecords checks.
        writeDosing(dir.path(), day,
                    {{"08:15:00", "02", 500, "Automatik", 1, 520},
                     {"09:59:59", "03", 510},
                     {"10:00:00", "04", 520},
                     {"12:30:00", "05", 530, "Manual", 4},
                     {"12:30:01", "02", 540},
                     {"12:30:59", "07", 550},
                     {"23:59:59", "02", 560}});
    }

    // A form built without a language file starts with no day chosen and no table open. The
    // all-records filter is selected and all four time spins are disabled.
    void startsEmptyWithTextsAndControls() {
        TProtocolForm form(dir.path(), QString());
        QCOMPARE(form.windowTitle(), QString("Протокол дозирования"));
        QVERIFY(form.testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(form.DateEdit1->isBlank());
        QVERIFY(!form.isTableOpen());
        QCOMPARE(form.ViewDS->rowCount(), 0);
        QVERIFY(form.rbAll->isChecked());
        // The end hour goes up to 24 and starts there, so the default window covers the whole day.
        const struct {
            QSpinBox* spin;
            int min, max, value;
        } spins[] = {{form.Spin1, 0, 23, 0},
                     {form.Spin2, 0, 59, 0},
                     {form.Spin3, 0, 24, 24},
                     {form.Spin4, 0, 59, 0}};
        for (const auto& s : spins) {
            QCOMPARE(s.spin->minimum(), s.min);
            QCOMPARE(s.spin->maximum(), s.max);
            QCOMPARE(s.spin->value(), s.value);
            QVERIFY(!s.spin->isEnabled());
        }
        const QStringList titles = {"Время",       "Дата",
                                    "Дозатор",     "Код материала",
                                    "Задание, кг", "Вес выгруженного материала, кг",
                                    "Режим работы"};
        QCOMPARE(form.ViewDS->titles(), titles);
        // With no rows, index(0, 0) is invalid, so it carries no alignment data.
        QCOMPARE(form.ViewDS->index(0, 0).data(Qt::TextAlignmentRole).isValid(), false);
    }

    void choosingADayShowsItsRecords() {
        HookRecorder hooks;
        TProtocolForm form(dir.path(), QString());
        form.hooks = hooks.viewHooks();
        // Setting the date alone loads the day; no button click is needed.
        form.DateEdit1->setDate(day);
        QVERIFY(form.isTableOpen());
        QCOMPARE(form.ViewDS->rowCount(), 7);
        // The mode in the language's words; the table holds "Automatik".
        const QStringList first = {"08:15:00", "05.03.2010",    "1", "02", "520",
                                   "500",      "автоматический"};
        // The column order is time, date, dozator, code, task, weight and mode. The first record's
        // task 520 and weight 500 land in columns 4 and 5.
        for (int c = 0; c < 7; ++c)
            QCOMPARE(form.ViewDS->index(0, c).data().toString(), first[c]);
        // Only the horizontal bits are compared, so any vertical alignment the model adds does not
        // affect the result.
        const auto align = [&form](int c) {
            return form.ViewDS->index(0, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                   Qt::AlignHorizontal_Mask;
        };
        QCOMPARE(align(0), Qt::AlignHCenter);
        QCOMPARE(align(1), Qt::AlignHCenter);
        QCOMPARE(align(5), Qt::AlignLeft);
        // Loading a day that exists raises no message.
        QVERIFY(hooks.messages.isEmpty());
    }

    // Time and date columns as wide as their texts; the other columns share the rest of the
    // grid and keep their two-line titles whole.
    void columnsFitTheirTexts() {
        HookRecorder hooks;
        TProtocolForm form(dir.path(), QString());
        form.hooks = hooks.viewHooks();
        // The window is shown at a fixed size and events are processed, so the header sections
        // have real, laid-out widths before they are measured.
        form.resize(1024, 668);
        form.show();
        form.DateEdit1->setDate(day);
        QCoreApplication::processEvents();
        QHeaderView* head = form.DBGrid->horizontalHeader();
        const QFontMetrics fm(form.DBGrid->font());
        // The time and date columns must be at least their text plus 6 and less than their text
        // plus 40, so they fit their content rather than a share of the grid.
        QVERIFY(head->sectionSize(0) >= fm.horizontalAdvance("08:15:00") + 6);
        QVERIFY(head->sectionSize(0) < fm.horizontalAdvance("08:15:00") + 40);
        QVERIFY(head->sectionSize(1) >= fm.horizontalAdvance("05.03.2010") + 6);
        QVERIFY(head->sectionSize(1) < fm.horizontalAdvance("05.03.2010") + 40);
        // The seven sections must add up to exactly the viewport width, so the columns neither
        // leave a gap nor overflow into a scroll bar.
        int total = 0;
        for (int c = 0; c < 7; ++c)
            total += head->sectionSize(c);
        QCOMPARE(total, form.DBGrid->viewport()->width());
        // Each of the five remaining columns gets more room than the date column.
        for (int c = 2; c < 7; ++c)
            QVERIFY(head->sectionSize(c) > head->sectionSize(1));
    }

    // Each row holds a start and end hour and minute, and the grid times expected in order.
    void filterWindows_data() {
        QTest::addColumn<int>("fromHour");
        QTest::addColumn<int>("fromMinute");
        QTest::addColumn<int>("toHour");
        QTest::addColumn<int>("toMinute");
        QTest::addColumn<QStringList>("times");
        // A window from 10:00 to 12:30 keeps 10:00:00 and 12:30:00. 09:59:59 falls before the
        // start and 12:30:01 falls past the end, so the end is taken at second 00.
        QTest::newRow("ends at 12:30 keeps 12:30:00, drops 12:30:01")
            << 10 << 0 << 12 << 30 << QStringList{"10:00:00", "12:30:00"};
        // A start later than the end leaves the grid empty rather than wrapping past midnight.
        QTest::newRow("from 10:00 to 09:00 shows nothing") << 10 << 0 << 9 << 0 << QStringList{};
        QTest::newRow("hour 24 ends at 23:59:59 whatever the minute")
            << 12 << 30 << 24 << 30 << QStringList{"12:30:00", "12:30:01", "12:30:59", "23:59:59"};
        // A start of 09:59 takes in 09:59:59, so the start minute begins at its second 00. The end
        // of 10:00 still keeps 10:00:00.
        QTest::newRow("start minute counts from second 00")
            << 9 << 59 << 10 << 0 << QStringList{"09:59:59", "10:00:00"};
    }

    void filterWindows() {
        QFETCH(int, fromHour);
        QFETCH(int, fromMinute);
        QFETCH(int, toHour);
        QFETCH(int, toMinute);
        QFETCH(QStringList, times);
        HookRecorder hooks;
        TProtocolForm form(dir.path(), QString());
        form.hooks = hooks.viewHooks();
        form.DateEdit1->setDate(day);
        // Choosing rbWith enables the spins; the check below relies on it.
        form.rbWith->click();
        QVERIFY(form.Spin1->isEnabled() && form.Spin4->isEnabled());
        form.Spin3->setValue(toHour);
        form.Spin4->setValue(toMinute);
        form.Spin1->setValue(fromHour);
        form.Spin2->setValue(fromMinute);
        QCOMPARE(gridTimes(form), times);

        // Printing with the filter on prints exactly the filtered records.
        form.btnPrintClick();
        // The recorder takes the built report instead of opening a preview, so the printed items
        // can be read back.
        QCOMPARE(hooks.previews.size(), size_t(1));
        QCOMPARE(hooks.previewTitles.value(0), QString("Предварительный просмотр"));
        QStringList printed;
        for (const report::Page& page : hooks.previews[0].pages) {
            for (const report::Item& item : page.items) {
                // Only time cells match this test: data rows are 18 units high and the time
                // column's text starts 28 units inside the page's left margin.
                if (item.rect.height() == 18 && item.rect.left() == report::PageSetup().left + 28)
                    printed << item.text;
            }
        }
        QCOMPARE(printed, times);

        // Back to all records: the filter is off and the spin fields are disabled.
        form.rbAll->click();
        // Turning the filter off brings back all seven records of the day.
        QCOMPARE(form.ViewDS->rowCount(), 7);
        QVERIFY(!form.Spin1->isEnabled());
    }

    void printUsesTitlesAndDateText() {
        HookRecorder hooks;
        TProtocolForm form(dir.path(), QString());
        form.hooks = hooks.viewHooks();
        form.DateEdit1->setDate(day);
        form.btnPrintClick();
        QCOMPARE(hooks.previews.size(), size_t(1));
        // The report's name opens the page in the title and closes it in the page footer.
        const QStringList texts = pageTexts(hooks.previews[0].pages[0]);
        QCOMPARE(texts.first(), QString("Протокол дозирования за 05.03.2010"));
        QVERIFY(texts.contains("Вес выгруженного материала, кг"));
        QCOMPARE(texts.last(), QString("Протокол дозирования за 05.03.2010"));
    }

    // Choosing a day that has no file reports an error and also closes the day that was open, so a
    // later print has nothing to print.
    void missingDayClosesTheShownDay() {
        HookRecorder hooks;
        TProtocolForm form(dir.path(), QString());
        form.hooks = hooks.viewHooks();
        form.DateEdit1->setDate(day);
        QCOMPARE(form.ViewDS->rowCount(), 7);
        form.DateEdit1->setDate(QDate(2010, 3, 6));
        QCOMPARE(hooks.messages,
                 QStringList{"Ошибка: Протокол дозирования за 06.03.2010 отсутствует"});
        QVERIFY(!form.isTableOpen());
        QCOMPARE(form.ViewDS->rowCount(), 0);
        form.btnPrintClick();
        // The second message comes from the print attempt; no preview is made.
        QCOMPARE(hooks.messages.value(1), QString("Ошибка: Протокол дозирования не выбран"));
        QVERIFY(hooks.previews.empty());
    }

    // btnOpenClick with no day chosen previews the blank report, one empty page, instead of
    // raising an error.
    void openShowsTheBlankReportWithoutADay() {
        HookRecorder hooks;
        TProtocolForm form(dir.path(), QString());
        form.hooks = hooks.viewHooks();
        form.btnOpenClick();
        QCOMPARE(hooks.previews.size(), size_t(1));
        QCOMPARE(hooks.previews[0], report::PreparedReport::blank());
        QVERIFY(hooks.messages.isEmpty());
    }

    // Only the keys in the file's [Protocol] section override texts. colVes renames column 5,
    // while column 0 keeps its built-in title.
    void languageFileRenamesColumnsAndHeadings() {
        QTemporaryDir langDir;
        QFile f(langDir.filePath("english.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The lines end in CRLF, and the page patterns use %1 and %2 placeholders.
        f.write("[Protocol]\r\nlabName=Dosing protocol of\r\ncolVes=Weight, kg\r\n"
                "lngPageOf=Page %1 of %2\r\nlngPrinted=Printed on %1\r\n");
        f.close();
        HookRecorder hooks;
        TProtocolForm form(dir.path(), f.fileName());
        form.hooks = hooks.viewHooks();
        QCOMPARE(form.ViewDS->titles().value(5), QString("Weight, kg"));
        QCOMPARE(form.ViewDS->titles().value(0), QString("Время"));
        form.DateEdit1->setDate(day);
        form.btnPrintClick();
        const QStringList texts = pageTexts(hooks.previews.at(0).pages[0]);
        QCOMPARE(texts.first(), QString("Dosing protocol of 05.03.2010"));
        QVERIFY(texts.contains("Weight, kg"));
        // With the file's patterns, the footer reads "Page 1 of 1" and "Printed on" followed by
        // the date and the time to the minute.
        QVERIFY2(texts.contains("Page 1 of 1"), qPrintable(texts.join('|')));
        QVERIFY2(texts.indexOf(QRegularExpression("^Printed on \\d\\d\\.\\d\\d\\.\\d{4} "
                                                  "\\d\\d:\\d\\d$")) >= 0,
                 qPrintable(texts.join('|')));
    }
};

QTEST_MAIN(ProtocolTest)
#include "ProtocolTest.moc"
