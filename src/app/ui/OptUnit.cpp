/*
 * Builds a fixed-size settings dialog over the Settings passed to the constructor: the serial
 * port, the line speed, the archive days and the alarm horn. Whenever the dialog is shown or
 * activated, FormActivate reloads the captions from the chosen language file and copies the
 * settings into the controls. Apply writes the controls back through btnOKClick and accepts;
 * Cancel rejects and leaves the settings as they were. A speed text that is not a number is
 * reported through the invalidNumber signal, whose handler shows an error box with the text of
 * noSpeedText.
 */
#include "OptUnit.h"

#include "ClampSpinEdit.h"
#include "Language.h"
#include "MainTexts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

namespace {
// A 16 x 16 icon drawn at run time: a green tick for Apply, a red cross for Cancel.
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
    setFixedSize(289, 259);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);

    grpCOM = new QGroupBox(QStringLiteral(" COM-порт "), this);
    grpCOM->setObjectName(QStringLiteral("grpCOM"));
    grpCOM->setGeometry(16, 8, 257, 93);
    comGroup = new QButtonGroup(this);
    // Button ids run from 0 to 3; btnOKClick adds 1 to get the stored port number, 1 to 4.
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
    // The items follow the order of Settings::kRates, which the index from Settings::rateIndex
    // relies on.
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
    // The settings are written first; any invalidNumber box, connected within the same thread, is
    // shown modally before accept closes the dialog.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        btnOKClick();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &TOptForm::invalidNumber, this,
            [this] { QMessageBox::critical(this, windowTitle(), noSpeedText()); });
}

// Built from the stored ComSpeed rather than the chosen text, plus the list of rates, each
// followed by the current unit caption, so the message follows the loaded language.
QString TOptForm::noSpeedText() const {
    const auto texts = MainTextStore::get();
    const QString unit = QLatin1Char(' ') + labBits->text();
    QStringList rates;
    for (int rate : Settings::kRates)
        rates << QString::number(rate);
    return texts->lngNoSpeed + QLatin1Char(' ') + QString::number(settings_.ComSpeed) + unit +
           QLatin1Char('\n') + texts->lngChooseSpeed + QLatin1Char(' ') +
           rates.join(QStringLiteral(", ")) + unit;
}

// Every activation refills the controls from the settings, so edits not yet applied are lost when
// the dialog loses focus and gets it back.
bool TOptForm::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(e);
}

void TOptForm::showEvent(QShowEvent* e) {
    // The first activation may come after the first paint; fill the controls before it.
    FormActivate();
    QDialog::showEvent(e);
}

// Each caption is looked up in section Option under the widget's name, with the built-in Russian
// text when the key is missing; the labels are placed with move only, so adjustSize fits them to
// their new text.
void TOptForm::LoadLanguage(const QString& path) {
    const LangSection s(path, QStringLiteral("Option"));
    setWindowTitle(s.text(QStringLiteral("OptForm"), QStringLiteral("Настройки")));
    grpCOM->setTitle(s.text(QStringLiteral("grpCOM"), QStringLiteral("COM-порт")));
    grpSpeed->setTitle(s.text(QStringLiteral("grpSpeed"), QStringLiteral("Скорость COM-порта")));
    grpArhiv->setTitle(s.text(QStringLiteral("grpArhiv"), QStringLiteral("Архив")));
    labSpeed->setText(s.text(QStringLiteral("labSpeed"), QStringLiteral("Скорость")));
    labBits->setText(s.text(QStringLiteral("labBits"), QStringLiteral("бит/с")));
    labMax->setText(
        s.text(QStringLiteral("labMax"), QStringLiteral("Максимальное количество дней:")));
    btnOK->setText(s.text(QStringLiteral("btnOK"), QStringLiteral("Применить")));
    btnCancel->setText(s.text(QStringLiteral("btnCancel"), QStringLiteral("Отменить")));
    chkHorn->setText(s.text(QStringLiteral("chkHorn"), QStringLiteral("Звуковая сигнализация")));
    for (QLabel* l : {labSpeed, labBits, labMax})
        l->adjustSize();
}

void TOptForm::FormActivate() {
    LoadLanguage(lang::filePath(workDir_, settings_.Language));
    // A port number outside 1 to 4 read from the file leaves no choice selected.
    comGroup->setExclusive(false);
    for (QRadioButton* b : com)
        b->setChecked(false);
    comGroup->setExclusive(true);
    if (settings_.ComPort >= 1 && settings_.ComPort <= 4)
        com[settings_.ComPort - 1]->setChecked(true);
    SpinEdit2->setValue(settings_.MaxArhDay);
    Box_Speed->setCurrentIndex(Settings::rateIndex(settings_.ComSpeed));
    chkHorn->setChecked(settings_.Horn != 0);
}

void TOptForm::btnOKClick() {
    // With no port selected, checkedId is -1 and the stored port stays as it was.
    if (comGroup->checkedId() >= 0)
        settings_.ComPort = comGroup->checkedId() + 1;
    settings_.MaxArhDay = SpinEdit2->clampedValue();
    settings_.Horn = chkHorn->isChecked() ? 1 : 0;
    bool ok = false;
    const QString rate = Box_Speed->currentText();
    // A text that is not a number keeps the stored speed and raises invalidNumber instead.
    const int speed = rate.toInt(&ok);
    if (ok)
        settings_.ComSpeed = speed;
    else
        emit invalidNumber(rate);
}
