// Erlang's loss formula: hand-worked values, the closed form, the limits of the load and the
// order of the figures in the number of channels; the transient from one busy channel.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "Erlang.h"

namespace {

TEST(ErlangTest, HandWorkedValues)
{
    struct Case {
        int channels;
        double load;
        double loss;  // B(N, rho) as a fraction worked by hand
    };
    const Case cases[] = {
        {1, 1, 1.0 / 2},                      // 1 / (1 + 1)
        {2, 1, 1.0 / 5},                      // (1/2) / (2 + 1/2)
        {3, 1, 1.0 / 16},                     // (1/5) / (3 + 1/5)
        {1, 2, 2.0 / 3},    {2, 2, 2.0 / 5},  // (4/3) / (2 + 4/3)
        {3, 2, 4.0 / 19},                     // (4/5) / (3 + 4/5)
        {4, 2, 2.0 / 21},                     // (8/19) / (4 + 8/19)
        {2, 0.5, 1.0 / 13},                   // (1/6) / (2 + 1/6)
        {5, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ErlangLoss(c.channels, c.load), c.loss) << c.channels << " " << c.load;
        const TheoryFigures figures = ErlangTheory(c.channels, 3, c.load);
        EXPECT_EQ(figures.load, c.load);
        EXPECT_DOUBLE_EQ(figures.refusalProbability, c.loss);
        EXPECT_DOUBLE_EQ(figures.relativeThroughput, 1 - c.loss);
        EXPECT_DOUBLE_EQ(figures.absoluteThroughput, 3 * (1 - c.loss));
        EXPECT_DOUBLE_EQ(figures.meanBusyChannels, c.load * (1 - c.loss));
    }
}

// B(N, rho) = (rho^N / N!) / sum of rho^k / k! for k = 0..N, in long double where it does not
// overflow.
TEST(ErlangTest, AgreesWithTheClosedForm)
{
    for (int channels : {1, 2, 3, 7, 20, 50}) {
        for (double load : {0.001, 0.3, 1.0, 2.5, 10.0, 60.0}) {
            long double term = 1;
            long double sum = 1;
            for (int k = 1; k <= channels; ++k) {
                term *= load / k;
                sum += term;
            }
            const double expected = static_cast<double>(term / sum);
            EXPECT_NEAR(ErlangLoss(channels, load), expected, 1e-13 * expected)
                << channels << " " << load;
        }
    }
}

TEST(ErlangTest, LoadOfEachKindOfService)
{
    EXPECT_EQ(LoadOfRandomService(1, 0.5), 2);  // lambda / mu
    EXPECT_EQ(LoadOfRandomService(0.5, 0.5), 1);
    EXPECT_EQ(LoadOfFixedService(0.5, 1.5), 0.75);  // lambda * s
    EXPECT_EQ(LoadOfFixedService(10, 0.25), 2.5);
}

// Over the whole range of channel counts and loads every figure is a number within its bounds,
// and the channels add up: busy channels never more than N nor more than the load.
TEST(ErlangTest, FiguresStayFiniteAndWithinBoundsOverTheRange)
{
    for (int channels = 1; channels <= 100; ++channels) {
        for (double load : {0.0, 1e-9, 1e-3, 0.5, 1.0, 10.0, 99.0, 1e3, 1e6, 1e300,
                            std::numeric_limits<double>::max()}) {
            const TheoryFigures f = ErlangTheory(channels, 2, load);
            SCOPED_TRACE(testing::Message() << channels << " " << load);
            ASSERT_TRUE(std::isfinite(f.refusalProbability));
            ASSERT_TRUE(std::isfinite(f.relativeThroughput));
            ASSERT_TRUE(std::isfinite(f.absoluteThroughput));
            ASSERT_TRUE(std::isfinite(f.meanBusyChannels));
            EXPECT_GE(f.refusalProbability, 0);
            EXPECT_LE(f.refusalProbability, 1);
            EXPECT_NEAR(f.refusalProbability + f.relativeThroughput, 1, 1e-15);
            EXPECT_GE(f.meanBusyChannels, 0);
            EXPECT_LE(f.meanBusyChannels, channels * (1 + 1e-15));
            EXPECT_LE(f.meanBusyChannels, load * (1 + 1e-15));
            EXPECT_EQ(ErlangLoss(channels, load), f.refusalProbability);
        }
    }
}

TEST(ErlangTest, LightLoadLosesAlmostNothing)
{
    // B(N, rho) ~ rho^N / N! as rho -> 0; all busy time is the load itself.
    const double load = 1e-9;
    EXPECT_DOUBLE_EQ(ErlangLoss(1, load), load / (1 + load));
    EXPECT_DOUBLE_EQ(ErlangLoss(2, load), (load * load / 2) / (1 + load + load * load / 2));
    EXPECT_NEAR(ErlangLoss(2, load), load * load / 2, 1e-9 * load * load);
    EXPECT_EQ(ErlangLoss(100, load), 0);  // 1e-900 / 100! is below the smallest double
    const TheoryFigures f = ErlangTheory(3, 0.5, load);
    EXPECT_EQ(f.relativeThroughput, 1);
    EXPECT_EQ(f.absoluteThroughput, 0.5);
    EXPECT_DOUBLE_EQ(f.meanBusyChannels, load);

    const TheoryFigures idle = ErlangTheory(4, 0.5, 0);
    EXPECT_EQ(idle.refusalProbability, 0);
    EXPECT_EQ(idle.relativeThroughput, 1);
    EXPECT_EQ(idle.meanBusyChannels, 0);
}

TEST(ErlangTest, HeavyLoadKeepsEveryChannelBusy)
{
    // B(1, rho) = rho / (1 + rho): Q = 1 / (1 + rho) to the last digit, not what is left of
    // 1 - 0.999999000001.
    const TheoryFigures one = ErlangTheory(1, 1, 1e6);
    EXPECT_DOUBLE_EQ(one.relativeThroughput, 1 / (1 + 1e6));
    EXPECT_DOUBLE_EQ(one.meanBusyChannels, 1e6 / (1 + 1e6));
    // For rho >> N, Q ~ N / rho and the busy channels ~ N (1 - 1/rho).
    const TheoryFigures many = ErlangTheory(100, 1, 1e6);
    EXPECT_NEAR(many.relativeThroughput, 100 / 1e6, 100 * 100 / 1e12);
    EXPECT_NEAR(many.meanBusyChannels, 100, 100 * 100 / 1e6);
    EXPECT_LT(many.meanBusyChannels, 100);

    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(ErlangLoss(3, infinity), 1);
    const TheoryFigures saturated = ErlangTheory(3, 2, infinity);
    EXPECT_EQ(saturated.refusalProbability, 1);
    EXPECT_EQ(saturated.relativeThroughput, 0);
    EXPECT_EQ(saturated.absoluteThroughput, 0);
    EXPECT_EQ(saturated.meanBusyChannels, 3);
}

TEST(ErlangTest, MoreChannelsLoseLessAndMoreLoadLosesMore)
{
    for (double load : {1e-3, 0.5, 2.0, 30.0, 1e4}) {
        double before = 1;
        for (int channels = 1; channels <= 100; ++channels) {
            const double loss = ErlangLoss(channels, load);
            if (before > 1e-300)
                EXPECT_LT(loss, before) << channels << " " << load;
            else
                EXPECT_LE(loss, before) << channels << " " << load;
            before = loss;
        }
    }
    for (int channels : {1, 3, 10, 100}) {
        double before = 0;
        for (double load : {1e-3, 0.1, 1.0, 5.0, 50.0, 500.0, 1e6}) {
            const double loss = ErlangLoss(channels, load);
            EXPECT_GE(loss, before) << channels << " " << load;
            before = loss;
        }
    }
}

TEST(ErlangTest, RefusesArgumentsOutsideItsDomain)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(ErlangLoss(0, 1), std::invalid_argument);
    EXPECT_THROW(ErlangLoss(-3, 1), std::invalid_argument);
    EXPECT_THROW(ErlangLoss(2, -0.5), std::invalid_argument);
    EXPECT_THROW(ErlangLoss(2, nan), std::invalid_argument);
    EXPECT_THROW(ErlangTheory(0, 1, 1), std::invalid_argument);
    EXPECT_THROW(ErlangTheory(2, 1, nan), std::invalid_argument);
}

// The way from one busy channel to the steady state: the closed form of one channel,
// p1(tau) = rho / (1 + rho) + (1 - rho / (1 + rho)) e^-(lambda + mu) tau, and B(N) once the
// start is forgotten.
TEST(ErlangTest, AllBusyFromTheStartFollowsTheChain)
{
    const struct {
        double lambda, mu;
    } single[] = {{0.5, 0.5}, {1.5, 0.5}, {0.1, 2}, {40, 1}, {1, 40}};
    std::vector<double> times;
    for (int m = 0; m <= 100; ++m)
        times.push_back(m * 0.07);
    times.push_back(1000);
    for (const auto& c : single) {
        const std::vector<double> p = AllBusyProbability(1, c.lambda, c.mu, times);
        ASSERT_EQ(p.size(), times.size());
        const double rho = c.lambda / c.mu;
        for (std::size_t m = 0; m < times.size(); ++m) {
            const double level = rho / (1 + rho);
            const double expected = level + (1 - level) * std::exp(-(c.lambda + c.mu) * times[m]);
            EXPECT_NEAR(p[m], expected, 1e-9) << c.lambda << " " << c.mu << " at " << times[m];
        }
    }
    const struct {
        int channels;
        double lambda, mu, late;
    } many[] = {{2, 1, 1, 60},   {3, 1.5, 0.5, 200}, {8, 16, 1, 60},
                {16, 32, 1, 60}, {16, 1, 0.5, 200},  {100, 90, 1, 100}};
    for (const auto& c : many) {
        const std::vector<double> late = {c.late, 2 * c.late, 0.0};
        const std::vector<double> p = AllBusyProbability(c.channels, c.lambda, c.mu, late);
        const double b = ErlangLoss(c.channels, c.lambda / c.mu);
        EXPECT_NEAR(p[0], b, 1e-9) << c.channels;
        EXPECT_NEAR(p[1], b, 1e-9) << c.channels;
        // Times in any order; at 0 only request 1 is there.
        EXPECT_EQ(p[2], c.channels == 1 ? 1.0 : 0.0) << c.channels;
    }
    // Two channels from one busy: up at lambda, and the chain's own equations at a small step.
    const double h = 1e-4;
    const std::vector<double> small = AllBusyProbability(2, 1, 1, std::vector<double>{h});
    EXPECT_NEAR(small[0], h, 2 * h * h);
}

TEST(ErlangTest, AllBusyRefusesArgumentsOutsideItsDomain)
{
    const std::vector<double> fine = {0, 1};
    EXPECT_THROW(AllBusyProbability(0, 1, 1, fine), std::invalid_argument);
    EXPECT_THROW(AllBusyProbability(1, 0, 1, fine), std::invalid_argument);
    EXPECT_THROW(AllBusyProbability(1, 1, -1, fine), std::invalid_argument);
    EXPECT_THROW(AllBusyProbability(1, INFINITY, 1, fine), std::invalid_argument);
    EXPECT_THROW(AllBusyProbability(1, 1, 1, std::vector<double>{-1}), std::invalid_argument);
    EXPECT_THROW(AllBusyProbability(1, 1, 1, std::vector<double>{NAN}), std::invalid_argument);
    EXPECT_TRUE(AllBusyProbability(3, 1, 1, {}).empty());
}

}  // namespace
