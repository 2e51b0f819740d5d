#pragma once
// A real MQTT broker for the tests: Debian's mosquitto on 127.0.0.1 on a free port, with its
// configuration and files in a folder of its own; started by the tests' launcher, stopped and
// started again on the same port, its log kept. A subscriber on libmosquitto collects what the
// broker delivers.
#include "Launcher.h"

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace testbroker {

class Broker {
public:
    struct Options {
        bool persistent = false; // keeps sessions and queued messages across a restart
        QString user, password;  // with a user: no anonymous clients
        bool tls = false;        // a self-signed CA and a server certificate for 127.0.0.1
        // A broker as a plant secures it: TLS, and only the one user with the password.
        static Options secured(const QString& user, const QString& password) {
            Options o;
            o.user = user;
            o.password = password;
            o.tls = true;
            return o;
        }
    };
    explicit Broker(Options options);
    Broker() : Broker(Options{}) {}
    ~Broker();

    int port() const { return port_; }
    QString caFile() const { return dir_.filePath("ca.pem"); }
    // Starts the broker and waits until it takes connections (false after 10 s).
    bool start();
    // Stops it (SIGTERM: it saves what it keeps) and waits for its end.
    void stop();
    // Empty when all went well; what failed otherwise.
    const QString& error() const { return error_; }
    // What the broker of the latest start logged: its connections, refusals and ends.
    std::string log() const;
    // Waits until `text` stands `count` times in the log of the latest start (false after
    // timeout): a client connected, or refused so many times.
    bool waitForLog(const std::string& text, int count, std::chrono::milliseconds timeout) const;

private:
    Options options_;
    QTemporaryDir dir_;
    int port_ = 0;
    std::unique_ptr<launch::Process> process_;
    QString error_;
};

// A port on 127.0.0.1 and ::1 that refuses every connection: bound by the test, so that nothing
// else takes it, and never listening.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

struct Message {
    std::string topic;
    std::string payload;
    bool retained = false;
};

class Subscriber {
public:
    // Subscribes to filter with QoS 1; a persistent session keeps what arrives while the
    // broker is away and the subscriber reconnects.
    Subscriber(int port, const std::string& filter, bool persistent = false,
               const std::string& clientId = "korvel-test-subscriber");
    ~Subscriber();
    std::vector<Message> messages() const;
    // Waits for the broker's acknowledgement of the subscription (false after timeout): what
    // is published after it reaches this subscriber.
    bool waitSubscribed(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Waits until pred holds for the messages so far (false after timeout).
    bool waitFor(const std::function<bool(const std::vector<Message>&)>& pred,
                 std::chrono::milliseconds timeout) const;
    // A round trip to the broker: a message of its own with QoS 1, and the broker's
    // acknowledgement of it (false after timeout). The broker takes a client's packets in
    // order, so everything this subscriber sent before, the acknowledgements of what it
    // received included, has reached the broker by then.
    bool roundTrip(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    static void onConnect(struct mosquitto*, void*, int);
    static void onMessage(struct mosquitto*, void*, const struct mosquitto_message*);
    static void onSubscribe(struct mosquitto*, void*, int, int, const int*);
    static void onPublish(struct mosquitto*, void*, int);
    std::string filter_;
    std::string clientId_;
    struct mosquitto* m_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
    bool subscribed_ = false;                 // under mutex_
    std::vector<int> published_;              // under mutex_: the acknowledged message ids
    mutable std::condition_variable changed_; // a message, the subscription, an acknowledgement
};

// Every message against the station's JSON Schemas (docs/mqtt/<topic>.schema.json, checked by
// python3-jsonschema): empty when every one matches; else the validator's report, each
// failing message with what is wrong, and the count of each topic.
std::string schemaFailures(const std::vector<Message>& all);

} // namespace testbroker
