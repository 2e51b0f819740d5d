// The setpoint table's window: what the fields show when it opens, the layout, colours and
// texts, clamping when a field is left, Enter as the default button from the moment the
// window opens, closing by click or Space only.
#include "TableRig.h"
#include "TestPaths.h"

#include "BevelPanel.h"
#include "ClampSpinEdit.h"
#include "Controls.h"
#include "Cp1251.h"
#include "MainUnitKorvel.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Each slot builds its own Rig, which supplies the process image, the answering peer, the station
// and the lists of confirm and error boxes shown, so no state passes from one slot to the next.
class TestTableWindow : public QObject {
    Q_OBJECT
private slots:
    void opensBeforeFirstAnswerWithZerosAndOnes();
    void fieldsTakeTheSetpointCopyClamped();
    void layoutAndDefaultTexts();
    void languageFileReplacesTexts();
    void heldValueTextsOfTheEnglishFile();
    void leavingAFieldClampsIt();
    void enterPressesTheSendButton();
    void enterRightAfterOpeningAsksToSend();
    void closeButtonTakesOnlyClickOrSpace();
    void screenshot();
};

// With no answer put into the image, every field in task::kFields shows its minimum: portion
// fields, whose range is 1 to 9, show 1 and all others show 0. Text and value are both checked, so
// the editor and the spin value agree.
void TestTableWindow::opensBeforeFirstAnswerWithZerosAndOnes() {
    Rig rig;
    std::unique_ptr<TTableForm> form(rig.newForm());
    for (const task::Field& f : task::kFields) {
        ClampSpinEdit* s = spin(form.get(), QLatin1String(f.name));
        QVERIFY2(s, f.name);
        const QString expected = f.kind == task::Kind::Portions ? "1" : "0";
        QCOMPARE(editOf(s)->text(), expected);
        QCOMPARE(s->value(), expected.toInt());
    }
}

void TestTableWindow::fieldsTakeTheSetpointCopyClamped() {
    Rig rig;
    // Words low byte first; values past a field's range come in at its limit.
    const task::Block1 b1 = {0xE8, 0x03, 0x07, 0x10, 0x00, 0x0C, 0x00};
    // Block 2 traced: 0x05DC = 1500 clamps to 1000 in seZad1, and code 9 clamps to 8 in seKod1,
    // whose range ends at 8. Then 0x0101 = 257 goes to seZad2 with code 2, and 0x0005 = 5 goes to
    // seZad3 with code 255 clamped to 9. 0xFFFF clamps to 1000 in seZad4 with code 3, and portions
    // 10 clamp to 9.
    const task::Block2 b2 = {0xDC, 0x05, 0x09, 0x01, 0x01, 0x02, 0x05,
                             0x00, 0xFF, 0xFF, 0xFF, 0x03, 0x0A};
    // Block 1 traced: 0x03E8 = 1000 goes to seZad5 with code 7, and 0x0010 = 16 goes to seZad6
    // with code 12 clamped to 9. Portions 0 clamp up to 1.
    const Bytes data = imageWith(b1, b2);
    rig.image.update(data.data());
    std::unique_ptr<TTableForm> form(rig.newForm());
    const Values expected = {{"seZad5", 1000},  {"seKod5", 7},    {"seZad6", 16}, {"seKod6", 9},
                             {"sePortion1", 1}, {"seZad1", 1000}, {"seKod1", 8},  {"seZad2", 257},
                             {"seKod2", 2},     {"seZad3", 5},    {"seKod3", 9},  {"seZad4", 1000},
                             {"seKod4", 3},     {"sePortion2", 9}};
    QCOMPARE(shown(form.get()), expected);

    // Later answers are not consulted.
    const Bytes later = imageWith(kOld1, kOld2);
    // The second image does not replace the setpoint copy taken from the first, so a form opened
    // now still shows the same clamped values.
    rig.image.update(later.data());
    std::unique_ptr<TTableForm> again(rig.newForm());
    QCOMPARE(shown(again.get()), expected);
}

void TestTableWindow::layoutAndDefaultTexts() {
    Rig rig;
    std::unique_ptr<TTableForm> form(rig.newForm());
    auto* labName = control<QLabel>(*form, "labName");
    auto* btnRec1 = control<QPushButton>(*form, "btnRec1");
    auto* grpColor = control<QGroupBox>(*form, "grpColor");
    QCOMPARE(form->windowTitle(), QString("Таблица заданий"));
    QCOMPARE(labName->text(), QString("Таблица заданий"));
    QVERIFY(labName->font().bold());
    QCOMPARE(labName->font().pixelSize(), 19);
    QCOMPARE(labName->palette().color(QPalette::WindowText), QColor(0x37, 0x6F, 0x6F));
    QCOMPARE(control<QPushButton>(*form, "btnClose")->text(), QString("Закрыть"));
    QVERIFY(form->testAttribute(Qt::WA_DeleteOnClose));

    // Panel of each plant doser: position, header, the fields it holds and their ranges.
    struct PanelRow {
        int doser, x, field, codeMax;
    };
    // Doser panels stand 154 px apart from x = 10, each 147 px wide with a 7 px gap. The field
    // suffix is not the doser number: doser 5's panel holds field 1, the only code field whose
    // range ends at 8.
    const PanelRow rows[] = {{1, 10, 5, 9},  {2, 164, 2, 9}, {3, 318, 4, 9},
                             {4, 472, 6, 9}, {5, 626, 1, 8}, {6, 780, 3, 9}};
    for (const PanelRow& r : rows) {
        auto* panel = form->findChild<BevelPanel*>(QString("panD%1").arg(r.doser));
        QVERIFY(panel);
        QCOMPARE(panel->geometry(), QRect(r.x, 22, 147, 159));
        QCOMPARE(panel->color(), QColor(0xE8, 0xFF, 0xE8));
        QCOMPARE(panel->innerBevel(), BevelPanel::Bevel::Lowered);
        auto* header = form->findChild<BevelPanel*>(QString("panDn%1").arg(r.doser));
        QCOMPARE(header->parentWidget(), panel);
        QCOMPARE(header->height(), 25);
        QCOMPARE(header->caption(), QString("ДОЗАТОР %1").arg(r.doser));
        QCOMPARE(header->color(), QColor(0x3E, 0x61, 0xDB));
        QVERIFY(header->font().bold());
        QCOMPARE(header->font().pixelSize(), 13);

        ClampSpinEdit* zad = spin(form.get(), QString("seZad%1").arg(r.field));
        ClampSpinEdit* kod = spin(form.get(), QString("seKod%1").arg(r.field));
        QCOMPARE(zad->parentWidget(), panel);
        QCOMPARE(kod->parentWidget(), panel);
        QCOMPARE(zad->size(), QSize(59, 26));
        QCOMPARE(std::make_pair(zad->minimum(), zad->maximum()), std::make_pair(0, 1000));
        QCOMPARE(std::make_pair(kod->minimum(), kod->maximum()), std::make_pair(0, r.codeMax));
        QVERIFY(zad->font().bold());
        auto* labZad = form->findChild<QLabel*>(QString("labZad%1").arg(r.doser));
        auto* labKod = form->findChild<QLabel*>(QString("labKod%1").arg(r.doser));
        QCOMPARE(labZad->parentWidget(), panel);
        QCOMPARE(labZad->text(), QString("Задание (0 - 1000 кг)"));
        // The range in the code label follows the field's own maximum, so doser 5's label reads 0
        // - 8 and the others read 0 - 9.
        QCOMPARE(labKod->text(), QString("Код материала (0 - %1)").arg(r.codeMax));
        // Label above its field: setpoint first, then the code.
        QVERIFY(labZad->geometry().bottom() <= zad->y());
        QVERIFY(zad->geometry().bottom() < labKod->y());
        QVERIFY(labKod->geometry().bottom() <= kod->y());
        QVERIFY(kod->geometry().bottom() < panel->height());
    }

    // Portion panels, furnace 1 and 2.
    for (int furnace = 1; furnace <= 2; ++furnace) {
        ClampSpinEdit* s = spin(form.get(), QString("sePortion%1").arg(furnace));
        QWidget* panel = s->parentWidget();
        // The 301 px width equals two doser panels and their gap (147 + 7 + 147). Furnace 1's
        // panel therefore spans dosers 2 and 3, and furnace 2's spans dosers 4 and 5.
        QCOMPARE(panel->geometry(), QRect(furnace == 1 ? 164 : 472, 190, 301, 75));
        auto* header = form->findChild<BevelPanel*>(QString("panCnt%1").arg(furnace));
        QCOMPARE(header->parentWidget(), panel);
        QCOMPARE(header->caption(), QString("КОЛИЧЕСТВО ПОРЦИЙ ДЛЯ ПЕЧИ %1").arg(furnace));
        auto* label = form->findChild<QLabel*>(QString("labPortion%1").arg(furnace));
        QCOMPARE(label->text(), QString("Количество порций (1 - 9)"));
        QVERIFY(label->geometry().right() < s->x());
        QCOMPARE(std::make_pair(s->minimum(), s->maximum()), std::make_pair(1, 9));
    }

    QCOMPARE(btnRec1->text(), QString("Передать задание"));
    QCOMPARE(btnRec1->geometry(), QRect(374, 290, 191, 31));
    // Being the default button is what lets Enter in any field start a send, which the Enter tests
    // below rely on.
    QVERIFY(btnRec1->isDefault());

    // Legend: two columns of five, swatches in the material colours, labels 70 px right.
    QCOMPARE(grpColor->title(), QString("Коды и цвета материалов"));
    QCOMPARE(grpColor->height(), 144);
    const char* legend[10] = {"0 - Нет материала",     "1 - Кокс",           "2 - Кварцевая руда",
                              "3 - Кварцевая руда",    "4 - Кварцевая руда", "5 - Кварцит",
                              "6 - Металлоконцентрат", "7 - Кварцевая руда", "8 - Известь",
                              "9 - Ферросиликохром"};
    const QRgb colours[10] = {0xC0C0C0, 0x008000, 0xFFBB77, 0xFF8000, 0xC66300,
                              0xE1E100, 0x0080FF, 0x954A00, 0x808080, 0xA54AFF};
    for (int code = 0; code < 10; ++code) {
        QFrame* swatch = control<QFrame>(*form, QString("shpMat%1").arg(code));
        QCOMPARE(swatch->parentWidget(), grpColor);
        // Codes 0 to 4 fill the left column at x 16 and codes 5 to 9 the right column at x 330,
        // each 20 px below the last from y 26. Code 7, for example, sits at (330, 66).
        QCOMPARE(swatch->geometry(), QRect(code < 5 ? 16 : 330, 26 + 20 * (code % 5), 65, 17));
        QCOMPARE(swatch->palette().color(QPalette::Window), QColor(colours[code]));
        auto* label = control<QLabel>(*form, QString("labMat%1").arg(code));
        QCOMPARE(label->text(), QString::fromUtf8(legend[code]));
        QCOMPARE(label->x(), swatch->x() + 70);
    }
}

void TestTableWindow::languageFileReplacesTexts() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("test.ini");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is written in Windows-1251 with CRLF line ends. lngDozator and panCnt1 give a
    // prefix to which each panel adds its own number, and labKod1 gives a text to which each code
    // label adds its own range. labMat3 replaces only that one label.
    file.write(cp1251::encode("[Table]\r\nTableForm=Задания\r\nlngDozator=Дозатор\r\n"
                              "labKod1=Код\r\npanCnt1=ПОРЦИИ\r\nlabMat3=3 - Руда\r\n"
                              "lngWantRec=Передать?\r\nlngErrorRec=Не передано\r\n"
                              "btnRec1=Передать\r\n"));
    file.close();

    Rig rig;
    // A send makes two requests, as enterPressesTheSendButton counts; the second answer here is
    // kSilent, so the send ends in the error box checked below.
    rig.peer.setResponder(scripted({0, kSilent}));
    std::unique_ptr<TTableForm> form(rig.newForm(path));
    auto* btnRec1 = control<QPushButton>(*form, "btnRec1");
    QCOMPARE(form->windowTitle(), QString("Задания"));
    QCOMPARE(control<BevelPanel>(*form, "panDn4")->caption(), QString("Дозатор 4"));
    QCOMPARE(control<QLabel>(*form, "labKod5")->text(), QString("Код (0 - 8)"));
    QCOMPARE(control<QLabel>(*form, "labKod3")->text(), QString("Код (0 - 9)"));
    QCOMPARE(control<BevelPanel>(*form, "panCnt2")->caption(), QString("ПОРЦИИ 2"));
    QCOMPARE(control<QLabel>(*form, "labMat3")->text(), QString("3 - Руда"));
    QCOMPARE(control<QLabel>(*form, "labMat4")->text(), QString("4 - Кварцевая руда"));
    QCOMPARE(btnRec1->text(), QString("Передать"));

    // The boxes of the send carry the window caption and the file's texts.
    btnRec1->click();
    // Each box is recorded as title|text, the title being the window caption taken from TableForm.
    QCOMPARE(rig.confirms, QStringList{"Задания|Передать?"});
    QCOMPARE(rig.errors, QStringList{"Задания|Не передано"});
}

void TestTableWindow::leavingAFieldClampsIt() {
    Rig rig;
    std::unique_ptr<TTableForm> form(rig.newForm());
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));

    struct Row {
        const char* field;
        const char* typed;
        const char* shownAfter;
    };
    // Text past the range is clamped to its limit, and text that is no number becomes 0. seKod1 is
    // doser 5's code field, so 9 comes back as 8, while a value already in range, such as seKod4's
    // 7, stays.
    const Row rows[] = {{"seZad3", "5000", "1000"}, {"seZad4", "abc", "0"},
                        {"seKod1", "9", "8"},       {"sePortion1", "0", "1"},
                        {"seKod4", "7", "7"},       {"seZad1", "1234", "1000"}};
    for (const Row& r : rows) {
        ClampSpinEdit* s = spin(form.get(), r.field);
        s->setFocus();
        QTRY_VERIFY(s->hasFocus());
        editOf(s)->selectAll();
        // Delete after selecting all empties the editor, so the typed characters replace the old
        // text instead of joining it.
        QTest::keyClick(editOf(s), Qt::Key_Delete);
        QTest::keyClicks(editOf(s), r.typed);
        QCOMPARE(editOf(s)->text(), QString(r.typed));
        // Moving the focus away is what triggers the clamp; until then the editor keeps the typed
        // text, as checked just above.
        control<QPushButton>(*form, "btnClose")->setFocus();
        QTRY_VERIFY(!s->hasFocus());
        QCOMPARE(editOf(s)->text(), QString(r.shownAfter));
        QCOMPARE(s->value(), QString(r.shownAfter).toInt());
    }
    // A code field takes one digit, a setpoint four.
    ClampSpinEdit* kod = spin(form.get(), "seKod2");
    kod->setFocus();
    editOf(kod)->selectAll();
    QTest::keyClicks(editOf(kod), "12");
    // The focus never leaves these fields, so what cuts the text here is the editor's length
    // limit, not the clamp.
    QCOMPARE(editOf(kod)->text(), QString("1"));
    ClampSpinEdit* zad = spin(form.get(), "seZad2");
    zad->setFocus();
    editOf(zad)->selectAll();
    QTest::keyClicks(editOf(zad), "12345");
    QCOMPARE(editOf(zad)->text(), QString("1234"));
}

void TestTableWindow::enterPressesTheSendButton() {
    Rig rig;
    // With every confirm declined nothing reaches the peer, so each Enter or Return can be counted
    // by the confirm boxes alone.
    rig.answerYes = false;
    std::unique_ptr<TTableForm> form(rig.newForm());
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));

    struct Row {
        const char* widget;
        Qt::Key key;
    };
    const Row rows[] = {{"seZad5", Qt::Key_Return},
                        {"seKod3", Qt::Key_Enter},
                        {"sePortion2", Qt::Key_Return},
                        {"btnRec1", Qt::Key_Return}};
    int asked = 0;
    for (const Row& r : rows) {
        QWidget* w = form->findChild<QWidget*>(r.widget);
        QVERIFY2(w, r.widget);
        w->setFocus();
        QTRY_VERIFY(w->hasFocus());
        // Keys go to the application's focus widget, which for a spin field may be its inner
        // editor rather than the field itself.
        QTest::keyClick(QApplication::focusWidget(), r.key);
        QCOMPARE(rig.confirms.size(), ++asked);
    }

    // Enter in a field with text past its range clamps the field before the send reads it.
    rig.answerYes = true;
    // Two plain answers, one for each request of the send, let this send complete.
    rig.peer.setResponder(scripted({0, 0}));
    ClampSpinEdit* s = spin(form.get(), "seZad6");
    s->setFocus();
    QTRY_VERIFY(s->hasFocus());
    editOf(s)->selectAll();
    QTest::keyClicks(editOf(s), "4000");
    QTest::keyClick(editOf(s), Qt::Key_Return);
    QCOMPARE(rig.confirms.size(), ++asked);
    QCOMPARE(rig.peer.requests().size(), std::size_t(2));
    // seZad6 is doser 4's setpoint, bytes 3 and 4 of block 1. The typed 4000 was clamped to 1000 =
    // 0x03E8 and stored low byte first in the setpoint copy.
    QCOMPARE(rig.image.setpoints().block1[3], std::uint8_t(0xE8));
    QCOMPARE(rig.image.setpoints().block1[4], std::uint8_t(0x03));
    QCOMPARE(editOf(s)->text(), QString("1000"));
}

void TestTableWindow::enterRightAfterOpeningAsksToSend() {
    // Opened as the operator opens it: F1 in the main window.
    QTemporaryDir dir;
    Rig rig;
    rig.answerYes = false;
    // The main window gets an ini path and a folder in a temporary directory. Its factory for the
    // TabZad view hands out the rig's form, held in a QPointer so that deletion of the form would
    // show.
    TMainFormKorvel main(rig.station, {dir.filePath("korvel.ini"), dir.path()});
    QPointer<TTableForm> form;
    main.setViewFactory(TMainFormKorvel::View::TabZad, [&rig, &form]() -> QWidget* {
        form = rig.newForm();
        return form.data();
    });
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_F1);
    QTRY_VERIFY(form);
    // The focus is in the first setpoint field, doser 1's.
    auto* first = control<ClampSpinEdit>(*form, "seZad5");
    // The focus may rest in the spin field or in a child of it, such as its editor, so both are
    // accepted.
    QTRY_VERIFY(first->hasFocus() || first->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(rig.confirms.size(), 1);
    QVERIFY(form);
}

void TestTableWindow::closeButtonTakesOnlyClickOrSpace() {
    Rig rig;
    rig.answerYes = false;
    QPointer<TTableForm> form(rig.newForm());
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.data()));
    // Enter on a focused close button is the window's Enter: it asks to send.
    auto* btnClose = control<QPushButton>(*form, "btnClose");
    btnClose->setFocus();
    QTRY_VERIFY(btnClose->hasFocus());
    // Return and Enter both go to the default button, not to the focused close button, so two
    // confirms are asked and the form stays open.
    QTest::keyClick(btnClose, Qt::Key_Return);
    QTest::keyClick(btnClose, Qt::Key_Enter);
    QCOMPARE(rig.confirms.size(), 2);
    QVERIFY(form);
    // Space presses it.
    QTest::keyClick(btnClose, Qt::Key_Space);
    // Space presses the close button; WA_DeleteOnClose, checked in layoutAndDefaultTexts, then
    // deletes the form and nulls the QPointer.
    QTRY_VERIFY(form.isNull());

    QPointer<TTableForm> second(rig.newForm());
    second->show();
    control<QPushButton>(*second, "btnClose")->click();
    QTRY_VERIFY(second.isNull());
    // A mouse click closes the second window without asking, so the count stays at the two from
    // the first window.
    QCOMPARE(rig.confirms.size(), 2);
}

void TestTableWindow::screenshot() {
    // The test is skipped unless the variable names a PNG path; the window is drawn at the same
    // 957 x 586 size as the snapshot program.
    const QString path = qEnvironmentVariable("KORVEL_TABLE_SHOT");
    if (path.isEmpty())
        QSKIP("set KORVEL_TABLE_SHOT to a PNG path to draw the window");
    Rig rig;
    const Bytes old = imageWith(kOld1, kOld2);
    rig.image.update(old.data());
    std::unique_ptr<TTableForm> form(rig.newForm());
    form->resize(957, 586);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(form->grab().save(path));
}

// The English file names a held value and the changes of a send in its own words.
void TestTableWindow::heldValueTextsOfTheEnglishFile() {
    Rig rig;
    task::Block2 held2 = kOld2;
    // Byte 12 of block 2 is the portion count of furnace 2. 25 lies past its range of 1 to 9, so
    // the field shows 9 while the tooltip keeps the held 25.
    held2[12] = 25; // furnace 2, portions
    const Bytes image = imageWith(kOld1, held2);
    rig.image.update(image.data());
    std::unique_ptr<TTableForm> form(
        rig.newForm(testpaths::source(QStringLiteral("lang/english.ini"))));
    QCOMPARE(control<ClampSpinEdit>(*form, "sePortion2")->toolTip(),
             QString("The controller holds 25"));
    rig.answerYes = false;
    // Only changed values are listed in the confirm: the code set here, and the portions, because
    // the clamped 9 differs from the held 25.
    control<ClampSpinEdit>(*form, "seKod2")->setValue(3);
    control<QPushButton>(*form, "btnRec1")->click();
    QCOMPARE(rig.confirms,
             QStringList{"Setpoint Table|Do you really want to send the setpoints?\n\n"
                         "The setpoints will change:\n"
                         "Doser 2, material code: 5 -> 3\n"
                         "Furnace 2, number of portions: 25 -> 9"});
}

QTEST_MAIN(TestTableWindow)
#include "TableWindowTest.moc"
