#pragma once
// The horn as the main window sounds it: HornLogic says whether it sounds (an unacknowledged
// alarm, not silenced since the last one came, the horn switched on in the settings) and Horn
// makes the tone. Brought together on the window's 500 ms tick, after an acknowledgement, on
// "Сброс звука" and when the settings switch the horn on or off.
#include "AlarmStates.h"
#include "Horn.h"

class AlarmHorn {
public:
    // enabled: the settings' Horn key is not 0. warning: as Horn's (default: the error output).
    AlarmHorn(const AlarmStates& states, bool enabled, Horn::Warning warning = {});

    // Starts or stops the tone as the alarms stand now.
    void update();
    // "Сброс звука": quiet at once, until the next alarm comes; nothing is acknowledged.
    void silence();
    // The settings' Horn key, as the settings dialog left it: applied at once.
    void setEnabled(bool on);

    Horn& horn() { return horn_; }
    const HornLogic& logic() const { return logic_; }

private:
    HornLogic logic_;
    Horn horn_;
};
