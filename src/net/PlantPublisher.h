#pragma once
// The station's messages for the plant network, made from what the data module reports and
// handed to the publisher (docs/mqtt/ holds the schema of each):
//   <prefix>/status  {"state":"online",...} / {"state":"offline"} (retained, the will)
//   <prefix>/link    {"state":"open|good|lost|stopped","time":...}   (retained)
//                    {"state":"error","reason":...,"time":...} while the port is not open
//   <prefix>/plant   the values an operator reads on the mimic, and the raw image as hex
//                    (retained, at most once a second while answers are good; the second
//                    is the monotonic clock's, so a wall clock set back stops nothing)
//   <prefix>/event   {"time","text","kind"[,"id"]}                   (QoS 1)
//   <prefix>/dose    the dose as numbers, and the table's field texts under "record" (QoS 1)
//   <prefix>/alarm   one alarm's change of state                      (QoS 1)
//   <prefix>/alarms  every alarm not normal                            (retained)
// Every payload also carries "schema", "run" and "seq" (Publisher), and its times are ISO 8601
// with milliseconds and the offset from UTC. Every method may be called from any thread and
// never waits for the network.
#include "DosingRecorder.h"
#include "ProcessImage.h"
#include "Publisher.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

namespace mqtt {

// The plant's values in an image, as JSON (the payload of <prefix>/plant without the envelope).
QJsonObject plantPayload(const ImageData& image, const QDateTime& time);

// One alarm as the plant network reads it: its name for machines, its state, its text in the
// operator's language and the moments of its last occurrence (null: not yet).
struct AlarmLine {
    QString id;
    const char* state = "normal";
    QString text;
    QDateTime came;
    QDateTime cleared;
    QDateTime acknowledged;
};

class PlantPublisher {
public:
    using Clock = std::function<QDateTime()>;
    PlantPublisher(Publisher::Options options, Publisher::StateSink onState, Clock clock = {});

    // kind: "alarm", "clearing", "acknowledgement", "fault", "write failure" or "message" (a
    // literal: it is kept); id: the alarm's, for a line that is an alarm's; time: the
    // journal record's.
    void event(const QString& text, const char* kind, const QString& id, const QDateTime& time);
    void dose(const DoseRecord& record);
    // An alarm's change of state ("raise", "clear" or "ack", a literal), with the alarm after
    // it and every alarm not normal then (newest first): <prefix>/alarm and <prefix>/alarms.
    void alarm(const char* transition, const AlarmLine& after,
               const std::vector<AlarmLine>& notNormal);
    // Every alarm not normal (<prefix>/alarms alone): at start, and with every change.
    void alarms(const std::vector<AlarmLine>& notNormal, const QDateTime& time);
    void goodAnswer(const ImageData& image);
    // state: "open", "good", "lost", "stopped" or "error"; the reason goes with an error.
    void link(const char* state, const QString& reason = {});

    Publisher& publisher() { return publisher_; }

private:
    QDateTime now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

    Clock clock_;
    Publisher publisher_;
    static constexpr std::int64_t kPlantPeriodMs = 1000;
    // When the plant last went, on the monotonic clock (ms); the first answer always goes.
    std::atomic<std::int64_t> lastPlantMs_{-kPlantPeriodMs};
};

} // namespace mqtt
