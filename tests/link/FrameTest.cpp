// One exchange over a fake line: the request bytes on the wire, how answers are judged,
// and the answer wait.
#include "Frame.h"
#include "ComLink.h"
#include "FakeLine.h"
#include "ProcessImage.h"

#include <gtest/gtest.h>

namespace {

// Builds a 130-byte image that is all zero except the given offset and value pairs. Its size
// matches the 130 bytes that Rig::read asks for.
Bytes imageWith(std::initializer_list<std::pair<int, std::uint8_t>> bytes) {
    Bytes image(130, 0);
    for (auto [k, v] : bytes)
        image[k] = v;
    return image;
}

// A link on a fake line that answers every request with the given arrivals.
struct Rig {
    // Declared before link, which is built with it. Members initialise in declaration order, so
    // swapping the two would hand link an unbuilt image.
    ProcessImage image;
    ComLink link{image};
    // A non-owning pointer kept so tests can inspect the written requests and pauses after the
    // link has taken ownership of the line.
    FakeLine* line = nullptr;

    explicit Rig(FakeLine::Responder responder) {
        auto fake = std::make_unique<FakeLine>(std::move(responder));
        // The raw pointer must be taken before the move; after it, fake is empty.
        line = fake.get();
        link.attach(std::move(fake));
    }
    // A read of 130 bytes with function 1 from offset 0, the exchange that most tests repeat.
    void read() { link.Trans(1, 0, 1, 0, 0, 130); }
};

// Answers every request the same way: the whole answer in one arrival after afterMs, 20 ms unless
// given.
FakeLine::Responder answering(Bytes answer, int afterMs = 20) {
    return [answer, afterMs](const Bytes&) { return std::vector<Arrival>{{afterMs, answer}}; };
}

// crc16 of the ASCII digits 1 to 9 is 0x4B37. Sum_CRC returns it low byte first: 0x37, then 0x4B.
TEST(Crc, CheckValueAndLowByteFirst) {
    const std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(frame::crc16(digits, 9), 0x4B37);
    const auto bytes = ComLink::Sum_CRC(digits, 9);
    EXPECT_EQ(bytes[0], 0x37);
    EXPECT_EQ(bytes[1], 0x4B);
    // The table agrees with the bitwise definition on every single byte value.
    for (int b = 0; b < 256; ++b) {
        const std::uint8_t one = static_cast<std::uint8_t>(b);
        ASSERT_EQ(frame::crc16(&one, 1), referenceCrc({one})) << b;
    }
}

// Frames a payload with stuffed and the test's referenceCrc. A case can then send a well-framed
// answer whose content is wrong.
Bytes withPayload(const Bytes& payload) {
    return stuffed(payload, referenceCrc(payload));
}

// Lays out a read answer payload: 0x00, 0x01, 0x81, then dataBytes bytes of 0x42. With 130 data
// bytes that is 133 bytes; 129 and 131 give the 132- and 134-byte cases, which both fail with 6.
Bytes readPayload(int dataBytes) {
    Bytes p(std::size_t(3 + dataBytes), 0x42);
    p[0] = 0x00;
    p[1] = 0x01;
    p[2] = 0x81;
    return p;
}

// Three names for the empty Bytes, so each case says why it leaves that column empty.
const Bytes kSilent = {};
const Bytes kAnyRequest = {};
const Bytes kNoData = {};

// One exchange: the request sent, the bytes that come back, and the outcome.
struct FrameCase {
    const char* name;
    quint8 func, lo;
    quint16 count;
    Bytes writeData;
    Bytes expectedRequest; // empty: not checked
    Bytes answer;          // empty: the controller stays silent
    unsigned result;
    bool stored; // the answer reached the process image
};

// Each case runs on a fresh rig. A good answer gives 0. For a write, the answer's status byte is
// the result instead, as 2 and 0x10 show. 6 means bytes came back but were rejected, and 5 means
// none came. Only a good read answer reaches the image.
TEST(Frames, RequestsAnswersAndResults) {
    const Bytes image = [] {
        Bytes b(130, 0);
        b[15] = 0x55;
        return b;
    }();
    // Each of the next answers is broken at one place: the last CRC byte is flipped, the ETX third
    // from the end (before the two CRC bytes) is replaced, or the STX in second place is replaced.
    Bytes badCrc = readAnswer(image);
    badCrc[badCrc.size() - 1] ^= 0x01;
    Bytes noEtx = readAnswer(image);
    noEtx[noEtx.size() - 3] = 0x04;
    Bytes noStx = readAnswer(image);
    noStx[1] = 0x05;
    Bytes wrongAddress = readPayload(130);
    wrongAddress[0] = 0x02;
    Bytes wrongFunction = readPayload(130);
    wrongFunction[2] = 0x83;
    // A request payload carries Trans's arguments in order as single bytes (1, 0, function, lo, 0,
    // count), then the write data. The read request ends its payload with 0x82, a count of 130.
    const Bytes block1Payload = {1, 0, 2, 130, 0, 7, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01};
    const Bytes block2Payload = {1, 0, 2, 137, 0, 13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

    const FrameCase cases[] = {
        {"read request, good answer",
         1,
         0,
         130,
         kNoData,
         {0x10, 0x02, 0x01, 0x00, 0x01, 0x00, 0x00, 0x82, 0x10, 0x03, 0x80, 0x57},
         readAnswer(image),
         0,
         true},
        // A setpoint of 16 kg: its 0x10 goes out doubled but enters the CRC once.
        {"payload DLE doubled",
         2,
         130,
         7,
         {0x10, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01},
         withPayload(block1Payload),
         writeAnswer(0),
         0,
         false},
        // 17 kg gives the CRC 0x1710: its low byte 0x10 is sent once.
        {"CRC byte 0x10 not doubled",
         2,
         130,
         7,
         {0x11, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01},
         {0x10, 0x02, 0x01, 0x00, 0x02, 0x82, 0x00, 0x07, 0x11, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
          0x10, 0x03, 0x10, 0x17},
         writeAnswer(0),
         0,
         false},
        {"write block 2, status 2",
         2,
         137,
         13,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
         withPayload(block2Payload),
         writeAnswer(2),
         2,
         false},
        {"write status 0x10", 2, 130, 7, kNoData, kAnyRequest, writeAnswer(0x10), 0x10, false},
        {"132 payload bytes", 1, 0, 130, kNoData, kAnyRequest, withPayload(readPayload(129)), 6,
         false},
        {"134 payload bytes", 1, 0, 130, kNoData, kAnyRequest, withPayload(readPayload(131)), 6,
         false},
        {"fewer than 6 bytes",
         1,
         0,
         130,
         kNoData,
         kAnyRequest,
         {0x10, 0x02, 0x10, 0x03, 0xFF},
         6,
         false},
        {"nothing between DLE STX and DLE ETX",
         1,
         0,
         130,
         kNoData,
         kAnyRequest,
         {0x10, 0x02, 0x10, 0x03, 0xFF, 0xFF},
         6,
         false},
        {"CRC mismatch", 1, 0, 130, kNoData, kAnyRequest, badCrc, 6, false},
        {"no DLE ETX", 1, 0, 130, kNoData, kAnyRequest, noEtx, 6, false},
        {"no DLE STX", 1, 0, 130, kNoData, kAnyRequest, noStx, 6, false},
        {"wrong receiver address", 1, 0, 130, kNoData, kAnyRequest, withPayload(wrongAddress), 6,
         false},
        {"wrong function code", 1, 0, 130, kNoData, kAnyRequest, withPayload(wrongFunction), 6,
         false},
        {"write answer one byte too long", 2, 130, 7, kNoData, kAnyRequest,
         withPayload({0x00, 0x01, 0x82, 0x00, 0x00}), 6, false},
        // A write answer is taken whichever request was sent.
        {"write answer to a read", 1, 0, 130, kNoData, kAnyRequest, writeAnswer(0), 0, false},
        {"silent controller", 1, 0, 130, kNoData, kAnyRequest, kSilent, 5, false},
    };
    // A copy is captured so the responder owns the answer. An empty answer means no arrivals at
    // all.
    for (const auto& c : cases) {
        const Bytes answer = c.answer;
        Rig rig([answer](const Bytes&) {
            return answer.empty() ? std::vector<Arrival>{} : std::vector<Arrival>{{20, answer}};
        });
        // The write data is placed in the link's buffer before Trans; for a read it is empty and
        // copies nothing.
        std::copy(c.writeData.begin(), c.writeData.end(), rig.link.writeData().begin());
        rig.link.Trans(1, 0, c.func, c.lo, 0, c.count);
        // Exactly one request goes out per Trans, whatever the outcome.
        ASSERT_EQ(rig.line->written.size(), 1u) << c.name;
        if (!c.expectedRequest.empty()) {
            EXPECT_EQ(rig.line->written[0], c.expectedRequest) << c.name;
        }
        EXPECT_EQ(rig.link.result(), c.result) << c.name;
        EXPECT_EQ(rig.image.hasFirstAnswer(), c.stored) << c.name;
        // Byte 15 is 0x55 only when the good read answer was stored; otherwise the image stays all
        // zero.
        EXPECT_EQ(rig.image.snapshot().byte(15), c.stored ? 0x55 : 0) << c.name;
    }
}

// The first read stores 7 at byte 15. The second answer, carrying 9, has byte 5 flipped, fails
// with 6 and leaves the 7.
TEST(Answer, MalformedAnswerLeavesEarlierImage) {
    int n = 0;
    Rig rig([&n](const Bytes&) {
        Bytes a = readAnswer(imageWith({{15, static_cast<std::uint8_t>(n == 0 ? 7 : 9)}}));
        if (n++ > 0)
            a[5] ^= 0xFF; // corrupted in transit
        return std::vector<Arrival>{{20, a}};
    });
    rig.read();
    ASSERT_EQ(rig.link.result(), 0u);
    rig.read();
    EXPECT_EQ(rig.link.result(), 6u);
    EXPECT_EQ(rig.image.snapshot().byte(15), 7);
}

TEST(Answer, DleInDataAndCrcIsReadBack) {
    // Find an image whose answer CRC holds a 0x10 byte, with 0x10 bytes in the data too.
    Bytes image = imageWith({{0, 0x10}, {20, 0x10}, {21, 0x10}});
    // Tries each value at byte 50 and stops at the first whose payload CRC holds a 0x10 byte. The
    // 0x10 bytes at 0, 20 and 21 test DLE in the data.
    for (int v = 0; v < 256; ++v) {
        image[50] = static_cast<std::uint8_t>(v);
        Bytes p(3 + image.size());
        p[1] = 0x01;
        p[2] = 0x81;
        std::copy(image.begin(), image.end(), p.begin() + 3);
        const std::uint16_t crc = referenceCrc(p);
        if ((crc & 0xFF) == 0x10 || (crc >> 8) == 0x10)
            break;
    }
    Rig rig(answering(readAnswer(image)));
    rig.read();
    ASSERT_EQ(rig.link.result(), 0u);
    const ImageData got = rig.image.snapshot();
    // The doubled bytes come back single: byte 0 is 0x10, and the adjacent 0x10 bytes at 20 and 21
    // give the word 0x1010.
    EXPECT_EQ(got.byte(0), 0x10);
    EXPECT_EQ(got.word(20), 0x1010);
    EXPECT_EQ(got.byte(50), image[50]);
}

// With no answer the link pauses 100 ms three times, then gives 5. The second round shows that the
// count starts again on each exchange.
TEST(AnswerWait, SilentLineGivesFiveAfterThreeChecks) {
    Rig rig([](const Bytes&) { return std::vector<Arrival>{}; });
    for (int i = 0; i < 2; ++i) {
        rig.line->pauses.clear();
        rig.read();
        EXPECT_EQ(rig.link.result(), 5u);
        EXPECT_EQ(rig.line->pauses, (std::vector<int>{100, 100, 100}));
    }
}

// An answer arriving at 150 ms is seen at the second 100 ms check, so only two pauses are taken.
TEST(AnswerWait, StopsAtFirstCheckThatSeesBytes) {
    Rig rig(answering(readAnswer(imageWith({})), 150));
    rig.read();
    EXPECT_EQ(rig.link.result(), 0u);
    EXPECT_EQ(rig.line->pauses, (std::vector<int>{100, 100}));
}

// An answer that trickles in, as on a slow line: first bytes after 15 ms, then ten bytes
// every 10 ms.
std::vector<Arrival> trickle(const Bytes& answer, int firstMs, int bytesPer10Ms) {
    // Splits the answer into chunks of bytesPer10Ms bytes, the first at firstMs and each next 10
    // ms later; the last chunk may be shorter. A 139-byte answer at 15 ms, ten per chunk, gives 14
    // chunks, the last of 9 bytes at 145 ms.
    std::vector<Arrival> out;
    int t = firstMs;
    for (std::size_t i = 0; i < answer.size(); i += bytesPer10Ms, t += 10)
        out.push_back({t, Bytes(answer.begin() + i,
                                answer.begin() + std::min(answer.size(), i + bytesPer10Ms))});
    return out;
}

// Once bytes have arrived, the link keeps reading until the answer is complete. waitingCount is
// the whole answer, and bytes 15 and 16 read back, low byte first, as 0xFFF6, the signed word -10.
TEST(AnswerWait, SlowLineAnswerIsReadToItsEnd) {
    // 9600 bit/s: a 139-byte read answer takes some 145 ms on the line.
    const Bytes answer = readAnswer(imageWith({{15, 0xF6}, {16, 0xFF}}));
    Rig rig([&](const Bytes&) { return trickle(answer, 15, 10); });
    rig.read();
    EXPECT_EQ(rig.link.result(), 0u);
    EXPECT_EQ(rig.link.waitingCount(), static_cast<int>(answer.size()));
    EXPECT_EQ(rig.image.snapshot().sword(15), -10);
}

TEST(AnswerWait, AnswerStillArrivingAt300MsIsCutAndLinkRecovers) {
    // The first exchange's answer needs 350 ms: cut (6). Its tail then spoils the second
    // exchange (6); the third is good again.
    const Bytes answer = readAnswer(imageWith({{14, 3}}));
    int n = 0;
    Rig rig([&](const Bytes&) {
        return n++ == 0 ? trickle(answer, 210, 10) : std::vector<Arrival>{{20, answer}};
    });
    rig.read();
    EXPECT_EQ(rig.link.result(), 6u);
    // Only part of the answer was read when the wait ended.
    EXPECT_LT(rig.link.waitingCount(), static_cast<int>(answer.size()));
    rig.line->pause(500); // the pause between cycles: the tail arrives meanwhile
    rig.read();
    EXPECT_EQ(rig.link.result(), 6u);
    // No good read has been stored yet, since both exchanges failed.
    EXPECT_FALSE(rig.image.hasFirstAnswer());
    rig.read();
    EXPECT_EQ(rig.link.result(), 0u);
    EXPECT_EQ(rig.image.snapshot().byte(14), 3);
}

// An answer at 400 ms misses the wait and gives 5. It stays on the line and arrives together with
// the next answer, which then fails with 6. The third exchange reads cleanly.
TEST(AnswerWait, LateAnswerIsDroppedWithTheNextAndThenRecovers) {
    const Bytes answer = readAnswer(imageWith({{14, 4}}));
    int n = 0;
    Rig rig([&](const Bytes&) { return std::vector<Arrival>{{n++ == 0 ? 400 : 20, answer}}; });
    rig.read();
    EXPECT_EQ(rig.link.result(), 5u);
    rig.line->pause(500);
    rig.read(); // the late answer and this one's answer together
    EXPECT_EQ(rig.link.result(), 6u);
    rig.read();
    EXPECT_EQ(rig.link.result(), 0u);
}

// Garbage, including a DLE ETX pair, ahead of the first answer fails that exchange with 6. Nothing
// of it is left over to spoil the second.
TEST(AnswerWait, GarbageBeforeAnswerFailsAndNextRecovers) {
    const Bytes answer = readAnswer(imageWith({}));
    int n = 0;
    Rig rig([&](const Bytes&) {
        Bytes a = n++ == 0 ? Bytes{0x55, 0xAA, 0x10, 0x03} : Bytes{};
        a.insert(a.end(), answer.begin(), answer.end());
        return std::vector<Arrival>{{20, a}};
    });
    rig.read();
    EXPECT_EQ(rig.link.result(), 6u);
    rig.read();
    EXPECT_EQ(rig.link.result(), 0u);
}

// The line takes only 5 bytes of the request. The exchange gives 5, nothing is stored, and no
// bytes are left waiting on the line.
TEST(AnswerWait, ShortWriteGivesFiveAndDropsTheAnswer) {
    Rig rig(answering(readAnswer(imageWith({{14, 5}}))));
    rig.line->limitWrite(5);
    rig.read();
    EXPECT_EQ(rig.link.result(), 5u);
    EXPECT_FALSE(rig.image.hasFirstAnswer());
    EXPECT_EQ(rig.line->waiting(), 0);
}

// 600 bytes of 0x10 are read only up to ComLink::kBufSize, and the exchange fails with 6.
TEST(AnswerWait, OversizeFloodIsCutAtTheBuffer) {
    Rig rig(answering(Bytes(600, 0x10)));
    rig.read();
    EXPECT_EQ(rig.link.result(), 6u);
    EXPECT_EQ(rig.link.waitingCount(), ComLink::kBufSize);
}

// Without attach or Initial there is no port: Trans gives 5 and portOpen stays false.
TEST(Port, NoPortHandleGivesFiveWithoutWaiting) {
    ProcessImage image;
    ComLink link(image);
    link.Trans(1, 0, 1, 0, 0, 130);
    EXPECT_EQ(link.result(), 5u);
    EXPECT_FALSE(link.portOpen());
}

// The port number's device, unless the settings name a Device; --device before both.
TEST(Port, DevicePathFollowsPortNumberDeviceOrOverride) {
    // Port n maps to /dev/ttyS(n-1), so 1 gives ttyS0 and 4 gives ttyS3. A set Device replaces
    // this for every port number, and the override wins over both. Clearing Device leaves the
    // override in force until it too is cleared.
    ProcessImage image;
    ComLink link(image);
    EXPECT_EQ(link.devicePath(1), "/dev/ttyS0");
    EXPECT_EQ(link.devicePath(4), "/dev/ttyS3");
    const QString byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K-if00-port0";
    link.setDevice(byId);
    EXPECT_EQ(link.devicePath(1), byId);
    EXPECT_EQ(link.devicePath(3), byId);
    link.setDeviceOverride("/dev/ttyUSB0");
    EXPECT_EQ(link.devicePath(3), "/dev/ttyUSB0");
    link.setDevice({});
    EXPECT_EQ(link.devicePath(3), "/dev/ttyUSB0");
    link.setDeviceOverride({});
    EXPECT_EQ(link.devicePath(3), "/dev/ttyS2");
    // The device is what Initial opens.
    link.setDevice("/nonexistent/by-id/korvel-line");
    link.Initial(2, 9600);
    EXPECT_EQ(link.openError(), "/nonexistent/by-id/korvel-line: No such file or directory");
}

TEST(Port, FailedOpenGivesErrorTextAndPortClosed) {
    ProcessImage image;
    ComLink link(image);
    link.setDeviceOverride("/nonexistent/korvel-line");
    // An override path that cannot be opened makes Initial return the Russian COM port error text
    // ending in -1, and the port stays closed.
    EXPECT_EQ(link.Initial(1, 115200), QString::fromUtf8("Ошибка COM-порта -1"));
    EXPECT_FALSE(link.portOpen());
}

} // namespace
