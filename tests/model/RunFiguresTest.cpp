// One run's figures from its requests (the cut at the first draw of 0 and the busy time
// clipped at the observed time), checked against cases worked by hand and against the rule
// applied after the fact; and the fold of many runs beside the theory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

#include "RunFigures.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Event {
    enum Kind { Served, Refused, Zero } kind;
    double arrival = 0;
    double end = 0;
    std::int64_t request = 0;
};
Event S(double arrival, double end) { return {Event::Served, arrival, end, 0}; }
Event R(double arrival) { return {Event::Refused, arrival, 0, 0}; }
Event Z(std::int64_t request) { return {Event::Zero, 0, 0, request}; }

void Tell(RunFiguresAccumulator& accumulator, const std::vector<Event>& events)
{
    for (const Event& event : events) {
        switch (event.kind) {
        case Event::Served: accumulator.Served(event.arrival, event.end); break;
        case Event::Refused: accumulator.Refused(event.arrival); break;
        case Event::Zero: accumulator.ZeroDraw(event.request); break;
        }
    }
}

RunFigures FiguresOf(double totalTime, const std::vector<Event>& events)
{
    RunFiguresAccumulator accumulator(totalTime);
    Tell(accumulator, events);
    return accumulator.Finish();
}

// Times in eighths, so that every sum below is exact.
TEST(RunFiguresTest, CasesWorkedByHand)
{
    struct Case {
        const char* name;
        double totalTime;
        std::vector<Event> events;
        std::int64_t served, refused;
        double observedTime, busy;
        bool cut;
    };
    const Case cases[] = {
        {"whole run, every end within T", 10,
         {S(0, 2), S(1, 3), R(1.5), S(4, 5)}, 3, 1, 10, 2 + 2 + 1, false},
        {"an end beyond T is clipped at T", 10,
         {S(0, 2), S(9, 12)}, 2, 0, 10, 2 + 1, false},
        {"a long request outlives many short ones", 10,
         {S(0, 100), S(1, 2), S(3, 50), S(4, 5), R(4.5), S(6, 7)}, 5, 1, 10, 10 + 1 + 7 + 1 + 1,
         false},
        {"a service time of 0", 10, {S(0, 0), S(2, 2), S(3, 4)}, 3, 0, 10, 1, false},
        // Requests 1 to 3 count; t = 2, the arrival of request 3.
        {"cut told before its request", 10,
         {S(0, 4), S(1, 8), R(2), Z(4), S(3, kInfinity), R(5)}, 2, 1, 2, 2 + 1, true},
        {"cut told after its request", 10,
         {S(0, 4), S(1, 8), R(2), S(3, kInfinity), Z(4), R(5)}, 2, 1, 2, 2 + 1, true},
        {"cut by an arrival draw, refused request withdrawn", 10,
         {S(0, 4), S(1, 8), R(2), R(3), Z(4)}, 2, 1, 2, 2 + 1, true},
        // Request 2 ends at 3, between t = 2 and the arrival 4 of the withdrawn request 4: it
        // is busy up to 2 only, though request 4 was told before the cut.
        {"a request that ended after t but before the withdrawn arrival", 10,
         {S(0, 1), S(0.5, 3), S(2, 2.5), S(4, 5), Z(4)}, 3, 0, 2, 1 + 1.5 + 0, true},
        {"a draw of 0 in the stop row still cuts", 10,
         {S(0, 1), R(0.5), S(7.5, 11), Z(4)}, 2, 1, 7.5, 1 + 0, true},
        {"only the first draw of 0 counts", 10,
         {S(0, 1), S(1.5, 2), S(3, 3.5), Z(4), Z(5)}, 3, 0, 3, 1 + 0.5 + 0, true},
        {"cut at request 1", 10, {Z(1), S(0, kInfinity), S(1, 2)}, 0, 0, 0, 0, true},
        {"cut at request 1, told after it", 10, {S(0, kInfinity), Z(1), S(1, 2)}, 0, 0, 0, 0, true},
        // Request 1 counts but t = 0: the run has no figures.
        {"cut at request 2", 10, {S(0, 1), Z(2), S(1, 2)}, 1, 0, 0, 0, true},
        {"cut at request 2, told after it", 10, {S(0, 1), R(0.25), Z(2)}, 1, 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        const RunFigures f = FiguresOf(c.totalTime, c.events);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.served, c.served);
        EXPECT_EQ(f.refused, c.refused);
        EXPECT_EQ(f.observedTime, c.observedTime);
        EXPECT_EQ(f.busyChannelTime, c.busy);
        EXPECT_EQ(f.cut, c.cut);
        EXPECT_EQ(f.Requests(), c.served + c.refused);
        EXPECT_EQ(f.HasFigures(), c.observedTime > 0);
        if (f.HasFigures()) {
            EXPECT_EQ(f.RefusalProbability(),
                      static_cast<double>(c.refused) / static_cast<double>(c.served + c.refused));
            EXPECT_EQ(f.AbsoluteThroughput(), c.served / c.observedTime);
            EXPECT_EQ(f.MeanBusyChannels(), c.busy / c.observedTime);
        } else {
            EXPECT_FALSE(f.RefusalProbability());
            EXPECT_FALSE(f.AbsoluteThroughput());
            EXPECT_FALSE(f.MeanBusyChannels());
        }
    }
}

TEST(RunFiguresTest, TheFiguresOfTheFirstCase)
{
    const RunFigures f = FiguresOf(10, {S(0, 2), S(1, 3), R(1.5), S(4, 5)});
    EXPECT_EQ(f.RefusalProbability(), 0.25);
    EXPECT_DOUBLE_EQ(*f.AbsoluteThroughput(), 0.3);
    EXPECT_EQ(f.MeanBusyChannels(), 0.5);
}

TEST(RunFiguresTest, ADrawOfZeroOutOfTheOrderToldIsRefused)
{
    RunFiguresAccumulator accumulator(10);
    EXPECT_THROW(accumulator.ZeroDraw(0), std::invalid_argument);
    EXPECT_THROW(accumulator.ZeroDraw(2), std::invalid_argument);
    accumulator.Served(0, 1);
    accumulator.Refused(0.5);
    EXPECT_THROW(accumulator.ZeroDraw(1), std::invalid_argument);
    EXPECT_THROW(accumulator.ZeroDraw(4), std::invalid_argument);
    // Nothing refused changed the run.
    const RunFigures f = accumulator.Finish();
    EXPECT_EQ(f.served, 1);
    EXPECT_EQ(f.refused, 1);
    EXPECT_FALSE(f.cut);
}

TEST(RunFiguresTest, BeginForgetsTheRunBefore)
{
    RunFiguresAccumulator accumulator(10);
    Tell(accumulator, {S(0, 20), S(1, 30), Z(3)});
    EXPECT_TRUE(accumulator.Finish().cut);
    accumulator.Begin(4);
    Tell(accumulator, {S(0, 1), R(0.5), S(3, 5)});
    const RunFigures f = accumulator.Finish();
    EXPECT_EQ(f.served, 2);
    EXPECT_EQ(f.refused, 1);
    EXPECT_EQ(f.observedTime, 4);
    EXPECT_EQ(f.busyChannelTime, 1 + 1);
    EXPECT_FALSE(f.cut);
}

// The rule applied after the fact to a run kept whole: the reference for the accumulator, which
// works it out as the requests come.
RunFigures FiguresAfterTheFact(double totalTime, const std::vector<Event>& requests,
                               std::optional<std::int64_t> cutAt)
{
    RunFigures f;
    const std::int64_t kept = cutAt ? *cutAt - 1 : static_cast<std::int64_t>(requests.size());
    f.cut = cutAt.has_value();
    f.observedTime = !cutAt ? totalTime : kept >= 1 ? requests[kept - 1].arrival : 0;
    for (std::int64_t i = 0; i < kept; ++i) {
        const Event& request = requests[i];
        if (request.kind == Event::Served) {
            ++f.served;
            f.busyChannelTime += std::min(request.end, f.observedTime) - request.arrival;
        } else {
            ++f.refused;
        }
    }
    return f;
}

// Runs of N channels as the exercise works them (the lowest free channel takes the request, a
// channel that ends at the arrival is still busy), times in eighths so that all sums are exact,
// a cut anywhere or nowhere, told before or after its request.
TEST(RunFiguresTest, AgreesWithTheRuleAppliedAfterTheFact)
{
    std::mt19937_64 random(20261231);
    auto eighths = [&](int most) {
        return static_cast<double>(std::uniform_int_distribution<int>(0, most)(random)) / 8;
    };
    for (int trial = 0; trial < 2000; ++trial) {
        const int channels = std::uniform_int_distribution<int>(1, 6)(random);
        const double totalTime = 1 + eighths(400);
        std::vector<double> channelEnds(channels, -1);
        std::vector<Event> requests;
        double arrival = 0;
        while (arrival <= totalTime) {
            const double end = arrival + eighths(120);
            int chosen = 0;
            while (chosen < channels && !(channelEnds[chosen] < arrival))
                ++chosen;
            if (chosen < channels) {
                channelEnds[chosen] = end;
                requests.push_back(S(arrival, end));
            } else {
                requests.push_back(R(arrival));
            }
            arrival += eighths(40);
        }
        const auto count = static_cast<std::int64_t>(requests.size());
        // The stop row (count + 1) may hold the draw of 0 too.
        std::optional<std::int64_t> cutAt;
        if (trial % 3 != 0)
            cutAt = std::uniform_int_distribution<std::int64_t>(1, count + 1)(random);
        const bool toldAfter = trial % 2 == 0;

        RunFiguresAccumulator accumulator(totalTime);
        for (std::int64_t j = 1; j <= count; ++j) {
            if (cutAt == j && !toldAfter)
                accumulator.ZeroDraw(j);
            Tell(accumulator, {requests[j - 1]});
            if (cutAt == j && toldAfter)
                accumulator.ZeroDraw(j);
        }
        if (cutAt == count + 1)
            accumulator.ZeroDraw(count + 1);
        const RunFigures f = accumulator.Finish();
        const RunFigures expected = FiguresAfterTheFact(totalTime, requests, cutAt);
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", cut at "
                                        << cutAt.value_or(0) << " of " << count);
        ASSERT_EQ(f.served, expected.served);
        ASSERT_EQ(f.refused, expected.refused);
        ASSERT_EQ(f.observedTime, expected.observedTime);
        ASSERT_EQ(f.busyChannelTime, expected.busyChannelTime);
        ASSERT_EQ(f.cut, expected.cut);
    }
}

RunFigures Figures(std::int64_t served, std::int64_t refused, double t, double busy, bool cut)
{
    return {served, refused, t, busy, cut};
}

TEST(RunFiguresTest, ReplicationsFoldInSeedOrderBesideTheTheory)
{
    const std::vector<RunFigures> runs = {
        Figures(3, 1, 10, 5, false),  // P 1/4, A 0.3, k 0.5, 4 requests
        Figures(1, 0, 0, 0, true),    // cut at request 2: no figures
        Figures(2, 2, 4, 3, true),    // P 1/2, A 0.5, k 0.75, 4 requests
        Figures(4, 0, 10, 8, false),  // P 0, A 0.4, k 0.8, 4 requests
    };
    const ReplicationSummary summary = SummariseReplications(3, 0.5, 2, runs);
    EXPECT_EQ(summary.channels, 3);
    EXPECT_EQ(summary.runs, 4);
    EXPECT_EQ(summary.cutRuns, 2);
    EXPECT_DOUBLE_EQ(summary.theory.refusalProbability, 4.0 / 19);
    EXPECT_DOUBLE_EQ(summary.theory.absoluteThroughput, 0.5 * 15 / 19);
    EXPECT_DOUBLE_EQ(summary.theory.meanBusyChannels, 2.0 * 15 / 19);

    struct Expected {
        const char* name;
        const SampleStatistics& statistics;
        double mean, stddev;
    };
    const Expected cases[] = {
        // (1/4, 1/2, 0): squares 0 + 1/16 + 1/16, sd sqrt(1/16).
        {"P", summary.refusalProbability, 0.25, 0.25},
        {"Q", summary.relativeThroughput, 0.75, 0.25},
        // (0.3, 0.5, 0.4): squares 0.01 + 0.01 + 0.
        {"A", summary.absoluteThroughput, 0.4, 0.1},
        // (30, 45, 48) / 60: mean 41/60, squares (121 + 16 + 49) / 3600.
        {"k", summary.meanBusyChannels, 41.0 / 60, std::sqrt(93.0) / 60},
        {"requests", summary.requests, 4, 0},
    };
    const double t2 = 4.30265273;  // Student's 0.975 quantile for 2 degrees of freedom
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SampleStatistics& s = c.statistics;
        EXPECT_EQ(s.count, 3);
        ASSERT_TRUE(s.mean && s.stddev && s.ci95);
        EXPECT_DOUBLE_EQ(*s.mean, c.mean);
        EXPECT_NEAR(*s.stddev, c.stddev, 1e-15);
        EXPECT_NEAR(s.ci95->low, c.mean - t2 * c.stddev / std::sqrt(3.0), 1e-8);
        EXPECT_NEAR(s.ci95->high, c.mean + t2 * c.stddev / std::sqrt(3.0), 1e-8);
    }
}

TEST(RunFiguresTest, ReplicationsWithoutFiguresGiveNoStatistics)
{
    const std::vector<RunFigures> runs = {Figures(0, 0, 0, 0, true), Figures(1, 0, 0, 0, true)};
    const ReplicationSummary summary = SummariseReplications(1, 1, 1, runs);
    EXPECT_EQ(summary.runs, 2);
    EXPECT_EQ(summary.cutRuns, 2);
    EXPECT_EQ(summary.refusalProbability.count, 0);
    EXPECT_FALSE(summary.refusalProbability.mean);
    EXPECT_FALSE(summary.requests.mean);
    EXPECT_EQ(summary.theory.refusalProbability, 0.5);
}

}  // namespace
