// A station with a port that is always open and nothing behind it: for tests of the windows
// alone, which must not poll, journal or open a line.
#pragma once

#include "MainTexts.h"
#include "Station.h"

class QuietStation : public Station {
public:
    void setDevice(const QString&) override {}
    QString openPort(int, int) override { return texts_->lngCOMOpen; }
    bool portOpen() const override { return true; }
    void closePort() override {}
    void startPolling() override {}
    void pausePolling() override {}
    void resumePolling() override {}
    void stopPolling() override {}
    void journal(const QString&, int, EventTag) override {}
    void setMaxArhDay(int) override {}
    void setTexts(std::shared_ptr<const MainTexts> texts) override { texts_ = std::move(texts); }

private:
    std::shared_ptr<const MainTexts> texts_ =
        std::make_shared<const MainTexts>(MainTexts::defaults());
};
