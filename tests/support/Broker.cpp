/*
 * Runs a mosquitto broker for tests on a loopback port chosen up front. It writes the
 * configuration and, as the options ask, a test CA, a server certificate and a password file into
 * its own temporary folder, then starts the broker through the launcher and waits until the port
 * takes connections. RefusingPort holds a socket that is bound but never listening, so connections
 * to its port are refused. Subscriber drives a libmosquitto client whose network thread runs the
 * static callbacks; they record messages, the subscription and publish acknowledgements under one
 * mutex and wake waiters through one condition variable. schemaFailures hands the messages to a
 * Python script that checks them against the schemas.
 */
#include "Broker.h"

#include "TestPaths.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryFile>

#include <mosquitto.h>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace testbroker {

namespace {
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// A helper program, run to its end (30 s at most).
bool run(const QString& program, const QStringList& args, QString* error) {
    // Each argument passes through QFile::encodeName, so it reaches the program in the local 8-bit
    // file name encoding. Only exit code 0 counts as success; a helper still running after 30 s is
    // killed, ends with 137 and so fails, and error then receives the launcher's description.
    launch::Program p;
    p.path = program.toStdString();
    for (const QString& a : args)
        p.args.push_back(QFile::encodeName(a).toStdString());
    std::string describe;
    if (launch::run(p, std::chrono::seconds(30), &describe) == 0)
        return true;
    *error = QString::fromStdString(describe);
    return false;
}
} // namespace

RefusingPort::RefusingPort() {
    fd_ = ::socket(AF_INET6, SOCK_STREAM, 0);
    const int both = 0; // IPv4 as well
    ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &both, sizeof both);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port_ = ntohs(a.sin6_port);
}

RefusingPort::~RefusingPort() {
    ::close(fd_);
}

// The port is chosen before the configuration is written because the listener line carries it. A
// failed helper returns early with error_ set and no configuration file written, and start() then
// returns false at once.
Broker::Broker(Options options) : options_(std::move(options)), port_(freePort()) {
    QByteArray conf = "user root\n"
                      "listener " +
                      QByteArray::number(port_) + " 127.0.0.1\n";
    const QString d = dir_.path();
    if (options_.tls) {
        // A CA of the test's own, and the broker's certificate for 127.0.0.1 signed by it.
        const QString subj = "/CN=korvel test CA";
        // First a self-signed CA certificate with its key, then a key and a signing request for
        // the server with the common name 127.0.0.1.
        if (!run("openssl",
                 {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", subj,
                  "-keyout", d + "/ca.key", "-out", d + "/ca.pem"},
                 &error_) ||
            !run("openssl",
                 {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
                  d + "/server.key", "-out", d + "/server.csr"},
                 &error_))
            return;
        QFile ext(d + "/ext.cnf");
        ext.open(QIODevice::WriteOnly);
        ext.write("subjectAltName=IP:127.0.0.1\n");
        ext.close();
        // -CAcreateserial writes a serial file beside the CA in the same folder; both certificates
        // last two days.
        if (!run("openssl",
                 {"x509", "-req", "-in", d + "/server.csr", "-CA", d + "/ca.pem", "-CAkey",
                  d + "/ca.key", "-CAcreateserial", "-days", "2", "-extfile", d + "/ext.cnf",
                  "-out", d + "/server.pem"},
                 &error_))
            return;
        conf += "cafile " + QFile::encodeName(d) +
                "/ca.pem\n"
                "certfile " +
                QFile::encodeName(d) +
                "/server.pem\n"
                "keyfile " +
                QFile::encodeName(d) + "/server.key\n";
    }
    // -c makes the password file anew with this single user, and -b takes the password from the
    // command line.
    if (!options_.user.isEmpty()) {
        if (!run("mosquitto_passwd",
                 {"-b", "-c", d + "/passwords", options_.user, options_.password}, &error_))
            return;
        conf += "allow_anonymous false\npassword_file " + QFile::encodeName(d) + "/passwords\n";
    } else {
        conf += "allow_anonymous true\n";
    }
    // With persistence on, stop() ends the broker with SIGTERM so that it saves sessions here, and
    // the next start() on the same port and folder loads them.
    if (options_.persistent)
        conf += "persistence true\npersistence_location " + QFile::encodeName(d) + "/\n";
    QFile f(d + "/mosquitto.conf");
    f.open(QIODevice::WriteOnly);
    f.write(conf);
}

Broker::~Broker() {
    stop();
}

// A constructor error or a port of 0 stops it before any process is made.
bool Broker::start() {
    if (!error_.isEmpty() || port_ == 0)
        return false;
    launch::Program p;
    p.path = "mosquitto";
    p.args = {"-c", QFile::encodeName(dir_.filePath("mosquitto.conf")).toStdString()};
    p.ready = launch::Ready::listening(port_);
    // A new Process replaces any earlier one, so log() and waitForLog() only see the latest start.
    process_ = std::make_unique<launch::Process>(p);
    if (process_->waitReady(std::chrono::seconds(10)))
        return true;
    // running() separates a broker that is up but not listening from one that has already ended.
    // The process is then dropped, so log() is empty after a failed start, while error_ keeps the
    // description.
    error_ = (process_->running() ? "mosquitto took no connection within 10 s: "
                                  : "mosquitto ended at start: ") +
             QString::fromStdString(process_->describe());
    process_.reset();
    return false;
}

// Waits 10 s after SIGTERM, then uses SIGKILL. process_ is kept, so the log stays readable after
// the end.
void Broker::stop() {
    if (process_)
        process_->stop(std::chrono::seconds(10));
}

// Error output first, then standard output, each whole, not interleaved in time.
std::string Broker::log() const {
    return process_ ? process_->errors() + process_->output() : std::string();
}

bool Broker::waitForLog(const std::string& text, int count,
                        std::chrono::milliseconds timeout) const {
    return process_ && process_->waitForOutput(text, timeout, count);
}

// A persistent subscriber asks for a session that is not clean, so the broker keeps its
// subscription and QoS 1 messages while the subscriber is away. this is the userdata each callback
// receives. Reconnects come every second without backoff. Because connecting and the loop thread
// run asynchronously, the subscription only stands after waitSubscribed().
Subscriber::Subscriber(int port, const std::string& filter, bool persistent,
                       const std::string& clientId)
    : filter_(filter), clientId_(clientId) {
    mosquitto_lib_init();
    m_ = mosquitto_new(clientId.c_str(), !persistent, this);
    mosquitto_connect_callback_set(m_, &Subscriber::onConnect);
    mosquitto_message_callback_set(m_, &Subscriber::onMessage);
    mosquitto_subscribe_callback_set(m_, &Subscriber::onSubscribe);
    mosquitto_publish_callback_set(m_, &Subscriber::onPublish);
    mosquitto_reconnect_delay_set(m_, 1, 1, false);
    mosquitto_connect_async(m_, "127.0.0.1", port, 30);
    mosquitto_loop_start(m_);
}

Subscriber::~Subscriber() {
    // Disconnected first, the client's thread ends by itself; cancelling it could leave one of
    // the client's locks held when the client is destroyed.
    mosquitto_disconnect(m_);
    mosquitto_loop_stop(m_, false);
    mosquitto_destroy(m_);
}

// Subscribes after every accepted connection (rc 0), reconnects included, so a clean session gets
// its subscription back each time.
void Subscriber::onConnect(struct mosquitto* m, void* self, int rc) {
    if (rc == 0)
        mosquitto_subscribe(m, nullptr, static_cast<Subscriber*>(self)->filter_.c_str(), 1);
}

// Runs on the client's thread. The payload is copied by its length because it need not end in a
// zero byte. Waiters are notified after the lock is released.
void Subscriber::onMessage(struct mosquitto*, void* self, const struct mosquitto_message* msg) {
    auto* s = static_cast<Subscriber*>(self);
    {
        std::lock_guard lock(s->mutex_);
        s->messages_.push_back(
            {msg->topic,
             std::string(static_cast<const char*>(msg->payload), std::size_t(msg->payloadlen)),
             msg->retain});
    }
    s->changed_.notify_all();
}

// Records each acknowledged message id; roundTrip looks for its own id among them.
void Subscriber::onPublish(struct mosquitto*, void* self, int mid) {
    auto* s = static_cast<Subscriber*>(self);
    {
        std::lock_guard lock(s->mutex_);
        s->published_.push_back(mid);
    }
    s->changed_.notify_all();
}

// A granted QoS above 2 is the refusal code 0x80 (128). Each subscribe here carries one filter, so
// only the first entry counts.
void Subscriber::onSubscribe(struct mosquitto*, void* self, int, int count, const int* qos) {
    auto* s = static_cast<Subscriber*>(self);
    if (count < 1 || qos[0] > 2)
        return; // refused (0x80)
    {
        std::lock_guard lock(s->mutex_);
        s->subscribed_ = true;
    }
    s->changed_.notify_all();
}

// Returns at once if the acknowledgement came before the call; the predicate also guards against
// spurious wakeups.
bool Subscriber::waitSubscribed(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return subscribed_; });
}

bool Subscriber::roundTrip(std::chrono::milliseconds timeout) {
    // A topic of this subscriber's own, outside every filter the tests subscribe to.
    const std::string topic = "korvel-test-round-trip/" + clientId_;
    int mid = 0;
    // mid is filled before the lock is taken, but published_ keeps every acknowledged id, so an
    // acknowledgement that arrives in between is still found.
    if (mosquitto_publish(m_, &mid, topic.c_str(), 1, "x", 1, false) != MOSQ_ERR_SUCCESS)
        return false;
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        return std::find(published_.begin(), published_.end(), mid) != published_.end();
    });
}

// A copy, so callers read it without the lock while the client's thread keeps appending.
std::vector<Message> Subscriber::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

bool Subscriber::waitFor(const std::function<bool(const std::vector<Message>&)>& pred,
                         std::chrono::milliseconds timeout) const {
    // Checked at every message, and every 50 ms for a predicate that looks beyond them.
    const auto end = std::chrono::steady_clock::now() + timeout;
    // pred runs on a copy without the lock, so it may itself call messages(). Under the lock the
    // loop wakes when the count changes or after 50 ms. Example: with a 200 ms timeout and no
    // messages, pred runs about five times before false.
    for (;;) {
        const std::vector<Message> now = messages();
        if (pred(now))
            return true;
        std::unique_lock lock(mutex_);
        if (std::chrono::steady_clock::now() >= end)
            return false;
        changed_.wait_for(lock, std::chrono::milliseconds(50),
                          [&] { return messages_.size() != now.size(); });
    }
}

// Each message becomes one line: the topic, a tab, the payload. The list file lives until the
// function returns.
std::string schemaFailures(const std::vector<Message>& all) {
    QTemporaryFile list;
    if (!list.open())
        return "cannot write the list of messages";
    for (const Message& m : all)
        list.write(QByteArray::fromStdString(m.topic) + '\t' +
                   QByteArray::fromStdString(m.payload) + '\n');
    // Closing flushes the lines to disk before the script reads the file.
    list.close();
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    // Debian's own, which has the Debian package; a python3 earlier on PATH may not.
    check.start(QStringLiteral("/usr/bin/python3"),
                {testpaths::source(QStringLiteral("tests/support/check_mqtt_schemas.py")),
                 testpaths::source(QStringLiteral("docs/mqtt")), list.fileName()});
    // Allows 120 s for the whole run. A script that cannot start also lands here, with QProcess's
    // error string.
    if (!check.waitForFinished(120000))
        return "the schema check did not finish: " + check.errorString().toStdString();
    const std::string report = check.readAll().toStdString();
    // Channels are merged, so the report holds the script's error output too.
    if (check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0)
        return {};
    return report.empty() ? std::string("the schema check failed") : report;
}

} // namespace testbroker
