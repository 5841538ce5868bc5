// The chart of the states of the busy channels: p_0 ... p_N of the truncated Poisson law as
// bars, and the shares of the observed time with k channels busy, pooled over runs, as points
// with their 95 % intervals.
#pragma once

#include <QFont>
#include <span>

#include "RatioEstimate.h"

class QChart;

struct StateChartData {
    std::span<const double> theory;         // p_0 ... p_N, the steady state
    std::span<const RatioEstimate> shares;  // the same states from the runs; empty before them
};

// A new chart (its caller, or the view it is set on, owns it) in the analysis window's style:
// the font given, numbers with the decimal separator, the plot white, the legend below.
// Bars and points of a state stand over k on a numbered axis; the value axis reaches the next
// tenth above the highest bar or interval.
QChart* MakeStateChart(const StateChartData& data, const QFont& font, char decimalSeparator);
