#pragma once
// Runs a report template over a table of records and lays the bands out on A4 pages.
#include "ReportModel.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace report {

// Records as the report reads them: every value already in its printed text form.
struct MemTable {
    QStringList fields;
    std::vector<QStringList> rows;

    int fieldIndex(const QString& name) const { return fields.indexOf(name); }
    // The value of a field of a record; empty for an unknown field or record.
    QString value(int row, const QString& field) const;
};

using Variables = QHash<QString, QString>;

// The value of an aggregate cell over the records [first, last): the sum of a field, or the
// number of records, of those whose condition field holds one of the values.
long long aggregate(const Aggregate& agg, const MemTable& data, int first, int last);

// The height in report units that a text needs when wrapped at a width in a font; the paint
// side knows the fonts (report::wrappedHeight).
using TextHeight = std::function<double(const QString& text, const Font& font, double width)>;

// Builds the pages: the report title once, the page header at the top of every page (after
// the title on the first), one data band per record, group header and footer around each run
// of records with the same group field value, the summary after the last record, and the
// page footer at the bottom of every page. A band that does not fit above the page footer
// goes to a new page; bands of no height print nothing. A stretching cell is measured with
// textHeight; without it every text keeps one line.
PreparedReport build(const Template& tpl, const MemTable& data, const Variables& vars,
                     const TextHeight& textHeight = {});

// Receives a built page with its number (from 1) and the number of pages.
using PageSink = std::function<void(Page&& page, int number, int pages)>;

// The pages build() makes, handed to the sink one by one as each is complete, so that a long
// report is never held whole (a PDF written page by page). The number of pages comes from a
// first pass that lays the bands out without making their cells. Returns the number of pages.
int buildPages(const Template& tpl, const MemTable& data, const Variables& vars,
               const TextHeight& textHeight, const PageSink& sink);

// "Стр. 2 из 5": the pattern with %1 replaced by the page's number and %2 by the number of
// pages.
QString pageText(const QString& pattern, int page, int pages);

// Replaces every [name] by the variable of that name or else by the field of the record;
// an unknown name gives an empty text.
QString expand(const QString& text, const MemTable& data, int row, const Variables& vars);

} // namespace report
