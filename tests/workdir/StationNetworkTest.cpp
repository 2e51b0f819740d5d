// The station's executable against the simulator and a real MQTT broker: what it publishes
// equals what its day tables hold; a broker away while events and doses come loses nothing and
// changes no order (what was on its way may come twice, the same message under the same seq,
// as QoS 1 allows); the will says offline when the station dies; TLS with a password, and one
// event line for a wrong password while the station goes on polling.
#include "Broker.h"
#include "DailyTables.h"
#include "DbfTable.h"
#include "MainTexts.h"
#include "SimProcess.h"
#include "StationProcess.h"
#include "Waits.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTime>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testbroker::Broker;
using testbroker::Message;
using testbroker::Subscriber;
using waits::waitUntil;

QJsonObject json(const Message& m) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(m.payload)).object();
}

std::vector<Message> on(const std::vector<Message>& all, const std::string& topic) {
    std::vector<Message> out;
    for (const Message& m : all)
        if (m.topic == topic)
            out.push_back(m);
    return out;
}

// The day's table of a kind as rows of field texts, trimmed.
std::vector<std::vector<QString>> table(const QString& workDir, const QString& kind) {
    DbfReader r;
    std::vector<std::vector<QString>> rows;
    if (!r.open(daily::fileName(workDir, kind, QDate::currentDate()), nullptr))
        return rows;
    for (int i = 0; i < r.recordCount(); ++i) {
        std::vector<QString> row;
        for (int f = 0; f < int(r.fields().size()); ++f)
            row.push_back(r.text(i, f).trimmed());
        rows.push_back(row);
    }
    return rows;
}

struct Plant {
    QTemporaryDir work, home;
    SimProcess sim{{"--speed", "20", "--faults", "30"}};
    QString ini() const { return home.filePath("config/korvel.ini"); }
    void writeIni(const QByteArray& text) {
        QDir().mkpath(home.filePath("config"));
        QFile f(ini());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        f.close();
        QFile::setPermissions(ini(), QFile::ReadOwner | QFile::WriteOwner);
    }
    StationProcess::Options station(const QStringList& extra = {}) {
        return {work.path(), home.path(),
                QStringList{"--device", QString::fromStdString(sim.path())} + extra};
    }
};

int sequenceOf(const Message& m) {
    return json(m).value("seq").toInt();
}

// The "state" of a status message.
std::string stateOf(const Message& m) {
    return json(m).value("state").toString().toStdString();
}

// Records on a topic, each seq counted once.
std::size_t distinct(const std::vector<Message>& all, const std::string& topic) {
    std::set<int> seqs;
    for (const Message& m : on(all, topic))
        seqs.insert(sequenceOf(m));
    return seqs.size();
}

} // namespace

TEST(StationNetwork, WhatIsPublishedIsWhatTheTablesHoldAndNothingIsLostWhileTheBrokerIsAway) {
    Broker::Options bo;
    bo.persistent = true;
    Broker broker(bo);
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    Subscriber sub(broker.port(), "korvel/#", true, "korvel-test-mes");
    ASSERT_TRUE(sub.waitSubscribed());
    Plant plant;
    ASSERT_FALSE(plant.sim.path().empty());
    StationProcess station(
        plant.station({"--mqtt", QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.port())}));
    const auto doses = [&] { return on(sub.messages(), "korvel/dose").size(); };
    ASSERT_TRUE(waitUntil([&] { return doses() >= 2; }, 60s, "two dose messages"));
    const std::vector<Message> before = sub.messages();
    EXPECT_FALSE(on(before, "korvel/plant").empty());
    const QJsonObject plantNow = json(on(before, "korvel/plant").back());
    EXPECT_EQ(plantNow.value("dosers").toArray().size(), 6);
    EXPECT_EQ(plantNow.value("image").toString().size(), 260);
    EXPECT_EQ(json(on(before, "korvel/link").back()).value("state").toString(), "good");

    // The broker away while faults and doses go on: until the journal holds five events more
    // and the dosing table a dose more than when it went.
    broker.stop();
    const auto journalBefore = table(plant.work.path(), daily::kJournal).size();
    const auto dosingBefore = table(plant.work.path(), daily::kDosing).size();
    ASSERT_TRUE(waitUntil(
        [&] {
            return table(plant.work.path(), daily::kJournal).size() >= journalBefore + 5 &&
                   table(plant.work.path(), daily::kDosing).size() > dosingBefore;
        },
        60s, "events and a dose while the broker is away", 100ms));
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    EXPECT_GT(table(plant.work.path(), daily::kJournal).size(), journalBefore)
        << "events happened while the broker was away";
    // The station's next attempt comes within its back-off (250 ms in the tests; its own grows
    // to 30 s).
    EXPECT_TRUE(waitUntil(
        [&] {
            return on(sub.messages(), "korvel/event").size() > on(before, "korvel/event").size();
        },
        45s, "events again after the broker's return"));
    // What waited goes out; then the station stops, and its last records go at its stop.
    const std::size_t heldNow = table(plant.work.path(), daily::kJournal).size();
    EXPECT_TRUE(waitUntil([&] { return distinct(sub.messages(), "korvel/event") >= heldNow; }, 60s,
                          "the events of the outage"));
    EXPECT_EQ(station.stop(), 0) << station.errorOutput().toStdString();

    // Every journal record arrived as an event, in order, once; every dose as a dose.
    const auto journal = table(plant.work.path(), daily::kJournal);
    const auto dosing = table(plant.work.path(), daily::kDosing);
    EXPECT_TRUE(waitUntil(
        [&] {
            return distinct(sub.messages(), "korvel/event") >= journal.size() &&
                   distinct(sub.messages(), "korvel/dose") >= dosing.size();
        },
        20s, "every record as a message"));
    // QoS 1 is at least once on either leg: a message the broker or the subscriber had not
    // acknowledged when the broker stopped comes again after it returns, the same message
    // under the same seq. A consumer keeps the first; so does this test, after checking that
    // a repeat is an exact copy and that there are no more than were on their way.
    std::vector<Message> all;
    std::map<int, std::string> seen;
    int repeats = 0;
    const auto isRecord = [](const Message& m) {
        return m.topic == "korvel/event" || m.topic == "korvel/dose" || m.topic == "korvel/alarm";
    };
    for (const Message& m : sub.messages()) {
        if (isRecord(m)) {
            const auto [first, isNew] = seen.emplace(sequenceOf(m), m.payload);
            if (!isNew) {
                EXPECT_EQ(first->second, m.payload) << "a repeat is the same message";
                ++repeats;
                continue;
            }
        }
        all.push_back(m);
    }
    EXPECT_LE(repeats, 40) << "only what was on its way when the broker stopped comes again";
    // One count orders every message of the run; the records travel in its order. (It has
    // gaps: a retained state replaced before it went was never sent.)
    std::vector<int> seq;
    for (const Message& m : all)
        if (isRecord(m))
            seq.push_back(sequenceOf(m));
    for (std::size_t i = 1; i < seq.size(); ++i)
        ASSERT_LT(seq[i - 1], seq[i]) << "in order";
    ASSERT_EQ(on(all, "korvel/event").size(), journal.size());
    ASSERT_EQ(on(all, "korvel/dose").size(), dosing.size());
    const auto events = on(all, "korvel/event");
    ASSERT_EQ(events.size(), journal.size());
    std::set<QString> raised;
    for (std::size_t i = 0; i < journal.size(); ++i) {
        EXPECT_EQ(json(events[i]).value("text").toString(), journal[i][2]) << i;
        // The kind says in every language what the line is; a line about an alarm names it.
        const QString kind = json(events[i]).value("kind").toString();
        const bool red = kind == "alarm" || kind == "fault" || kind == "write failure";
        EXPECT_EQ(red, journal[i][3] == "1") << i << " " << kind.toStdString();
        const bool alarms = kind == "alarm" || kind == "clearing" || kind == "acknowledgement";
        EXPECT_EQ(alarms, json(events[i]).contains("id")) << i << " " << kind.toStdString();
        // A clearing ends an alarm raised before it in the run (the first good answer of a
        // run clears no link loss: it is a message).
        const QString id = json(events[i]).value("id").toString();
        if (kind == "alarm") {
            raised.insert(id);
        } else if (kind == "clearing") {
            EXPECT_EQ(raised.erase(id), 1u) << i << " clears " << id.toStdString();
        }
    }
    const auto doseMessages = on(all, "korvel/dose");
    ASSERT_EQ(doseMessages.size(), dosing.size());
    const auto& fields = daily::dosingFields();
    for (std::size_t i = 0; i < dosing.size(); ++i) {
        const QJsonObject dose = json(doseMessages[i]);
        const QJsonObject record = dose.value("record").toObject();
        for (std::size_t f = 0; f < fields.size(); ++f)
            EXPECT_EQ(record.value(QString::fromLatin1(fields[f].name)).toString(), dosing[i][f])
                << "dose " << i << " field " << fields[f].name.constData();
        // The same dose as numbers (DOZATOR 1, SKOR_ZAD 2, COD_MAT 5, VES 6, REG_DOZ 8 after
        // TIME, DAT, HOUR, MIN), and the one moment that stamped the record.
        EXPECT_EQ(dose.value("doser").toInt(-1), dosing[i][4].toInt()) << i;
        EXPECT_EQ(dose.value("setpoint").toInt(-1), dosing[i][5].toInt()) << i;
        EXPECT_EQ(dose.value("material").toInt(-1), dosing[i][6].toInt()) << i;
        EXPECT_EQ(dose.value("weight").toInt(-1), dosing[i][7].toInt()) << i;
        EXPECT_EQ(dose.value("mode").toString(),
                  dosing[i][8] == "Automatik" ? QString("automatic") : QString("manual"))
            << i;
        const QDateTime at =
            QDateTime::fromString(dose.value("time").toString(), Qt::ISODateWithMs).toLocalTime();
        EXPECT_EQ(at.toString("hh:mm:ss"), dosing[i][0]) << i;
    }
    ASSERT_EQ(all.back().topic, "korvel/status");
    EXPECT_EQ(stateOf(all.back()), "offline");

    // The last shift message sums the shift's doses of the table by material and mode, as the
    // shift report does (its windows take both ends).
    const auto shifts = on(all, "korvel/shift");
    ASSERT_FALSE(shifts.empty());
    const QJsonObject shift = json(shifts.back());
    const int number = shift.value("shift").toInt(-1);
    const auto inShift = [number](const QString& time) {
        switch (number) {
        case 0:
            return time >= "22:00:00" || time <= "06:00:00";
        case 1:
            return time >= "06:00:00" && time <= "14:00:00";
        case 2:
            return time >= "14:00:00" && time <= "22:00:00";
        }
        return false;
    };
    std::map<std::pair<int, QString>, std::pair<int, long long>> expected, published;
    for (const auto& row : dosing) {
        if (!inShift(row[0]))
            continue;
        auto& e = expected[{row[6].toInt(), row[8] == "Automatik" ? "automatic" : "manual"}];
        ++e.first;
        e.second += row[7].toLongLong();
    }
    for (const QJsonValue v : shift.value("totals").toArray()) {
        const QJsonObject t = v.toObject();
        published[{t.value("material").toInt(), t.value("mode").toString()}] = {
            t.value("doses").toInt(), t.value("weight").toInteger()};
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(published, expected) << shifts.back().payload;

    // Every message, repeats included, has the shape its schema in docs/mqtt gives.
    EXPECT_EQ(testbroker::schemaFailures(sub.messages()), "");

    // Every plant message is the image of one good answer, the one the archive recorded in the
    // same cycle: its dosers' setpoints, corrected setpoints and weights equal that record's
    // (ZADn, KORn, VESn for plant doser n), stamped the same second or the one before.
    const auto archive = table(plant.work.path(), daily::kArchive);
    const auto plants = on(all, "korvel/plant");
    ASSERT_GE(plants.size(), 2u); // while the broker is away only the latest waits
    for (const Message& m : plants) {
        const QJsonObject o = json(m);
        const QTime at =
            QTime::fromString(QDateTime::fromString(o.value("time").toString(), Qt::ISODateWithMs)
                                  .toLocalTime()
                                  .toString("hh:mm:ss"),
                              "hh:mm:ss");
        QStringList values;
        for (const QJsonValue d : o.value("dosers").toArray()) {
            const QJsonObject doser = d.toObject();
            values << QString::number(doser.value("setpoint").toInt())
                   << QString::number(doser.value("correctedSetpoint").toInt())
                   << QString::number(doser.value("weight").toInt());
        }
        bool found = false;
        for (const auto& row : archive) {
            const QTime t = QTime::fromString(row[0], "hh:mm:ss");
            if ((t == at || t.addSecs(1) == at) &&
                QStringList(row.begin() + 2, row.begin() + 20) == values) {
                found = true;
                break;
            }
        }
        EXPECT_TRUE(found) << "no archive record for the plant message " << m.payload;
    }
}

TEST(StationNetwork, TheWillSaysOfflineWhenTheStationIsKilled) {
    Broker broker;
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    Subscriber sub(broker.port(), "korvel/status");
    Plant plant;
    StationProcess station(
        plant.station({"--mqtt", QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.port())}));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto m = sub.messages();
            return !m.empty() && stateOf(m.back()) == "online";
        },
        20s, "online"));
    ::kill(station.pid(), SIGKILL);
    station.wait(5000);
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto m = sub.messages();
            return !m.empty() && stateOf(m.back()) == "offline";
        },
        10s, "the will, offline"));
    EXPECT_EQ(testbroker::schemaFailures(sub.messages()), "");
}

TEST(StationNetwork, TlsWithAPasswordAndOneEventLineForAWrongOne) {
    Broker broker(Broker::Options::secured("station", "right"));
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    const MainTexts texts = MainTexts::defaults();
    for (const char* password : {"right", "wrong"}) {
        Plant plant;
        plant.writeIni("[Mqtt]\nUrl=mqtts://127.0.0.1:" + QByteArray::number(broker.port()) +
                       "\nUser=station\nPassword=" + password +
                       "\nCaFile=" + QFile::encodeName(broker.caFile()) + "\n");
        StationProcess station(plant.station());
        const auto archive = [&] { return table(plant.work.path(), daily::kArchive).size(); };
        ASSERT_TRUE(waitUntil([&] { return archive() >= 10; }, 30s, "polling"));
        // The broker took the station, or refused it several times (attempts 250 ms apart).
        if (QByteArray(password) == "right")
            EXPECT_TRUE(broker.waitForLog("u'station')", 1, 20s)) << broker.log();
        else
            EXPECT_TRUE(broker.waitForLog("not authorised", 4, 20s)) << broker.log();
        const std::size_t polled = archive();
        EXPECT_TRUE(waitUntil([&] { return archive() > polled; }, 10s, "another archive record"))
            << "the station goes on polling";
        EXPECT_EQ(station.stop(), 0);
        int stopped = 0;
        for (const auto& row : table(plant.work.path(), daily::kJournal)) {
            stopped += row[2].startsWith(texts.lngMqttStopped);
            EXPECT_FALSE(row[2].contains(password)) << "the password never shows";
        }
        EXPECT_EQ(stopped, QByteArray(password) == "wrong" ? 1 : 0) << password;
        EXPECT_FALSE(station.errorOutput().contains(password));
    }
}

// A station with a password in memory dumps no core; the same station without one does, so
// the test sees that dumps are made here at all. The address points at a port where nothing
// listens: the password is read all the same.
TEST(StationNetwork, APasswordInMemoryNeverGoesIntoACoreDump) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer makes no core dumps";
#endif
    QFile pattern("/proc/sys/kernel/core_pattern");
    if (!pattern.open(QIODevice::ReadOnly) || pattern.readAll().startsWith('|'))
        GTEST_SKIP() << "core dumps go to a program here, not to a file";
    const QByteArray password = "Vx7-secret-Kq2";
    for (const bool withPassword : {true, false}) {
        Plant plant;
        plant.writeIni("[Mqtt]\nUrl=mqtt://127.0.0.1:9\nUser=station\n" +
                       (withPassword ? "Password=" + password + "\n" : QByteArray()));
        StationProcess::Options o = plant.station();
        o.coreDumps = true;
        StationProcess station(o);
        const auto archive = [&] { return table(plant.work.path(), daily::kArchive).size(); };
        ASSERT_TRUE(waitUntil([&] { return archive() >= 3; }, 30s, "polling"));
        ::kill(station.pid(), SIGQUIT);
        EXPECT_EQ(station.wait(30000), 128 + SIGQUIT);
        const QStringList cores = QDir(plant.work.path()).entryList({"core*"}, QDir::Files);
        if (withPassword) {
            EXPECT_TRUE(cores.isEmpty()) << cores.join(' ').toStdString();
        } else {
            ASSERT_EQ(cores.size(), 1) << "without a password the station dumps core";
            EXPECT_GT(QFileInfo(plant.work.filePath(cores[0])).size(), 1 << 20);
        }
    }
}

// A broker that refuses the station over TLS, on IPv4 as on IPv6: one event line each with the
// reason, a message of the station (journal code 0), not one of the plant's alarms; the station
// polls on.
TEST(StationNetwork, ARefusedBrokerIsOneMessageNotAnAlarm) {
    testbroker::RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    const MainTexts texts = MainTexts::defaults();
    for (const char* host : {"127.0.0.1", "[::1]"}) {
        Plant plant;
        StationProcess station(plant.station(
            {"--mqtt", QStringLiteral("mqtts://%1:%2").arg(host).arg(refusing.port())}));
        const auto archive = [&] { return table(plant.work.path(), daily::kArchive).size(); };
        ASSERT_TRUE(waitUntil([&] { return archive() >= 10; }, 30s, "polling"));
        // A stretch of time, not a wait: several connection attempts more, 250 ms apart, and
        // no more lines for them (a refused connection leaves no trace to wait for).
        std::this_thread::sleep_for(1500ms);
        EXPECT_EQ(station.stop(), 0) << station.errorOutput().toStdString();
        std::vector<std::vector<QString>> lines;
        for (const auto& row : table(plant.work.path(), daily::kJournal))
            if (row[2].startsWith(texts.lngMqttStopped))
                lines.push_back(row);
        ASSERT_EQ(lines.size(), 1u) << host;
        EXPECT_EQ(lines[0][2], texts.lngMqttStopped + " Connection refused") << host;
        EXPECT_EQ(lines[0][3], "0") << host << ": a message, not an alarm";
    }
}

// A broker address or a topic prefix that cannot be used keeps publishing off with one event
// line (a message, journal code 0) and one line on the error output, the same for each: a
// comment pasted after the Topic's value is part of the value and refused, never published
// under (a station that took it would try the broker, and tell that it cannot reach it
// instead). The station polls on.
TEST(StationNetwork, ABadAddressOrTopicIsOneEventLineAndOneErrorLine) {
    const QByteArray url = "Url=mqtt://127.0.0.1:9\n"; // nothing listens there
    const MainTexts texts = MainTexts::defaults();
    struct Case {
        const char* what;
        QByteArray section;
        const char* says;
    };
    const Case cases[] = {
        {"bad address", "Url=mqtt://127.0.0.1:70000\n", "65535"},
        {"comment after the topic",
         url + "Topic=korvel   ; the prefix of every topic (default korvel)\n",
         "\"korvel   ; the prefix of every topic (default korvel)\""},
        {"blank in the topic", url + "Topic=plant korvel\n", "\"plant korvel\""},
        {"wildcard in the topic", url + "Topic=korvel/#\n", "\"korvel/#\""},
        {"tab in the topic", url + "Topic=plant\tkorvel\n", "\"plant\\x09korvel\""},
    };
    for (const Case& c : cases) {
        Plant plant;
        plant.writeIni("[Mqtt]\n" + c.section);
        StationProcess station(plant.station());
        const auto archive = [&] { return table(plant.work.path(), daily::kArchive).size(); };
        ASSERT_TRUE(waitUntil([&] { return archive() >= 3; }, 30s, "polling")) << c.what;
        EXPECT_EQ(station.stop(), 0) << c.what;
        std::vector<std::vector<QString>> lines;
        for (const auto& row : table(plant.work.path(), daily::kJournal))
            if (row[2].startsWith("Публикация на брокер MQTT"))
                lines.push_back(row);
        ASSERT_EQ(lines.size(), 1u) << c.what;
        ASSERT_TRUE(lines[0][2].startsWith(texts.lngMqttOff + ' '))
            << c.what << ": " << lines[0][2].toStdString();
        EXPECT_EQ(lines[0][3], "0") << c.what;
        const QStringList err = station.errorOutput().split('\n').filter("MQTT broker is off");
        ASSERT_EQ(err.size(), 1) << c.what << ": " << station.errorOutput().toStdString();
        EXPECT_TRUE(err[0].contains(QString::fromUtf8(c.says))) << err[0].toStdString();
        // The same reason in both (the journal's text field may cut it short).
        const QString reason = lines[0][2].mid(texts.lngMqttOff.size() + 1);
        EXPECT_TRUE(err[0].contains(": " + reason)) << c.what << ": " << reason.toStdString();
    }
}

// The latest link state on the broker as its subscriber saw it.
QJsonObject lastLink(const Subscriber& sub) {
    const auto all = on(sub.messages(), "korvel/link");
    return all.empty() ? QJsonObject() : json(all.back());
}

// A port that cannot be opened is "error" on the broker, with the device and the system's
// reason, however many cycles pass: neither "open" (no port is open) nor "lost".
TEST(StationNetwork, APortThatCannotBeOpenedIsALinkErrorWithItsReason) {
    Broker broker;
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    Subscriber sub(broker.port(), "korvel/#");
    ASSERT_TRUE(sub.waitSubscribed());
    Plant plant;
    StationProcess::Options o =
        plant.station({"--mqtt", QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.port())});
    const QString missing = plant.work.filePath("no-such-port");
    o.args[1] = missing;
    StationProcess station(o);
    ASSERT_TRUE(
        waitUntil([&] { return lastLink(sub).value("state").toString() == "error"; }, 30s, "error"))
        << "link: " << QJsonDocument(lastLink(sub)).toJson().toStdString();
    std::this_thread::sleep_for(4s); // eight cycles and more: a stretch of time, not a wait
    EXPECT_EQ(lastLink(sub).value("reason").toString().toStdString(),
              (missing + ": " + QString::fromLocal8Bit(strerror(ENOENT))).toStdString());
    for (const Message& m : on(sub.messages(), "korvel/link"))
        EXPECT_EQ(json(m).value("state").toString().toStdString(), "error") << m.payload;
    EXPECT_EQ(station.stop(), 0) << station.errorOutput().toStdString();
}

// At an orderly stop the link becomes "stopped" before the status goes "offline", and a
// consumer that comes later reads both from the retained topics.
TEST(StationNetwork, AnOrderlyStopLeavesTheLinkStoppedBeforeTheStatusOffline) {
    Broker broker;
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    Subscriber sub(broker.port(), "korvel/#");
    ASSERT_TRUE(sub.waitSubscribed());
    Plant plant;
    StationProcess station(
        plant.station({"--mqtt", QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.port())}));
    ASSERT_TRUE(waitUntil([&] { return lastLink(sub).value("state").toString() == "good"; }, 30s,
                          "a good link"));
    EXPECT_FALSE(lastLink(sub).contains("reason"));
    EXPECT_EQ(station.stop(), 0) << station.errorOutput().toStdString();

    ASSERT_TRUE(waitUntil(
        [&] {
            const auto status = on(sub.messages(), "korvel/status");
            return !status.empty() && stateOf(status.back()) == "offline";
        },
        10s, "offline"));
    const std::vector<Message> all = sub.messages();
    std::ptrdiff_t stopped = -1, offline = -1;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].topic == "korvel/link" && json(all[i]).value("state") == "stopped")
            stopped = std::ptrdiff_t(i);
        if (all[i].topic == "korvel/status" && stateOf(all[i]) == "offline")
            offline = std::ptrdiff_t(i);
    }
    EXPECT_NE(stopped, -1) << "the link says stopped";
    EXPECT_LT(stopped, offline) << "stopped before offline";

    Subscriber later(broker.port(), "korvel/#", false, "korvel-test-later");
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto m = later.messages();
            return !on(m, "korvel/status").empty() && !on(m, "korvel/link").empty();
        },
        10s, "the retained status and link"));
    EXPECT_EQ(stateOf(on(later.messages(), "korvel/status").back()), "offline");
    EXPECT_EQ(
        json(on(later.messages(), "korvel/link").back()).value("state").toString().toStdString(),
        "stopped");
}
