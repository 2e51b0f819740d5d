// The link state the data module hands to the plant network, as the port comes and goes: a
// port that cannot be opened is "error" with the device and the system's reason, the same
// failure again tells nothing new, another failure tells its own reason, and a port that opens
// gives the poll thread's state back.
#include "DataModule.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <stdlib.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// What the data module told, in order: the state, and the reason after a blank when it has one.
struct Told {
    std::mutex mutex;
    std::vector<std::string> lines;
    void add(const char* state, const QString& reason) {
        std::lock_guard lock(mutex);
        lines.push_back(reason.isEmpty() ? std::string(state)
                                         : std::string(state) + " " + reason.toStdString());
    }
    std::vector<std::string> get() {
        std::lock_guard lock(mutex);
        return lines;
    }
};

bool waitFor(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::string because(const QString& path, int error) {
    return (path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)))
        .toStdString();
}

} // namespace

TEST(DataModuleLink, TheLinkStateFollowsThePortAndItsReason) {
    QTemporaryDir config, state, work;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    int argc = 1;
    char name[] = "station";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    TDM dm(work.path(), {});
    Told told;
    dm.setNetworkHooks(
        {{}, {}, {}, [&](const char* s, const QString& why) { told.add(s, why); }, {}});
    const auto reopen = [&](const QString& device) {
        dm.pausePolling();
        dm.closePort();
        dm.setDeviceOverride(device);
        dm.openPort(1, 9600);
        dm.resumePolling();
    };
    const QString missing = work.filePath("ttyMissing");
    dm.setDeviceOverride(missing);
    dm.openPort(1, 9600);
    dm.startPolling();
    const std::string noSuchDevice = "error " + because(missing, ENOENT);
    ASSERT_TRUE(waitFor([&] { return !told.get().empty(); }, 10s));
    EXPECT_EQ(told.get(), std::vector<std::string>{noSuchDevice});
    // Four cycles without a port: the link is lost, and the port's reason still stands.
    ASSERT_TRUE(waitFor([&] { return dm.linkFailureCount() >= TComThread::kMaxFailures; }, 10s));
    reopen(missing);
    std::this_thread::sleep_for(1500ms); // three cycles that tell nothing: a stretch of time
    EXPECT_EQ(told.get(), std::vector<std::string>{noSuchDevice}) << "the same failure again";

    // Another failure: a file that is no terminal.
    const QString plain = work.filePath("plain");
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    reopen(plain);
    ASSERT_TRUE(waitFor([&] { return told.get().size() >= 2; }, 10s)) << told.get().back();
    EXPECT_EQ(told.get().back(), "error " + because(plain, ENOTTY));

    // A line that opens (a pseudo-terminal nobody answers on): the poll thread's state, lost.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    reopen(QString::fromLocal8Bit(::ptsname(master)));
    ASSERT_TRUE(waitFor([&] { return told.get().size() >= 3; }, 10s)) << told.get().back();
    EXPECT_EQ(told.get().back(), "lost");
    dm.stopPolling();
    ::close(master);
    EXPECT_EQ(told.get().size(), 3u) << "nothing more: " << told.get().back();
}
