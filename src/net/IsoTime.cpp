/*
 * Formats a moment as ISO 8601 with milliseconds and appends its offset from UTC as a sign, hours
 * and minutes.
 */
#include "IsoTime.h"

#include <cstdlib>

namespace mqtt {

QString isoTime(const QDateTime& t) {
    const int offset = t.offsetFromUtc();
    // An offset of -12600 s gives 210 minutes, printed "-03:30".
    const int minutes = std::abs(offset) / 60;
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QLatin1Char(offset < 0 ? '-' : '+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace mqtt
