// A ratio of sums over runs, R = sum x_i / sum y_i, with the delta method's standard error and
// Student's t interval: the consistent estimate of a share (refusals over arrivals, time in a
// state over time observed) where the mean of the runs' own ratios is not.
#pragma once

#include <cstdint>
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

// The same estimate from the runs told one at a time, in constant room: the means and the
// centred second moments of x and y by Welford's updates, from which
// sum (x_i - R y_i)^2 = Cxx - 2 R Cxy + R^2 Cyy (R = mean x / mean y). Agrees with RatioOfSums
// to about 1e-12 of the standard error; for a million runs where keeping them would not do.
class RatioAccumulator {
public:
    void Add(double x, double y);
    // The runs of `other` told after these (Chan's pairwise update of the centred moments):
    // folded in a fixed order, the same runs give the same bits however they were split.
    void Merge(const RatioAccumulator& other);
    std::int64_t Count() const { return count_; }
    // Count() >= 1 and mean y > 0, else std::invalid_argument.
    RatioEstimate Estimate(bool share) const;

    // From the count, the means and the centred second moments (ShiftedRatioSums).
    static RatioAccumulator FromMoments(std::int64_t count, double meanX, double meanY, double xx,
                                        double xy, double yy);
    // From the sums of a few runs' differences from the first run's x0 and y0 (d = x - x0,
    // e = y - y0): sum d, sum e, sum d^2, sum d e, sum e^2. None with no run.
    static RatioAccumulator FromShiftedSums(std::int64_t count, double x0, double y0, double dx,
                                            double dy, double xx, double xy, double yy);

private:
    std::int64_t count_ = 0;
    double meanX_ = 0;
    double meanY_ = 0;
    double xx_ = 0;  // sum (x - mean x)^2
    double xy_ = 0;  // sum (x - mean x) (y - mean y)
    double yy_ = 0;  // sum (y - mean y)^2
};

// A few runs (a round of them) told one at a time without a division: the sums of the
// differences from the first run (the shifted data, which keeps the squares from cancelling as
// raw sums would), made into a RatioAccumulator at the end.
class ShiftedRatioSums {
public:
    void Add(double x, double y)
    {
        if (count_ == 0) {
            x0_ = x;
            y0_ = y;
        }
        ++count_;
        const double dx = x - x0_;
        const double dy = y - y0_;
        dx_ += dx;
        dy_ += dy;
        xx_ += dx * dx;
        xy_ += dx * dy;
        yy_ += dy * dy;
    }
    std::int64_t Count() const { return count_; }
    RatioAccumulator Accumulator() const;

private:
    std::int64_t count_ = 0;
    double x0_ = 0, y0_ = 0;
    double dx_ = 0, dy_ = 0, xx_ = 0, xy_ = 0, yy_ = 0;
};
