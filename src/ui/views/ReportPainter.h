#pragma once
// Draws built report pages on any paint device: the preview, the printer and PDF files.
#include "ReportModel.h"

#include <QFont>
#include <functional>
#include <vector>

class QPainter;
class QPaintDevice;
class QPrinter;
struct MainTexts;

namespace report {

// The font of a report item for a device, sized in report units; the families the reports
// name are mapped to the fonts installed here (Arial -> Liberation Sans, Bookman Old Style ->
// URW Bookman).
QFont deviceFont(const Font& font, const QPaintDevice* device);

// The height in report units that a text takes wrapped at width (report units) in the font,
// as paintPage draws a cell tall enough for two lines; for report::build's stretching cells.
double wrappedHeight(const QString& text, const Font& font, double width);

// Draws a page with the painter's coordinates in report units (the caller scales).
// highlight: index of an item to mark (search result), or -1.
void paintPage(QPainter& painter, const Page& page, int highlight = -1);

// Prints the pages of the sequence (1-based numbers) on the printer, one sheet each. False
// when the job could not start or was refused on the way.
bool printPages(QPrinter* printer, const PreparedReport& report, const std::vector<int>& pages);

// Why a print job on this printer printed nothing, in the operator's language: the file it
// prints to cannot be written, no printer is chosen, or the chosen one is not available.
QString printFailure(const QPrinter& printer, const MainTexts& texts);

// Opens the file for writing once before anything is drawn into it, so a path that cannot
// be written is told once, with the reason; a file made by the probe is removed again.
bool checkWritable(const QString& path, const MainTexts& texts, QString* error);

// Hands pages over one at a time: calls the painter with each page of a report in turn.
using PageSource = std::function<void(const std::function<void(const Page&)>& paint)>;

// Writes the pages the source hands over to a PDF file, one sheet each, as they come, so a
// report built page by page is never held whole.
bool writePdf(const QString& path, const PageSource& pages, const QString& title,
              const MainTexts& texts, QString* error);

} // namespace report
