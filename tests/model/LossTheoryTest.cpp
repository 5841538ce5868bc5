// The law of the busy channels against its closed form and Erlang's B over the whole range of
// channels and loads, its mean against the busy channels, and each figure of the system.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "LossTheory.h"

namespace {

// p_k = (rho^k / k!) / sum, formed as written in long double, whose range holds rho^100 for
// every rho up to 1e40.
std::vector<long double> ClosedForm(int channels, long double load)
{
    std::vector<long double> terms(static_cast<std::size_t>(channels) + 1);
    long double term = 1;
    long double sum = 0;
    for (int k = 0; k <= channels; ++k) {
        if (k > 0)
            term *= load / k;
        terms[static_cast<std::size_t>(k)] = term;
        sum += term;
    }
    for (auto& t : terms)
        t /= sum;
    return terms;
}

TEST(LossTheoryTest, StatesWorkedByHand)
{
    struct Case {
        int channels;
        double load;
        std::vector<double> states;
    };
    const Case cases[] = {
        {1, 1, {0.5, 0.5}},
        {2, 1, {0.4, 0.4, 0.2}},                               // 1, 1, 1/2 over 5/2
        {2, 2, {0.2, 0.4, 0.4}},                               // 1, 2, 2 over 5
        {3, 0.5, {48.0 / 79, 24.0 / 79, 6.0 / 79, 1.0 / 79}},  // 1, 1/2, 1/8, 1/48
        {4, 0, {1, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const std::vector<double> states = StateProbabilities(c.channels, c.load);
        ASSERT_EQ(states.size(), c.states.size());
        for (std::size_t k = 0; k < states.size(); ++k)
            EXPECT_DOUBLE_EQ(states[k], c.states[k]) << c.channels << " " << c.load << " " << k;
    }
}

// Over every N to 100 and loads from light to far beyond N: the closed form at every k, a sum
// of 1, Erlang's B at N, and the mean busy channels as the law's mean.
TEST(LossTheoryTest, StatesAgreeWithTheClosedFormAndErlangsB)
{
    for (int channels = 1; channels <= 100; ++channels) {
        for (double load :
             {1e-6, 0.1, 0.5, 1.0, 2.5, 7.0, 20.0, 49.5, 99.0, 100.0, 150.0, 1e3, 1e6}) {
            SCOPED_TRACE(testing::Message() << channels << " " << load);
            const std::vector<double> states = StateProbabilities(channels, load);
            const std::vector<long double> expected = ClosedForm(channels, load);
            ASSERT_EQ(states.size(), expected.size());
            double sum = 0, mean = 0;
            for (std::size_t k = 0; k < states.size(); ++k) {
                const auto e = static_cast<double>(expected[k]);
                ASSERT_NEAR(states[k], e, 1e-13 * e + 1e-300) << k;
                sum += states[k];
                mean += static_cast<double>(k) * states[k];
            }
            EXPECT_NEAR(sum, 1, 1e-14);
            const double loss = ErlangLoss(channels, load);
            EXPECT_NEAR(states.back(), loss, 1e-12 * loss + 1e-300);
            const double busy = ErlangTheory(channels, 1, load).meanBusyChannels;
            EXPECT_NEAR(mean, busy, 1e-12 * busy + 1e-300);
        }
    }
}

TEST(LossTheoryTest, StatesAtTheEndsOfTheLoad)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    for (int channels : {1, 7, 100}) {
        const auto heavy = StateProbabilities(channels, kInf);
        EXPECT_EQ(heavy.back(), 1);
        EXPECT_EQ(std::accumulate(heavy.begin(), heavy.end(), 0.0), 1);
        for (double load : {1e300, std::numeric_limits<double>::max()}) {
            const auto states = StateProbabilities(channels, load);
            EXPECT_EQ(states.back(), 1) << channels;  // the rest is below the smallest double
            for (double p : states)
                EXPECT_TRUE(std::isfinite(p) && p >= 0);
        }
        EXPECT_EQ(StateProbabilities(channels, 0).front(), 1);
    }
    EXPECT_THROW(StateProbabilities(0, 1), std::invalid_argument);
    EXPECT_THROW(StateProbabilities(3, -1), std::invalid_argument);
    EXPECT_THROW(StateProbabilities(3, std::nan("")), std::invalid_argument);
}

TEST(LossTheoryTest, EveryFigureOfTheSystem)
{
    // λ = 1.5, μ = 0.5: ρ = 3, B(3, 3) = 4.5 / 13 (the README's analysis example).
    LossSystem random{3, 1.5, false, 0.5, 0};
    const double loss = 4.5 / 13;
    struct Case {
        Metric metric;
        double value;
    };
    const Case cases[] = {
        {Metric::RefusalProbability, loss},
        {Metric::RelativeThroughput, 1 - loss},
        {Metric::AbsoluteThroughput, 1.5 * (1 - loss)},
        {Metric::MeanBusyChannels, 3 * (1 - loss)},
        {Metric::LoadPerChannel, 1 - loss},  // k / N with N = ρ = 3
    };
    EXPECT_EQ(random.Load(), 3);
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TheoryMetric(random, c.metric), c.value) << MetricSymbol(c.metric);

    // A fixed time s = 2 at λ = 1.5 is the same load.
    LossSystem fixed{3, 1.5, true, 0, 2};
    EXPECT_EQ(fixed.Load(), 3);
    for (Metric metric : kMetrics)
        EXPECT_EQ(TheoryMetric(fixed, metric), TheoryMetric(random, metric));

    EXPECT_THROW(TheoryOf({3, -1, false, 0.5, 0}), std::invalid_argument);
    EXPECT_THROW(TheoryOf({3, 1, false, 0, 0}), std::invalid_argument);
    EXPECT_THROW(TheoryOf({3, 1, true, 0, -1}), std::invalid_argument);
    EXPECT_THROW(TheoryOf({0, 1, false, 1, 0}), std::invalid_argument);
}

TEST(LossTheoryTest, NamesOfTheMetrics)
{
    const char* symbols[] = {"P", "Q", "A", "k", "k/N"};
    const char* keys[] = {"refusal_probability", "relative_throughput", "absolute_throughput",
                          "mean_busy_channels", "load_per_channel"};
    for (std::size_t i = 0; i < kMetrics.size(); ++i) {
        EXPECT_EQ(MetricSymbol(kMetrics[i]), symbols[i]);
        EXPECT_EQ(MetricKey(kMetrics[i]), keys[i]);
    }
}

}  // namespace
