// The horn: repeated while an alarm is unacknowledged, quiet after "Сброс звука" until the
// next alarm, and on a machine without an audio output one line of warning, no more. The
// window's horn (AlarmHorn) follows the operator and the settings at once, not at the next
// tick.
#include "Horn.h"
#include "AlarmHorn.h"
#include "AlarmStates.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QtTest>

class TestHorn : public QObject {
    Q_OBJECT
private slots:
    void toneIsShortAndStartsAndEndsQuietly() {
        const QByteArray pcm = Horn::tone();
        QCOMPARE(pcm.size(), 6615 * 2);
        const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
        const int n = int(pcm.size() / 2);
        int peak = 0;
        for (int i = 0; i < n; ++i)
            peak = std::max(peak, std::abs(int(s[i])));
        QVERIFY(peak > 15000 && peak <= 16000);
        QVERIFY(std::abs(int(s[0])) < 100);
        QVERIFY(std::abs(int(s[n - 1])) < 100);
    }

    void repeatsUntilSilencedAndWarnsOnceWithoutSound() {
        AlarmStates states;
        HornLogic logic(states);
        QStringList warnings;
        Horn horn(logic, [&](const QString& w) { warnings << w; });
        horn.setRepeat(std::chrono::milliseconds(200)); // ten times as often as the station's
        horn.update();
        QVERIFY(!horn.sounding());
        QCOMPARE(horn.tones(), 0);
        states.came(3, QDateTime::currentDateTime());
        horn.update();
        QVERIFY(horn.sounding());
        QCOMPARE(horn.tones(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(horn.tones() >= 3, 15000); // repeated
        logic.silence();
        horn.update();
        QVERIFY(!horn.sounding());
        const int tones = horn.tones();
        QTest::qWait(500); // two and a half pauses without a tone: a stretch of time
        QCOMPARE(horn.tones(), tones);
        const bool noAudio = QMediaDevices::defaultAudioOutput().isNull();
        QCOMPARE(warnings.size(), noAudio ? 1 : 0);
        if (noAudio)
            QVERIFY(warnings.front().contains("no audio output"));
    }

    void theWindowsHornFollowsTheOperatorAndTheSettingsAtOnce() {
        AlarmStates states;
        QStringList warnings;
        AlarmHorn alarmHorn(states, true, [&](const QString& w) { warnings << w; });
        const Horn& horn = alarmHorn.horn();
        const QDateTime t0(QDate(2026, 3, 14), QTime(9, 0));
        alarmHorn.update();
        QVERIFY(!horn.sounding());

        states.came(3, t0);
        QVERIFY(!horn.sounding()); // the tone waits for the tick
        alarmHorn.update();
        QVERIFY(horn.sounding());
        QCOMPARE(horn.tones(), 1);

        // "Сброс звука": quiet now, nothing acknowledged, and quiet on the following ticks.
        alarmHorn.silence();
        QVERIFY(!horn.sounding());
        QVERIFY(!alarmHorn.logic().sounding());
        QVERIFY(states.anyUnacknowledged());
        alarmHorn.update();
        QVERIFY(!horn.sounding());
        // The next alarm sounds again.
        states.came(7, t0.addSecs(2));
        alarmHorn.update();
        QVERIFY(horn.sounding());

        // The settings switch it off and on again without waiting for a tick.
        alarmHorn.setEnabled(false);
        QVERIFY(!horn.sounding());
        alarmHorn.update();
        QVERIFY(!horn.sounding());
        alarmHorn.setEnabled(true);
        QVERIFY(horn.sounding());

        // Everything acknowledged: quiet at the next tick.
        states.acknowledgeAll(t0.addSecs(5), QStringLiteral("оператор"));
        alarmHorn.update();
        QVERIFY(!horn.sounding());

        // Switched off in the settings from the start: an alarm makes no tone.
        AlarmHorn off(states, false, [&](const QString& w) { warnings << w; });
        states.came(9, t0.addSecs(7));
        off.update();
        QVERIFY(!off.horn().sounding());
        QCOMPARE(off.horn().tones(), 0);
    }
};

QTEST_MAIN(TestHorn)
#include "HornTest.moc"
