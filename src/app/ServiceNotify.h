#pragma once
// What the station tells systemd when it runs as a service (Type=notify): READY=1 once the
// main window is up and the poll thread runs, STATUS= with the link state whenever it
// changes, WATCHDOG=1 while the window thread and the poll thread both prove they are alive,
// STOPPING=1 at an orderly stop. Without NOTIFY_SOCKET every call does nothing.
//
// The watchdog: with WATCHDOG_USEC set (systemd's WatchdogSec), a thread of its own wakes
// every quarter period and sends WATCHDOG=1 only when both threads proved themselves within
// the last half period. A thread that hangs stops the pings, and systemd restarts the
// station one period later.
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class ServiceNotify {
public:
    using Clock = std::chrono::steady_clock;

    // Reads the watchdog period from the environment.
    ServiceNotify();
    // Ends the watchdog thread.
    ~ServiceNotify();
    ServiceNotify(const ServiceNotify&) = delete;
    ServiceNotify& operator=(const ServiceNotify&) = delete;

    // The watchdog period systemd asked for; zero when there is no watchdog.
    std::chrono::microseconds watchdogPeriod() const { return period_; }

    void ready();
    // Sent only when the text differs from the last one sent.
    void status(const QString& text);
    // Sent once; the pings end with it.
    void stopping();

    // The window thread's proof, from a timer on it (every quarter period).
    void windowAlive() { window_.store(Clock::now().time_since_epoch().count()); }
    // Starts the pings. `pollAlive` gives when the poll thread last proved itself alive; it
    // is called on the watchdog thread.
    void startWatchdog(std::function<Clock::time_point()> pollAlive);

private:
    void pinger();
    void stopWatchdog();

    std::chrono::microseconds period_{0};
    std::atomic<Clock::rep> window_{0};
    std::function<Clock::time_point()> pollAlive_;
    QString lastStatus_;
    bool statusSent_ = false;
    bool stopping_ = false;

    std::mutex mutex_;
    std::condition_variable cv_;
    bool end_ = false;
    std::thread thread_;
};
