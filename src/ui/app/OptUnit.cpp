/*
 * The settings dialog builds its controls at fixed design positions once and fills them again each
 * time it is shown or activated: FormActivate loads the language the settings name, places the
 * device line and copies port, speed, days kept and horn into the controls. Only btnOKClick, run
 * when Применить is clicked and before accept(), writes back into that same Settings object;
 * Отменить leaves it untouched. A speed text that is not a number raises invalidNumber, whose slot
 * shows noSpeedText's message.
 */
#include "OptUnit.h"

#include "ClampSpinEdit.h"
#include "Language.h"
#include "MainTexts.h"
#include "OptionTexts.h"
#include "PrivateProfile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {
// The design size; placeDevice adds kDeviceRow to the height when the device line shows, 259 + 29
// = 288.
constexpr int kWidth = 289;
constexpr int kHeight = 259;
// The room the device line takes above the port list.
constexpr int kDeviceRow = 29;

// Draws a button's 16 by 16 icon at run time on a transparent pixmap: a green tick for true, a red
// cross for false.
QIcon glyph(bool tick) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (tick) {
        p.setPen(QPen(QColor(0x00, 0x90, 0x00), 2.5));
        p.drawPolyline(QPolygonF({QPointF(2, 8), QPointF(6, 12), QPointF(14, 3)}));
    } else {
        p.setPen(QPen(QColor(0xD0, 0x00, 0x00), 2.5));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        p.drawLine(QPointF(13, 3), QPointF(3, 13));
    }
    return QIcon(pm);
}
} // namespace

TOptForm::TOptForm(Settings& settings, const QString& workDir, QWidget* parent)
    : QDialog(parent), settings_(settings), workDir_(workDir) {
    setObjectName(QStringLiteral("OptForm"));
    setWindowTitle(QStringLiteral("Настройки"));
    setFixedSize(kWidth, kHeight);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);

    labDevice = new QLabel(QStringLiteral("Устройство"), this);
    labDevice->setObjectName(QStringLiteral("labDevice"));
    labDevice->move(16, 12);
    edDevice = new QLineEdit(this);
    edDevice->setObjectName(QStringLiteral("edDevice"));
    edDevice->setGeometry(80, 8, 193, 21);
    edDevice->setReadOnly(true);
    labDevice->hide();
    edDevice->hide();

    grpCOM = new QGroupBox(QStringLiteral(" COM-порт "), this);
    grpCOM->setObjectName(QStringLiteral("grpCOM"));
    grpCOM->setGeometry(16, 8, 257, 93);
    comGroup = new QButtonGroup(this);
    // Ids 0 to 3 in the group, so checkedId() + 1 gives the port number 1 to 4 that btnOKClick
    // stores, and -1 means none is checked.
    for (int i = 0; i < 4; ++i) {
        com[i] = new QRadioButton(QStringLiteral("COM %1").arg(i + 1), grpCOM);
        com[i]->setGeometry(12, 16 + i * 18, 200, 17);
        comGroup->addButton(com[i], i);
    }

    grpSpeed = new QGroupBox(QStringLiteral(" Скорость COM-порта "), this);
    grpSpeed->setObjectName(QStringLiteral("grpSpeed"));
    grpSpeed->setGeometry(16, 104, 257, 45);
    labSpeed = new QLabel(QStringLiteral("Скорость"), grpSpeed);
    labSpeed->move(16, 20);
    Box_Speed = new QComboBox(grpSpeed);
    Box_Speed->setObjectName(QStringLiteral("Box_Speed"));
    Box_Speed->setGeometry(80, 16, 93, 21);
    // The list holds the rates of Settings::kRates in their order, so an index from
    // Settings::rateIndex selects the same rate's text.
    for (int rate : Settings::kRates)
        Box_Speed->addItem(QString::number(rate));
    labBits = new QLabel(QStringLiteral("бит/с"), grpSpeed);
    labBits->move(182, 20);

    grpArhiv = new QGroupBox(QStringLiteral(" Архив "), this);
    grpArhiv->setObjectName(QStringLiteral("grpArhiv"));
    grpArhiv->setGeometry(16, 152, 257, 45);
    labMax = new QLabel(QStringLiteral("Максимальное количество дней:"), grpArhiv);
    labMax->move(16, 20);
    SpinEdit2 = new ClampSpinEdit(grpArhiv);
    SpinEdit2->setObjectName(QStringLiteral("SpinEdit2"));
    SpinEdit2->setGeometry(196, 16, 53, 21);
    SpinEdit2->setRange(2, 100);
    SpinEdit2->setMaxLength(3);

    // The alarm horn, switched on or off for this station.
    chkHorn = new QCheckBox(QStringLiteral("Звуковая сигнализация"), this);
    chkHorn->setObjectName(QStringLiteral("chkHorn"));
    chkHorn->setGeometry(28, 203, 245, 17);

    btnOK = new QPushButton(glyph(true), QStringLiteral("Применить"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(32, 228, 93, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(glyph(false), QStringLiteral("Отменить"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(164, 228, 93, 25);
    // Both connections are on the dialog's own thread, so btnOKClick, with any message box
    // invalidNumber opens, finishes before accept() ends the dialog.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        btnOKClick();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &TOptForm::invalidNumber, this,
            [this] { QMessageBox::critical(this, windowTitle(), noSpeedText()); });
}

QString TOptForm::noSpeedText() const {
    // The unit follows both the speed the settings keep and the joined list of every rate in
    // Settings::kRates, in the dialog's language.
    const QString unit = QLatin1Char(' ') + labBits->text();
    QStringList rates;
    for (int rate : Settings::kRates)
        rates << QString::number(rate);
    return main_.lngNoSpeed + QLatin1Char(' ') + QString::number(settings_.ComSpeed) + unit +
           QLatin1Char('\n') + main_.lngChooseSpeed + QLatin1Char(' ') +
           rates.join(QStringLiteral(", ")) + unit;
}

bool TOptForm::event(QEvent* e) {
    // Each activation, not only the first, refills the controls from the settings, so edits not
    // yet applied are replaced.
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(e);
}

void TOptForm::showEvent(QShowEvent* e) {
    // The first activation may come after the first paint; fill the controls before it.
    FormActivate();
    QDialog::showEvent(e);
}

void TOptForm::LoadLanguage(const QString& path) {
    const PrivateProfile file(path);
    main_ = MainTexts::load(file);
    const OptionTexts t = OptionTexts::load(file);
    setWindowTitle(t.OptForm);
    grpCOM->setTitle(t.grpCOM);
    grpSpeed->setTitle(t.grpSpeed);
    grpArhiv->setTitle(t.grpArhiv);
    labSpeed->setText(t.labSpeed);
    labBits->setText(t.labBits);
    labMax->setText(t.labMax);
    btnOK->setText(t.btnOK);
    btnCancel->setText(t.btnCancel);
    chkHorn->setText(t.chkHorn);
    labDevice->setText(t.labDevice);
    for (QLabel* l : {labSpeed, labBits, labMax, labDevice})
        l->adjustSize();
}

void TOptForm::placeDevice() {
    const bool shown = !settings_.Device.isEmpty();
    const int shift = shown ? kDeviceRow : 0;
    if (edDevice->text() != settings_.Device) {
        edDevice->setText(settings_.Device);
        edDevice->setCursorPosition(0);
        edDevice->setToolTip(settings_.Device);
    }
    // The field starts after its label, however long the language file's text.
    const int left = std::clamp(labDevice->x() + labDevice->width() + 6, 80, 160);
    edDevice->setGeometry(left, 8, 273 - left, 21);
    labDevice->setVisible(shown);
    edDevice->setVisible(shown);
    // The port number does not choose the device while one is set.
    grpCOM->setEnabled(!shown);
    // shift is 29 with a device and 0 without, so each call puts every control at its design place
    // or exactly one row lower.
    grpCOM->move(16, 8 + shift);
    grpSpeed->move(16, 104 + shift);
    grpArhiv->move(16, 152 + shift);
    chkHorn->move(28, 203 + shift);
    btnOK->move(32, 228 + shift);
    btnCancel->move(164, 228 + shift);
    setFixedSize(kWidth, kHeight + shift);
}

void TOptForm::FormActivate() {
    LoadLanguage(lang::filePath(workDir_, settings_.Language));
    placeDevice();
    // A port number outside 1 to 4 read from the file leaves no choice selected.
    comGroup->setExclusive(false);
    for (QRadioButton* b : com)
        b->setChecked(false);
    comGroup->setExclusive(true);
    // With none checked, checkedId() is -1, so btnOKClick leaves ComPort as read.
    if (settings_.ComPort >= 1 && settings_.ComPort <= 4)
        com[settings_.ComPort - 1]->setChecked(true);
    SpinEdit2->setValue(settings_.MaxArhDay);
    // An index of -1 leaves the list without a choice and an empty current text, which btnOKClick
    // reports through invalidNumber.
    Box_Speed->setCurrentIndex(Settings::rateIndex(settings_.ComSpeed));
    chkHorn->setChecked(settings_.Horn != 0);
}

void TOptForm::btnOKClick() {
    if (comGroup->checkedId() >= 0)
        settings_.ComPort = comGroup->checkedId() + 1;
    settings_.MaxArhDay = SpinEdit2->clampedValue();
    settings_.Horn = chkHorn->isChecked() ? 1 : 0;
    bool ok = false;
    const QString rate = Box_Speed->currentText();
    // A failed conversion keeps ComSpeed as it was, while port, days and horn above are stored all
    // the same.
    const int speed = rate.toInt(&ok);
    if (ok)
        settings_.ComSpeed = speed;
    else
        emit invalidNumber(rate);
}
