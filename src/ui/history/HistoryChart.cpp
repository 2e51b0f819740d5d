/*
 * Draws one doser's day as three line graphs on a QCustomPlot. Custom tickers label the x axis
 * with record times and the y axis with formatted weights. showDay and clearDay both pass through
 * detach, which stops any zoom animation and drops the data, the ticker's day and the title, and
 * both end in restoreZoom. A mouse press records its position so that rectangleZoom can tell a
 * backward drag, which restores the zoom, from a forward one, which animates to the new ranges.
 * renderInto swaps in paper-sized fonts and legend samples, draws, then puts the screen's settings
 * back.
 */
#include "HistoryChart.h"

#include "HistoryDay.h"
#include "HistoryRules.h"
#include "HistoryTexts.h"

#include <QVariantAnimation>
#include <cmath>

namespace {

// X axis: ticks on whole record ordinals, labelled with the records' TIME texts.
class TimeTicker : public QCPAxisTicker {
public:
    // Holds the same day as the chart's day_, set by showDay and reset by detach, so a label never
    // reads a day the chart has dropped.
    std::shared_ptr<const HistoryDay> day;

protected:
    // Ticks never fall between records: the base step is rounded to a whole number and kept at
    // least 1, so 0.4 becomes 1 and 2.6 becomes 3.
    double getTickStep(const QCPRange& range) override {
        return std::max(1.0, std::round(QCPAxisTicker::getTickStep(range)));
    }
    QString getTickLabel(double tick, const QLocale&, QChar, int) override {
        const double i = std::round(tick);
        // A label appears only for a tick within 1e-6 of a whole ordinal that indexes an existing
        // record; every other tick, and every tick while no day is shown, stays blank.
        if (!day || std::abs(tick - i) > 1e-6 || i < 0 || i >= day->size())
            return QString();
        return day->timeLabel(static_cast<int>(i));
    }
};

// Left axis: weights as "#,##0.###".
class WeightTicker : public QCPAxisTicker {
protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar, int) override {
        // Formatting is left to history::formatWeight with the locale the axis passes in.
        return history::formatWeight(tick, locale);
    }
};

// The legend with a grey shadow of 2 pixels.
class ShadowLegend : public QCPLegend {
protected:
    void draw(QCPPainter* painter) override {
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0x80, 0x80, 0x80));
        // The shadow is the legend's outer rectangle moved 2 pixels right and down. It is painted
        // before the legend, so only its right and bottom strips stay visible.
        painter->drawRect(mOuterRect.translated(2, 2));
        painter->restore();
        QCPLegend::draw(painter);
    }
};

// Fonts in pixels, so that a printed chart keeps its proportions on any device resolution.
QFont pixelFont(int pixels, bool bold = false) {
    // A fixed family, so the chart's texts do not follow the form's design font.
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Sizes on paper, in points, of the printed chart's texts: every label and the legend at
// least 7 pt, so that they read as easily as the reports' own 8 pt footers.
constexpr double kPrintTitlePt = 12;
constexpr double kPrintAxisTitlePt = 9;
constexpr double kPrintTickPt = 8;
constexpr double kPrintLegendPt = 9;

const QColor kSetDose(0x00, 0x00, 0xFF);   // blue
const QColor kCorrected(0x00, 0x80, 0x00); // green
const QColor kWeight(0x80, 0x00, 0x80);    // purple

} // namespace

HistoryChart::HistoryChart(QWidget* parent, Use use) : QCustomPlot(parent), use_(use) {
    setObjectName(QStringLiteral("DBChart1"));
    setLocale(QLocale::system()); // numbers in the system's form, whatever the language
    setBackground(Qt::white);
    axisRect()->setBackground(Qt::white);
    setCursor(Qt::CrossCursor);
    setNoAntialiasingOnDrag(true);
    setPlottingHint(QCP::phFastPolylines, true);

    // Title: two lines in bold blue 16-pixel Arial above the plotting area.
    plotLayout()->insertRow(0);
    title_ = new QCPTextElement(this, QString(), pixelFont(16, true));
    title_->setTextColor(QColor(0x00, 0x00, 0xFF));
    // insertRow(0) moved the axis rect down to row 1, so the title takes row 0 and the legend row
    // goes to row 2.
    plotLayout()->addElement(0, 0, title_);

    // Legend below the chart, centred between two empty cells.
    axisRect()->insetLayout()->remove(legend);
    // The default legend is taken out of the axis rect's inset layout, and `legend` now points to
    // a ShadowLegend placed in the plot layout below the chart.
    legend = new ShadowLegend;
    auto* legendRow = new QCPLayoutGrid;
    plotLayout()->addElement(2, 0, legendRow);
    legendRow->addElement(0, 0, new QCPLayoutElement(this));
    legendRow->addElement(0, 1, legend);
    legendRow->addElement(0, 2, new QCPLayoutElement(this));
    // The empty side cells split the spare width equally, while the legend's tiny factor keeps it
    // near its minimum width, so it sits centred.
    legendRow->setColumnStretchFactors({1, 0.001, 1});
    legendRow->setMargins(QMargins(0, 2, 0, 6));
    // Near-zero stretch for the title and legend rows leaves all spare height to the axis rect in
    // row 1.
    plotLayout()->setRowStretchFactor(0, 0.001);
    plotLayout()->setRowStretchFactor(2, 0.001);
    legend->setLayer(QStringLiteral("legend"));
    legend->setVisible(true);
    // Entries fill columns first, so the three series sit side by side in one line.
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend->setBrush(QColor(0xFF, 0xFF, 0xD2));
    legend->setIconSize(16, 12); // half the usual sample width
    legend->setFont(pixelFont(12));
    for (QCPAxis* axis : {xAxis, yAxis, xAxis2, yAxis2}) {
        axis->setTickLabelFont(pixelFont(11));
        axis->setLabelFont(pixelFont(12));
    }

    // Graphs are added in this order, so graph 0 is the set dose, 1 the corrected setpoint and 2
    // the weight. setTexts, showDay and series() rely on these indices.
    const QColor colours[] = {kSetDose, kCorrected, kWeight};
    for (const QColor& c : colours) {
        QCPGraph* g = addGraph();
        g->setPen(QPen(c, 1));
        g->setLineStyle(QCPGraph::lsLine);
        g->setScatterStyle(QCPScatterStyle::ssNone);
        // Adaptive sampling lets QCustomPlot draw a long day with fewer points at coarse zoom.
        g->setAdaptiveSampling(true);
    }

    // Kept as a member so that showDay and detach can reach the TimeTicker's day; the weight
    // ticker needs no such access.
    timeTicker_.reset(new TimeTicker);
    xAxis->setTicker(timeTicker_);
    yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new WeightTicker));

    // In custom mode the selection rectangle only emits accepted and does not zoom by itself, so
    // rectangleZoom decides what a drag does.
    setSelectionRectMode(QCP::srmCustom);
    connect(selectionRect(), &QCPSelectionRect::accepted, this, &HistoryChart::rectangleZoom);

    animation_ = new QVariantAnimation(this);
    // animation_ must exist first, because restoreZoom calls stopAnimation. With no day yet, both
    // axes are set to 0..1.
    restoreZoom();
}

HistoryChart::~HistoryChart() = default;

void HistoryChart::redraw() {
    // A PaperOnly chart never replots, so it builds no screen buffers; renderInto draws it
    // directly when printing.
    if (use_ == Use::Screen)
        replot();
}

void HistoryChart::setTexts(const HistoryTexts& texts) {
    graph(0)->setName(texts.lngSeries1);
    graph(1)->setName(texts.lngSeries2);
    graph(2)->setName(texts.lngSeries3);
    xAxis->setLabel(texts.lngTime);
    // The y-axis title is the weight text and the unit text joined by a comma and a space.
    yAxis->setLabel(texts.lngVes + QStringLiteral(", ") + texts.lngKg);
}

void HistoryChart::showDay(std::shared_ptr<const HistoryDay> day, const QString& title) {
    // detach runs first, so a null day leaves the chart empty but titled.
    detach();
    day_ = std::move(day);
    // The cast holds because the constructor always puts a TimeTicker in timeTicker_.
    static_cast<TimeTicker*>(timeTicker_.data())->day = day_;
    title_->setText(title);
    if (day_) {
        // The third argument tells QCustomPlot the keys are already sorted, so it skips sorting
        // them; they must arrive in ascending order.
        graph(0)->setData(day_->keys, day_->zad, true);
        graph(1)->setData(day_->keys, day_->kor, true);
        graph(2)->setData(day_->keys, day_->ves, true);
    }
    // Fits the axes to the new day, or sets 0..1 if the day is null or has no records.
    restoreZoom();
}

void HistoryChart::clearDay() {
    detach();
    restoreZoom();
}

void HistoryChart::detach() {
    // The animation is stopped first, so its handlers cannot keep setting ranges on the emptied
    // chart.
    stopAnimation();
    for (int i = 0; i < graphCount(); ++i)
        graph(i)->data()->clear();
    day_.reset();
    static_cast<TimeTicker*>(timeTicker_.data())->day.reset();
    title_->setText(QString());
}

QString HistoryChart::title() const {
    return title_->text();
}

void HistoryChart::zoomPercent(double percent) {
    stopAnimation();
    // Applies to the bottom and left axes, each zoomed from its current range by history::zoomed.
    for (QCPAxis* axis : {xAxis, yAxis}) {
        const QCPRange r = axis->range();
        const history::AxisRange z = history::zoomed({r.lower, r.upper}, percent);
        axis->setRange(z.lower, z.upper);
    }
    redraw();
}

void HistoryChart::restoreZoom() {
    stopAnimation();
    // rescaleAxes fits the axes to the data. With no records, both axes get 0..1 so that they
    // never have an empty range.
    if (day_ && day_->size() > 0) {
        rescaleAxes();
    } else {
        xAxis->setRange(0, 1);
        yAxis->setRange(0, 1);
    }
    redraw();
}

bool HistoryChart::valueAt(const QPointF& pos, double* x, double* y) const {
    // Positions outside the axis rect, on the title, legend or tick labels, give no values, and x
    // and y are left untouched.
    if (!axisRect()->rect().contains(pos.toPoint()))
        return false;
    *x = xAxis->pixelToCoord(pos.x());
    *y = yAxis->pixelToCoord(pos.y());
    return true;
}

void HistoryChart::mousePressEvent(QMouseEvent* event) {
    // Remembered so that rectangleZoom can compare the release position with the press.
    pressPos_ = event->pos();
    QCustomPlot::mousePressEvent(event);
}

void HistoryChart::rectangleZoom(const QRect& rect, QMouseEvent* event) {
    // Dragging back towards the upper left undoes the zoom; a mere click does nothing.
    if (event && event->pos().x() < pressPos_.x()) {
        restoreZoom();
        return;
    }
    const QRect r = rect.normalized();
    // A rectangle under 3 pixels in either direction counts as a click and changes nothing.
    if (r.width() < 3 || r.height() < 3)
        return;
    const QCPRange x(xAxis->pixelToCoord(r.left()), xAxis->pixelToCoord(r.right()));
    // Pixel y grows downward, so the rectangle's bottom gives the lower value and its top the
    // upper value.
    const QCPRange y(yAxis->pixelToCoord(r.bottom()), yAxis->pixelToCoord(r.top()));
    animateTo(x, y);
}

void HistoryChart::animateTo(const QCPRange& x, const QCPRange& y) {
    stopAnimation();
    // A duration of zero or less jumps straight to the target ranges.
    if (zoomAnimationMs_ <= 0) {
        xAxis->setRange(x);
        yAxis->setRange(y);
        redraw();
        return;
    }
    // The start ranges are captured by value in the handlers below.
    const QCPRange x0 = xAxis->range();
    const QCPRange y0 = yAxis->range();
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(zoomAnimationMs_);
    // Drops the handlers of any earlier run, which would otherwise also fire and drive the axes
    // towards their old targets.
    animation_->disconnect(this);
    connect(animation_, &QVariantAnimation::valueChanged, this, [=, this](const QVariant& v) {
        const double t = v.toDouble();
        // The interpolation is linear: going from x0 = 0..100 to x = 20..40, t = 0.5 gives 10..70.
        xAxis->setRange(x0.lower + (x.lower - x0.lower) * t, x0.upper + (x.upper - x0.upper) * t);
        yAxis->setRange(y0.lower + (y.lower - y0.lower) * t, y0.upper + (y.upper - y0.upper) * t);
        // Queued replots are merged into one per event-loop pass, however often the value changes.
        replot(QCustomPlot::rpQueuedReplot);
    });
    connect(animation_, &QVariantAnimation::finished, this, [=, this] {
        // The exact targets are set at the end, so the last step's rounding does not remain.
        xAxis->setRange(x);
        yAxis->setRange(y);
        redraw();
    });
    animation_->start();
}

void HistoryChart::stopAnimation() {
    if (animation_ && animation_->state() != QAbstractAnimation::Stopped) {
        // The handlers are disconnected before stopping, so nothing from the stopped run reacts
        // afterwards.
        animation_->disconnect(this);
        animation_->stop();
    }
}

void HistoryChart::renderInto(QCPPainter* painter, const QRect& target, double deviceDpi,
                              double layoutScale) {
    // Device pixels are converted to 96-dpi layout pixels. At 1200 dpi, toScreen is 0.08, so a
    // 10000-pixel-wide target with layoutScale 2 is laid out 1600 pixels wide. A dpi of 0 or less
    // counts as 96.
    const double toScreen = 96.0 / (deviceDpi > 0 ? deviceDpi : 96.0);
    const int w =
        std::max(1, static_cast<int>(std::lround(target.width() * toScreen * layoutScale)));
    const int h =
        std::max(1, static_cast<int>(std::lround(target.height() * toScreen * layoutScale)));
    // A pixel of the layout area is 1/96 inch divided by layoutScale on paper: the texts are
    // given the pixels that make their sizes in points there, and the screen's fonts return
    // afterwards.
    const auto onPaper = [layoutScale](double points, bool bold = false) {
        // 9 pt at layoutScale 2 gives ceil(9 * 96 / 72 * 2) = 24 pixels.
        return pixelFont(static_cast<int>(std::ceil(points * 96.0 / 72.0 * layoutScale)), bold);
    };
    // The screen fonts and legend sample size are saved here and restored after drawing.
    const QFont title = title_->font();
    const QFont legendFont = legend->font();
    const QFont ticks = xAxis->tickLabelFont();
    const QFont labels = xAxis->labelFont();
    const QSize icon = legend->iconSize();
    title_->setFont(onPaper(kPrintTitlePt, true));
    // The colour samples grow with the legend's text, keeping their half of its width.
    const QFont paperLegend = onPaper(kPrintLegendPt);
    legend->setFont(paperLegend);
    // With the 12-pixel screen legend font and a 24-pixel paper font, grow is 2, so the 16 x 12
    // samples become 32 x 24.
    const double grow = static_cast<double>(paperLegend.pixelSize()) / legendFont.pixelSize();
    legend->setIconSize(static_cast<int>(std::lround(icon.width() * grow)),
                        static_cast<int>(std::lround(icon.height() * grow)));
    for (QCPAxis* axis : {xAxis, yAxis, xAxis2, yAxis2}) {
        axis->setTickLabelFont(onPaper(kPrintTickPt));
        axis->setLabelFont(onPaper(kPrintAxisTitlePt));
    }
    painter->save();
    painter->translate(target.topLeft());
    // The scale maps the w x h layout onto the target: 10000 / 1600 = 6.25 device pixels per
    // layout pixel.
    painter->scale(static_cast<double>(target.width()) / w,
                   static_cast<double>(target.height()) / h);
    toPainter(painter, w, h);
    painter->restore();
    // The screen chart gets back exactly the fonts and sample size it had before printing.
    title_->setFont(title);
    legend->setFont(legendFont);
    legend->setIconSize(icon);
    for (QCPAxis* axis : {xAxis, yAxis, xAxis2, yAxis2}) {
        axis->setTickLabelFont(ticks);
        axis->setLabelFont(labels);
    }
}
