// Alarm management in the whole station against the simulator on a pseudo-terminal: two
// faults come, one clears, the operator acknowledges all; the active-alarm window, the horn
// and the journal show exactly that. Published to a real broker, the retained list of alarms
// is what the window shows after every step.
#include "ActiveAlarmsUnit.h"
#include "AlarmStates.h"
#include "AlarmTexts.h"
#include "Broker.h"
#include "Controls.h"
#include "DailyTables.h"
#include "DbfTable.h"
#include "EventList.h"
#include "Horn.h"
#include "MainTexts.h"
#include "MainUnitKorvel.h"
#include "SimProcess.h"
#include "StationRoot.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {
struct Row {
    QString came, cleared, text, state;
    QColor colour;
};

std::vector<Row> rows(const TActiveAlarmsForm& w) {
    std::vector<Row> out;
    for (int r = 0; r < w.grdAlarms->rowCount(); ++r)
        out.push_back({w.grdAlarms->item(r, 0)->text(), w.grdAlarms->item(r, 1)->text(),
                       w.grdAlarms->item(r, 2)->text(), w.grdAlarms->item(r, 3)->text(),
                       w.grdAlarms->item(r, 0)->foreground().color()});
    return out;
}

QStringList journal(const QString& workDir) {
    DbfReader r;
    QStringList out;
    if (r.open(daily::fileName(workDir, daily::kJournal, QDate::currentDate()), nullptr))
        for (int i = 0; i < r.recordCount(); ++i)
            out << QString("%1 (%2)").arg(r.text(i, 2)).arg(r.number(i, 3));
    return out;
}
// The window's rows as "text | state", its states named as the plant network names them.
QStringList shown(TActiveAlarmsForm& w) {
    w.RefreshTimerTimer();
    const std::map<QString, QString> names = {{"Активна", "active-unack"},
                                              {"Квитирована", "active-ack"},
                                              {"Устранена, не квитирована", "cleared-unack"}};
    QStringList out;
    for (const Row& r : rows(w))
        out << r.text + " | " + (names.count(r.state) ? names.at(r.state) : "? " + r.state);
    return out;
}

QJsonObject json(const testbroker::Message& m) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(m.payload)).object();
}

// The latest retained list of alarms as "text | state"; "none yet" before the first.
QStringList retained(const testbroker::Subscriber& sub) {
    const auto all = sub.messages();
    for (auto m = all.rbegin(); m != all.rend(); ++m) {
        if (m->topic != "korvel/alarms")
            continue;
        QStringList out;
        for (const QJsonValue a : json(*m).value("alarms").toArray())
            out << a["text"].toString() + " | " + a["state"].toString();
        return out;
    }
    return {"none yet"};
}

// The transitions one alarm went through on <prefix>/alarm, as "transition state".
QStringList transitions(const testbroker::Subscriber& sub, const QString& id) {
    QStringList out;
    for (const auto& m : sub.messages())
        if (m.topic == "korvel/alarm" && json(m).value("id").toString() == id)
            out << json(m).value("transition").toString() + " " + json(m).value("state").toString();
    return out;
}
} // namespace

class TestStationAlarms : public QObject {
    Q_OBJECT
private slots:
    void twoFaultsOneClearedAllAcknowledged() {
        QTemporaryDir work, config, state;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        SimProcess sim({});
        QVERIFY(!sim.path().empty());
        StationRoot root(
            {work.path(), QString::fromStdString(sim.path()), config.filePath("korvel.ini"), {}});
        TMainFormKorvel& form = root.mainForm();
        QToolButton* btnAlarms = control<QToolButton>(form, "btnAlarms");
        AlarmStates& states = root.dataModule().alarms();
        const MainTexts texts = MainTexts::defaults();
        QTRY_VERIFY_WITH_TIMEOUT(root.dataModule().pollSignals().linkState() == TComThread::Good,
                                 20000);
        QVERIFY(!form.hornLogic()->sounding());

        const QString gate = "Авария затвора дозатора 4 РКО-1";
        const QString skip = "Авария механизма подъемника скипового";
        sim.command("fault 24.7 on");
        QTRY_COMPARE_WITH_TIMEOUT(states.entry(7).state, AlarmState::ActiveUnacknowledged, 10000);
        sim.command("fault 83.0 on");
        QTRY_COMPARE_WITH_TIMEOUT(states.entry(43).state, AlarmState::ActiveUnacknowledged, 10000);
        // The horn from the first alarm on; the alarm button blinks.
        QVERIFY(form.hornLogic()->sounding());
        QTRY_VERIFY_WITH_TIMEOUT(form.horn()->sounding(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(btnAlarms->property("blinkOn").toBool(), 5000);
        const QImage lit = btnAlarms->grab().toImage();
        QCOMPARE(lit.pixelColor(2, 2), QColor(0xFF, 0, 0));
        QTRY_VERIFY_WITH_TIMEOUT(!btnAlarms->property("blinkOn").toBool(), 5000);
        QVERIFY(btnAlarms->grab().toImage().pixelColor(2, 2) != QColor(0xFF, 0, 0));
        sim.command("fault 24.7 off");
        QTRY_COMPARE_WITH_TIMEOUT(states.entry(7).state, AlarmState::ClearedUnacknowledged, 10000);
        // The operator acknowledges what the event list shows: the clearing line first.
        QTRY_VERIFY_WITH_TIMEOUT(journal(work.path()).contains("УСТРАНЕНА " + gate + " (0)"),
                                 10000);

        // F7 opens the window, closing the mimic.
        QTest::keyClick(&form, Qt::Key_F7);
        auto* window = form.findChild<TActiveAlarmsForm*>();
        QVERIFY(window);
        window->RefreshTimerTimer();
        auto list = rows(*window);
        QCOMPARE(int(list.size()), 2);
        QCOMPARE(list[0].text, skip); // newest first
        QCOMPARE(list[0].state, "Активна");
        QVERIFY(list[0].cleared.isEmpty());
        QCOMPARE(list[0].colour, QColor(0xFF, 0, 0));
        QCOMPARE(list[1].text, gate);
        QCOMPARE(list[1].state, "Устранена, не квитирована");
        QVERIFY(!list[1].cleared.isEmpty());
        QCOMPARE(list[1].colour, QColor(0x80, 0, 0));

        // F9 from the window acknowledges all: the cleared one leaves the list.
        form.activateWindow();
        QTest::keyClick(window->grdAlarms, Qt::Key_F9);
        QTRY_VERIFY_WITH_TIMEOUT(!states.anyUnacknowledged(), 5000);
        window->RefreshTimerTimer();
        list = rows(*window);
        QCOMPARE(int(list.size()), 1);
        QCOMPARE(list[0].text, skip);
        QCOMPARE(list[0].state, "Квитирована");
        QCOMPARE(list[0].colour, QColor(Qt::black));
        QCOMPARE(states.entry(43).acknowledgedBy, "оператор");
        QTRY_VERIFY_WITH_TIMEOUT(!form.horn()->sounding(), 5000);

        // The journal holds exactly the alarm, its clearing and the two acknowledgements.
        QStringList expected = {gate + " (1)", skip + " (1)", "УСТРАНЕНА " + gate + " (0)",
                                "Квитировано: " + skip + " (0)", "Квитировано: " + gate + " (0)"};
        // The records reach the table through the event queue: wait for the last of them.
        auto alarmRecords = [&] {
            QStringList records;
            for (const QString& r : journal(work.path()))
                if (r.contains(gate) || r.contains(skip))
                    records << r;
            return records;
        };
        QTRY_COMPARE_WITH_TIMEOUT(alarmRecords(), expected, 10000);

        // A new alarm sounds again; "Сброс звука" silences it without acknowledging.
        sim.command("fault 84.2 on");
        QTRY_COMPARE_WITH_TIMEOUT(states.entry(46).state, AlarmState::ActiveUnacknowledged, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(form.horn()->sounding(), 5000);
        control<QToolButton>(form, "btnHornOff")->click();
        QVERIFY(!form.hornLogic()->sounding());
        QVERIFY(!form.horn()->sounding());
        QVERIFY(states.anyUnacknowledged());
        form.close();
    }

    void theRetainedListIsWhatTheWindowShows() {
        testbroker::Broker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        testbroker::Subscriber sub(broker.port(), "korvel/#");
        QVERIFY(sub.waitSubscribed());
        QTemporaryDir work, config, state;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        SimProcess sim({});
        QVERIFY(!sim.path().empty());
        StationRoot root({work.path(), QString::fromStdString(sim.path()),
                          config.filePath("korvel.ini"),
                          QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.port()), 250});
        TMainFormKorvel& form = root.mainForm();
        AlarmStates& states = root.dataModule().alarms();
        QTRY_VERIFY_WITH_TIMEOUT(root.dataModule().pollSignals().linkState() == TComThread::Good,
                                 20000);
        QTest::keyClick(&form, Qt::Key_F7);
        auto* window = form.findChild<TActiveAlarmsForm*>();
        QVERIFY(window);
        // At start, all normal: an empty list.
        QTRY_COMPARE_WITH_TIMEOUT(retained(sub), QStringList(), 10000);

        sim.command("fault 24.7 on");
        QTRY_COMPARE_WITH_TIMEOUT(states.entry(7).state, AlarmState::ActiveUnacknowledged, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(retained(sub), shown(*window), 10000);
        QCOMPARE(shown(*window).size(), 1);
        sim.command("fault 83.0 on");
        QTRY_COMPARE_WITH_TIMEOUT(states.entry(43).state, AlarmState::ActiveUnacknowledged, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(retained(sub), shown(*window), 10000);
        QCOMPARE(shown(*window).size(), 2);
        sim.command("fault 24.7 off");
        QTRY_COMPARE_WITH_TIMEOUT(states.entry(7).state, AlarmState::ClearedUnacknowledged, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(retained(sub), shown(*window), 10000);
        form.activateWindow();
        QTest::keyClick(window->grdAlarms, Qt::Key_F9);
        QTRY_VERIFY_WITH_TIMEOUT(!states.anyUnacknowledged(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(retained(sub), shown(*window), 10000);
        QCOMPARE(shown(*window).size(), 1);
        // The transitions travel on a topic of their own: waited for, not assumed to have come
        // with the list.
        QTRY_COMPARE_WITH_TIMEOUT(
            transitions(sub, "24.7"),
            QStringList({"raise active-unack", "clear cleared-unack", "ack normal"}), 10000);

        // The link lost and restored: an alarm of its own, "link".
        sim.command("silent*8");
        QTRY_COMPARE_WITH_TIMEOUT(states.entry(AlarmStates::kLinkLoss).state,
                                  AlarmState::ActiveUnacknowledged, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(retained(sub), shown(*window), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(states.entry(AlarmStates::kLinkLoss).state,
                                  AlarmState::ClearedUnacknowledged, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(retained(sub), shown(*window), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(transitions(sub, "link"),
                                  QStringList({"raise active-unack", "clear cleared-unack"}),
                                  10000);

        // While the broker is away an alarm comes; once it is back the list is the window's.
        broker.stop();
        sim.command("fault 84.2 on");
        QTRY_COMPARE_WITH_TIMEOUT(states.entry(46).state, AlarmState::ActiveUnacknowledged, 10000);
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        QTRY_COMPARE_WITH_TIMEOUT(retained(sub), shown(*window), 20000);
        QCOMPARE(shown(*window).size(), 3);
        // A consumer that connects now reads the same from the retained message.
        testbroker::Subscriber late(broker.port(), "korvel/alarms");
        QTRY_COMPARE_WITH_TIMEOUT(retained(late), shown(*window), 10000);

        // Every message of the run has the shape its schema gives.
        const std::string failures = testbroker::schemaFailures(sub.messages());
        QVERIFY2(failures.empty(), failures.c_str());
        form.close();
    }
};

QTEST_MAIN(TestStationAlarms)
#include "StationAlarmsTest.moc"
