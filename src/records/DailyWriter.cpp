#include "DailyWriter.h"

#include "DailyTables.h"
#include "LocalClock.h"

#include <QFile>

#include <algorithm>
#include <utility>

DailyWriter::DailyWriter(QString workDir, QString prefix, const std::vector<DbfField>& fields,
                         MaxFiles maxFiles, FailureReport onWriteFailed, Clock clock,
                         OnFailure policy)
    : workDir_(std::move(workDir)), prefix_(std::move(prefix)), fields_(fields),
      maxFiles_(std::move(maxFiles)), onWriteFailed_(std::move(onWriteFailed)),
      clock_(std::move(clock)), policy_(policy) {}

DailyWriter::~DailyWriter() {
    flushInternal();
}

QDateTime DailyWriter::now() const {
    return clock_ ? clock_() : localclock::now();
}

QString DailyWriter::timeText(const QDateTime& moment) {
    // Written every half second: formatted by hand, not through the locale's formatter.
    const QTime t = moment.time();
    if (!t.isValid())
        return {};
    QString text(8, QChar(':'));
    QChar* out = text.data();
    dbf::putDigits(out, t.hour(), 2);
    dbf::putDigits(out + 3, t.minute(), 2);
    dbf::putDigits(out + 6, t.second(), 2);
    return text;
}

std::recursive_mutex& DailyWriter::tablesLock() {
    static std::recursive_mutex lock;
    return lock;
}

bool DailyWriter::writeOne(const Record& record, QString* path) {
    return writeRun({&record}, path);
}

bool DailyWriter::writeRun(const std::vector<const Record*>& run, QString* path) {
    std::lock_guard hold(tablesLock());
    const QDate& date = run.front()->date;
    std::vector<const std::vector<QString>*> values;
    for (const Record* r : run)
        values.push_back(&r->values);
    // The day's name is made once a day, not once a record.
    if (date != pathDate_) {
        pathDate_ = date;
        datePath_ = daily::fileName(workDir_, prefix_, date);
    }
    *path = datePath_;
    dbf::AppendOptions options;
    options.layout = &fields_;
    options.durable = durable_;
    options.countFlushed = countFlushed_;
    options.updated = date;
    // At most two rounds: the second after something that was not this kind's table has
    // been moved aside and a fresh table started.
    for (int round = 0; round < 2; ++round) {
        // One look at what stands at the path: a table there is appended to at once.
        const dbf::Entry entry = dbf::entryAt(*path);
        if (entry == dbf::Entry::Other && !setAside(*path, Aside::NotAFile))
            return false;
        QString error;
        if (entry != dbf::Entry::RegularFile &&
            daily::ensureTable(workDir_, prefix_, fields_, date, maxFiles_, &error).isEmpty()) {
            lastError_ = error;
            return false;
        }
        const dbf::Outcome outcome = dbf::appendRecords(*path, values, &error, options);
        if (outcome == dbf::Outcome::Written)
            return true;
        lastError_ = error;
        const Aside why = outcome == dbf::Outcome::NotATable     ? Aside::NotATable
                          : outcome == dbf::Outcome::OtherLayout ? Aside::OtherLayout
                                                                 : Aside::NotAFile;
        if (outcome == dbf::Outcome::Failed || !setAside(*path, why))
            return false;
    }
    return false;
}

void DailyWriter::settleNewest() {
    QDate newest;
    for (const QString& name : daily::listKind(workDir_, prefix_))
        newest = std::max(newest, daily::dateOfName(name, prefix_));
    if (!newest.isValid())
        return;
    std::lock_guard hold(tablesLock());
    dbf::settledCount(daily::fileName(workDir_, prefix_, newest), fields_);
}

bool DailyWriter::setAside(const QString& path, Aside why) {
    // A day file is moved aside at most once per cause in a run.
    if (!asideDone_.insert({path, int(why)}).second)
        return false;
    const QString aside = dbf::moveAside(path);
    if (aside.isEmpty())
        return false;
    lastError_ += QStringLiteral(" (moved aside to %1)").arg(aside);
    movedAside_.push_back({path, aside, why});
    return true;
}

void DailyWriter::noteFailure(const QString& path) {
    if (failing_)
        return;
    failing_ = true;
    reportPath_ = path;
}

bool DailyWriter::flushKept() {
    const bool done = flushInternal();
    report();
    return done;
}

void DailyWriter::forget(const QDate& day, std::size_t count) {
    const auto it = perDay_.find(day);
    if (it != perDay_.end() && (it->second -= std::min(count, it->second)) == 0)
        perDay_.erase(it);
}

void DailyWriter::dropKept() {
    kept_.clear();
    perDay_.clear();
}

void DailyWriter::spillOverflow() {
    if (kept_.size() <= spillAt_)
        return;
    if (!spill_) {
        // Nowhere to put them: memory stays bounded by giving up the oldest.
        while (kept_.size() > kMaxKept) {
            forget(kept_.front().date, 1);
            kept_.pop_front();
        }
        return;
    }
    // The oldest half goes in one piece, so that spills are rare.
    const auto end = kept_.begin() + std::ptrdiff_t(kept_.size() - kMaxKept / 2);
    if (spill_(std::vector<Record>(kept_.begin(), end))) {
        for (auto it = kept_.begin(); it != end; ++it)
            forget(it->date, 1);
        kept_.erase(kept_.begin(), end);
        spillAt_ = kMaxKept;
    } else {
        spillAt_ = kept_.size() + kMaxKept / 2;
    }
}

bool DailyWriter::flushInternal() {
    // Records are grouped by the file they belong to: once a file fails in this round, its
    // later records wait behind the one that failed, and other files go on. The round ends
    // as soon as only records of failed files are left, so weeks of kept records of a
    // failing day cost one try a round, not one look at each.
    std::vector<QDate> failedDays;
    std::size_t failedAhead = 0; // records of failed days not yet passed
    QString failedPath;
    for (auto it = kept_.begin(); it != kept_.end();) {
        if (failedAhead == std::size_t(kept_.end() - it))
            break;
        if (std::find(failedDays.begin(), failedDays.end(), it->date) != failedDays.end()) {
            --failedAhead;
            ++it;
            continue;
        }
        QString path;
        if (writeOne(*it, &path)) {
            forget(it->date, 1);
            it = kept_.erase(it);
            continue;
        }
        failedDays.push_back(it->date);
        failedAhead += perDay_[it->date] - 1;
        if (failedPath.isEmpty())
            failedPath = path;
        ++it;
    }
    // A streak of failures ends with a round in which every write worked.
    if (failedPath.isEmpty())
        failing_ = false;
    else
        noteFailure(failedPath);
    return kept_.empty();
}

void DailyWriter::write(const QDateTime& moment, std::vector<QString> values) {
    Record record{moment.date(), std::move(values)};
    if (policy_ == OnFailure::Drop) {
        writeRecords({&record});
        return;
    }
    ++perDay_[record.date];
    kept_.push_back(std::move(record));
    flushInternal();
    spillOverflow();
    report();
}

bool DailyWriter::writeRecords(const std::vector<const Record*>& run) {
    QString path;
    const bool written = writeRun(run, &path);
    if (written)
        failing_ = false;
    else
        noteFailure(path);
    report();
    return written;
}

void DailyWriter::report() {
    // The callbacks come last, with the state settled: they may well report through this
    // very writer.
    const std::vector<MovedAside> moved = std::exchange(movedAside_, {});
    if (onMovedAside_)
        for (const MovedAside& m : moved)
            onMovedAside_(m.file, m.movedTo, m.why);
    const QString path = std::exchange(reportPath_, QString());
    if (!path.isEmpty() && onWriteFailed_)
        onWriteFailed_(path);
}
