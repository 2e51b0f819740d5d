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
    // How the pages leave the layout: all kept and numbered at the end; only counted, with
    // no cells made; or each handed to a sink once complete, the number of pages known.
    enum class Mode { Keep, Count, Stream };

    Layout(const Template& tpl, const MemTable& data, const Variables& vars,
           const TextHeight& textHeight)
        : tpl_(tpl), data_(data), vars_(vars), textHeight_(textHeight),
          header_(tpl.band(BandKind::PageHeader)), footer_(tpl.band(BandKind::PageFooter)) {}

    PreparedReport run();
    int stream(const PageSink& sink);

private:
    void lay();
    void startPage(bool withHeader);
    void finishPage();
    // Hands the current page to the sink (Stream) or forgets it (Count).
    void passPage();
    // Prints a band for the record row; aggregates cover the records [first, last).
    void print(const Band* band, int row, int first, int last);
    void place(const Band& band, int row, int first, int last, double grow);
    // How much taller than its template the band must be for its stretching cells; measured
    // once a band printed: the counting pass keeps what it measured, and the streaming pass
    // that follows it takes the same bands in the same order.
    double growth(const Band& band, int row);
    double measure(const Band& band, int row) const;
    double limit() const {
        return tpl_.page.height - tpl_.page.bottom - (footer_ ? footer_->height : 0);
    }

    const Template& tpl_;
    const MemTable& data_;
    const Variables& vars_;
    const TextHeight& textHeight_;
    const Band* header_;
    const Band* footer_;
    Mode mode_ = Mode::Keep;
    const PageSink* sink_ = nullptr;
    PreparedReport out_; // Keep: every page; otherwise the page being laid out
    int pagesStarted_ = 0;
    int pages_ = 0; // Stream: the number of pages the counting pass found
    std::vector<double> growths_;
    size_t nextGrowth_ = 0;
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
    if (mode_ != Mode::Keep && pagesStarted_ > 0)
        passPage();
    out_.pages.push_back(Page{tpl_.page.width, tpl_.page.height, {}});
    ++pagesStarted_;
    y_ = tpl_.page.top;
    bodyOnPage_ = false;
    if (withHeader && header_)
        place(*header_, -1, 0, 0, growth(*header_, -1));
}

void Layout::finishPage() {
    if (!footer_)
        return;
    y_ = tpl_.page.height - tpl_.page.bottom - footer_->height;
    place(*footer_, -1, 0, 0, growth(*footer_, -1));
}

void Layout::passPage() {
    Page page = std::move(out_.pages.back());
    out_.pages.clear();
    if (mode_ != Mode::Stream)
        return;
    for (const Numbered& n : numbered_) {
        Item& item = page.items[n.item];
        item.text = pageText(item.text, pagesStarted_, pages_);
    }
    numbered_.clear();
    (*sink_)(std::move(page), pagesStarted_, pages_);
}

double Layout::measure(const Band& band, int row) const {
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

double Layout::growth(const Band& band, int row) {
    switch (mode_) {
    case Mode::Keep:
        return measure(band, row);
    case Mode::Count:
        growths_.push_back(measure(band, row));
        return growths_.back();
    case Mode::Stream:
        break;
    }
    return nextGrowth_ < growths_.size() ? growths_[nextGrowth_++] : measure(band, row);
}

void Layout::place(const Band& band, int row, int first, int last, double grow) {
    const double top = y_;
    y_ += band.height + grow;
    if (mode_ == Mode::Count)
        return;
    Page& page = out_.pages.back();
    for (const Memo& m : band.memos) {
        Item item;
        item.rect = m.rect.translated(tpl_.page.left, top);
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
}

void Layout::print(const Band* band, int row, int first, int last) {
    if (!band || band->height <= 0)
        return;
    const double grow = growth(*band, row);
    if (bodyOnPage_ && y_ + band->height + grow > limit()) {
        finishPage();
        startPage(true);
    }
    place(*band, row, first, last, grow);
    bodyOnPage_ = true;
}

void Layout::lay() {
    const Band* title = tpl_.band(BandKind::ReportTitle);
    const Band* groupHeader = tpl_.band(BandKind::GroupHeader);
    const Band* groupFooter = tpl_.band(BandKind::GroupFooter);
    const Band* master = tpl_.band(BandKind::MasterData);
    const Band* summary = tpl_.band(BandKind::ReportSummary);
    const int count = int(data_.rows.size());

    startPage(false);
    print(title, -1, 0, count);
    if (header_)
        place(*header_, -1, 0, 0, growth(*header_, -1));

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
}

PreparedReport Layout::run() {
    mode_ = Mode::Keep;
    lay();
    const int pages = int(out_.pages.size());
    for (const Numbered& n : numbered_) {
        Item& item = out_.pages[n.page].items[n.item];
        item.text = pageText(item.text, int(n.page) + 1, pages);
    }
    return std::move(out_);
}

int Layout::stream(const PageSink& sink) {
    mode_ = Mode::Count;
    lay();
    passPage();
    pages_ = pagesStarted_;
    mode_ = Mode::Stream;
    sink_ = &sink;
    pagesStarted_ = 0;
    lay();
    passPage();
    return pages_;
}

} // namespace

PreparedReport build(const Template& tpl, const MemTable& data, const Variables& vars,
                     const TextHeight& textHeight) {
    return Layout(tpl, data, vars, textHeight).run();
}

int buildPages(const Template& tpl, const MemTable& data, const Variables& vars,
               const TextHeight& textHeight, const PageSink& sink) {
    return Layout(tpl, data, vars, textHeight).stream(sink);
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
