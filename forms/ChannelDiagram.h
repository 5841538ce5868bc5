// The channels' time diagram of a run: one lane per channel with a bar for each request it
// served, from its arrival to its end (cut at the total time), and the refused requests as red
// marks on a lane of their own; the time axis zooms with the wheel and moves by dragging or by
// its scroll bar (or + and - and the arrow, Home and End keys). Drawn from the run's records,
// only what lies in view.
#pragma once

#include <QDialog>
#include <QRectF>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Records.h"
#include "RunEnding.h"

class QScrollBar;
class QMargins;
class QRect;

namespace Ui {
class TChannelDiagram;
}

// One request on the diagram: a served one from its arrival to its end, a refused one at its
// arrival (to == from).
struct DiagramSpan {
    double from = 0;
    double to = 0;
    std::int32_t number = 0;
};

// What the diagram shows of a run, taken from its records once, when the window opens.
struct DiagramData {
    // Where the run's time ends: the axis runs from 0 to it, and bars are cut there. T, or the
    // time a run ended before it.
    double totalTime = 0;
    // For a run that ended before T, the caption of the mark at the axis's end; else empty.
    std::string endMark;
    char separator = ',';
    // lanes[n]: the requests channel n (from 0) served, in the order of their arrival. A channel
    // takes a request only once it is free, so the bars of a lane never overlap.
    std::vector<std::vector<DiagramSpan>> lanes;
    std::vector<DiagramSpan> refused;  // in the order of arrival

    // The requests of the table's rows that were worked out; the stop row and a request the
    // run ended inside have no place on it. With the run's ending, the axis ends where it did.
    static DiagramData FromRecords(const RunRecords& records, double totalTime, char separator,
                                   const RunEnding* ending = nullptr);
};

// The diagram's first size for a run of `channels`: a lane's height each, within bounds, and no
// larger than the available area of its screen less the window's frame (an empty area: no
// bound).
QSize DiagramStartSize(int channels, const QRect& available, const QMargins& frame);

// The spans of a lane that meet [t0, t1]: [first, last) of the lane. A bar that begins before
// t0 but reaches into it is among them.
std::pair<std::size_t, std::size_t> SpansInView(const std::vector<DiagramSpan>& lane, double t0,
                                                double t1);

// The drawing surface: lanes, bars, marks and the axis.
class DiagramCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DiagramCanvas(QWidget* parent = nullptr);

    void SetData(const DiagramData* data);
    // The time at the left edge of the plot and the time across its width.
    double ViewStart() const { return start_; }
    double ViewSpan() const { return span_; }
    void SetView(double start, double span);
    // Zooms by `factor` (below 1: in) keeping the time under plot x where it is.
    void ZoomAround(double x, double factor);

    // The plot's place inside the canvas, and where a time and a lane stand on it.
    QRectF PlotRect() const;
    double TimeToX(double time) const;
    double XToTime(double x) const;
    QRectF LaneRect(int lane) const;  // lanes 0 to N-1: the channels; N: the refusals

    // A bar or mark in view, in the canvas's pixels: for the window tests and the tooltips.
    struct Shape {
        int lane;          // N for a refusal
        DiagramSpan span;  // to already cut at T
        QRectF rect;
        bool labelled;  // the request's number fits inside
    };
    std::vector<Shape> ShapesInView() const;
    // The bar or mark under a point, if any.
    const Shape* ShapeAt(const QPointF& at, std::vector<Shape>& shapes) const;
    QString ToolTipFor(const Shape& shape) const;

signals:
    void ViewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    int LaneCount() const;
    double MinSpan() const;

    const DiagramData* data_ = nullptr;
    double start_ = 0;
    double span_ = 1;
    bool dragging_ = false;
    double dragX_ = 0;
    double dragStart_ = 0;
};

class TChannelDiagram : public QDialog {
    Q_OBJECT
public:
    // The diagram of a run whose data the window keeps.
    TChannelDiagram(DiagramData data, QWidget* parent = nullptr);
    ~TChannelDiagram() override;

    DiagramCanvas* Canvas;
    QScrollBar* TimeBar;

    const DiagramData& Data() const { return data_; }

private:
    void UpdateBar();
    void TimeBarMoved(int value);

    Ui::TChannelDiagram* ui;
    DiagramData data_;
    bool updatingBar_ = false;
};
