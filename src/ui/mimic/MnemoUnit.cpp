#include "MnemoUnit.h"

#include "Colours.h"
#include "DateText.h"
#include "DecodedPlant.h"
#include "LocalClock.h"
#include "MainTexts.h"
#include "MimicArtwork.h"
#include "MimicLogic.h"
#include "MimicWidgets.h"
#include "MnemoTexts.h"
#include "MyShape.h"
#include "PrivateProfile.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

namespace {
const QColor kLampOn(0x00, 0xFF, 0x00);
const QColor kLampFault(0xFF, 0x00, 0x00);
const QColor kLampOff(0xC0, 0xC0, 0xC0);

// The long time format without a time zone, which the clock panel has no room for.
QString longTime(const QTime& time) {
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return QLocale::system().toString(time, format.trimmed());
}
} // namespace

TMnemoForm::TMnemoForm(const ProcessImage& image, ChargeFlow& flow,
                       std::function<int()> failureCount, const QString& langFilePath,
                       QWidget* parent)
    : QWidget(parent), image_(image), flow_(flow), failureCount_(std::move(failureCount)),
      clock_([] { return localclock::now(); }) {
    setObjectName(QStringLiteral("MnemoForm"));
    setWindowFlags(windowFlags() & ~Qt::WindowMinimizeButtonHint);
    resize(kDesignWidth, kDesignHeight);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, mimic::kWindowColour);
    setPalette(pal);

    createControls();
    LoadLanguage(langFilePath);
    FormCreate();
}

TMnemoForm::~TMnemoForm() {
    if (DrawTimer)
        DrawTimer->stop();
    if (TranspTimer)
        TranspTimer->stop();
}

void TMnemoForm::FormCreate() {
    chargeColour_ = QColor::fromRgb(colours::kCharge);
    bigTranspRunning_ = transp1Running_ = transp2Running_ = false;
    beltPhase_ = false;
    const mimic::MimicArtwork& art = mimic::MimicArtwork::get();
    offCart_ = QImage(315, 100, QImage::Format_RGB32);
    offPech1_ = QImage(art.picPech1.size(), QImage::Format_RGB32);
    offPech2_ = QImage(art.picPech2.size(), QImage::Format_RGB32);
    offBigBun_ = QImage(art.picBigBun.size(), QImage::Format_RGB32);
    offBunVes_ = QImage(art.picBunVes.size(), QImage::Format_RGB32);
    offBunZag_ = QImage(art.picBunZag.size(), QImage::Format_RGB32);
    cart1X_ = mimic::kCart1Offsets[0];
    cart2X_ = mimic::kCart2Offsets[0];

    connect(btnClose, &QPushButton::clicked, this, &TMnemoForm::btnCloseClick);
    DrawTimer = new QTimer(this);
    DrawTimer->setObjectName(QStringLiteral("DrawTimer"));
    DrawTimer->setInterval(500);
    connect(DrawTimer, &QTimer::timeout, this, &TMnemoForm::DrawTimerTimer);
    TranspTimer = new QTimer(this);
    TranspTimer->setObjectName(QStringLiteral("TranspTimer"));
    TranspTimer->setInterval(200);
    connect(TranspTimer, &QTimer::timeout, this, &TMnemoForm::TranspTimerTimer);
    DrawTimer->start();
    TranspTimer->start();
}

void TMnemoForm::FormClose() {
    // The timers go first: no tick may draw once the pictures are released.
    DrawTimer->stop();
    TranspTimer->stop();
    offCart_ = QImage();
    offPech1_ = QImage();
    offPech2_ = QImage();
    offBigBun_ = QImage();
    offBunVes_ = QImage();
    offBunZag_ = QImage();
}

bool TMnemoForm::timersActive() const {
    return DrawTimer->isActive() || TranspTimer->isActive();
}

void TMnemoForm::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

// Inside the main window's frame the whole child window closes, frame and all.
void TMnemoForm::btnCloseClick() {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void TMnemoForm::LoadLanguage(const QString& path) {
    const PrivateProfile file(path);
    const MnemoTexts texts = MnemoTexts::load(file);
    auto setLabel = [this](const char* name, const QString& text) {
        if (auto* l = findChild<QLabel*>(QString::fromLatin1(name)))
            l->setText(text);
    };
    setWindowTitle(texts.MnemoForm);
    btnClose->setText(texts.btnClose);
    modeTexts_[1] = texts.lngRegMest;
    modeTexts_[2] = texts.lngRegDist;
    modeTexts_[3] = texts.lngRegAvto;
    // A label's text is the one of its own name's key; the labels below repeat one in another
    // column or place.
    MnemoTexts::forEach(texts, setLabel);
    const struct {
        QString MnemoTexts::*text;
        std::initializer_list<const char*> copies;
    } copies[] = {
        {&MnemoTexts::labZad12, {"labZad34", "labZad56"}},
        {&MnemoTexts::labSkZad12, {"labSkZad34", "labSkZad56"}},
        {&MnemoTexts::labTekVes12, {"labTekVes34", "labTekVes56"}},
        {&MnemoTexts::labAvrVP12, {"labAvrVP34", "labAvrVP56"}},
        {&MnemoTexts::labAvrZat12, {"labAvrZat34", "labAvrZat56"}},
        {&MnemoTexts::labDoza12, {"labDoza34", "labDoza56"}},
        {&MnemoTexts::labNull12, {"labNull34", "labNull56"}},
        {&MnemoTexts::labRegTransp1, {"labRegTransp2"}},
        {&MnemoTexts::labAvrBigTransp, {"labAvrTransp1", "labAvrTransp2"}},
        {&MnemoTexts::labZadCalosh, {"labZadCalosh2"}},
        {&MnemoTexts::labTekCalosh, {"labTekCalosh2"}},
        {&MnemoTexts::labPosTel1, {"labPosTel2"}},
        {&MnemoTexts::labAvrZatTel1, {"labAvrZatTel2"}},
        {&MnemoTexts::labAvrTel1, {"labAvrTel2"}},
        {&MnemoTexts::labNeBigBun2, {"labNeBigBunDown"}},
    };
    for (const auto& c : copies)
        for (const char* copy : c.copies)
            setLabel(copy, texts.*c.text);

    // The section names are texts of section Main of the same language.
    const MainTexts mainTexts = MainTexts::load(file);
    pan11->setText(mainTexts.lngRKO1);
    pan21->setText(mainTexts.lngRKO1);
    pan12->setText(mainTexts.lngRTP2);
    pan22->setText(mainTexts.lngRTP2);
    fitLabels();
}

// The labels stand in the gaps the design gives them. A text a pixel or so wider than its gap
// (or a longer text of a language file) closes up its letters, as little as it takes, instead
// of running under the fields and lamps beside it.
void TMnemoForm::fitLabels() {
    for (QLabel* l : findChildren<QLabel*>()) {
        if (l->text().isEmpty() || qobject_cast<TPanelLamp*>(l))
            continue;
        QFont f = l->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        const int room = l->contentsRect().width();
        auto widest = [&l](const QFont& font) {
            int w = 0;
            for (const QString& line : l->text().split(QLatin1Char('\n')))
                w = qMax(w, QFontMetrics(font).horizontalAdvance(line));
            return w;
        };
        for (int tenths = 1; tenths <= 10 && widest(f) > room; ++tenths)
            f.setLetterSpacing(QFont::AbsoluteSpacing, -0.1 * tenths);
        l->setFont(f);
    }
}

QString TMnemoForm::modeText(int which) const {
    return which >= 1 && which <= 3 ? modeTexts_[which] : QString();
}

void TMnemoForm::setMode(TValueField* field, int which) {
    field->setText(modeText(which));
}

void TMnemoForm::setLamp(TMyShape* lamp, bool on, bool fault) {
    lamp->Brush().setColor(on ? (fault ? kLampFault : kLampOn) : kLampOff);
}

void TMnemoForm::DrawTimerTimer() {
    const QDateTime now = clock_();
    const QString date = stationDate(now.date());
    if (date != LblDate->text()) {
        LblDate->setText(date);
        // A long date text (a month name) takes a smaller size rather than losing its ends.
        QFont dateFont = LblTime->font();
        while (QFontMetrics(dateFont).horizontalAdvance(date) > LblDate->width() - 2 &&
               dateFont.pointSize() > 6)
            dateFont.setPointSize(dateFont.pointSize() - 1);
        LblDate->setFont(dateFont);
    }
    const QString time = longTime(now.time());
    if (time != LblTime->text())
        LblTime->setText(time);
    DrawMnemo();
    // No image bits report a cart's load, gate or mode: the carts are drawn unloaded, with
    // the gate closed and mode bit 0, at the position the lamps show.
    MoveTachka1(cart1X_, false, false, false);
    MoveTachka2(cart2X_, false, false, false);
}

void TMnemoForm::drawDoser(const plant::Doser& x) {
    DoserControls& c = dosers_[x.suffix];
    c.edZad->setText(QString::number(x.setpoint));
    c.edSkZad->setText(QString::number(x.correctedSetpoint));
    c.edTekVes->setText(QString::number(x.weight));
    VesBunker(x.level, x.material, x.gateOpen, x.remote, c.imgBunVes);
    ZagBunker(100, x.material, x.feederRunning, c.imgBunZag);
    setLamp(c.ledDoza, x.dosing, false);
    setLamp(c.ledNull, x.zero, false);
    setLamp(c.ledAvVp, x.feederFault, true);
    setLamp(c.ledAvZat, x.gateFault, true);
}

void TMnemoForm::DrawMnemo() {
    // One consistent copy of the image, decoded as the plant message decodes it; nothing is
    // locked while drawing. The decoding also takes the charge flow's step for this refresh.
    const plant::DecodedPlant p = plant::decode(image_.snapshot(), {cart1X_, cart2X_}, &flow_);
    const auto num = [](int value) { return QString::number(value); };

    // Dosers 1 and 4.
    drawDoser(p.doserOfSuffix(5));
    drawDoser(p.doserOfSuffix(6));

    // Section 1 mode, furnace 1, cart 1.
    setMode(edRegDoz1, p.section1Mode);
    const plant::Furnace& f1 = p.furnace1;
    MovePech1(f1.fillBits, f1.bunkerModes);
    edKalZad->setText(num(f1.batchesSet));
    edKalTek->setText(num(f1.batchesDone));
    edPosTel1->setText(num(f1.cartPositionSet));
    setMode(edRegPech1, f1.unloadMode);
    for (int pos = 0; pos <= 8; ++pos)
        setLamp(led1_[pos], f1.cartAt[pos], false);
    cart1X_ = f1.cartX;
    setLamp(ledAvrZatTel1, f1.cartGateFault, true);
    setLamp(ledAvrTel1, f1.cartFault, true);

    // Dosers 5, 2, 6 and 3.
    for (int suffix = 1; suffix <= 4; ++suffix)
        drawDoser(p.doserOfSuffix(suffix));

    // Section 2 mode, furnace 2.
    setMode(edRegDoz2, p.section2Mode);
    const plant::Furnace& f2 = p.furnace2;
    MovePech2(f2.fillBits, f2.bunkerModes);
    edKalZad2->setText(num(f2.batchesSet));
    edKalTek2->setText(num(f2.batchesDone));
    edPosTel2->setText(num(f2.cartPositionSet));
    setMode(edRegPech2, f2.unloadMode);

    // Bunker No. 2, the intermediate bunker, cart 2, the loading conveyor.
    BigBunker(p.bunker2.level, p.bunker2.remote, imgBigBun2);
    imgArrBigBun2->setVisible(p.bunker2.outletOpen);
    imgZatBigBun2->setVisible(!p.bunker2.outletOpen);
    setLamp(ledAvrBigBun2, p.bunker2.outletFault, true);
    setLamp(ledNeBigBun2, p.bunker2.gaugeFault, true);
    BigBunker(p.intermediate.level, p.intermediate.remote, imgBigBunDown);
    imgArrBigBunDown->setVisible(p.intermediate.outletOpen);
    imgZatBigBunDown->setVisible(!p.intermediate.outletOpen);
    setLamp(ledAvrBigBunDown, p.intermediate.outletFault, true);
    setLamp(ledNeBigBunDown, p.intermediate.gaugeFault, true);
    for (int pos = 0; pos <= 6; ++pos)
        setLamp(led2_[pos], f2.cartAt[pos], false);
    cart2X_ = f2.cartX;
    setLamp(ledAvrZatTel2, f2.cartGateFault, true);
    setLamp(ledAvrTel2, f2.cartFault, true);
    imgTr2Arr->setVisible(p.loading.running);
    transp2Running_ = p.loading.running;
    setMode(edRegTransp2, mimic::modeBitText(p.loading.remote));
    setLamp(ledAvrTransp2, p.loading.fault, true);

    // The skip and the mode of the controller's mechanisms.
    MoveSkip(p.skip.position);
    setLamp(ledSkipDown, p.skip.down, false);
    setLamp(ledSkipUp, p.skip.up, false);
    imgArrFromSkip->setVisible(p.skip.up);
    imgArrSkipUp->setVisible(p.skip.goingUp);
    imgArrSkipDown->setVisible(p.skip.goingDown);
    setMode(edRegSkip, mimic::modeBitText(p.skip.remote));
    setLamp(ledAvrSkip, p.skip.fault, true);
    edTimeSkipUp->setText(num(p.skip.upTime));
    edTimeSkipDown->setText(num(p.skip.downTime));
    setMode(edRegMeh, p.mechanismsMode);

    // The charge conveyor (towards bunker No. 1 wins), then the collecting conveyor.
    imgTr1ArrRight->setVisible(p.charge.toBunker1);
    imgTr1ArrLeft->setVisible(p.charge.toBunker2);
    transp1Running_ = p.charge.toBunker1 || p.charge.toBunker2;
    setMode(edRegTransp1, mimic::modeBitText(p.charge.remote));
    setLamp(ledAvrTransp1, p.charge.fault, true);
    imgArrToSkip->setVisible(p.collecting.running);
    bigTranspRunning_ = p.collecting.running;
    setMode(edRegBigTransp, mimic::modeBitText(p.collecting.remote));
    setLamp(ledAvrBigTransp, p.collecting.fault, true);

    // Load cells.
    for (int suffix = 1; suffix <= 6; ++suffix)
        setLamp(dosers_[suffix].ledTenz, p.doserOfSuffix(suffix).loadCellFault, true);

    // Receiving bunker, bunker No. 1, chute.
    BigBunker(p.receivingLevel, false, imgBigBunUp);
    BigBunker(p.bunker1Level, false, imgBigBun1);
    const mimic::MimicArtwork& art = mimic::MimicArtwork::get();
    imgStok->setPicture(p.chuteFull ? art.stokFull : art.stokEmpty);

    // Connection panels.
    ledConSU1->setColour(p.section1LinkFault ? kLampFault : kLampOn);
    ledConSU2->setColour(p.section2LinkFault ? kLampFault : kLampOn);
    const int failures = failureCount_ ? failureCount_() : 0;
    ledConSVU->setColour(failures >= 4 ? kLampFault : kLampOn);
}
