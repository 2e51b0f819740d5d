// What the operator reads about publishing, on a clock of the test's own: one line when it
// stops and one when it works again, and while the connection keeps dropping one pair in ten
// minutes with the number of drops.
#include "OutageReport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = mqtt::OutageReport::Clock;

struct Told {
    std::vector<std::string> lines;
    mqtt::OutageReport::Sink sink() {
        return [this](const mqtt::News& news) {
            switch (news.kind) {
            case mqtt::News::Kind::Stopped:
                lines.push_back("stopped: " + news.why.toStdString());
                break;
            case mqtt::News::Kind::Dropping:
                lines.push_back("dropping: " + std::to_string(news.drops));
                break;
            case mqtt::News::Kind::Works:
                lines.push_back("works");
                break;
            }
        };
    }
    std::string joined() const {
        std::string all;
        for (const std::string& l : lines)
            all += (all.empty() ? "" : " | ") + l;
        return all;
    }
};

Clock::time_point at(int seconds) {
    return Clock::time_point() + std::chrono::hours(1) + std::chrono::seconds(seconds);
}

// Plays a script of steps "W<s>" (connected), "F<s>" (failed: "away"), "T<s>" (time passes)
// at s seconds and returns the lines told.
std::string play(const std::string& script) {
    Told told;
    mqtt::OutageReport report(told.sink());
    std::istringstream steps(script);
    std::string step;
    while (steps >> step) {
        const Clock::time_point t = at(std::stoi(step.substr(1)));
        if (step[0] == 'W')
            report.works(t);
        else if (step[0] == 'F')
            report.failed(QStringLiteral("away"), t);
        else
            report.tick(t);
    }
    return told.joined();
}

} // namespace

TEST(OutageReport, EachChangeIsToldOnceAndDropsInTheWindowAreCounted) {
    struct Case {
        const char* what;
        const char* script;
        const char* told;
    };
    const Case cases[] = {
        {"the first connection is no news", "W0 T700", ""},
        {"a broker away from the start", "F0 F1 F3 F7 T700 F731", "stopped: away"},
        {"failed attempts are one outage, however long", "W0 F10 F11 F13 T700 F1300 W1400",
         "stopped: away | works"},
        {"outages more than ten minutes apart are each told", "W0 F10 W20 T700 F720 W730",
         "stopped: away | works | stopped: away | works"},
        {"a drop in the window is counted and told at its end, with the return",
         "W0 F10 W20 F30 W40 T609 T610", "stopped: away | works | dropping: 1 | works"},
        {"still away at the window's end: the return comes when it comes",
         "W0 F10 W20 F30 T610 T700 W800", "stopped: away | works | dropping: 1 | works"},
        {"the next window counts the drops after the count",
         "W0 F10 W20 F30 W40 T610 F620 W630 F640 T1209 T1210 T1900",
         "stopped: away | works | dropping: 1 | works | dropping: 2"},
        {"a window without drops ends quietly; a drop after it is told with its reason",
         "W0 F10 W20 T610 F620", "stopped: away | works | stopped: away"},
        {"a count is told when its time has come, without a further change",
         "W0 F10 W20 F30 W40 T2000", "stopped: away | works | dropping: 1 | works"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(play(c.script), c.told) << c.what << ": " << c.script;
}

// The broker of the field report: it accepts the station and drops it a second later, again
// and again, for half an hour. Two lines at its start, then a pair every ten minutes.
TEST(OutageReport, ABrokerDroppingEverySecondGivesAPairInTenMinutes) {
    Told told;
    mqtt::OutageReport report(told.sink());
    std::vector<int> toldAt; // the second of every line
    for (int s = 0; s <= 1800; ++s) {
        const std::size_t before = told.lines.size();
        report.tick(at(s));
        if (s % 2 == 0)
            report.works(at(s));
        else
            report.failed(QStringLiteral("The connection was lost."), at(s));
        for (std::size_t i = before; i < told.lines.size(); ++i)
            toldAt.push_back(s);
    }
    // Drops at 3, 5, … 599 stand behind the line of the first drop, at 1; those at 601 to
    // 1199 behind the count told at 601.
    EXPECT_EQ(told.joined(), "stopped: The connection was lost. | works | dropping: 299 | works | "
                             "dropping: 300 | works");
    EXPECT_EQ(toldAt, (std::vector<int>{1, 2, 601, 601, 1201, 1201}));
    // When the next count is due.
    ASSERT_TRUE(report.due());
    EXPECT_EQ(*report.due(), at(1801));
}
