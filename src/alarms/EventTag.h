#pragma once
// What an event line is, said without its language, for those who read the station's events
// by machine (the plant network): an alarm raised, cleared or acknowledged (with the alarm it
// is about), another fault, a table that could not be written, a message. The line's text and
// colour stay what the operator reads.
#include "Colours.h"

enum class EventKind { ByColour, Message, Alarm, Clearing, Acknowledgement, Fault, WriteFailure };

struct EventTag {
    // ByColour: a line its origin did not name, told by its colour (red: a fault).
    EventKind kind = EventKind::ByColour;
    int alarm = -1; // the alarm's id in AlarmStates; -1: the line is no alarm's

    EventTag resolved(QRgb colour) const {
        if (kind != EventKind::ByColour)
            return *this;
        return {colour == colours::kRed ? EventKind::Fault : EventKind::Message, alarm};
    }
};

// "message", "alarm", "clearing", "acknowledgement", "fault" or "write failure".
inline const char* kindName(EventKind kind) {
    switch (kind) {
    case EventKind::Alarm:
        return "alarm";
    case EventKind::Clearing:
        return "clearing";
    case EventKind::Acknowledgement:
        return "acknowledgement";
    case EventKind::Fault:
        return "fault";
    case EventKind::WriteFailure:
        return "write failure";
    case EventKind::ByColour:
    case EventKind::Message:
        break;
    }
    return "message";
}
