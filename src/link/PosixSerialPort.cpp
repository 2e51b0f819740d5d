/*
 * Opens and drives a serial line through POSIX calls for the controller link. open takes the
 * device exclusively (non-blocking, TIOCEXCL and an advisory flock) and returns a port object that
 * owns the descriptor. configure makes it a raw 8-bit line at one of the station's rates. write,
 * waiting, read, pause, waitReadable and nowMs are the small steps ComLink builds an exchange
 * from. After a refused open, the serialaccess functions work out whether the device's group is
 * one the process lacks, so openFailureAdvice can name it.
 */
#include "PosixSerialPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

struct RateConstant {
    int rate;
    speed_t constant; // B0 when the rate has no constant of its own
};

// The fifteen line rates of the station; four of them need termios2.
constexpr RateConstant kRates[] = {
    {110, B110},   {300, B300},     {600, B600},       {1200, B1200},   {2400, B2400},
    {4800, B4800}, {9600, B9600},   {14400, B0},       {19200, B19200}, {38400, B38400},
    {56000, B0},   {57600, B57600}, {115200, B115200}, {128000, B0},    {256000, B0},
};

// Linear search of kRates; nullptr for a rate not offered (9601, say), for which configure makes
// the line raw but leaves its speed as it was.
const RateConstant* findRate(int rate) {
    for (const auto& r : kRates)
        if (r.rate == rate)
            return &r;
    return nullptr;
}

} // namespace

// The descriptor is closed only here, so dropping the unique_ptr closes the line and with it
// releases the flock.
PosixSerialPort::~PosixSerialPort() {
    if (fd_ >= 0)
        ::close(fd_);
}

QString PosixSerialPort::openFailureAdvice(const QString& path, int errorNumber,
                                           const QString& missingGroup) {
    QString line = QStringLiteral("korvel: cannot open the serial port %1: %2")
                       .arg(path, QString::fromLocal8Bit(std::strerror(errorNumber)));
    if (!missingGroup.isEmpty())
        line += QStringLiteral("; the user must be in the group %1 "
                               "(sudo adduser $USER %1, then log in again)")
                    .arg(missingGroup);
    return line;
}

namespace serialaccess {

// nullopt when the path cannot be stat'ed (a missing device, say); missingGroup then names no
// group.
std::optional<gid_t> deviceGroup(const QString& path) {
    struct stat st {};
    if (::stat(path.toLocal8Bit().constData(), &st) != 0)
        return std::nullopt;
    return st.st_gid;
}

std::vector<gid_t> processGroups() {
    // The effective group is put first, as getgroups need not list it; the call with size 0 only
    // asks for the count.
    std::vector<gid_t> groups{::getegid()};
    const int n = ::getgroups(0, nullptr);
    if (n > 0) {
        std::vector<gid_t> more(static_cast<std::size_t>(n));
        const int got = ::getgroups(n, more.data());
        if (got > 0)
            groups.insert(groups.end(), more.begin(), more.begin() + got);
    }
    return groups;
}

QString groupName(gid_t gid) {
    std::vector<char> buffer(4096);
    struct group entry {};
    struct group* found = nullptr;
    // getgrgid_r gives ERANGE while the buffer is too small; it is doubled from 4096 bytes until
    // the lookup fits or it reaches 1 MiB.
    while (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found && found->gr_name && *found->gr_name)
        return QString::fromLocal8Bit(found->gr_name);
    // A group without a name, or one not found, is shown as its number, e.g. "20".
    return QString::number(gid);
}

// E.g. EACCES on a device of group 20, user groups {1000, 27}: gives 20; ENOENT, or a device group
// the user already has, gives nullopt.
std::optional<gid_t> missingGroup(int errorNumber, std::optional<gid_t> deviceGroup,
                                  const std::vector<gid_t>& userGroups) {
    if ((errorNumber != EACCES && errorNumber != EPERM) || !deviceGroup)
        return std::nullopt;
    if (std::find(userGroups.begin(), userGroups.end(), *deviceGroup) != userGroups.end())
        return std::nullopt;
    return deviceGroup;
}

} // namespace serialaccess

std::unique_ptr<PosixSerialPort> PosixSerialPort::open(const QString& path, QString* error,
                                                       int* errorNumber) {
    const QByteArray name = path.toLocal8Bit();
    // O_NONBLOCK keeps the open from waiting for a modem carrier and makes reads return at once;
    // O_NOCTTY keeps the line from becoming the controlling terminal.
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(err));
        if (errorNumber)
            *errorNumber = err;
        return nullptr;
    }
    // No sharing: neither another station nor a terminal program may use the line.
    if (!isatty(fd) || ioctl(fd, TIOCEXCL) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // A file that is not a terminal reports ENOTTY; otherwise errno is that of the failed
        // ioctl or flock.
        const int err = isatty(fd) ? errno : ENOTTY;
        ::close(fd);
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(err));
        if (errorNumber)
            *errorNumber = err;
        return nullptr;
    }
    return std::unique_ptr<PosixSerialPort>(new PosixSerialPort(fd));
}

bool PosixSerialPort::isStationRate(int rate) {
    return findRate(rate) != nullptr;
}

bool PosixSerialPort::configure(int rate) {
    termios t;
    if (tcgetattr(fd_, &t) != 0)
        return false;
    // Binary line: no echo, no line editing, no character mapping, no signals.
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
    t.c_cflag |= CS8 | CREAD | CLOCAL; // receive on, ignore the modem's carrier line
    // A read returns at once with what is there; ComLink does its own waiting through waiting()
    // and waitReadable().
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    const RateConstant* r = findRate(rate);
    // The four rates marked B0 (14400, 56000, 128000, 256000) are set instead by setCustomLineRate
    // once tcsetattr is done.
    if (r && r->constant != B0) {
        cfsetispeed(&t, r->constant);
        cfsetospeed(&t, r->constant);
    }
    tcsetattr(fd_, TCSANOW, &t);
    if (r && r->constant == B0)
        setCustomLineRate(fd_, rate);
    return true;
}

long PosixSerialPort::write(const std::uint8_t* data, int n) {
    long done;
    do {
        // Retried on EINTR; a short write is returned as it is, and ComLink then counts the
        // exchange as unanswered.
        done = ::write(fd_, data, static_cast<size_t>(n));
    } while (done < 0 && errno == EINTR);
    return done;
}

int PosixSerialPort::waiting() {
    int n = 0;
    // FIONREAD gives the bytes received and not yet read; -1 on failure, which ComLink treats as
    // nothing waiting.
    if (ioctl(fd_, FIONREAD, &n) != 0)
        return -1;
    return n;
}

long PosixSerialPort::read(std::uint8_t* data, int n) {
    long got;
    do {
        got = ::read(fd_, data, static_cast<size_t>(n));
    } while (got < 0 && errno == EINTR);
    // On the non-blocking descriptor an empty line gives EAGAIN, reported as 0 bytes rather than
    // an error.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return 0;
    return got;
}

void PosixSerialPort::pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void PosixSerialPort::waitReadable(int ms) {
    if (ms <= 0)
        return;
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, ms);
    // A hung-up or failing line must not turn the answer wait into a busy loop.
    if ((r < 0 && errno != EINTR) || (r > 0 && !(p.revents & POLLIN)))
        pause(ms < 10 ? ms : 10);
}

std::int64_t PosixSerialPort::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
