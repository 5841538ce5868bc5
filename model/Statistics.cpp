// Sample statistics by two passes of compensated sums, and the t quantile from Boost.Math.
#include "Statistics.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <boost/math/distributions/students_t.hpp>

namespace {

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

}  // namespace

double StudentQuantile(double probability, std::int64_t degreesOfFreedom)
{
    if (degreesOfFreedom < 1)
        throw std::invalid_argument("StudentQuantile: fewer than 1 degree of freedom");
    if (!(probability > 0 && probability < 1))
        throw std::invalid_argument("StudentQuantile: the probability is outside (0, 1)");
    const boost::math::students_t_distribution<double> distribution(
        static_cast<double>(degreesOfFreedom));
    return boost::math::quantile(distribution, probability);
}

SampleStatistics Summarise(std::span<const double> values)
{
    SampleStatistics statistics;
    statistics.count = static_cast<std::int64_t>(values.size());
    if (values.empty())
        return statistics;

    CompensatedSum sum;
    for (double value : values)
        sum.Add(value);
    const double count = static_cast<double>(values.size());
    const double mean = sum.Value() / count;
    statistics.mean = mean;
    if (values.size() < 2)
        return statistics;

    // The squares of the deviations from the mean, not the mean of the squares: values far
    // from zero but close together (request counts, say) would lose their spread to
    // cancellation.
    CompensatedSum squares;
    for (double value : values)
        squares.Add((value - mean) * (value - mean));
    const double stddev = std::sqrt(squares.Value() / (count - 1));
    statistics.stddev = stddev;

    const double halfWidth =
        StudentQuantile(0.975, statistics.count - 1) * stddev / std::sqrt(count);
    statistics.ci95 = ConfidenceInterval{mean - halfWidth, mean + halfWidth};
    return statistics;
}

RatioStatistics EstimateRatio(std::span<const double> numerators,
                              std::span<const double> denominators)
{
    if (numerators.size() != denominators.size())
        throw std::invalid_argument("EstimateRatio: the sequences differ in length");
    RatioStatistics statistics;
    statistics.count = static_cast<std::int64_t>(numerators.size());
    CompensatedSum x;
    CompensatedSum y;
    for (std::size_t i = 0; i < numerators.size(); ++i) {
        x.Add(numerators[i]);
        y.Add(denominators[i]);
    }
    if (!(y.Value() != 0))
        return statistics;
    const double ratio = x.Value() / y.Value();
    statistics.estimate = ratio;
    if (statistics.count < 2)
        return statistics;

    // The residuals of the linearised ratio, summed in a second pass for the same reason as
    // the deviations of Summarise.
    CompensatedSum squares;
    for (std::size_t i = 0; i < numerators.size(); ++i) {
        const double residual = numerators[i] - ratio * denominators[i];
        squares.Add(residual * residual);
    }
    const double count = static_cast<double>(statistics.count);
    const double meanDenominator = y.Value() / count;
    const double se = std::sqrt(squares.Value() / (count - 1)) / (meanDenominator * std::sqrt(count));
    statistics.standardError = se;
    const double halfWidth = StudentQuantile(0.975, statistics.count - 1) * se;
    statistics.ci95 = ConfidenceInterval{ratio - halfWidth, ratio + halfWidth};
    return statistics;
}

ConfidenceInterval ClipToProbability(ConfidenceInterval interval)
{
    return {std::clamp(interval.low, 0.0, 1.0), std::clamp(interval.high, 0.0, 1.0)};
}

std::optional<ConfidenceInterval> WilsonInterval(std::int64_t successes, std::int64_t trials)
{
    if (trials <= 0)
        return std::nullopt;
    // z, the normal quantile 0.975.
    constexpr double z = 1.959963984540054;
    const double n = static_cast<double>(trials);
    const double p = static_cast<double>(successes) / n;
    const double z2 = z * z;
    const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
    const double half = z / (1 + z2 / n) * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n));
    return ClipToProbability({centre - half, centre + half});
}
