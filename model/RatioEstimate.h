// A ratio of sums over runs, R = sum x_i / sum y_i, with the delta method's standard error and
// Student's t interval: the consistent estimate of a share (refusals over arrivals, time in a
// state over time observed) where the mean of the runs' own ratios is not.
#pragma once

#include <span>

#include "Statistics.h"

struct RatioEstimate {
    double estimate = 0;
    double stderror = 0;      // 0 with fewer than two runs
    ConfidenceInterval ci95;  // estimate -+ t * stderror, clipped to `bounds` when given
};

// se = sqrt(sum (x_i - R y_i)^2 / (K - 1)) / (mean y * sqrt K), t Student's quantile 0.975 for
// K - 1 degrees of freedom. x and y of the same size K >= 1 and sum y > 0 (else
// std::invalid_argument). The interval of a probability is clipped to [0, 1] (`share`).
RatioEstimate RatioOfSums(std::span<const double> x, std::span<const double> y, bool share);
