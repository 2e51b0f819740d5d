// The station's local clock tells the same date, time and offset as Qt's own current local
// time, in zones east and west of UTC, on half hours and quarter hours, in summer time.
#include "LocalClock.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {
class ZoneSetting {
public:
    explicit ZoneSetting(const char* zone) {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        if (hadOld_)
            old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneSetting() {
        if (hadOld_)
            ::setenv("TZ", old_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    bool hadOld_ = false;
    std::string old_;
};
} // namespace

TEST(LocalClock, TellsWhatQtsLocalTimeTells) {
    // Sydney keeps summer time in December and standard time in June: one of the two is in
    // force whenever the test runs.
    for (const char* zone : {"UTC", "Europe/Moscow", "America/St_Johns", "Asia/Kathmandu",
                             "Australia/Sydney", "America/Los_Angeles"}) {
        SCOPED_TRACE(zone);
        ZoneSetting setting(zone);
        const QDateTime qt = QDateTime::currentDateTime();
        const QDateTime ours = localclock::now();
        ASSERT_TRUE(ours.isValid());
        EXPECT_EQ(ours.offsetFromUtc(), qt.offsetFromUtc());
        // Read one after the other: the same moment within a second.
        EXPECT_LT(qt.msecsTo(ours), 1000);
        EXPECT_GE(qt.msecsTo(ours), 0);
        const QDateTime wall(ours.date(), ours.time());
        const QDateTime qtWall(qt.date(), qt.time());
        EXPECT_LT(qtWall.msecsTo(wall), 1000);
        EXPECT_GE(qtWall.msecsTo(wall), 0);
    }
}
