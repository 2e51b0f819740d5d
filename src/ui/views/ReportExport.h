#pragma once
// Scheduled reports: the dosing protocol, the work journal or a shift report of a day built
// without windows from the working folder's tables and written as PDF.
#include "ExitStatus.h"

#include <QDate>
#include <QString>

struct MainTexts;

namespace views {

// The process's own exit statuses, as the command line documents them.
enum ExportStatus {
    ExportOk = exitstatus::Done,
    ExportNoReport = exitstatus::NotDone,        // the day's table is missing
    ExportBadRequest = exitstatus::BadArguments, // unknown kind, invalid date or shift
    ExportUnreadable = exitstatus::Unreadable,   // the day's table cannot be read
    ExportWriteFailed = exitstatus::NotWritten   // the PDF file could not be written
};

// kind: "protocol", "journal" or "shift"; shift 1, 2 or 3 (shift reports only). On failure
// *message holds the text the window would show, such as "Рапорт за 05.03.2010 отсутствует".
int exportReport(const QString& kind, const QDate& date, int shift, const QString& pdfPath,
                 const QString& workDir, const QString& langFilePath, QString* message);

// Whether --pdf names a folder to file the report in: an existing folder, or a path ending
// in '/'.
bool isFolderTarget(const QString& pdfTarget);

// The file name a report gets in a folder: <kind>_<YYYY-MM-DD>.pdf, with _<number> (the shift,
// or the doser of a history chart) before .pdf when number is not 0.
QString reportFileName(const QString& kind, const QDate& date, int number);

// Creates an empty file for the report in folder (made first when missing) under fileName,
// or under fileName with -2, -3 ... before .pdf when that name is taken: an existing file is
// never overwritten, and the name is taken exclusively, so two exports at once never get the
// same one. The new file's path, or an empty string with *error set (in texts).
QString createReportFile(const QString& folder, const QString& fileName, const MainTexts& texts,
                         QString* error);

} // namespace views
