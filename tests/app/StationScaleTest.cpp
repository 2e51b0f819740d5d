// The factor `auto` draws the station at: the largest tenth at which the main window with the
// whole mimic fits the screen, read from the screen before the application object exists.
#include "StationScale.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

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

// A virtual X screen of the size given, for as long as the object lives.
class VirtualScreen {
public:
    explicit VirtualScreen(const QSize& size) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        for (int display = 170 + int(QCoreApplication::applicationPid() % 50); display < 300;
             ++display) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)) ||
                QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
                continue;
            server_.start(xvfb, {QStringLiteral(":%1").arg(display), QStringLiteral("-screen"),
                                 QStringLiteral("0"),
                                 QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                                 QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!server_.waitForStarted())
                return;
            // Ready once its socket is there.
            for (int i = 0; i < 100 && server_.state() == QProcess::Running; ++i) {
                if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display))) {
                    display_ = QStringLiteral(":%1").arg(display);
                    return;
                }
                QThread::msleep(50);
            }
            server_.kill();
            server_.waitForFinished();
        }
    }
    ~VirtualScreen() {
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(3000)) {
                server_.kill();
                server_.waitForFinished();
            }
        }
    }
    QString display() const { return display_; }

private:
    QProcess server_;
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
        ASSERT_FALSE(screen.display().isEmpty()) << "no virtual screen";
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
