// Sample statistics: Student's quantile against the tables, samples worked by hand, the small
// samples that give no interval, sums that keep their digits, ratios of sums and Wilson.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Statistics.h"

namespace {

TEST(StatisticsTest, StudentQuantileMatchesTheTables)
{
    struct Case {
        std::int64_t degreesOfFreedom;
        double t;  // the 0.975 quantile to four decimals
    };
    const Case cases[] = {
        {1, 12.7062}, {2, 4.3027},   {4, 2.7764},       {9, 2.2622},
        {30, 2.0423}, {199, 1.9720}, {1000000, 1.9600},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(StudentQuantile(0.975, c.degreesOfFreedom), c.t, 5e-5) << c.degreesOfFreedom;
    EXPECT_NEAR(StudentQuantile(0.5, 7), 0, 1e-15);
    EXPECT_NEAR(StudentQuantile(0.025, 9), -2.2622, 5e-5);
    EXPECT_THROW(StudentQuantile(0.975, 0), std::invalid_argument);
    EXPECT_THROW(StudentQuantile(1.0, 5), std::invalid_argument);
    EXPECT_THROW(StudentQuantile(0.0, 5), std::invalid_argument);
}

// The quantiles kept per thread: asked in turns that pass the few places kept, each must be
// the double that a thread asking for the first time gets.
TEST(StatisticsTest, StudentQuantileKeptGivesTheSameBits)
{
    struct Ask {
        double probability;
        std::int64_t degreesOfFreedom;
    };
    const std::vector<Ask> asks = {{0.975, 1999}, {0.975, 7},    {0.025, 1999}, {0.975, 1999},
                                   {0.9, 3},      {0.975, 199},  {0.975, 7},    {0.5, 12},
                                   {0.975, 1},    {0.975, 1999}, {0.9, 3},      {0.975, 2}};
    std::vector<double> fresh;
    for (const Ask& ask : asks) {
        double value = 0;
        std::thread([&] { value = StudentQuantile(ask.probability, ask.degreesOfFreedom); }).join();
        fresh.push_back(value);
    }
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < asks.size(); ++i)
            EXPECT_EQ(StudentQuantile(asks[i].probability, asks[i].degreesOfFreedom), fresh[i])
                << asks[i].probability << " " << asks[i].degreesOfFreedom;
    EXPECT_THROW(StudentQuantile(0.975, 0), std::invalid_argument);
}

TEST(StatisticsTest, SamplesWorkedByHand)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        double mean;
        double stddev;
        double halfWidth;  // t * stddev / sqrt(K)
    };
    const Case cases[] = {
        // sd = sqrt(1/2), half-width = 12.7062 * sqrt(1/2) / sqrt(2) = 12.7062 / 2.
        {"two", {0, 1}, 0.5, std::sqrt(0.5), 12.7062047 / 2},
        // squares 4 + 1 + 0 + 1 + 4 = 10, sd = sqrt(10 / 4); 2.7764451 * sqrt(1/2).
        {"five", {1, 2, 3, 4, 5}, 3, std::sqrt(2.5), 1.9632432},
        // squares 9 + 1 + 1 + 1 + 0 + 0 + 4 + 16 = 32, sd = sqrt(32 / 7); 2.3646243 * sd / sqrt 8.
        {"eight", {2, 4, 4, 4, 5, 5, 7, 9}, 5, std::sqrt(32.0 / 7), 1.7874879},
        {"same", {0.25, 0.25, 0.25}, 0.25, 0, 0},
    };
    for (const auto& c : cases) {
        const SampleStatistics s = Summarise(c.values);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.count, static_cast<std::int64_t>(c.values.size()));
        ASSERT_TRUE(s.mean && s.stddev && s.ci95);
        EXPECT_DOUBLE_EQ(*s.mean, c.mean);
        EXPECT_DOUBLE_EQ(*s.stddev, c.stddev);
        EXPECT_NEAR(s.ci95->low, c.mean - c.halfWidth, 1e-6);
        EXPECT_NEAR(s.ci95->high, c.mean + c.halfWidth, 1e-6);
    }
}

// One value gives its mean and nothing else, none gives nothing: absent, not a zero or a NAN
// that a table could show as a figure.
TEST(StatisticsTest, FewerThanTwoValuesGiveNoSpreadNorInterval)
{
    const SampleStatistics none = Summarise({});
    EXPECT_EQ(none.count, 0);
    EXPECT_FALSE(none.mean);
    EXPECT_FALSE(none.stddev);
    EXPECT_FALSE(none.ci95);

    const std::vector<double> one = {0.375};
    const SampleStatistics single = Summarise(one);
    EXPECT_EQ(single.count, 1);
    ASSERT_TRUE(single.mean);
    EXPECT_EQ(*single.mean, 0.375);
    EXPECT_FALSE(single.stddev);
    EXPECT_FALSE(single.ci95);
}

TEST(StatisticsTest, SumsKeepTheirDigits)
{
    // A plain running sum of a million 0.1 comes to 100000.0000013; the compensated one to the
    // double nearest the exact sum, so the mean is 0.1 itself.
    const std::vector<double> tenths(1000000, 0.1);
    EXPECT_EQ(*Summarise(tenths).mean, 0.1);
    EXPECT_EQ(*Summarise(tenths).stddev, 0);

    // Large values close together: the mean of the squares minus the square of the mean would
    // leave nothing of a spread of 1.
    const std::vector<double> close = {1e9 + 1, 1e9 + 2, 1e9 + 3};
    const SampleStatistics s = Summarise(close);
    EXPECT_EQ(*s.mean, 1e9 + 2);
    EXPECT_EQ(*s.stddev, 1);
}

// Ratios of sums: x = (1, 2, 3), y = (2, 2, 4): R = 6/8; residuals 1 - 1.5, 2 - 1.5, 3 - 3.
TEST(StatisticsTest, RatiosOfSumsWithTheirDeltaMethodError)
{
    const std::vector<double> x = {1, 2, 3};
    const std::vector<double> y = {2, 2, 4};
    const RatioStatistics r = EstimateRatio(x, y);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.estimate, 0.75);
    const double se = std::sqrt((0.25 + 0.25 + 0) / 2) / ((8.0 / 3) * std::sqrt(3.0));
    EXPECT_NEAR(*r.standardError, se, 1e-16);
    EXPECT_NEAR(r.ci95->low, 0.75 - 4.30265273 * se, 1e-8);
    EXPECT_FALSE(r.fewEvents);
    // One pair: the estimate alone; a zero denominator: nothing.
    EXPECT_EQ(EstimateRatio(std::vector<double>{1}, std::vector<double>{4}).estimate, 0.25);
    EXPECT_FALSE(EstimateRatio(std::vector<double>{1}, std::vector<double>{4}).ci95);
    EXPECT_FALSE(EstimateRatio(std::vector<double>{0, 0}, std::vector<double>{0, 0}).estimate);
    EXPECT_THROW(EstimateRatio(x, std::vector<double>{1}), std::invalid_argument);
    // Pairs all on the line x = R y have no error.
    EXPECT_EQ(
        EstimateRatio(std::vector<double>{1, 2, 4}, std::vector<double>{2, 4, 8}).standardError,
        0.0);
}

TEST(StatisticsTest, WilsonIntervalsOfProportions)
{
    const struct {
        std::int64_t successes, trials;
        double low, high;
    } cases[] = {
        {0, 10, 0, 0.2775328},
        {5, 10, 0.23659309, 0.76340691},
        {10, 10, 0.7224672, 1},
        {1, 1000, 0.00017655, 0.00564256},
    };
    for (const auto& c : cases) {
        const auto interval = WilsonInterval(c.successes, c.trials);
        ASSERT_TRUE(interval);
        EXPECT_NEAR(interval->low, c.low, 1e-7) << c.successes << "/" << c.trials;
        EXPECT_NEAR(interval->high, c.high, 1e-7) << c.successes << "/" << c.trials;
    }
    EXPECT_FALSE(WilsonInterval(0, 0));
    EXPECT_EQ(ClipToProbability({-0.1, 1.2}).low, 0);
    EXPECT_EQ(ClipToProbability({-0.1, 1.2}).high, 1);
}

}  // namespace
