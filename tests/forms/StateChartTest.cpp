// The state chart: the law's bars and the runs' points and intervals as given, the axes that
// hold them all, and the intervals kept out of the legend.
#include <gtest/gtest.h>

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <memory>
#include <vector>

#include "StateChart.h"

namespace {

TEST(StateChartTest, BarsPointsAndIntervalsAsGiven)
{
    const std::vector<double> law = {0.2, 0.4, 0.4};  // N = 2, rho = 2
    const std::vector<RatioEstimate> shares = {
        {0.21, 0.01, {0.19, 0.23}}, {0.39, 0.01, {0.37, 0.41}}, {0.40, 0.02, {0.36, 0.44}}};
    const std::unique_ptr<QChart> chart(MakeStateChart({law, shares}, QFont(), ','));

    std::vector<QBarSeries*> bars;
    std::vector<QScatterSeries*> points;
    std::vector<QLineSeries*> intervals;
    for (QAbstractSeries* series : chart->series()) {
        if (auto* b = qobject_cast<QBarSeries*>(series))
            bars.push_back(b);
        else if (auto* s = qobject_cast<QScatterSeries*>(series))
            points.push_back(s);
        else if (auto* l = qobject_cast<QLineSeries*>(series))
            intervals.push_back(l);
    }
    ASSERT_EQ(bars.size(), 1u);
    ASSERT_EQ(bars[0]->barSets().size(), 1);
    const QBarSet* theory = bars[0]->barSets()[0];
    ASSERT_EQ(theory->count(), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(theory->at(k), law[static_cast<std::size_t>(k)]);
    EXPECT_EQ(theory->label(), QStringLiteral("Теория, установившийся режим"));

    ASSERT_EQ(points.size(), 1u);
    ASSERT_EQ(points[0]->count(), 3);
    ASSERT_EQ(intervals.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const RatioEstimate& share = shares[static_cast<std::size_t>(k)];
        QLineSeries* interval = intervals[static_cast<std::size_t>(k)];
        EXPECT_EQ(points[0]->at(k), QPointF(k, share.estimate));
        // The bar runs from the lower end to the upper one over k.
        const QList<QPointF> bar = interval->points();
        EXPECT_EQ(bar[2], QPointF(k, share.ci95.low));
        EXPECT_EQ(bar[3], QPointF(k, share.ci95.high));
        for (QLegendMarker* marker : chart->legend()->markers(interval))
            EXPECT_FALSE(marker->isVisible());
    }

    const auto axes = chart->axes();
    ASSERT_EQ(axes.size(), 2);
    const auto* states = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).front());
    const auto* values = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).front());
    EXPECT_EQ(states->min(), -0.5);
    EXPECT_EQ(states->max(), 2.5);
    EXPECT_EQ(values->min(), 0);
    EXPECT_DOUBLE_EQ(values->max(), 0.5);  // the tenth above the interval's 0.44
}

TEST(StateChartTest, BeforeTheRunsAndAtTheEdges)
{
    // Before the runs: the bars alone.
    const std::vector<double> law = {1.0 / 3, 2.0 / 3};
    const std::unique_ptr<QChart> bare(MakeStateChart({law, {}}, QFont(), '.'));
    EXPECT_EQ(bare->series().size(), 1);
    EXPECT_DOUBLE_EQ(qobject_cast<QValueAxis*>(bare->axes(Qt::Vertical).front())->max(), 0.7);

    // An interval of no width draws no bar; the axis stops at 1.
    const std::vector<double> sure = {0, 1};
    const std::vector<RatioEstimate> shares = {{0, 0, {0, 0}}, {1, 0, {1, 1}}};
    const std::unique_ptr<QChart> chart(MakeStateChart({sure, shares}, QFont(), ','));
    EXPECT_EQ(chart->series().size(), 2);  // bars and points
    EXPECT_EQ(qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).front())->max(), 1);
}

}  // namespace
