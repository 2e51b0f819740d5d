/*
 * Builds the read-only record grid: rows are picked whole and one at a time, the header is drawn
 * on the given title colour, and each column is either stretched or sized to its text. The
 * constructor stretches every section. applyColumnModes then sets each existing column from the
 * fitted list. Both setModel and setFittedColumns call it, so the modes hold whichever of the two
 * is called last.
 */
#include "ViewGrid.h"

#include <QHeaderView>

ViewGrid::ViewGrid(const QColor& titleColour, QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("DBGrid"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setFixedWidth(12);
    QHeaderView* head = horizontalHeader();
    head->setSectionResizeMode(QHeaderView::Stretch);
    head->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    // Two text lines plus padding, so that the word-wrapped, centred titles can take a second
    // line.
    head->setFixedHeight(2 * fontMetrics().height() + 8);
    head->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: %1; "
                                       "border: 1px solid #808080; padding: 2px; }")
                            .arg(titleColour.name()));
}

void ViewGrid::setFittedColumns(const QList<int>& columns) {
    fitted_ = columns;
    applyColumnModes();
}

void ViewGrid::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    applyColumnModes();
}

// Only columns the header already has are set, so this is a no-op before a model is attached.
void ViewGrid::applyColumnModes() {
    QHeaderView* head = horizontalHeader();
    for (int c = 0; c < head->count(); ++c)
        head->setSectionResizeMode(c, fitted_.contains(c) ? QHeaderView::ResizeToContents
                                                          : QHeaderView::Stretch);
}
