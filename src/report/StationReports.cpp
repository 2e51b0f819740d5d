/*
 * Builds the station's three printouts as report templates and fills the variables that their
 * bracketed references name. Each window's text section is loaded from the language file through
 * one entry table per section. Templates are assembled from small helpers that fix fonts, frames
 * and fills and add the shared page footer. The shift report's aggregates filter on the stored
 * dosing-mode words and material codes. shiftTotals computes the same sums outside the report
 * engine over runs of equal material code, and shiftAt maps a moment to its shift.
 */
#include "StationReports.h"

#include "DateText.h"
#include "MainTexts.h"

namespace views {

using namespace report;

namespace {
// The entries of each section, made from its list; Texts names the list's struct.
namespace protocol {
using Texts = ProtocolTexts;
// Holds one entry per TEXT line of the list, in list order. defaults, load and keyNames all walk
// this array, so a text added to the list reaches all three.
const textsection::Entry<Texts> kEntries[] = {KORVEL_PROTOCOL_TEXTS(KORVEL_TEXT_ENTRY)};
} // namespace protocol
namespace jurnal {
using Texts = JurnalTexts;
const textsection::Entry<Texts> kEntries[] = {KORVEL_JURNAL_TEXTS(KORVEL_TEXT_ENTRY)};
} // namespace jurnal
namespace rapdlg {
using Texts = RapDlgTexts;
const textsection::Entry<Texts> kEntries[] = {KORVEL_RAPDLG_TEXTS(KORVEL_TEXT_ENTRY)};
} // namespace rapdlg
} // namespace

ProtocolTexts ProtocolTexts::defaults() {
    return textsection::defaults(protocol::kEntries);
}
ProtocolTexts ProtocolTexts::load(const PrivateProfile& file) {
    return textsection::load(file, QStringLiteral("Protocol"), protocol::kEntries);
}
// Opens the language file and reads it just as the PrivateProfile overload does; the Jurnal and
// RapDlg overloads below work the same way.
ProtocolTexts ProtocolTexts::load(const QString& langFilePath) {
    return load(PrivateProfile(langFilePath));
}
const char* const* ProtocolTexts::keyNames(int* count) {
    return textsection::keyNames(protocol::kEntries, count);
}

JurnalTexts JurnalTexts::defaults() {
    return textsection::defaults(jurnal::kEntries);
}
JurnalTexts JurnalTexts::load(const PrivateProfile& file) {
    return textsection::load(file, QStringLiteral("Jurnal"), jurnal::kEntries);
}
JurnalTexts JurnalTexts::load(const QString& langFilePath) {
    return load(PrivateProfile(langFilePath));
}
const char* const* JurnalTexts::keyNames(int* count) {
    return textsection::keyNames(jurnal::kEntries, count);
}

RapDlgTexts RapDlgTexts::defaults() {
    return textsection::defaults(rapdlg::kEntries);
}
RapDlgTexts RapDlgTexts::load(const PrivateProfile& file) {
    return textsection::load(file, QStringLiteral("RapDlg"), rapdlg::kEntries);
}
RapDlgTexts RapDlgTexts::load(const QString& langFilePath) {
    return load(PrivateProfile(langFilePath));
}
const char* const* RapDlgTexts::keyNames(int* count) {
    return textsection::keyNames(rapdlg::kEntries, count);
}
QString absentMessage(const QString& title, const QString& dateText, const MainTexts& main) {
    return title + QLatin1Char(' ') + dateText + QLatin1Char(' ') + main.lngAbsent;
}

namespace {

// Fills for the column headings and for the page footer strip, a light and a mid grey.
const QColor kHeading(0xE4, 0xE4, 0xE4);
const QColor kFooter(0xC0, 0xC0, 0xC0);

Font arial(double size, bool bold = false, bool italic = false) {
    return Font{QStringLiteral("Arial"), size, bold, italic};
}
Font bookman() {
    return Font{QStringLiteral("Bookman Old Style"), 12, false, false};
}

// Every memo the templates place goes through here. Frames, fill, colour, aggregate, stretch and
// page numbering keep Memo's defaults (no frame, no background, black text, no aggregate) unless
// the caller sets them afterwards.
Memo cell(double x, double y, double w, double h, const QString& text, const Font& font,
          HAlign ha = HAlign::Left, VAlign va = VAlign::Top) {
    Memo m;
    m.rect = QRectF(x, y, w, h);
    m.text = text;
    m.font = font;
    m.hAlign = ha;
    m.vAlign = va;
    return m;
}

// A column heading at the band's top edge, framed on all four sides, centred and grey. Its text is
// a variable reference, so the language file decides the wording.
Memo heading(double x, double w, double h, const QString& text) {
    Memo m = cell(x, 0, w, h, text, arial(10), HAlign::Center, VAlign::Center);
    m.frames = FrameAll;
    m.fill = kHeading;
    return m;
}

// The report name spans x 22 to 732 over the full title height; the protocol and the journal both
// pass 66.
Band title(double height) {
    Band b{BandKind::ReportTitle, height, {}, {}};
    b.memos.push_back(cell(22, 0, 710, height, QStringLiteral("[repName]"), arial(12, true, true),
                           HAlign::Center, VAlign::Center));
    return b;
}

// The grey footer strip: the moment printed and "Стр. N из M" at its left, the report's name
// on a white field at its right.
Band pageFooter(double from, double to) {
    // Layout for from = 324, to = 732: the printed moment at 24..194, the page number
    // right-aligned at 196..316 with an 8-unit gap, and the white name field at 324..732. The grey
    // strip spans the full 757-unit band width.
    Band b{BandKind::PageFooter, 14, {}, {}};
    Memo back = cell(0, 0, 757, 14, QString(), arial(8));
    back.fill = kFooter;
    b.memos.push_back(back);
    b.memos.push_back(cell(24, 0, 170, 14, QStringLiteral("[repPrinted]"), arial(8), HAlign::Left,
                           VAlign::Center));
    Memo page = cell(196, 0, from - 8 - 196, 14, QStringLiteral("[repPageOf]"), arial(8),
                     HAlign::Right, VAlign::Center);
    // Only this footer cell sets pageNumbers, so the %1 and %2 that repPageOf brings in are filled
    // once the page count is known.
    page.pageNumbers = true;
    b.memos.push_back(page);
    Memo name = cell(from, 0, to - from, 14, QStringLiteral("[repName]"), arial(8), HAlign::Right,
                     VAlign::Center);
    // Pushed after the grey strip it overlaps, so it comes later in the band's memo list.
    name.fill = Qt::white;
    b.memos.push_back(name);
    return b;
}

// The weight of the records of the modes (all: every record), or their number.
Aggregate modeAggregate(const QStringList& modes, Aggregate::Func func = Aggregate::Sum) {
    Aggregate a;
    a.func = func;
    // Count uses no field, so only Sum names VES. An empty mode list leaves condField empty, which
    // the Aggregate rule reads as every record.
    if (func == Aggregate::Sum)
        a.field = QStringLiteral("VES");
    if (!modes.isEmpty()) {
        a.condField = QStringLiteral("REG_DOZ");
        a.condValues = modes;
    }
    return a;
}

// Each record of an ore material is one charge.
Aggregate chargeCount() {
    Aggregate a;
    a.func = Aggregate::Count;
    a.condField = QStringLiteral("COD_MAT");
    // These four codes make a record count as a charge; the shift summary and shiftTotals both
    // take this one list.
    a.condValues = {QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04"),
                    QStringLiteral("07")};
    return a;
}

Memo sumOf(double x, double y, const QStringList& modes) {
    // A right-aligned weight sum, 132 wide, in Bookman 12, making one line of a group footer or of
    // the summary; modes are handled as in modeAggregate.
    Memo m = cell(x, y, 132, 24, QString(), bookman(), HAlign::Right);
    m.aggregate = modeAggregate(modes);
    return m;
}

} // namespace

// Seven heading cells and seven data cells, in matching order. Each data cell sits a few units
// inside its heading column; for example, VES at 452..564 lies under the weight heading at
// 440..580.
Template protocolTemplate() {
    Template t;
    t.bands.push_back(title(66));
    Band head{BandKind::PageHeader, 42, {}, {}};
    const struct {
        double x, w;
        const char* var;
    } heads[] = {{24, 72, "[repTime]"},  {96, 72, "[repDate]"},   {168, 64, "[repDztr]"},
                 {232, 80, "[repKodm]"}, {312, 128, "[repSkor]"}, {440, 140, "[repVVes]"},
                 {580, 140, "[repRegm]"}};
    for (const auto& h : heads)
        head.memos.push_back(heading(h.x, h.w, 38, QString::fromLatin1(h.var)));
    t.bands.push_back(head);
    Band data{BandKind::MasterData, 18, {}, {}};
    const struct {
        double x, w;
        const char* field;
        HAlign align;
    } cols[] = {{28, 64, "[TIME]", HAlign::Left},        {100, 64, "[DAT]", HAlign::Left},
                {184, 44, "[DOZATOR]", HAlign::Left},    {248, 56, "[COD_MAT]", HAlign::Left},
                {324, 100, "[SKOR_ZAD]", HAlign::Right}, {452, 112, "[VES]", HAlign::Right},
                {588, 128, "[REG_DOZ]", HAlign::Left}};
    for (const auto& c : cols)
        data.memos.push_back(
            cell(c.x, 0, c.w, 18, QString::fromLatin1(c.field), arial(10), c.align, VAlign::Top));
    t.bands.push_back(data);
    t.bands.push_back(pageFooter(324, 732));
    return t;
}

Template journalTemplate() {
    Template t;
    t.bands.push_back(title(66));
    Band head{BandKind::PageHeader, 34, {}, {}};
    head.memos.push_back(heading(24, 100, 26, QStringLiteral("[repTime]")));
    head.memos.push_back(heading(124, 100, 26, QStringLiteral("[repDate]")));
    // The event heading spans 224..728, over the event column at 228..724.
    head.memos.push_back(heading(224, 504, 26, QStringLiteral("[repEvnt]")));
    t.bands.push_back(head);
    // The printout carries no colouring: every record is printed alike.
    Band data{BandKind::MasterData, 18, {}, {}};
    data.memos.push_back(cell(32, 0, 88, 18, QStringLiteral("[TIME]"), arial(10)));
    data.memos.push_back(cell(132, 0, 88, 18, QStringLiteral("[DAT]"), arial(10)));
    // A text longer than its column wraps onto the lines below; the row grows with it.
    Memo event = cell(228, 0, 496, 18, QStringLiteral("[REC_STR]"), arial(10));
    event.stretch = true;
    data.memos.push_back(event);
    t.bands.push_back(data);
    t.bands.push_back(pageFooter(324, 732));
    return t;
}

Template shiftTemplate() {
    Template t;
    // The title band holds both the report name and the shift period line, so it is 82 tall
    // instead of 66.
    Band top{BandKind::ReportTitle, 82, {}, {}};
    top.memos.push_back(cell(22, 0, 710, 26, QStringLiteral("[repName]"), arial(12, true, true),
                             HAlign::Center, VAlign::Center));
    top.memos.push_back(cell(24, 26, 706, 22, QStringLiteral("[repPeriod]"), arial(10),
                             HAlign::Center, VAlign::Center));
    t.bands.push_back(top);
    Band head{BandKind::PageHeader, 42, {}, {}};
    head.memos.push_back(heading(24, 188, 38, QStringLiteral("[repKodm]")));
    head.memos.push_back(heading(212, 196, 38, QStringLiteral("[repRegm]")));
    head.memos.push_back(heading(408, 160, 38, QStringLiteral("[repVVes]")));
    head.memos.push_back(heading(564, 160, 38, QStringLiteral("[repKalosh]")));
    t.bands.push_back(head);
    // Groups by material code; header and data bands print nothing and only feed the sums.
    t.bands.push_back(Band{BandKind::GroupHeader, 0, {}, QStringLiteral("COD_MAT")});
    t.bands.push_back(Band{BandKind::MasterData, 0, {}, {}});
    // Each group footer prints its material code and three labelled weight sums: automatic, manual
    // and all modes (an empty mode list).
    Band foot{BandKind::GroupFooter, 74, {}, {}};
    foot.memos.push_back(
        cell(24, 0, 64, 24, QStringLiteral("[COD_MAT]"), bookman(), HAlign::Right));
    foot.memos.push_back(cell(216, 0, 184, 24, QStringLiteral("[repAuto]"), bookman()));
    foot.memos.push_back(sumOf(424, 0, {QStringLiteral("Automatik")}));
    foot.memos.push_back(cell(216, 24, 184, 24, QStringLiteral("[repHand]"), bookman()));
    foot.memos.push_back(sumOf(424, 24, {QStringLiteral("Manual")}));
    foot.memos.push_back(cell(216, 48, 184, 24, QStringLiteral("[repAll]"), bookman()));
    foot.memos.push_back(sumOf(424, 48, {}));
    t.bands.push_back(foot);
    // The totals over all materials, laid out as a group under a rule, with the number of
    // charges on their last line, under the charges heading.
    Band summary{BandKind::ReportSummary, 82, {}, {}};
    // A zero-height cell framed on its top side only, serving as a 700-wide rule just above the
    // totals.
    Memo rule = cell(24, 2, 700, 0, QString(), bookman());
    rule.frames = FrameTop;
    summary.memos.push_back(rule);
    summary.memos.push_back(
        cell(8, 8, 80, 24, QStringLiteral("[repTotal]"), bookman(), HAlign::Right));
    summary.memos.push_back(cell(216, 8, 184, 24, QStringLiteral("[repAuto]"), bookman()));
    summary.memos.push_back(sumOf(424, 8, {QStringLiteral("Automatik")}));
    summary.memos.push_back(cell(216, 32, 184, 24, QStringLiteral("[repHand]"), bookman()));
    summary.memos.push_back(sumOf(424, 32, {QStringLiteral("Manual")}));
    summary.memos.push_back(cell(216, 56, 184, 24, QStringLiteral("[repAll]"), bookman()));
    summary.memos.push_back(sumOf(424, 56, {}));
    // The charge count sits at x 576..708, inside the charges heading at 564..724, on the same
    // line as the all-modes total.
    Memo count = cell(576, 56, 132, 24, QString(), bookman(), HAlign::Right);
    count.aggregate = chargeCount();
    summary.memos.push_back(count);
    t.bands.push_back(summary);
    // The shift report passes 328/736 for the footer split, 4 units right of the other two
    // reports.
    t.bands.push_back(pageFooter(328, 736));
    return t;
}

Variables protocolVariables(const QString& title, const QString& dateText,
                            const QStringList& columnTitles) {
    Variables v;
    v.insert(QStringLiteral("repName"), title + QLatin1Char(' ') + dateText);
    const char* names[] = {"repTime", "repDate", "repDztr", "repKodm",
                           "repSkor", "repVVes", "repRegm"};
    // value(i) yields an empty string for a missing title, so fewer than seven titles leave the
    // trailing headings blank rather than failing. The names follow the order of heads in
    // protocolTemplate.
    for (int i = 0; i < 7; ++i)
        v.insert(QString::fromLatin1(names[i]), columnTitles.value(i));
    return v;
}

Variables journalVariables(const QString& title, const QString& dateText,
                           const QStringList& columnTitles) {
    Variables v;
    v.insert(QStringLiteral("repName"), title + QLatin1Char(' ') + dateText);
    v.insert(QStringLiteral("repTime"), columnTitles.value(0));
    v.insert(QStringLiteral("repDate"), columnTitles.value(1));
    v.insert(QStringLiteral("repEvnt"), columnTitles.value(2));
    return v;
}

QString shiftText(const MainTexts& main, int shift) {
    // Any shift other than 0 and 1, including an out-of-range value, reads as the third shift.
    switch (shift) {
    case 0:
        return main.lngSmena1;
    case 1:
        return main.lngSmena2;
    default:
        return main.lngSmena3;
    }
}

// Supplies every reference shiftTemplate uses except repPageOf and repPrinted, which addPageTexts
// adds.
Variables shiftVariables(const MainTexts& main, const QString& dateText, int shift) {
    Variables v;
    v.insert(QStringLiteral("repName"), main.lngRapName + QLatin1Char(' ') + dateText);
    v.insert(QStringLiteral("repPeriod"), shiftText(main, shift));
    v.insert(QStringLiteral("repKodm"), main.lngRapKodm);
    v.insert(QStringLiteral("repRegm"), main.lngRapRegm);
    v.insert(QStringLiteral("repVVes"), main.lngRapVVes);
    v.insert(QStringLiteral("repKalosh"), main.lngRapKalosh);
    v.insert(QStringLiteral("repAuto"), main.lngRegDozAuto);
    v.insert(QStringLiteral("repHand"), main.lngRegDozHand);
    v.insert(QStringLiteral("repAll"), main.lngRegDozAll);
    v.insert(QStringLiteral("repTotal"), main.lngRapTotal);
    return v;
}

void addPageTexts(Variables* vars, const QString& pageOf, const QString& printed,
                  const QDateTime& when) {
    vars->insert(QStringLiteral("repPageOf"), pageOf);
    // The moment is formatted once here from when, so every page of the report shows the same
    // printed time.
    vars->insert(QStringLiteral("repPrinted"), printedText(printed, when));
}

// Every %1 in the pattern is replaced. With a time of 14:05 and the pattern Printed %1, the result
// is "Printed ", then the station date, a blank and 14:05.
QString printedText(const QString& pattern, const QDateTime& when) {
    const QString moment =
        stationDate(when.date()) + QLatin1Char(' ') + when.time().toString(QStringLiteral("HH:mm"));
    if (!pattern.contains(QLatin1String("%1")))
        return pattern + QLatin1Char(' ') + moment;
    QString text = pattern;
    return text.replace(QLatin1String("%1"), moment);
}

// Takes the table by value and returns the edited copy; a missing REG_DOZ column, or a row too
// short to reach it, is left untouched. modeAggregate's conditions match the stored words
// Automatik and Manual, so records passed through here no longer match them unless the language
// words are the same.
MemTable withModeWords(MemTable records, const MainTexts& main) {
    const int col = records.fieldIndex(QStringLiteral("REG_DOZ"));
    if (col < 0)
        return records;
    for (QStringList& row : records.rows) {
        if (col >= row.size())
            continue;
        if (row[col] == QLatin1String("Automatik"))
            row[col] = main.lngRegDozAuto;
        else if (row[col] == QLatin1String("Manual"))
            row[col] = main.lngRegDozHand;
    }
    return records;
}

// A moment at 22:00 or later belongs to shift 0 of the next day. For example, 23:10 maps to the
// following date and 05:59 to the same date, both as shift 0; 06:00 starts shift 1 and 14:00
// starts shift 2.
ShiftOf shiftAt(const QDateTime& moment) {
    const int hour = moment.time().hour();
    if (hour >= 22)
        return {moment.date().addDays(1), 0};
    if (hour < 6)
        return {moment.date(), 0};
    return {moment.date(), hour < 14 ? 1 : 2};
}

ShiftTotals shiftTotals(const report::MemTable& records) {
    ShiftTotals out;
    const int rows = int(records.rows.size());
    const QString automatic = QStringLiteral("Automatik"), manual = QStringLiteral("Manual");
    // Walks runs of consecutive equal COD_MAT values as the half-open row range first..last. Codes
    // 02, 02, 05 give the runs [0,2) and [2,3); a code split over two separate runs yields entries
    // for each run.
    for (int first = 0; first < rows;) {
        const QString code = records.value(first, QStringLiteral("COD_MAT"));
        int last = first + 1;
        while (last < rows && records.value(last, QStringLiteral("COD_MAT")) == code)
            ++last;
        // Automatic is tried before manual, and a mode with no doses in the run adds no entry. The
        // weight uses the same mode filter, with Sum over VES.
        for (const QString& mode : {automatic, manual}) {
            const long long doses =
                aggregate(modeAggregate({mode}, Aggregate::Count), records, first, last);
            if (doses > 0)
                out.totals.push_back({code.trimmed().toInt(), mode == automatic, doses,
                                      aggregate(modeAggregate({mode}), records, first, last)});
        }
        first = last;
    }
    // Charges are counted over the whole table, not per run.
    out.charges = aggregate(chargeCount(), records, 0, rows);
    return out;
}

} // namespace views
