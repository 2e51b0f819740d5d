#pragma once
// Opening the line again, as an accepted settings dialog and a hang-up signal (after the
// adapter was plugged in again or the line's other end restarted) do: the poll paused, the
// port closed and opened with the settings' port and speed, the days of tables kept applied,
// the poll resumed. The opening's status is shown in navy, or in red with the link-lost icon
// when the port did not open. After the settings dialog a pause of 600 ms comes first, in
// which a line just set up settles (shorter only in tests).
#include <QRgb>
#include <QString>
#include <chrono>
#include <functional>

class Station;
struct Settings;

class PortReopen {
public:
    struct Show {
        std::function<void(const QString& text, QRgb colour)> status;
        std::function<void()> linkLost; // the link-lost icon
    };
    static constexpr std::chrono::milliseconds kSettlePause{600};

    PortReopen(Station& station, const Settings& settings, Show show);

    void setSettlePause(std::chrono::milliseconds pause) { settlePause_ = pause; }
    // The settings dialog was accepted: the settle pause, then reopenPort().
    void settleAndReopen();
    void reopenPort();

private:
    Station& station_;
    const Settings& settings_;
    Show show_;
    std::chrono::milliseconds settlePause_ = kSettlePause;
};
