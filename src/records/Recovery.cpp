#include "Recovery.h"

#include "AtomicFile.h"
#include "DailyTables.h"
#include "ErrorOutput.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace recovery {
namespace {
const QByteArray kMagic = "korvel unwritten records 1";
const QByteArray kFolder = "folder\t";
const QByteArray kDone = "done\t";
// The longest line read as a record; a record line is well under a kilobyte.
constexpr qsizetype kMaxLine = 64 * 1024;
// Records written at once, under one hold of the tables: one flush to the disk for them and
// one for their count, beside two for the progress.
constexpr int kBatch = 64;

QString stateFolder() {
    const QString xdg = qEnvironmentVariable("XDG_STATE_HOME");
    const QString base = QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + "/.local/state";
    return base + QStringLiteral("/korvel");
}

QString baseName(const QString& workDir) {
    const QString folder = QFileInfo(workDir).absoluteFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return stateFolder() + QStringLiteral("/unwritten-%1").arg(QString::fromLatin1(hash));
}

QByteArray escape(const QString& text) {
    QByteArray out;
    for (char c : text.toUtf8()) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString unescape(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        char c = field[i];
        if (c == '\\' && i + 1 < field.size()) {
            const char n = field[++i];
            c = n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        }
        out += c;
    }
    return QString::fromUtf8(out);
}

QByteArray line(const QString& prefix, const DailyWriter::Record& r) {
    QByteArray l = escape(prefix) + '\t' + r.date.toString(Qt::ISODate).toLatin1();
    for (const QString& v : r.values)
        l += '\t' + escape(v);
    return l;
}

QByteArray doneValue(qint64 offset, qint64 count) {
    char text[64];
    std::snprintf(text, sizeof text, "%012lld\t%012lld", static_cast<long long>(offset),
                  static_cast<long long>(count));
    return text;
}

QByteArray header(const QString& workDir, qint64* offset) {
    QByteArray text =
        kMagic + '\n' + kFolder + escape(QFileInfo(workDir).absoluteFilePath()) + '\n' + kDone;
    const qint64 end = text.size() + doneValue(0, -1).size() + 1;
    text += doneValue(end, -1) + '\n';
    if (offset)
        *offset = end;
    return text;
}

const std::vector<DbfField>* fieldsOf(const QString& prefix) {
    if (prefix == daily::kDosing)
        return &daily::dosingFields();
    if (prefix == daily::kJournal)
        return &daily::journalFields();
    return nullptr;
}

// A record line: its kind and record, whatever their values.
bool parse(const QByteArray& l, QString* prefix, DailyWriter::Record* r) {
    const QList<QByteArray> parts = l.split('\t');
    if (parts.size() < 3)
        return false;
    r->date = QDate::fromString(QString::fromLatin1(parts[1]), Qt::ISODate);
    if (!r->date.isValid())
        return false;
    *prefix = unescape(parts[0]);
    r->values.clear();
    for (qsizetype p = 2; p < parts.size(); ++p)
        r->values.push_back(unescape(parts[p]));
    return true;
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads lines from a position on, a buffer at a time, never more than kMaxLine of one line.
class LineReader {
public:
    LineReader(int fd, qint64 pos) : fd_(fd), readPos_(pos), pos_(pos) {}
    // The next line without its line break; false at the end of the file. *whole is false
    // for a line cut at kMaxLine or one without its line break (the end of a torn write).
    bool next(QByteArray* line, bool* whole) {
        line->clear();
        bool any = false;
        bool cut = false;
        for (;;) {
            if (bufPos_ == buf_.size() && !fill()) {
                *whole = false;
                return any;
            }
            const qsizetype nl = buf_.indexOf('\n', bufPos_);
            const qsizetype end = nl < 0 ? buf_.size() : nl;
            const qsizetype room = kMaxLine - line->size();
            if (end - bufPos_ > room) {
                line->append(buf_.constData() + bufPos_, room);
                cut = true;
            } else {
                line->append(buf_.constData() + bufPos_, end - bufPos_);
            }
            pos_ += end - bufPos_ + (nl >= 0 ? 1 : 0);
            bufPos_ = nl < 0 ? buf_.size() : nl + 1;
            any = true;
            if (nl >= 0) {
                *whole = !cut;
                return true;
            }
        }
    }
    // Where the line after the last one returned begins.
    qint64 pos() const { return pos_; }

private:
    bool fill() {
        buf_.resize(64 * 1024);
        bufPos_ = 0;
        ssize_t n = -1;
        do
            n = ::pread(fd_, buf_.data(), size_t(buf_.size()), readPos_);
        while (n < 0 && errno == EINTR);
        buf_.resize(n > 0 ? n : 0);
        readPos_ += buf_.size();
        return !buf_.isEmpty();
    }

    int fd_;
    qint64 readPos_;
    qint64 pos_;
    QByteArray buf_;
    qsizetype bufPos_ = 0;
};

struct Header {
    qint64 offset = 0;  // where the records not yet written begin
    qint64 count = -1;  // the batch's table's records before it, or -1: no batch under way
    qint64 doneAt = -1; // where the done line's values are, -1 without one
};

// The file's header lines; false when it does not begin as a recovery file.
bool readHeader(int fd, Header* h) {
    LineReader reader(fd, 0);
    QByteArray l;
    bool whole = false;
    if (!reader.next(&l, &whole) || !whole || l != kMagic)
        return false;
    h->offset = reader.pos();
    if (reader.next(&l, &whole) && whole && l.startsWith(kFolder))
        h->offset = reader.pos();
    const qint64 doneLine = h->offset;
    if (reader.next(&l, &whole) && whole && l.startsWith(kDone)) {
        const QList<QByteArray> parts = l.mid(kDone.size()).split('\t');
        bool okOffset = false, okCount = false;
        const qint64 offset = parts.size() == 2 ? parts[0].toLongLong(&okOffset) : 0;
        const qint64 count = parts.size() == 2 ? parts[1].toLongLong(&okCount) : 0;
        if (okOffset && okCount && offset >= reader.pos()) {
            h->doneAt = doneLine + kDone.size();
            h->offset = offset;
            h->count = count;
        }
    }
    return true;
}

bool writeDone(int fd, const Header& h, qint64 offset, qint64 count) {
    const QByteArray value = doneValue(offset, count);
    return atomicfile::pwriteAll(fd, value.constData(), value.size(), h.doneAt) &&
           ::fdatasync(fd) == 0;
}

// A record writer of the recovery's own: what it cannot write stays in the file.
class TableWriter : public DailyWriter {
public:
    TableWriter(const QString& workDir, const QString& prefix, const std::vector<DbfField>& fields,
                const Store::Reports& reports)
        : DailyWriter(workDir, prefix, fields, reports.maxFiles, reports.writeFailed, {},
                      OnFailure::Drop) {
        setAsideReport(reports.tableAside);
    }
    bool put(const std::vector<DailyWriter::Record>& records) {
        std::vector<const Record*> run;
        for (const Record& r : records)
            run.push_back(&r);
        return writeRecords(run);
    }
};
} // namespace

QString filePath(const QString& workDir) {
    return baseName(workDir) + QStringLiteral(".txt");
}

QString rejectedPath(const QString& workDir) {
    return baseName(workDir) + QStringLiteral(".rejected");
}

QString describe(const QString& prefix, const DailyWriter::Record& record) {
    return QString::fromUtf8(line(prefix, record));
}

bool check(const QString& prefix, const DailyWriter::Record& record, QString* why) {
    QString dummy;
    QString& w = why ? *why : dummy;
    const std::vector<DbfField>* fields = fieldsOf(prefix);
    if (!fields) {
        w = QStringLiteral("not a kind of record the station keeps: %1").arg(prefix);
        return false;
    }
    if (!record.date.isValid()) {
        w = QStringLiteral("no day");
        return false;
    }
    if (record.values.size() != fields->size()) {
        w = QStringLiteral("%1 values for %2 fields").arg(record.values.size()).arg(fields->size());
        return false;
    }
    for (std::size_t i = 0; i < fields->size(); ++i) {
        const DbfField& f = (*fields)[i];
        const QString v = record.values[i].trimmed();
        bool ok = true;
        if (f.type == 'N') {
            bool number = false;
            v.toLongLong(&number);
            ok = v.isEmpty() || (number && v.size() <= f.width && !v.startsWith(QChar('+')));
        } else if (f.type == 'D') {
            ok = v.isEmpty() ||
                 (v.size() == 8 && QDate::fromString(v, QStringLiteral("yyyyMMdd")).isValid());
        }
        if (!ok) {
            w = QStringLiteral("%1 is not a value of %2 %3%4")
                    .arg(record.values[i], QString::fromLatin1(f.name), QChar(f.type))
                    .arg(f.width);
            return false;
        }
    }
    return true;
}

namespace {
// Opens the file for reading and writing when it is a regular file. Anything else under its
// name is moved aside (a link, a FIFO, a folder, a file that is not a recovery file) and
// reported; an empty file is removed. -1 when there is no file, -2 when it cannot be opened
// (with *error).
int openChecked(const QString& path, const Store::Reports& reports, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    auto aside = [&] {
        const QString movedTo = dbf::moveAside(path);
        if (movedTo.isEmpty()) {
            if (error)
                *error =
                    QStringLiteral("%1: not a recovery file, and cannot be moved aside").arg(path);
            return -2;
        }
        if (reports.movedAside)
            reports.movedAside(path, movedTo);
        return -1;
    };
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        if (errno == ENOENT)
            return -1;
        if (error)
            *error = atomicfile::sysError(path, errno);
        return -2;
    }
    if (!S_ISREG(st.st_mode))
        return aside();
    const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ELOOP || errno == EISDIR || errno == ENXIO)
            return aside();
        if (error)
            *error = atomicfile::sysError(path, errno);
        return -2;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return aside();
    }
    if (st.st_size == 0) {
        ::close(fd);
        ::unlink(native.constData());
        return -1;
    }
    Header h;
    if (!readHeader(fd, &h)) {
        ::close(fd);
        return aside();
    }
    return fd;
}

// Where lines that are not records go: appended to the rejected file, which is only ever a
// regular file; when it cannot be written the lines go to the error output instead.
class RejectedFile {
public:
    explicit RejectedFile(const QString& path) : path_(path) {}
    ~RejectedFile() { close(); }
    void add(const QByteArray& l) {
        pending_ += l;
        pending_ += '\n';
        ++count_;
        if (pending_.size() >= 1024 * 1024)
            flush();
    }
    int count() const { return count_; }
    // Flushes to the disk; false when the lines went to the error output instead.
    bool close() {
        flush();
        if (fd_ >= 0) {
            ::fdatasync(fd_);
            ::close(fd_);
            fd_ = -1;
        }
        return !failed_;
    }

private:
    void flush() {
        if (pending_.isEmpty())
            return;
        if (fd_ < 0 && !failed_) {
            fd_ = ::open(QFile::encodeName(path_).constData(),
                         O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
            struct stat st {};
            if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
                ::close(fd_);
                fd_ = -1;
            }
            failed_ = fd_ < 0;
        }
        if (fd_ >= 0 &&
            ::write(fd_, pending_.constData(), size_t(pending_.size())) != pending_.size())
            failed_ = true;
        if (failed_)
            erroroutput::writeBytes(erroroutput::Error, pending_);
        pending_.clear();
    }

    QString path_;
    QByteArray pending_;
    int fd_ = -1;
    int count_ = 0;
    bool failed_ = false;
};
} // namespace

std::vector<Kind> pending(const QString& workDir) {
    std::vector<Kind> kinds;
    Fd fd(dbf::openRegular(filePath(workDir), nullptr));
    Header h;
    if (fd.get() < 0 || !readHeader(fd.get(), &h))
        return kinds;
    LineReader reader(fd.get(), h.offset);
    QByteArray l;
    bool whole = false;
    while (reader.next(&l, &whole)) {
        QString prefix;
        DailyWriter::Record r;
        if (!whole || !parse(l, &prefix, &r))
            continue;
        auto it = std::find_if(kinds.begin(), kinds.end(),
                               [&](const Kind& k) { return k.prefix == prefix; });
        if (it == kinds.end())
            it = kinds.insert(kinds.end(), Kind{prefix, {}});
        it->records.push_back(std::move(r));
    }
    return kinds;
}

Store::Store(QString workDir, Reports reports)
    : workDir_(std::move(workDir)), path_(filePath(workDir_)), reports_(std::move(reports)) {}

Store::~Store() {
    stop();
}

bool Store::append(const std::vector<Kind>& kinds, QString* error) {
    QByteArray lines;
    for (const Kind& k : kinds)
        for (const DailyWriter::Record& r : k.records)
            lines += line(k.prefix, r) + '\n';
    if (lines.isEmpty())
        return true;
    {
        std::lock_guard lock(fileMutex_);
        if (!QDir().mkpath(stateFolder())) {
            if (error)
                *error = QStringLiteral("%1: cannot create the folder").arg(stateFolder());
            return false;
        }
        const int opened = openChecked(path_, reports_, error);
        if (opened == -2)
            return false;
        if (opened == -1) {
            // A new file appears whole or not at all, and never through a link.
            if (!atomicfile::write(path_, header(workDir_, nullptr) + lines,
                                   atomicfile::Mode::NewOnly, error))
                return false;
        } else {
            Fd fd(opened);
            struct stat st {};
            char last = '\n';
            if (::fstat(fd.get(), &st) != 0 ||
                (st.st_size > 0 && !atomicfile::preadAll(fd.get(), &last, 1, st.st_size - 1))) {
                if (error)
                    *error = atomicfile::sysError(path_, errno);
                return false;
            }
            // The end of a write cut short becomes a line of its own (and is rejected).
            if (last != '\n')
                lines.prepend('\n');
            if (!atomicfile::pwriteAll(fd.get(), lines.constData(), lines.size(), st.st_size) ||
                ::fdatasync(fd.get()) != 0) {
                const int e = errno;
                // What was added in part is cut off again: the file stays as it was.
                [[maybe_unused]] const int t = ::ftruncate(fd.get(), st.st_size);
                if (error)
                    *error = atomicfile::sysError(path_, e);
                return false;
            }
        }
    }
    {
        std::lock_guard lock(stateMutex_);
        more_ = true;
    }
    wake_.notify_all();
    return true;
}

void Store::start() {
    if (worker_.joinable())
        return;
    {
        std::lock_guard lock(stateMutex_);
        stop_ = false;
        idle_ = false;
        written_ = 0;
        unreported_ = 0;
    }
    worker_ = std::thread([this] { run(); });
}

void Store::stop() {
    {
        std::lock_guard lock(stateMutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
    std::lock_guard lock(stateMutex_);
    idle_ = true;
}

bool Store::waitIdle(int milliseconds) {
    std::unique_lock lock(stateMutex_);
    return wake_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return idle_; });
}

int Store::written() const {
    std::lock_guard lock(stateMutex_);
    return written_;
}

void Store::rejectLines(const std::vector<QByteArray>& lines) {
    if (lines.empty())
        return;
    RejectedFile rejected(rejectedPath(workDir_));
    for (const QByteArray& l : lines)
        rejected.add(l);
    rejected.close();
    if (reports_.rejected)
        reports_.rejected(rejected.count(), rejectedPath(workDir_));
}

void Store::prepare() {
    std::lock_guard lock(fileMutex_);
    QString error;
    const int opened = openChecked(path_, reports_, &error);
    if (opened < 0) {
        if (opened == -2)
            erroroutput::write(erroroutput::Error, "korvel: " + error);
        return;
    }
    Fd fd(opened);
    Header h;
    readHeader(fd.get(), &h);
    LineReader reader(fd.get(), h.offset);
    QByteArray l;
    bool whole = false;
    bool more = reader.next(&l, &whole);
    bool changed = h.doneAt < 0 || h.count >= 0;
    // A batch under way when the last run ended: its records already in the table are the
    // first of its lines, as many as the table has more than before it.
    if (h.count >= 0 && more) {
        QString prefix;
        DailyWriter::Record first;
        if (whole && parse(l, &prefix, &first) && check(prefix, first)) {
            const QDate day = first.date;
            const QString kind = prefix;
            qint64 skip =
                dbf::settledCount(daily::fileName(workDir_, kind, day), *fieldsOf(kind)) - h.count;
            DailyWriter::Record r;
            while (more && skip > 0 && whole && parse(l, &prefix, &r) && prefix == kind &&
                   r.date == day) {
                --skip;
                more = reader.next(&l, &whole);
            }
        }
    }
    // The rest is checked line by line into a fresh file beside it.
    const QString temp =
        stateFolder() + QStringLiteral("/.") + QFileInfo(path_).fileName() + QStringLiteral(".new");
    const QByteArray tempNative = QFile::encodeName(temp);
    ::unlink(tempNative.constData());
    Fd out(
        ::open(tempNative.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (out.get() < 0) {
        erroroutput::write(erroroutput::Error, "korvel: " + atomicfile::sysError(temp, errno));
        return;
    }
    qint64 written = 0;
    QByteArray buffer = header(workDir_, nullptr);
    bool ok = true;
    int good = 0;
    RejectedFile rejected(rejectedPath(workDir_));
    auto flush = [&] {
        ok = ok && atomicfile::pwriteAll(out.get(), buffer.constData(), buffer.size(), written);
        written += buffer.size();
        buffer.clear();
    };
    for (; more; more = reader.next(&l, &whole)) {
        QString prefix;
        DailyWriter::Record r;
        if (whole && parse(l, &prefix, &r) && check(prefix, r)) {
            buffer += l + '\n';
            ++good;
        } else {
            rejected.add(l);
            changed = true;
        }
        if (buffer.size() >= 1024 * 1024)
            flush();
    }
    flush();
    ok = ok && ::fdatasync(out.get()) == 0;
    // The rejected lines are safe before the file that still lists them is replaced.
    rejected.close();
    if (!ok) {
        erroroutput::write(erroroutput::Error, "korvel: " + atomicfile::sysError(temp, errno));
        ::unlink(tempNative.constData());
    } else if (good == 0) {
        ::unlink(tempNative.constData());
        ::unlink(QFile::encodeName(path_).constData());
    } else if (changed) {
        if (std::rename(tempNative.constData(), QFile::encodeName(path_).constData()) != 0) {
            erroroutput::write(erroroutput::Error, "korvel: " + atomicfile::sysError(path_, errno));
            ::unlink(tempNative.constData());
        }
    } else {
        ::unlink(tempNative.constData());
    }
    if (rejected.count() > 0 && reports_.rejected)
        reports_.rejected(rejected.count(), rejectedPath(workDir_));
}

struct Store::Writers {
    TableWriter dosing, journal;
};

Store::Step Store::batch(Writers& writers) {
    std::lock_guard lock(fileMutex_);
    QString error;
    const int opened = openChecked(path_, reports_, &error);
    if (opened == -1)
        return Step::Empty;
    if (opened == -2) {
        erroroutput::write(erroroutput::Error, "korvel: " + error);
        return Step::Failed;
    }
    Fd fd(opened);
    Header h;
    readHeader(fd.get(), &h);
    if (h.doneAt < 0 || h.count >= 0)
        return Step::Unprepared;

    LineReader reader(fd.get(), h.offset);
    QByteArray l;
    bool whole = false;
    QString kind;
    std::vector<DailyWriter::Record> records;
    std::vector<QByteArray> bad;
    qint64 start = h.offset; // the first line not yet done
    qint64 end = start;      // where the last record's line ends
    while ((int)records.size() < kBatch) {
        if (!reader.next(&l, &whole))
            break;
        QString prefix;
        DailyWriter::Record r;
        if (!whole || !parse(l, &prefix, &r) || !check(prefix, r)) {
            if (records.empty()) {
                bad.push_back(l);
                start = reader.pos();
                continue;
            }
            break; // behind the batch: the next batch rejects it
        }
        if (!records.empty() && (prefix != kind || r.date != records.front().date))
            break;
        kind = prefix;
        records.push_back(std::move(r));
        end = reader.pos();
    }
    if (!bad.empty()) {
        rejectLines(bad);
        if (!writeDone(fd.get(), h, start, -1))
            return Step::Failed;
    }
    if (records.empty()) {
        ::unlink(QFile::encodeName(path_).constData());
        return Step::Empty;
    }
    const std::vector<DbfField>& fields = *fieldsOf(kind);
    TableWriter& writer = kind == daily::kDosing ? writers.dosing : writers.journal;
    // The table is held still from its count to the last record of the batch: nothing but
    // the batch can change it in between.
    std::lock_guard tables(DailyWriter::tablesLock());
    const qint64 before =
        dbf::settledCount(daily::fileName(workDir_, kind, records.front().date), fields);
    if (!writeDone(fd.get(), h, start, before))
        return Step::Failed;
    const std::size_t n = writer.put(records) ? records.size() : 0;
    if (n > 0) {
        std::lock_guard state(stateMutex_);
        written_ += int(n);
        unreported_ += int(n);
    }
    // When this fails the batch stays marked as under way: the next preparation counts what
    // reached the table.
    if (!writeDone(fd.get(), h, n == 0 ? start : end, -1))
        return Step::Unprepared;
    return n == records.size() ? Step::Wrote : Step::Failed;
}

void Store::run() {
    Writers writers{{workDir_, daily::kDosing, daily::dosingFields(), reports_},
                    {workDir_, daily::kJournal, daily::journalFields(), reports_}};
    prepare();
    bool justPrepared = true;
    for (;;) {
        {
            std::lock_guard lock(stateMutex_);
            if (stop_)
                break;
        }
        Step step = batch(writers);
        if (step == Step::Unprepared && !justPrepared) {
            prepare();
            justPrepared = true;
            continue;
        }
        justPrepared = false;
        if (step == Step::Unprepared)
            step = Step::Failed; // it could not be prepared: tried again later
        if (step == Step::Wrote)
            continue;
        std::unique_lock lock(stateMutex_);
        if (step == Step::Empty && unreported_ > 0 && reports_.recovered) {
            const int count = std::exchange(unreported_, 0);
            lock.unlock();
            reports_.recovered(count);
            lock.lock();
        }
        idle_ = true;
        wake_.notify_all();
        if (step == Step::Empty)
            wake_.wait(lock, [this] { return stop_ || more_; });
        else
            wake_.wait_for(lock, std::chrono::milliseconds(kRetryMs),
                           [this] { return stop_ || more_; });
        more_ = false;
        idle_ = stop_;
    }
}
} // namespace recovery
