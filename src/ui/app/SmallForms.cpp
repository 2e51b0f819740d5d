/*
 * Builds three small fixed-size windows by hand: the splash window, the about box and a frameless
 * notice that stays on top. The splash window and the about box share the title and furnace
 * picture the helpers below make, and each window is centred on the primary screen's available
 * area once its size is fixed. The notice's text can be replaced and read back; the other two show
 * only what their constructors set.
 */
#include "SmallForms.h"

#include "BevelPanel.h"
#include "ImageList.h"
#include "StationIcon.h"
#include "Version.h"

#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {
// The two-line title of the splash window and the about box.
QLabel* titleLabel(QWidget* parent) {
    // A two-line title in 29-pixel bold Arial and dark blue; each caller sets its geometry.
    auto* title = new QLabel(QStringLiteral("Загрузка\nдоменных печей"), parent);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(29);
    f.setBold(true);
    title->setFont(f);
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, QColor(0x43, 0x43, 0x8B));
    title->setPalette(pal);
    return title;
}

// Sized 105 by 99, which the callers' placements assume: the splash puts it at x 470 - 105 - 16 =
// 349, ending 16 pixels from the panel's right edge.
QLabel* pictureLabel(QWidget* parent) {
    auto* pic = new QLabel(parent);
    pic->setPixmap(furnacePicture());
    pic->resize(105, 99);
    return pic;
}
} // namespace

// Centres by the window's current size, so it runs after setFixedSize; a 470 by 206 window on an
// available area of 0,0 and 1920 by 1040 has centre 959,519 and moves to 724,416. Without a
// primary screen the window stays where it is.
void centreOnScreen(QWidget* w) {
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect avail = s->availableGeometry();
        w->move(avail.center() - QPoint(w->width() / 2, w->height() / 2));
    }
}

TSplashForm::TSplashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("SplashForm"));
    useStationIcon(); // the first window: from here on every window carries the icon
    setFixedSize(470, 206);
    auto* panel = new BevelPanel(this);
    panel->setGeometry(0, 0, 470, 206);
    panel->setColor(QColor(0xA7, 0xA7, 0xD4));
    panel->setBevels(BevelPanel::Bevel::None, BevelPanel::Bevel::Lowered, 2);
    pictureLabel(panel)->move(470 - 105 - 16, 14);
    titleLabel(panel)->setGeometry(24, 24, 320, 80);
    auto* line = new QFrame(panel);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Raised);
    line->setGeometry(8, 150, 454, 4);
    auto* loading = new QLabel(QStringLiteral("Загружается..."), panel);
    QPalette pal = loading->palette();
    pal.setColor(QPalette::WindowText, QColor(0x36, 0x36, 0x70));
    loading->setPalette(pal);
    loading->setAlignment(Qt::AlignCenter);
    loading->setGeometry(8, 164, 454, 24);
    centreOnScreen(this);
}

TAboutBox::TAboutBox(const QString& workDir, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    setFixedSize(478, 247);
    setAutoFillBackground(true);
    QPalette bg = palette();
    bg.setColor(QPalette::Window, QColor(0x66, 0x66, 0x9A));
    setPalette(bg);
    auto* panel = new BevelPanel(this);
    panel->setGeometry(8, 8, 462, 192);
    panel->setColor(QColor(0xA7, 0xA7, 0xD4));
    panel->setBevels(BevelPanel::Bevel::None, BevelPanel::Bevel::Lowered, 1);
    pictureLabel(panel)->move(462 - 105 - 12, 10);
    titleLabel(panel)->setGeometry(18, 18, 320, 80);
    labVersion = new QLabel(panel);
    labVersion->setObjectName(QStringLiteral("labVersion"));
    labVersion->setGeometry(0, 124, 462, 20);
    labVersion->setAlignment(Qt::AlignCenter);
    QPalette blue = labVersion->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    labVersion->setPalette(blue);
    labDate = new QLabel(panel);
    labDate->setObjectName(QStringLiteral("labDate"));
    labDate->setGeometry(0, 150, 462, 20);
    labDate->setAlignment(Qt::AlignCenter);
    // The working folder in use, for whoever looks for the station's records.
    labWorkDir = new QLabel(panel);
    labWorkDir->setObjectName(QStringLiteral("labWorkDir"));
    labWorkDir->setGeometry(8, 172, 446, 16);
    labWorkDir->setAlignment(Qt::AlignCenter);
    // The path in native separators is elided in the middle to the label's 446 pixels, keeping
    // both ends readable, while the tooltip holds it whole; an empty workDir hides the line.
    const QString folder = QStringLiteral("Рабочая папка: ") + QDir::toNativeSeparators(workDir);
    labWorkDir->setText(labWorkDir->fontMetrics().elidedText(folder, Qt::ElideMiddle, 446));
    labWorkDir->setToolTip(folder);
    labWorkDir->setVisible(!workDir.isEmpty());
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    // 478 / 2 - 37 = 202, so the 75-wide button spans 202 to 277 around the centre 239.
    ok->setGeometry(478 / 2 - 37, 210, 75, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // FormCreate: the version texts
    labVersion->setText(QStringLiteral("Version ") + QLatin1String(kKorvelVersion));
    labDate->setText(QStringLiteral("26.10.2009"));
    centreOnScreen(this);
}

TDeskForm::TDeskForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("DeskForm"));
    setWindowTitle(QStringLiteral("Повідомлення"));
    setFixedSize(417, 53);
    auto* panel = new BevelPanel(this);
    panel->setGeometry(0, 0, 417, 53);
    panel->setBevels(BevelPanel::Bevel::None, BevelPanel::Bevel::Lowered, 1);
    // The label fills the panel inside a 2-pixel margin, 2 + 413 + 2 = 417 wide.
    label_ = new QLabel(QStringLiteral("Зачекайте будь ласка..."), panel);
    label_->setGeometry(2, 2, 413, 49);
    label_->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(24);
    label_->setFont(f);
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, QColor(0x48, 0x48, 0xFF));
    label_->setPalette(pal);
    centreOnScreen(this);
}

void TDeskForm::setText(const QString& text) {
    label_->setText(text);
}
// Reads back whatever the label shows, the constructor's text until setText replaces it.
QString TDeskForm::text() const {
    return label_->text();
}
