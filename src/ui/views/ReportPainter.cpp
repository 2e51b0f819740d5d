#include "ReportPainter.h"

#include "MainTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <deque>
#include <malloc.h>

namespace report {

namespace {
QStringList familiesFor(const QString& family) {
    if (family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"), family};
    if (family.compare(QLatin1String("Bookman Old Style"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("URW Bookman"), QStringLiteral("URW Bookman L"),
                QStringLiteral("DejaVu Serif"), family};
    if (family.compare(QLatin1String("Tahoma"), Qt::CaseInsensitive) == 0 ||
        family.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("DejaVu Sans"), family};
    return {family};
}

void drawFrames(QPainter& p, const QRectF& r, quint8 frames) {
    if (frames & FrameLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (frames & FrameTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (frames & FrameRight)
        p.drawLine(r.topRight(), r.bottomRight());
    if (frames & FrameBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

int alignment(const Item& item) {
    int flags = Qt::TextSingleLine;
    flags |= item.hAlign == HAlign::Center  ? Qt::AlignHCenter
             : item.hAlign == HAlign::Right ? Qt::AlignRight
                                            : Qt::AlignLeft;
    flags |= item.vAlign == VAlign::Center   ? Qt::AlignVCenter
             : item.vAlign == VAlign::Bottom ? Qt::AlignBottom
                                             : Qt::AlignTop;
    return flags;
}
} // namespace

QFont deviceFont(const Font& font, const QPaintDevice* device) {
    QFont f;
    f.setFamilies(familiesFor(font.family));
    // A point is 96/72 report units; the painter's scale takes report units to the device.
    const int dpi = device ? device->logicalDpiY() : 96;
    f.setPointSizeF(font.pointSize * 96.0 / (dpi > 0 ? dpi : 96));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    return f;
}

double wrappedHeight(const QString& text, const Font& font, double width) {
    // Measured on a device of 96 dots per inch: one dot per report unit.
    static const QImage probe = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    const QFontMetricsF metrics(deviceFont(font, &probe), &probe);
    return metrics
        .boundingRect(QRectF(0, 0, width, 1e6), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                      text)
        .height();
}

namespace {
// The fonts of a page as the device draws them, each made and measured once: a page holds
// hundreds of cells in two or three fonts, most of them with texts that recur (dates, doser
// numbers, modes).
class PageFonts {
public:
    explicit PageFonts(const QPaintDevice* device) : device_(device) {}

    struct Entry {
        Font font;
        QFont device;
        QFontMetricsF metrics;
        double line; // the height of a line, in report units
        QHash<QString, double> widths;
    };
    Entry& of(const Font& font) {
        for (Entry& e : entries_)
            if (e.font == font)
                return e;
        // The font is made for the device's resolution at the size that the painter's scale
        // (report units to the device) brings to the right size: measured on the device, its
        // lengths are report units.
        const QFont f = deviceFont(font, device_);
        const QFontMetricsF metrics(f, device_);
        entries_.push_back({font, f, metrics, metrics.height(), {}});
        return entries_.back();
    }
    // The text's width in report units.
    double width(Entry& e, const QString& text) {
        auto it = e.widths.constFind(text);
        if (it == e.widths.constEnd())
            it = e.widths.insert(text, e.metrics.horizontalAdvance(text));
        return *it;
    }

private:
    const QPaintDevice* device_;
    std::deque<Entry> entries_;
};
} // namespace

void paintPage(QPainter& p, const Page& page, int highlight) {
    p.save();
    PageFonts fonts(p.device());
    for (size_t i = 0; i < page.items.size(); ++i) {
        const Item& item = page.items[i];
        if (item.fill.isValid())
            p.fillRect(item.rect, item.fill);
        if (int(i) == highlight)
            p.fillRect(item.rect, QColor(0xFF, 0xFF, 0x00, 0xA0));
        if (item.frames) {
            p.setPen(QPen(item.color, 1.0));
            drawFrames(p, item.rect, item.frames);
        }
        if (!item.text.isEmpty()) {
            p.setPen(item.color);
            PageFonts::Entry& font = fonts.of(item.font);
            p.setFont(font.device);
            // A cell tall enough for two lines wraps its text (the headings); other cells keep
            // one line. The text may reach a few units past the cell, as screen fonts are a
            // little wider than the ones the layout was made with, and is cut off after that.
            int flags = alignment(item);
            const bool wraps = item.rect.height() >= 2 * font.line;
            if (wraps)
                flags = (flags & ~Qt::TextSingleLine) | Qt::TextWordWrap;
            // A line that fits the cell needs no cutting off: most cells draw without
            // changing the clip, which a PDF page would otherwise repeat for every cell.
            const bool fits = !wraps && font.line <= item.rect.height() &&
                              fonts.width(font, item.text) <= item.rect.width();
            if (fits) {
                p.drawText(item.rect, flags | Qt::TextDontClip, item.text);
                continue;
            }
            p.save();
            p.setClipRect(item.rect.adjusted(-4, 0, 4, 0), Qt::IntersectClip);
            p.drawText(item.rect, flags | Qt::TextDontClip, item.text);
            p.restore();
        }
    }
    p.restore();
}

bool printPages(QPrinter* printer, const PreparedReport& report, const std::vector<int>& pages) {
    if (report.empty() || pages.empty())
        return false;
    printer->setFullPage(true);
    QPainter p;
    if (!p.begin(printer))
        return false;
    const QRectF paper = printer->paperRect(QPrinter::DevicePixel);
    bool first = true;
    bool ok = true;
    for (int number : pages) {
        if (number < 1 || number > int(report.pages.size()))
            continue;
        if (!first && !printer->newPage()) {
            ok = false;
            break;
        }
        first = false;
        const Page& page = report.pages[size_t(number - 1)];
        p.save();
        const double scale = paper.width() / page.width;
        p.scale(scale, scale);
        paintPage(p, page);
        p.restore();
    }
    ok = p.end() && ok && !first;
    return ok && printer->printerState() != QPrinter::Error &&
           printer->printerState() != QPrinter::Aborted;
}

QString printFailure(const QPrinter& printer, const MainTexts& texts) {
    if (!printer.outputFileName().isEmpty())
        return texts.lngErrWrite + QLatin1Char(' ') + printer.outputFileName();
    if (printer.printerName().isEmpty())
        return texts.lngNoPrinter;
    return texts.lngPrinterFailed + QLatin1Char(' ') + printer.printerName();
}

bool checkWritable(const QString& path, const MainTexts& texts, QString* error) {
    // Only a regular file is written: opening a FIFO or a device would wait for a reader for
    // ever, or write where no report belongs.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        if (error)
            *error = texts.lngErrWrite + QLatin1Char(' ') + path +
                     QStringLiteral(": not a regular file");
        return false;
    }
    const bool existed = target.exists();
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = texts.lngErrWrite + QLatin1Char(' ') + path + QStringLiteral(": ") +
                     f.errorString();
        return false;
    }
    f.close();
    if (!existed)
        QFile::remove(path);
    return true;
}

namespace {
// The PDF writer takes two 16 MiB buffers for every page it compresses and gives them back.
// Left to its defaults the allocator maps them afresh for every page and returns them after
// it: hundreds of times on a busy day's protocol, most of the export's system time spent in
// page faults. Kept in the heap, only the part of them a page really uses is touched, and
// once. Set when a second page starts, so that one-page reports keep the defaults; only the
// short-lived export process writes PDF files page by page.
void keepPageBuffersInHeap() {
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 128 << 20);
}
} // namespace

bool writePdf(const QString& path, const PageSource& pages, const QString& title,
              const MainTexts& texts, QString* error) {
    if (!checkWritable(path, texts, error))
        return false;
    QPdfWriter writer(path);
    writer.setResolution(96); // one device pixel per report unit
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("korvel"));
    QPainter p;
    if (!p.begin(&writer)) {
        if (error)
            *error = texts.lngErrWrite + QLatin1Char(' ') + path;
        return false;
    }
    int painted = 0;
    pages([&](const Page& page) {
        if (painted == 1)
            keepPageBuffersInHeap();
        if (painted > 0)
            writer.newPage();
        paintPage(p, page);
        ++painted;
    });
    p.end();
    if (painted == 0) {
        QFile::remove(path);
        if (error)
            *error = QStringLiteral("Отчет не содержит страниц");
        return false;
    }
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0) {
        if (error)
            *error = texts.lngErrWrite + QLatin1Char(' ') + path;
        return false;
    }
    return true;
}

} // namespace report
