#pragma once
// The alarm button's blink, seen from across the room whatever window is open: red with white
// text on every other tick of the main window's 500 ms timer while any alarm is
// unacknowledged, and in the colours of the tool bar otherwise. The button's "blinkOn"
// property tells which it shows.
class AlarmStates;
class QWidget;

class AlarmBlink {
public:
    // button: the alarm button; base: the widget whose colours the button shows when not red.
    AlarmBlink(const AlarmStates& states, QWidget& button, const QWidget& base);

    // One tick: red when the button was not red and an alarm is unacknowledged, else not.
    void tick();
    bool on() const { return on_; }

private:
    const AlarmStates& states_;
    QWidget& button_;
    const QWidget& base_;
    bool on_ = false;
};
