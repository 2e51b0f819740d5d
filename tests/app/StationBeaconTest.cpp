// The running station's socket for a second start: a request is answered and raises the
// station once; clients that send garbage, too much or nothing are dropped and hold up no
// other; the socket is the owner's alone, replaces one left behind, and goes at the close.
#include "StationBeacon.h"
#include "Waits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using waits::waitUntil;

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "app_station_beacon_test";
    static char* argv[] = {name, nullptr};
    static auto* instance = new QCoreApplication(argc, argv);
    return *instance;
}

// XDG_RUNTIME_DIR as a test sets it, put back afterwards.
class RuntimeDir {
public:
    explicit RuntimeDir(const QByteArray& value) : old_(qgetenv("XDG_RUNTIME_DIR")) {
        had_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        if (value.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", value);
    }
    ~RuntimeDir() {
        if (had_)
            qputenv("XDG_RUNTIME_DIR", old_);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

private:
    QByteArray old_;
    bool had_ = false;
};

// A client of the test's own on a plain socket, which sends what it is given and no more.
class RawClient {
public:
    RawClient(const QString& path, const std::string& send) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
        connected_ = fd_ >= 0 &&
                     ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                     (send.empty() ||
                      ::send(fd_, send.data(), send.size(), MSG_NOSIGNAL) == ssize_t(send.size()));
    }
    ~RawClient() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool connected() const { return connected_; }
    // True once the station closed its end; what came before is kept.
    bool closedByPeer() {
        char buf[64];
        for (;;) {
            const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) {
                received_.append(buf, size_t(n));
                continue;
            }
            return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        }
    }
    const std::string& received() const { return received_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::string received_;
};

struct Beacon {
    Beacon() { app(); }
    QTemporaryDir dir;
    int raised = 0;
    StationBeacon beacon{[this] { ++raised; }};

    // The second start's request, from a thread of its own while this one runs the loop.
    ::testing::AssertionResult ask(bool* answered, std::chrono::milliseconds timeout = 5s) {
        std::atomic<bool> done{false};
        std::thread second([&] {
            *answered = StationBeacon::askToRaise(dir.path(), timeout);
            done = true;
        });
        const auto result = waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return done.load();
            },
            timeout + 5s, "the second start's request to end");
        if (!result)
            second.detach(); // the program fails; a join would hang it
        else
            second.join();
        return result;
    }
    // Runs the loop until `ready` holds.
    template <class Ready>
    ::testing::AssertionResult loopUntil(Ready&& ready, const std::string& what) {
        return waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return ready();
            },
            10s, what);
    }
};

TEST(StationBeacon, ARequestRaisesTheStationOnceAndIsAnswered) {
    Beacon b;
    QString error;
    ASSERT_TRUE(b.beacon.listen(b.dir.path(), &error)) << error.toStdString();
    EXPECT_EQ(b.beacon.path(), QDir(b.dir.path()).canonicalPath() + "/.korvel.sock");
    // The socket is the owner's alone.
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(b.beacon.path()).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;

    bool answered = false;
    ASSERT_TRUE(b.ask(&answered));
    EXPECT_TRUE(answered);
    EXPECT_EQ(b.raised, 1);
    ASSERT_TRUE(b.ask(&answered));
    EXPECT_TRUE(answered);
    EXPECT_EQ(b.raised, 2);

    // Closed: the socket file goes, and a request finds nobody, at once.
    b.beacon.close();
    EXPECT_FALSE(QFileInfo::exists(QDir(b.dir.path()).filePath(".korvel.sock")));
    ASSERT_TRUE(b.ask(&answered, 60s));
    EXPECT_FALSE(answered);
    EXPECT_EQ(b.raised, 2);
}

// What clients that are not a second start send; the garbage is dropped as soon as it shows,
// the rest once their deadline has passed.
struct BadClient {
    const char* what;
    std::string send;
    bool garbage;
};
const BadClient kBadClients[] = {
    {"nothing", "", false},
    {"half a request", "rai", false},
    {"a request without its line end", "raise", false},
    {"garbage", "hello\n", true},
    {"a request with more on its line", "raise now\n", true},
    {"a request with a carriage return", "raise\r\n", true},
    {"a line longer than the bound", std::string(StationBeacon::kLineBound + 20, 'x'), true},
    {"a request after a long line", std::string(200, 'y') + "\nraise\n", true},
};

TEST(StationBeacon, BadClientsAreDroppedAndHoldUpNoRequest) {
    for (const bool pastDeadline : {false, true}) {
        SCOPED_TRACE(pastDeadline ? "past the deadline" : "within the deadline");
        Beacon b;
        // A deadline no test run reaches, or one that passes at once.
        b.beacon.setClientDeadline(pastDeadline ? 50ms : 600s);
        QString error;
        ASSERT_TRUE(b.beacon.listen(b.dir.path(), &error)) << error.toStdString();
        std::vector<std::unique_ptr<RawClient>> clients;
        for (const BadClient& c : kBadClients) {
            clients.push_back(std::make_unique<RawClient>(b.beacon.path(), c.send));
            ASSERT_TRUE(clients.back()->connected()) << c.what;
        }
        // While they hang on, a request is answered.
        bool answered = false;
        ASSERT_TRUE(b.ask(&answered, 10s));
        EXPECT_TRUE(answered);
        EXPECT_EQ(b.raised, 1);
        // Garbage is dropped as it comes, the rest at the deadline; none was answered.
        for (size_t i = 0; i < clients.size(); ++i) {
            SCOPED_TRACE(kBadClients[i].what);
            if (pastDeadline || kBadClients[i].garbage)
                EXPECT_TRUE(b.loopUntil([&] { return clients[i]->closedByPeer(); }, "the drop"));
            else
                EXPECT_FALSE(clients[i]->closedByPeer());
            EXPECT_EQ(clients[i]->received(), "");
        }
        EXPECT_EQ(b.raised, 1);
    }
}

TEST(StationBeacon, ASocketLeftBehindIsReplacedAnythingElseUnderItsNameIsNot) {
    QTemporaryDir runtime;
    const RuntimeDir env(QFile::encodeName(runtime.path()));
    {
        // A socket left by a station that was killed: nobody listens on it any more.
        Beacon b;
        const QString path = QDir(b.dir.path()).filePath(".korvel.sock");
        const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
        ASSERT_EQ(::bind(left, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(left);
        bool answered = true;
        ASSERT_TRUE(b.ask(&answered));
        EXPECT_FALSE(answered);
        QString error;
        ASSERT_TRUE(b.beacon.listen(b.dir.path(), &error)) << error.toStdString();
        EXPECT_EQ(QFileInfo(b.beacon.path()).canonicalFilePath(),
                  QFileInfo(path).canonicalFilePath());
        ASSERT_TRUE(b.ask(&answered));
        EXPECT_TRUE(answered);
    }
    {
        // A file of somebody's under the name stays; the runtime folder takes the socket.
        Beacon b;
        const QString path = QDir(b.dir.path()).filePath(".korvel.sock");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("mine\n");
        file.close();
        QString error;
        ASSERT_TRUE(b.beacon.listen(b.dir.path(), &error)) << error.toStdString();
        EXPECT_TRUE(b.beacon.path().startsWith(runtime.path() + "/korvel-"))
            << b.beacon.path().toStdString();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "mine\n");
        bool answered = false;
        ASSERT_TRUE(b.ask(&answered));
        EXPECT_TRUE(answered);
        EXPECT_EQ(b.raised, 1);
    }
}

TEST(StationBeacon, AFolderTooLongForASocketAddressUsesTheRuntimeFolderOrNone) {
    QTemporaryDir runtime;
    Beacon b;
    // A folder whose socket path cannot fit the 108 bytes of an address.
    QString deep = b.dir.path();
    while (QFile::encodeName(deep).size() < 120)
        deep += QStringLiteral("/long-folder-name");
    ASSERT_TRUE(QDir().mkpath(deep));
    {
        const RuntimeDir env(QFile::encodeName(runtime.path()));
        const QStringList paths = StationBeacon::socketPaths(deep);
        ASSERT_EQ(paths.size(), 1) << paths.join(' ').toStdString();
        EXPECT_TRUE(paths[0].startsWith(runtime.path() + "/korvel-"));
        EXPECT_TRUE(paths[0].endsWith(".sock"));
        // The same folder by another spelling has the same socket; another folder another.
        EXPECT_EQ(StationBeacon::socketPaths(deep + "/../" + QFileInfo(deep).fileName()), paths);
        EXPECT_NE(StationBeacon::socketPaths(QFileInfo(deep).path() + "/x"), paths);
        QString error;
        ASSERT_TRUE(b.beacon.listen(deep, &error)) << error.toStdString();
        EXPECT_EQ(b.beacon.path(), paths[0]);
        bool answered = false;
        std::atomic<bool> done{false};
        std::thread second([&] {
            answered = StationBeacon::askToRaise(deep, 5s);
            done = true;
        });
        EXPECT_TRUE(b.loopUntil([&] { return done.load(); }, "the request to end"));
        second.join();
        EXPECT_TRUE(answered);
        b.beacon.close();
        EXPECT_FALSE(QFileInfo::exists(paths[0]));
    }
    {
        const RuntimeDir env(QByteArray{});
        EXPECT_TRUE(StationBeacon::socketPaths(deep).isEmpty());
        QString error;
        EXPECT_FALSE(b.beacon.listen(deep, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(StationBeacon::askToRaise(deep, 5s));
    }
}

} // namespace
