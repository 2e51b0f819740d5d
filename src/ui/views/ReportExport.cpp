/*
 * Builds a report without any window and writes it to a PDF file. exportReport first checks the
 * date and the path, then loads texts from the language file. It reads the day's data for the
 * protocol, journal or shift kind, which fixes the template and variables. Finally it streams the
 * laid-out pages into writePdf, so pages are drawn as they are built. Each failure returns an
 * ExportStatus with the operator's message in *message. The helpers name a report file after its
 * kind and date, and reserve a fresh, unused file name in a folder by creating it exclusively.
 */
#include "ReportExport.h"

#include "DailyTables.h"
#include "DayTables.h"
#include "MainTexts.h"
#include "PrivateProfile.h"
#include "ReportPainter.h"
#include "StationReports.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace views {

namespace {

// Fills *message only when the caller gave one and passes the status back, so each failure path is
// a single return.
int fail(QString* message, const QString& text, int status) {
    if (message)
        *message = text;
    return status;
}

// Reads a day's table as the window would; a missing file gives the window's message.
int readDay(const QString& path, const QString& title, const QDate& date, const MainTexts& main,
            bool (*read)(const QString&, const MainTexts&, report::MemTable*, QString*),
            report::MemTable* out, QString* message) {
    // A path that exists but is not a regular file, such as a folder, counts as a missing day, not
    // as an unreadable one.
    if (!QFileInfo(path).isFile())
        return fail(message, absentMessage(title, dateText(date), main), ExportNoReport);
    QString error;
    if (!read(path, main, out, &error))
        return fail(message, error, ExportUnreadable);
    return ExportOk;
}

} // namespace

int exportReport(const QString& kind, const QDate& date, int shift, const QString& pdfPath,
                 const QString& workDir, const QString& langFilePath, QString* message) {
    // These request errors are found before the language file is read, so their texts are fixed
    // rather than translated.
    if (!date.isValid())
        return fail(message, QStringLiteral("Неверная дата"), ExportBadRequest);
    if (pdfPath.isEmpty())
        return fail(message, QStringLiteral("Не указан файл PDF"), ExportBadRequest);
    const PrivateProfile file(langFilePath);
    const MainTexts main = MainTexts::load(file);
    const QDateTime now = QDateTime::currentDateTime();
    // The report is laid out and written page by page: a busy day's protocol runs to
    // hundreds of pages, which are never held whole.
    report::Template tpl;
    report::MemTable records;
    report::Variables vars;
    // The kind is compared case-sensitively, so "Protocol" falls through to the unknown-kind
    // error.
    if (kind == QLatin1String("protocol")) {
        const ProtocolTexts t = ProtocolTexts::load(file);
        const int status = readDay(daily::fileName(workDir, daily::kDosing, date), t.labName, date,
                                   main, &readDosing, &records, message);
        if (status != ExportOk)
            return status;
        vars = protocolVariables(
            t.labName, dateText(date),
            {t.colTime, t.colDate, t.colDozator, t.colKodMat, t.colSkorZad, t.colVes, t.colRegim});
        addPageTexts(&vars, t.lngPageOf, t.lngPrinted, now);
        tpl = protocolTemplate();
        // The mode words replace records only after the read has succeeded; records is moved in
        // and assigned back.
        records = withModeWords(std::move(records), main);
    } else if (kind == QLatin1String("journal")) {
        const JurnalTexts t = JurnalTexts::load(file);
        const int status = readDay(daily::fileName(workDir, daily::kJournal, date), t.labName, date,
                                   main, &readJournal, &records, message);
        if (status != ExportOk)
            return status;
        vars = journalVariables(t.labName, dateText(date), {t.colTime, t.colDate, t.colEvent});
        addPageTexts(&vars, t.lngPageOf, t.lngPrinted, now);
        tpl = journalTemplate();
    } else if (kind == QLatin1String("shift")) {
        // The command line counts shifts from 1. collectShift and shiftVariables get shift - 1,
        // the same 0 to 2 range as the dialog's combo index.
        if (shift < 1 || shift > 3)
            return fail(message, QStringLiteral("Неверный номер смены: %1").arg(shift),
                        ExportBadRequest);
        QString error;
        switch (collectShift(workDir, date, shift - 1, main, &records, &error)) {
        case ShiftResult::MissingDay:
            return fail(message, absentMessage(main.lngRapName, dateText(date), main),
                        ExportNoReport);
        case ShiftResult::ReadError:
            return fail(message, error, ExportUnreadable);
        case ShiftResult::Ok:
            break;
        }
        vars = shiftVariables(main, dateText(date), shift - 1);
        addPageTexts(&vars, main.lngPageOf, main.lngPrinted, now);
        tpl = shiftTemplate();
    } else {
        return fail(message, QStringLiteral("Неизвестный вид отчета: %1").arg(kind),
                    ExportBadRequest);
    }
    // Adapts buildPages to writePdf's PageSource. Each page is handed on as it is built, and
    // buildPages' two integer arguments are ignored. Nothing is built until writePdf calls this
    // with its painting callback.
    const auto pages = [&](const std::function<void(const report::Page&)>& paint) {
        report::buildPages(tpl, records, vars, &report::wrappedHeight,
                           [&](report::Page&& page, int, int) { paint(page); });
    };
    QString error;
    // The PDF document title is the report's "repName" variable.
    if (!report::writePdf(pdfPath, pages, vars.value(QStringLiteral("repName")), main, &error))
        return fail(message, error, ExportWriteFailed);
    // On success any earlier text in *message is cleared.
    if (message)
        message->clear();
    return ExportOk;
}

bool isFolderTarget(const QString& pdfTarget) {
    // A trailing '/' marks a folder even when it does not exist yet; createReportFile makes such a
    // folder.
    return pdfTarget.endsWith(QLatin1Char('/')) || QFileInfo(pdfTarget).isDir();
}

QString reportFileName(const QString& kind, const QDate& date, int number) {
    // For example, kind "shift", 5 March 2010 and number 2 give "shift_2010-03-05_2.pdf". The same
    // kind and date with number 0 give "shift_2010-03-05.pdf".
    QString name = kind + QLatin1Char('_') + date.toString(Qt::ISODate);
    if (number != 0)
        name += QLatin1Char('_') + QString::number(number);
    return name + QStringLiteral(".pdf");
}

QString createReportFile(const QString& folder, const QString& fileName, const MainTexts& texts,
                         QString* error) {
    const QString failed = texts.lngErrWrite + QLatin1Char(' ');
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = failed + folder + QStringLiteral(": the folder cannot be created");
        return {};
    }
    const QDir dir(folder);
    // Assumes a four-character ".pdf" ending, as reportFileName gives. For
    // "journal_2010-03-05.pdf" the later tries are "journal_2010-03-05-2.pdf", "-3" and so on.
    const QString stem = fileName.chopped(4); // without ".pdf"
    constexpr int kMostCopies = 1000;
    // Try 1 uses the name unchanged; tries 2 to 1000 add the number.
    for (int copy = 1; copy <= kMostCopies; ++copy) {
        const QString path =
            dir.absoluteFilePath(copy == 1 ? fileName : stem + QStringLiteral("-%1.pdf").arg(copy));
        // O_EXCL: the name is ours only when this call made the file; O_NOFOLLOW with it also
        // treats a link under the name as taken rather than writing through it.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // The file is left empty and closed. The caller writes the report to the returned path
        // afterwards.
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name moves on to the next number. Any other error, such as a denied
        // permission, stops at once with the system's reason.
        if (errno != EEXIST) {
            if (error)
                *error = failed + path + QStringLiteral(": ") +
                         QString::fromLocal8Bit(std::strerror(errno));
            return {};
        }
    }
    // Reached only when all 1000 names are taken.
    if (error)
        *error = failed + dir.absoluteFilePath(fileName) +
                 QStringLiteral(": %1 reports of that name already").arg(kMostCopies);
    return {};
}

} // namespace views
