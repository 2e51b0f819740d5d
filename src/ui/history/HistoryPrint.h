#pragma once
// Printing the history chart on one landscape page: margins of 5 % rounded to the even
// neighbour, the chart laid out on twice the print rectangle and scaled down into it, and a
// footer line in the bottom margin.
#include <QDateTime>
#include <QString>

class HistoryChart;
class QPrinter;
struct HistoryTexts;
struct MainTexts;

// The footer line under the chart: the moment printed at the left, "Стр. 1 из 1" at the right.
struct HistoryFooter {
    QString printed;
    QString page;
    static HistoryFooter make(const HistoryTexts& texts, const QDateTime& when);
};

// The chart's width, in pixels of the area it is laid out on, when printed on this printer's
// page: a day drawn there needs no finer detail than that.
int printedChartWidth(const QPrinter& printer);

// Switches the printer to landscape, prints one page and restores the printer's
// orientation in every case. On failure the job is aborted and *error says why, in texts.
bool printHistoryChart(HistoryChart* chart, QPrinter* printer, const HistoryFooter& footer,
                       const MainTexts& texts, QString* error);
