#include "OutageReport.h"

namespace mqtt {

void OutageReport::tell(News::Kind kind, const QString& why, int drops) {
    told_ = kind == News::Kind::Works ? 1 : 0;
    if (sink_)
        sink_(News{kind, why, drops});
}

void OutageReport::failed(const QString& why, Clock::time_point now) {
    if (working_ == 0)
        return; // another attempt of the same outage
    tick(now);
    working_ = 0;
    if (windowEnd_) {
        // A drop while the last stop line stands.
        ++drops_;
        return;
    }
    tell(News::Kind::Stopped, why);
    windowEnd_ = now + kWindow;
    drops_ = 0;
}

void OutageReport::works(Clock::time_point now) {
    if (working_ == 1)
        return;
    tick(now);
    working_ = 1;
    // The first connection of a run is no news; a return after a stop line is.
    if (told_ == 0)
        tell(News::Kind::Works);
    else
        told_ = 1;
}

void OutageReport::tick(Clock::time_point now) {
    if (!windowEnd_ || now < *windowEnd_)
        return;
    if (drops_ == 0) {
        // Quiet for the whole window: the next drop is a new outage, told with its reason.
        windowEnd_.reset();
        return;
    }
    tell(News::Kind::Dropping, {}, drops_);
    if (working_ == 1)
        tell(News::Kind::Works);
    windowEnd_ = now + kWindow;
    drops_ = 0;
}

std::optional<OutageReport::Clock::time_point> OutageReport::due() const {
    return windowEnd_;
}

} // namespace mqtt
