#pragma once
// The history chart: three line series of one doser over one day (set dose, corrected
// setpoint, current weight) against the record ordinal, labelled with the records' times;
// title, legend below, rectangle zoom with the mouse, the zoom-step rule and printing.
#include <qcustomplot.h>

#include <memory>

struct HistoryDay;
struct HistoryTexts;
class QVariantAnimation;

class HistoryChart : public QCustomPlot {
    Q_OBJECT
public:
    // Where the chart is drawn: a chart made only to be printed (an export) never draws
    // itself for the screen, so it neither keeps the screen's picture buffers nor spends the
    // time to fill them; what it prints is the same.
    enum class Use { Screen, PaperOnly };

    explicit HistoryChart(QWidget* parent = nullptr, Use use = Use::Screen);
    ~HistoryChart() override;
    // True once the chart has drawn itself for the screen (its picture buffers exist).
    bool drawnForScreen() const { return !mPaintBuffers.isEmpty(); }

    // Series titles and axis titles.
    void setTexts(const HistoryTexts& texts);

    // Shows a day's curves under a title (lines separated by "\n") with automatic ranges.
    void showDay(std::shared_ptr<const HistoryDay> day, const QString& title);
    // Detaches the data, clears the title and restores the zoom; the chart is empty.
    void clearDay();
    const HistoryDay* day() const { return day_.get(); }
    QString title() const;

    QCPGraph* series(int i) const { return graph(i); } // 0: set dose, 1: corrected, 2: weight

    // Every axis: the ends move by (range) * (percent - 100) / 100; 110 zooms in, 90 out.
    void zoomPercent(double percent);
    // Every axis back to its automatic range (the data's extent).
    void restoreZoom();

    // The axis values under a widget position; false outside the plotting rectangle.
    bool valueAt(const QPointF& pos, double* x, double* y) const;

    // Rectangle zoom with the mouse is animated over this many milliseconds (0: at once).
    void setZoomAnimationMs(int ms) { zoomAnimationMs_ = ms; }

    // Draws the whole chart into target on an active painter, laid out on an area
    // layoutScale times the target's size at screen resolution (dpi: the device's), so
    // lines come out finer for layoutScale > 1; the texts are sized in points on paper.
    void renderInto(QCPPainter* painter, const QRect& target, double deviceDpi, double layoutScale);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Draws the chart anew for the screen; nothing for a chart made only to be printed.
    void redraw();
    void detach();
    void rectangleZoom(const QRect& rect, QMouseEvent* event);
    void animateTo(const QCPRange& x, const QCPRange& y);
    void stopAnimation();

    std::shared_ptr<const HistoryDay> day_;
    QCPTextElement* title_ = nullptr;
    QSharedPointer<QCPAxisTicker> timeTicker_;
    QVariantAnimation* animation_ = nullptr;
    QPoint pressPos_;
    int zoomAnimationMs_ = 200;
    Use use_ = Use::Screen;
};
