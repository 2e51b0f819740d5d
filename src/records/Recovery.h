#pragma once
// Records that could not be written are not dropped: they wait in a recovery file outside the
// working folder, $XDG_STATE_HOME/korvel/ (by default ~/.local/state/korvel/), one file per
// working folder, and are written into their own days' tables beside the running station.
//
// The file is UTF-8 text, one line each:
//   korvel unwritten records 1
//   folder <tab> the working folder
//   done <tab> offset <tab> count      (fixed width, rewritten in place)
//   prefix <tab> day (yyyy-MM-dd) <tab> the field values ...   (one per record)
// with tab, line break, carriage return and backslash escaped as \t, \n, \r, \\. "done" says
// where the records not yet in their tables begin; while a batch is being written it also
// holds how many records the batch's table had before, so that after a kill at any moment
// the next start knows exactly which of the batch are in and writes each record once.
//
// Only a regular file is ever read or written under the file's name, never through a link and
// never waiting on a FIFO; anything else there, or a file that is not a recovery file, is
// moved aside (name.damaged). A line that is not a record of a kind the station keeps, with
// as many values of the right types as its table has fields, goes to unwritten-<hash>.rejected
// beside it and holds nothing else back.
#include "DailyWriter.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace recovery {
struct Kind {
    QString prefix; // "doz_", "jur_"
    std::vector<DailyWriter::Record> records;
};

// The recovery file of a working folder, and where its rejected lines go.
QString filePath(const QString& workDir);
QString rejectedPath(const QString& workDir);
// One record as one line of text, for the error output when nothing else works.
QString describe(const QString& prefix, const DailyWriter::Record& record);
// Whether a record can go into its kind's table: a kind the station keeps (dosing, journal),
// a calendar day, and as many values as the table has fields, each of its field's type
// (N: a whole number that fits, D: yyyyMMdd or blank, C: any text). *why says what is wrong.
bool check(const QString& prefix, const DailyWriter::Record& record, QString* why = nullptr);
// The records waiting in the file, oldest first, read line by line (for a maintainer and the
// tests; the station never holds the file in memory).
std::vector<Kind> pending(const QString& workDir);

// The recovery file of one working folder, shared by the threads that fill it (records kept
// too long, records unwritten at the end) and the one that empties it.
class Store {
public:
    struct Reports {
        // Something that is not a recovery file was found under its name and moved aside.
        std::function<void(const QString& file, const QString& movedTo)> movedAside;
        // Lines that are not records were moved to the rejected file.
        std::function<void(int count, const QString& rejectedFile)> rejected;
        // Everything the file listed has been written: how many records.
        std::function<void(int count)> recovered;
        // A table the recovery could not write (once per streak), or moved aside.
        DailyWriter::FailureReport writeFailed;
        DailyWriter::AsideReport tableAside;
        DailyWriter::MaxFiles maxFiles;
    };
    Store(QString workDir, Reports reports);
    // Stops the recovery; what is left stays in the file.
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Adds records at the end of the file (any thread). False with *error when they could not
    // be saved.
    bool append(const std::vector<Kind>& kinds, QString* error);
    // Starts writing the file's records into their tables on a thread of its own and returns
    // at once. A batch of a few records holds the tables (DailyWriter::tablesLock) at a time.
    void start();
    // Ends the recovery after the record in hand and waits for it; the rest stays in the file.
    void stop();
    // Waits until the file has been worked through (or written as far as the tables allow);
    // true when nothing is left to do before the deadline.
    bool waitIdle(int milliseconds);
    // Records written into their tables since start().
    int written() const;

    // A failed table is tried again after this long.
    static constexpr int kRetryMs = 10000;

private:
    enum class Step { Wrote, Empty, Failed, Unprepared };
    struct Writers; // the worker's own table writers
    void run();
    void prepare();
    Step batch(Writers& writers);
    void rejectLines(const std::vector<QByteArray>& lines);

    const QString workDir_;
    const QString path_;
    const Reports reports_;
    // Held by every user of the file, one operation at a time.
    std::mutex fileMutex_;

    mutable std::mutex stateMutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool idle_ = true;
    bool more_ = false;  // records were added since the worker last found the file empty
    int written_ = 0;    // since start()
    int unreported_ = 0; // since the last report
    std::thread worker_;
};
} // namespace recovery
