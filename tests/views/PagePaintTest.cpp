// A report page is drawn cell by cell with its fonts made once and without cutting off the
// texts that fit their cells: the picture must be the one every text cut off to its cell
// gives, on the screen and at a printer's resolution. There too only a cell two lines tall
// wraps its text; a row's long text stays on one line, as on the screen and in the PDF.
#include "ReportPainter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// Every text cut off to its cell widened by 4 units, one font made per cell.
void paintCuttingEveryText(QPainter& p, const report::Page& page) {
    p.save();
    for (const report::Item& item : page.items) {
        if (item.fill.isValid())
            p.fillRect(item.rect, item.fill);
        if (item.frames) {
            p.setPen(QPen(item.color, 1.0));
            const QRectF& r = item.rect;
            if (item.frames & report::FrameLeft)
                p.drawLine(r.topLeft(), r.bottomLeft());
            if (item.frames & report::FrameTop)
                p.drawLine(r.topLeft(), r.topRight());
            if (item.frames & report::FrameRight)
                p.drawLine(r.topRight(), r.bottomRight());
            if (item.frames & report::FrameBottom)
                p.drawLine(r.bottomLeft(), r.bottomRight());
        }
        if (item.text.isEmpty())
            continue;
        p.setPen(item.color);
        const QFont font = report::deviceFont(item.font, p.device());
        p.setFont(font);
        const double line = QFontMetricsF(font, p.device()).height();
        int flags = Qt::TextSingleLine |
                    (item.hAlign == report::HAlign::Center  ? Qt::AlignHCenter
                     : item.hAlign == report::HAlign::Right ? Qt::AlignRight
                                                            : Qt::AlignLeft) |
                    (item.vAlign == report::VAlign::Center   ? Qt::AlignVCenter
                     : item.vAlign == report::VAlign::Bottom ? Qt::AlignBottom
                                                             : Qt::AlignTop);
        if (item.rect.height() >= 2 * line)
            flags = (flags & ~Qt::TextSingleLine) | Qt::TextWordWrap;
        p.save();
        p.setClipRect(item.rect.adjusted(-4, 0, 4, 0), Qt::IntersectClip);
        p.drawText(item.rect, flags | Qt::TextDontClip, item.text);
        p.restore();
    }
    p.restore();
}

report::Item cell(double x, double y, double w, double h, const QString& text,
                  report::HAlign align = report::HAlign::Left, bool bold = false) {
    report::Item item;
    item.rect = QRectF(x, y, w, h);
    item.text = text;
    item.font.bold = bold;
    item.hAlign = align;
    item.vAlign = report::VAlign::Center;
    item.frames = report::FrameAll;
    return item;
}

QImage painted(const report::Page& page, int dpi, bool cutEvery) {
    const double scale = dpi / 96.0;
    QImage image(qRound(page.width * scale), qRound(page.height * scale), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter p(&image);
    p.scale(scale, scale);
    if (cutEvery)
        paintCuttingEveryText(p, page);
    else
        report::paintPage(p, page);
    return image;
}

} // namespace

class PagePaintTest : public QObject {
    Q_OBJECT
private slots:
    void sameAsCuttingEveryText_data() {
        QTest::addColumn<int>("dpi");
        QTest::newRow("screen") << 96;
        QTest::newRow("printer") << 300;
    }
    void sameAsCuttingEveryText() {
        QFETCH(int, dpi);
        report::Page page;
        page.width = 400;
        page.height = 200;
        // A heading tall enough to wrap, rows of texts that fit and recur, a text far too
        // wide for its cell, one in a cell lower than a line, and a bold one.
        report::Item heading =
            cell(10, 10, 90, 40, "Заданная скорость подачи", report::HAlign::Center, true);
        heading.fill = QColor(0xE4, 0xE4, 0xE4);
        page.items.push_back(heading);
        for (int row = 0; row < 4; ++row) {
            const double y = 50 + 20 * row;
            page.items.push_back(cell(10, y, 90, 20, "09.12.2026"));
            page.items.push_back(
                cell(100, y, 60, 20, QString::number(1 + row % 2), report::HAlign::Right));
            page.items.push_back(
                cell(160, y, 70, 20, row % 2 ? "Автомат" : "Ручной", report::HAlign::Center));
        }
        page.items.push_back(
            cell(230, 50, 60, 20, "Сбой связи с ШВУ: дозатор 3 не ответил за отведённое время"));
        page.items.push_back(cell(230, 70, 60, 20, "Wide text", report::HAlign::Right));
        page.items.push_back(cell(230, 90, 60, 8, "Низкая"));
        page.items.push_back(cell(230, 110, 120, 20, "Итого", report::HAlign::Left, true));

        const QImage fast = painted(page, dpi, false);
        const QImage reference = painted(page, dpi, true);
        QCOMPARE(fast.size(), reference.size());
        int differing = 0;
        for (int y = 0; y < fast.height(); ++y)
            for (int x = 0; x < fast.width(); ++x)
                differing += fast.pixel(x, y) != reference.pixel(x, y);
        QCOMPARE(differing, 0);
        // The wide text is cut off: nothing of it lies beyond its cell and the 4 units.
        const double scale = dpi / 96.0;
        bool inked = false;
        for (int y = qRound(52 * scale); y < qRound(68 * scale); ++y)
            for (int x = qRound(296 * scale); x < fast.width(); ++x)
                inked = inked || fast.pixel(x, y) != qRgb(255, 255, 255);
        QVERIFY(!inked);
    }
};

QTEST_MAIN(PagePaintTest)
#include "PagePaintTest.moc"
