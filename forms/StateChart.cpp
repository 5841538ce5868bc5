// The state chart from a bar series and a scatter series on two value axes; each interval is
// a line series of its own (a line series has no gaps), left out of the legend.
#include "StateChart.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "ChartStyle.h"

namespace {

const QColor kTheoryFill(170, 190, 225);
const QColor kTheoryColour(0, 0, 128);
const QColor kSimulationColour(128, 0, 0);
// In units of the state axis, where neighbouring states stand 1 apart: an end stroke is 0.3 wide,
// half the width of a bar.
constexpr double kBarEndHalfWidth = 0.15;
constexpr double kValueStep = 0.1;

// The series must be on the chart before it can be attached, and so must both axes, which is why
// the axes are added ahead of the first call.
void Attach(QChart* chart, QAbstractSeries* series, QValueAxis* x, QValueAxis* y)
{
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

}  // namespace

// Axes come first, then the bars, then the points with their intervals. Both kinds of series raise
// the running maximum, so the value axis gets its range only at the end.
QChart* MakeStateChart(const StateChartData& data, const QFont& font, char decimalSeparator)
{
    QChart* chart = NewStyledChart(font, decimalSeparator);
    chart->setTitleFont(font);

    const int states = static_cast<int>(data.theory.size());
    auto* stateAxis = new QValueAxis(chart);
    stateAxis->setTitleText(QStringLiteral("Число занятых каналов k"));
    stateAxis->setLabelFormat(QStringLiteral("%.0f"));
    // Half a unit is left on either side so that the outer bars fit whole: four states, 0 to 3,
    // give -0.5 to 3.5.
    stateAxis->setRange(-0.5, states - 0.5);
    stateAxis->setTickType(QValueAxis::TicksDynamic);
    stateAxis->setTickAnchor(0);
    // The division rounds up: 20 states give a step of 1, 21 give 40 / 20 = 2. The lower bound of
    // 1 keeps the step positive when there are no states. Anchored at 0, the ticks fall on whole k
    // although the range starts at -0.5.
    stateAxis->setTickInterval(std::max(1, (states + 19) / 20));  // at most about twenty
    stateAxis->setMinorTickCount(0);
    auto* shareAxis = new QValueAxis(chart);
    shareAxis->setTitleText(QStringLiteral("Вероятность состояния p_k"));
    shareAxis->setLabelFormat(QStringLiteral("%.2f"));
    for (QValueAxis* axis : {stateAxis, shareAxis}) {
        axis->setTitleFont(font);
        axis->setLabelsFont(font);
    }
    chart->addAxis(stateAxis, Qt::AlignBottom);
    chart->addAxis(shareAxis, Qt::AlignLeft);

    double highest = 0;
    auto* theory = new QBarSet(QStringLiteral("Теория, установившийся режим"));
    theory->setColor(kTheoryFill);
    theory->setBorderColor(kTheoryColour);
    for (double p : data.theory) {
        theory->append(p);
        highest = std::max(highest, p);
    }
    auto* bars = new QBarSeries(chart);
    bars->append(theory);
    bars->setBarWidth(0.6);
    Attach(chart, bars, stateAxis, shareAxis);

    if (!data.shares.empty()) {
        auto* points = new QScatterSeries(chart);
        points->setName(QStringLiteral("Оценка по прогонам и 95 % интервал"));
        points->setMarkerSize(8);
        points->setColor(kSimulationColour);
        points->setBorderColor(kSimulationColour);
        Attach(chart, points, stateAxis, shareAxis);
        for (std::size_t k = 0; k < data.shares.size(); ++k) {
            const double x = static_cast<double>(k);
            const RatioEstimate& share = data.shares[k];
            points->append(x, share.estimate);
            const double low = share.ci95.low, high = share.ci95.high;
            highest = std::max({highest, share.estimate, high});
            // An interval without width gets no line; its point alone is shown.
            if (high <= low)
                continue;
            // One line: the lower end, up the bar, the upper end.
            auto* bar = new QLineSeries(chart);
            // The pen runs along the lower end, back to the middle, up to the upper end's height,
            // then out to its left and across, so one series draws all three strokes.
            bar->append({QPointF(x - kBarEndHalfWidth, low), QPointF(x + kBarEndHalfWidth, low),
                         QPointF(x, low), QPointF(x, high), QPointF(x - kBarEndHalfWidth, high),
                         QPointF(x + kBarEndHalfWidth, high)});
            bar->setPen(QPen(kSimulationColour, 1.5));
            Attach(chart, bar, stateAxis, shareAxis);
            // The legend has a marker for the series only once it is on the chart, so hiding it
            // must follow Attach.
            for (QLegendMarker* marker : chart->legend()->markers(bar))
                marker->setVisible(false);
        }
    }

    // The next tenth above the highest bar or interval, never the empty range.
    const double top =
        std::min(1.0, std::max(kValueStep, std::ceil(highest / kValueStep - 1e-9) * kValueStep));
    // A highest value of 0.34 gives ceil(3.4) tenths, so 0.4. The 1e-9 keeps a value that rounding
    // lifted a hair above 0.3 from reaching 0.4. All zeros give 0.1, and an interval reaching past
    // 1 is cut at 1.
    shareAxis->setRange(0, top);
    // One tick per tenth plus the one at zero: a top of 0.4 gives 5. Rounding matters, since the
    // quotient may fall just short of a whole number and a plain cast would lose a tick.
    shareAxis->setTickCount(static_cast<int>(std::lround(top / kValueStep)) + 1);
    return chart;
}
