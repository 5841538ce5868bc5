// Sample statistics by two passes of compensated sums, and the t quantile from Boost.Math.
#include "Statistics.h"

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
