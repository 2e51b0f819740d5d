// The factor `auto` draws the station at: the largest tenth at which the main window with the
// whole mimic fits the screen, read from the screen before the application object exists.
#include "StationScale.h"
#include "Launcher.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(StationScale, TheLargestTenthThatFits) {
    struct Case {
        QSize screen;
        double factor;
    };
    const Case cases[] = {
        {{1024, 768}, 1.0},  // smaller than the design: never below 1
        {{1280, 1024}, 1.2}, // 1.3 would need 1347 pixels across
        {{1600, 900}, 1.0},  // 1.1 would need 887 + 32 pixels down
        {{1920, 1080}, 1.3}, {{1920, 1200}, 1.4}, {{2560, 1440}, 1.7},
        {{3840, 2160}, 2.6}, {{7680, 4320}, 4.0}, // at most 4
        {{0, 0}, 1.0},                            // no screen read
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(station_scale::fitting(c.screen), c.factor)
            << c.screen.width() << "x" << c.screen.height();
    // The factor found fits, and the next tenth would not.
    for (const Case& c : cases) {
        const double f = station_scale::fitting(c.screen);
        if (f == 1.0 || f == 4.0)
            continue;
        const QSize design = station_scale::kMainWindowDesignSize;
        auto fits = [&](double factor) {
            return design.width() * factor <= c.screen.width() &&
                   design.height() * factor + station_scale::kTitleBarAllowance <=
                       c.screen.height();
        };
        EXPECT_TRUE(fits(f)) << c.screen.width();
        EXPECT_FALSE(fits(f + 0.1)) << c.screen.width();
    }
}

// A virtual X screen of the size given, for as long as the object lives. The server takes the
// first free display and names it on its output once it takes connections.
class VirtualScreen {
public:
    explicit VirtualScreen(const QSize& size) : server_(program(size)) {
        if (server_.waitReady(std::chrono::seconds(10)))
            display_ = QStringLiteral(":") + QString::fromStdString(server_.readyLine());
    }
    QString display() const { return display_; }
    std::string describe() const { return server_.describe(); }

private:
    static launch::Program program(const QSize& size) {
        launch::Program p;
        p.path = "Xvfb";
        const std::string screen =
            QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()).toStdString();
        p.args = {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"};
        p.ready = launch::Ready::line();
        return p;
    }

    launch::Process server_;
    QString display_;
};

TEST(StationScale, AutoReadsTheScreenItOpensOn) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    struct Case {
        QSize screen;
        double factor;
    };
    const Case cases[] = {{{1024, 768}, 1.0}, {{1920, 1080}, 1.3}, {{3840, 2160}, 2.6}};
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray display = qgetenv("DISPLAY");
    // Whatever factor the environment asks for, the screen is read in its own pixels.
    qputenv("QT_SCALE_FACTOR", "1.5");
    for (const Case& c : cases) {
        VirtualScreen screen(c.screen);
        ASSERT_FALSE(screen.display().isEmpty()) << "no virtual screen: " << screen.describe();
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", screen.display().toLatin1());
        const QSize read = station_scale::availableScreenSize();
        EXPECT_EQ(read, c.screen);
        EXPECT_DOUBLE_EQ(station_scale::fitting(read), c.factor);
    }
    qunsetenv("QT_SCALE_FACTOR");
    qputenv("QT_QPA_PLATFORM", platform);
    qputenv("DISPLAY", display);
    // No screen to read: nothing, and the station keeps its design size.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", ":299");
    EXPECT_EQ(station_scale::availableScreenSize(), QSize());
    qputenv("QT_QPA_PLATFORM", platform);
    qputenv("DISPLAY", display);
}

} // namespace
