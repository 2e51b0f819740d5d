/*
 * Shows the alarm states as a four-column table and lets the operator acknowledge them. The
 * constructor builds the widgets, starts a 500 ms timer and loads the language, which fills the
 * table for the first time. Each tick compares the states' revision with the one last shown and
 * rebuilds the rows only when they differ. fill keeps rowIds_ in step with the rows, so the
 * selection and both acknowledge paths can map rows back to alarm ids. Each acknowledge path
 * reports the ids that changed to the Acknowledged callback, then refills.
 */
#include "ActiveAlarmsUnit.h"

#include "AlarmStates.h"
#include "Fonts.h"
#include "MainTexts.h"
#include "PrivateProfile.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// An invalid QDateTime gives an empty string, so its cell stays blank.
QString moment(const QDateTime& t) {
    return t.isValid() ? t.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QString();
}
} // namespace

// Built once on first use and returned by reference, so every row shares the same colour object.
const QColor& TActiveAlarmsForm::activeColour() {
    static const QColor c(0xFF, 0x00, 0x00);
    return c;
}

// Dark red for rows whose alarm has cleared but is not yet acknowledged; also built once.
const QColor& TActiveAlarmsForm::clearedColour() {
    static const QColor c(0x80, 0x00, 0x00);
    return c;
}

TActiveAlarmsForm::TActiveAlarmsForm(AlarmStates& states, const QString& langFilePath,
                                     Acknowledged acknowledged, QWidget* parent)
    : QWidget(parent), states_(states), acknowledged_(std::move(acknowledged)) {
    setObjectName(QStringLiteral("ActiveAlarmsForm"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    labName = new QLabel(this);
    labName->setObjectName(QStringLiteral("labName"));
    QFont bold = labName->font();
    bold.setBold(true);
    labName->setFont(designFont(bold));
    column->addWidget(labName);

    // Starts with zero rows and four columns (came, cleared, text, state), and fill sets the row
    // count. With edit triggers off the cells are read-only, and selection takes whole rows,
    // several at once.
    grdAlarms = new QTableWidget(0, 4, this);
    grdAlarms->setObjectName(QStringLiteral("grdAlarms"));
    grdAlarms->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdAlarms->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdAlarms->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdAlarms->verticalHeader()->hide();
    grdAlarms->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grdAlarms->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Only the text column stretches; the other three take the width of their contents.
    grdAlarms->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    grdAlarms->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    column->addWidget(grdAlarms, 1);

    auto* buttons = new QHBoxLayout;
    btnAck = new QPushButton(this);
    btnAck->setObjectName(QStringLiteral("btnAck"));
    btnAckAll = new QPushButton(this);
    btnAckAll->setObjectName(QStringLiteral("btnAckAll"));
    btnClose = new QPushButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnAck);
    buttons->addWidget(btnAckAll);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    column->addLayout(buttons);
    connect(btnAck, &QPushButton::clicked, this, &TActiveAlarmsForm::btnAckClick);
    connect(btnAckAll, &QPushButton::clicked, this, &TActiveAlarmsForm::btnAckAllClick);
    connect(btnClose, &QPushButton::clicked, this, [this] {
        // Closes the frame that holds the window inside the main window, or the window itself.
        (parentWidget() && parentWidget()->inherits("QMdiSubWindow") ? parentWidget() : this)
            ->close();
    });
    // Space acknowledges the selected rows wherever the focus is in the window.
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    space->setContext(Qt::WidgetWithChildrenShortcut);
    connect(space, &QShortcut::activated, this, &TActiveAlarmsForm::btnAckClick);

    RefreshTimer = new QTimer(this);
    RefreshTimer->setObjectName(QStringLiteral("RefreshTimer"));
    // Polling every 500 ms costs little, because RefreshTimerTimer rebuilds only when the revision
    // has changed.
    RefreshTimer->setInterval(500);
    connect(RefreshTimer, &QTimer::timeout, this, &TActiveAlarmsForm::RefreshTimerTimer);
    RefreshTimer->start();

    // Sets the texts and fills the table for the first time.
    LoadLanguage(langFilePath);
}

void TActiveAlarmsForm::LoadLanguage(const QString& langFilePath) {
    const PrivateProfile file(langFilePath);
    // An empty path takes the built-in defaults for both text sets instead of reading the file.
    texts_ = langFilePath.isEmpty() ? AlarmTexts::defaults() : AlarmTexts::load(file);
    main_ = langFilePath.isEmpty() ? MainTexts::defaults() : MainTexts::load(file);
    setWindowTitle(texts_.ActiveAlarmsForm);
    labName->setText(texts_.ActiveAlarmsForm);
    grdAlarms->setHorizontalHeaderLabels(
        {texts_.colCame, texts_.colCleared, texts_.colText, texts_.colState});
    btnAck->setText(texts_.btnAck);
    btnAckAll->setText(texts_.btnAckAll);
    btnClose->setText(texts_.btnClose);
    shown_ = ~std::uint64_t(0); // the rows' texts too
    fill();
}

void TActiveAlarmsForm::RefreshTimerTimer() {
    // An equal revision means nothing changed since the last fill, so the rows and the selection
    // are left as they are.
    if (states_.revision() != shown_)
        fill();
}

void TActiveAlarmsForm::fill() {
    // Taken before the list is read, so a change that arrives after this point leaves the revision
    // different and is picked up on the next tick.
    shown_ = states_.revision();
    // The selection follows the alarms, not the row numbers.
    std::vector<int> selected;
    // rowIds_[r] is the id shown in row r by the previous fill; rows beyond it are skipped.
    for (const QModelIndex& i : grdAlarms->selectionModel()->selectedRows())
        if (i.row() < int(rowIds_.size()))
            selected.push_back(rowIds_[std::size_t(i.row())]);
    const std::vector<AlarmEntry> list = states_.list();
    // setRowCount adds or drops rows; every cell is then replaced by a new item, which the table
    // takes ownership of.
    grdAlarms->setRowCount(int(list.size()));
    rowIds_.clear();
    // Cleared only after the selected ids are saved; rows whose id was selected are selected again
    // below. For example, if id 7 sat selected in row 0 and a new alarm is now listed above it, 7
    // moves to row 1 and row 1 is selected.
    grdAlarms->clearSelection();
    for (int r = 0; r < int(list.size()); ++r) {
        const AlarmEntry& e = list[std::size_t(r)];
        rowIds_.push_back(e.id);
        // Any state other than the two unacknowledged ones counts as acknowledged and is shown in
        // black.
        const QString state = e.state == AlarmState::ActiveUnacknowledged    ? texts_.stActive
                              : e.state == AlarmState::ClearedUnacknowledged ? texts_.stCleared
                                                                             : texts_.stAcked;
        const QColor colour = e.state == AlarmState::ActiveUnacknowledged    ? activeColour()
                              : e.state == AlarmState::ClearedUnacknowledged ? clearedColour()
                                                                             : QColor(Qt::black);
        // The alarm's text comes from AlarmStates::text in the window's language, held in main_.
        const QString cells[4] = {moment(e.came), moment(e.cleared), AlarmStates::text(e.id, main_),
                                  state};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setForeground(colour);
            grdAlarms->setItem(r, c, item);
        }
        if (std::find(selected.begin(), selected.end(), e.id) != selected.end())
            grdAlarms->selectRow(r);
    }
}

void TActiveAlarmsForm::btnAckClick() {
    // Selected rows are mapped to alarm ids through rowIds_ as the last fill left it.
    std::vector<int> ids;
    for (const QModelIndex& i : grdAlarms->selectionModel()->selectedRows())
        if (i.row() < int(rowIds_.size()))
            ids.push_back(rowIds_[std::size_t(i.row())]);
    const QDateTime now = QDateTime::currentDateTime();
    std::vector<int> done;
    for (int id : ids)
        if (states_.acknowledge(id, now, texts_.lngOperator))
            done.push_back(id);
    // The callback is optional: it runs only when one is set and at least one alarm changed.
    if (!done.empty() && acknowledged_)
        acknowledged_(done);
    // Refills at once, so the colours change without waiting for the next tick.
    fill();
}

void TActiveAlarmsForm::btnAckAllClick() {
    // acknowledgeAll returns the ids it changed; they are reported the same way as for the
    // selected rows.
    const std::vector<int> done =
        states_.acknowledgeAll(QDateTime::currentDateTime(), texts_.lngOperator);
    if (!done.empty() && acknowledged_)
        acknowledged_(done);
    fill();
}
