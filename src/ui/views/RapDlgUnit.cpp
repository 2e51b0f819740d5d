/*
 * Builds the shift report's dialog and runs the report from it. The constructor creates the
 * widgets and lays them out, then loads the language file, which names the widgets and fills
 * main_. The dialog opens on today's date with the first shift chosen. runShiftReport shows the
 * dialog through the hooks, and nothing more happens unless it ends with OK. It then collects the
 * chosen shift's records and reports a missing day or a read error in a message box. Otherwise it
 * builds the whole report in memory and shows it in a preview. btnOpenClick opens an empty preview
 * and ends the dialog with Cancel, so runShiftReport builds nothing after it.
 */
#include "RapDlgUnit.h"

#include "CalendarDateEdit.h"
#include "DayTables.h"
#include "Fonts.h"
#include "MainTexts.h"
#include "PreviewUnit.h"
#include "PrivateProfile.h"
#include "ReportPainter.h"
#include "StationReports.h"
#include "ViewHooks.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// The window has a fixed size, and its texts are set only after LoadLanguage has run, so every
// widget must exist before that call.
TRapDlgForm::TRapDlgForm(const QString& langFilePath, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RapDlgForm"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(268, 173);

    labName = new QLabel(this);
    labName->setObjectName(QStringLiteral("labName"));
    labData = new QLabel(this);
    labData->setObjectName(QStringLiteral("labData"));
    DateEdit1 = new CalendarDateEdit(this);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setFixedWidth(153);
    QFont bold = DateEdit1->font();
    bold.setBold(true);
    bold.setPixelSize(13);
    DateEdit1->setFont(designFont(bold));
    labSmena = new QLabel(this);
    labSmena->setObjectName(QStringLiteral("labSmena"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFixedWidth(153);
    ComboBox1->setMaxVisibleItems(3);
    btnOpen = new QPushButton(this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnOpen->setFixedWidth(221);
    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* grid = new QGridLayout;
    grid->addWidget(labData, 0, 0);
    grid->addWidget(DateEdit1, 0, 1);
    grid->addWidget(labSmena, 1, 0);
    grid->addWidget(ComboBox1, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 12, 8);
    column->setSpacing(4);
    column->addWidget(labName, 0, Qt::AlignHCenter);
    column->addLayout(grid);
    column->addWidget(btnOpen, 0, Qt::AlignHCenter);
    column->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject); // Escape also cancels
    connect(btnOpen, &QPushButton::clicked, this, &TRapDlgForm::btnOpenClick);

    // LoadLanguage both sets the widget captions and fills main_. The report name and the three
    // shift names below are read from main_, so they must come after this call.
    LoadLanguage(langFilePath);
    labName->setText(main_.lngRapName);
    DateEdit1->setDate(QDate::currentDate());
    ComboBox1->addItems({main_.lngSmena1, main_.lngSmena2, main_.lngSmena3});
    ComboBox1->setCurrentIndex(0);
    btnOK->setFocus();
    // Centres the fixed 268 by 173 rectangle in the screen's available area, leaving out taskbars.
    // Without a screen the dialog stays where Qt placed it.
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TRapDlgForm::LoadLanguage(const QString& langFilePath) {
    const PrivateProfile file(langFilePath);
    const views::RapDlgTexts t = views::RapDlgTexts::load(file);
    main_ = MainTexts::load(file);
    setWindowTitle(t.RapDlgForm);
    btnOK->setText(t.btnOK);
    btnCancel->setText(t.btnCancel);
    btnOpen->setText(t.btnOpen);
    labData->setText(t.labData);
    labSmena->setText(t.labSmena);
}

// The preview lives only inside the inner block, so it is destroyed before reject() ends the
// dialog. The Cancel result makes runShiftReport return without collecting or building anything.
void TRapDlgForm::btnOpenClick() {
    {
        TPreviewForm preview(this);
        preview.hooks = hooks;
        preview.setMainTexts(main_);
        preview.setWindowTitle(main_.lngPreview);
        preview.setReport(report::PreparedReport::blank());
        hooks.showPreview(&preview);
    }
    reject();
}

void runShiftReport(const QString& workDir, const QString& langFilePath, QWidget* parent,
                    const ViewHooks& hooks) {
    // The dialog is local, so its date and shift can still be read after runDialog returns.
    TRapDlgForm dialog(langFilePath, parent);
    dialog.hooks = hooks;
    if (hooks.runDialog(&dialog) != QDialog::Accepted)
        return;
    const QDate date = dialog.DateEdit1->date();
    // The combo index 0, 1 or 2 goes to collectShift as it is. exportReport passes its shift
    // number 1 to 3 minus one to reach the same range.
    const int shift = dialog.ComboBox1->currentIndex();
    const MainTexts& main = dialog.mainTexts();
    report::MemTable records;
    QString error;
    switch (views::collectShift(workDir, date, shift, main, &records, &error)) {
    case views::ShiftResult::MissingDay:
        hooks.message(parent, main.lngError,
                      views::absentMessage(main.lngRapName, views::dateText(date), main));
        return;
    case views::ShiftResult::ReadError:
        hooks.message(parent, main.lngError, error);
        return;
    case views::ShiftResult::Ok:
        break;
    }
    TPreviewForm preview(parent);
    preview.hooks = hooks;
    preview.setMainTexts(main);
    preview.setWindowTitle(main.lngPreview);
    report::Variables vars = views::shiftVariables(main, dialog.DateEdit1->text(), shift);
    views::addPageTexts(&vars, main.lngPageOf, main.lngPrinted, QDateTime::currentDateTime());
    // The whole report is built here with wrappedHeight measuring stretching cells. The PDF export
    // lays out the same template page by page instead.
    preview.setReport(report::build(views::shiftTemplate(), records, vars, &report::wrappedHeight));
    hooks.showPreview(&preview);
}
