// Sample statistics by two passes of compensated sums, and the t quantile from Boost.Math
// (the last few kept).
#include "Statistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include <boost/math/distributions/students_t.hpp>

namespace {

// Turns sums into statistics. The header's templates SummariseOf and EstimateRatioOf walk the
// values twice and pass the totals to SampleFromSums or RatioFromSums, which fill in what the
// count allows and take their t factor from StudentQuantile. Summarise and EstimateRatio only feed
// spans to those templates, while WilsonInterval works from two counts and the normal quantile.
// The one state that outlives a call is StudentQuantile's small store, one per thread.
double StudentQuantileOfBoost(double probability, std::int64_t degreesOfFreedom)
{
    const boost::math::students_t_distribution<double> distribution(
        static_cast<double>(degreesOfFreedom));
    return boost::math::quantile(distribution, probability);
}

}  // namespace

double StudentQuantile(double probability, std::int64_t degreesOfFreedom)
{
    if (degreesOfFreedom < 1)
        throw std::invalid_argument("StudentQuantile: fewer than 1 degree of freedom");
    // The negated test also refuses NaN. As 0 never gets past it, the lookup below cannot match an
    // empty place.
    if (!(probability > 0 && probability < 1))
        throw std::invalid_argument("StudentQuantile: the probability is outside (0, 1)");
    // A job asks for the same quantile for every figure and state of a channel count (each
    // one some 8000 instructions of Boost), so the last few are kept, per thread: no lock, and
    // a kept value is the very double that Boost gives.
    struct Kept {
        double probability = 0;  // 0: an empty place
        std::int64_t degreesOfFreedom = 0;
        double quantile = 0;
    };
    constexpr std::size_t kKept = 4;
    thread_local std::array<Kept, kKept> kept;
    thread_local std::size_t next = 0;
    for (const Kept& entry : kept)
        if (entry.probability == probability && entry.degreesOfFreedom == degreesOfFreedom)
            return entry.quantile;
    const double quantile = StudentQuantileOfBoost(probability, degreesOfFreedom);
    kept[next] = {probability, degreesOfFreedom, quantile};
    // The places are refilled in turn, whether or not they were used lately: a fifth distinct pair
    // overwrites the first.
    next = (next + 1) % kKept;
    return quantile;
}

SampleStatistics Summarise(std::span<const double> values)
{
    return SummariseOf([&](auto add) {
        for (const double value : values)
            add(value);
    });
}

SampleStatistics SampleFromSums(std::int64_t count, double mean, double squares)
{
    SampleStatistics statistics;
    statistics.count = count;
    if (count < 1)
        return statistics;
    statistics.mean = mean;
    if (count < 2)
        return statistics;
    const double n = static_cast<double>(count);
    const double stddev = std::sqrt(squares / (n - 1));
    statistics.stddev = stddev;
    // Values 1, 2, 3 have mean 2 and squares 2, so stddev is 1; t for 2 degrees of freedom is
    // about 4.303, the half width 4.303 / sqrt(3) = 2.484.
    const double halfWidth = StudentQuantile(0.975, count - 1) * stddev / std::sqrt(n);
    statistics.ci95 = ConfidenceInterval{mean - halfWidth, mean + halfWidth};
    return statistics;
}

RatioStatistics EstimateRatio(std::span<const double> numerators,
                              std::span<const double> denominators)
{
    // Checked before the passes, since the loop below indexes both spans by the length of the
    // first.
    if (numerators.size() != denominators.size())
        throw std::invalid_argument("EstimateRatio: the sequences differ in length");
    return EstimateRatioOf([&](auto add) {
        for (std::size_t i = 0; i < numerators.size(); ++i)
            add(numerators[i], denominators[i]);
    });
}

// EstimateRatioOf passes 0 for the residuals when the denominators sum to 0 or there are fewer
// than two pairs; both cases return here before the residuals are read.
RatioStatistics RatioFromSums(std::int64_t count, double numerator, double denominator,
                              double squaredResiduals)
{
    RatioStatistics statistics;
    statistics.count = count;
    if (!(denominator != 0))
        return statistics;
    const double ratio = numerator / denominator;
    statistics.estimate = ratio;
    if (count < 2)
        return statistics;
    const double n = static_cast<double>(count);
    const double meanDenominator = denominator / n;
    // Pairs (1, 1) and (3, 1) give a ratio of 2, residuals -1 and 1 and a mean denominator of 1,
    // so se = sqrt(2 / 1) / (1 * sqrt(2)) = 1.
    const double se = std::sqrt(squaredResiduals / (n - 1)) / (meanDenominator * std::sqrt(n));
    statistics.standardError = se;
    const double halfWidth = StudentQuantile(0.975, count - 1) * se;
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
    // The caller keeps successes within 0 to trials, so that p is a proportion and the root below
    // is real.
    const double p = static_cast<double>(successes) / n;
    const double z2 = z * z;
    const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
    const double half = z / (1 + z2 / n) * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n));
    // For 0 of 10, centre and half are both about 0.139, so the low end is 0 up to rounding; the
    // clip keeps it from falling just below.
    return ClipToProbability({centre - half, centre + half});
}
