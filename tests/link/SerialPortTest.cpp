// The station's serial port on a pseudo-terminal: exclusive open, raw 8N1, the fifteen
// rates (four of them through termios2), and Initial's status texts.
#include "ComLink.h"
#include "PosixSerialPort.h"
#include "ProcessImage.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// A pseudo-terminal whose station side starts as a 7-bit, even-parity, two-stop-bit
// terminal line with echo and line editing.
class Pty {
public:
    Pty() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master_);
        unlockpt(master_);
        path_ = QString::fromLocal8Bit(ptsname(master_));
        const int slave = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
        termios t;
        tcgetattr(slave, &t);
        t.c_cflag = (t.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
        t.c_lflag |= ECHO | ICANON;
        tcsetattr(slave, TCSANOW, &t);
        ::close(slave);
    }
    ~Pty() { ::close(master_); }
    const QString& path() const { return path_; }

private:
    int master_ = -1;
    QString path_;
};

TEST(SerialPort, RawEightNoneOneAtEveryStationRate) {
    Pty pty;
    auto port = PosixSerialPort::open(pty.path());
    ASSERT_TRUE(port);
    for (int rate : {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600,
                     115200, 128000, 256000}) {
        ASSERT_TRUE(PosixSerialPort::isStationRate(rate));
        ASSERT_TRUE(port->configure(rate));
        EXPECT_EQ(lineRate(port->fd()), rate);
    }
    termios t;
    ASSERT_EQ(tcgetattr(port->fd(), &t), 0);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_lflag & (ECHO | ICANON | ISIG));
    EXPECT_FALSE(t.c_iflag & (ICRNL | INLCR | IXON));
    EXPECT_FALSE(t.c_oflag & OPOST);
}

TEST(SerialPort, OtherRateKeepsTheLineRateButSetsEightNoneOne) {
    Pty pty;
    auto port = PosixSerialPort::open(pty.path());
    ASSERT_TRUE(port);
    ASSERT_TRUE(port->configure(56000));
    for (int rate : {12345, 0, -9600, 230400}) {
        EXPECT_FALSE(PosixSerialPort::isStationRate(rate));
        ASSERT_TRUE(port->configure(rate));
        EXPECT_EQ(lineRate(port->fd()), 56000) << rate;
    }
    termios t;
    ASSERT_EQ(tcgetattr(port->fd(), &t), 0);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(t.c_cflag & (PARENB | CSTOPB));
}

TEST(SerialPort, OpenIsExclusiveAndOnlyForTerminals) {
    Pty pty;
    auto first = PosixSerialPort::open(pty.path());
    ASSERT_TRUE(first);
    QString why;
    EXPECT_FALSE(PosixSerialPort::open(pty.path(), &why));
    EXPECT_FALSE(why.isEmpty());
    first.reset();
    EXPECT_TRUE(PosixSerialPort::open(pty.path()));

    QTemporaryDir dir;
    QFile plain(dir.filePath("not-a-line"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(PosixSerialPort::open(plain.fileName()));
}

TEST(SerialPort, InitialStatusTextsAndReopen) {
    Pty pty;
    ProcessImage image;
    ComLink link(image);
    link.setDeviceOverride(pty.path());
    EXPECT_EQ(link.Initial(1, 115200), QString::fromUtf8("COM-порт открыт"));
    EXPECT_TRUE(link.portOpen());
    // The settings dialog's re-open of the same line while the old handle is still held.
    EXPECT_EQ(link.Initial(1, 9600), QString::fromUtf8("COM-порт открыт"));
    EXPECT_TRUE(link.portOpen());
    // A line that cannot be opened clears the port-open flag.
    link.setDeviceOverride("/dev/null/none");
    EXPECT_EQ(link.Initial(2, 9600), QString::fromUtf8("Ошибка COM-порта -1"));
    EXPECT_FALSE(link.portOpen());
    link.Trans(1, 0, 1, 0, 0, 130);
    EXPECT_EQ(link.result(), 5u);
}

// The group advice as a rule of its inputs: the failure, the device's group, the user's groups.
TEST(SerialPort, TheGroupToJoinIsTheDevicesWhenRefusedAndTheUserIsNotInIt) {
    using serialaccess::missingGroup;
    const gid_t dialout = 20, uucp = 10, users = 100;
    struct Case {
        const char* what;
        int error;
        std::optional<gid_t> device;
        std::vector<gid_t> user;
        std::optional<gid_t> join;
    };
    const Case cases[] = {
        {"refused, not in the device's group", EACCES, dialout, {users}, dialout},
        {"refused, another group owns it", EACCES, uucp, {users, dialout}, uucp},
        {"not permitted, not in the group", EPERM, dialout, {users}, dialout},
        {"refused, in the group (mode 0600)", EACCES, dialout, {users, dialout}, std::nullopt},
        {"refused, the group is the user's own", EACCES, users, {users}, std::nullopt},
        {"no such device", ENOENT, std::nullopt, {users}, std::nullopt},
        {"refused, device gone meanwhile", EACCES, std::nullopt, {users}, std::nullopt},
        {"busy", EBUSY, dialout, {users}, std::nullopt},
        {"not a terminal", ENOTTY, dialout, {users}, std::nullopt},
        {"refused, no groups known", EACCES, dialout, {}, dialout},
    };
    for (const Case& c : cases)
        EXPECT_EQ(missingGroup(c.error, c.device, c.user), c.join) << c.what;
}

// What the system says about a device's group, for a file this test made.
TEST(SerialPort, TheDevicesGroupAndItsName) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ttyTEST");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    // A file takes the effective group of the process that made it (the folder is no
    // set-group-ID folder).
    EXPECT_EQ(serialaccess::deviceGroup(path), std::optional<gid_t>(::getegid()));
    EXPECT_EQ(serialaccess::deviceGroup(dir.filePath("ttyGONE")), std::nullopt);
    const std::vector<gid_t> mine = serialaccess::processGroups();
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(mine.front(), ::getegid());
    // The user is in the group of a file of its own: refused, the advice stays silent.
    EXPECT_EQ(serialaccess::missingGroup(EACCES, serialaccess::deviceGroup(path), mine),
              std::nullopt);
    EXPECT_EQ(serialaccess::groupName(0), "root");
    EXPECT_EQ(serialaccess::groupName(4000000123u), "4000000123") << "a group without a name";

    const QString refused =
        PosixSerialPort::openFailureAdvice("/dev/ttyUSB0", EACCES, QStringLiteral("uucp"));
    EXPECT_TRUE(refused.contains("/dev/ttyUSB0")) << refused.toStdString();
    EXPECT_TRUE(refused.contains("group uucp (sudo adduser $USER uucp")) << refused.toStdString();
    EXPECT_FALSE(refused.contains("dialout")) << refused.toStdString();
    for (const QString& silent : {PosixSerialPort::openFailureAdvice("/dev/ttyUSB3", ENOENT),
                                  PosixSerialPort::openFailureAdvice("/dev/ttyS0", EACCES)}) {
        EXPECT_TRUE(silent.contains("/dev/ttyS") || silent.contains("/dev/ttyUSB3"));
        EXPECT_FALSE(silent.contains("group")) << silent.toStdString();
    }
}

// Initial's refusal through the system seam: the error output and the event name the group
// that owns the device when the user is not in it, and say nothing of groups otherwise.
TEST(SerialPort, ARefusedOpenTellsTheGroupInTheEventOnlyWhenTheUserIsNotInIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ttyUSB0");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    const group* g = ::getgrgid(st.st_gid);
    const QString name = g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid);
    struct Case {
        const char* what;
        int error;
        std::vector<gid_t> groups;
        bool told;
    };
    const Case cases[] = {
        {"refused, not in the group", EACCES, {st.st_gid + 1}, true},
        {"refused, in the group", EACCES, {st.st_gid + 1, st.st_gid}, false},
        {"no such device", ENOENT, {st.st_gid + 1}, false},
    };
    for (const Case& c : cases) {
        ProcessImage image;
        ComLink link(image);
        link.setDeviceOverride(path);
        QStringList events;
        link.setEvents([&](const QString& text) { events << text; });
        link.setSystem({[&](const QString&, QString* why, int* err) {
                            *why = QString::fromLocal8Bit(std::strerror(c.error));
                            *err = c.error;
                            return std::unique_ptr<PosixSerialPort>();
                        },
                        [&] { return c.groups; }});
        EXPECT_EQ(link.Initial(1, 9600), QString::fromUtf8("Ошибка COM-порта -1")) << c.what;
        EXPECT_FALSE(link.portOpen());
        if (c.told)
            EXPECT_EQ(events, QStringList{QString::fromUtf8("Нет доступа к порту: добавьте "
                                                            "пользователя в группу %1 (%2)")
                                              .arg(name, path)})
                << c.what;
        else
            EXPECT_TRUE(events.isEmpty()) << c.what << ": " << events.join('|').toStdString();
    }
}

// A device the user may not open, as a station not in its group meets it: the open fails with
// EACCES (a child drops root first, since root may open anything). Not in the device's group:
// the error output and the event name that group; in it (a device of mode 0600): neither does.
TEST(SerialPort, APortRefusedForLackOfPermissionNamesTheDevicesGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can run a child as another user";
    Pty pty;
    const QByteArray device = pty.path().toLocal8Bit();
    ASSERT_EQ(::chmod(device.constData(), 0600), 0);
    struct stat st {};
    ASSERT_EQ(::stat(device.constData(), &st), 0);
    ASSERT_NE(st.st_gid, gid_t(65534)) << "the child's own group";
    const group* g = ::getgrgid(st.st_gid);
    const std::string name = g ? g->gr_name : std::to_string(st.st_gid);
    for (const bool inGroup : {false, true}) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(fds[1], STDERR_FILENO);
            const gid_t extra = st.st_gid;
            if (::setgroups(inGroup ? 1 : 0, &extra) != 0 || ::setgid(65534) != 0 ||
                ::setuid(65534) != 0)
                ::_exit(3);
            ProcessImage image;
            ComLink link(image);
            link.setDeviceOverride(pty.path());
            link.setEvents([](const QString& text) {
                const QByteArray line = "EVENT " + text.toUtf8() + "\n";
                (void)!::write(STDERR_FILENO, line.constData(), size_t(line.size()));
            });
            const bool refusedText =
                link.Initial(1, 9600) == QString::fromUtf8("Ошибка COM-порта -1");
            ::_exit(refusedText && !link.portOpen() ? 0 : 4);
        }
        ::close(fds[1]);
        std::string err;
        char buf[512];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
            err.append(buf, size_t(n));
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the status panel's text";
        EXPECT_NE(err.find(device.toStdString() + ": Permission denied"), std::string::npos) << err;
        if (inGroup) {
            EXPECT_EQ(err.find("group"), std::string::npos) << err;
            EXPECT_EQ(err.find("EVENT"), std::string::npos) << err;
        } else {
            EXPECT_NE(err.find("the user must be in the group " + name + " "), std::string::npos)
                << err;
            EXPECT_NE(err.find("EVENT Нет доступа к порту: добавьте пользователя в группу " + name +
                               " (" + device.toStdString() + ")\n"),
                      std::string::npos)
                << err;
        }
    }
}

} // namespace
