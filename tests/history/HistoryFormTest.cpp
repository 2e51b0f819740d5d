// The history window over a small archive: loading, the missing-file message, zoom buttons,
// the readout under the pointer, printing to PDF and the headless export.
#include "DailyTables.h"
#include "DbfTable.h"
#include "HistoryChart.h"
#include "HistoryDay.h"
#include "HistoryExport.h"
#include "HistoryPrint.h"
#include "HistoryRules.h"
#include "HistoryTexts.h"
#include "HistoryUnit.h"
#include "MainTexts.h"
#include "ModalDeadline.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

namespace {
// The only day written to the archive. The day after it has no file, which gives the missing-day
// cases.
const QDate kDay(2010, 1, 5);
// Forty records, one per second from 08:00:00, so the chart keys run from 0 to 39.
constexpr int kPoints = 40;

// Record r of doser n: ZAD = 100n + r, KOR = 100n + 50, VES = 10 r - 5 n.
double zadOf(int n, int r) {
    // For example, doser 4, record 7 gives 407; over a day, doser n reaches at most 100n + 39.
    return 100 * n + r;
}

// Writes one daily archive file for the date. Each record holds the time, the date as yyyyMMdd,
// and then three values for each of the six dosers, in doser order. That makes 20 fields in all.
void writeArchive(const QString& workDir, const QDate& date) {
    const QString path = daily::fileName(workDir, daily::kArchive, date);
    QString error;
    // A failed QVERIFY2 here leaves only this helper, not the calling test.
    QVERIFY2(dbf::create(path, daily::archiveFields(), &error), qPrintable(error));
    for (int r = 0; r < kPoints; ++r) {
        // Record r is stamped r seconds after 08:00:00, so record 3 reads 08:00:03.
        std::vector<QString> v{QTime(8, 0).addSecs(r).toString(QStringLiteral("HH:mm:ss")),
                               date.toString(QStringLiteral("yyyyMMdd"))};
        for (int n = 1; n <= 6; ++n) {
            v.push_back(QString::number(zadOf(n, r)));
            v.push_back(QString::number(100 * n + 50));
            // The current weight can go negative: doser 4 at record 0 gives 0 - 20 = -20.
            v.push_back(QString::number(10 * r - 5 * n));
        }
        QVERIFY2(dbf::append(path, v, &error), qPrintable(error));
    }
}

// The page size of a one-page PDF in points, from its /MediaBox.
QSizeF pdfPageSize(const QByteArray& pdf) {
    // Captures the four numbers of the first /MediaBox array: the lower-left x and y, then the
    // upper-right x and y.
    const QRegularExpression box(QStringLiteral("/MediaBox \\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+"
                                                "([-\\d.]+)\\s+([-\\d.]+)\\s*\\]"));
    const QRegularExpressionMatch m = box.match(QString::fromLatin1(pdf));
    // With no /MediaBox, the result is an invalid size, which fails the callers' 842 x 595 checks.
    if (!m.hasMatch())
        return QSizeF();
    // Width and height are the differences of the corners: [0 0 842 595] gives 842 x 595.
    return QSizeF(m.captured(3).toDouble() - m.captured(1).toDouble(),
                  m.captured(4).toDouble() - m.captured(2).toDouble());
}

// Runs `action`, which must open a modal message box; records its caption, text and icon and
// presses OK. Returns false when no box came up.
bool expectMessage(const std::function<void()>& action, QString* title, QString* text,
                   QMessageBox::Icon* icon = nullptr) {
    bool seen = false;
    // Declared as a std::function so it can schedule itself again. The lambdas capture it by
    // reference, so they must run before expectMessage returns. They do, inside the modal loop
    // that action opens.
    std::function<void(int)> poll = [&](int triesLeft) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Clicking OK closes the box and ends its modal loop, which lets action return.
        if (box) {
            seen = true;
            *title = box->windowTitle();
            *text = box->text();
            if (icon)
                *icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        } else if (triesLeft > 0) {
            // No modal box yet: look again on the next pass of the event loop, at most 1000 more
            // times.
            QTimer::singleShot(0, [&poll, triesLeft] { poll(triesLeft - 1); });
        }
    };
    // Queued before the action, because the action blocks inside the message box's own event loop;
    // the timer fires within that loop.
    QTimer::singleShot(0, [&poll] { poll(1000); });
    ModalDeadline deadline(10000, "the message box to be answered");
    // Returns only once the opened box has been answered, or at once if no box came up.
    action();
    if (deadline.expired())
        qWarning("%s", deadline.message());
    // True only when a box was found and the deadline had not expired by the time the action
    // returned.
    return seen && !deadline.expired();
}

// Current range of the time axis. yRange reads the weight axis in the same way.
QCPRange xRange(THistoryForm* f) {
    return f->chart()->xAxis->range();
}
QCPRange yRange(THistoryForm* f) {
    return f->chart()->yAxis->range();
}
} // namespace

// Each test slot gets a new archive and a new window from init(), and loses both in cleanup().
// Slots load data by setting the date first and then choosing a doser.
class HistoryFormTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startsEmptyWithDefaultTexts();
    void choosingDoserLoadsTheDay();
    void missingDayGivesMessageAndEmptyChart();
    void changingDoserReloadsAndResetsZoom();
    void zoomInOutKeepsNinetySixPercentAndRestoreGivesItBack();
    void readoutFollowsThePointer();
    void draggingARectangleZoomsToItAndBackwardsRestores();
    void printsOneLandscapePageAndRestoresOrientation();
    void printErrorIsShownAndOrientationRestored();
    void closeFreesTheWindow();
    void exportWritesPdfOrReportsMissingDay();
    void printFooterTakesItsTextsFromTheSection();
    void aChartMadeForPaperPrintsWhatTheScreensChartPrints();

private:
    THistoryForm* open();
    // Entries 0 to 5 are dosers 1 to 6. Changing the index is what loads a day, once a date is
    // set.
    void choose(int doser) { form->findChild<QComboBox*>("ComboBox1")->setCurrentIndex(doser - 1); }
    QString label(const char* name) { return form->findChild<QLabel*>(name)->text(); }
    // Sends a plain mouse move at the pixel of data point (x, y). The axes' pixel mapping must be
    // current, which is why the tests replot before calling it.
    void moveTo(double x, double y);

    // Recreated by init for every test, so each test starts from an archive holding only kDay.
    std::unique_ptr<QTemporaryDir> dir;
    // A QPointer because the window deletes itself on close. After closeFreesTheWindow, cleanup
    // deletes a null pointer, which does nothing.
    QPointer<THistoryForm> form;
    // Counts the please-wait widgets the window asked for. It is reset in init before the window
    // opens.
    int desksMade = 0;
    // Becomes null once the window deletes the please-wait label it was given.
    QPointer<QWidget> lastDesk;
    // Text passed to the most recent please-wait widget.
    QString lastDeskText;
};

// A new archive is written before the window opens, and the counter is reset, so counts start at
// zero for each test.
void HistoryFormTest::init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    writeArchive(dir->path(), kDay);
    desksMade = 0;
    form = open();
}

// The window is deleted before the directory it reads from is removed.
void HistoryFormTest::cleanup() {
    delete form;
    dir.reset();
}

THistoryForm* HistoryFormTest::open() {
    // The last argument builds the please-wait widget. This one records each call and its text and
    // returns a plain label that the window then owns.
    auto* f = new THistoryForm(dir->path(), QString(), nullptr, [this](const QString& text) {
        ++desksMade;
        lastDeskText = text;
        auto* w = new QLabel(text);
        lastDesk = w;
        return w;
    });
    // With no zoom animation, the axis ranges change at once and can be compared right after a
    // button click.
    f->chart()->setZoomAnimationMs(0);
    f->resize(1200, 700);
    f->show();
    return f;
}

void HistoryFormTest::moveTo(double x, double y) {
    HistoryChart* c = form->chart();
    // Data coordinates are turned into widget pixels through the two axes.
    const QPointF p(c->xAxis->coordToPixel(x), c->yAxis->coordToPixel(y));
    QMouseEvent ev(QEvent::MouseMove, p, c->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
    // sendEvent delivers the event synchronously, so the readout labels are updated when it
    // returns.
    QApplication::sendEvent(c, &ev);
}

void HistoryFormTest::startsEmptyWithDefaultTexts() {
    // Closing the window must delete it; closeFreesTheWindow relies on this.
    QVERIFY(form->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(form->windowTitle(), QStringLiteral("История"));
    QCOMPARE(label("labName"), QStringLiteral("История за"));
    QCOMPARE(label("labDozator"), QStringLiteral("Дозатор"));
    // The readouts hold these texts until the pointer passes over a record.
    QCOMPARE(label("labTime"), QStringLiteral("Время: 00:00:00"));
    QCOMPARE(label("labVes"), QStringLiteral("Вес: 0 кг"));
    const struct {
        const char* name;
        const char* text;
    } buttons[] = {{"btnPrint", "Печать"},
                   {"btnClose", "Закрыть"},
                   {"btnZoomIn", "Увеличить"},
                   {"btnZoomOut", "Уменьшить"},
                   {"btnReset", "Восстановить"}};
    for (const auto& b : buttons)
        QCOMPARE(form->findChild<QPushButton*>(b.name)->text(), QString::fromUtf8(b.text));
    auto* list = form->findChild<QComboBox*>("ComboBox1");
    QCOMPARE(list->count(), 6);
    // No doser is chosen at first, so nothing loads until one is.
    QCOMPARE(list->currentIndex(), -1);
    QCOMPARE(list->itemText(0), QStringLiteral("Дозатор 1"));
    QCOMPARE(list->itemText(5), QStringLiteral("Дозатор 6"));
    QCOMPARE(list->maxVisibleItems(), 16);
    // The date editor starts at today, which has no archive in the temporary directory.
    QCOMPARE(form->findChild<QDateEdit*>("DateEdit1")->date(), QDate::currentDate());

    HistoryChart* c = form->chart();
    QCOMPARE(c->series(0)->name(), QStringLiteral("Заданная доза"));
    QCOMPARE(c->series(1)->name(), QStringLiteral("Скор. задание"));
    QCOMPARE(c->series(2)->name(), QStringLiteral("Текущий вес"));
    QCOMPARE(c->xAxis->label(), QStringLiteral("Время"));
    QCOMPARE(c->yAxis->label(), QStringLiteral("Вес, кг"));
    QCOMPARE(c->series(0)->pen().color(), QColor(0, 0, 0xFF));
    QCOMPARE(c->series(1)->pen().color(), QColor(0, 0x80, 0));
    QCOMPARE(c->series(2)->pen().color(), QColor(0x80, 0, 0x80));
    // Nothing is loaded before a doser is chosen.
    QCOMPARE(c->series(0)->dataCount(), 0);
    QVERIFY(c->title().isEmpty());
    // Texts are sized in pixels: on a 1200 dpi printer a point-sized font would come out
    // six times too large against the scaled-down chart.
    const QFont fonts[] = {c->xAxis->tickLabelFont(), c->yAxis->tickLabelFont(),
                           c->xAxis->labelFont(),     c->yAxis->labelFont(),
                           c->legend->font(),         c->legend->item(0)->font()};
    // Each font must be sized in pixels; pixelSize is -1 for a font sized in points.
    for (const QFont& f : fonts)
        QVERIFY(f.pixelSize() > 0);

    // A date change without a doser loads nothing.
    form->findChild<QDateEdit*>("DateEdit1")->setDate(kDay);
    // The date alone does not load anything, and no please-wait widget is asked for.
    QCOMPARE(c->series(0)->dataCount(), 0);
    QCOMPARE(desksMade, 0);
}

void HistoryFormTest::choosingDoserLoadsTheDay() {
    // The date is set before the doser, since choosing the doser is what loads.
    form->findChild<QDateEdit*>("DateEdit1")->setDate(kDay);
    choose(4);
    HistoryChart* c = form->chart();
    QCOMPARE(c->series(0)->dataCount(), kPoints);
    // Record 7 of doser 4 gives 407.
    QCOMPARE(c->series(0)->data()->at(7)->value, zadOf(4, 7));
    // The speed setpoint of doser 4 is 100 * 4 + 50 = 450 on every record.
    QCOMPARE(c->series(1)->data()->at(7)->value, 450.0);
    // The weight is 10 * 7 - 5 * 4 = 50.
    QCOMPARE(c->series(2)->data()->at(7)->value, 50.0);
    // Keys are record numbers, so record 7 lies at x = 7.
    QCOMPARE(c->series(2)->data()->at(7)->key, 7.0);
    QCOMPARE(c->title(),
             QStringLiteral("Дозатор 4\n") + kDay.toString(QStringLiteral("dd.MM.yyyy")));
    // The please-wait window was shown with its text and is gone again.
    QCOMPARE(desksMade, 1);
    QCOMPARE(lastDeskText, QStringLiteral("Подождите пожалуйста..."));
    // Null because the window has already deleted the label once loading finished.
    QVERIFY(lastDesk.isNull());
    // Automatic ranges: the whole day and all values of the three curves.
    QCOMPARE(xRange(form).lower, 0.0);
    QCOMPARE(xRange(form).upper, double(kPoints - 1));
    // The lowest value is the weight at record 0, -20. The highest is the setpoint of 450, which
    // is above the largest dose value of 439.
    QCOMPARE(yRange(form).lower, -20.0);
    QCOMPARE(yRange(form).upper, 450.0);
}

void HistoryFormTest::missingDayGivesMessageAndEmptyChart() {
    auto* date = form->findChild<QDateEdit*>("DateEdit1");
    date->setDate(kDay);
    choose(1);
    QCOMPARE(form->chart()->series(0)->dataCount(), kPoints);

    // No archive file exists for this date.
    const QDate missing = kDay.addDays(1);
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // With doser 1 still chosen, the date change reloads at once and opens the box; expectMessage
    // answers it.
    QVERIFY(expectMessage([&] { date->setDate(missing); }, &title, &text, &icon));
    QCOMPARE(title, QStringLiteral("Ошибка"));
    // the warning sign of the protocol's and the journal's missing-day boxes
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(text, QStringLiteral("История за ") + missing.toString(QStringLiteral("dd.MM.yyyy")) +
                       QStringLiteral(" отсутствует"));
    // All three curves are emptied, not just the dose.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(form->chart()->series(i)->dataCount(), 0);
    QVERIFY(form->chart()->title().isEmpty());
    // Still 1, from the successful load above.
    QCOMPARE(desksMade, 1); // no please-wait window for a missing day

    // Choosing another doser on the missing day gives the message again.
    QVERIFY(expectMessage([&] { choose(2); }, &title, &text));
    // Still empty, since the second doser has no data on the missing day either.
    QCOMPARE(form->chart()->series(0)->dataCount(), 0);
}

void HistoryFormTest::changingDoserReloadsAndResetsZoom() {
    form->findChild<QDateEdit*>("DateEdit1")->setDate(kDay);
    choose(2);
    const QCPRange x0 = xRange(form);
    form->findChild<QPushButton*>("btnZoomIn")->click();
    form->findChild<QPushButton*>("btnZoomIn")->click();
    // Two zoom-ins narrow the time axis.
    QVERIFY(xRange(form).size() < x0.size());

    choose(5);
    // One please-wait widget for each successful load, so 2.
    QCOMPARE(desksMade, 2);
    QCOMPARE(form->chart()->series(0)->data()->at(3)->value, zadOf(5, 3));
    // A new doser drops the zoom and returns to the automatic ranges.
    QCOMPARE(xRange(form).lower, 0.0);
    QCOMPARE(xRange(form).upper, double(kPoints - 1));
    // Doser 5: the weight starts at -25 and the setpoint is 550, above the largest dose value of
    // 539.
    QCOMPARE(yRange(form).lower, -25.0);
    QCOMPARE(yRange(form).upper, 550.0);
    QVERIFY(form->chart()->title().startsWith(QStringLiteral("Дозатор 5\n")));
}

void HistoryFormTest::zoomInOutKeepsNinetySixPercentAndRestoreGivesItBack() {
    form->findChild<QDateEdit*>("DateEdit1")->setDate(kDay);
    choose(3);
    const QCPRange x0 = xRange(form), y0 = yRange(form);
    form->findChild<QPushButton*>("btnZoomIn")->click();
    // Zoom in cuts a tenth of the size off each end: 0..39 becomes 3.9..35.1, with a size of 31.2.
    QCOMPARE(xRange(form).lower, x0.lower + x0.size() / 10);
    QCOMPARE(xRange(form).upper, x0.upper - x0.size() / 10);
    form->findChild<QPushButton*>("btnZoomOut")->click();
    // Zoom out then widens by a factor of 1.2: 31.2 * 1.2 = 37.44, which is 0.96 * 39, around the
    // same centre of 19.5.
    QVERIFY(qFuzzyCompare(xRange(form).size(), 0.96 * x0.size()));
    QVERIFY(qFuzzyCompare(yRange(form).size(), 0.96 * y0.size()));
    // Adding 1 to both sides keeps qFuzzyCompare usable should a centre be 0.
    QVERIFY(qFuzzyCompare(xRange(form).center() + 1, x0.center() + 1));
    form->findChild<QPushButton*>("btnReset")->click();
    // Restore gives back exactly the automatic ranges.
    QCOMPARE(xRange(form), x0);
    QCOMPARE(yRange(form), y0);
}

void HistoryFormTest::readoutFollowsThePointer() {
    form->findChild<QDateEdit*>("DateEdit1")->setDate(kDay);
    choose(1);
    // Replotting makes the axes' pixel mapping match the loaded ranges before moving the pointer.
    form->chart()->replot();
    // Zoom out so that the plotting rectangle reaches left of the first point and right
    // of the last one.
    form->findChild<QPushButton*>("btnZoomOut")->click();
    form->chart()->replot();

    moveTo(-0.6, 100); // rounds to -1: readouts stay
    QCOMPARE(label("labTime"), QStringLiteral("Время: 00:00:00"));
    QCOMPARE(label("labVes"), QStringLiteral("Вес: 0 кг"));

    // 3.2 rounds to record 3, whose time is 08:00:03.
    moveTo(3.2, 200);
    QCOMPARE(label("labTime"), QStringLiteral("Время: 08:00:03"));
    // The weight shown comes from the pixel under the pointer, so the expected value is 200 taken
    // to a pixel and back.
    const double y = form->chart()->yAxis->pixelToCoord(form->chart()->yAxis->coordToPixel(200));
    QCOMPARE(label("labVes"),
             QStringLiteral("Вес: ") + history::formatWeight(y, QLocale()) + QStringLiteral(" кг"));

    moveTo(kPoints - 1 + 0.7, 300); // beyond the last point: empty time, weight shown
    QCOMPARE(label("labTime"), QStringLiteral("Время: "));
    const double y2 = form->chart()->yAxis->pixelToCoord(form->chart()->yAxis->coordToPixel(300));
    QCOMPARE(label("labVes"), QStringLiteral("Вес: ") + history::formatWeight(y2, QLocale()) +
                                  QStringLiteral(" кг"));

    // Outside the plotting rectangle (in the legend row) nothing changes.
    HistoryChart* c = form->chart();
    // A point 40 pixels below the plotting rectangle, at its horizontal centre.
    const QPointF below(c->axisRect()->center().x(), c->axisRect()->bottom() + 40);
    QMouseEvent ev(QEvent::MouseMove, below, c->mapToGlobal(below), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(c, &ev);
    // Still empty, as the move beyond the last point left it.
    QCOMPARE(label("labTime"), QStringLiteral("Время: "));
}

void HistoryFormTest::draggingARectangleZoomsToItAndBackwardsRestores() {
    form->findChild<QDateEdit*>("DateEdit1")->setDate(kDay);
    choose(1);
    HistoryChart* c = form->chart();
    c->replot();
    const QCPRange x0 = xRange(form), y0 = yRange(form);
    // A press, a move with the left button held, and a release, all sent synchronously to the
    // chart.
    const auto drag = [c](QPointF from, QPointF to) {
        QMouseEvent press(QEvent::MouseButtonPress, from, c->mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c, &press);
        QMouseEvent move(QEvent::MouseMove, to, c->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(c, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, c->mapToGlobal(to), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(c, &release);
    };
    const auto at = [c](double x, double y) {
        return QPointF(c->xAxis->coordToPixel(x), c->yAxis->coordToPixel(y));
    };
    // From (10, 400) down and to the right to (20, 100): the ranges become x 10..20 and y
    // 100..400.
    drag(at(10, 400), at(20, 100));
    QVERIFY2(qAbs(xRange(form).lower - 10) < 0.2 && qAbs(xRange(form).upper - 20) < 0.2,
             qPrintable(QStringLiteral("%1..%2").arg(xRange(form).lower).arg(xRange(form).upper)));
    // The bounds come back from pixels, so they are checked within a tolerance.
    QVERIFY(qAbs(yRange(form).lower - 100) < 2 && qAbs(yRange(form).upper - 400) < 2);

    // Dragging back towards the left gives the automatic ranges again.
    drag(at(18, 300), at(12, 200));
    QCOMPARE(xRange(form), x0);
    QCOMPARE(yRange(form), y0);
}

void HistoryFormTest::printsOneLandscapePageAndRestoresOrientation() {
    form->findChild<QDateEdit*>("DateEdit1")->setDate(kDay);
    choose(6);
    const QString pdf = dir->filePath(QStringLiteral("print.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Set to portrait so the test can tell that printing turns it back after using landscape.
    printer.setPageOrientation(QPageLayout::Portrait);
    form->setPrinter(&printer);
    form->findChild<QPushButton*>("btnPrint")->click();
    // The printer is back in portrait after printing.
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    // Counts page objects that have a line end right after /Page, so /Type /Pages does not match;
    // exactly one page is expected.
    QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r"), 1);
    const QSizeF page = pdfPageSize(bytes); // A4 landscape: 842 x 595 points
    QVERIFY2(qAbs(page.width() - 842) < 1 && qAbs(page.height() - 595) < 1,
             qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));
}

void HistoryFormTest::printErrorIsShownAndOrientationRestored() {
    form->findChild<QDateEdit*>("DateEdit1")->setDate(kDay);
    choose(1);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The directory does not exist, so the PDF cannot be written.
    printer.setOutputFileName(dir->filePath(QStringLiteral("no/such/dir/print.pdf")));
    printer.setPageOrientation(QPageLayout::Portrait);
    form->setPrinter(&printer);
    QString title, text;
    QVERIFY(
        expectMessage([&] { form->findChild<QPushButton*>("btnPrint")->click(); }, &title, &text));
    QCOMPARE(title, QStringLiteral("Ошибка"));
    // The error text names the file it failed to write.
    QVERIFY(text.contains(QStringLiteral("print.pdf")));
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
    // No busy cursor is left set after the failure.
    QVERIFY(!QApplication::overrideCursor());

    // No printer and no file to print to.
    QPrinter none(QPrinter::HighResolution);
    none.setOutputFormat(QPrinter::PdfFormat);
    QString error;
    QVERIFY(
        !printHistoryChart(form->chart(), &none, HistoryFooter{}, MainTexts::defaults(), &error));
    // The built-in text for having no printer.
    QCOMPARE(error, QStringLiteral("Принтер по умолчанию не выбран"));
    // The texts come from the language file, as every other message does.
    MainTexts texts = MainTexts::defaults();
    texts.lngNoPrinter = QStringLiteral("No default printer");
    texts.lngErrWrite = QStringLiteral("Cannot write file");
    QVERIFY(!printHistoryChart(form->chart(), &none, HistoryFooter{}, texts, &error));
    QCOMPARE(error, QStringLiteral("No default printer"));
    QVERIFY(!printHistoryChart(form->chart(), &printer, HistoryFooter{}, texts, &error));
    // A write failure is the lngErrWrite text, a space and the output file name.
    QCOMPARE(error, QStringLiteral("Cannot write file ") + printer.outputFileName());
}

void HistoryFormTest::closeFreesTheWindow() {
    form->findChild<QDateEdit*>("DateEdit1")->setDate(kDay);
    choose(1);
    form->findChild<QPushButton*>("btnClose")->click();
    // Runs the deferred deletion that closing queued, so the QPointer is null afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(form.isNull());
}

void HistoryFormTest::exportWritesPdfOrReportsMissingDay() {
    const QString pdf = dir->filePath(QStringLiteral("history.pdf"));
    QString message;
    // Doser 2 on kDay, with the archive in dir and no language file. Returns 0 and writes an A4
    // landscape PDF.
    QCOMPARE(exportHistory(kDay, 2, pdf, dir->path(), QString(), &message), 0);
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    const QSizeF page = pdfPageSize(bytes);
    QVERIFY2(qAbs(page.width() - 842) < 1 && qAbs(page.height() - 595) < 1,
             qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));

    const QDate missing(2010, 1, 6);
    // A day with no archive returns kHistoryExportMissingDay, with the same text the window shows.
    QCOMPARE(exportHistory(missing, 2, dir->filePath(QStringLiteral("none.pdf")), dir->path(),
                           QString(), &message),
             int(kHistoryExportMissingDay));
    QCOMPARE(message, QStringLiteral("История за ") +
                          missing.toString(QStringLiteral("dd.MM.yyyy")) +
                          QStringLiteral(" отсутствует"));
    // No file is created for a missing day.
    QVERIFY(!QFile::exists(dir->filePath(QStringLiteral("none.pdf"))));
    // Doser 7 is outside 1..6, so the argument is rejected.
    QCOMPARE(exportHistory(kDay, 7, pdf, dir->path(), QString(), &message),
             int(kHistoryExportBadArgument));
    // An output path in a missing directory gives a write failure.
    QCOMPARE(exportHistory(kDay, 1, dir->filePath(QStringLiteral("no/dir/x.pdf")), dir->path(),
                           QString(), &message),
             int(kHistoryExportWriteFailed));
}

// The export's chart never draws itself for the screen, and prints what the window's chart
// prints, pixel for pixel, thinned out or not.
void HistoryFormTest::aChartMadeForPaperPrintsWhatTheScreensChartPrints() {
    const QString path = daily::fileName(dir->path(), daily::kArchive, kDay);
    // The last argument of loadHistoryDay is 0 in one pass and 300 in the other, and each pass
    // must print equal images.
    for (const int columns : {0, 300}) {
        // Loaded once per pass, so both charts of the pass show the same day.
        auto day = std::make_shared<HistoryDay>();
        QString error;
        QVERIFY2(loadHistoryDay(path, 3, MainTexts::defaults(), day.get(), &error, columns),
                 qPrintable(error));
        // Index 0 holds the screen chart's page and index 1 the paper-only chart's, picked by the
        // bool in the line below.
        QImage printed[2];
        for (const HistoryChart::Use use :
             {HistoryChart::Use::Screen, HistoryChart::Use::PaperOnly}) {
            HistoryChart chart(nullptr, use);
            chart.setTexts(HistoryTexts::defaults());
            chart.resize(1600, 900);
            chart.showDay(day, QStringLiteral("Дозатор 3\n05.01.2010"));
            // Checked before and after rendering: only the Screen chart is drawn for the screen,
            // and renderInto does not change that.
            QCOMPARE(chart.drawnForScreen(), use == HistoryChart::Use::Screen);
            QImage& image = printed[use == HistoryChart::Use::PaperOnly];
            image = QImage(1400, 990, QImage::Format_RGB32);
            image.fill(Qt::white);
            QCPPainter painter(&image);
            chart.renderInto(&painter, QRect(20, 20, 1360, 950), 150, 2);
            painter.end();
            QCOMPARE(chart.drawnForScreen(), use == HistoryChart::Use::Screen);
        }
        // A white image of the same size shows that the screen chart drew something. Otherwise two
        // blank pages would compare equal.
        QImage blank(printed[0].size(), printed[0].format());
        blank.fill(Qt::white);
        QVERIFY(printed[0] != blank); // the chart was drawn
        QVERIFY2(printed[0] == printed[1], qPrintable(QStringLiteral("columns %1").arg(columns)));
    }
}

// Generates main, which runs the private slots in the order they are declared.
QTEST_MAIN(HistoryFormTest)
// The printed page's footer: its one page and the moment, in the words of section History.
void HistoryFormTest::printFooterTakesItsTextsFromTheSection() {
    // A fixed moment, so both footer texts can be compared exactly.
    const QDateTime when(QDate(2026, 12, 11), QTime(14, 5, 30));
    // A default-constructed HistoryTexts gives the built-in Russian words.
    const HistoryFooter russian = HistoryFooter::make(HistoryTexts(), when);
    QCOMPARE(russian.page, QStringLiteral("Стр. 1 из 1"));
    QCOMPARE(russian.printed, QStringLiteral("Напечатано 11.12.2026 14:05"));
    QFile f(dir->filePath(QStringLiteral("english.ini")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A History section in which %1 and %2 stand for the page number and the page count, and %1 of
    // lngPrinted for the moment.
    f.write("[History]\r\nlngPageOf=Page %1 of %2\r\nlngPrinted=Printed %1\r\n");
    f.close();
    // Loading the file replaces the built-in words with those of the section.
    const HistoryFooter english = HistoryFooter::make(HistoryTexts::load(f.fileName()), when);
    QCOMPARE(english.page, QStringLiteral("Page 1 of 1"));
    QCOMPARE(english.printed, QStringLiteral("Printed 11.12.2026 14:05"));
}

#include "HistoryFormTest.moc"
