// One run's figures from its requests as they come (the observed window after the warm-up, the
// cut at the first draw of 0, the busy time clipped to the window, the transient's times),
// checked against cases worked by hand and against the rules applied after the fact; and the
// fold of many runs into ratio estimates beside the theory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "RunFigures.h"
#include "RunObserver.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Event {
    enum Kind { Served, Refused, Cut } kind;
    double arrival = 0;
    double end = 0;
    int channel = 0;
};
Event S(double arrival, double end, int channel) { return {Event::Served, arrival, end, channel}; }
Event R(double arrival) { return {Event::Refused, arrival, 0, 0}; }

// The next request at `arrival`, served until `end` by the lowest free channel (request 1 by
// channel 1 whatever the ends; a channel that ends at the arrival is still busy), or refused.
void Offer(std::vector<Event>& requests, std::vector<double>& channelEnds, double arrival,
           double end)
{
    const auto channels = static_cast<int>(channelEnds.size());
    int chosen = 0;
    while (!requests.empty() && chosen < channels &&
           !(channelEnds[static_cast<std::size_t>(chosen)] < arrival))
        ++chosen;
    if (chosen < channels) {
        channelEnds[static_cast<std::size_t>(chosen)] = end;
        requests.push_back(S(arrival, end, chosen));
    } else {
        requests.push_back(R(arrival));
    }
}
Event Z() { return {Event::Cut, 0, 0, 0}; }

// Tells the events; a run without a cut reaches its stop row after them.
RunFigures FiguresOf(double totalTime, double warmUp, int channels,
                     const std::vector<Event>& events, TransientTally* tally = nullptr,
                     const std::array<double, kTransientPoints>* times = nullptr)
{
    RunObserver observer;
    TransientMarks marks;
    observer.Begin(totalTime, warmUp, channels, times, tally ? &marks : nullptr);
    // The marks of the run summed into the tally once it is over.
    struct Summed {
        TransientMarks& marks;
        TransientTally* tally;
        ~Summed()
        {
            if (tally)
                tally->Add(marks.Tally());
        }
    } summed{marks, tally};
    for (const Event& event : events) {
        switch (event.kind) {
        case Event::Served:
            observer.Arrive(event.arrival);
            observer.Take(event.channel, event.arrival, event.end);
            break;
        case Event::Refused:
            observer.Arrive(event.arrival);
            observer.Refuse(event.arrival);
            break;
        case Event::Cut: observer.Cut(); return observer.Figures();
        }
    }
    observer.Stop();
    return observer.Figures();
}

// Times in eighths, so that every sum below is exact.
TEST(RunFiguresTest, CasesWorkedByHand)
{
    struct Case {
        const char* name;
        double warmUp;
        int channels;
        std::vector<Event> events;
        std::int64_t arrivals, served, refused;
        double observedTime, busy;
        bool cut;
    };
    const Case cases[] = {
        {"whole run, every end within T",
         0,
         2,
         {S(0, 2, 0), S(1, 3, 1), R(1.5), S(4, 5, 0)},
         4,
         3,
         1,
         10,
         2 + 2 + 1,
         false},
        {"an end beyond T is clipped at T",
         0,
         1,
         {S(0, 2, 0), S(9, 12, 0)},
         2,
         2,
         0,
         10,
         2 + 1,
         false},
        {"a long request outlives many short ones",
         0,
         2,
         {S(0, 100, 0), S(1, 2, 1), S(3, 50, 1), R(4.5), R(6)},
         5,
         3,
         2,
         10,
         10 + 1 + 7,
         false},
        {"a service time of 0", 0, 1, {S(0, 0, 0), S(2, 2, 0), S(3, 4, 0)}, 3, 3, 0, 10, 1, false},
        // Before W = 2: requests 1 and 2 are not counted, their busy time after 2 is.
        {"the warm-up",
         2,
         2,
         {S(0, 3, 0), S(1, 2.5, 1), R(2), S(4, 6, 0)},
         2,
         1,
         1,
         8,
         1 + 0.5 + 2,
         false},
        {"a request that ends before the warm-up adds nothing",
         4,
         1,
         {S(0, 1, 0), S(2, 3, 0)},
         0,
         0,
         0,
         6,
         0,
         false},
        // Request j = 4 has the draw of 0: t = 2, the arrival of request 3, which goes.
        {"cut after a refusal", 0, 2, {S(0, 4, 0), S(1, 8, 1), R(2), Z()}, 2, 2, 0, 2, 2 + 1, true},
        {"cut after a service: its channel's request before is whole",
         0,
         2,
         {S(0, 1, 0), S(0.5, 3, 1), S(2, 2.5, 0), Z()},
         2,
         2,
         0,
         2,
         1 + 1.5,
         true},
        {"cut after the warm-up",
         1,
         2,
         {S(0, 4, 0), S(1, 8, 1), R(1.5), R(3), Z()},
         2,
         1,
         1,
         2,
         2 + 2,
         true},
        {"cut at request 1", 0, 1, {Z()}, 0, 0, 0, 0, 0, true},
        {"cut at request 2: t = 0", 0, 1, {S(0, 1, 0), Z()}, 0, 0, 0, 0, 0, true},
        {"cut within the warm-up",
         3,
         2,
         {S(0, 5, 0), S(1, 2, 1), S(2.5, 4, 1), Z()},
         0,
         0,
         0,
         0,
         0,
         true},
        {"an endless service", 0, 1, {S(0, kInfinity, 0), R(1)}, 2, 1, 1, 10, 10, false},
    };
    for (const auto& c : cases) {
        const RunFigures f = FiguresOf(10, c.warmUp, c.channels, c.events);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.arrivals, c.arrivals);
        EXPECT_EQ(f.served, c.served);
        EXPECT_EQ(f.refused, c.refused);
        EXPECT_EQ(f.observedTime, c.observedTime);
        EXPECT_EQ(f.busyTime, c.busy);
        EXPECT_EQ(f.cut, c.cut);
        EXPECT_EQ(f.HasFigures(), c.observedTime > 0);
        if (f.HasFigures()) {
            EXPECT_EQ(f.endTime, c.observedTime + c.warmUp);
            EXPECT_EQ(f.AbsoluteThroughput(), c.served / c.observedTime);
            EXPECT_EQ(f.MeanBusyChannels(), c.busy / c.observedTime);
            if (c.arrivals > 0)
                EXPECT_EQ(f.RefusalProbability(), static_cast<double>(c.refused) / c.arrivals);
            else
                EXPECT_FALSE(f.RefusalProbability());
        } else {
            EXPECT_FALSE(f.RefusalProbability());
            EXPECT_FALSE(f.AbsoluteThroughput());
            EXPECT_FALSE(f.MeanBusyChannels());
        }
    }
}

TEST(RunFiguresTest, BeginForgetsTheRunBefore)
{
    RunObserver observer;
    observer.Begin(10, 0, 2, nullptr, nullptr);
    observer.Arrive(0);
    observer.Take(0, 0, 20);
    observer.Arrive(1);
    observer.Take(1, 1, 30);
    observer.Cut();
    EXPECT_TRUE(observer.Figures().cut);
    const RunFigures f = FiguresOf(4, 0, 2, {S(0, 1, 0), S(3, 5, 0)});
    observer.Begin(4, 0, 2, nullptr, nullptr);
    for (const Event& event : {S(0, 1, 0), S(3, 5, 0)}) {
        observer.Arrive(event.arrival);
        observer.Take(event.channel, event.arrival, event.end);
    }
    observer.Stop();
    EXPECT_EQ(observer.Figures().busyTime, f.busyTime);
    EXPECT_EQ(observer.Figures().busyTime, 1 + 1);
    EXPECT_EQ(observer.Figures().served, 2);
    EXPECT_FALSE(observer.Figures().cut);
    EXPECT_EQ(observer.End(1), 0);
}

// The rules applied after the fact to a run kept whole: the reference for the observer, which
// works them out as the requests come.
struct AfterTheFact {
    RunFigures figures;
    std::vector<int> observed;  // per transient time: 0 not observed, 1 observed, 2 all busy
};

AfterTheFact FiguresAfterTheFact(double totalTime, double warmUp, int channels,
                                 const std::vector<Event>& requests,
                                 std::optional<std::size_t> cutAt,
                                 const std::array<double, kTransientPoints>& times)
{
    AfterTheFact result;
    RunFigures& f = result.figures;
    // Requests 1 to kept are in the run; the one before the cut is only there for the
    // transient, which sees the channels up to and including t.
    const std::size_t kept = cutAt ? *cutAt - 1 : requests.size();
    f.cut = cutAt.has_value();
    const double t = !cutAt ? totalTime : kept >= 1 ? requests[kept - 1].arrival : 0;
    const std::size_t counted = cutAt ? (kept >= 1 ? kept - 1 : 0) : kept;
    f.endTime = t;
    if (t > warmUp) {
        f.observedTime = t - warmUp;
        for (std::size_t i = 0; i < kept; ++i) {
            const Event& request = requests[i];
            if (i < counted && request.arrival >= warmUp) {
                ++f.arrivals;
                ++(request.kind == Event::Served ? f.served : f.refused);
            }
            if (request.kind == Event::Served)
                f.busyTime +=
                    std::max(0.0, std::min(request.end, t) - std::max(request.arrival, warmUp));
        }
    }
    for (const double tau : times) {
        if (tau > t) {
            result.observed.push_back(0);
            continue;
        }
        std::vector<bool> busy(static_cast<std::size_t>(channels));
        for (std::size_t i = 0; i < kept; ++i)
            if (requests[i].kind == Event::Served && requests[i].arrival <= tau &&
                tau < requests[i].end)
                busy[static_cast<std::size_t>(requests[i].channel)] = true;
        result.observed.push_back(
            std::all_of(busy.begin(), busy.end(), [](bool b) { return b; }) ? 2 : 1);
    }
    return result;
}

// Runs of N channels as the exercise works them (the lowest free channel takes the request, a
// channel that ends at the arrival is still busy), times in eighths so that all sums are exact,
// a warm-up, a cut anywhere or nowhere; the transient at times in eighths too, some of them
// right at arrivals and ends.
TEST(RunFiguresTest, AgreesWithTheRulesAppliedAfterTheFact)
{
    std::mt19937_64 random(20261231);
    auto eighths = [&](int most) {
        return static_cast<double>(std::uniform_int_distribution<int>(0, most)(random)) / 8;
    };
    for (int trial = 0; trial < 2000; ++trial) {
        const int channels = std::uniform_int_distribution<int>(1, 6)(random);
        const double totalTime = 12.5 * (1 + std::uniform_int_distribution<int>(0, 30)(random));
        const double warmUp = trial % 4 == 0 ? 0 : std::min(eighths(200), totalTime / 2);
        std::array<double, kTransientPoints> times = TransientTimes(totalTime);
        std::vector<double> channelEnds(static_cast<std::size_t>(channels), 0);
        std::vector<Event> requests;
        double arrival = 0;
        while (arrival <= totalTime) {
            const double end = arrival + eighths(120);
            Offer(requests, channelEnds, arrival, end);
            arrival += eighths(40);
        }
        // The stop row (count + 1) may hold the draw of 0 too.
        std::optional<std::size_t> cutAt;
        if (trial % 3 != 0)
            cutAt = std::uniform_int_distribution<std::size_t>(1, requests.size() + 1)(random);
        std::vector<Event> told(
            requests.begin(),
            requests.begin() + static_cast<std::ptrdiff_t>(cutAt ? *cutAt - 1 : requests.size()));
        if (cutAt)
            told.push_back(Z());

        TransientTally tally;
        const RunFigures f = FiguresOf(totalTime, warmUp, channels, told, &tally, &times);
        const AfterTheFact expected =
            FiguresAfterTheFact(totalTime, warmUp, channels, requests, cutAt, times);
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", cut at " << cutAt.value_or(0)
                                        << " of " << requests.size());
        ASSERT_EQ(f.arrivals, expected.figures.arrivals);
        ASSERT_EQ(f.served, expected.figures.served);
        ASSERT_EQ(f.refused, expected.figures.refused);
        ASSERT_EQ(f.observedTime, expected.figures.observedTime);
        ASSERT_EQ(f.busyTime, expected.figures.busyTime);
        ASSERT_EQ(f.cut, expected.figures.cut);
        for (std::size_t m = 0; m < times.size(); ++m) {
            ASSERT_EQ(tally.observed[m], expected.observed[m] > 0 ? 1 : 0) << "time " << m;
            ASSERT_EQ(tally.allBusy[m], expected.observed[m] == 2 ? 1 : 0) << "time " << m;
        }
    }
}

// A run's stretches are placed among the times by a multiplication that the times' own
// rounding may contradict: arrivals and ends right at a time and one unit in the last place to
// either side, over T of times that binary fractions do not hold, and T so small or so large
// that the times are walked instead.
TEST(RunFiguresTest, TransientPlacesStretchesRightAtEveryTime)
{
    std::mt19937_64 random(20261232);
    const double totals[] = {30, 100, 1000.0 / 3, 7.77, 0.001, 12345.6789, 1e-307, 1e300};
    for (const double totalTime : totals) {
        const std::array<double, kTransientPoints> times = TransientTimes(totalTime);
        // A time, or its neighbour below or above; `from` on so that the times only grow.
        auto near = [&](int from, int to) {
            const double tau = times[static_cast<std::size_t>(
                std::uniform_int_distribution<int>(from, to)(random))];
            switch (std::uniform_int_distribution<int>(0, 2)(random)) {
            case 0: return std::nextafter(tau, -kInfinity);
            case 1: return std::nextafter(tau, kInfinity);
            default: return tau;
            }
        };
        for (int trial = 0; trial < 200; ++trial) {
            const int channels = 1 + trial % 3;
            std::vector<double> channelEnds(static_cast<std::size_t>(channels), 0);
            std::vector<Event> requests;
            int at = 0;
            double arrival = 0;
            while (true) {
                at += std::uniform_int_distribution<int>(0, 3)(random);
                const double next = requests.empty() ? 0.0 : near(std::min(at, 100), 100);
                if (next < arrival)
                    continue;
                arrival = next;
                if (arrival > totalTime || requests.size() > 60)
                    break;
                // Ends up to a few times on, or past T.
                const int last = std::min(at + 8, 100);
                const double end = std::uniform_int_distribution<int>(0, 9)(random) == 0
                                       ? totalTime * 2
                                       : std::max(arrival, near(std::min(at, 100), last));
                Offer(requests, channelEnds, arrival, end);
            }
            std::optional<std::size_t> cutAt;
            if (trial % 2 == 1)
                cutAt = std::uniform_int_distribution<std::size_t>(1, requests.size() + 1)(random);
            std::vector<Event> told(requests.begin(),
                                    requests.begin() + static_cast<std::ptrdiff_t>(
                                                           cutAt ? *cutAt - 1 : requests.size()));
            if (cutAt)
                told.push_back(Z());

            TransientTally tally;
            FiguresOf(totalTime, 0, channels, told, &tally, &times);
            const AfterTheFact expected =
                FiguresAfterTheFact(totalTime, 0, channels, requests, cutAt, times);
            SCOPED_TRACE(testing::Message() << "T " << totalTime << ", trial " << trial);
            for (std::size_t m = 0; m < times.size(); ++m) {
                ASSERT_EQ(tally.observed[m], expected.observed[m] > 0 ? 1 : 0) << "time " << m;
                ASSERT_EQ(tally.allBusy[m], expected.observed[m] == 2 ? 1 : 0) << "time " << m;
            }
        }
    }
}

TEST(RunFiguresTest, TransientTimesSpanTheRunEvenly)
{
    const auto times = TransientTimes(30);
    EXPECT_EQ(times.front(), 0);
    EXPECT_EQ(times[1], 0.3);
    EXPECT_EQ(times[50], 15);
    EXPECT_EQ(times.back(), 30);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
}

RunFigures Figures(std::int64_t served, std::int64_t refused, double observed, double busy,
                   bool cut)
{
    RunFigures f;
    f.arrivals = served + refused;
    f.served = served;
    f.refused = refused;
    f.observedTime = observed;
    f.busyTime = busy;
    f.cut = cut;
    return f;
}

TEST(RunFiguresTest, ReplicationsFoldAsRatiosOfSumsBesideTheTheory)
{
    const std::vector<RunFigures> runs = {
        Figures(3, 1, 10, 5, false),  // r 1, n 4, s 3, L 10, b 5
        Figures(0, 0, 0, 0, true),    // cut within the warm-up: no figures
        Figures(2, 2, 4, 3, true),    // r 2, n 4, s 2, L 4, b 3
        Figures(4, 0, 10, 8, false),  // r 0, n 4, s 4, L 10, b 8
    };
    const ReplicationSummary summary = SummariseReplications(3, 0.5, 2, runs);
    EXPECT_EQ(summary.channels, 3);
    EXPECT_EQ(summary.runs, 4);
    EXPECT_EQ(summary.runsWithFigures, 3);
    EXPECT_EQ(summary.cutRuns, 2);
    EXPECT_DOUBLE_EQ(summary.theory.refusalProbability, 4.0 / 19);
    EXPECT_DOUBLE_EQ(summary.theory.absoluteThroughput, 0.5 * 15 / 19);
    EXPECT_DOUBLE_EQ(summary.theory.meanBusyChannels, 2.0 * 15 / 19);

    // se = sqrt(sum (x - R y)^2 / 2) / (mean y sqrt 3).
    struct Expected {
        const char* name;
        const RatioStatistics& statistics;
        double estimate, squares, meanDenominator;
    };
    const Expected cases[] = {
        // P = 3/12; residuals 1 - 1, 2 - 1, 0 - 1.
        {"P", summary.refusalProbability, 0.25, 0 + 1 + 1, 4},
        // A = 9/24; residuals 3 - 3.75, 2 - 1.5, 4 - 3.75.
        {"A", summary.absoluteThroughput, 0.375, 0.5625 + 0.25 + 0.0625, 8},
        // k = 16/24; residuals 5 - 20/3, 3 - 8/3, 8 - 20/3.
        {"k", summary.meanBusyChannels, 2.0 / 3, 25.0 / 9 + 1.0 / 9 + 16.0 / 9, 8},
    };
    const double t2 = 4.30265273;  // Student's 0.975 quantile for 2 degrees of freedom
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RatioStatistics& s = c.statistics;
        EXPECT_EQ(s.count, 3);
        ASSERT_TRUE(s.estimate && s.standardError && s.ci95);
        EXPECT_DOUBLE_EQ(*s.estimate, c.estimate);
        const double se = std::sqrt(c.squares / 2) / (c.meanDenominator * std::sqrt(3.0));
        EXPECT_NEAR(*s.standardError, se, 1e-15);
        // Only the interval of a probability is clipped.
        const double high = c.estimate + t2 * se;
        EXPECT_NEAR(s.ci95->high, &s == &summary.refusalProbability ? std::min(1.0, high) : high,
                    1e-8);
    }
    // P's interval reaches below 0 and is clipped there; Q has P's error and the mirror image.
    const RatioStatistics& p = summary.refusalProbability;
    const RatioStatistics& q = summary.relativeThroughput;
    EXPECT_EQ(p.ci95->low, 0);
    EXPECT_EQ(*q.estimate, 0.75);
    EXPECT_EQ(q.standardError, p.standardError);
    EXPECT_EQ(q.ci95->high, 1);
    EXPECT_DOUBLE_EQ(q.ci95->low, 1 - p.ci95->high);
    // Three refusals: too few for P and Q, the rates are not marked.
    EXPECT_TRUE(p.fewEvents);
    EXPECT_TRUE(q.fewEvents);
    EXPECT_FALSE(summary.absoluteThroughput.fewEvents);
    EXPECT_EQ(summary.requests.mean, 4);
    EXPECT_EQ(summary.requests.stddev, 0);

    // Each figure by its metric; k / N is k's estimate, error and interval over the 3 channels.
    EXPECT_EQ(SimulatedMetric(summary, Metric::RelativeThroughput).estimate, q.estimate);
    const RatioStatistics& k = summary.meanBusyChannels;
    const RatioStatistics perChannel = SimulatedMetric(summary, Metric::LoadPerChannel);
    EXPECT_EQ(*perChannel.estimate, *k.estimate / 3);
    EXPECT_EQ(*perChannel.standardError, *k.standardError / 3);
    EXPECT_EQ(perChannel.ci95->low, k.ci95->low / 3);
    EXPECT_EQ(perChannel.ci95->high, k.ci95->high / 3);
}

TEST(RunFiguresTest, FewEventsCountRefusalsAndServedAlike)
{
    const struct {
        std::int64_t served, refused;
        bool few;
    } cases[] = {{10, 10, false}, {9, 100, true}, {100, 9, true}, {5, 5, true}};
    for (const auto& c : cases) {
        // Two runs sharing the counts.
        const std::vector<RunFigures> runs = {
            Figures(c.served / 2, c.refused / 2, 10, 1, false),
            Figures(c.served - c.served / 2, c.refused - c.refused / 2, 10, 1, false)};
        const ReplicationSummary summary = SummariseReplications(1, 1, 1, runs);
        EXPECT_EQ(summary.refusalProbability.fewEvents, c.few) << c.served << " " << c.refused;
    }
}

TEST(RunFiguresTest, ReplicationsWithoutFiguresGiveNoStatistics)
{
    const std::vector<RunFigures> runs = {Figures(0, 0, 0, 0, true), Figures(0, 0, 0, 0, true)};
    const ReplicationSummary summary = SummariseReplications(1, 1, 1, runs);
    EXPECT_EQ(summary.runs, 2);
    EXPECT_EQ(summary.cutRuns, 2);
    EXPECT_EQ(summary.runsWithFigures, 0);
    EXPECT_FALSE(summary.refusalProbability.estimate);
    EXPECT_FALSE(summary.relativeThroughput.estimate);
    EXPECT_FALSE(summary.absoluteThroughput.estimate);
    EXPECT_FALSE(summary.requests.mean);
    EXPECT_EQ(summary.theory.refusalProbability, 0.5);
}

TEST(RunFiguresTest, TheTransientTallyGivesFractionsWithWilsonIntervals)
{
    TransientTally tally;
    tally.observed[0] = 10;
    tally.allBusy[0] = 10;
    tally.observed[1] = 40;
    tally.allBusy[1] = 10;
    TransientTally twice = tally;
    twice.Add(tally);
    const auto times = TransientTimes(1);
    std::vector<double> theory(kTransientPoints, 0.5);
    ReplicationSummary summary;
    SummariseTransient(times, twice, theory, summary);
    ASSERT_EQ(summary.transient.size(), static_cast<std::size_t>(kTransientPoints));
    EXPECT_EQ(summary.transient[0].observed, 20);
    EXPECT_EQ(summary.transient[0].fraction, 1.0);
    EXPECT_EQ(summary.transient[0].ci95->high, 1.0);
    EXPECT_EQ(summary.transient[1].fraction, 0.25);
    EXPECT_EQ(summary.transient[1].theory, 0.5);
    EXPECT_EQ(summary.transient[1].time, 0.01);
    // Nobody observed at the other times.
    EXPECT_FALSE(summary.transient[2].fraction);
    EXPECT_FALSE(summary.transient[2].ci95);
    // No theory with a fixed service.
    SummariseTransient(times, twice, {}, summary);
    EXPECT_FALSE(summary.transient[1].theory);
}

}  // namespace
