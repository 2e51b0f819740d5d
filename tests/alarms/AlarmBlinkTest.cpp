// The alarm button's blink, alone: red with white text on every other tick while an alarm is
// unacknowledged (also one that has cleared), the tool bar's colours otherwise, and steady
// once everything is acknowledged.
#include "AlarmBlink.h"
#include "AlarmStates.h"

#include <QToolButton>
#include <QtTest>

#include <functional>
#include <vector>

class TestAlarmBlink : public QObject {
    Q_OBJECT
private slots:
    void blinksWhileAnAlarmIsUnacknowledged() {
        AlarmStates states;
        QWidget bar;
        QPalette barColours = bar.palette();
        barColours.setColor(QPalette::Button, QColor(0xDF, 0xDF, 0xDE));
        bar.setPalette(barColours);
        QToolButton button(&bar);
        const QPalette before = button.palette();
        AlarmBlink blink(states, button, bar);
        const QDateTime t0(QDate(2026, 3, 14), QTime(9, 0));

        // Nothing to tell: the button is left alone.
        blink.tick();
        QVERIFY(!blink.on());
        QVERIFY(button.palette() == before);

        struct Step {
            const char* what;
            std::function<void()> change;
            std::vector<bool> ticks; // on after each tick
        };
        const Step steps[] = {
            {"an alarm comes", [&] { states.came(3, t0); }, {true, false, true, false}},
            {"it clears unacknowledged",
             [&] { states.went(3, t0.addSecs(5)); },
             {true, false, true}},
            {"all acknowledged",
             [&] { states.acknowledgeAll(t0.addSecs(9), QStringLiteral("оператор")); },
             {false, false}},
        };
        for (const Step& step : steps) {
            step.change();
            for (bool on : step.ticks) {
                blink.tick();
                QVERIFY2(blink.on() == on, step.what);
                QCOMPARE(button.property("blinkOn").toBool(), on);
                const QPalette p = button.palette();
                QCOMPARE(p.color(QPalette::Button),
                         on ? QColor(0xFF, 0, 0) : QColor(0xDF, 0xDF, 0xDE));
                if (on) {
                    QCOMPARE(p.color(QPalette::Window), QColor(0xFF, 0, 0));
                    QCOMPARE(p.color(QPalette::ButtonText), QColor(Qt::white));
                }
            }
        }
    }
};

QTEST_MAIN(TestAlarmBlink)
#include "AlarmBlinkTest.moc"
