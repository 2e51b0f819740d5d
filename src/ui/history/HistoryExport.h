#pragma once
// Headless export of the history chart: one doser's whole day on one landscape PDF page,
// drawn as printing draws it. Needs a QApplication (it may run on the offscreen platform).
#include "ExitStatus.h"

#include <QDate>
#include <QString>

// Statuses of exportHistory: the process's own exit statuses.
enum HistoryExportStatus {
    kHistoryExportOk = exitstatus::Done,
    kHistoryExportMissingDay = exitstatus::NotDone,       // no archive file for the day
    kHistoryExportBadArgument = exitstatus::BadArguments, // invalid date or doser, no QApplication
    kHistoryExportUnreadable = exitstatus::Unreadable,    // the file is not an archive table
    kHistoryExportWriteFailed = exitstatus::NotWritten,   // the PDF could not be written
};

// Writes the chart of doser (1 to 6) on date to pdfPath. Returns one of the statuses above;
// *message holds the text to show (the missing-file message, the error, or where the PDF
// went).
int exportHistory(const QDate& date, int doser, const QString& pdfPath, const QString& workDir,
                  const QString& langFilePath, QString* message);
