#pragma once
// What the operator is told about publishing to the broker: a line when it stops working, with
// the reason, and one when it works again, however many attempts fail in between. While the
// connection keeps dropping, at most one such pair in ten minutes: drops after a stop line are
// counted, not told, and when its ten minutes are up a line gives their number. The first
// connection of a run is no news. Plain logic on the caller's clock, told on the caller's
// thread (the publisher's network thread).
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace mqtt {

struct News {
    enum class Kind {
        Stopped,  // publishing stopped working: why
        Dropping, // the connection dropped `drops` times since the last stop line
        Works,    // publishing works again
    };
    Kind kind = Kind::Works;
    QString why;
    int drops = 0;
};

class OutageReport {
public:
    using Clock = std::chrono::steady_clock;
    using Sink = std::function<void(const News&)>;
    // How long a stop line stands for the drops after it; the texts say "10 min".
    static constexpr std::chrono::minutes kWindow{10};

    explicit OutageReport(Sink sink) : sink_(std::move(sink)) {}

    // A connection attempt failed or the connection was lost.
    void failed(const QString& why, Clock::time_point now);
    // The broker accepted the connection.
    void works(Clock::time_point now);
    // Time passes: the count of the drops is told when its window is up.
    void tick(Clock::time_point now);
    // When tick has something to tell, if ever.
    std::optional<Clock::time_point> due() const;

private:
    void tell(News::Kind kind, const QString& why = {}, int drops = 0);

    Sink sink_;
    int working_ = -1; // -1 not yet known, 0 failing, 1 working
    int told_ = -1;    // what the operator read last: -1 nothing, 0 stopped, 1 works
    std::optional<Clock::time_point> windowEnd_; // of the last stop line, while it stands
    int drops_ = 0;                              // since the last stop line
};

} // namespace mqtt
