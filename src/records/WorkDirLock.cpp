/*
 * Takes an exclusive, non-blocking flock on a lock file in the working folder. When no file can be
 * made there, it locks a file under the user's state folder instead, named by a hash of the
 * folder's absolute path. acquire opens the file through openLockFile, which moves aside anything
 * under the name that is not a regular file and looks again. It then hands the descriptor to lock.
 * lock either keeps it in fd_ until destruction and writes the process id into it, or closes it
 * and reports who holds it. movedAside_ and movedTo_ record what was moved.
 */
#include "WorkDirLock.h"

#include "AtomicFile.h"
#include "DbfTable.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

WorkDirLock::~WorkDirLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

QString WorkDirLock::fallbackPath(const QString& workDir) {
    const QString xdg = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative or unset XDG_STATE_HOME is ignored in favour of ~/.local/state.
    const QString base = QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + "/.local/state";
    // Hashing the absolute path means one folder reached through different relative paths gets the
    // same fallback lock.
    const QByteArray hash = QCryptographicHash::hash(QFileInfo(workDir).absoluteFilePath().toUtf8(),
                                                     QCryptographicHash::Sha1)
                                .toHex()
                                .left(16);
    return base + QStringLiteral("/korvel/lock-%1").arg(QString::fromLatin1(hash));
}

WorkDirLock::Open WorkDirLock::openLockFile(const QString& path, bool create, int* fd,
                                            QString* error) {
    const QByteArray native = QFile::encodeName(path);
    // Twice at most: the second time after something else under the name was moved aside.
    for (int round = 0; round < 2; ++round) {
        struct stat st {};
        // lstat does not follow a link, so a symlink under the name counts as not regular and is
        // moved aside rather than opened.
        const bool exists = ::lstat(native.constData(), &st) == 0;
        if (exists && !S_ISREG(st.st_mode)) {
            const QString movedTo = dbf::moveAside(path);
            if (movedTo.isEmpty()) {
                *error = QStringLiteral("%1: not a regular file, and cannot be moved aside: %2")
                             .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
                return Open::Failed;
            }
            movedAside_ = path;
            movedTo_ = movedTo;
            // If the second round again finds something not regular, the loop ends and the call
            // fails with "not a regular file".
            continue;
        }
        // O_NOFOLLOW makes a link fail with ELOOP. O_NONBLOCK keeps the open of a FIFO that
        // appeared after lstat from waiting. O_CLOEXEC keeps the descriptor out of child
        // processes.
        const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
        int f = ::open(native.constData(), O_RDWR | (create ? O_CREAT : 0) | flags, 0644);
        // An existing file that cannot be opened for writing is still locked read-only; acquire
        // then writes no pid into it.
        if (f < 0 && exists && (errno == EACCES || errno == EROFS))
            f = ::open(native.constData(), O_RDONLY | flags); // a read-only folder
        if (f < 0) {
            if (errno == ELOOP || errno == EISDIR || errno == ENXIO)
                continue; // replaced meanwhile: looked at again
            // Creating the file was refused, so acquire falls back to the state folder.
            if (!exists && (errno == EACCES || errno == EROFS))
                return Open::NoFile;
            *error = atomicfile::sysError(path, errno);
            return Open::Failed;
        }
        // fstat checks the object actually opened, since the name may have changed between lstat
        // and open.
        if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(f);
            continue;
        }
        *fd = f;
        return Open::Opened;
    }
    *error = QStringLiteral("%1: not a regular file").arg(path);
    return Open::Failed;
}

WorkDirLock::Result WorkDirLock::lock(int fd, const QString& workDir, bool writable,
                                      QString* message) {
    // With LOCK_NB a lock held elsewhere fails at once with EWOULDBLOCK instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        char buf[32] = {};
        // The holder's pid is read before the close. One byte stays free in buf, and a failed read
        // or an empty file (n <= 0) gives a message without a pid.
        const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
        ::close(fd);
        if (e != EWOULDBLOCK) {
            *message = QStringLiteral("cannot lock the working folder %1: %2")
                           .arg(workDir, QString::fromLocal8Bit(std::strerror(e)));
            return Result::Refused;
        }
        const QByteArray pid = QByteArray(buf, n > 0 ? int(n) : 0).trimmed();
        *message =
            pid.isEmpty()
                ? QStringLiteral("the working folder %1 is in use by another station").arg(workDir)
                : QStringLiteral("the working folder %1 is in use by another station "
                                 "(process %2)")
                      .arg(workDir, QString::fromLatin1(pid));
        return Result::Busy;
    }
    // From here the object owns the descriptor, and the lock lasts until the destructor closes it.
    fd_ = fd;
    if (writable) {
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        // Truncating first means a shorter pid leaves no digits of a longer earlier one. A failed
        // write is ignored, because the lock is already held.
        if (::ftruncate(fd_, 0) == 0) {
            [[maybe_unused]] const ssize_t n =
                ::pwrite(fd_, pid.constData(), size_t(pid.size()), 0);
        }
    }
    return Result::Held;
}

WorkDirLock::Result WorkDirLock::acquire(const QString& workDir, QString* message) {
    // message may be null; the text then goes to dummy.
    QString dummy;
    QString& msg = message ? *message : dummy;
    QString error;
    int fd = -1;
    switch (openLockFile(workDir + QLatin1Char('/') + fileName(), true, &fd, &error)) {
    case Open::Opened: {
        const int mode = ::fcntl(fd, F_GETFL);
        return lock(fd, workDir, (mode & O_ACCMODE) == O_RDWR, &msg);
    }
    case Open::Failed:
        msg = QStringLiteral("cannot lock the working folder %1: %2").arg(workDir, error);
        return Result::Refused;
    case Open::NoFile:
        break;
    }
    // No lock file can be made in the folder: the station's own state folder holds it.
    const QString fallback = fallbackPath(workDir);
    // A failed mkpath, or a NoFile result, leaves error empty, so the message names the fallback
    // path instead.
    if (!QDir().mkpath(QFileInfo(fallback).absolutePath()) ||
        openLockFile(fallback, true, &fd, &error) != Open::Opened) {
        msg = QStringLiteral("cannot lock the working folder %1: %2")
                  .arg(workDir, error.isEmpty() ? fallback : error);
        return Result::Refused;
    }
    // Passed as writable even if the fallback file was opened read-only; ftruncate then fails and
    // no pid is written.
    return lock(fd, workDir, true, &msg);
}
