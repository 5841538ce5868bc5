// The ratio of sums: worked by hand, clipped only for a share, and the samples it refuses.
#include <gtest/gtest.h>

#include <cmath>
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

TEST(RatioEstimateTest, SamplesRefused)
{
    const std::vector<double> none, two = {1, 2}, three = {1, 2, 3}, zeros = {0, 0};
    EXPECT_THROW(RatioOfSums(none, none, true), std::invalid_argument);
    EXPECT_THROW(RatioOfSums(two, three, true), std::invalid_argument);
    EXPECT_THROW(RatioOfSums(two, zeros, true), std::invalid_argument);
}

}  // namespace
