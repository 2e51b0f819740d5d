/*
 * Binds a Unix datagram socket at the given path and starts a reader thread at once. The thread
 * splits every datagram into its newline-separated assignments, stamps them all with one arrival
 * time, appends them under the mutex and then wakes waitFor. The queries copy the list under the
 * same mutex before filtering it, so they can run while the reader works. The destructor stops the
 * thread through the atomic flag before it closes the socket and removes its path.
 */
#pragma once
// A Unix datagram socket of the test's own that stands in for systemd: it receives what the
// station sends to NOTIFY_SOCKET, each assignment with the moment it came.
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

class NotifySocket {
public:
    using Clock = std::chrono::steady_clock;
    struct Message {
        Clock::time_point at;
        std::string text;
    };

    explicit NotifySocket(const QString& path) : path_(path.toStdString()) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        // At most sizeof sun_path - 1 bytes are copied, so a longer path is cut short and the
        // zeroed tail still ends it.
        path_.copy(addr.sun_path, sizeof addr.sun_path - 1);
        // bound_ stays false when either socket or bind fails; the timeout and the reader thread
        // are set up regardless.
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        // The 100 ms receive timeout makes recv return regularly so the loop sees end_, which
        // bounds how long the destructor waits in join.
        timeval tv{0, 100000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        reader_ = std::thread([this] { read(); });
    }
    ~NotifySocket() {
        // The flag has to be set before join, or the reader loop would never end.
        end_ = true;
        reader_.join();
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    bool bound() const { return bound_; }
    QString env() const { return QString::fromStdString("NOTIFY_SOCKET=" + path_); }

    std::vector<Message> messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    // The moments an assignment came, in order.
    std::vector<Clock::time_point> times(const std::string& text) {
        std::vector<Clock::time_point> out;
        for (const Message& m : messages())
            if (m.text == text)
                out.push_back(m.at);
        return out;
    }
    bool has(const std::string& text) { return !times(text).empty(); }
    // Waits until the assignment has come (false when the time ran out first).
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        // The predicate rescans every message, so an assignment that came before the call returns
        // true at once.
        return came_.wait_for(lock, timeout, [&] {
            for (const Message& m : messages_)
                if (m.text == text)
                    return true;
            return false;
        });
    }
    std::vector<std::string> statuses() {
        std::vector<std::string> out;
        for (const Message& m : messages())
            if (m.text.rfind("STATUS=", 0) == 0)
                out.push_back(m.text.substr(7));
        return out;
    }

private:
    void read() {
        char buf[4096];
        while (!end_) {
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                continue;
            const Clock::time_point now = Clock::now();
            {
                std::lock_guard lock(mutex_);
                // One datagram may carry several assignments, one a line.
                std::string all(buf, size_t(n));
                for (size_t start = 0; start < all.size();) {
                    size_t end = all.find('\n', start);
                    if (end == std::string::npos)
                        end = all.size();
                    // Empty lines are dropped: "READY=1\n\nSTATUS=x\n" yields two messages that
                    // share one time.
                    if (end > start)
                        messages_.push_back({now, all.substr(start, end - start)});
                    start = end + 1;
                }
            }
            came_.notify_all();
        }
    }

    std::string path_;
    int fd_ = -1;
    bool bound_ = false;
    std::atomic<bool> end_{false};
    std::mutex mutex_;
    std::vector<Message> messages_;
    std::condition_variable came_;
    std::thread reader_;
};
