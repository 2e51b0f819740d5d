#pragma once
// The station's publisher to the plant's MQTT broker. It has a network thread of its own that
// connects, reconnects and sends; callers on any thread only hand over messages and never wait
// for the network, the broker or a name lookup. Every failed attempt, refused, unanswered or
// cut short, plain or over TLS, is followed by the back-off (1, 2, 4, … s up to at most 30 s),
// so a broker that stays away costs the station next to nothing. What the operator reads about
// it is rationed (OutageReport): a line when publishing stops and one when it works again, and
// while the connection keeps dropping at most one pair in ten minutes, with the number of drops.
//
// Every message is a JSON object that carries "schema" (the shape of the payloads, 1), "run"
// (the station's start, which names the run) and "seq" (counted from 1 for the run across
// every topic, in the order the messages were handed over): (run, seq) names one message and
// orders the messages. Two kinds of message:
//  - states (<prefix>/status, link, plant, alarms): retained; only the latest of each topic counts,
//    and every one is sent again after a reconnection;
//  - records (<prefix>/event, dose, alarm): QoS 1, in order, each leaving the queue only when the
//    broker has acknowledged it; up to a window of them travel at once, so a queue that
//    filled while the broker was away empties in a few round trips, not one per record; the
//    queue is bounded, and past the bound the oldest go and their number is published
//    (<prefix>/lost) once the broker is back.
// <prefix>/status says {"state":"online"} with what Options::online adds once connected; the
// will says {"state":"offline"}, and an orderly stop publishes it itself.
#include "MqttConfig.h"
#include "OutageReport.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

struct mosquitto;

namespace mqtt {

class Publisher {
public:
    struct Options {
        BrokerUrl broker;
        QString topic = QStringLiteral("korvel");
        QString user;
        QString password;
        QString caFile;
        QString clientId;               // empty: korvel-<host name>-<process id>
        std::size_t queueLimit = 10000; // records waiting for the broker
        // The wait after the first failed attempt, doubled after each further one up to the
        // most; back to the first once the broker accepts the station.
        int firstBackoffMs = 1000;
        int maxBackoffMs = 30000;
        // Seconds without traffic before the broker is asked whether it is still there; a
        // broker that does not answer within them is taken for away. libmosquitto's least is 5.
        int keepAliveS = 30;
        // The clock of the operator's lines (OutageReport); empty: std::chrono::steady_clock.
        std::function<OutageReport::Clock::time_point()> reportClock;
        // The station's start, carried by every message as "run"; null: the publisher's own.
        QDateTime run;
        // What <prefix>/status says beside "state":"online" (the version, the settings that
        // shape the data).
        QJsonObject online;
    };
    // The shape of the payloads, carried by every message as "schema".
    static constexpr int kSchema = 1;
    // Told on the network thread what the operator is to read: that publishing stopped (with
    // the reason), that the connection kept dropping (how often), that it works again.
    using StateSink = OutageReport::Sink;

    Publisher(Options options, StateSink onState);
    // Sends what waits (for at most 2 s while connected), publishes "offline", disconnects and
    // ends the network thread.
    ~Publisher();
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    // A retained state under <prefix>/<name>; replaces one not yet sent. Its "seq" is given
    // now; sent again after a reconnection, it is the same message.
    // QoS 0 unless told (the alarm list goes at 1: a consumer must not miss its last change).
    void state(const char* name, QJsonObject fields, int qos = 0);
    // The same, with the payload made on the network thread when it is sent: what is costly
    // to make costs the caller nothing, and one replaced before it went is never made.
    using Maker = std::function<QJsonObject()>;
    void state(const char* name, Maker make, int qos = 0);
    // A record under <prefix>/<name> (QoS 1), as a JSON object with "schema", "run" and "seq"
    // added, so a consumer sees at once whether it missed one or got one twice.
    void record(const char* name, QJsonObject fields);
    // The same, with the fields made on the network thread when the record is first sent.
    using Fields = std::function<QJsonObject()>;
    void record(const char* name, Fields fields);

    // What <prefix>/status says beside "state":"online" from now on (a language switched);
    // while connected it is published at once.
    void setOnline(QJsonObject online);

    // For tests and the benchmark: records waiting (sent but not acknowledged included).
    std::size_t waiting() const;
    std::uint64_t lost() const;
    bool connected() const;

private:
    struct Record {
        QByteArray topic;
        Fields fields;         // made into the payload when first sent
        QByteArray payload;    // then kept for a resend
        std::uint64_t key = 0; // the record's sequence number: unique in the run
        int mid = -1;          // its message id while sent on this connection
        bool acknowledged = false;
    };
    void run();
    bool connectOnce();
    void dropConnection(const QString& why);
    void pump();
    OutageReport::Clock::time_point reportNow() const;
    QByteArray topicOf(const char* name) const;
    // A payload: the fields with the schema, the run and the sequence number.
    QByteArray envelope(QJsonObject fields, std::uint64_t key) const;
    // The payload of a record, made when first sent and then kept.
    QByteArray payloadOf(const Record& r) const;
    // <prefix>/status: "online" (with the fields of online_, copied under mutex_) or "offline",
    // with its sequence number (taken under mutex_).
    QByteArray status(bool online, std::uint64_t key, bool withTime, QJsonObject fields) const;

    static void onConnect(struct mosquitto*, void* self, int rc);
    static void onDisconnect(struct mosquitto*, void* self, int rc);
    static void onPublish(struct mosquitto*, void* self, int mid);

    const Options options_;
    const StateSink onState_;
    QByteArray clientId_;
    const QByteArray prefix_; // the topic prefix with its slash, as UTF-8
    const QString run_;       // the run's start, as carried by every message

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    // topic -> what makes its latest payload, run each time it is sent (again after a
    // reconnection), and its sequence number
    struct State {
        Maker make;
        std::uint64_t key = 0;
        int qos = 0;
    };
    std::map<QByteArray, State> states_;
    std::map<QByteArray, bool> statesSent_; // topic -> sent since the last connection
    std::deque<Record> records_;
    std::uint64_t nextSequence_ = 1;
    std::uint64_t lost_ = 0;
    bool lostToTell_ = false;
    QJsonObject online_;     // what "online" says besides its state
    bool onlineDue_ = false; // changed since the last "online"

    // Network thread only.
    struct mosquitto* m_ = nullptr;
    bool connected_ = false; // the broker accepted the connection
    // Under mutex_: the records at the front that were sent on this connection (acknowledged
    // or not); they leave the queue in order once the front one is acknowledged.
    std::size_t sent_ = 0;
    const std::size_t window_; // records sent and not yet acknowledged, at most
    int backoffMs_;
    OutageReport report_;
    QString refused_;              // why the broker refused the connection
    bool connectedShared_ = false; // under mutex_, for connected()

    std::thread thread_;
};

} // namespace mqtt
