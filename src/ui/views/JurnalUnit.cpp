/*
 * Shows one day's journal in a grid and prints it. Picking a date in the day strip reads that
 * day's journal file into JurDS, the model the grid shows, and open_ records whether a day is
 * loaded, which gates printing. LoadLanguage rebuilds the model with the new column titles but
 * keeps the rows already read. btnPrintClick turns those rows into a report shown through
 * hooks.showPreview, and rows are coloured by their CODZ value.
 */
#include "JurnalUnit.h"

#include "CalendarDateEdit.h"
#include "Colours.h"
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
#include <QVBoxLayout>

TJurnalForm::TJurnalForm(const QString& workDir, const QString& langFilePath, QWidget* parent)
    : QWidget(parent), workDir_(workDir) {
    setObjectName(QStringLiteral("JurnalForm"));
    setAttribute(Qt::WA_DeleteOnClose);

    btnPrint = new QPushButton(this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnClose = new QPushButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    const views::DayStrip day =
        views::makeDayStrip(this, QColor(0x00, 0x80, 0xC0), {btnPrint, btnClose});
    QWidget* top = day.widget;
    labName = day.labName;
    DateEdit1 = day.DateEdit1;

    DBGrid = new ViewGrid(QColor(0xB3, 0xE7, 0xFF), this);
    DBGrid->setFittedColumns({0, 1}); // time and date
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(top);
    column->addWidget(DBGrid, 1);

    connect(DateEdit1, &CalendarDateEdit::dateAccepted, this, &TJurnalForm::DateEdit1AcceptDate);
    connect(btnPrint, &QPushButton::clicked, this, &TJurnalForm::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, &TJurnalForm::btnCloseClick);
    LoadLanguage(langFilePath);
}

void TJurnalForm::LoadLanguage(const QString& langFilePath) {
    const PrivateProfile file(langFilePath);
    texts_ = views::JurnalTexts::load(file);
    main_ = MainTexts::load(file);
    setWindowTitle(texts_.JurnalForm);
    labName->setText(texts_.labName);
    btnClose->setText(texts_.btnClose);
    btnPrint->setText(texts_.btnPrint);
    // The rows are moved out of the old model before it is deleted, so a language change keeps a
    // loaded day; while JurDS is null an empty table is kept.
    report::MemTable kept = JurDS ? JurDS->records() : report::MemTable();
    delete JurDS;
    JurDS = new RecordTableModel({{QStringLiteral("TIME"), texts_.colTime, Qt::AlignHCenter},
                                  {QStringLiteral("DAT"), texts_.colDate, Qt::AlignHCenter},
                                  {QStringLiteral("REC_STR"), texts_.colEvent, Qt::AlignLeft}},
                                 this);
    JurDS->setRowColour(&TJurnalForm::rowColour);
    JurDS->setRecords(std::move(kept));
    DBGrid->setModel(JurDS);
}

// CODZ is trimmed first, so " 1" is also red; any value other than 1 or 2 gives an invalid QColor.
QColor TJurnalForm::rowColour(const report::MemTable& records, int row) {
    const QString code = records.value(row, QStringLiteral("CODZ")).trimmed();
    if (code == QLatin1String("1"))
        return QColor(colours::kRed);
    if (code == QLatin1String("2"))
        return QColor(colours::kBlue);
    return {};
}

void TJurnalForm::DateEdit1AcceptDate(const QDate& date) {
    const QString path = daily::fileName(workDir_, daily::kJournal, date);
    // open_, the rows and shownDate_ change before the file is checked, so after a missing or
    // unreadable file the grid is empty, printing is refused and shownDate_ already holds the new
    // date.
    open_ = false;
    JurDS->clear();
    shownDate_ = date;
    if (!QFileInfo(path).isFile()) {
        hooks.message(this, main_.lngError,
                      views::absentMessage(labName->text(), views::dateText(date), main_));
        return;
    }
    QString error;
    report::MemTable table;
    if (!views::readJournal(path, main_, &table, &error)) {
        hooks.message(this, main_.lngError, error);
        return;
    }
    JurDS->setRecords(std::move(table));
    open_ = true;
}

report::PreparedReport TJurnalForm::buildReport() const {
    report::Variables vars =
        views::journalVariables(labName->text(), views::dateText(shownDate_), JurDS->titles());
    views::addPageTexts(&vars, texts_.lngPageOf, texts_.lngPrinted, QDateTime::currentDateTime());
    // When no day is open the report gets an empty table, with the title, date and column titles
    // still filled.
    return report::build(views::journalTemplate(), open_ ? JurDS->records() : report::MemTable(),
                         vars, &report::wrappedHeight);
}

void TJurnalForm::btnPrintClick() {
    if (!open_) {
        hooks.message(this, main_.lngError, texts_.lngNotChose);
        return;
    }
    // The preview lives on the stack, so hooks.showPreview must be done with it before this method
    // returns; afterwards the grid goes back to the top and selects the first row if there is one.
    TPreviewForm preview(this);
    preview.hooks = hooks;
    preview.setMainTexts(main_);
    preview.setWindowTitle(main_.lngPreview);
    preview.setReport(buildReport());
    hooks.showPreview(&preview);
    DBGrid->scrollToTop();
    if (JurDS->rowCount() > 0)
        DBGrid->selectRow(0);
}

void TJurnalForm::btnCloseClick() {
    // Inside a QMdiSubWindow the frame is closed rather than just this widget; otherwise the form
    // closes itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}
