/*
 * Sends systemd notifications through sd_notify and runs a watchdog thread that pings only while
 * the window thread and the poll thread both keep proving they are alive. startWatchdog records a
 * first window proof and starts pinger; stopWatchdog, called from stopping or the destructor,
 * wakes that thread and joins it.
 */
#include "ServiceNotify.h"

#include <systemd/sd-daemon.h>

namespace {
void notify(const QByteArray& message) {
    // A failure to reach systemd changes nothing in the station's work.
    [[maybe_unused]] const int r = sd_notify(0, message.constData());
}
} // namespace

ServiceNotify::ServiceNotify() {
    uint64_t usec = 0;
    // sd_watchdog_enabled returns a value above zero only when a watchdog was asked for; otherwise
    // period_ stays zero and startWatchdog does nothing.
    if (sd_watchdog_enabled(0, &usec) > 0)
        period_ = std::chrono::microseconds(usec);
}

ServiceNotify::~ServiceNotify() {
    stopWatchdog();
}

void ServiceNotify::ready() {
    notify("READY=1");
}

void ServiceNotify::status(const QString& text) {
    // statusSent_ lets a first empty text through, which would otherwise match the empty
    // lastStatus_.
    if (statusSent_ && text == lastStatus_)
        return;
    statusSent_ = true;
    lastStatus_ = text;
    // One line: a line end would end the assignment.
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    notify("STATUS=" + line.toUtf8());
}

void ServiceNotify::stopping() {
    if (stopping_)
        return;
    stopping_ = true;
    stopWatchdog();
    notify("STOPPING=1");
}

void ServiceNotify::startWatchdog(std::function<Clock::time_point()> pollAlive) {
    if (period_.count() <= 0 || thread_.joinable() || stopping_)
        return;
    pollAlive_ = std::move(pollAlive);
    // A fresh window proof comes first, so the first check does not see the zero stored at
    // construction.
    windowAlive();
    thread_ = std::thread([this] { pinger(); });
}

void ServiceNotify::stopWatchdog() {
    {
        std::lock_guard lock(mutex_);
        end_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void ServiceNotify::pinger() {
    const auto interval = period_ / 4;
    const auto fresh = period_ / 2;
    std::unique_lock lock(mutex_);
    // With a 20 s period the thread wakes every 5 s and pings only when both proofs are at most 10
    // s old; the predicate ends the loop once end_ is set.
    while (!cv_.wait_for(lock, interval, [this] { return end_; })) {
        const Clock::time_point now = Clock::now();
        const Clock::time_point window{Clock::duration(window_.load())};
        if (now - window <= fresh && now - pollAlive_() <= fresh)
            notify("WATCHDOG=1");
    }
}
