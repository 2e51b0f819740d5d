/*
 * Carries out the history chart's rules as plain arithmetic and QLocale formatting, with no shared
 * state. roundHalfEven supplies both the point index in readout and the print margins in
 * printRect. formatWeight builds the weight text of each readout.
 */
#include "HistoryRules.h"

#include "DateText.h"

#include "HistoryDay.h"
#include "HistoryTexts.h"

#include <cmath>

namespace history {

AxisRange zoomed(AxisRange range, double percent) {
    // Example: range 0 to 200 at 110 gives delta 20 and the range 20 to 180; at 90 delta is -20
    // and the range widens to -20 to 220; at 100 nothing changes.
    const double delta = (range.upper - range.lower) * (percent - 100) / 100;
    return {range.lower + delta, range.upper - delta};
}

double roundHalfEven(double value) {
    // NaN and the infinities come back unchanged, so floor and fmod only ever see finite values.
    if (!std::isfinite(value))
        return value;
    const double down = std::floor(value);
    const double diff = value - down;
    if (diff < 0.5)
        return down;
    if (diff > 0.5)
        return down + 1;
    // Only an exact half gets here. For -0.5, down is -1 and fmod(-1, 2) is -1, so the result is
    // 0; for 2.5, down is 2 and stays.
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

QString formatWeight(double value, const QLocale& locale) {
    if (!std::isfinite(value))
        return QString();
    // Rounding to three decimals comes first, so 1.23456 becomes 1.235 before formatting. A tiny
    // negative such as -0.0004 rounds to -0, which compares equal to 0 and is replaced by +0.
    double rounded = std::round(value * 1000) / 1000;
    if (rounded == 0)
        rounded = 0; // no "-0"
    QString text = locale.toString(rounded, 'f', 3);
    const QString point = locale.decimalPoint();
    // lastIndexOf finds the decimal point even when the locale's group separator also appears
    // earlier in the text.
    const qsizetype at = text.lastIndexOf(point);
    if (at >= 0) {
        qsizetype end = text.size();
        // Trailing zero digits of the locale are dropped, but never past the point: "1,234.500"
        // becomes "1,234.5".
        while (end > at + point.size() && text.at(end - 1) == locale.zeroDigit().at(0))
            --end;
        // When only zeros followed the point, the point goes too: "2.000" becomes "2".
        if (end == at + point.size())
            end = at;
        text.truncate(end);
    }
    return text;
}

QString doserItemText(const QString& lngDozator, int doser) {
    return lngDozator + QLatin1Char(' ') + QString::number(doser);
}

QString missingFileMessage(const QString& labName, const QDate& date, const QString& lngAbsent,
                           const QLocale& locale) {
    return labName + QLatin1Char(' ') + stationDate(date, locale) + QLatin1Char(' ') + lngAbsent;
}

QString startTimeReadout(const HistoryTexts& texts) {
    return texts.lngTime + QStringLiteral(": 00:00:00");
}

QString startWeightReadout(const HistoryTexts& texts) {
    return texts.lngVes + QStringLiteral(": 0 ") + texts.lngKg;
}

std::optional<Readout> readout(double x, double y, const HistoryDay& day, const HistoryTexts& texts,
                               const QLocale& locale) {
    if (std::isnan(x))
        return std::nullopt;
    const double i = roundHalfEven(x);
    // x = -0.4 rounds to -0, which is not below 0 and reads point 0; x = -0.6 rounds to -1 and
    // gives no readout.
    if (i < 0)
        return std::nullopt;
    Readout r;
    r.weight = texts.lngVes + QStringLiteral(": ") + formatWeight(y, locale) + QLatin1Char(' ') +
               texts.lngKg;
    r.time = texts.lngTime + QStringLiteral(": ");
    // The index is checked as a double before the cast, so the cast only ever runs on a valid
    // index. Past the end, the time text ends after its colon.
    if (i < day.size())
        r.time += day.timeLabel(static_cast<int>(i));
    return r;
}

QRect printRect(int pageWidth, int pageHeight) {
    // Example: a page of 2100 by 2970 gives margins of 105 and 148.5, rounded to 148, so the
    // rectangle is (105, 148, 1890, 2674).
    const int a = static_cast<int>(roundHalfEven(pageWidth * 5.0 / 100));
    const int b = static_cast<int>(roundHalfEven(pageHeight * 5.0 / 100));
    return QRect(a, b, pageWidth - 2 * a, pageHeight - 2 * b);
}

} // namespace history
