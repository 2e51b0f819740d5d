/*
 * Appends journal records to the day's journal table through DailyWriter, created with
 * OnFailure::Keep; Jurnal builds one record's time, date, cut text and code.
 */
#include "JournalWriter.h"

#include "DailyTables.h"

JournalWriter::JournalWriter(const QString& workDir, MaxFiles maxArhDay,
                             FailureReport onWriteFailed, Clock clock)
    : DailyWriter(workDir, daily::kJournal, daily::journalFields(), std::move(maxArhDay),
                  std::move(onWriteFailed), std::move(clock), OnFailure::Keep) {}

QDateTime JournalWriter::Jurnal(const QString& text, int code) {
    // One reading stamps both time and date, so a record near midnight cannot get one day's time
    // with the other day's date.
    const QDateTime moment = now();
    write(moment, {timeText(moment), dbf::dateText(moment.date()), text.left(kTextWidth),
                   QString::number(code)});
    return moment;
}
