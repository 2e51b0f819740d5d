/*
 * Shows one day's dosing records in a read-only grid with an optional time window. Picking a date
 * reads that day's dosing file into day_. The radio buttons and the four spin boxes either switch
 * the window off or edit it, and each change calls refilter. refilter gives the model
 * shownRecords: the day, cut to window_ when the filter is on, with dosing modes in the window's
 * language. Printing builds its report from those same records and shows it in a TPreviewForm.
 */
#include "ProtocolUnit.h"

#include "CalendarDateEdit.h"
#include "DailyTables.h"
#include "DayTables.h"
#include "MainTexts.h"
#include "PreviewUnit.h"
#include "PrivateProfile.h"
#include "RecordTableModel.h"
#include "ReportPainter.h"
#include "ViewGrid.h"
#include "ViewHooks.h"
#include "ViewWidgets.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TProtocolForm::TProtocolForm(const QString& workDir, const QString& langFilePath, QWidget* parent)
    : QWidget(parent), workDir_(workDir) {
    setObjectName(QStringLiteral("ProtocolForm"));
    // Closing the form deletes it, which also deletes the model and grid it parents.
    setAttribute(Qt::WA_DeleteOnClose);

    btnClose = new QPushButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // The shared top strip supplies the caption label and the date edit and carries the close
    // button.
    const views::DayStrip day = views::makeDayStrip(this, QColor(0x00, 0x80, 0x40), {btnClose});
    QWidget* top = day.widget;
    labName = day.labName;
    DateEdit1 = day.DateEdit1;

    auto* strip = new QWidget(this);
    strip->setFixedHeight(42);
    rbAll = new QRadioButton(strip);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbWith = new QRadioButton(strip);
    rbWith->setObjectName(QStringLiteral("rbWith"));
    rbTo = new QLabel(strip);
    rbTo->setObjectName(QStringLiteral("rbTo"));
    // Spin1 and Spin2 set the window's start hour and minute, and Spin3 and Spin4 set its end. The
    // handlers below write them into window_.
    Spin1 = new views::ButtonSpinBox(0, 23, 0, strip);
    Spin1->setObjectName(QStringLiteral("Spin1"));
    Spin2 = new views::ButtonSpinBox(0, 59, 0, strip);
    Spin2->setObjectName(QStringLiteral("Spin2"));
    Spin3 = new views::ButtonSpinBox(0, 24, 24, strip);
    Spin3->setObjectName(QStringLiteral("Spin3"));
    Spin4 = new views::ButtonSpinBox(0, 59, 0, strip);
    Spin4->setObjectName(QStringLiteral("Spin4"));
    btnPrint = new QPushButton(strip);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnOpen = new QPushButton(strip);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(rbAll);
    row->addSpacing(16);
    row->addWidget(rbWith);
    row->addWidget(Spin1);
    row->addWidget(new QLabel(QStringLiteral(":"), strip));
    row->addWidget(Spin2);
    row->addWidget(rbTo);
    row->addWidget(Spin3);
    row->addWidget(new QLabel(QStringLiteral(":"), strip));
    row->addWidget(Spin4);
    row->addStretch(1);
    row->addWidget(btnPrint);
    row->addWidget(btnOpen);
    // The form starts on the whole day, so the window's spin boxes stay disabled until rbWith is
    // chosen.
    rbAll->setChecked(true);
    for (QSpinBox* s : {Spin1, Spin2, Spin3, Spin4})
        s->setEnabled(false);

    DBGrid = new ViewGrid(QColor(0xD7, 0xFF, 0xD7), this);
    // Columns 0 and 1 are TIME and DAT in the model that LoadLanguage builds.
    DBGrid->setFittedColumns({0, 1}); // time and date

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(top);
    column->addWidget(strip);
    column->addWidget(DBGrid, 1);

    connect(DateEdit1, &QDateEdit::dateChanged, this, &TProtocolForm::DateEdit1Change);
    connect(rbAll, &QRadioButton::clicked, this, &TProtocolForm::rbAllClick);
    connect(rbWith, &QRadioButton::clicked, this, &TProtocolForm::rbWithClick);
    connect(Spin1, &QSpinBox::valueChanged, this, &TProtocolForm::Spin1Change);
    connect(Spin2, &QSpinBox::valueChanged, this, &TProtocolForm::Spin2Change);
    connect(Spin3, &QSpinBox::valueChanged, this, &TProtocolForm::Spin3Change);
    connect(Spin4, &QSpinBox::valueChanged, this, &TProtocolForm::Spin4Change);
    connect(btnPrint, &QPushButton::clicked, this, &TProtocolForm::btnPrintClick);
    connect(btnOpen, &QPushButton::clicked, this, &TProtocolForm::btnOpenClick);
    connect(btnClose, &QPushButton::clicked, this, &TProtocolForm::btnCloseClick);

    // FormCreate: the whole day, then the texts.
    window_ = TimeWindow::wholeDay();
    LoadLanguage(langFilePath);
}

// Can be called again to switch language. Each call deletes the model and builds a new one whose
// column titles come from the file, so the grid, the report headings and the mode words all follow
// the new texts. refilter then refills the new model from day_.
void TProtocolForm::LoadLanguage(const QString& langFilePath) {
    const PrivateProfile file(langFilePath);
    texts_ = views::ProtocolTexts::load(file);
    main_ = MainTexts::load(file);
    setWindowTitle(texts_.ProtocolForm);
    labName->setText(texts_.labName);
    btnClose->setText(texts_.btnClose);
    btnPrint->setText(texts_.btnPrint);
    btnOpen->setText(texts_.btnOpen);
    rbAll->setText(texts_.rbAll);
    rbWith->setText(texts_.rbWith);
    rbTo->setText(texts_.rbTo);
    delete ViewDS;
    ViewDS = new RecordTableModel({{QStringLiteral("TIME"), texts_.colTime, Qt::AlignHCenter},
                                   {QStringLiteral("DAT"), texts_.colDate, Qt::AlignHCenter},
                                   {QStringLiteral("DOZATOR"), texts_.colDozator, Qt::AlignLeft},
                                   {QStringLiteral("COD_MAT"), texts_.colKodMat, Qt::AlignLeft},
                                   {QStringLiteral("SKOR_ZAD"), texts_.colSkorZad, Qt::AlignLeft},
                                   {QStringLiteral("VES"), texts_.colVes, Qt::AlignLeft},
                                   {QStringLiteral("REG_DOZ"), texts_.colRegim, Qt::AlignLeft}},
                                  this);
    DBGrid->setModel(ViewDS);
    refilter();
}

// Returns an empty table while no day is open, so the grid and the report are both empty then.
report::MemTable TProtocolForm::shownRecords() const {
    if (!open_)
        return {};
    // The dosing mode in the words of the language; the table keeps the stored ones.
    return views::withModeWords(filterOn_ ? views::filtered(day_, window_) : day_, main_);
}

void TProtocolForm::refilter() {
    // Does nothing until LoadLanguage has created the model.
    if (ViewDS)
        ViewDS->setRecords(shownRecords());
}

void TProtocolForm::closeTable() {
    open_ = false;
    day_ = {};
    refilter();
}

// A blank date is ignored. The old day is closed before the new one is read, so a missing or
// unreadable file leaves an empty grid instead of the previous day. A missing file produces the
// absent-day message, and a read failure shows the reader's own error.
void TProtocolForm::DateEdit1Change() {
    if (DateEdit1->isBlank())
        return;
    const QDate date = DateEdit1->date();
    const QString path = daily::fileName(workDir_, daily::kDosing, date);
    closeTable();
    if (!QFileInfo(path).isFile()) {
        hooks.message(this, main_.lngError,
                      views::absentMessage(labName->text(), views::dateText(date), main_));
        return;
    }
    QString error;
    report::MemTable table;
    if (!views::readDosing(path, main_, &table, &error)) {
        hooks.message(this, main_.lngError, error);
        return;
    }
    day_ = std::move(table);
    open_ = true;
    refilter();
}

void TProtocolForm::rbAllClick() {
    rbAll->setChecked(true);
    filterOn_ = false;
    // The spin boxes are enabled only while the filter is on. Their values are kept, so switching
    // back restores the same window.
    for (QSpinBox* s : {Spin1, Spin2, Spin3, Spin4})
        s->setEnabled(false);
    refilter();
}

void TProtocolForm::rbWithClick() {
    rbWith->setChecked(true);
    filterOn_ = true;
    for (QSpinBox* s : {Spin1, Spin2, Spin3, Spin4})
        s->setEnabled(true);
    refilter();
}

void TProtocolForm::Spin1Change() {
    window_.fromHour = Spin1->value();
    refilter();
}

void TProtocolForm::Spin2Change() {
    window_.fromMinute = Spin2->value();
    refilter();
}

// The end is always set from both the hour and the minute together, which is why Spin4Change
// reuses this handler. The start, by contrast, is set one field at a time.
void TProtocolForm::Spin3Change() {
    window_.setEnd(Spin3->value(), Spin4->value());
    refilter();
}

void TProtocolForm::Spin4Change() {
    Spin3Change();
}

// Built from shownRecords, so the printout matches the grid, filter included. The headings reuse
// the model's column titles and the date as the edit shows it, and the page texts carry the moment
// of building.
report::PreparedReport TProtocolForm::buildReport() const {
    report::Variables vars =
        views::protocolVariables(labName->text(), DateEdit1->text(), ViewDS->titles());
    views::addPageTexts(&vars, texts_.lngPageOf, texts_.lngPrinted, QDateTime::currentDateTime());
    return report::build(views::protocolTemplate(), shownRecords(), vars, &report::wrappedHeight);
}

void TProtocolForm::btnPrintClick() {
    // Printing needs an open day. Otherwise the "not chosen" message is shown and no preview
    // opens.
    if (!open_) {
        hooks.message(this, main_.lngError, texts_.lngNotChose);
        return;
    }
    // The preview lives on the stack and gets this form's hooks and message texts, so tests record
    // its dialogs too. After it returns, the grid goes back to its top row.
    TPreviewForm preview(this);
    preview.hooks = hooks;
    preview.setMainTexts(main_);
    preview.setWindowTitle(main_.lngPreview);
    preview.setReport(buildReport());
    hooks.showPreview(&preview);
    DBGrid->scrollToTop();
    if (ViewDS->rowCount() > 0)
        DBGrid->selectRow(0);
}

// Opens the preview on a blank report so a saved protocol can be loaded, and it needs no open day.
void TProtocolForm::btnOpenClick() {
    TPreviewForm preview(this);
    preview.hooks = hooks;
    preview.setMainTexts(main_);
    preview.setWindowTitle(main_.lngPreview);
    preview.setReport(report::PreparedReport::blank());
    hooks.showPreview(&preview);
}

void TProtocolForm::btnCloseClick() {
    // Inside an MDI area the sub-window is closed, which takes the form with it; otherwise the
    // form closes itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}
