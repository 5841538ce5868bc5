// The ratio of sums and its delta-method interval, summed in the order given.
#include "RatioEstimate.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

RatioEstimate RatioOfSums(std::span<const double> x, std::span<const double> y, bool share)
{
    if (x.size() != y.size() || x.empty())
        throw std::invalid_argument("RatioOfSums: no runs, or x and y of different sizes");
    double sumX = 0, sumY = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sumX += x[i];
        sumY += y[i];
    }
    if (!(sumY > 0))
        throw std::invalid_argument("RatioOfSums: the sum of y is not above 0");
    RatioEstimate ratio;
    ratio.estimate = sumX / sumY;
    const auto runs = static_cast<double>(x.size());
    double halfWidth = 0;
    if (x.size() > 1) {
        double squares = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double residual = x[i] - ratio.estimate * y[i];
            squares += residual * residual;
        }
        ratio.stderror = std::sqrt(squares / (runs - 1)) / (sumY / runs * std::sqrt(runs));
        halfWidth = StudentQuantile(0.975, static_cast<std::int64_t>(x.size()) - 1) *
                    ratio.stderror;
    }
    ratio.ci95 = {ratio.estimate - halfWidth, ratio.estimate + halfWidth};
    if (share)
        ratio.ci95 = {std::max(0.0, ratio.ci95.low), std::min(1.0, ratio.ci95.high)};
    return ratio;
}
