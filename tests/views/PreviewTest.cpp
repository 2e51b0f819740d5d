// The preview window: its tool strip, zoom group, page turning and keys, saving and loading
// built reports, and printing chosen pages.
#include "HookRecorder.h"
#include "MainTexts.h"
#include "ModalDeadline.h"
#include "PreviewUnit.h"
#include "ReportBuilder.h"
#include "ReportFile.h"
#include "ReportPreview.h"
#include "StationReports.h"

#include <QInputDialog>
#include <QPageRanges>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <functional>

namespace {

// Builds a prepared protocol report from `rows` in-memory rows. Only TIME and VES change from row
// to row, so with rows = 150 the weights run 1000 to 1149 and each one appears in exactly one row;
// the search tests rely on that.
report::PreparedReport protocolPages(int rows) {
    report::MemTable t;
    t.fields = QStringList{"TIME", "DAT", "DOZATOR", "COD_MAT", "SKOR_ZAD", "VES", "REG_DOZ"};
    // TIME takes the minute from i % 60, padded to two digits: i = 5 gives "10:05:00" and i = 61
    // wraps to "10:01:00".
    for (int i = 0; i < rows; ++i)
        t.rows.push_back({QStringLiteral("10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')),
                          "05.03.2010", "2", "03", "900", QString::number(1000 + i), "Manual"});
    // The seven strings "a" to "g" are passed as the variables for the seven columns, next to the
    // title text and the date.
    return report::build(views::protocolTemplate(), t,
                         views::protocolVariables("Протокол дозирования за", "05.03.2010",
                                                  {"a", "b", "c", "d", "e", "f", "g"}));
}

// A fixed two-row shift report. Every call builds it anew, so the save and load checks compare a
// freshly built report with the one read back, and that comparison relies on `report::build`
// giving equal results for equal input.
report::PreparedReport shiftPages() {
    report::MemTable t;
    t.fields = QStringList{"TIME", "COD_MAT", "VES", "REG_DOZ"};
    t.rows.push_back({"07:00:00", "02", "120", "Automatik"});
    t.rows.push_back({"07:10:00", "05", "80", "Manual"});
    return report::build(views::shiftTemplate(), t,
                         views::shiftVariables(MainTexts::defaults(), "05.03.2010", 1));
}

// Counts the pages of a PDF file with the pdfinfo tool. Returns -1 when the tool is not on the
// PATH, which the caller turns into a skipped test. Returns 0 when the tool's output has no
// "Pages:" line.
int pdfPages(const QString& path) {
    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    if (pdfinfo.isEmpty())
        return -1;
    QProcess p;
    p.start(pdfinfo, {path});
    // Waits at most 30 seconds. If the tool is still running after that, the output can lack the
    // Pages line, and the test then fails on 0 pages instead of skipping.
    p.waitForFinished(30000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // The pattern is static, so it is compiled only once for all calls; the first capture group
    // holds the page count.
    static const QRegularExpression re("Pages:\\s+(\\d+)");
    const auto m = re.match(out);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace

// Each slot builds its own TPreviewForm. Wherever a test sets `form.hooks` from a HookRecorder,
// the file answers, confirmations, print dialog and messages go through the recorder, so only the
// Ctrl+F input dialog is real and must be answered by a timer.
class PreviewTest : public QObject {
    Q_OBJECT

private slots:
    // For each of the eleven buttons, checks its object name, tooltip, 24x24 size, auto-raise and
    // left-to-right position.
    void toolStripHasElevenButtonsInOrder() {
        TPreviewForm form;
        const struct {
            QToolButton* button;
            const char* name;
            const char* tip;
        } expected[] = {{form.frSpeedButton2, "frSpeedButton2", "Zoom to 100%"},
                        {form.frSpeedButton1, "frSpeedButton1", "Zoom to fit"},
                        {form.frSpeedButton3, "frSpeedButton3", "Zoom to page width"},
                        {form.frSpeedButton4, "frSpeedButton4", "First page"},
                        {form.frSpeedButton5, "frSpeedButton5", "Previous page"},
                        {form.frSpeedButton6, "frSpeedButton6", "Next page"},
                        {form.frSpeedButton7, "frSpeedButton7", "Last page"},
                        {form.frSpeedButton8, "frSpeedButton8", "Load report"},
                        {form.frSpeedButton9, "frSpeedButton9", "Save report"},
                        {form.frSpeedButton10, "frSpeedButton10", "Print report"},
                        {form.frSpeedButton11, "frSpeedButton11", "Close preview"}};
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The start value of -1 lets a button at x = 0 pass the strict comparison.
        int lastX = -1;
        for (const auto& e : expected) {
            QCOMPARE(e.button->objectName(), QString(e.name));
            QCOMPARE(e.button->toolTip(), QString(e.tip));
            QCOMPARE(e.button->size(), QSize(24, 24));
            QVERIFY(e.button->autoRaise());
            // Because x must rise strictly from one entry to the next, the order of the array is
            // also the order of the buttons on screen.
            QVERIFY2(e.button->x() > lastX, e.name);
            lastX = e.button->x();
        }
        // Gaps after the zoom group, after the page buttons and before the close button.
        QVERIFY(form.frSpeedButton4->x() - form.frSpeedButton3->x() > 24);
        // A step of more than one button width (24) means there is empty space between the two
        // groups.
        QVERIFY(form.frSpeedButton8->x() - form.frSpeedButton7->x() > 24);
        QVERIFY(form.frSpeedButton11->x() - form.frSpeedButton10->x() > 24);
        // Within a group the buttons touch: the next page button starts exactly 24 pixels after
        // First page.
        QCOMPARE(form.frSpeedButton5->x() - form.frSpeedButton4->x(), 24);
    }

    // The title bar offers only the system menu and the close box: no minimise, maximise or
    // help button. Checked on the flags the shown window hands to the window system.
    void titleBarHasOnlySystemMenuAndCloseBox() {
        QWidget caller; // the views make the preview as a window of their own
        // The form is given a parent, yet the flags below must still make it a top-level window of
        // its own.
        TPreviewForm form(&caller);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The preview must open maximised.
        QVERIFY(form.isMaximized());
        const Qt::WindowFlags flags = form.windowHandle()->flags();
        // Only the type bits are compared, so the form must be a plain Qt::Window and not a dialog
        // or tool window, even though it has a parent.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        // If a flag is wrongly set, the failure message shows that flag's value in hex.
        for (Qt::WindowType absent : {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                      Qt::WindowContextHelpButtonHint, Qt::FramelessWindowHint})
            QVERIFY2(!flags.testFlag(absent), QByteArray::number(int(absent), 16));
    }

    // Switching zoom with the buttons works, but every activation of the window resets the zoom to
    // 100 %.
    void zoomReturnsTo100EachActivation() {
        TPreviewForm form;
        form.setReport(protocolPages(10));
        // The 100 % button is already checked after setReport, before the form is shown.
        QVERIFY(form.frSpeedButton2->isChecked());
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.frSpeedButton1->click();
        QVERIFY(form.frSpeedButton1->isChecked());
        QVERIFY(!form.frSpeedButton2->isChecked());
        // The zoom buttons are exclusive: checking "fit" unchecks 100 % and sets the whole-page
        // mode.
        QCOMPARE(form.frPreview1->zoom(), ReportPreview::Zoom::WholePage);
        form.frSpeedButton3->click();
        QCOMPARE(form.frPreview1->zoom(), ReportPreview::Zoom::PageWidth);
        // Becoming the active window again (as after the print dialog closes).
        QEvent activate(QEvent::WindowActivate);
        // Sending WindowActivate directly runs the same handling as a real re-activation, with no
        // other window needed to take the focus away first.
        QApplication::sendEvent(&form, &activate);
        QVERIFY(form.frSpeedButton2->isChecked());
        QCOMPARE(form.frPreview1->zoom(), ReportPreview::Zoom::Percent100);
        // At 100 % the preview's scale must be exactly 1.0.
        QCOMPARE(form.frPreview1->scale(), 1.0);
    }

    void pageButtonsAndKeysTurnPages() {
        TPreviewForm form;
        form.resize(900, 700);
        form.setReport(protocolPages(150));
        const int pages = form.frPreview1->pageCount();
        // At least three pages are needed so that Last then Previous (pages - 2) lands on a page
        // other than First (0).
        QVERIFY(pages >= 3);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Page numbers are zero-based, and the preview starts on the first page.
        QCOMPARE(form.frPreview1->currentPage(), 0);
        form.frSpeedButton6->click();
        QCOMPARE(form.frPreview1->currentPage(), 1);
        form.frSpeedButton7->click();
        QCOMPARE(form.frPreview1->currentPage(), pages - 1);
        form.frSpeedButton5->click();
        QCOMPARE(form.frPreview1->currentPage(), pages - 2);
        form.frSpeedButton4->click();
        QCOMPARE(form.frPreview1->currentPage(), 0);

        // Ctrl+End, Ctrl+Home, Ctrl+PageDown and Ctrl+PageUp must do what Last, First, Next and
        // Previous do.
        QTest::keyClick(&form, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(form.frPreview1->currentPage(), pages - 1);
        QTest::keyClick(&form, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(form.frPreview1->currentPage(), 0);
        QTest::keyClick(&form, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(form.frPreview1->currentPage(), 1);
        QTest::keyClick(&form, Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(form.frPreview1->currentPage(), 0);
        // Without Ctrl, the arrow and PageDown keys scroll within the page instead of turning it.
        const int top = form.frPreview1->verticalScrollBar()->value();
        QTest::keyClick(&form, Qt::Key_Down);
        QVERIFY(form.frPreview1->verticalScrollBar()->value() > top);
        // The key is sent to a tool button, yet it must still scroll the preview. Together with
        // the Down press before it, the view must move by more than 100 pixels.
        QTest::keyClick(form.frSpeedButton6, Qt::Key_PageDown);
        QVERIFY(form.frPreview1->verticalScrollBar()->value() > top + 100);
    }

    void searchFindsTextAndF3FindsTheNext() {
        HookRecorder hooks;
        TPreviewForm form;
        form.hooks = hooks.viewHooks();
        form.resize(900, 700);
        form.setReport(protocolPages(150));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // "1149" occurs only in the weight of the last row (1000 + 149), so both the match and the
        // page shown must be the last page.
        QVERIFY(form.frPreview1->find("1149"));
        QCOMPARE(form.frPreview1->matchPage(), form.frPreview1->pageCount() - 1);
        QCOMPARE(form.frPreview1->currentPage(), form.frPreview1->pageCount() - 1);
        // A search starts on the page shown; F3 goes on to the next match (title, then the
        // footer of page 1, then the footer of page 2).
        form.frSpeedButton4->click();
        // The title starts with a capital letter, so this lower-case search can only match if the
        // search ignores case.
        QVERIFY(form.frPreview1->find("протокол"));
        QCOMPARE(form.frPreview1->matchPage(), 0);
        // matchItem is the index of the matching item within its page. The next match must have a
        // higher index on the same page.
        const int title = form.frPreview1->matchItem();
        QTest::keyClick(&form, Qt::Key_F3);
        QCOMPARE(form.frPreview1->matchPage(), 0);
        QVERIFY(form.frPreview1->matchItem() > title);
        QTest::keyClick(&form, Qt::Key_F3);
        QCOMPARE(form.frPreview1->matchPage(), 1);
        QCOMPARE(form.frPreview1->currentPage(), 1);
        // Found matches give no message. A failed search gives exactly one message, and it
        // contains the text that was searched for.
        QVERIFY(hooks.messages.isEmpty());
        QVERIFY(!form.frPreview1->find("no such text"));
        QCOMPARE(hooks.messages.size(), 1);
        QVERIFY(hooks.messages[0].contains("no such text"));
    }

    void savingAlwaysWritesFrpAndLoadingRestoresThePages() {
        QTemporaryDir dir;
        HookRecorder hooks;
        TPreviewForm shift;
        shift.hooks = hooks.viewHooks();
        shift.setReport(shiftPages());
        // fileAnswer is the name the save dialog hook returns; here the operator typed a .txt
        // name.
        hooks.fileAnswer = dir.filePath("report.txt");
        shift.frSpeedButton9Click();
        QVERIFY(hooks.messages.isEmpty());
        // Whatever extension is typed, the report is saved under the .frp extension, and no .txt
        // file is ever created.
        QVERIFY(QFileInfo::exists(dir.filePath("report.frp")));
        QVERIFY(!QFileInfo::exists(dir.filePath("report.txt")));

        // Loaded into a preview opened on the blank report, the shift report comes back as is.
        TPreviewForm other;
        other.hooks = hooks.viewHooks();
        // The second form starts out showing another report; loading must replace it entirely.
        other.setReport(report::PreparedReport::blank());
        hooks.fileAnswer = dir.filePath("report.frp");
        // Ctrl+O goes the same way as the load button.
        QTest::keyClick(&other, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(hooks.messages.isEmpty());
        // The whole prepared report read back must be equal to a freshly built shift report.
        QCOMPARE(other.report(), shiftPages());

        // Saving as report.txt again would replace report.frp: only with the operator's yes.
        TPreviewForm protocol;
        protocol.hooks = hooks.viewHooks();
        protocol.setReport(protocolPages(5));
        hooks.fileAnswer = dir.filePath("report.txt");
        protocol.frSpeedButton9Click();
        // Because report.frp exists and the typed name differed, one confirmation is asked. With
        // the recorder's default answer the file stays as it was, as the next lines check.
        QCOMPARE(hooks.questions.size(), 1);
        report::PreparedReport onDisk;
        QVERIFY(report::loadFile(dir.filePath("report.frp"), &onDisk, nullptr));
        QCOMPARE(onDisk, shiftPages());
        // With a yes, the same save now replaces report.frp with the protocol pages.
        hooks.confirmAnswer = true;
        protocol.frSpeedButton9Click();
        QVERIFY(report::loadFile(dir.filePath("report.frp"), &onDisk, nullptr));
        QCOMPARE(onDisk, protocolPages(5));
        // Typing the .frp name itself was already confirmed by the file dialog.
        hooks.fileAnswer = dir.filePath("report.frp");
        protocol.frSpeedButton9Click();
        // The count stays at 2: one question came from the first .txt save, one from the save
        // answered yes, and none for the .frp name.
        QCOMPARE(hooks.questions.size(), 2);
    }

    void damagedFileGivesAMessageAndKeepsThePages() {
        QTemporaryDir dir;
        HookRecorder hooks;
        QFile f(dir.filePath("bad.frp"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Writes bytes that the report loader must reject.
        f.write("KVRPT\r\n\x1a garbage");
        f.close();
        TPreviewForm form;
        form.hooks = hooks.viewHooks();
        form.setReport(shiftPages());
        hooks.fileAnswer = f.fileName();
        // The load button goes through the file hook, which answers with the damaged file.
        form.frSpeedButton8Click();
        QCOMPARE(hooks.messages.size(), 1);
        // Exactly one message is shown, and it names the file.
        QVERIFY(hooks.messages[0].contains("bad.frp"));
        // A failed load leaves the pages that were shown before untouched.
        QCOMPARE(form.report(), shiftPages());
    }

    void nothingHappensWithoutPages() {
        QTemporaryDir dir;
        HookRecorder hooks;
        bool asked = false;
        TPreviewForm form;
        form.hooks = hooks.viewHooks();
        // Replaces the file dialog hook, so that any attempt to ask for a file name is noticed.
        form.hooks.reportFile = [&asked](QWidget*, bool) {
            asked = true;
            return QString();
        };
        // Without setReport the form has zero pages, and load, save and print must all do nothing.
        QCOMPARE(form.frPreview1->pageCount(), 0);
        form.frSpeedButton8Click();
        form.frSpeedButton9Click();
        form.frSpeedButton10Click(); // would open the print dialog
        QVERIFY(!asked);
        QString written;
        // A direct saveReport call also fails without pages. No file is created under any name,
        // not even one with .frp added, as the empty folder shows.
        QVERIFY(!form.saveReport(dir.filePath("x"), &written, nullptr));
        QVERIFY(folderEmpty(dir.path()));
    }

    void printsChosenPagesAndCopies() {
        const report::PreparedReport pages = protocolPages(150);
        QVERIFY(pages.pages.size() >= 3);
        QTemporaryDir dir;
        TPreviewForm form;
        form.setReport(pages);
        struct Case {
            const char* what;
            QPrinter::PrintRange range;
            QPageRanges ranges;
            int copies;
            int expected;
        };
        // The page numbers given to QPageRanges are one-based: pages 1 and 3 are the first and
        // third pages.
        QPageRanges oneAndThree;
        oneAndThree.addPage(1);
        oneAndThree.addPage(3);
        // The expected counts show that each copy is written out as pages of its own: two pages
        // printed twice give 4 PDF pages.
        const Case cases[] = {
            {"all", QPrinter::AllPages, {}, 1, int(pages.pages.size())},
            {"current", QPrinter::CurrentPage, {}, 1, 1},
            {"pages 1,3", QPrinter::PageRange, oneAndThree, 1, 2},
            {"pages 1,3 twice", QPrinter::PageRange, oneAndThree, 2, 4},
        };
        for (const Case& c : cases) {
            // HighResolution prints at the printer's resolution instead of the screen's, as the
            // paint test checks for the page drawing.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            const QString out = dir.filePath(QString(c.what) + ".pdf");
            printer.setOutputFileName(out);
            printer.setPrintRange(c.range);
            // The cases without a range pass empty page ranges, so they cannot limit what is
            // printed.
            printer.setPageRanges(c.ranges);
            printer.setCopyCount(c.copies);
            QVERIFY2(form.printTo(&printer), c.what);
            const int n = pdfPages(out);
            // QSKIP ends the whole test at the first case, so without pdfinfo none of the counts
            // are checked.
            if (n < 0)
                QSKIP("pdfinfo is not installed");
            QCOMPARE(n, c.expected);
        }
    }

    // Every way of printing tells the operator when nothing was printed: no printer chosen,
    // a file that cannot be written; a cancelled dialog and a good print say nothing.
    void printThatPrintsNothingSaysSo() {
        QTemporaryDir dir;
        HookRecorder hooks;
        TPreviewForm form;
        form.hooks = hooks.viewHooks();
        form.setReport(protocolPages(40));
        struct Case {
            const char* what;
            std::function<void(QPrinter*)> choose; // empty: the dialog is cancelled
            QString message;                       // empty: none
        };
        // The folders in this path do not exist, so writing the PDF there must fail.
        const QString unwritable = dir.filePath("no/such/dir/out.pdf");
        const Case cases[] = {
            {"no printer",
             [](QPrinter* p) {
                 // With no printer name and no output file there is nowhere to print, so the
                 // no-printer message is expected.
                 p->setPrinterName(QString());
                 p->setOutputFormat(QPrinter::PdfFormat);
                 p->setOutputFileName(QString());
             },
             QStringLiteral("Ошибка: Принтер по умолчанию не выбран")},
            {"file in a missing folder",
             [&unwritable](QPrinter* p) {
                 p->setOutputFormat(QPrinter::PdfFormat);
                 p->setOutputFileName(unwritable);
             },
             QStringLiteral("Ошибка: Ошибка записи в файл ") + unwritable},
            {"cancelled", {}, QString()},
            {"printed",
             [&dir](QPrinter* p) {
                 p->setOutputFormat(QPrinter::PdfFormat);
                 p->setOutputFileName(dir.filePath("printed.pdf"));
             },
             QString()},
        };
        // Each case clears the messages, sets how the print dialog hook answers, and prints once
        // with the button and once with Ctrl+P.
        for (const Case& c : cases) {
            hooks.messages.clear();
            hooks.onPrintDialog = c.choose;
            form.frSpeedButton10Click();
            // A case expects exactly one message when it has one, and none otherwise.
            QCOMPARE(hooks.messages.size(), c.message.isEmpty() ? 0 : 1);
            if (!c.message.isEmpty())
                QVERIFY2(hooks.messages[0].startsWith(c.message), qPrintable(hooks.messages[0]));
            // Ctrl+P goes the same way.
            hooks.messages.clear();
            QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier);
            QCOMPARE(hooks.messages.size(), c.message.isEmpty() ? 0 : 1);
        }
        // The "printed" case wrote a non-empty PDF; both the button and Ctrl+P wrote to this file.
        QVERIFY(QFileInfo(dir.filePath("printed.pdf")).size() > 0);

        // The text comes from the language of the window that opened the preview.
        MainTexts texts = MainTexts::defaults();
        // The expected result shows how the message is formed: the error word, a colon and a
        // space, then the no-printer text.
        texts.lngNoPrinter = QStringLiteral("No default printer");
        texts.lngError = QStringLiteral("Error");
        form.setMainTexts(texts);
        hooks.messages.clear();
        // This reuses the no-printer case, so the message must now come from the texts just set.
        hooks.onPrintDialog = cases[0].choose;
        form.frSpeedButton10Click();
        QCOMPARE(hooks.messages, QStringList{"Error: No default printer"});
    }

    // Ctrl+F and F3 bring each match into the viewport, also further matches on the same
    // page, at 100 % and at page width; a match out of view is centred.
    void searchScrollsEachMatchIntoView_data() {
        QTest::addColumn<bool>("pageWidth");
        QTest::newRow("100 %") << false;
        QTest::newRow("page width") << true;
    }
    void searchScrollsEachMatchIntoView() {
        QFETCH(bool, pageWidth);
        HookRecorder hooks;
        TPreviewForm form;
        form.hooks = hooks.viewHooks();
        form.resize(900, 600);
        form.setReport(protocolPages(150));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (pageWidth)
            form.frSpeedButton3->click();
        ReportPreview* preview = form.frPreview1;
        const QScrollBar* v = preview->verticalScrollBar();
        // `before` holds the scroll position from before each match, so that any movement can be
        // put down to that match.
        int before = v->value();
        QVERIFY(preview->find("Manual"));
        int moves = 0;
        // The loop runs without a bound and stops after 70 matches. Every row has "Manual", so 150
        // rows give more matches than that.
        for (int match = 1;; ++match) {
            // The highlight is found from the painted pixels, not from the preview's own record,
            // so the check covers what is really visible.
            const QRect seen = highlightIn(preview);
            const QRectF item = preview->report()
                                    .pages[size_t(preview->matchPage())]
                                    .items[size_t(preview->matchItem())]
                                    .rect;
            // The expected size in pixels is the item's size in page units times the scale: a
            // 60x20 item at scale 1.5 should be highlighted as 90x30, give or take 3 pixels.
            const QSizeF expected = item.size() * preview->scale();
            const QString where =
                QStringLiteral("match %1 (page %2, item %3): highlight %4,%5 %6x%7")
                    .arg(match)
                    .arg(preview->matchPage())
                    .arg(preview->matchItem())
                    .arg(seen.x())
                    .arg(seen.y())
                    .arg(seen.width())
                    .arg(seen.height());
            // The whole highlighted rectangle is on screen.
            QVERIFY2(!seen.isEmpty(), qPrintable(where));
            QVERIFY2(qAbs(seen.width() - expected.width()) <= 3 &&
                         qAbs(seen.height() - expected.height()) <= 3,
                     qPrintable(where));
            // The highlight must lie entirely inside the viewport.
            QVERIFY2(preview->viewport()->rect().contains(seen), qPrintable(where));
            // Widened by 2 pixels on each side, the highlight must cover the rectangle the preview
            // reports for the match.
            QVERIFY2(QRectF(seen).adjusted(-2, -2, 2, 2).contains(preview->matchRect()),
                     qPrintable(where));
            // The view moved only for a match that was not in view, and then centres it
            // (unless the scroll range ends first).
            if (v->value() != before) {
                ++moves;
                // Centring is checked only when the scroll bar is strictly inside its range. At
                // the minimum or maximum the view cannot move far enough to centre the match.
                if (v->value() > v->minimum() && v->value() < v->maximum())
                    QVERIFY2(qAbs(seen.center().y() - preview->viewport()->height() / 2) <= 2,
                             qPrintable(where));
            }
            // Each match also makes its page the current page.
            QCOMPARE(preview->currentPage(), preview->matchPage());
            if (match == 70)
                break;
            // The position is taken again before pressing F3, so the next check sees only what F3
            // moved.
            before = v->value();
            QTest::keyClick(&form, Qt::Key_F3);
            // Within the 70 matches, F3 never runs out and never shows a message.
            QVERIFY(hooks.messages.isEmpty());
        }
        // Matches further down a page are out of view until the search scrolls to them.
        QVERIFY2(moves >= 2, qPrintable(QString::number(moves)));
    }

    // Ctrl+F asks for the text in a dialog; when the preview becomes active again after it
    // (which returns the zoom to 100 %), the match is still in view.
    void searchDialogLeavesTheMatchInView() {
        HookRecorder hooks;
        TPreviewForm form;
        form.hooks = hooks.viewHooks();
        form.resize(900, 600);
        form.setReport(protocolPages(150));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // After this, the view is at page width, so the activation later must change the zoom back
        // to 100 %.
        form.frSpeedButton3->click(); // page width: the activation changes the zoom
        bool asked = false;
        // The key click below blocks inside the modal dialog. This zero-delay timer runs once that
        // dialog's event loop is running. If the active modal widget is not an input dialog, it
        // returns without answering, `asked` stays false and the test fails.
        QTimer::singleShot(0, &form, [&asked] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            asked = true;
            dialog->setTextValue(QStringLiteral("1040")); // a row far down the first page
            dialog->accept();
        });
        {
            // The deadline covers the Ctrl+F key click, and expired() turns a dialog that was
            // never answered into a failure carrying the given text.
            ModalDeadline deadline(10000, "the row search dialog to be answered");
            QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
            QVERIFY2(!deadline.expired(), deadline.message());
        }
        QVERIFY(asked);
        // The preview becomes the active window again once the dialog has gone.
        QEvent activate(QEvent::WindowActivate);
        // This activation returns the zoom to 100 %, and the match found at page width must still
        // be in view after it.
        QApplication::sendEvent(&form, &activate);
        QCOMPARE(form.frPreview1->zoom(), ReportPreview::Zoom::Percent100);
        // "1040" is the weight of row 40 (1000 + 40), which is on the first page.
        QCOMPARE(form.frPreview1->matchPage(), 0);
        const QRect seen = highlightIn(form.frPreview1);
        QVERIFY2(!seen.isEmpty() && form.frPreview1->viewport()->rect().contains(seen),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(seen.x())
                                .arg(seen.y())
                                .arg(seen.width())
                                .arg(seen.height())));
        QVERIFY(QRectF(seen).adjusted(-2, -2, 2, 2).contains(form.frPreview1->matchRect()));
    }

private:
    // The rectangle of highlighted pixels the preview area shows (the match's marking), in
    // viewport coordinates; empty when no highlighted pixel is visible.
    static QRect highlightIn(ReportPreview* preview) {
        // Repainting first makes the grabbed image show the current scroll position and highlight.
        preview->viewport()->repaint();
        const QImage image = preview->viewport()->grab().toImage();
        QRect box;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts as highlight when red and green are both above 230 and blue is
                // below 150. Each such pixel is joined into the bounding box.
                if (c.red() > 230 && c.green() > 230 && c.blue() < 150)
                    box |= QRect(x, y, 1, 1);
            }
        }
        // When no pixel passes the test, the box is still the empty QRect, which callers check
        // with isEmpty.
        return box;
    }

    // QDir::isEmpty with its default filters ignores "." and "..", so it is true only when nothing
    // has been written to the folder.
    static bool folderEmpty(const QString& path) { return QDir(path).isEmpty(); }
};

// QTEST_MAIN supplies main(), which creates the application object that the widgets need and runs
// every private slot as a test.
QTEST_MAIN(PreviewTest)
#include "PreviewTest.moc"
