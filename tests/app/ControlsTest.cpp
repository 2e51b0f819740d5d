// The tests' way to a window's control, control<T>(root, name): the one control of that name
// and kind, or the test program ends at once with a line naming what was wrong.
#include "Controls.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {
QObject* named(QObject* o, const char* name) {
    o->setObjectName(QString::fromLatin1(name));
    return o;
}
} // namespace

TEST(Controls, FindsTheOneControlOfThatNameAndKindUnderTheRoot) {
    QObject window;
    QObject* panel = named(new QObject(&window), "Panel3");
    auto* timer = static_cast<QTimer*>(named(new QTimer(panel), "AlarmTimer"));
    EXPECT_EQ(control<QTimer>(window, "AlarmTimer"), timer);
    EXPECT_EQ(control<QObject>(window, QStringLiteral("Panel3")), panel);
}

TEST(ControlsDeathTest, EndsTheTestOnAMissingWrongOrDoubledControl) {
    QObject window;
    named(new QObject(&window), "Panel3");
    named(new QTimer(&window), "DrawTimer");
    named(new QTimer(&window), "DrawTimer");
    EXPECT_DEATH(control<QTimer>(window, "AlarmTimer"), "control AlarmTimer: 0 named so");
    EXPECT_DEATH(control<QTimer>(window, "Panel3"), "control Panel3: a QObject, not a QTimer");
    EXPECT_DEATH(control<QTimer>(window, "DrawTimer"), "control DrawTimer: 2 named so");
}
