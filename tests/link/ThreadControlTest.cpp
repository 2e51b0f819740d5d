// Pause, resume and stop of the running poll thread. These run under ThreadSanitizer too.
#include "ComLink.h"
#include "ComThread.h"
#include "FakeLine.h"
#include "ProcessImage.h"
#include "Waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Each exchange sent on the fake line sets midCycle and is answered with one arrival built by
// readAnswer from 130 zero bytes, so every cycle ends in a good answer.
struct Rig {
    ProcessImage image;
    ComLink link{image};
    // The fake line itself is moved into link by attach, so this pointer is only a view used to
    // read its exchange count.
    FakeLine* line = nullptr;
    TComThread thread{link, image};
    // True from the start of an exchange until the third good-answer step ends the cycle. It is
    // atomic because the poll thread writes it and the test thread reads it.
    std::atomic<bool> midCycle{false};
    std::atomic<int> goodCycles{0};
    // linkEvent is connected to a lambda with no context object, which makes a direct connection.
    // The lambda therefore runs on the emitting poll thread, and events needs this mutex.
    std::mutex eventsMutex;
    std::vector<QString> events;

    explicit Rig(std::chrono::milliseconds cyclePause) {
        auto fake = std::make_unique<FakeLine>([this](const Bytes&) {
            midCycle = true;
            return std::vector<Arrival>{{20, readAnswer(Bytes(130, 0))}};
        });
        line = fake.get();
        link.attach(std::move(fake));
        thread.setCyclePause(cyclePause);
        // The first two steps do nothing. The third marks the end of a good cycle: it counts the
        // cycle, then clears midCycle.
        thread.setGoodAnswerSteps([] {}, [] {},
                                  [this] {
                                      ++goodCycles;
                                      midCycle = false;
                                  });
        QObject::connect(&thread, &TComThread::linkEvent, [this](QString text, QRgb) {
            std::lock_guard lock(eventsMutex);
            events.push_back(text);
        });
    }
    // Waits until the thread has run n more good cycles, for ten seconds at most.
    ::testing::AssertionResult runCycles(int n) {
        // The target is taken from the count at the call, so n counts cycles from now. For
        // example, with goodCycles at 7 and n of 1, the wait ends at 8.
        const int target = goodCycles + n;
        return waits::waitUntil([&] { return goodCycles >= target; }, 10s,
                                std::to_string(n) + " more good poll cycles", 0ms);
    }
    // Stops the thread; a stop that does not return within ten seconds fails the program.
    void stop(const char* when) {
        waits::Watchdog guard(10s, std::string("the poll thread to stop ") + when);
        thread.stop();
    }
};

// A zero cycle pause makes the thread start each cycle right after the last one, so every pause
// call races a cycle that is about to begin.
TEST(ThreadControl, PauseReturnsOnlyBetweenCycles) {
    Rig rig(0ms);
    rig.thread.start();
    for (int i = 0; i < 200; ++i) {
        rig.thread.pause();
        // A true midCycle here means pause returned after an exchange had started but before the
        // cycle's last step ran.
        ASSERT_FALSE(rig.midCycle) << "pause returned inside a cycle, round " << i;
        const int before = rig.line->exchanges;
        // Work done under the pause, as the settings dialog and the setpoint table do.
        rig.link.writeData()[0] = static_cast<quint8>(i);
        ASSERT_EQ(rig.line->exchanges, before);
        rig.thread.resume();
        // One good cycle after resume proves the thread really runs again before the next round
        // pauses it.
        ASSERT_TRUE(rig.runCycles(1)) << "round " << i;
    }
    rig.stop("after the rounds of pause and resume");
    EXPECT_TRUE(rig.thread.isFinished());
}

TEST(ThreadControl, NoCycleWhilePaused) {
    Rig rig(1ms);
    rig.thread.start();
    ASSERT_TRUE(rig.runCycles(2));
    rig.thread.pause();
    const int before = rig.line->exchanges;
    // At a 1 ms cycle pause, about fifty cycles would run in this stretch if the pause did not
    // hold.
    std::this_thread::sleep_for(50ms); // many cycle periods: a stretch of time, not a wait
    EXPECT_EQ(rig.line->exchanges, before);
    rig.thread.resume();
    ASSERT_TRUE(rig.runCycles(2)) << "after the resume";
    EXPECT_GT(rig.line->exchanges, before);
    rig.stop("after the resume");
}

TEST(ThreadControl, StopDuringPauseBetweenCyclesRunsNoFurtherExchange) {
    // The test expects no exchange at all, so the thread is taken to sit in its cycle pause before
    // its first exchange. stop has to cut that pause short, or the watchdog fails the program
    // after ten seconds.
    Rig rig(std::chrono::hours(1));
    rig.thread.start();
    rig.stop("during its hour-long pause"); // the pause must be cut short
    EXPECT_TRUE(rig.thread.isFinished());
    EXPECT_EQ(rig.line->exchanges, 0);
}

TEST(ThreadControl, StopWhilePausedEndsThread) {
    Rig rig(1ms);
    rig.thread.start();
    ASSERT_TRUE(rig.runCycles(1));
    // Here stop must release a thread blocked in pause without letting it run one more exchange.
    rig.thread.pause();
    const int before = rig.line->exchanges;
    rig.stop("while paused");
    EXPECT_TRUE(rig.thread.isFinished());
    EXPECT_EQ(rig.line->exchanges, before);
}

TEST(ThreadControl, RunningThreadReportsLinkOnceAndSurvivesThrowingSteps) {
    Rig rig(1ms);
    std::atomic<int> calls{0};
    // These steps replace the Rig's own. The first throws on every cycle, and the third now counts
    // good cycles, so runCycles still works; midCycle is no longer cleared.
    rig.thread.setGoodAnswerSteps([&] { throw std::runtime_error("broken"); }, [] {},
                                  [&] {
                                      ++calls;
                                      ++rig.goodCycles;
                                  });
    rig.thread.start();
    ASSERT_TRUE(rig.runCycles(20)) << "with a step that throws";
    rig.stop("after steps that throw");
    // Twenty calls of the third step show that a throwing first step does not skip the rest of the
    // cycle or end the thread.
    EXPECT_GE(calls, 20);
    std::lock_guard lock(rig.eventsMutex);
    // Exactly one event is expected, the connection-established text. Neither the throwing steps
    // nor the repeated good answers may raise another.
    EXPECT_EQ(rig.events, (std::vector<QString>{QString::fromUtf8("Связь с ШВУ установлена")}));
}

// pause, resume and stop on a thread that was never started must return without blocking and send
// nothing on the line.
TEST(ThreadControl, PauseAndStopOfThreadNeverStarted) {
    Rig rig(1ms);
    rig.thread.pause();
    rig.thread.resume();
    rig.stop("that was never started");
    EXPECT_EQ(rig.line->exchanges, 0);
}

} // namespace
