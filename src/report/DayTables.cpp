/*
 * Reads the daily dosing and journal DBF tables into text rows and gathers the records of one
 * working shift. scanTable drives DbfReader::scan block by block, resolves the wanted field names
 * to column indices on the first block, and passes every block to a visitor. readTable is such a
 * visitor. It turns each record not marked deleted into a row of text, with one ColumnTexts per
 * column sharing repeated values. collectShift reads one or two days' tables through readDosing,
 * keeps the records inside each part's time window, and sorts the result stably by COD_MAT.
 */
#include "DayTables.h"

#include "DailyTables.h"
#include "DateText.h"
#include "DbfTable.h"
#include "MainTexts.h"

#include <QFileInfo>
#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <string_view>

namespace views {

QString dateText(const QDate& date) {
    return stationDate(date);
}

QString unreadableMessage(const QString& path, const MainTexts& texts) {
    const QString name = QFileInfo(path).fileName();
    // checkTable separates a file that is not a table from one that failed to read; only the file
    // name, not the path, follows the text.
    return (dbf::checkTable(path) == dbf::TableCheck::NotATable ? texts.lngBadTable
                                                                : texts.lngReadError) +
           QLatin1Char(' ') + name;
}

QString missingFieldMessage(const QString& path, const QString& field, const MainTexts& texts) {
    return texts.lngNoField + QLatin1Char(' ') + field + QStringLiteral(": ") +
           QFileInfo(path).fileName();
}

bool scanTable(const QString& path, const std::vector<QByteArray>& names, const MainTexts& texts,
               const TableVisit& visit, QString* error) {
    std::vector<int> columns;
    QString missing;
    const auto block = [&](const DbfReader& reader, int first, int end) {
        // Columns are resolved once, on the block that starts at record 0, and the same indices
        // serve every later block. A missing name stops the lookup, and the non-empty missing
        // blocks every visit.
        if (first == 0) {
            for (const QByteArray& name : names) {
                columns.push_back(reader.fieldIndex(name.constData()));
                if (columns.back() < 0) {
                    missing = QString::fromLatin1(name);
                    return;
                }
            }
        }
        if (missing.isEmpty())
            visit(reader, first, end, columns);
    };
    DbfReader reader;
    // A scan failure is reported before a missing field; a missing field does not fail the scan
    // itself.
    if (!reader.scan(path, block, nullptr)) {
        if (error)
            *error = unreadableMessage(path, texts);
        return false;
    }
    if (!missing.isEmpty()) {
        if (error)
            *error = missingFieldMessage(path, missing, texts);
        return false;
    }
    return true;
}

namespace {

// The texts of one column read so far: most columns of a day's table repeat a handful of
// values (the date, the doser, the material, the mode) in every record, which then share one
// text instead of each record holding a copy. A column that turns out to hold many different
// values (the times, the weights) stops being looked up.
class ColumnTexts {
public:
    // make builds the text only for raw bytes not seen before; once full_ is set, every call goes
    // straight to make.
    template <typename Make> QString of(QByteArrayView raw, const Make& make) {
        if (full_)
            return make();
        // The transparent std::less<> lets the map be searched with a string_view without building
        // a std::string.
        const std::string_view key(raw.data(), size_t(raw.size()));
        const auto it = seen_.find(key);
        if (it != seen_.end())
            return it->second;
        QString text = make();
        // Worked case: after 256 distinct values, the 257th sets full_; the map is cleared to free
        // it, and that value is not stored.
        if (seen_.size() == kMost) {
            full_ = true;
            seen_.clear();
        } else {
            seen_.emplace(std::string(key), text);
        }
        return text;
    }

private:
    static constexpr size_t kMost = 256;
    std::map<std::string, QString, std::less<>> seen_;
    bool full_ = false;
};

bool readTable(const QString& path, const std::vector<QByteArray>& names, const MainTexts& texts,
               report::MemTable* out, QString* error) {
    report::MemTable table;
    for (const QByteArray& name : names)
        table.fields << QString::fromLatin1(name);
    std::vector<ColumnTexts> seen(names.size());
    const auto visit = [&](const DbfReader& reader, int first, int end,
                           const std::vector<int>& cols) {
        if (first == 0)
            table.rows.reserve(size_t(reader.recordCount()));
        for (int r = first; r < end; ++r) {
            if (reader.deleted(r))
                continue;
            QStringList row;
            row.reserve(qsizetype(cols.size()));
            for (size_t c = 0; c < cols.size(); ++c) {
                const int col = cols[c];
                // The cache key is the raw field bytes, so equal bytes give the same text whatever
                // the field type.
                row << seen[c].of(reader.raw(r, col), [&] {
                    switch (reader.fields()[size_t(col)].type) {
                    case 'N':
                        return QString::number(reader.number(r, col));
                    case 'D': {
                        const QDate d = reader.date(r, col);
                        return d.isValid() ? dateText(d) : QString();
                    }
                    default:
                        return reader.text(r, col);
                    }
                });
            }
            table.rows.push_back(std::move(row));
        }
    };
    // On failure *out is left as it was.
    if (!scanTable(path, names, texts, visit, error))
        return false;
    *out = std::move(table);
    return true;
}

} // namespace

bool readDosing(const QString& path, const MainTexts& texts, report::MemTable* out,
                QString* error) {
    static const std::vector<QByteArray> names = {
        "TIME", "DAT", "HOUR", "MIN", "DOZATOR", "SKOR_ZAD", "COD_MAT", "VES", "REG_DOZ"};
    return readTable(path, names, texts, out, error);
}

bool readJournal(const QString& path, const MainTexts& texts, report::MemTable* out,
                 QString* error) {
    static const std::vector<QByteArray> names = {"TIME", "DAT", "REC_STR", "CODZ"};
    return readTable(path, names, texts, out, error);
}

report::MemTable filtered(const report::MemTable& table, const TimeWindow& window) {
    report::MemTable out;
    out.fields = table.fields;
    const int time = table.fieldIndex(QStringLiteral("TIME"));
    for (const QStringList& row : table.rows) {
        // A table without TIME, or a row too short to hold it, lets no record through.
        if (time >= 0 && time < row.size() && window.accepts(row[time]))
            out.rows.push_back(row);
    }
    return out;
}

std::vector<ShiftPart> shiftParts(int shift) {
    switch (shift) {
    case 0:
        return {{-1, TimeWindow::of(22, 0, 23, 59, 59)}, {0, TimeWindow::of(0, 0, 6, 0, 0)}};
    case 1:
        return {{0, TimeWindow::of(6, 0, 14, 0, 0)}};
    case 2:
        return {{0, TimeWindow::of(14, 0, 22, 0, 0)}};
    // Any shift number but 0, 1 or 2 gets no parts.
    default:
        return {};
    }
}

ShiftResult collectShift(const QString& workDir, const QDate& date, int shift,
                         const MainTexts& texts, report::MemTable* out, QString* error,
                         DayTable dayTable) {
    const QString dayFile = daily::fileName(workDir, daily::kDosing, date);
    // Checked before reading, so a missing required table gives MissingDay rather than ReadError.
    if (dayTable == DayTable::Required && !QFileInfo(dayFile).isFile())
        return ShiftResult::MissingDay;
    report::MemTable all;
    bool first = true;
    for (const ShiftPart& part : shiftParts(shift)) {
        const QString path = daily::fileName(workDir, daily::kDosing, date.addDays(part.dayOffset));
        if ((part.dayOffset != 0 || dayTable == DayTable::MayBeMissing) &&
            !QFileInfo(path).isFile())
            continue;
        report::MemTable day;
        // A read error drops the rows gathered so far, since *out is not assigned.
        if (!readDosing(path, texts, &day, error))
            return ShiftResult::ReadError;
        report::MemTable passing = filtered(day, part.window);
        // Every part comes from readDosing, so the first part's fields serve for all.
        if (first) {
            all.fields = passing.fields;
            first = false;
        }
        for (QStringList& row : passing.rows)
            all.rows.push_back(std::move(row));
    }
    if (first) { // an unknown shift: no records, but the table still has its fields
        // first also stays true when every part's table was absent and skipped.
        all.fields = QStringList{"TIME",     "DAT",     "HOUR", "MIN",    "DOZATOR",
                                 "SKOR_ZAD", "COD_MAT", "VES",  "REG_DOZ"};
    }
    // The comparison is by UTF-16 code units, not by number: "10" sorts before "9".
    const int code = all.fieldIndex(QStringLiteral("COD_MAT"));
    // A stable sort keeps record order within one code, with the day before's records ahead of the
    // chosen day's.
    std::stable_sort(all.rows.begin(), all.rows.end(),
                     [code](const QStringList& a, const QStringList& b) {
                         return QString::compare(a[code], b[code], Qt::CaseSensitive) < 0;
                     });
    *out = std::move(all);
    return ShiftResult::Ok;
}

} // namespace views
