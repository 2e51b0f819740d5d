#pragma once
// The times of the station's messages.
#include <QDateTime>
#include <QString>

namespace mqtt {

// A moment as ISO 8601 with milliseconds and its offset from UTC at that moment,
// "2026-12-10T23:14:26.412+03:00": the hour a summer time ends reads twice on the clock on the
// wall, but never twice here. A moment in UTC ends "+00:00".
QString isoTime(const QDateTime& t);

} // namespace mqtt
