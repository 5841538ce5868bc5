// The ratio of sums and its delta-method interval, summed in the order given.
#include "RatioEstimate.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// The estimate from its standard error: t * se either side, clipped for a share.
RatioEstimate WithInterval(double estimate, double stderror, std::int64_t runs, bool share)
{
    RatioEstimate ratio{estimate, stderror, {estimate, estimate}};
    // One run shows no spread and would leave Student's t with 0 degrees of freedom, so the
    // interval stays the single point of the estimate.
    if (runs > 1) {
        const double halfWidth = StudentQuantile(0.975, runs - 1) * stderror;
        ratio.ci95 = {estimate - halfWidth, estimate + halfWidth};
    }
    // Only the interval is clipped: 0.02 with a half width of 0.05 gives 0 to 0.07, while stderror
    // keeps its full size.
    if (share)
        ratio.ci95 = {std::max(0.0, ratio.ci95.low), std::min(1.0, ratio.ci95.high)};
    return ratio;
}

}  // namespace

RatioEstimate RatioOfSums(std::span<const double> x, std::span<const double> y, bool share)
{
    if (x.size() != y.size() || x.empty())
        throw std::invalid_argument("RatioOfSums: no runs, or x and y of different sizes");
    double sumX = 0, sumY = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sumX += x[i];
        sumY += y[i];
    }
    // Written as a negation so that a NaN sum is refused too.
    if (!(sumY > 0))
        throw std::invalid_argument("RatioOfSums: the sum of y is not above 0");
    const double estimate = sumX / sumY;
    const auto runs = static_cast<double>(x.size());
    double stderror = 0;
    if (x.size() > 1) {
        double squares = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            // The residuals add up to zero by the choice of estimate, so no mean is subtracted.
            // For x = 1, 3 and y = 2, 2 the estimate is 1, the residuals are -1 and 1, and
            // stderror is sqrt(2 / 1) / (2 * sqrt 2) = 0.5.
            const double residual = x[i] - estimate * y[i];
            squares += residual * residual;
        }
        stderror = std::sqrt(squares / (runs - 1)) / (sumY / runs * std::sqrt(runs));
    }
    return WithInterval(estimate, stderror, static_cast<std::int64_t>(x.size()), share);
}

void RatioAccumulator::Add(double x, double y)
{
    ++count_;
    const double n = static_cast<double>(count_);
    // Both differences are taken from the old means, before these move.
    const double dx = x - meanX_;
    const double dy = y - meanY_;
    meanX_ += dx / n;
    meanY_ += dy / n;
    // One factor uses the old mean and the other the new one. With x = 1, then 3, dx is 2 and the
    // mean becomes 2, so 2 * 1 = 2 is added, the exact sum of squares about 2.
    xx_ += dx * (x - meanX_);
    xy_ += dx * (y - meanY_);
    yy_ += dy * (y - meanY_);
}

void RatioAccumulator::Merge(const RatioAccumulator& other)
{
    // Leaving here also keeps two empty sides from dividing by a total of 0.
    if (other.count_ == 0)
        return;
    if (count_ == 0) {
        *this = other;
        return;
    }
    const double before = static_cast<double>(count_);
    const double added = static_cast<double>(other.count_);
    const double total = before + added;
    const double dx = other.meanX_ - meanX_;
    const double dy = other.meanY_ - meanY_;
    // Single runs at 1 and 3 give dx = 2 and weight 0.5, so xx_ gains 4 * 0.5 = 2.
    const double weight = before * added / total;
    meanX_ += dx * (added / total);
    meanY_ += dy * (added / total);
    xx_ += other.xx_ + dx * dx * weight;
    xy_ += other.xy_ + dx * dy * weight;
    yy_ += other.yy_ + dy * dy * weight;
    count_ += other.count_;
}

RatioEstimate RatioAccumulator::Estimate(bool share) const
{
    if (count_ < 1 || !(meanY_ > 0))
        throw std::invalid_argument("RatioAccumulator: no runs, or the mean of y not above 0");
    const double estimate = meanX_ / meanY_;
    double stderror = 0;
    if (count_ > 1) {
        // The centred moments: sum (x - R y)^2 with the means taken out, since mean x = R mean y.
        const double squares = std::max(0.0, xx_ - 2 * estimate * xy_ + estimate * estimate * yy_);
        const double n = static_cast<double>(count_);
        stderror = std::sqrt(squares / (n - 1)) / (meanY_ * std::sqrt(n));
    }
    return WithInterval(estimate, stderror, count_, share);
}

RatioAccumulator RatioAccumulator::FromMoments(std::int64_t count, double meanX, double meanY,
                                               double xx, double xy, double yy)
{
    RatioAccumulator accumulator;
    accumulator.count_ = count;
    accumulator.meanX_ = meanX;
    accumulator.meanY_ = meanY;
    // Rounding in a caller's subtraction can leave a sum of squares just below 0; xy may rightly
    // be negative and is kept.
    accumulator.xx_ = std::max(0.0, xx);
    accumulator.xy_ = xy;
    accumulator.yy_ = std::max(0.0, yy);
    return accumulator;
}

RatioAccumulator RatioAccumulator::FromShiftedSums(std::int64_t count, double x0, double y0,
                                                   double dx, double dy, double xx, double xy,
                                                   double yy)
{
    if (count == 0)
        return {};
    const double n = static_cast<double>(count);
    const double mx = dx / n;
    const double my = dy / n;
    // Moves the sums from the first run to the mean: differences 0 and 2 give dx = 2, mx = 1 and
    // xx = 4 - 2 * 1 = 2.
    return FromMoments(count, x0 + mx, y0 + my, xx - dx * mx, xy - dx * my, yy - dy * my);
}

RatioAccumulator ShiftedRatioSums::Accumulator() const
{
    return RatioAccumulator::FromShiftedSums(count_, x0_, y0_, dx_, dy_, xx_, xy_, yy_);
}
