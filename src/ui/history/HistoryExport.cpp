/*
 * Writes one doser's day as a one-page PDF without showing a window. It checks the arguments,
 * loads the language texts and looks for the day's archive file. It then loads the day thinned to
 * the printed chart's width, fills a paper-only HistoryChart and prints it through
 * printHistoryChart, the same path the history form uses. Each failure returns its own status and
 * leaves the reason in *message.
 */
#include "HistoryExport.h"

#include "DateText.h"

#include "DailyTables.h"
#include "HistoryChart.h"
#include "HistoryDay.h"
#include "HistoryPrint.h"
#include "HistoryRules.h"
#include "HistoryTexts.h"
#include "MainTexts.h"
#include "PrivateProfile.h"
#include "ReportPainter.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>

namespace {
// Stores text only when the caller gave a message pointer, then returns the status unchanged.
int fail(int status, QString* message, const QString& text) {
    if (message)
        *message = text;
    return status;
}
} // namespace

int exportHistory(const QDate& date, int doser, const QString& pdfPath, const QString& workDir,
                  const QString& langFilePath, QString* message) {
    // A plain QCoreApplication, or none at all, is refused, because the chart is a widget.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return fail(kHistoryExportBadArgument, message,
                    QStringLiteral("Для вывода графика нужен QApplication"));
    if (!date.isValid())
        return fail(kHistoryExportBadArgument, message, QStringLiteral("Неверная дата"));
    if (doser < 1 || doser > 6)
        return fail(kHistoryExportBadArgument, message,
                    QStringLiteral("Номер дозатора должен быть от 1 до 6, а не %1").arg(doser));
    if (pdfPath.isEmpty())
        return fail(kHistoryExportBadArgument, message, QStringLiteral("Не задан файл PDF"));

    const PrivateProfile file(langFilePath);
    const HistoryTexts texts = HistoryTexts::load(file);
    const MainTexts main = MainTexts::load(file);
    // A default-constructed QLocale, the application's default, formats the date and the messages.
    const QLocale locale;
    const QString path = daily::fileName(workDir, daily::kArchive, date);
    if (!QFileInfo(path).isFile())
        return fail(kHistoryExportMissingDay, message,
                    history::missingFileMessage(texts.labName, date, main.lngAbsent, locale));

    // The printer is set up before loading, because printedChartWidth reads its page and
    // resolution to choose how far the day is thinned.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(texts.HistoryForm);
    // The day is thinned out to twice the page's resolution: every peak stays on paper.
    auto day = std::make_shared<HistoryDay>();
    QString error;
    // Thinning is limited to twice the printed chart's layout width; a 1600-pixel chart keeps up
    // to 3200 points' worth of detail.
    if (!loadHistoryDay(path, doser, main, day.get(), &error, 2 * printedChartWidth(printer)))
        return fail(kHistoryExportUnreadable, message, error);

    HistoryChart chart(nullptr, HistoryChart::Use::PaperOnly);
    chart.setTexts(texts);
    chart.resize(1600, 900);
    chart.showDay(day, history::doserItemText(texts.lngDozator, doser) + QLatin1Char('\n') +
                           stationDate(date, locale));

    // Checked before the output file is set, so an unwritable path fails with report's message and
    // no printing starts.
    if (!report::checkWritable(pdfPath, main, &error))
        return fail(kHistoryExportWriteFailed, message, error);
    printer.setOutputFileName(pdfPath);
    if (!printHistoryChart(&chart, &printer,
                           HistoryFooter::make(texts, QDateTime::currentDateTime()), main, &error))
        return fail(kHistoryExportWriteFailed, message, error);
    if (message)
        *message = pdfPath;
    return kHistoryExportOk;
}
