/*
 * Turns what the data module reports into JSON and hands it to Publisher. Events, doses and single
 * alarm changes become records. The plant, the alarm list and the link become states that replace
 * the last one on their topic. Every payload but the link's is built inside a lambda holding
 * copies of its inputs, so the JSON work runs later, on the publisher's network thread. goodAnswer
 * limits the plant to once a second through an atomic monotonic timestamp. A clock given to the
 * constructor stamps the plant and link messages in place of the system time.
 */
#include "PlantPublisher.h"

#include "DailyTables.h"
#include "DecodedPlant.h"
#include "IsoTime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string_view>

namespace mqtt {

namespace {
QJsonValue timeOrNull(const QDateTime& t) {
    // An invalid time, such as an alarm moment that has not yet happened, becomes JSON null rather
    // than an empty string.
    return t.isValid() ? QJsonValue(isoTime(t)) : QJsonValue(QJsonValue::Null);
}

QJsonObject alarmObject(const AlarmLine& a) {
    QJsonObject o;
    o.insert("id", a.id);
    o.insert("state", QString::fromLatin1(a.state));
    o.insert("text", a.text);
    o.insert("came", timeOrNull(a.came));
    o.insert("cleared", timeOrNull(a.cleared));
    o.insert("acknowledged", timeOrNull(a.acknowledged));
    return o;
}

// Maps a mode code to its name. Any other code, 0 included, gives an empty string.
const char* modeName(int text) {
    switch (text) {
    case 1:
        return "local";
    case 2:
        return "remote";
    case 3:
        return "automatic";
    default:
        return "";
    }
}

QJsonObject furnace(const plant::Furnace& f) {
    QJsonObject o;
    o.insert("batchesSet", f.batchesSet);
    o.insert("batchesDone", f.batchesDone);
    o.insert("cartPositionSet", f.cartPositionSet);
    o.insert("unloadMode", modeName(f.unloadMode));
    o.insert("cartGateFault", f.cartGateFault);
    o.insert("cartFault", f.cartFault);
    QJsonArray full;
    // Element b is bit b of fillBits: 0x05 gives true, false, true and then five false.
    for (int b = 0; b < 8; ++b)
        full.append(bool(f.fillBits & (1u << b)));
    o.insert("bunkersFilled", full);
    return o;
}
} // namespace

// The values are the mimic's: both come from plant::decode.
QJsonObject plantPayload(const ImageData& image, const QDateTime& time) {
    const plant::DecodedPlant p = plant::decode(image);
    QJsonObject o;
    o.insert("time", isoTime(time));
    QJsonArray dosers;
    for (const plant::Doser& d : p.dosers) {
        QJsonObject x;
        x.insert("doser", d.doser);
        x.insert("setpoint", d.setpoint);
        x.insert("correctedSetpoint", d.correctedSetpoint);
        x.insert("weight", d.weight);
        x.insert("material", d.material);
        // A doser's mode is a bool, so it is only ever "local" or "remote".
        x.insert("mode", d.remote ? "remote" : "local");
        x.insert("gateOpen", d.gateOpen);
        x.insert("dosing", d.dosing);
        x.insert("loadCellFault", d.loadCellFault);
        dosers.append(x);
    }
    o.insert("dosers", dosers);
    o.insert("section1Mode", modeName(p.section1Mode));
    o.insert("section2Mode", modeName(p.section2Mode));
    QJsonObject skip;
    skip.insert("position", p.skip.position);
    skip.insert("down", p.skip.down);
    skip.insert("up", p.skip.up);
    // The skip's mode bit is first turned by mimic::modeBitText into a code that modeName
    // understands.
    skip.insert("mode", modeName(mimic::modeBitText(p.skip.remote)));
    skip.insert("fault", p.skip.fault);
    skip.insert("upTime", p.skip.upTime);
    skip.insert("downTime", p.skip.downTime);
    o.insert("skip", skip);
    QJsonObject conveyors;
    conveyors.insert("collecting", p.collecting.running);
    conveyors.insert("chargeToBunker1", p.charge.toBunker1);
    conveyors.insert("chargeToBunker2", p.charge.toBunker2);
    conveyors.insert("loading", p.loading.running);
    o.insert("conveyors", conveyors);
    QJsonObject bunkers;
    bunkers.insert("bunker2Level", p.bunker2.level);
    bunkers.insert("intermediateLevel", p.intermediate.level);
    o.insert("bunkers", bunkers);
    o.insert("furnace1", furnace(p.furnace1));
    o.insert("furnace2", furnace(p.furnace2));
    o.insert("stop", p.stop);
    o.insert("attention", p.attention);
    // Takes the first 130 bytes of image.b as lowercase hex, 260 characters, so the image must
    // hold at least that many.
    o.insert("image", QString::fromLatin1(
                          QByteArray(reinterpret_cast<const char*>(image.b.data()), 130).toHex()));
    return o;
}

PlantPublisher::PlantPublisher(Publisher::Options options, Publisher::StateSink onState,
                               Clock clock)
    : clock_(std::move(clock)), publisher_(std::move(options), std::move(onState)) {}

// Events and doses are handed over as they are; their JSON is made on the network thread.
void PlantPublisher::event(const QString& text, const char* kind, const QString& id,
                           const QDateTime& time) {
    // text, id and time are copied into the lambda, but kind is kept as a pointer and read later
    // on the network thread. That is why kind must be a literal.
    publisher_.record("event", [time, text, kind, id] {
        QJsonObject o;
        o.insert("time", isoTime(time));
        o.insert("text", text);
        o.insert("kind", QString::fromLatin1(kind));
        if (!id.isEmpty())
            o.insert("id", id);
        return o;
    });
}

void PlantPublisher::dose(const DoseRecord& record) {
    publisher_.record("dose", [record] {
        QJsonObject o;
        o.insert("time", isoTime(record.moment));
        o.insert("doser", record.doser);
        o.insert("setpoint", record.setpoint);
        o.insert("weight", record.weight);
        o.insert("material", record.material);
        o.insert("mode", record.automatic ? "automatic" : "manual");
        QJsonObject fields;
        // Field names and values are paired by index. The shorter of the two lists sets how many
        // go under "record".
        const auto& names = daily::dosingFields();
        for (std::size_t i = 0; i < names.size() && i < record.values.size(); ++i)
            fields.insert(QString::fromLatin1(names[i].name), record.values[i]);
        o.insert("record", fields);
        return o;
    });
}

void PlantPublisher::alarm(const char* transition, const AlarmLine& after,
                           const std::vector<AlarmLine>& notNormal) {
    // The moment of the change: came for "raise", cleared for "clear", and acknowledged for any
    // other transition.
    const std::string_view t(transition);
    const QDateTime& when = t == "raise"   ? after.came
                            : t == "clear" ? after.cleared
                                           : after.acknowledged;
    publisher_.record("alarm", [after, transition, when] {
        QJsonObject o;
        o.insert("id", after.id);
        o.insert("transition", QString::fromLatin1(transition));
        o.insert("state", QString::fromLatin1(after.state));
        o.insert("text", after.text);
        o.insert("time", isoTime(when));
        return o;
    });
    // The full list goes out with the same moment, so the two messages agree.
    alarms(notNormal, when);
}

void PlantPublisher::alarms(const std::vector<AlarmLine>& notNormal, const QDateTime& time) {
    publisher_.state(
        "alarms",
        [notNormal, when = time] {
            QJsonArray list;
            for (const AlarmLine& a : notNormal)
                list.append(alarmObject(a));
            QJsonObject o;
            o.insert("time", isoTime(when));
            o.insert("alarms", list);
            return o;
        },
        1);
}

void PlantPublisher::goodAnswer(const ImageData& image) {
    // Most cycles end here: the plant goes out at most once a second, timed by the monotonic
    // clock; the wall clock only stamps the message, whatever an operator or NTP does to it.
    const std::int64_t since = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
    // With the last plant at 5000 ms, an answer at 5600 gives 600, which is below 1000, so it is
    // dropped; an answer at 6000 goes.
    if (since - lastPlantMs_.load() < kPlantPeriodMs)
        return;
    lastPlantMs_.store(since);
    // The wall time is read now, so the stamp is the moment of the answer, not of the later JSON
    // build.
    const std::int64_t ms = QDateTime::currentMSecsSinceEpoch();
    // The message is made on the network thread, from a copy of the image and the moment.
    publisher_.state("plant", [image, ms, time = clock_ ? clock_() : QDateTime()] {
        return plantPayload(image, time.isValid() ? time : QDateTime::fromMSecsSinceEpoch(ms));
    });
}

void PlantPublisher::link(const char* state, const QString& reason) {
    // Unlike the others, the link payload is built at once on the caller's thread and handed over
    // complete.
    QJsonObject o;
    o.insert("state", QString::fromLatin1(state));
    if (!reason.isEmpty())
        o.insert("reason", reason);
    o.insert("time", isoTime(now()));
    publisher_.state("link", std::move(o));
}

} // namespace mqtt
