#pragma once
// One station per working folder: the lock file .korvel.lock in the folder, held with flock
// for the whole run. A second station started in the same folder cannot take it and must
// not write anything there. The lock goes with the process, also when it is killed.
//
// The lock file is only ever a regular file, opened without following a link: anything else
// under its name (a folder, a link, a FIFO) is moved aside and a fresh lock file taken. In a
// folder that allows no lock file to be made (read-only), the lock is taken on a file of the
// same name's kind in the station's state folder, so two stations of one user still cannot
// share the folder. When no lock can be taken at all the station does not start.
#include <QString>

class WorkDirLock {
public:
    WorkDirLock() = default;
    ~WorkDirLock();
    WorkDirLock(const WorkDirLock&) = delete;
    WorkDirLock& operator=(const WorkDirLock&) = delete;

    enum class Result {
        Held,    // this process holds the folder
        Busy,    // another process holds it: *message says which
        Refused, // no lock could be taken: *message says why
    };
    Result acquire(const QString& workDir, QString* message);

    // What stood under the lock file's name and was moved aside: its path and where it went,
    // empty when nothing was.
    const QString& movedAside() const { return movedAside_; }
    const QString& movedTo() const { return movedTo_; }

    static QString fileName() { return QStringLiteral(".korvel.lock"); }
    // Where the lock of a folder that allows no lock file is taken.
    static QString fallbackPath(const QString& workDir);

private:
    enum class Open { Opened, NoFile, Failed };
    Open openLockFile(const QString& path, bool create, int* fd, QString* error);
    Result lock(int fd, const QString& workDir, bool writable, QString* message);

    int fd_ = -1;
    QString movedAside_;
    QString movedTo_;
};
