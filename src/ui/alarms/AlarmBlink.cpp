/*
 * Makes the alarm button blink red while any alarm is unacknowledged, showing the base widget's
 * colours otherwise.
 */
#include "AlarmBlink.h"

#include "AlarmStates.h"

#include <QColor>
#include <QPalette>
#include <QVariant>
#include <QWidget>

AlarmBlink::AlarmBlink(const AlarmStates& states, QWidget& button, const QWidget& base)
    : states_(states), button_(button), base_(base) {}

void AlarmBlink::tick() {
    // Red only when an alarm is unacknowledged and the last tick was off, so red shows every other
    // tick; with no such alarm the button is always off.
    on_ = states_.anyUnacknowledged() && !on_;
    // The palette is set only when the state changes, as recorded in the button's blinkOn
    // property.
    if (button_.property("blinkOn").toBool() != on_) {
        QPalette p = base_.palette();
        if (on_) {
            p.setColor(QPalette::Window, QColor(0xFF, 0x00, 0x00));
            p.setColor(QPalette::Button, QColor(0xFF, 0x00, 0x00));
            p.setColor(QPalette::ButtonText, Qt::white);
        }
        button_.setPalette(p);
        button_.setProperty("blinkOn", on_);
    }
}
