// Mean, sample standard deviation and 95 % confidence interval of values given in a fixed order.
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

// Student's t quantile: the t below which the given probability lies, for degrees of freedom
// >= 1; outside that, or for a probability outside (0, 1): std::invalid_argument.
double StudentQuantile(double probability, std::int64_t degreesOfFreedom);
