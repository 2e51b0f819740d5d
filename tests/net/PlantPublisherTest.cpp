// The plant message's rhythm against a wall clock set back by an hour (an operator, NTP): the
// plant still goes out every second, stamped with the wall clock's time. The test moves this
// process's wall clock by standing in for clock_gettime and gettimeofday: the wall time gets an
// offset, every other clock is the system's own.
#include "PlantPublisher.h"
#include "Broker.h"
#include "Waits.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <dlfcn.h>
#include <sys/time.h>
#include <thread>

using namespace std::chrono_literals;
using testbroker::Broker;
using testbroker::Message;
using testbroker::Subscriber;

namespace {
std::atomic<long> wallOffsetS{0};

// The wall clock set back for as long as it lives.
struct WallClockSetBack {
    explicit WallClockSetBack(long seconds) { wallOffsetS = -seconds; }
    ~WallClockSetBack() { wallOffsetS = 0; }
};

std::vector<Message> plants(const Subscriber& sub) {
    std::vector<Message> out;
    for (const Message& m : sub.messages())
        if (m.topic == "test/korvel/plant")
            out.push_back(m);
    return out;
}

QDateTime stamp(const Message& m) {
    return QDateTime::fromString(QJsonDocument::fromJson(QByteArray::fromStdString(m.payload))
                                     .object()
                                     .value("time")
                                     .toString(),
                                 Qt::ISODate);
}
} // namespace

// The system's calls that tell the wall time, each with the offset.
extern "C" int clock_gettime(clockid_t id, struct timespec* time) noexcept {
    using Real = int (*)(clockid_t, struct timespec*);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "clock_gettime"));
    const int rc = real(id, time);
    if (rc == 0 && (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE))
        time->tv_sec += wallOffsetS.load();
    return rc;
}

extern "C" int gettimeofday(struct timeval* time, void* zone) noexcept {
    using Real = int (*)(struct timeval*, void*);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "gettimeofday"));
    const int rc = real(time, zone);
    if (rc == 0)
        time->tv_sec += wallOffsetS.load();
    return rc;
}

TEST(PlantPublisher, AWallClockSetBackAnHourStopsNoPlantMessage) {
    Broker broker;
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    Subscriber sub(broker.port(), "test/korvel/plant");
    ASSERT_TRUE(sub.waitSubscribed());
    mqtt::Publisher::Options o;
    o.broker.host = QStringLiteral("127.0.0.1");
    o.broker.port = broker.port();
    o.topic = QStringLiteral("test/korvel");
    o.clientId = QStringLiteral("korvel-test-station");
    mqtt::PlantPublisher net(o, {});
    ImageData image;
    image.b[13] = 20;
    // Good answers every 100 ms for a while, as poll cycles give them (a stretch of time, not
    // a wait).
    const auto answer = [&](std::chrono::milliseconds during) {
        const auto end = std::chrono::steady_clock::now() + during;
        while (std::chrono::steady_clock::now() < end) {
            net.goodAnswer(image);
            std::this_thread::sleep_for(100ms);
        }
    };
    answer(1500ms);
    ASSERT_TRUE(waits::waitUntil([&] { return !plants(sub).empty(); }, 10s, "a plant message"));

    const QDateTime before = QDateTime::currentDateTime();
    WallClockSetBack setBack(3600);
    ASSERT_LT(before.secsTo(QDateTime::currentDateTime()), -3500)
        << "the wall clock of this process is set back";
    const std::size_t sent = plants(sub).size();
    answer(4500ms);
    EXPECT_TRUE(waits::waitUntil([&] { return plants(sub).size() >= sent + 3; }, 5s,
                                 "a plant message every second after the clock went back"))
        << plants(sub).size() - sent << " after it went back";
    EXPECT_LE(plants(sub).size(), sent + 5) << "at most once a second";
    // Stamped with the wall clock as it now stands.
    const qint64 behind = stamp(plants(sub).back()).secsTo(before);
    EXPECT_GT(behind, 3590);
    EXPECT_LT(behind, 3600);
}
