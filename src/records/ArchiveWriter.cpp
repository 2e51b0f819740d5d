/*
 * Writes one archive record per call: the time and date from a single clock reading, then, for
 * each of the six dosers, two unsigned words and one signed weight word, twenty values in all.
 */
#include "ArchiveWriter.h"

#include "DailyTables.h"

ArchiveWriter::ArchiveWriter(const QString& workDir, MaxFiles maxArhDay,
                             FailureReport onWriteFailed, Clock clock)
    : DailyWriter(workDir, daily::kArchive, daily::archiveFields(), std::move(maxArhDay),
                  std::move(onWriteFailed), std::move(clock), OnFailure::Drop) {
    // Two snapshots a second: one flush to the disk each, the count with the next one.
    setCountWithNextRecord();
    // The count rides on the next record, so at start the newest table's possibly uncounted record
    // is counted here.
    settleNewest();
}

void ArchiveWriter::Arhive(const ImageData& image) {
    // One reading gives both the text fields and the day file, so the record's date always matches
    // its file.
    const QDateTime moment = now();
    std::vector<QString> values;
    values.reserve(20);
    values.push_back(timeText(moment));
    values.push_back(dbf::dateText(moment.date()));
    for (int d = 0; d < 6; ++d) {
        values.push_back(QString::number(image.word(kSetDose[d])));
        values.push_back(QString::number(image.word(kCorrected[d])));
        values.push_back(QString::number(image.sword(kWeight[d])));
    }
    write(moment, std::move(values));
}
