/*
 * Each change to logic_ is followed by horn_.update(), so the tone starts or stops at once.
 */
#include "AlarmHorn.h"

AlarmHorn::AlarmHorn(const AlarmStates& states, bool enabled, Horn::Warning warning)
    : logic_(states), horn_(logic_, std::move(warning)) {
    logic_.setEnabled(enabled);
}

void AlarmHorn::update() {
    horn_.update();
}

void AlarmHorn::silence() {
    logic_.silence();
    horn_.update();
}

void AlarmHorn::setEnabled(bool on) {
    logic_.setEnabled(on);
    horn_.update();
}
