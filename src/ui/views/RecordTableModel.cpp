/*
 * Shows a MemTable of records as a flat, read-only table whose columns are fixed when the model is
 * constructed. Each column names the field it reads, its header title and its horizontal
 * alignment. setRecords swaps in a whole new table under a model reset. data() answers text,
 * alignment and an optional per-row colour that a callback computes on each request.
 */
#include "RecordTableModel.h"

RecordTableModel::RecordTableModel(std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

// The reset brackets the swap, so attached views drop every cached row and column count before the
// new table is in place.
void RecordTableModel::setRecords(report::MemTable records) {
    beginResetModel();
    records_ = std::move(records);
    endResetModel();
}

QStringList RecordTableModel::titles() const {
    QStringList t;
    for (const Column& c : columns_)
        t << c.title;
    return t;
}

void RecordTableModel::setRowColour(std::function<QColor(const report::MemTable&, int)> colour) {
    colour_ = std::move(colour);
}

// A valid parent means a child of some cell; the table is flat, so such children have no rows or
// columns.
int RecordTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(records_.rows.size());
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes beyond the current table, for example one left over from before a setRecords
    // with fewer rows.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const Column& c = columns_[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return records_.value(index.row(), c.field);
    case Qt::TextAlignmentRole:
        // The column's horizontal alignment is always combined with vertical centring.
        return QVariant::fromValue(c.alignment | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // No callback, or a callback that returns an invalid colour, leaves the view's default
        // text colour.
        if (colour_) {
            const QColor colour = colour_(records_, index.row());
            if (colour.isValid())
                return colour;
        }
        return {};
    default:
        return {};
    }
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QString(); // the row indicator column carries no numbers
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return columns_[size_t(section)].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}
