/*
 * Builds the setpoint table window and runs its send. The constructor lays out a top strip, a
 * middle of six doser panels, two furnace portion panels and the send button, and the colour
 * legend. It then binds fields_ to the spin fields in task::kFields order, applies the language
 * texts and fills the fields from the setpoint copy. Every later step walks fields_ in that same
 * order: FormCreate and markHeldValues read the copy, fieldBlocks and takeFieldValues pack the
 * fields into the two task blocks, and heldChanges compares the blocks with the copy. btnRec1Click
 * asks through hooks.confirm, sends through send_, then re-marks the fields and reports a failure
 * through hooks.error.
 */
#include "TableUnit.h"

#include "BevelPanel.h"
#include "ClampSpinEdit.h"
#include "Colours.h"
#include "Fonts.h"
#include "ProcessImage.h"
#include "ViewWidgets.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace {

const QColor kPanelColour(0xE8, 0xFF, 0xE8);
const QColor kHeaderColour(0x3E, 0x61, 0xDB);
const QColor kTitleColour(0x37, 0x6F, 0x6F);

constexpr int kTopHeight = 33;
constexpr int kLegendHeight = 144;
constexpr int kPanelWidth = 147;
constexpr int kPanelHeight = 159;
constexpr int kPanelY = 22;
constexpr std::array<int, 6> kPanelX = {10, 164, 318, 472, 626, 780};
constexpr int kHeaderHeight = 25;
constexpr int kFieldWidth = 59;
constexpr int kFieldHeight = 26;
constexpr int kPortionWidth = 301;
constexpr int kPortionHeight = 75;
constexpr std::array<int, 2> kPortionX = {164, 472};
constexpr int kPortionY = 190;
constexpr QRect kSendButton(374, 290, 191, 31);
constexpr std::array<int, 2> kSwatchX = {16, 330};
constexpr std::array<int, 5> kSwatchY = {26, 46, 66, 86, 106};
constexpr QSize kSwatch(65, 17);
constexpr int kSwatchLabelOffset = 70;

// Copies base, makes it bold at the given pixel size and returns designFont of the result; e.g. 13
// keeps the family, 14 switches it to Tahoma.
QFont boldPixelFont(const QFont& base, int pixels) {
    QFont f = base;
    // Sizes beyond the 13-pixel strike of "MS Sans Serif" in the scalable design face.
    if (pixels > 13)
        f.setFamily(QStringLiteral("Tahoma"));
    f.setBold(true);
    f.setPixelSize(pixels);
    return designFont(f);
}

} // namespace

// The order of steps matters: fields_ can only be bound after buildMiddle has created the spin
// fields, LoadLanguage needs headers_, the label arrays and panCnt1/panCnt2 already set, and
// FormCreate dereferences fields_, so it must come after the binding.
TTableForm::TTableForm(SetpointSend& send, const QString& langFilePath, QWidget* parent)
    : QWidget(parent), send_(send) {
    setObjectName(QStringLiteral("TableForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(957, 586);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildTopStrip();
    // buildTopStrip returns nothing, so its strip is reached as the parent of labName.
    column->addWidget(labName->parentWidget());
    // Only the middle takes stretch 1, so extra height goes to it while the top strip and the
    // legend keep their fixed heights.
    column->addWidget(buildMiddle(), 1);
    buildLegend();
    column->addWidget(grpColor);

    // Each kFields name is an object name given in buildDoserPanel or buildPortionPanel; findChild
    // searches all descendants, so fields nested inside panels are found.
    for (std::size_t i = 0; i < task::kFields.size(); ++i)
        fields_[i] = findChild<ClampSpinEdit*>(QLatin1String(task::kFields[i].name));

    connect(btnRec1, &QPushButton::clicked, this, &TTableForm::btnRec1Click);
    connect(btnClose, &QPushButton::clicked, this, &TTableForm::btnCloseClick);

    LoadLanguage(langFilePath);
    FormCreate();
    // The window opens with the focus in the first setpoint field, doser 1's.
    seZad5->setFocus();
}

void TTableForm::buildTopStrip() {
    auto* top = new QWidget(this);
    top->setFixedHeight(kTopHeight);
    labName = new QLabel(top);
    labName->setObjectName(QStringLiteral("labName"));
    views::styleTitle(labName, kTitleColour);
    btnClose = new QPushButton(top);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Only a click or Space closes the window: Enter, also on a focused close button, is the
    // window's Enter and presses btnRec1.
    btnClose->setAutoDefault(false);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(8, 2, 8, 2);
    row->addWidget(labName);
    row->addStretch(1);
    row->addWidget(btnClose);
}

QWidget* TTableForm::buildMiddle() {
    auto* middle = new QWidget(this);
    middle->setObjectName(QStringLiteral("panMiddle"));
    // The children use fixed geometry, not a layout, so the minimum size must cover them: width
    // 780 + 147 + 10 = 937 reaches past the sixth panel, and height kSendButton.bottom() + 12 =
    // 320 + 12 = 332 reaches past the send button.
    middle->setMinimumSize(kPanelX[5] + kPanelWidth + 10, kSendButton.bottom() + 12);
    for (int doser = 1; doser <= 6; ++doser)
        buildDoserPanel(middle, doser);
    for (int furnace = 1; furnace <= 2; ++furnace)
        buildPortionPanel(middle, furnace);

    btnRec1 = new QPushButton(middle);
    btnRec1->setObjectName(QStringLiteral("btnRec1"));
    btnRec1->setGeometry(kSendButton);
    // With setDefault, Enter presses btnRec1; keyPressEvent also forwards Enter that a focused
    // child passes on.
    btnRec1->setDefault(true);
    btnRec1->setAutoDefault(true);

    // The named members are aliases of the per-doser arrays at indices 1..6; index 0 of each array
    // stays null.
    panD1 = panels_[1], panD2 = panels_[2], panD3 = panels_[3];
    panD4 = panels_[4], panD5 = panels_[5], panD6 = panels_[6];
    panDn1 = headers_[1], panDn2 = headers_[2], panDn3 = headers_[3];
    panDn4 = headers_[4], panDn5 = headers_[5], panDn6 = headers_[6];
    return middle;
}

void TTableForm::buildDoserPanel(QWidget* middle, int doser) {
    // Panels are placed by plant doser number, but the spin fields carry the field number n; e.g.
    // doser 5 is at index 0 of the order, so n = 1 and its fields are seZad1 and seKod1.
    const int n = task::fieldNumberOfDoser(doser);
    auto* panel = new BevelPanel(middle);
    panel->setObjectName(QStringLiteral("panD%1").arg(doser));
    panel->setColor(kPanelColour);
    panel->setBevels(BevelPanel::Bevel::None, BevelPanel::Bevel::Lowered);
    panel->setGeometry(kPanelX[doser - 1], kPanelY, kPanelWidth, kPanelHeight);
    panels_[doser] = panel;

    auto* header = new BevelPanel(panel);
    header->setObjectName(QStringLiteral("panDn%1").arg(doser));
    header->setColor(kHeaderColour);
    header->setCaptionColor(Qt::white);
    QFont headerFont(QStringLiteral("Tahoma"));
    header->setFont(boldPixelFont(headerFont, 13));
    header->setGeometry(1, 1, kPanelWidth - 2, kHeaderHeight);
    headers_[doser] = header;

    const QFont fieldFont = boldPixelFont(font(), 13);
    // (147 - 59) / 2 = 44 centres the field in its panel.
    const int fieldX = (kPanelWidth - kFieldWidth) / 2;
    auto* labZad = new QLabel(panel);
    labZad->setObjectName(QStringLiteral("labZad%1").arg(doser));
    labZad->setAlignment(Qt::AlignCenter);
    labZad->setGeometry(2, 34, kPanelWidth - 4, 16);
    auto* zad = new ClampSpinEdit(panel);
    zad->setObjectName(QStringLiteral("seZad%1").arg(n));
    zad->setFont(fieldFont);
    // Four characters hold kSetpointMax, 1000; the code field below allows one digit.
    zad->setMaxLength(4);
    zad->setGeometry(fieldX, 52, kFieldWidth, kFieldHeight);

    auto* labKod = new QLabel(panel);
    labKod->setObjectName(QStringLiteral("labKod%1").arg(doser));
    labKod->setAlignment(Qt::AlignCenter);
    labKod->setGeometry(2, 90, kPanelWidth - 4, 16);
    auto* kod = new ClampSpinEdit(panel);
    kod->setObjectName(QStringLiteral("seKod%1").arg(n));
    kod->setFont(fieldFont);
    kod->setMaxLength(1);
    kod->setGeometry(fieldX, 108, kFieldWidth, kFieldHeight);
    zadLabels_[doser] = labZad;
    kodLabels_[doser] = labKod;

    // The label pointers are indexed by plant doser and the spin pointers by field number n, so
    // each named member matches its object name; index 0 is never reached because doser and n are
    // both 1..6 here.
    const std::array<QLabel**, 7> zadLabs = {nullptr,  &labZad1, &labZad2, &labZad3,
                                             &labZad4, &labZad5, &labZad6};
    const std::array<QLabel**, 7> kodLabs = {nullptr,  &labKod1, &labKod2, &labKod3,
                                             &labKod4, &labKod5, &labKod6};
    const std::array<ClampSpinEdit**, 7> zads = {nullptr, &seZad1, &seZad2, &seZad3,
                                                 &seZad4, &seZad5, &seZad6};
    const std::array<ClampSpinEdit**, 7> kods = {nullptr, &seKod1, &seKod2, &seKod3,
                                                 &seKod4, &seKod5, &seKod6};
    *zadLabs[doser] = labZad;
    *kodLabs[doser] = labKod;
    *zads[n] = zad;
    *kods[n] = kod;

    // Ranges come from kFields, matched by object name; this is how seKod1 gets 0 to 8 while the
    // other code fields get 0 to 9.
    for (const task::Field& f : task::kFields) {
        ClampSpinEdit* spin = QLatin1String(f.name) == zad->objectName()   ? zad
                              : QLatin1String(f.name) == kod->objectName() ? kod
                                                                           : nullptr;
        if (spin)
            spin->setRange(f.minimum, f.maximum);
    }
}

// The furnace panels sit below the doser panels at the x of doser panels 2 and 4. Their range of 1
// to 9 is set directly and matches the sePortion entries in kFields.
void TTableForm::buildPortionPanel(QWidget* middle, int furnace) {
    auto* panel = new BevelPanel(middle);
    panel->setObjectName(QStringLiteral("panPortion%1").arg(furnace));
    panel->setColor(kPanelColour);
    panel->setBevels(BevelPanel::Bevel::None, BevelPanel::Bevel::Lowered);
    panel->setGeometry(kPortionX[furnace - 1], kPortionY, kPortionWidth, kPortionHeight);

    auto* header = new BevelPanel(panel);
    header->setObjectName(QStringLiteral("panCnt%1").arg(furnace));
    header->setColor(kHeaderColour);
    header->setCaptionColor(Qt::white);
    header->setFont(boldPixelFont(QFont(QStringLiteral("Tahoma")), 13));
    header->setGeometry(1, 1, kPortionWidth - 2, kHeaderHeight);

    auto* label = new QLabel(panel);
    label->setObjectName(QStringLiteral("labPortion%1").arg(furnace));
    label->setGeometry(16, 38, 200, 20);
    auto* spin = new ClampSpinEdit(panel);
    spin->setObjectName(QStringLiteral("sePortion%1").arg(furnace));
    spin->setFont(boldPixelFont(font(), 13));
    spin->setMaxLength(1);
    spin->setRange(1, 9);
    // Right-aligned in the panel: 301 - 59 - 24 = 218.
    spin->setGeometry(kPortionWidth - kFieldWidth - 24, 35, kFieldWidth, kFieldHeight);

    if (furnace == 1) {
        panPortion1 = panel, panCnt1 = header, labPortion1 = label, sePortion1 = spin;
    } else {
        panPortion2 = panel, panCnt2 = header, labPortion2 = label, sePortion2 = spin;
    }
}

void TTableForm::buildLegend() {
    grpColor = new QGroupBox(this);
    grpColor->setObjectName(QStringLiteral("grpColor"));
    grpColor->setFixedHeight(kLegendHeight);
    // Codes 0..4 fill the left column and codes 5..9 the right one; e.g. code 7 goes to x =
    // kSwatchX[1] = 330, y = kSwatchY[2] = 66.
    for (int code = 0; code < 10; ++code) {
        const int x = kSwatchX[code / 5];
        const int y = kSwatchY[code % 5];
        auto* swatch = new QFrame(grpColor);
        swatch->setObjectName(QStringLiteral("shpMat%1").arg(code));
        swatch->setFrameShape(QFrame::Box);
        swatch->setAutoFillBackground(true);
        QPalette pal = swatch->palette();
        pal.setColor(QPalette::Window, QColor::fromRgb(colours::material(code)));
        pal.setColor(QPalette::WindowText, Qt::black);
        swatch->setPalette(pal);
        swatch->setGeometry(QRect(QPoint(x, y), kSwatch));
        shpMat[code] = swatch;

        auto* label = new QLabel(grpColor);
        label->setObjectName(QStringLiteral("labMat%1").arg(code));
        label->setGeometry(x + kSwatchLabelOffset, y, 230, kSwatch.height());
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        labMat[code] = label;
    }
}

// Can run again after construction and resets every text it sets. Tool tips made by markHeldValues
// keep the old lngHeld until it next runs.
void TTableForm::LoadLanguage(const QString& langFilePath) {
    texts_ = TableTexts::load(langFilePath);
    setWindowTitle(texts_.TableForm);
    labName->setText(texts_.labName);
    btnClose->setText(texts_.btnClose);
    btnRec1->setText(texts_.btnRec1);
    for (int doser = 1; doser <= 6; ++doser) {
        // All six headers share lngDozator and all setpoint labels share labZad1; only the
        // appended doser number differs.
        headers_[doser]->setCaption(texts_.lngDozator + QStringLiteral(" %1").arg(doser));
        zadLabels_[doser]->setText(texts_.labZad1);
        // The code label appends the range of this doser's own code field; e.g. doser 1 maps to
        // seKod5 and gets " (0 - 9)", while doser 5 maps to seKod1 and gets " (0 - 8)".
        const int n = task::fieldNumberOfDoser(doser);
        const QString codeField = QStringLiteral("seKod%1").arg(n);
        for (const task::Field& f : task::kFields) {
            if (codeField == QLatin1String(f.name)) {
                kodLabels_[doser]->setText(
                    texts_.labKod1 + QStringLiteral(" (%1 - %2)").arg(f.minimum).arg(f.maximum));
            }
        }
    }
    // Both furnaces share the panCnt1 and labPortion1 texts; the header adds the furnace number.
    panCnt1->setCaption(texts_.panCnt1 + QStringLiteral(" 1"));
    panCnt2->setCaption(texts_.panCnt1 + QStringLiteral(" 2"));
    labPortion1->setText(texts_.labPortion1);
    labPortion2->setText(texts_.labPortion1);
    grpColor->setTitle(texts_.grpColor);
    for (int code = 0; code < 10; ++code)
        labMat[code]->setText(texts_.labMat[code]);
}

// The match is by address, so only an element of task::kFields itself takes the fields_ lookup; an
// equal Field stored elsewhere falls back to a search by name.
ClampSpinEdit* TTableForm::field(const task::Field& f) const {
    for (std::size_t i = 0; i < task::kFields.size(); ++i) {
        if (&task::kFields[i] == &f)
            return fields_[i];
    }
    return findChild<ClampSpinEdit*>(QLatin1String(f.name));
}

void TTableForm::FormCreate() {
    // The copy holds what the controller reported at start-up, as changed by this
    // station's successful sends; values outside a field's range are brought into it, and
    // the field is marked.
    const SetpointCopy copy = send_.image().setpoints();
    for (std::size_t i = 0; i < task::kFields.size(); ++i) {
        const task::Field& f = task::kFields[i];
        // A held value outside the range is shown clamped; e.g. a held setpoint of 1200 shows
        // 1000, and a held code 9 in seKod1 shows 8. markHeldValues then marks those fields.
        fields_[i]->setValue(task::clamp(f, task::rawValue(f, copy.block1, copy.block2)));
    }
    markHeldValues();
}

void TTableForm::markHeldValues() {
    // Before the first answer the copy's zeros are nobody's values.
    const bool known = send_.image().hasFirstAnswer();
    const SetpointCopy copy = send_.image().setpoints();
    for (std::size_t i = 0; i < task::kFields.size(); ++i) {
        const task::Field& f = task::kFields[i];
        const int held = task::rawValue(f, copy.block1, copy.block2);
        ClampSpinEdit* field = fields_[i];
        // A field is marked only when clamping changes the value; e.g. a held portion count of 0
        // shows as 1, in red, with 0 in the tool tip.
        if (known && task::clamp(f, held) != held) {
            QPalette pal = field->palette();
            pal.setColor(QPalette::Text, QColor::fromRgb(colours::kRed));
            field->setPalette(pal);
            field->setToolTip(texts_.lngHeld.arg(held));
        } else {
            // A default QPalette replaces the red text, so a mark left from an earlier send is
            // cleared once the held value fits.
            field->setPalette(QPalette());
            field->setToolTip(QString());
        }
    }
}

// Compares raw held and sent values, so a held value the field shows clamped still yields a line.
// %1 is the plant unit from unitOf, not the field number; e.g. held 1200 against sent 1000 in
// seZad5 gives lngChangeZad with 1, 1200 and 1000.
QStringList TTableForm::heldChanges(const task::Block1& b1, const task::Block2& b2) const {
    QStringList lines;
    if (!send_.image().hasFirstAnswer())
        return lines;
    const SetpointCopy copy = send_.image().setpoints();
    auto add = [&](const task::Field& f) {
        const int held = task::rawValue(f, copy.block1, copy.block2);
        const int sent = task::rawValue(f, b1, b2);
        if (held == sent)
            return;
        const QString& line = f.kind == task::Kind::Setpoint ? texts_.lngChangeZad
                              : f.kind == task::Kind::Code   ? texts_.lngChangeKod
                                                             : texts_.lngChangePortion;
        lines << line.arg(QString::number(task::unitOf(f)), QString::number(held),
                          QString::number(sent));
    };
    // The output order is doser 1 setpoint, doser 1 code, and so on up to doser 6, then the
    // portions of furnaces 1 and 2, whatever the order of kFields.
    for (int doser = 1; doser <= 6; ++doser)
        for (task::Kind kind : {task::Kind::Setpoint, task::Kind::Code})
            for (const task::Field& f : task::kFields)
                if (f.kind == kind && task::unitOf(f) == doser)
                    add(f);
    for (int furnace = 1; furnace <= 2; ++furnace)
        for (const task::Field& f : task::kFields)
            if (f.kind == task::Kind::Portions && task::unitOf(f) == furnace)
                add(f);
    return lines;
}

// Only reads the fields: the question is built from these blocks before the operator answers, so a
// No leaves the fields' text as typed.
void TTableForm::fieldBlocks(task::Block1& b1, task::Block2& b2) const {
    b1.fill(0);
    b2.fill(0);
    for (std::size_t i = 0; i < task::kFields.size(); ++i)
        task::store(task::kFields[i], fields_[i]->clampedValue(), b1, b2);
}

// Rewrites each field with the value it contributes, so after Yes the window shows exactly what
// was packed.
void TTableForm::takeFieldValues(task::Block1& b1, task::Block2& b2) {
    b1.fill(0);
    b2.fill(0);
    for (std::size_t i = 0; i < task::kFields.size(); ++i) {
        // A text that is not a number stands for the minimum; the field then shows what
        // goes out.
        const int value = fields_[i]->clampedValue();
        fields_[i]->setValue(value);
        task::store(task::kFields[i], value, b1, b2);
    }
}

void TTableForm::btnRec1Click() {
    // The operator is asked with every value the send would change in the controller in
    // view, also those of dosers not touched here (a value set at the plant's own panel that
    // its field cannot take).
    task::Block1 block1;
    task::Block2 block2;
    // With the fields unchanged while the box is open, this and takeFieldValues clamp the same
    // values and give the same bytes.
    fieldBlocks(block1, block2);
    QString question = texts_.lngWantRec;
    const QStringList changes = heldChanges(block1, block2);
    if (!changes.isEmpty())
        question += QStringLiteral("\n\n") + texts_.lngWillChange + QLatin1Char('\n') +
                    changes.join(QLatin1Char('\n'));
    // A No or a closed box returns before anything is rewritten, sent or re-marked.
    if (!hooks.confirm(this, windowTitle(), question))
        return;

    takeFieldValues(block1, block2);

    // The wait cursor is set before send_.send and restored after it returns. hooks.wait runs as
    // the send's pause, so replacing wait also replaces the kSendWaitMs sleep.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const SetpointSend::Result result =
        send_.send(block1, block2, [this] { hooks.wait(kSendWaitMs); });
    QApplication::restoreOverrideCursor();
    // A block the controller took is what the fields show now.
    markHeldValues();

    // The error box comes only after the cursor is restored and the marks are refreshed;
    // result.reported() alone decides whether it is shown.
    if (result.reported())
        hooks.error(this, windowTitle(), texts_.lngErrorRec);
}

void TTableForm::btnCloseClick() {
    close();
}

// Acts only while btnRec1 is enabled; otherwise, and for every other key, the base handler runs.
// Keys that a focused child consumes never reach this handler.
void TTableForm::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && btnRec1->isEnabled()) {
        event->accept();
        btnRec1->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
