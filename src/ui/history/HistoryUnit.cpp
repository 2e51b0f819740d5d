/*
 * Builds the history window. The top row has the date, the doser choice and the print and close
 * buttons; the chart sits in a sunken frame, and the bottom row has zoom buttons and readouts of
 * the time and weight under the mouse. Changing the date or the doser calls DateEdit1Change, which
 * clears the chart, checks for the day's archive file, loads it while an optional wait window
 * shows, and hands it to the chart. Texts come from the language file through LoadLanguage.
 * Printing reuses printHistoryChart, and closing empties the chart and the doser list before the
 * window deletes itself.
 */
#include "HistoryUnit.h"

#include "DateText.h"

#include "CalendarDateEdit.h"
#include "DailyTables.h"
#include "Fonts.h"
#include "HistoryChart.h"
#include "HistoryDay.h"
#include "HistoryPrint.h"
#include "HistoryRules.h"
#include "MainTexts.h"
#include "PrivateProfile.h"
#include "ViewHooks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kDosers = 6;

// Unlike the chart's Arial helper, this returns the form's design font, switching to Tahoma above
// 13 pixels.
QFont pixelFont(int pixels, bool bold) {
    QFont f;
    // Sizes beyond the 13-pixel strike of "MS Sans Serif" in the scalable design face.
    if (pixels > 13)
        f.setFamily(QStringLiteral("Tahoma"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return designFont(f);
}

QLabel* titleLabel(const char* name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(pixelFont(19, true));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0x48, 0x48, 0xFF));
    l->setPalette(p);
    return l;
}

QLabel* readoutLabel(const char* name, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(pixelFont(16, true));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

QPushButton* button(const char* name, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    return b;
}
} // namespace

THistoryForm::THistoryForm(const QString& workDir, const QString& langFilePath, QWidget* parent,
                           DeskFactory deskFactory)
    : QWidget(parent), workDir_(workDir), deskFactory_(std::move(deskFactory)) {
    setObjectName(QStringLiteral("HistoryForm"));
    // Closing deletes the form; closeEvent empties it first.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* top = new QWidget(this);
    top->setFixedHeight(33);
    labName = titleLabel("labName", top);
    DateEdit1 = new CalendarDateEdit(top);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    labDozator = titleLabel("labDozator", top);
    ComboBox1 = new QComboBox(top);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMaxVisibleItems(16);
    ComboBox1->setMinimumContentsLength(12);
    btnPrint = button("btnPrint", top);
    btnClose = button("btnClose", top);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(6, 2, 6, 2);
    topRow->addWidget(labName);
    topRow->addWidget(DateEdit1);
    topRow->addSpacing(16);
    topRow->addWidget(labDozator);
    topRow->addWidget(ComboBox1);
    topRow->addStretch(1);
    topRow->addWidget(btnPrint);
    topRow->addWidget(btnClose);

    // The chart in a sunken bevel.
    auto* bevel = new QFrame(this);
    bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bevel->setLineWidth(1);
    DBChart1 = new HistoryChart(bevel);
    auto* bevelLayout = new QVBoxLayout(bevel);
    bevelLayout->setContentsMargins(1, 1, 1, 1);
    bevelLayout->addWidget(DBChart1);

    auto* bottom = new QWidget(this);
    bottom->setFixedHeight(38);
    btnZoomIn = button("btnZoomIn", bottom);
    btnZoomOut = button("btnZoomOut", bottom);
    btnReset = button("btnReset", bottom);
    labTime = readoutLabel("labTime", QColor(0, 0, 0), bottom);
    labVes = readoutLabel("labVes", QColor(0, 0, 0xFF), bottom);
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(6, 4, 6, 4);
    bottomRow->addWidget(btnZoomIn);
    bottomRow->addWidget(btnZoomOut);
    bottomRow->addWidget(btnReset);
    bottomRow->addSpacing(24);
    bottomRow->addWidget(labTime);
    bottomRow->addSpacing(24);
    bottomRow->addWidget(labVes);
    bottomRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(bevel, 1);
    layout->addWidget(bottom);

    // FormCreate: texts, the doser list with no doser chosen, today's date.
    LoadLanguage(langFilePath);
    for (int n = 1; n <= kDosers; ++n)
        ComboBox1->addItem(history::doserItemText(texts_.lngDozator, n));
    // With no doser chosen, DateEdit1Change does nothing until the operator picks one. The date is
    // set before the signals are connected, so setting it loads nothing.
    ComboBox1->setCurrentIndex(-1);
    DateEdit1->setDate(QDate::currentDate());

    connect(DateEdit1, &QDateEdit::dateChanged, this, &THistoryForm::DateEdit1Change);
    // A date change and a doser change both reload through the same handler.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &THistoryForm::DateEdit1Change);
    connect(btnZoomIn, &QPushButton::clicked, this, &THistoryForm::btnZoomInClick);
    connect(btnZoomOut, &QPushButton::clicked, this, &THistoryForm::btnZoomOutClick);
    connect(btnReset, &QPushButton::clicked, this, &THistoryForm::btnResetClick);
    connect(btnPrint, &QPushButton::clicked, this, &THistoryForm::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, &THistoryForm::btnCloseClick);
    connect(DBChart1, &QCustomPlot::mouseMove, this, &THistoryForm::DBChart1MouseMove);
}

THistoryForm::~THistoryForm() = default;

void THistoryForm::LoadLanguage(const QString& langFilePath) {
    const PrivateProfile file(langFilePath);
    texts_ = HistoryTexts::load(file);
    main_ = MainTexts::load(file);
    setWindowTitle(texts_.HistoryForm);
    labName->setText(texts_.labName);
    btnClose->setText(texts_.btnClose);
    labDozator->setText(texts_.lngDozator);
    btnPrint->setText(texts_.btnPrint);
    btnZoomIn->setText(texts_.btnZoomIn);
    btnZoomOut->setText(texts_.btnZoomOut);
    btnReset->setText(texts_.btnReset);
    // When a language is loaded later, the existing items are renamed in place, item i as doser i
    // + 1.
    for (int i = 0; i < ComboBox1->count(); ++i)
        ComboBox1->setItemText(i, history::doserItemText(texts_.lngDozator, i + 1));
    DBChart1->setTexts(texts_);
    labTime->setText(history::startTimeReadout(texts_));
    labVes->setText(history::startWeightReadout(texts_));
}

void THistoryForm::DateEdit1Change() {
    const int index = ComboBox1->currentIndex();
    // Nothing is loaded while no doser is chosen or its text is empty.
    if (index < 0 || ComboBox1->currentText().isEmpty())
        return;
    // Combo index 0 is doser 1, up to index 5 for doser 6.
    const int doser = index + 1;
    const QDate date = DateEdit1->date();
    const QString path = daily::fileName(workDir_, daily::kArchive, date);

    // The chart is cleared before the file check, so a missing day leaves an empty chart rather
    // than the previous one.
    DBChart1->clearDay();
    const QLocale locale = QLocale::system();
    if (!QFileInfo(path).isFile()) {
        showError(history::missingFileMessage(texts_.labName, date, main_.lngAbsent, locale));
        return;
    }

    // The wait window is owned here and deleted by the reset below. A missing factory, or a
    // factory that returns null, simply means no wait window.
    std::unique_ptr<QWidget> desk;
    if (deskFactory_) {
        desk.reset(deskFactory_(texts_.lngWaitPlease));
        if (desk) {
            desk->show();
            // repaint draws the window at once, before the load blocks the event loop.
            desk->repaint();
        }
    }
    // Paint events may run while the day loads, but not the operator's input, so the date
    // or doser cannot change under a load in progress.
    const auto letPaintsRun = [] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    letPaintsRun();
    auto day = std::make_shared<HistoryDay>();
    QString error;
    // No thinning limit is passed here, unlike the export.
    const bool ok = loadHistoryDay(path, doser, main_, day.get(), &error);
    letPaintsRun();
    if (ok)
        DBChart1->showDay(day,
                          ComboBox1->currentText() + QLatin1Char('\n') + stationDate(date, locale));
    letPaintsRun();
    // The wait window goes away before any error box appears.
    desk.reset();
    if (!ok)
        showError(error);
}

void THistoryForm::btnZoomInClick() {
    DBChart1->zoomPercent(history::kZoomIn);
}

void THistoryForm::btnZoomOutClick() {
    DBChart1->zoomPercent(history::kZoomOut);
}

void THistoryForm::btnResetClick() {
    DBChart1->restoreZoom();
}

void THistoryForm::DBChart1MouseMove(QMouseEvent* event) {
    double x = 0;
    double y = 0;
    if (!DBChart1->valueAt(event->position(), &x, &y))
        return;
    // While the chart shows no day, history::readout works on a static empty day. When it returns
    // no result, the readouts keep their previous texts.
    static const HistoryDay empty;
    const HistoryDay* day = DBChart1->day();
    const auto r = history::readout(x, y, day ? *day : empty, texts_, QLocale::system());
    if (!r)
        return;
    labTime->setText(r->time);
    labVes->setText(r->weight);
}

void THistoryForm::btnPrintClick() {
    // A printer supplied in printer_ is preferred. Otherwise the form makes its own once and
    // reuses it, so its settings carry over between prints.
    QPrinter* printer = printer_;
    if (!printer) {
        if (!ownPrinter_)
            ownPrinter_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = ownPrinter_.get();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool ok =
        printHistoryChart(DBChart1, printer,
                          HistoryFooter::make(texts_, QDateTime::currentDateTime()), main_, &error);
    // The cursor is restored before any error box, so the box does not show a wait cursor.
    QApplication::restoreOverrideCursor();
    if (!ok)
        showError(error);
}

void THistoryForm::btnCloseClick() {
    close();
}

void THistoryForm::closeEvent(QCloseEvent* event) {
    DBChart1->clearDay();
    // Signals are blocked so that clearing the list does not run DateEdit1Change.
    ComboBox1->blockSignals(true);
    ComboBox1->clear();
    ComboBox1->blockSignals(false);
    event->accept();
}

void THistoryForm::showError(const QString& text) {
    // The same box as the protocol's and the journal's missing day.
    ViewHooks::defaults().message(this, main_.lngError, text);
}
