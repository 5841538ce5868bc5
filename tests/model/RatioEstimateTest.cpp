// The ratio of sums: worked by hand, clipped only for a share, and the samples it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "RatioEstimate.h"

namespace {

TEST(RatioEstimateTest, WorkedByHand)
{
    // R = 12 / 20; residuals -0.2, -2.8, 3: se = sqrt(16.88 / 2) / (20 / 3 * sqrt 3).
    const std::vector<double> x = {1, 2, 9}, y = {2, 8, 10};
    const double se = std::sqrt(16.88 / 2) / (20.0 / 3 * std::sqrt(3.0));
    const RatioEstimate plain = RatioOfSums(x, y, false);
    EXPECT_DOUBLE_EQ(plain.estimate, 0.6);
    EXPECT_DOUBLE_EQ(plain.stderror, se);
    EXPECT_NEAR(plain.ci95.low, 0.6 - 4.302653 * se, 1e-6);  // below 0: not a share
    EXPECT_NEAR(plain.ci95.high, 0.6 + 4.302653 * se, 1e-6);
    const RatioEstimate share = RatioOfSums(x, y, true);
    EXPECT_EQ(share.ci95.low, 0);
    EXPECT_EQ(share.ci95.high, 1);

    // One run: the estimate alone.
    const RatioEstimate one = RatioOfSums(std::vector<double>{3}, std::vector<double>{4}, true);
    EXPECT_EQ(one.estimate, 0.75);
    EXPECT_EQ(one.stderror, 0);
    EXPECT_EQ(one.ci95.low, 0.75);
    EXPECT_EQ(one.ci95.high, 0.75);
}

// Told one at a time, the runs give the estimate of the two passes over them: also for long
// runs whose times are large beside their spread, where raw sums of squares would cancel.
TEST(RatioEstimateTest, OneRunAtATimeAgreesWithTwoPasses)
{
    struct Case {
        const char* name;
        int runs;
        double length;  // the runs' observed time, about
        double spread;  // its relative spread
        double share;
    };
    const Case cases[] = {
        {"short", 50, 10, 0.3, 0.35},
        {"long", 2000, 1e5, 1e-4, 0.02},
        {"rare", 200, 30, 0.5, 1e-4},
        {"two runs", 2, 5, 0.1, 0.5},
    };
    std::mt19937_64 engine(424242);
    for (const auto& c : cases) {
        std::normal_distribution<double> noise(0, 1);
        std::vector<double> x, y;
        RatioAccumulator accumulator;
        for (int i = 0; i < c.runs; ++i) {
            const double length = c.length * (1 + c.spread * noise(engine));
            const double part = length * std::max(0.0, c.share * (1 + 0.2 * noise(engine)));
            x.push_back(part);
            y.push_back(length);
            accumulator.Add(part, length);
        }
        SCOPED_TRACE(c.name);
        const RatioEstimate passes = RatioOfSums(x, y, true);
        const RatioEstimate streamed = accumulator.Estimate(true);
        EXPECT_EQ(accumulator.Count(), c.runs);
        EXPECT_NEAR(streamed.estimate, passes.estimate, 1e-14 * passes.estimate);
        EXPECT_NEAR(streamed.stderror, passes.stderror, 1e-9 * passes.stderror);
        EXPECT_NEAR(streamed.ci95.low, passes.ci95.low, 1e-9 * passes.stderror + 1e-300);
        EXPECT_NEAR(streamed.ci95.high, passes.ci95.high, 1e-9 * passes.stderror);
        // In rounds, each summed about its first run without a division, merged in order:
        // how replications fold the shares of the states, whatever the threads.
        for (const int round : {100, 7, 1}) {
            RatioAccumulator merged;
            for (int first = 0; first < c.runs; first += round) {
                ShiftedRatioSums sums;
                for (int i = first; i < std::min(c.runs, first + round); ++i)
                    sums.Add(x[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(i)]);
                merged.Merge(sums.Accumulator());
            }
            const RatioEstimate folded = merged.Estimate(true);
            EXPECT_EQ(merged.Count(), c.runs) << round;
            EXPECT_NEAR(folded.estimate, passes.estimate, 1e-13 * passes.estimate) << round;
            EXPECT_NEAR(folded.stderror, passes.stderror, 1e-9 * passes.stderror) << round;
        }
    }
    EXPECT_THROW(RatioAccumulator().Estimate(true), std::invalid_argument);
    EXPECT_EQ(ShiftedRatioSums().Accumulator().Count(), 0);
}

TEST(RatioEstimateTest, SamplesRefused)
{
    const std::vector<double> none, two = {1, 2}, three = {1, 2, 3}, zeros = {0, 0};
    EXPECT_THROW(RatioOfSums(none, none, true), std::invalid_argument);
    EXPECT_THROW(RatioOfSums(two, three, true), std::invalid_argument);
    EXPECT_THROW(RatioOfSums(two, zeros, true), std::invalid_argument);
}

}  // namespace
