#include "LocalClock.h"

#include <QTime>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ctime>

namespace localclock {

namespace {
// When the zone file was last looked at, in seconds of the monotonic clock; shared by every
// thread, which may each look once.
std::atomic<std::int64_t> zoneLookedAt{INT64_MIN};

void takeUpZoneChanges() {
    timespec mono{};
    ::clock_gettime(CLOCK_MONOTONIC, &mono);
    std::int64_t last = zoneLookedAt.load(std::memory_order_relaxed);
    if (last != INT64_MIN && mono.tv_sec - last < 60)
        return;
    if (zoneLookedAt.compare_exchange_strong(last, mono.tv_sec, std::memory_order_relaxed))
        ::tzset();
}
} // namespace

QDateTime now() {
    takeUpZoneChanges();
    timespec real{};
    tm local{};
    if (::clock_gettime(CLOCK_REALTIME, &real) != 0 || !::localtime_r(&real.tv_sec, &local))
        return QDateTime::currentDateTime();
    // A leap second shows as the minute's last second, as Qt shows it.
    const QTime time(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                     int(real.tv_nsec / 1000000));
    return QDateTime(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday), time,
                     Qt::OffsetFromUTC, int(local.tm_gmtoff));
}

} // namespace localclock
