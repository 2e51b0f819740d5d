#include "ReportBuilder.h"

#include <algorithm>

namespace report {

QString MemTable::value(int row, const QString& field) const {
    const int col = fieldIndex(field);
    if (col < 0 || row < 0 || row >= int(rows.size()) || col >= rows[size_t(row)].size())
        return {};
    return rows[size_t(row)][col];
}

QString expand(const QString& text, const MemTable& data, int row, const Variables& vars) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), i);
        if (open < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        const qsizetype close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, open - i);
        const QString name = text.mid(open + 1, close - open - 1).trimmed();
        const auto var = vars.constFind(name);
        if (var != vars.constEnd())
            out += var.value();
        else
            out += data.value(row, name);
        i = close + 1;
    }
    return out;
}

long long aggregate(const Aggregate& agg, const MemTable& data, int first, int last) {
    long long total = 0;
    for (int r = first; r < last; ++r) {
        if (!agg.condField.isEmpty() && !agg.condValues.contains(data.value(r, agg.condField)))
            continue;
        if (agg.func == Aggregate::Count)
            ++total;
        else
            total += data.value(r, agg.field).trimmed().toLongLong();
    }
    return total;
}

namespace {

class Layout {
public:
    Layout(const Template& tpl, const MemTable& data, const Variables& vars,
           const TextHeight& textHeight)
        : tpl_(tpl), data_(data), vars_(vars), textHeight_(textHeight),
          header_(tpl.band(BandKind::PageHeader)), footer_(tpl.band(BandKind::PageFooter)) {}

    PreparedReport run();

private:
    void startPage(bool withHeader);
    void finishPage();
    // Prints a band for the record row; aggregates cover the records [first, last).
    void print(const Band* band, int row, int first, int last);
    void place(const Band& band, int row, int first, int last);
    // How much taller than its template the band must be for its stretching cells.
    double growth(const Band& band, int row) const;
    void numberPages();
    double limit() const {
        return tpl_.page.height - tpl_.page.bottom - (footer_ ? footer_->height : 0);
    }

    const Template& tpl_;
    const MemTable& data_;
    const Variables& vars_;
    const TextHeight& textHeight_;
    const Band* header_;
    const Band* footer_;
    PreparedReport out_;
    double y_ = 0;
    bool bodyOnPage_ = false; // something other than the page header is on the current page
    struct Numbered {
        size_t page, item;
    };
    std::vector<Numbered> numbered_; // items whose text takes the page numbers
};

// A stretching cell is measured a little narrower than it is printed, so that a printer whose
// font comes out a hair wider still finds room for every line.
constexpr double kWrapSlack = 4;
// Below the last line of a stretched cell, as below the one line of a data row.
constexpr double kLineGap = 3;

void Layout::startPage(bool withHeader) {
    out_.pages.push_back(Page{tpl_.page.width, tpl_.page.height, {}});
    y_ = tpl_.page.top;
    bodyOnPage_ = false;
    if (withHeader && header_)
        place(*header_, -1, 0, 0);
}

void Layout::finishPage() {
    if (!footer_)
        return;
    y_ = tpl_.page.height - tpl_.page.bottom - footer_->height;
    place(*footer_, -1, 0, 0);
}

double Layout::growth(const Band& band, int row) const {
    double grow = 0;
    if (!textHeight_)
        return grow;
    for (const Memo& m : band.memos) {
        if (!m.stretch)
            continue;
        const QString text = expand(m.text, data_, row, vars_);
        if (text.isEmpty())
            continue;
        const double need =
            textHeight_(text, m.font, std::max(1.0, m.rect.width() - kWrapSlack)) + kLineGap;
        grow = std::max(grow, need - m.rect.height());
    }
    return grow;
}

void Layout::place(const Band& band, int row, int first, int last) {
    Page& page = out_.pages.back();
    const double grow = growth(band, row);
    for (const Memo& m : band.memos) {
        Item item;
        item.rect = m.rect.translated(tpl_.page.left, y_);
        if (m.stretch)
            item.rect.setHeight(item.rect.height() + grow);
        if (m.pageNumbers)
            numbered_.push_back({out_.pages.size() - 1, page.items.size()});
        if (m.aggregate.func != Aggregate::None)
            item.text = QString::number(aggregate(m.aggregate, data_, first, last));
        else
            item.text = expand(m.text, data_, row, vars_);
        item.font = m.font;
        item.hAlign = m.hAlign;
        item.vAlign = m.vAlign;
        item.frames = m.frames;
        item.fill = m.fill;
        item.color = m.color;
        page.items.push_back(std::move(item));
    }
    y_ += band.height + grow;
}

void Layout::numberPages() {
    const int pages = int(out_.pages.size());
    for (const Numbered& n : numbered_) {
        Item& item = out_.pages[n.page].items[n.item];
        item.text = pageText(item.text, int(n.page) + 1, pages);
    }
}

void Layout::print(const Band* band, int row, int first, int last) {
    if (!band || band->height <= 0)
        return;
    if (bodyOnPage_ && y_ + band->height + growth(*band, row) > limit()) {
        finishPage();
        startPage(true);
    }
    place(*band, row, first, last);
    bodyOnPage_ = true;
}

PreparedReport Layout::run() {
    const Band* title = tpl_.band(BandKind::ReportTitle);
    const Band* groupHeader = tpl_.band(BandKind::GroupHeader);
    const Band* groupFooter = tpl_.band(BandKind::GroupFooter);
    const Band* master = tpl_.band(BandKind::MasterData);
    const Band* summary = tpl_.band(BandKind::ReportSummary);
    const int count = int(data_.rows.size());

    startPage(false);
    print(title, -1, 0, count);
    if (header_)
        place(*header_, -1, 0, 0);

    const QString groupField = groupHeader ? groupHeader->groupField : QString();
    int groupStart = 0;
    for (int r = 0; r < count; ++r) {
        if (groupHeader) {
            const bool newGroup =
                r == 0 || data_.value(r, groupField) != data_.value(r - 1, groupField);
            if (newGroup) {
                if (r > 0)
                    print(groupFooter, r - 1, groupStart, r);
                groupStart = r;
                print(groupHeader, r, r, r);
            }
        }
        print(master, r, r, r + 1);
    }
    if (groupHeader && count > 0)
        print(groupFooter, count - 1, groupStart, count);
    print(summary, count - 1, 0, count);
    finishPage();
    numberPages();
    return std::move(out_);
}

} // namespace

PreparedReport build(const Template& tpl, const MemTable& data, const Variables& vars,
                     const TextHeight& textHeight) {
    return Layout(tpl, data, vars, textHeight).run();
}

QString pageText(const QString& pattern, int page, int pages) {
    // One pass, so that a number put in is never read as a placeholder.
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar next = i + 1 < pattern.size() ? pattern[i + 1] : QChar();
        if (pattern[i] == QLatin1Char('%') &&
            (next == QLatin1Char('1') || next == QLatin1Char('2'))) {
            out += QString::number(next == QLatin1Char('1') ? page : pages);
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

} // namespace report
