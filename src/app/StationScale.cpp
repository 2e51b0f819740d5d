/*
 * Chooses and sets the factor the station is drawn at, before any application object exists.
 * availableScreenSize measures the primary screen in a forked child, so the calling process still
 * has no application object. fitting turns that size into a factor in tenths. apply puts the
 * factor into the environment and the rounding policy that Qt reads when the application object is
 * made, so apply must run before that object is created.
 */
#include "StationScale.h"

#include "Settings.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace station_scale {

double fitting(const QSize& available, const QSize& design) {
    if (available.isEmpty() || design.isEmpty())
        return 1.0;
    const double across = double(available.width()) / design.width();
    // Example for a 1920 x 1080 screen: across is 1920 / 1036 = 1.85 and down is (1080 - 32) / 806
    // = 1.30; the smaller gives floor(13.0) / 10 = 1.3.
    const double down = double(available.height() - kTitleBarAllowance) / design.height();
    // Tenths, rounded down, so that the window always fits; the small epsilon keeps an exact
    // tenth (2.0 computed as 1.9999...) from losing a step.
    const double factor = std::floor(std::min(across, down) * 10.0 + 1e-9) / 10.0;
    return std::clamp(factor, 1.0, Settings::kMaxScale);
}

QSize availableScreenSize() {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    // Pending stdio output is flushed so that the child, which gets a copy of the buffers, starts
    // with none.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (child == 0) {
        ::close(fds[0]);
        // The screen in its own pixels, whatever factor the environment asks for.
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        qunsetenv("QT_SCALE_FACTOR");
        qunsetenv("QT_SCREEN_SCALE_FACTORS");
        int argc = 1;
        char name[] = "korvel";
        char* argv[] = {name, nullptr};
        QGuiApplication app(argc, argv);
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QSize size = screen ? screen->availableGeometry().size() : QSize();
        // With no screen the size is QSize(-1, -1); the parent returns it as is, and fitting finds
        // it empty and gives 1.
        const int answer[2] = {size.width(), size.height()};
        const bool written = ::write(fds[1], answer, sizeof answer) == ssize_t(sizeof answer);
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    int answer[2] = {0, 0};
    // If the child ends before writing, for example because no display could be opened, the read
    // comes up short and the result is an empty size.
    const bool read = ::read(fds[0], answer, sizeof answer) == ssize_t(sizeof answer);
    ::close(fds[0]);
    int status = 0;
    // The child is reaped, retrying when a signal interrupts the wait; its exit status is not
    // looked at.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!read)
        return {};
    return {answer[0], answer[1]};
}

void apply(double factor) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qputenv("QT_SCALE_FACTOR", QByteArray::number(factor, 'g', 4));
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

} // namespace station_scale
