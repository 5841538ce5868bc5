// Mean, sample standard deviation and 95 % confidence interval of values given in a fixed order;
// ratios of sums with their delta-method errors; Wilson's interval of a proportion.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

struct ConfidenceInterval {
    double low = 0;
    double high = 0;
};

// What a sample tells. A figure that the sample cannot give is absent: the mean of no values,
// the spread and the interval of fewer than two.
struct SampleStatistics {
    std::int64_t count = 0;
    std::optional<double> mean;
    std::optional<double> stddev;  // with count - 1 in the denominator
    // mean -+ t * stddev / sqrt(count), t Student's quantile 0.975 for count - 1 degrees of
    // freedom.
    std::optional<ConfidenceInterval> ci95;
};

// The statistics of the values in the order given. Every sum runs through the values once in
// that order, so the same values in the same order give the same bits, whichever threads
// worked them out.
SampleStatistics Summarise(std::span<const double> values);

// A ratio of sums R = sum(x) / sum(y) over K' pairs (x_i, y_i), one pair per run: consistent
// where the mean of the per-run ratios x_i / y_i is not.
struct RatioStatistics {
    std::int64_t count = 0;               // K'
    std::optional<double> estimate;       // absent when sum(y) is 0
    // The delta method: sqrt(sum((x_i - R y_i)^2) / (K' - 1)) / (mean(y) sqrt(K')); absent
    // for fewer than two pairs.
    std::optional<double> standardError;
    std::optional<ConfidenceInterval> ci95;  // R -+ t se, t Student's 0.975 for K' - 1
    // Too few events entered the estimate for its interval to be trusted (set by the caller).
    bool fewEvents = false;
};

// The ratio of the sums of two equally long sequences, in the order given (the same bits for
// the same values in the same order). Different lengths: std::invalid_argument.
RatioStatistics EstimateRatio(std::span<const double> numerators,
                              std::span<const double> denominators);

// A probability's interval cut to [0, 1].
ConfidenceInterval ClipToProbability(ConfidenceInterval interval);

// Wilson's 95 % interval of a proportion of `successes` in `trials`; absent for no trials.
std::optional<ConfidenceInterval> WilsonInterval(std::int64_t successes, std::int64_t trials);

// Student's t quantile: the t below which the given probability lies, for degrees of freedom
// >= 1; outside that, or for a probability outside (0, 1): std::invalid_argument.
double StudentQuantile(double probability, std::int64_t degreesOfFreedom);
