// The publisher against a real broker: states and records delivered, records in order and
// none twice across a broker restart, the bound of the queue, the will after a crash, TLS
// and passwords, and one line per change of state however many attempts fail.
#include "Publisher.h"
#include "Broker.h"
#include "Waits.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <set>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using testbroker::Broker;
using testbroker::Message;
using testbroker::Subscriber;

namespace {

bool underThreadSanitizer() {
#if defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

// What the publisher told about its state, in order: "works", "stopped: why" or "dropping: n".
struct StateLog {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
    mqtt::Publisher::StateSink sink() {
        return [this](const mqtt::News& news) {
            std::lock_guard lock(mutex);
            switch (news.kind) {
            case mqtt::News::Kind::Stopped:
                lines.push_back("stopped: " + news.why.toStdString());
                break;
            case mqtt::News::Kind::Dropping:
                lines.push_back("dropping: " + std::to_string(news.drops));
                break;
            case mqtt::News::Kind::Works:
                lines.push_back("works");
                break;
            }
        };
    }
    std::vector<std::string> get() const {
        std::lock_guard lock(mutex);
        return lines;
    }
};

mqtt::Publisher::Options options(int port, bool tls = false) {
    mqtt::Publisher::Options o;
    o.broker.host = QStringLiteral("127.0.0.1");
    o.broker.port = port;
    o.broker.tls = tls;
    o.topic = QStringLiteral("test/korvel");
    o.clientId = QStringLiteral("korvel-test-station");
    o.maxBackoffMs = 500;
    return o;
}

Broker::Options persistent() {
    Broker::Options o;
    o.persistent = true;
    return o;
}

QJsonObject event(int n) {
    QJsonObject o;
    o.insert("text", QStringLiteral("event %1").arg(n));
    return o;
}

QJsonObject json(const Message& m) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(m.payload)).object();
}

// The numbers the test gave the records under one topic (event(n)), in arrival order.
std::vector<int> sequence(const std::vector<Message>& all, const std::string& topic) {
    std::vector<int> numbers;
    for (const Message& m : all)
        if (m.topic == topic)
            numbers.push_back(json(m).value("text").toString().section(' ', 1).toInt());
    return numbers;
}

// The "state" of a status or link message.
std::string stateOf(const Message& m) {
    return json(m).value("state").toString().toStdString();
}

bool hasState(const std::vector<Message>& all, const std::string& topic, const std::string& state) {
    for (const Message& m : all)
        if (m.topic == topic && stateOf(m) == state)
            return true;
    return false;
}

std::vector<int> range(int from, int to) {
    std::vector<int> r;
    for (int i = from; i <= to; ++i)
        r.push_back(i);
    return r;
}

// The packets a test broker reads (MQTT 3.1.1): the first byte holds the type in its high
// half and the flags in its low one.
constexpr std::uint8_t kConnect = 1, kPublish = 3, kPingRequest = 12;
struct Packet {
    std::uint8_t first = 0;
    std::string body;
};

// The whole packet at the front of the input, taken off it; none while it is incomplete.
std::optional<Packet> takePacket(std::string& in) {
    std::size_t length = 0, at = 1;
    for (int shift = 0;; shift += 7, ++at) {
        if (at >= in.size())
            return std::nullopt;
        length |= std::size_t(std::uint8_t(in[at]) & 0x7F) << shift;
        if (!(std::uint8_t(in[at]) & 0x80))
            break;
    }
    const std::size_t start = at + 1;
    if (in.size() < start + length)
        return std::nullopt;
    Packet p{std::uint8_t(in[0]), in.substr(start, length)};
    in.erase(0, start + length);
    return p;
}

void sendBytes(int peer, std::initializer_list<char> bytes) {
    const std::string out(bytes);
    [[maybe_unused]] const ssize_t n = ::write(peer, out.data(), out.size());
}

int listenOnLoopback(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), len) == 0 && ::listen(fd, 4) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        *port = ntohs(a.sin_port);
    return fd;
}

// A broker of our own that accepts the station and takes its messages but acknowledges none
// of them until told to: it shows how many records travel unacknowledged at once.
class HoldingBroker {
public:
    HoldingBroker() {
        listener_ = listenOnLoopback(&port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~HoldingBroker() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }
    // From now on every message taken so far, and each one after, is acknowledged.
    void acknowledge() { acknowledge_ = true; }
    // The sequence numbers of the records taken under the topic, in arrival order.
    std::vector<int> taken(const std::string& topic) const {
        std::lock_guard lock(mutex_);
        return sequence(messages_, topic);
    }

private:
    void serve() {
        int peer = -1;
        std::string in;
        std::vector<std::uint16_t> held;
        while (!stop_) {
            pollfd fd{peer >= 0 ? peer : listener_, POLLIN, 0};
            if (::poll(&fd, 1, 20) > 0) {
                if (peer < 0) {
                    peer = ::accept(listener_, nullptr, nullptr);
                    continue;
                }
                char buffer[4096];
                const ssize_t n = ::read(peer, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                in.append(buffer, std::size_t(n));
                takePackets(peer, in, held);
            }
            if (acknowledge_ && peer >= 0) {
                for (std::uint16_t id : held)
                    sendBytes(peer, {0x40, 0x02, char(id >> 8), char(id & 0xFF)});
                held.clear();
            }
        }
        if (peer >= 0)
            ::close(peer);
    }
    // Takes every whole packet at the front of the input.
    void takePackets(int peer, std::string& in, std::vector<std::uint16_t>& held) {
        while (const auto packet = takePacket(in)) {
            const std::uint8_t type = packet->first >> 4;
            const std::string& body = packet->body;
            if (type == kConnect) // accepted
                sendBytes(peer, {0x20, 0x02, 0x00, 0x00});
            else if (type == kPingRequest)
                sendBytes(peer, {char(0xD0), 0x00});
            else if (type == kPublish) {
                const std::size_t topicLength =
                    std::size_t(std::uint8_t(body[0])) << 8 | std::uint8_t(body[1]);
                std::size_t payloadAt = 2 + topicLength;
                if ((packet->first >> 1) & 3) {
                    held.push_back(std::uint16_t(std::uint8_t(body[payloadAt]) << 8 |
                                                 std::uint8_t(body[payloadAt + 1])));
                    payloadAt += 2;
                }
                std::lock_guard lock(mutex_);
                messages_.push_back(
                    Message{body.substr(2, topicLength), body.substr(payloadAt), false});
            }
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> acknowledge_{false};
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
    std::thread thread_;
};

// A broker of our own that misbehaves in one way, one connection at a time.
class MisbehavingBroker {
public:
    enum class Way {
        Silent,             // takes the connection and never answers
        SilentOnceAccepted, // accepts the station, then answers nothing, not even a ping
        CutsEverySecond,    // accepts the station, answers it, and cuts the connection a
                            // second (or the time given) after it was made
    };
    explicit MisbehavingBroker(Way way, std::chrono::milliseconds cutAfter = 1s)
        : way_(way), cutAfter_(cutAfter) {
        listener_ = listenOnLoopback(&port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~MisbehavingBroker() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }
    // Connections taken so far.
    int connections() const { return connections_; }

private:
    void serve() {
        using Clock = std::chrono::steady_clock;
        int peer = -1;
        Clock::time_point acceptedAt;
        std::string in;
        while (!stop_) {
            if (peer >= 0 && way_ == Way::CutsEverySecond &&
                Clock::now() - acceptedAt >= cutAfter_) {
                ::close(peer);
                peer = -1;
            }
            pollfd fd{peer >= 0 ? peer : listener_, POLLIN, 0};
            if (::poll(&fd, 1, 20) <= 0)
                continue;
            if (peer < 0) {
                peer = ::accept(listener_, nullptr, nullptr);
                acceptedAt = Clock::now();
                in.clear();
                ++connections_;
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::read(peer, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(peer);
                peer = -1;
                continue;
            }
            in.append(buffer, std::size_t(n));
            while (const auto packet = takePacket(in))
                answer(peer, *packet);
        }
        if (peer >= 0)
            ::close(peer);
    }
    void answer(int peer, const Packet& p) {
        const std::uint8_t type = p.first >> 4;
        if (way_ == Way::Silent || (way_ == Way::SilentOnceAccepted && type != kConnect))
            return;
        if (type == kConnect)
            sendBytes(peer, {0x20, 0x02, 0x00, 0x00});
        else if (type == kPingRequest)
            sendBytes(peer, {char(0xD0), 0x00});
        else if (type == kPublish && ((p.first >> 1) & 3)) {
            const std::size_t at =
                2 + (std::size_t(std::uint8_t(p.body[0])) << 8 | std::uint8_t(p.body[1]));
            sendBytes(peer, {0x40, 0x02, p.body[at], p.body[at + 1]});
        }
    }

    const Way way_;
    const std::chrono::milliseconds cutAfter_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// CPU time of the whole process so far, every thread's, in seconds.
double processCpuSeconds() {
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

} // namespace

TEST(Publisher, StatesAndRecordsReachTheBroker) {
    Broker broker;
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    Subscriber sub(broker.port(), "test/korvel/#");
    ASSERT_TRUE(sub.waitSubscribed());
    StateLog log;
    mqtt::Publisher p(options(broker.port()), log.sink());
    p.state("link", QJsonObject{{"state", "good"}});
    for (int i = 1; i <= 50; ++i)
        p.record("event", event(i));
    ASSERT_TRUE(
        sub.waitFor([](auto& m) { return sequence(m, "test/korvel/event").size() >= 50; }, 10s));
    const auto all = sub.messages();
    EXPECT_EQ(sequence(all, "test/korvel/event"), range(1, 50));
    EXPECT_TRUE(hasState(all, "test/korvel/status", "online"));
    EXPECT_TRUE(hasState(all, "test/korvel/link", "good"));
    // Every message names its shape and its run, and (run, seq) names one message: the
    // records' numbers rise in the order they were handed over.
    std::set<int> seqs;
    int lastEvent = 0;
    for (const Message& m : all) {
        const QJsonObject o = json(m);
        EXPECT_EQ(o.value("schema").toInt(), 1) << m.topic << " " << m.payload;
        EXPECT_EQ(o.value("run").toString(), json(all.front()).value("run").toString());
        EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)")
                        .match(o.value("run").toString())
                        .hasMatch())
            << m.payload;
        const int seq = o.value("seq").toInt();
        EXPECT_TRUE(seqs.insert(seq).second) << "seq " << seq << " twice";
        if (m.topic == "test/korvel/event") {
            EXPECT_GT(seq, lastEvent);
            lastEvent = seq;
        }
    }
    EXPECT_TRUE(log.get().empty()) << "a first good connection is no news";
    // The subscriber may have the last messages before their acknowledgements reach the
    // publisher.
    waits::waitUntil([&] { return p.waiting() == 0; }, 10s, "the acknowledgements", 20ms);
    EXPECT_EQ(p.waiting(), 0u);
}

TEST(Publisher, RecordsWaitWhileTheBrokerIsAwayAndArriveInOrderOnce) {
    Broker broker(persistent());
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    Subscriber sub(broker.port(), "test/korvel/#", true);
    ASSERT_TRUE(sub.waitSubscribed());
    StateLog log;
    mqtt::Publisher p(options(broker.port()), log.sink());
    for (int i = 1; i <= 10; ++i)
        p.record("event", event(i));
    ASSERT_TRUE(
        sub.waitFor([](auto& m) { return sequence(m, "test/korvel/event").size() >= 10; }, 10s));
    // The subscriber's acknowledgements have reached the broker, so that a persistent session
    // owes it nothing from before the stop.
    ASSERT_TRUE(sub.roundTrip());
    broker.stop();
    for (int i = 11; i <= 30; ++i) {
        p.record(i % 3 ? "event" : "dose", event(i));
        // A stretch of time, not a wait: the records come over two seconds, as poll cycles bring
        // them, across several of the publisher's attempts to reach the broker.
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(p.waiting(), 20u);
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    ASSERT_TRUE(sub.waitFor(
        [](auto& m) {
            return sequence(m, "test/korvel/event").size() +
                       sequence(m, "test/korvel/dose").size() >=
                   30;
        },
        20s));
    std::vector<int> all;
    std::vector<int> seqs;
    for (const Message& m : sub.messages())
        if (m.topic == "test/korvel/event" || m.topic == "test/korvel/dose") {
            all.push_back(json(m).value("text").toString().section(' ', 1).toInt());
            seqs.push_back(json(m).value("seq").toInt());
        }
    EXPECT_EQ(all, range(1, 30)) << "in order, none missing, none twice";
    EXPECT_TRUE(std::is_sorted(seqs.begin(), seqs.end()) &&
                std::adjacent_find(seqs.begin(), seqs.end()) == seqs.end())
        << "their seq rises with them";
    const auto lines = log.get();
    ASSERT_EQ(lines.size(), 2u) << "one line when it stops, one when it works again";
    EXPECT_EQ(lines[0].rfind("stopped: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "works");
}

// A queue that filled while the broker was away goes out a window of records at a time, not
// one record per round trip; none goes beyond the window before the broker acknowledges.
TEST(Publisher, AWindowOfRecordsTravelsUnacknowledged) {
    HoldingBroker broker;
    ASSERT_NE(broker.port(), 0);
    mqtt::Publisher p(options(broker.port()), {});
    for (int i = 1; i <= 40; ++i)
        p.record("event", event(i));
    const auto waitFor = [&](std::size_t count) {
        waits::waitUntil([&] { return broker.taken("test/korvel/event").size() >= count; }, 10s,
                         std::to_string(count) + " records at the broker", 10ms);
        return broker.taken("test/korvel/event");
    };
    EXPECT_EQ(waitFor(16), range(1, 16));
    // A stretch of time, not a wait: nothing is to happen in it.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(broker.taken("test/korvel/event"), range(1, 16)) << "no more before an answer";
    EXPECT_EQ(p.waiting(), 40u);
    broker.acknowledge();
    EXPECT_EQ(waitFor(40), range(1, 40));
    waits::waitUntil([&] { return p.waiting() == 0; }, 10s, "the acknowledgements", 10ms);
    EXPECT_EQ(p.waiting(), 0u);
}

TEST(Publisher, PastTheBoundTheOldestGoAndTheirNumberIsPublished) {
    Broker broker;
    auto o = options(broker.port());
    o.queueLimit = 5;
    StateLog log;
    mqtt::Publisher p(o, log.sink());
    for (int i = 1; i <= 8; ++i)
        p.record("event", event(i));
    EXPECT_EQ(p.waiting(), 5u);
    EXPECT_EQ(p.lost(), 3u);
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    Subscriber sub(broker.port(), "test/korvel/#");
    // The station may reach the broker before the subscriber: what it sends then is the
    // broker's to drop. Wait until the queue is empty, then look at what arrived.
    ASSERT_TRUE(sub.waitFor([&](auto&) { return p.waiting() == 0; }, 20s));
    EXPECT_EQ(p.lost(), 3u);
    const auto lines = log.get();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("stopped: ", 0), 0u);
    EXPECT_EQ(lines.back(), "works");
}

TEST(Publisher, TheLostNumberGoesAheadOfTheWaitingRecords) {
    Broker broker(persistent());
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    {
        Subscriber first(broker.port(), "test/korvel/#", true, "korvel-test-lost");
        ASSERT_TRUE(first.waitSubscribed());
    }
    broker.stop();
    auto o = options(broker.port());
    o.queueLimit = 5;
    mqtt::Publisher p(o, {});
    for (int i = 1; i <= 8; ++i)
        p.record("event", event(i));
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    Subscriber sub(broker.port(), "test/korvel/#", true, "korvel-test-lost");
    ASSERT_TRUE(
        sub.waitFor([](auto& m) { return sequence(m, "test/korvel/event").size() >= 5; }, 20s));
    const auto m = sub.messages();
    std::vector<std::string> topics;
    for (const Message& x : m)
        if (x.topic != "test/korvel/status")
            topics.push_back(x.topic);
    ASSERT_FALSE(topics.empty());
    EXPECT_EQ(topics.front(), "test/korvel/lost");
    const QJsonObject lost = json(*std::find_if(
        m.begin(), m.end(), [](const Message& x) { return x.topic == "test/korvel/lost"; }));
    EXPECT_EQ(lost.value("lost").toInt(), 3);
    EXPECT_EQ(lost.value("schema").toInt(), 1);
    EXPECT_GT(lost.value("seq").toInt(), 8) << "handed over after the eight records";
    EXPECT_EQ(sequence(m, "test/korvel/event"), (std::vector<int>{4, 5, 6, 7, 8}))
        << "the three oldest went";
}

TEST(Publisher, TheWillSaysOfflineWhenTheStationDies) {
    if (underThreadSanitizer())
        GTEST_SKIP() << "ThreadSanitizer does not follow a fork of a threaded process";
    Broker broker;
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    Subscriber sub(broker.port(), "test/korvel/status");
    ASSERT_TRUE(sub.waitSubscribed());
    const int port = broker.port();
    const pid_t child = ::fork();
    if (child == 0) {
        {
            mqtt::Publisher p(options(port), {});
            // Not a wait: the bound of the child's life, should the test fail before it kills
            // the child.
            std::this_thread::sleep_for(60s);
        }
        ::_exit(0);
    }
    ASSERT_TRUE(
        sub.waitFor([](auto& m) { return hasState(m, "test/korvel/status", "online"); }, 10s));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(
        sub.waitFor([](auto& m) { return !m.empty() && stateOf(m.back()) == "offline"; }, 10s));
}

// The settings that shape the data are on the status: a language switched mid-run is told
// there at once, as a new "online" of the same run.
TEST(Publisher, ANewLanguageIsToldOnTheStatus) {
    Broker broker;
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    Subscriber sub(broker.port(), "test/korvel/status");
    ASSERT_TRUE(sub.waitSubscribed());
    auto o = options(broker.port());
    o.online = QJsonObject{{"language", ""}, {"prefix", "test/korvel"}};
    mqtt::Publisher p(o, {});
    const auto language = [](const std::string& name) {
        return [name](const std::vector<Message>& m) {
            return !m.empty() && stateOf(m.back()) == "online" &&
                   json(m.back()).value("language").toString().toStdString() == name;
        };
    };
    ASSERT_TRUE(sub.waitFor(language(""), 10s));
    const QJsonObject first = json(sub.messages().back());
    p.setOnline(QJsonObject{{"language", "english.ini"}, {"prefix", "test/korvel"}});
    ASSERT_TRUE(sub.waitFor(language("english.ini"), 10s));
    const QJsonObject second = json(sub.messages().back());
    EXPECT_EQ(second.value("run"), first.value("run"));
    EXPECT_GT(second.value("seq").toInt(), first.value("seq").toInt());
    EXPECT_EQ(second.value("prefix").toString(), "test/korvel");
}

TEST(Publisher, AnOrderlyStopSaysOffline) {
    Broker broker;
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    Subscriber sub(broker.port(), "test/korvel/status");
    ASSERT_TRUE(sub.waitSubscribed());
    {
        mqtt::Publisher p(options(broker.port()), {});
        ASSERT_TRUE(
            sub.waitFor([](auto& m) { return hasState(m, "test/korvel/status", "online"); }, 10s));
    }
    EXPECT_TRUE(
        sub.waitFor([](auto& m) { return !m.empty() && stateOf(m.back()) == "offline"; }, 10s));
}

TEST(Publisher, TlsWithTheRightPasswordAndOneLineForAWrongOne) {
    Broker broker(Broker::Options::secured("station", "right"));
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    {
        auto o = options(broker.port(), true);
        o.caFile = broker.caFile();
        o.user = "station";
        o.password = "right";
        StateLog log;
        mqtt::Publisher p(o, log.sink());
        p.record("event", event(1));
        waits::waitUntil([&] { return p.waiting() == 0; }, 10s, "the record's delivery", 50ms);
        EXPECT_EQ(p.waiting(), 0u) << "delivered over TLS";
        EXPECT_TRUE(log.get().empty());
    }
    {
        auto o = options(broker.port(), true);
        o.caFile = broker.caFile();
        o.user = "station";
        o.password = "wrong";
        StateLog log;
        mqtt::Publisher p(o, log.sink());
        p.record("event", event(1));
        // Several attempts, each refused by the broker, at a 500 ms back-off.
        EXPECT_TRUE(broker.waitForLog("not authorised", 4, 20s)) << broker.log();
        const auto lines = log.get();
        ASSERT_EQ(lines.size(), 1u) << "one line, not one per attempt";
        EXPECT_NE(lines[0].find("not authorised"), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find("wrong"), std::string::npos) << "the password never shows";
        EXPECT_EQ(p.waiting(), 1u) << "the record waits for a broker that takes it";
    }
}

// A broker that refuses the connection costs the station nothing while it stays away, over TLS
// as over plain TCP, on IPv4 as on IPv6: every failed attempt is followed by the back-off. The
// operator reads one line with the reason. The four run at once and share the measure.
TEST(Publisher, ARefusedConnectionBacksOffAndIsToldOnce) {
    struct Case {
        const char* name;
        const char* host;
        bool tls;
    };
    const Case cases[] = {
        {"mqtts://127.0.0.1", "127.0.0.1", true},
        {"mqtts://[::1]", "::1", true},
        {"mqtt://127.0.0.1", "127.0.0.1", false},
        {"mqtt://[::1]", "::1", false},
    };
    testbroker::RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    constexpr double kSeconds = 20;
    const double cpuBefore = processCpuSeconds();
    std::vector<std::unique_ptr<StateLog>> logs;
    {
        std::vector<std::unique_ptr<mqtt::Publisher>> publishers;
        for (const Case& c : cases) {
            auto o = options(refusing.port(), c.tls);
            o.broker.host = QString::fromLatin1(c.host);
            o.maxBackoffMs = mqtt::Publisher::Options{}.maxBackoffMs; // the station's own
            logs.push_back(std::make_unique<StateLog>());
            publishers.push_back(std::make_unique<mqtt::Publisher>(o, logs.back()->sink()));
        }
        // The measure: a stretch of time, not a wait.
        std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
        const double share = (processCpuSeconds() - cpuBefore) / kSeconds;
        EXPECT_LT(share, 0.01) << "of a core, for the four refused publishers together";
        std::printf("CPU while refused: %.4f of a core for the four\n", share);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(logs[i]->get(), std::vector<std::string>{"stopped: Connection refused"})
            << cases[i].name << ": one line, not none and not one per attempt";
    }
}

// A broker that takes the connection and then answers nothing is named for what it does,
// whether it is silent from the start or falls silent once it has accepted the station. The
// two wait out their keep-alive side by side.
TEST(Publisher, ASilentBrokerIsToldAsSuch) {
    struct Case {
        MisbehavingBroker::Way way;
        const char* what;
    };
    const Case cases[] = {
        {MisbehavingBroker::Way::Silent, "a broker silent from the start"},
        {MisbehavingBroker::Way::SilentOnceAccepted,
         "a broker silent once it accepted the station"},
    };
    std::vector<std::unique_ptr<MisbehavingBroker>> brokers;
    std::vector<std::unique_ptr<StateLog>> logs;
    std::vector<std::unique_ptr<mqtt::Publisher>> publishers;
    for (const Case& c : cases) {
        brokers.push_back(std::make_unique<MisbehavingBroker>(c.way));
        ASSERT_NE(brokers.back()->port(), 0);
        auto o = options(brokers.back()->port());
        o.keepAliveS = 5;
        logs.push_back(std::make_unique<StateLog>());
        publishers.push_back(std::make_unique<mqtt::Publisher>(o, logs.back()->sink()));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string what = cases[i].what;
        ASSERT_TRUE(waits::waitUntil([&] { return !logs[i]->get().empty(); }, 30s,
                                     "a line for " + what, 20ms));
        EXPECT_EQ(logs[i]->get().front(), "stopped: no answer from the broker") << what;
    }
}

// The station's durations shortened for a test: a broker that cuts every connection after
// 100 ms, met by a back-off of 100 ms, drops the station some forty times in eight seconds.
constexpr auto kQuickCut = 100ms;
mqtt::Publisher::Options quickBackoff(int port) {
    auto o = options(port);
    o.firstBackoffMs = o.maxBackoffMs = 100;
    return o;
}

// A broker that drops the connection again and again: the operator reads that publishing
// stopped and that it works again, once, not two lines for every drop.
TEST(Publisher, ABrokerDroppingAgainAndAgainIsToldOnce) {
    MisbehavingBroker broker(MisbehavingBroker::Way::CutsEverySecond, kQuickCut);
    ASSERT_NE(broker.port(), 0);
    StateLog log;
    {
        mqtt::Publisher p(quickBackoff(broker.port()), log.sink());
        for (int i = 1; i <= 80; ++i) {
            p.record("event", event(i));
            std::this_thread::sleep_for(100ms); // the eight seconds watched: a stretch of time
        }
    }
    EXPECT_GE(broker.connections(), 20) << "the broker dropped the station again and again";
    const auto lines = log.get();
    ASSERT_EQ(lines.size(), 2u) << "one pair of lines for all the drops, not " << lines.size();
    EXPECT_EQ(lines[0].rfind("stopped: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "works");
}

// The count of the drops reaches the operator when its ten minutes are up, without a further
// change to bring it, and the station's lines stay one pair in ten minutes. The lines' clock
// runs 300 times as fast here, and the broker cuts every 100 ms: ten minutes take two seconds
// and hold some ten drops.
TEST(Publisher, TheDropsOfTenMinutesAreToldAsTheirNumber) {
    MisbehavingBroker broker(MisbehavingBroker::Way::CutsEverySecond, kQuickCut);
    ASSERT_NE(broker.port(), 0);
    StateLog log;
    auto o = quickBackoff(broker.port());
    const auto start = std::chrono::steady_clock::now();
    o.reportClock = [start] { return start + (std::chrono::steady_clock::now() - start) * 300; };
    {
        mqtt::Publisher p(o, log.sink());
        EXPECT_TRUE(waits::waitUntil([&] { return log.get().size() >= 6; }, 40s,
                                     "two windows of ten minutes and the return after each", 20ms));
    }
    const auto lines = log.get();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0].rfind("stopped: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "works");
    EXPECT_EQ(lines[2].rfind("dropping: ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "works");
    EXPECT_EQ(lines[4].rfind("dropping: ", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5], "works");
    const int first = std::atoi(lines[2].c_str() + 10), second = std::atoi(lines[4].c_str() + 10);
    EXPECT_GE(first, 2) << "a connection lasts 100 ms and the next comes within 200 ms more";
    EXPECT_GE(second, 2);
    EXPECT_LE(1 + first + second, broker.connections()) << "no more drops than connections";
}
