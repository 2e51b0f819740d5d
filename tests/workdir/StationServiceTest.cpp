// The station's executable as a systemd service, against the simulator: a notify socket of
// the test's own stands in for systemd. READY once the window is up and polling runs, the
// link state as STATUS whenever it changes, WATCHDOG pings at least every half period while
// both threads live, STOPPING at SIGTERM; a window thread that hangs stops the pings. And the
// error output's lines carry syslog priorities only when the journal reads them.
#include "MainTexts.h"
#include "NotifySocket.h"
#include "SimProcess.h"
#include "StationProcess.h"
#include "Waits.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using waits::waitUntil;

// The longest gap between pings from `from` until `to`, the ends counted as gaps too.
Clock::duration longestGap(const std::vector<Clock::time_point>& pings, Clock::time_point from,
                           Clock::time_point to) {
    Clock::duration longest{0};
    Clock::time_point last = from;
    for (Clock::time_point p : pings) {
        if (p < from || p > to)
            continue;
        longest = std::max(longest, p - last);
        last = p;
    }
    return std::max(longest, to - last);
}

// The watchdog period the tests ask for: long enough that a loaded machine keeps its pings.
constexpr auto kPeriod = 6s;
const QString kWatchdog = QStringLiteral("WATCHDOG_USEC=6000000");

struct Service {
    QTemporaryDir work, home;
    SimProcess sim{{"--speed", "20"}};
    NotifySocket notify{home.filePath("notify.sock")};
    StationProcess::Options station(const QStringList& env) {
        return {
            work.path(), home.path(), QStringList{"--device", QString::fromStdString(sim.path())},
            -1,          false,       QStringList{notify.env()} + env};
    }
};

TEST(StationService, TellsSystemdReadyLinkStateWatchdogAndStopping) {
    Service s;
    ASSERT_FALSE(s.sim.path().empty());
    ASSERT_TRUE(s.notify.bound());
    StationProcess station(s.station({kWatchdog}));
    ASSERT_TRUE(waitUntil([&] { return s.notify.has("READY=1"); }, 30s, "READY=1"));
    const std::string good = MainTexts::defaults().lngSviazGood.toStdString();
    const std::string bad = MainTexts::defaults().lngSviazBad.toStdString();
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto st = s.notify.statuses();
            return !st.empty() && st.back() == good;
        },
        10s, "STATUS=" + good));

    // Pings at least every half period, counted from READY, over two periods (a stretch of
    // time watched, not a wait).
    const Clock::time_point ready = s.notify.times("READY=1").front();
    std::this_thread::sleep_until(ready + 2 * kPeriod);
    EXPECT_LE(longestGap(s.notify.times("WATCHDOG=1"), ready, ready + 2 * kPeriod), kPeriod / 2);

    // The controller silent: the link is lost, and systemd is told so.
    s.sim.command("silent*100");
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto st = s.notify.statuses();
            return !st.empty() && st.back() == bad;
        },
        15s, "STATUS=" + bad));
    // The station is alive while the link is lost: the pings go on.
    const Clock::time_point lost = Clock::now();
    std::this_thread::sleep_for(kPeriod); // a period watched: a stretch of time, not a wait
    EXPECT_LE(longestGap(s.notify.times("WATCHDOG=1"), lost, lost + kPeriod), kPeriod / 2);

    EXPECT_FALSE(s.notify.has("STOPPING=1"));
    EXPECT_EQ(station.stop(30000), 0) << station.errorOutput().toStdString();
    EXPECT_TRUE(s.notify.has("STOPPING=1"));
    // No status is told twice in a row: STATUS on every change, not on every cycle.
    const auto st = s.notify.statuses();
    for (size_t i = 1; i < st.size(); ++i)
        EXPECT_NE(st[i], st[i - 1]) << "at " << i;
}

TEST(StationService, HungWindowThreadStopsThePings) {
    Service s;
    ASSERT_FALSE(s.sim.path().empty());
    // The window thread hangs three seconds after its loop began (a hook for this test only).
    StationProcess station(s.station({kWatchdog, "KORVEL_TEST_HANG_WINDOW_MS=3000"}));
    ASSERT_TRUE(waitUntil([&] { return s.notify.has("READY=1"); }, 30s, "READY=1"));
    const Clock::time_point ready = s.notify.times("READY=1").front();
    // Pinged while it lived...
    EXPECT_TRUE(s.notify.waitFor(
        "WATCHDOG=1",
        std::chrono::duration_cast<std::chrono::milliseconds>(ready + 3s - Clock::now())));
    // ...and never once its proof is older than half a period (plus a ping's interval): a
    // period watched from then, a stretch of time, not a wait.
    const Clock::time_point silentFrom = ready + 3s + kPeriod / 2 + kPeriod / 4 + 500ms;
    std::this_thread::sleep_until(silentFrom + kPeriod);
    const auto pings = s.notify.times("WATCHDOG=1");
    for (Clock::time_point p : pings)
        EXPECT_LT(p, silentFrom)
            << "a ping "
            << std::chrono::duration_cast<std::chrono::milliseconds>(p - silentFrom).count()
            << " ms after the pings had to stop (the window thread hung)";
    EXPECT_TRUE(station.running());
}

TEST(StationService, NoWatchdogWithoutAPeriod) {
    Service s;
    ASSERT_FALSE(s.sim.path().empty());
    StationProcess station(s.station({}));
    ASSERT_TRUE(waitUntil([&] { return s.notify.has("READY=1"); }, 30s, "READY=1"));
    // A stretch of time, not a wait: no ping in it.
    std::this_thread::sleep_for(3s);
    EXPECT_FALSE(s.notify.has("WATCHDOG=1"));
    EXPECT_EQ(station.stop(30000), 0);
    EXPECT_TRUE(s.notify.has("STOPPING=1"));
}

// Every line of the error output starts with a priority when the journal reads it, and none
// does otherwise. A device that does not exist gives an error line.
TEST(StationService, ErrorOutputCarriesPrioritiesForTheJournal) {
    for (const bool journal : {true, false}) {
        SCOPED_TRACE(journal ? "journal" : "file");
        QTemporaryDir work, home;
        StationProcess::Options o{work.path(), home.path(),
                                  QStringList{"--device", work.filePath("no-such-tty")}};
        o.journalStream = journal;
        StationProcess station(o);
        ASSERT_TRUE(waitUntil([&] { return station.errorOutput().contains("no-such-tty"); }, 30s,
                              "the port's error line"));
        EXPECT_EQ(station.stop(30000), 0);
        const QStringList lines = station.errorOutput().split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        for (const QString& line : lines) {
            const bool prefixed = line.size() > 3 && line[0] == '<' && line[2] == '>' &&
                                  QStringLiteral("346").contains(line[1]);
            EXPECT_EQ(prefixed, journal) << line.toStdString();
        }
        for (const QString& line : lines) {
            if (line.contains("no-such-tty") && journal) {
                EXPECT_TRUE(line.startsWith("<3>")) << line.toStdString();
            }
        }
    }
}

} // namespace
