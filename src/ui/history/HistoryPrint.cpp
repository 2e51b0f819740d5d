/*
 * Prints the history chart on a landscape page. printHistoryChart opens a QCPPainter on the
 * printer, has the chart render itself into the rectangle from history::printRect, draws the
 * footer below it, and then restores the page orientation. printedChartWidth repeats the same
 * geometry without printing, so a loader can thin a day to the pixels that will actually be drawn.
 * Both use kFineLayout, so their widths agree.
 */
#include "HistoryPrint.h"

#include "HistoryChart.h"
#include "HistoryRules.h"
#include "HistoryTexts.h"
#include "MainTexts.h"
#include "ReportBuilder.h"
#include "ReportPainter.h"
#include "StationReports.h"

#include <QPrinter>
#include <cmath>

namespace {
// The chart is laid out on an area twice the print rectangle's width and height.
constexpr double kFineLayout = 2.0;

// The footer in the bottom margin, as wide as the chart, in 8 pt on paper like the reports'.
void drawFooter(QPainter* painter, const QRect& chart, int pageHeight,
                const HistoryFooter& footer) {
    painter->save();
    painter->setFont(
        report::deviceFont(report::Font{QStringLiteral("Arial"), 8, false, false}, nullptr));
    painter->setPen(Qt::black);
    // The footer band runs from just below the chart to the bottom of the page; both texts are
    // centred vertically in it, one at each end.
    const QRect line(chart.left(), chart.bottom() + 1, chart.width(),
                     pageHeight - chart.bottom() - 1);
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, footer.printed);
    painter->drawText(line, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, footer.page);
    painter->restore();
}
} // namespace

HistoryFooter HistoryFooter::make(const HistoryTexts& texts, const QDateTime& when) {
    return {views::printedText(texts.lngPrinted, when), report::pageText(texts.lngPageOf, 1, 1)};
}

int printedChartWidth(const QPrinter& printer) {
    QPageLayout page = printer.pageLayout();
    page.setOrientation(QPageLayout::Landscape);
    // A resolution of zero or less counts as 96 dpi.
    const int dpi = printer.resolution() > 0 ? printer.resolution() : 96;
    const QRect paint = page.paintRectPixels(dpi);
    const QRect target = history::printRect(paint.width(), paint.height());
    // For a 10000-pixel target at 1200 dpi, the width is 10000 * 96 / 1200 * 2 = 1600 layout
    // pixels.
    return std::max(1, static_cast<int>(std::lround(target.width() * 96.0 / dpi * kFineLayout)));
}

bool printHistoryChart(HistoryChart* chart, QPrinter* printer, const HistoryFooter& footer,
                       const MainTexts& texts, QString* error) {
    const QPageLayout::Orientation saved = printer->pageLayout().orientation();
    printer->setPageOrientation(QPageLayout::Landscape);
    bool ok = true;
    QString why;
    {
        QCPPainter painter;
        if (!painter.begin(printer)) {
            ok = false;
            why = report::printFailure(*printer, texts);
        } else {
            // Vectorized, uncached drawing, so the PDF or printer receives vector lines and text
            // rather than a cached bitmap.
            painter.setMode(QCPPainter::pmVectorized);
            painter.setMode(QCPPainter::pmNoCaching);
            const QRect target = history::printRect(printer->width(), printer->height());
            chart->renderInto(&painter, target, printer->resolution(), kFineLayout);
            drawFooter(&painter, target, printer->height(), footer);
            // A printer error found after drawing aborts the job and is reported with the
            // not-printed text.
            if (printer->printerState() == QPrinter::Error) {
                printer->abort();
                ok = false;
                why = texts.lngNotPrinted;
            }
            // A failed end is reported only if nothing failed before, so the first reason is kept.
            if (!painter.end() && ok) {
                ok = false;
                why = report::printFailure(*printer, texts);
            }
        }
    }
    // Runs on every path, success or failure.
    printer->setPageOrientation(saved);
    if (!ok && error)
        *error = why;
    return ok;
}
