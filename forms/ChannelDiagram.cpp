// The channels' time diagram: the spans of a run taken from its records, the view of a stretch
// of time, and a paint that visits only the requests in view (binary search by arrival), bars
// narrower than a few pixels run together into one block, so that a repaint costs the pixels
// it fills rather than the length of the run.
#include "ChannelDiagram.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "Application.h"
#include "NumberText.h"
#include "ScreenPlace.h"
#include "ui_ChannelDiagram.h"

namespace {

// The canvas: lane captions on the left, the axis below.
constexpr double kCaptionWidth = 76;
constexpr double kTopMargin = 6;
constexpr double kRightMargin = 12;
constexpr double kAxisHeight = 30;
constexpr double kTickLength = 4;
constexpr double kTickSpacing = 90;   // pixels between ticks, at least
constexpr double kBarPadding = 0.18;  // of a lane's height, above and below a bar
constexpr double kDetailedBar = 3;    // narrower bars run together into blocks
constexpr double kLabelPadding = 4;
constexpr double kMarkWidth = 2;
constexpr double kHitSlack = 2;     // pixels around a bar that still show its tooltip
constexpr double kWheelZoom = 0.8;  // per notch of the wheel, or a press of + or -
constexpr double kKeyStep = 0.1;    // of the view, per press of an arrow key
constexpr double kZoomRange = 1e6;  // the narrowest view shows this part of T
constexpr int kBarScale = 1000000;  // the scroll bar's whole length

const QColor kRefusalColour(204, 0, 0);

QString ToQt(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The step between ticks: 1, 2 or 5 times a power of ten, at least `least`.
double TickStep(double least)
{
    // Written as a negation so that NaN is caught along with zero and negative values; log10 below
    // needs a positive, finite number.
    if (!(least > 0) || !std::isfinite(least))
        return 1;
    const double magnitude = std::pow(10.0, std::floor(std::log10(least)));
    // For least = 0.3 the magnitude is 0.1; 0.1 and 0.2 are too small, so the step is 0.5. For 70
    // even 50 falls short, and the factor 10 gives 100.
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * magnitude >= least)
            return factor * magnitude;
    return 10 * magnitude;
}

}  // namespace

// The data ---------------------------------------------------------------------------------------

DiagramData DiagramData::FromRecords(const RunRecords& records, double totalTime, char separator,
                                     const RunEnding* ending)
{
    DiagramData data;
    data.separator = separator;
    // A channel that served nobody still gets its empty lane, so a lane's index is the channel's
    // number from zero.
    data.lanes.resize(std::size_t(std::max(0, records.Shape().channels)));
    double last = 0;
    for (int row = 0; row < records.RowCount(); ++row) {
        const RequestRecord* record = records.Find(row);
        if (!record || record->reached != Reached::Worked)
            continue;
        // Refused requests count here too, since their marks also need room on the axis.
        last = std::max(last, record->arrival);
        // Nothing sorts the spans afterwards: SpansInView needs them by arrival, so the rows must
        // come in that order. A refusal is stored as a span of no length, which lets the same
        // search serve both kinds.
        if (record->Served() && record->channel < data.lanes.size())
            data.lanes[record->channel].push_back({record->arrival, record->end, record->number});
        else if (!record->Served())
            data.refused.push_back({record->arrival, record->arrival, record->number});
    }
    // A total time that is no number to draw to (it converted, so it is one; but it may be
    // endless) gives way to the last arrival.
    data.totalTime = std::isfinite(totalTime) && totalTime > 0 ? totalTime : std::max(last, 1.0);
    // The minimum below lets an early ending shorten the axis but not lengthen it: with T = 100,
    // an end at 40 gives 40, and one at 120 leaves 100.
    if (ending != nullptr && ending->kind != EndKind::AtTotalTime) {
        // A run cut at its very start has no time to show; its axis keeps a unit's length.
        if (std::isfinite(ending->time) && ending->time > 0)
            data.totalTime = std::min(data.totalTime, ending->time);
        switch (ending->kind) {
        case EndKind::CutByZeroDraw:
            data.endMark = "оборван: число 0 у заявки " + IntToStr(ending->request);
            break;
        case EndKind::BrokenOff: data.endMark = "прерван"; break;
        case EndKind::Limited: data.endMark = "ограничен"; break;
        case EndKind::AtTotalTime: break;
        }
    }
    return data;
}

// Returns a half-open range of indices, found by two binary searches. With bars 0–2, 3–9 and 10–12
// and a view from 5 to 10, the first search lands on index 2, the bar 3–9 pulls it back to 1, and
// the result is {1, 3}.
std::pair<std::size_t, std::size_t> SpansInView(const std::vector<DiagramSpan>& lane, double t0,
                                                double t1)
{
    auto byArrival = [](const DiagramSpan& span, double time) { return span.from < time; };
    std::size_t first =
        std::size_t(std::lower_bound(lane.begin(), lane.end(), t0, byArrival) - lane.begin());
    // The bars of a lane do not overlap: of those that begin before t0, only the last can
    // reach into the view, however long it is.
    if (first > 0 && lane[first - 1].to >= t0)
        --first;
    // An upper bound, so that a bar beginning exactly at t1 still counts as in view.
    auto upTo = [](double time, const DiagramSpan& span) { return time < span.from; };
    const std::size_t last =
        std::size_t(std::upper_bound(lane.begin() + std::ptrdiff_t(first), lane.end(), t1, upTo) -
                    lane.begin());
    return {first, std::max(first, last)};
}

// The canvas -------------------------------------------------------------------------------------

DiagramCanvas::DiagramCanvas(QWidget* parent) : QWidget(parent)
{
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(false);
    // Tells Qt not to clear the background first, which obliges paintEvent to fill the whole area
    // it is given.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves then arrive only while a button is held, which is when dragging needs them; tooltips
    // come through event() instead.
    setMouseTracking(false);
    setCursor(Qt::OpenHandCursor);
    setFocusPolicy(Qt::WheelFocus);
}

// Keeps the pointer, not a copy, so the data must outlive its use here; null empties the canvas.
// The signal goes out even if the view is unchanged, because a scroll bar must learn the new total
// time.
void DiagramCanvas::SetData(const DiagramData* data)
{
    data_ = data;
    start_ = 0;
    span_ = data ? data->totalTime : 1;
    emit ViewChanged();
    update();
}

// One lane more than there are channels: the last one holds the refusals. Without data the count
// is still 1, so LaneRect does not divide by zero.
int DiagramCanvas::LaneCount() const { return data_ ? int(data_->lanes.size()) + 1 : 1; }

double DiagramCanvas::MinSpan() const { return data_ ? data_->totalTime / kZoomRange : 1; }

// Other moves and zooms end here, so the limits are kept in one place: the view stays within 0 and
// the total time. With a total of 100, a start of 80 and a span of 40 become 60 and 40.
void DiagramCanvas::SetView(double start, double span)
{
    const double total = data_ ? data_->totalTime : 1;
    // The span is settled before the start, whose upper limit depends on it.
    span = std::clamp(std::isfinite(span) ? span : total, MinSpan(), total);
    start = std::clamp(std::isfinite(start) ? start : 0.0, 0.0, total - span);
    // An unchanged view sends no signal, so a scroll bar and the canvas answering each other come
    // to rest.
    if (start == start_ && span == span_)
        return;
    start_ = start;
    span_ = span;
    emit ViewChanged();
    update();
}

// Keeps the time under x where it is. With a view from 0 to 100 and x a quarter of the way along,
// a factor of 0.8 gives a span of 80 and a start of 25 - 0.25 * 80 = 5, so 25 is again at the
// quarter.
void DiagramCanvas::ZoomAround(double x, double factor)
{
    const QRectF plot = PlotRect();
    const double fraction =
        plot.width() > 0 ? std::clamp((x - plot.left()) / plot.width(), 0.0, 1.0) : 0;
    const double time = start_ + fraction * span_;
    const double total = data_ ? data_->totalTime : 1;
    // Limited here as well as in SetView, because the start is worked out from it: at the zoom
    // limit an unlimited span would make the view creep sideways.
    const double span = std::clamp(span_ * factor, MinSpan(), total);
    SetView(time - fraction * span, span);
}

QRectF DiagramCanvas::PlotRect() const
{
    // At least one pixel each way, however small the widget, since the conversions between time
    // and pixels divide by these sizes.
    return QRectF(kCaptionWidth, kTopMargin, std::max(1.0, width() - kCaptionWidth - kRightMargin),
                  std::max(1.0, height() - kTopMargin - kAxisHeight));
}

// Does not clip: a time outside the view gives an x outside the plot, and the paint relies on its
// clip rectangle for that. XToTime is the inverse.
double DiagramCanvas::TimeToX(double time) const
{
    const QRectF plot = PlotRect();
    return plot.left() + (time - start_) / span_ * plot.width();
}

double DiagramCanvas::XToTime(double x) const
{
    const QRectF plot = PlotRect();
    return start_ + (x - plot.left()) / plot.width() * span_;
}

// Lane heights are fractions of a pixel when need be, so that many channels still fill the plot
// exactly.
QRectF DiagramCanvas::LaneRect(int lane) const
{
    const QRectF plot = PlotRect();
    const double height = plot.height() / LaneCount();
    return QRectF(plot.left(), plot.top() + lane * height, plot.width(), height);
}

// Gives each span in view a shape of its own, without the blocks and the one mark per pixel column
// of paintEvent. Bars are cut at the total time; a refusal is a mark centred on its arrival.
std::vector<DiagramCanvas::Shape> DiagramCanvas::ShapesInView() const
{
    std::vector<Shape> shapes;
    if (!data_)
        return shapes;
    const double t0 = start_;
    const double t1 = start_ + span_;
    const QFontMetricsF metrics(font());
    const int channels = int(data_->lanes.size());
    for (int lane = 0; lane <= channels; ++lane) {
        const std::vector<DiagramSpan>& spans =
            lane < channels ? data_->lanes[std::size_t(lane)] : data_->refused;
        const QRectF band = LaneRect(lane);
        const double pad = band.height() * kBarPadding;
        const auto [first, last] = SpansInView(spans, t0, t1);
        for (std::size_t i = first; i < last; ++i) {
            Shape shape{lane, spans[i], {}, false};
            if (lane < channels) {
                shape.span.to = std::min(shape.span.to, data_->totalTime);
                const double x0 = TimeToX(shape.span.from);
                const double x1 = TimeToX(shape.span.to);
                shape.rect = QRectF(x0, band.top() + pad, x1 - x0, band.height() - 2 * pad);
                shape.labelled =
                    metrics.horizontalAdvance(QString::number(shape.span.number)) + kLabelPadding <=
                        shape.rect.width() &&
                    metrics.height() <= shape.rect.height() + 2;
            } else {
                const double x = TimeToX(shape.span.from);
                shape.rect = QRectF(x - kMarkWidth / 2, band.top() + pad, kMarkWidth,
                                    band.height() - 2 * pad);
            }
            shapes.push_back(shape);
        }
    }
    return shapes;
}

// The result points into the caller's vector, so it holds only while that vector lives and is not
// changed. The shapes carry no rectangle, as the test is made in time, not pixels.
const DiagramCanvas::Shape* DiagramCanvas::ShapeAt(const QPointF& at,
                                                   std::vector<Shape>& shapes) const
{
    shapes.clear();
    if (!data_ || !PlotRect().contains(at))
        return nullptr;
    // The clamp takes care of a point on the plot's bottom edge, where the division gives one lane
    // too many.
    const int lane =
        std::clamp(int((at.y() - PlotRect().top()) / LaneRect(0).height()), 0, LaneCount() - 1);
    const int channels = int(data_->lanes.size());
    const std::vector<DiagramSpan>& spans =
        lane < channels ? data_->lanes[std::size_t(lane)] : data_->refused;
    // Pixels turned into time: with a plot 600 wide showing 300 units, the slack of 2 pixels is 1
    // unit, and the single pixel of `width` below is 0.5.
    const double slack = kHitSlack / PlotRect().width() * span_;
    const double time = XToTime(at.x());
    const auto [first, last] = SpansInView(spans, time - slack, time + slack);
    const double width = span_ / PlotRect().width();
    for (std::size_t i = first; i < last; ++i) {
        Shape shape{lane, spans[i], {}, false};
        if (lane < channels)
            shape.span.to = std::min(shape.span.to, data_->totalTime);
        // A bar shorter than a pixel is tested as if it were a pixel long, which also gives a
        // refusal something to hit.
        if (shape.span.from - slack <= time &&
            time <= std::max(shape.span.to, shape.span.from + width) + slack)
            shapes.push_back(shape);
    }
    if (shapes.empty())
        return nullptr;
    // Of several under the pointer (bars thinner than a pixel), the one nearest its start.
    return &*std::min_element(shapes.begin(), shapes.end(), [time](const Shape& a, const Shape& b) {
        return std::fabs(a.span.from - time) < std::fabs(b.span.from - time);
    });
}

QString DiagramCanvas::ToolTipFor(const Shape& shape) const
{
    const char separator = data_ ? data_->separator : ',';
    QString text = QStringLiteral("Заявка %1\nПоступление: %2")
                       .arg(shape.span.number)
                       .arg(ToQt(FormatFloat(shape.span.from, separator)));
    const int channels = data_ ? int(data_->lanes.size()) : 0;
    // Past this return the shape must stem from the data now set: the search for its number in the
    // lane is dereferenced at once.
    if (shape.lane >= channels)
        return text + QStringLiteral("\nОтказ");
    // The end as the table has it; the bar is cut at T, the request's end is not.
    const DiagramSpan& whole = *std::find_if(
        data_->lanes[std::size_t(shape.lane)].begin(), data_->lanes[std::size_t(shape.lane)].end(),
        [&](const DiagramSpan& s) { return s.number == shape.span.number; });
    return text + QStringLiteral("\nКонец обслуживания: %1\nКанал %2")
                      .arg(ToQt(FormatFloat(whole.to, separator)))
                      .arg(shape.lane + 1);
}

void DiagramCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    // Fills the whole exposed area first, captions and axis strip included, as the opaque paint
    // attribute demands; the plot's own colour goes over it.
    painter.fillRect(event->rect(), colours.window());
    const QRectF plot = PlotRect();
    painter.fillRect(plot, colours.base());
    if (!data_)
        return;

    const int channels = int(data_->lanes.size());
    const double t0 = start_;
    const double t1 = start_ + span_;
    const QFontMetricsF metrics(font());
    const double digitWidth = metrics.horizontalAdvance(QLatin1Char('0'));
    const QColor line = colours.color(QPalette::Mid);
    const QColor bar = colours.color(QPalette::Highlight);
    const QColor barEdge = bar.darker(140);
    const QColor barText = colours.color(QPalette::HighlightedText);
    const QColor text = colours.color(QPalette::WindowText);
    const QRectF clip = QRectF(event->rect()).intersected(plot);

    // Lanes lower than a line of text caption every few channels only, and the refusals.
    const int captionEvery = std::max(1, int(std::ceil(metrics.height() / LaneRect(0).height())));
    for (int lane = 0; lane <= channels; ++lane) {
        const QRectF band = LaneRect(lane);
        // In lanes under 3 pixels the separators would take up much of the room and hide the bars,
        // so they are left out.
        if (lane > 0 && band.height() >= 3)
            painter.fillRect(QRectF(plot.left(), band.top(), plot.width(), 1), line);
        // The refusals' caption has priority, so a channel too close above it goes without. With a
        // text height of 15 and lanes of 4 pixels, every fourth is a candidate: of 10 channels, 1
        // and 5 are captioned, while 9 would run into the refusals.
        const bool captioned =
            lane == channels || (lane % captionEvery == 0 && lane + captionEvery <= channels);
        if (captioned) {
            const QRectF room(0, band.center().y() - metrics.height() / 2, kCaptionWidth - 6,
                              metrics.height());
            painter.setPen(text);
            painter.drawText(room, Qt::AlignRight | Qt::AlignVCenter,
                             lane < channels ? QStringLiteral("Канал %1").arg(lane + 1)
                                             : QStringLiteral("Отказы"));
        }
        // Tested after the caption is drawn, because a caption can be taller than its lane and
        // reach into the exposed part when the lane itself does not.
        if (band.bottom() < clip.top() || band.top() > clip.bottom())
            continue;

        const double pad = band.height() * kBarPadding;
        const double top = band.top() + pad;
        const double height = band.height() - 2 * pad;
        // The clip to the plot holds for this lane's bars alone; restore must follow on both ways
        // out, or the next captions and the axis would be cut off.
        painter.save();
        painter.setClipRect(plot);
        if (lane == channels) {
            // A mark per pixel column at most: a thousand refusals in one pixel are one mark.
            const auto [first, last] = SpansInView(data_->refused, t0, t1);
            // Below any real column, so the first mark is drawn. Arrivals are in order, so marks
            // of one column follow each other and comparing with the last one is enough.
            double lastX = -1e300;
            for (std::size_t i = first; i < last; ++i) {
                const double x = std::floor(TimeToX(data_->refused[i].from));
                if (x == lastX)
                    continue;
                lastX = x;
                painter.fillRect(QRectF(x - kMarkWidth / 2, top, kMarkWidth, height),
                                 kRefusalColour);
            }
            painter.restore();
            continue;
        }

        const std::vector<DiagramSpan>& spans = data_->lanes[std::size_t(lane)];
        const auto [first, last] = SpansInView(spans, t0, t1);
        // Bars too narrow to tell apart run together into one block of busy time.
        double blockFrom = 0;
        // No block is open while blockTo is less than blockFrom. The value -1 can stand for that
        // because a bar under 3 pixels that reaches the view begins no further left than about x =
        // 73.
        double blockTo = -1;
        auto flush = [&] {
            if (blockTo >= blockFrom)
                painter.fillRect(QRectF(blockFrom, top, std::max(1.0, blockTo - blockFrom), height),
                                 bar);
            blockTo = -1;
        };
        for (std::size_t i = first; i < last; ++i) {
            const DiagramSpan& span = spans[i];
            const double x0 = TimeToX(span.from);
            // Cut at the total time, since a request may still be in service when the run's time
            // ends.
            const double x1 = TimeToX(std::min(span.to, data_->totalTime));
            if (x1 - x0 < kDetailedBar) {
                const double from = std::floor(x0);
                const double to = std::ceil(x1);
                // A gap of up to one pixel is swallowed. Bars at 100.2–101.1 and 102.4–103 round
                // outwards to 100–102 and 102–103 and become one block, 100–103.
                if (blockTo >= blockFrom && from <= blockTo + 1) {
                    blockTo = std::max(blockTo, to);
                } else {
                    flush();
                    blockFrom = from;
                    blockTo = to;
                }
                continue;
            }
            // A wide bar closes the open block; otherwise the block could grow past it and be
            // painted over it and its number.
            flush();
            const QRectF rect(x0, top, x1 - x0, height);
            painter.fillRect(rect, bar);
            painter.setPen(barEdge);
            // One pixel less to the right and below, because drawRect with a one-pixel pen draws
            // its far edges just outside the rectangle.
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
            // Counts digits instead of measuring text for each bar: 250 has a logarithm of about
            // 2.4, cut to 2, plus 1 makes 3. The maximum keeps zero away from the logarithm.
            const int digits = int(std::log10(std::max(1, span.number))) + 1;
            if (digits * digitWidth + kLabelPadding <= rect.width() &&
                metrics.height() <= height + 2) {
                // The label stays in view while a long bar reaches beyond the plot's edges.
                const QRectF visible = rect.intersected(plot);
                painter.setPen(barText);
                // If the visible part is too short for the number, it is centred on the whole bar
                // instead, and the clip may hide it.
                painter.drawText(
                    visible.width() >= digits * digitWidth + kLabelPadding ? visible : rect,
                    Qt::AlignCenter, QString::number(span.number));
            }
        }
        // The last block has no bar after it to close it.
        flush();
        painter.restore();
    }

    // A run that ended before T: a mark where its time ends, captioned with how it ended.
    const double endX = TimeToX(data_->totalTime);
    // The view cannot pass the total time, so the mark shows when the view reaches the very end;
    // half a pixel allows for rounding.
    if (!data_->endMark.empty() && endX <= plot.right() + 0.5) {
        painter.save();
        painter.setPen(QPen(kRefusalColour, 2, Qt::DashLine));
        // One pixel to the left, so that the pen, 2 wide, stays inside the plot when the end lies
        // on its right edge.
        painter.drawLine(QPointF(endX - 1, plot.top()), QPointF(endX - 1, plot.bottom()));
        // The caption on a patch of the plot's colour, so that the bars under it do not hide it.
        const QString caption = ToQt(data_->endMark);
        const double captionWidth = metrics.horizontalAdvance(caption);
        // The caption stands left of the mark, but is held at the plot's left edge when it is too
        // long for that.
        const QRectF patch(std::max(plot.left() + 1, endX - captionWidth - 10), plot.top() + 1,
                           captionWidth + 6, metrics.height() + 2);
        painter.fillRect(patch, colours.base());
        painter.setPen(kRefusalColour);
        painter.drawText(patch, Qt::AlignCenter, caption);
        painter.restore();
    }

    // The axis: ticks at 1, 2 or 5 times a power of ten, the decimal separator of the run.
    painter.setPen(text);
    const double axisY = plot.bottom();
    painter.drawLine(QPointF(plot.left(), axisY), QPointF(plot.right(), axisY));
    // The spacing in pixels becomes a time before it is rounded up: a plot 600 wide showing 1000
    // units needs at least 150, so ticks stand every 200 units, 120 pixels apart.
    const double step = TickStep(kTickSpacing / plot.width() * span_);
    // Each tick is a multiple of the step, not a running sum, so errors do not pile up. The small
    // allowance keeps a tick that falls on the view's end but is computed a hair beyond it.
    for (double k = std::ceil(t0 / step); k * step <= t1 + step * 1e-9; k += 1) {
        const double time = k * step;
        const double x = TimeToX(time);
        painter.drawLine(QPointF(x, axisY), QPointF(x, axisY + kTickLength));
        const QString label = ToQt(FloatToStr(time, data_->separator));
        const double labelWidth = metrics.horizontalAdvance(label);
        // Labels near the ends are pushed inwards while their ticks stay in place; on the left
        // they may reach halfway into the caption column.
        const double left = std::clamp(x - labelWidth / 2, plot.left() - kCaptionWidth / 2,
                                       width() - labelWidth - 1);
        painter.drawText(QPointF(left, axisY + kTickLength + metrics.ascent() + 2), label);
    }
}

void DiagramCanvas::wheelEvent(QWheelEvent* event)
{
    const double notches = event->angleDelta().y() / 120.0;
    // Qt reports 120 for a usual notch, and finer wheels give fractions. Two notches up make the
    // span 0.64 of what it was; one notch down makes it 1.25 times as long.
    if (notches != 0)
        ZoomAround(event->position().x(), std::pow(kWheelZoom, notches));
    event->accept();
}

void DiagramCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        dragX_ = event->position().x();
        // The view's start at the press is kept, since mouseMoveEvent measures the whole drag from
        // it.
        dragStart_ = start_;
        setCursor(Qt::ClosedHandCursor);
    }
    QWidget::mousePressEvent(event);
}

void DiagramCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // Works from the press rather than the last move, so movement lost at the limits of the view
    // does not shift the grip. Dragging 100 pixels right on a plot 600 wide with a span of 300
    // starts the view 50 earlier.
    if (dragging_)
        SetView(dragStart_ - (event->position().x() - dragX_) / PlotRect().width() * span_, span_);
    QWidget::mouseMoveEvent(event);
}

void DiagramCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        setCursor(Qt::OpenHandCursor);
    }
    QWidget::mouseReleaseEvent(event);
}

void DiagramCanvas::keyPressEvent(QKeyEvent* event)
{
    const double total = data_ ? data_->totalTime : 1;
    const double middle = PlotRect().center().x();
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: ZoomAround(middle, kWheelZoom); break;
    case Qt::Key_Minus: ZoomAround(middle, 1 / kWheelZoom); break;
    // Steps are a tenth of the view, so they shrink as it is zoomed in; SetView stops them at both
    // ends.
    case Qt::Key_Left: SetView(start_ - kKeyStep * span_, span_); break;
    case Qt::Key_Right: SetView(start_ + kKeyStep * span_, span_); break;
    case Qt::Key_Home: SetView(0, span_); break;
    case Qt::Key_End: SetView(total - span_, span_); break;
    // Other keys go to the base class, which lets them pass on to the parent, so that the dialog
    // still gets its Escape.
    default: QWidget::keyPressEvent(event); return;
    }
}

bool DiagramCanvas::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Declared outside the condition because the shape found points into it until the text is
        // made.
        std::vector<Shape> shapes;
        if (const Shape* shape = ShapeAt(help->pos(), shapes))
            QToolTip::showText(help->globalPos(), ToolTipFor(*shape), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// The window -------------------------------------------------------------------------------------

namespace {

constexpr Qt::WindowFlags kFrame = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
constexpr int kLaneHeight = 30;
constexpr int kInitialWidth = 760;
constexpr int kMinimumHeight = 200;
constexpr int kMaximumInitialHeight = 640;

}  // namespace

// Height follows the lanes within limits: 3 channels ask for 4 * 30 + 70 = 190 and get 200, 10 get
// 400, and 30 ask for 1000 and get 640.
QSize DiagramStartSize(int channels, const QRect& available, const QMargins& frame)
{
    const int lanes = channels + 1;
    const QSize wanted(kInitialWidth,
                       std::clamp(lanes * kLaneHeight + 70, kMinimumHeight, kMaximumInitialHeight));
    if (available.isEmpty())
        return wanted;
    // On a small screen the whole frame, title bar and scroll bar included, still fits.
    const QSize room = available.size().shrunkBy(frame);
    // Margins larger than the screen's room would leave a negative size; the last step keeps at
    // least one pixel.
    return wanted.boundedTo(room).expandedTo(QSize(1, 1));
}

TChannelDiagram::TChannelDiagram(DiagramData data, QWidget* parent)
    : QDialog(parent, kFrame), ui(new Ui::TChannelDiagram), data_(std::move(data))
{
    ui->setupUi(this);
    Canvas = ui->Canvas;
    TimeBar = ui->TimeBar;
    setModal(false);
    setSizeGripEnabled(true);
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // This window has no frame to measure before it is shown, so the main window's margins stand
    // in for it; with no main window they count as zero.
    const QWidget* main = Application ? Application->MainWindow() : nullptr;
    resize(DiagramStartSize(int(data_.lanes.size()), screen ? screen->availableGeometry() : QRect(),
                            main ? KnownFrameMargins(main) : QMargins()));

    TimeBar->setRange(0, 0);
    connect(Canvas, &DiagramCanvas::ViewChanged, this, [this] { UpdateBar(); });
    connect(TimeBar, &QScrollBar::valueChanged, this, [this](int value) { TimeBarMoved(value); });
    // Comes after the connections, because the ViewChanged it sends is what first sets up the
    // scroll bar. The canvas is given the address of the dialog's own copy.
    Canvas->SetData(&data_);
}

TChannelDiagram::~TChannelDiagram() { delete ui; }

void TChannelDiagram::UpdateBar()
{
    // Setting the range and the value makes the bar report changes; without the flag these would
    // go back to the canvas as a view rounded to the bar's steps.
    updatingBar_ = true;
    const double total = data_.totalTime;
    // The page is the visible share of the scale, at least 1 in the deepest zoom. With a total of
    // 1000 and a view of 250 from 500, the page is 250000, the range ends at 750000 and the value
    // is 500000.
    const int page = std::max(1, int(std::lround(Canvas->ViewSpan() / total * kBarScale)));
    TimeBar->setRange(0, std::max(0, kBarScale - page));
    TimeBar->setPageStep(page);
    TimeBar->setSingleStep(std::max(1, page / 10));
    TimeBar->setValue(int(std::lround(Canvas->ViewStart() / total * kBarScale)));
    updatingBar_ = false;
}

void TChannelDiagram::TimeBarMoved(int value)
{
    if (updatingBar_)
        return;
    // The reverse of UpdateBar with the span left alone: the range's end, 750000 in a total of
    // 1000, gives a start of 750, which puts a view of 250 right at the end.
    Canvas->SetView(double(value) / kBarScale * data_.totalTime, Canvas->ViewSpan());
}
