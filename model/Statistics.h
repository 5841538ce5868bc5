// Mean, sample standard deviation and 95 % confidence interval of values given in a fixed order;
// ratios of sums with their delta-method errors; Wilson's interval of a proportion.
#pragma once

#include <cmath>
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

// A sum with Neumaier's compensation: a million values of a run's figures add up to within a
// rounding or two of the exact sum, where a plain sum drifts by up to a million roundings.
class CompensatedSum {
public:
    void Add(double value)
    {
        const double next = sum_ + value;
        // The low part that the addition lost, from whichever operand is the larger.
        if (std::fabs(sum_) >= std::fabs(value))
            compensation_ += (sum_ - next) + value;
        else
            compensation_ += (value - next) + sum_;
        sum_ = next;
    }
    double Value() const { return sum_ + compensation_; }

private:
    double sum_ = 0;
    double compensation_ = 0;
};

// The statistics of the values in the order given. Every sum runs through the values once in
// that order, so the same values in the same order give the same bits, whichever threads
// worked them out.
SampleStatistics Summarise(std::span<const double> values);

// The statistics of `count` values of mean `mean` whose squared deviations from it sum to
// `squares`.
SampleStatistics SampleFromSums(std::int64_t count, double mean, double squares);

// Summarise over values told by `values(add)`, which calls add(value) for each in order; it is
// called twice (the mean first, then the squares of the deviations from it, not the mean of
// the squares: values far from zero but close together would lose their spread).
template <class Values>
SampleStatistics SummariseOf(Values values)
{
    std::int64_t count = 0;
    CompensatedSum sum;
    values([&](double value) {
        ++count;
        sum.Add(value);
    });
    if (count == 0)
        return SampleFromSums(0, 0, 0);
    const double mean = sum.Value() / static_cast<double>(count);
    CompensatedSum squares;
    values([&](double value) { squares.Add((value - mean) * (value - mean)); });
    return SampleFromSums(count, mean, squares.Value());
}

// A ratio of sums R = sum(x) / sum(y) over K' pairs (x_i, y_i), one pair per run: consistent
// where the mean of the per-run ratios x_i / y_i is not.
struct RatioStatistics {
    std::int64_t count = 0;          // K'
    std::optional<double> estimate;  // absent when sum(y) is 0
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

// The ratio of `count` pairs from their sums and the sum of the squared residuals x - R y.
RatioStatistics RatioFromSums(std::int64_t count, double numerator, double denominator,
                              double squaredResiduals);

// EstimateRatio over pairs told by `pairs(add)`, which calls add(x, y) for each in order; it is
// called twice, the residuals summed in a second pass for the same reason as the deviations.
template <class Pairs>
RatioStatistics EstimateRatioOf(Pairs pairs)
{
    std::int64_t count = 0;
    CompensatedSum x;
    CompensatedSum y;
    pairs([&](double numerator, double denominator) {
        ++count;
        x.Add(numerator);
        y.Add(denominator);
    });
    if (!(y.Value() != 0) || count < 2)
        return RatioFromSums(count, x.Value(), y.Value(), 0);
    const double ratio = x.Value() / y.Value();
    CompensatedSum squares;
    pairs([&](double numerator, double denominator) {
        const double residual = numerator - ratio * denominator;
        squares.Add(residual * residual);
    });
    return RatioFromSums(count, x.Value(), y.Value(), squares.Value());
}

// A probability's interval cut to [0, 1].
ConfidenceInterval ClipToProbability(ConfidenceInterval interval);

// Wilson's 95 % interval of a proportion of `successes` in `trials`; absent for no trials.
std::optional<ConfidenceInterval> WilsonInterval(std::int64_t successes, std::int64_t trials);

// Student's t quantile: the t below which the given probability lies, for degrees of freedom
// >= 1; outside that, or for a probability outside (0, 1): std::invalid_argument.
double StudentQuantile(double probability, std::int64_t degreesOfFreedom);
