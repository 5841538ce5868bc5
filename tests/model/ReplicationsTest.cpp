// Replications: each run is the window's run of its mixed seed observed after the warm-up, the
// cut at the first draw of 0 seen in the records, the same bits for every count of threads,
// sweeps with common seeds, precision in rounds, the transient, the errors of the texts and of
// the runs, stopping, progress, and the statistics against Erlang's formula.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Errors.h"
#include "Random.h"
#include "Records.h"
#include "Replications.h"
#include "Run.h"
#include "Threads.h"

namespace {

RunParameters RandomService(std::string channels, std::string time, std::string arrival,
                            std::string service)
{
    RunParameters parameters;
    parameters.numberOfChannel = std::move(channels);
    parameters.totalTimeOfService = std::move(time);
    parameters.lambdaOfComing = std::move(arrival);
    parameters.lambdaOfServicing = std::move(service);
    return parameters;
}

RunParameters FixedService(std::string channels, std::string time, std::string arrival,
                           std::string serviceTime)
{
    RunParameters parameters =
        RandomService(std::move(channels), std::move(time), std::move(arrival), "0,5");
    parameters.ted = true;
    parameters.timeOfServicingEachDemand = std::move(serviceTime);
    return parameters;
}

// The table of rows of the run of a seed, as the window makes it.
void RecordsOfSeed(const RunParameters& parameters, std::int64_t seed, RunRecords& records)
{
    SilentFrame frame;
    Generator generator;
    const char separator = ',';
    RunEnvironment environment;
    environment.records = &records;
    environment.frame = &frame;
    environment.generator = &generator;
    environment.reports = &frame;
    environment.decimalSeparator = &separator;
    environment.clock = [seed] { return seed; };
    RunModel(parameters, environment);
}

// The figures of the run of a seed, worked out from the table of rows the window would show,
// straight from the rules: the first request j with a draw of 0 cuts the run at the arrival t
// of request j-1; requests arriving within [W, t] ([W, t) for a cut run) count; every served
// request is busy from its arrival to its end within [W, t].
RunFigures FiguresFromTheTable(const RunParameters& parameters, std::int64_t seed, double totalTime,
                               double warmUp)
{
    RunRecords records;
    RecordsOfSeed(parameters, seed, records);

    auto zeroDraw = [&](const RequestRecord& record) {
        return (record.number > 1 && record.draws[0].ri == 0) ||
               (!parameters.ted && record.draws[1].ri == 0);
    };
    int kept = records.RowCount();  // rows of requests 1 to kept
    RunFigures figures;
    double t = totalTime;
    for (int row = 0; row < records.RowCount(); ++row) {
        if (zeroDraw(*records.Find(row))) {
            kept = row;
            figures.cut = true;
            t = row >= 1 ? records.Find(row - 1)->arrival : 0;
            break;
        }
    }
    figures.endTime = t;
    if (!(t > warmUp))
        return figures;
    figures.observedTime = t - warmUp;
    for (int row = 0; row < kept; ++row) {
        const RequestRecord& record = *records.Find(row);
        if (record.reached != Reached::Worked)
            continue;  // the stop row
        const bool counted = record.arrival >= warmUp && (!figures.cut || row < kept - 1);
        if (record.Served()) {
            figures.busyTime +=
                std::max(0.0, std::min(record.end, t) - std::max(record.arrival, warmUp));
        }
        if (counted) {
            ++figures.arrivals;
            ++(record.Served() ? figures.served : figures.refused);
        }
    }
    return figures;
}

// The runs of every channel count of a job, as `finished` hands them over.
struct Collected {
    ReplicationOutcome outcome;
    std::vector<std::vector<RunFigures>> runs;
};

Collected Collect(const ReplicationJob& job)
{
    Collected collected;
    ReplicationControl control;
    control.finished = [&](const ReplicationSummary&, std::span<const RunFigures> runs) {
        collected.runs.emplace_back(runs.begin(), runs.end());
    };
    collected.outcome = RunReplications(job, control);
    return collected;
}

// The first S from `from` on whose run 0 has 0 for its first number: request 1's service draw.
std::int64_t SeedWithAZeroFirst(std::int64_t from)
{
    for (std::int64_t seed = from;; ++seed) {
        Generator generator;
        generator.Seed(ReplicationSeed(seed, 0));
        if (generator.NextIndex() == 0)
            return seed;
    }
}

TEST(ReplicationsTest, SeedsAreMixedBijectivelyModulo32Bits)
{
    // The mix of x: x ^= x >> 16; x *= 0x85EBCA6B; x ^= x >> 13; x *= 0xC2B2AE35; x ^= x >> 16.
    const struct {
        std::int64_t firstSeed, index, seed;
    } cases[] = {
        {0, 0, 0},
        {1, 0, 0x514E28B7},
        {0, 1, 0x514E28B7},
        {1700000000, 0, 0xA63246F0},
        {0x100000000LL + 1, 0, 0x514E28B7},  // only S + i modulo 2^32 counts
        {-1, 2, 0x514E28B7},
        {std::numeric_limits<std::int64_t>::max(), 2, 0x514E28B7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplicationSeed(c.firstSeed, c.index), c.seed) << c.firstSeed << " " << c.index;
    // No two of many neighbouring indices share a seed, and none is related to its neighbour
    // by a constant difference.
    std::vector<std::int64_t> seeds;
    for (std::int64_t i = 0; i < 100000; ++i)
        seeds.push_back(ReplicationSeed(1700000000, i));
    std::vector<std::int64_t> sorted = seeds;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_NE(seeds[1] - seeds[0], seeds[2] - seeds[1]);
}

TEST(ReplicationsTest, EachRunIsTheRunOfItsSeedObservedAfterTheWarmUp)
{
    // Random service: the first seed's run is cut at request 1 and has no figures.
    const std::int64_t zeroFirst = SeedWithAZeroFirst(1700000000);
    const struct {
        const char* name;
        RunParameters parameters;
        double totalTime;
        std::optional<double> warmUp;  // absent: the automatic one
        double expectedWarmUp;
        std::int64_t firstSeed;
        std::int64_t replications;
    } cases[] = {
        {"random, 20 000 draws a run",
         RandomService("3", "1000", "10", "4"),
         1000,
         {},
         0.75,
         zeroFirst,
         60},
        {"random, a few draws a run",
         RandomService("2", "4", "1,5", "0,5"),
         4,
         {},
         2,
         zeroFirst,
         60},
        {"random, from the start", RandomService("2", "4", "1,5", "0,5"), 4, 0.0, 0, zeroFirst, 60},
        // The free channel looked for by a branch at each channel under heavy loads, and by
        // compares four at a time under light ones: a second block often needed, the places
        // past the run's channels never taken.
        {"random, 6 channels mostly all busy",
         RandomService("6", "100", "20", "1"),
         100,
         {},
         3,
         1700000000,
         60},
        {"random, 9 channels in three blocks",
         RandomService("9", "60", "12", "1,5"),
         60,
         {},
         2,
         7,
         60},
        {"random, 9 channels by compares, the last block of one",
         RandomService("9", "1000", "3", "2"),
         1000,
         {},
         1.5,
         7,
         60},
        {"fixed, 6 channels by compares",
         FixedService("6", "300", "0,75", "2"),
         300,
         {},
         6,
         1700000000,
         60},
        {"fixed, 1 000 draws a run",
         FixedService("2", "500", "2", "0,7"),
         500,
         {},
         2.1,
         1700000000,
         60},
        {"fixed, a late warm-up", FixedService("4", "50", "5", "0,7"), 50, 49.5, 49.5, 7, 60},
        // So many requests possible a run that the model itself makes them.
        {"through the model", RandomService("40", "1000", "250", "10"), 1000, 1.0, 1, 3, 4},
    };
    for (const auto& c : cases) {
        ReplicationJob job;
        job.parameters = c.parameters;
        job.firstSeed = c.firstSeed;
        job.replications = c.replications;
        job.jobs = 4;
        job.warmUp = c.warmUp;
        const Collected collected = Collect(job);
        ASSERT_EQ(collected.runs.size(), 1u) << c.name;
        EXPECT_DOUBLE_EQ(collected.outcome.settings.warmUp, c.expectedWarmUp) << c.name;
        const double warmUp = collected.outcome.settings.warmUp;
        int cut = 0;
        for (std::int64_t i = 0; i < job.replications; ++i) {
            const RunFigures& run = collected.runs[0][static_cast<std::size_t>(i)];
            const std::int64_t seed = ReplicationSeed(c.firstSeed, i);
            const RunFigures expected =
                FiguresFromTheTable(c.parameters, seed, c.totalTime, warmUp);
            SCOPED_TRACE(testing::Message() << c.name << ", run " << i);
            EXPECT_EQ(run.arrivals, expected.arrivals);
            EXPECT_EQ(run.served, expected.served);
            EXPECT_EQ(run.refused, expected.refused);
            EXPECT_EQ(run.observedTime, expected.observedTime);
            EXPECT_EQ(run.endTime, expected.endTime);
            EXPECT_EQ(run.cut, expected.cut);
            // Summed in another order here.
            EXPECT_NEAR(run.busyTime, expected.busyTime, 1e-9 * std::max(1.0, expected.busyTime));
            cut += run.cut ? 1 : 0;
        }
        EXPECT_EQ(collected.outcome.summaries[0].cutRuns, cut) << c.name;
    }
    // The run of the seed whose first number is 0 says nothing and enters no statistics.
    ReplicationJob job;
    job.parameters = RandomService("2", "4", "1,5", "0,5");
    job.firstSeed = zeroFirst;
    job.replications = 3;
    const Collected collected = Collect(job);
    const RunFigures& first = collected.runs[0][0];
    EXPECT_TRUE(first.cut);
    EXPECT_FALSE(first.HasFigures());
    EXPECT_EQ(first.Requests(), 0);
    EXPECT_EQ(collected.outcome.summaries[0].refusalProbability.count, 2);
    EXPECT_EQ(collected.outcome.summaries[0].runsWithFigures, 2);
    EXPECT_EQ(collected.outcome.summaries[0].runs, 3);
}

void ExpectSameBits(const RatioStatistics& a, const RatioStatistics& b)
{
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.estimate, b.estimate);
    EXPECT_EQ(a.standardError, b.standardError);
    EXPECT_EQ(a.fewEvents, b.fewEvents);
    ASSERT_EQ(a.ci95.has_value(), b.ci95.has_value());
    if (a.ci95) {
        EXPECT_EQ(a.ci95->low, b.ci95->low);
        EXPECT_EQ(a.ci95->high, b.ci95->high);
    }
}

void ExpectSameBits(const SampleStatistics& a, const SampleStatistics& b)
{
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.mean, b.mean);
    EXPECT_EQ(a.stddev, b.stddev);
    ASSERT_EQ(a.ci95.has_value(), b.ci95.has_value());
    if (a.ci95) {
        EXPECT_EQ(a.ci95->low, b.ci95->low);
        EXPECT_EQ(a.ci95->high, b.ci95->high);
    }
}

void ExpectSameBits(const ReplicationSummary& a, const ReplicationSummary& b)
{
    EXPECT_EQ(a.channels, b.channels);
    EXPECT_EQ(a.runs, b.runs);
    EXPECT_EQ(a.runsWithFigures, b.runsWithFigures);
    EXPECT_EQ(a.cutRuns, b.cutRuns);
    EXPECT_EQ(a.precisionReached, b.precisionReached);
    EXPECT_EQ(a.theory.refusalProbability, b.theory.refusalProbability);
    ExpectSameBits(a.refusalProbability, b.refusalProbability);
    ExpectSameBits(a.relativeThroughput, b.relativeThroughput);
    ExpectSameBits(a.absoluteThroughput, b.absoluteThroughput);
    ExpectSameBits(a.meanBusyChannels, b.meanBusyChannels);
    ExpectSameBits(a.requests, b.requests);
    ASSERT_EQ(a.transient.size(), b.transient.size());
    for (std::size_t m = 0; m < a.transient.size(); ++m) {
        EXPECT_EQ(a.transient[m].observed, b.transient[m].observed);
        EXPECT_EQ(a.transient[m].allBusy, b.transient[m].allBusy);
        EXPECT_EQ(a.transient[m].theory, b.transient[m].theory);
    }
}

TEST(ReplicationsTest, SameBitsForEveryCountOfThreads)
{
    ReplicationJob job;
    job.parameters = RandomService("3", "300", "10", "4");
    job.firstSeed = 42;
    job.replications = 997;
    job.sweep = ChannelRange{2, 4};
    job.jobs = 1;
    job.transient = true;
    const Collected alone = Collect(job);
    ASSERT_EQ(alone.outcome.summaries.size(), 3u);
    // Nobody asks for the runs: they are summed and forgotten, to the same bits.
    const ReplicationOutcome forgotten = RunReplications(job);
    for (std::size_t n = 0; n < 3; ++n)
        ExpectSameBits(alone.outcome.summaries[n], forgotten.summaries[n]);
    for (const int jobs : {2, 7, 16, 200}) {
        job.jobs = jobs;
        const Collected together = Collect(job);
        ASSERT_EQ(together.outcome.summaries.size(), 3u) << jobs;
        // A thread takes a round of 100 runs at a time: no more threads than the rounds of
        // the three counts, which run together.
        EXPECT_EQ(together.outcome.threads, std::min(jobs, 30)) << jobs;
        for (std::size_t n = 0; n < 3; ++n) {
            ExpectSameBits(alone.outcome.summaries[n], together.outcome.summaries[n]);
            for (std::size_t i = 0; i < alone.runs[n].size(); ++i) {
                EXPECT_EQ(alone.runs[n][i].busyTime, together.runs[n][i].busyTime);
                EXPECT_EQ(alone.runs[n][i].served, together.runs[n][i].served);
            }
        }
    }
}

TEST(ReplicationsTest, SweepRunsEveryChannelCountWithTheSameSeeds)
{
    ReplicationJob sweep;
    sweep.parameters = RandomService("not read", "100", "3", "1");
    sweep.firstSeed = 1000;
    sweep.replications = 25;
    sweep.jobs = 3;
    sweep.sweep = ChannelRange{1, 4};
    const ReplicationOutcome outcome = RunReplications(sweep);
    ASSERT_EQ(outcome.summaries.size(), 4u);
    for (int channels = 1; channels <= 4; ++channels) {
        ReplicationJob one = sweep;
        one.sweep.reset();
        one.parameters.numberOfChannel = std::to_string(channels);
        const ReplicationOutcome single = RunReplications(one);
        ASSERT_EQ(single.summaries.size(), 1u);
        ExpectSameBits(outcome.summaries[static_cast<std::size_t>(channels - 1)],
                       single.summaries[0]);
        EXPECT_EQ(single.summaries[0].theory.refusalProbability, ErlangLoss(channels, 3.0));
    }
    // The same arrivals for every count: the requests per run do not depend on the channels.
    for (const ReplicationSummary& summary : outcome.summaries)
        EXPECT_EQ(summary.requests.mean, outcome.summaries[0].requests.mean);
}

// N = 3, lambda = 1, mu = 0.5: B(3, 2) = 4/19 = 0.2105. The numbers r * 0.0001 move the
// simulated value a little off the stationary one, well within the interval here.
TEST(ReplicationsTest, RefusalProbabilityAgreesWithErlangsFormula)
{
    ReplicationJob job;
    job.parameters = RandomService("3", "2000", "1", "0,5");
    job.firstSeed = 1700000000;
    job.replications = 200;
    job.jobs = 8;
    const ReplicationOutcome outcome = RunReplications(job);
    ASSERT_EQ(outcome.summaries.size(), 1u);
    const ReplicationSummary& summary = outcome.summaries[0];
    EXPECT_DOUBLE_EQ(summary.theory.refusalProbability, 4.0 / 19.0);
    const RatioStatistics& p = summary.refusalProbability;
    ASSERT_TRUE(p.estimate && p.ci95);
    EXPECT_NEAR(*p.estimate, 4.0 / 19.0, 0.01);
    // About 2 000 requests a run: a run's P spreads by about 0.01-0.02, the mean of 200 by a
    // fifteenth of that on each side.
    const double width = p.ci95->high - p.ci95->low;
    EXPECT_GT(width, 0.0005);
    EXPECT_LT(width, 0.01);
    EXPECT_LE(p.ci95->low, summary.theory.refusalProbability);
    EXPECT_GE(p.ci95->high, summary.theory.refusalProbability);
    EXPECT_FALSE(p.fewEvents);
    EXPECT_NEAR(*summary.meanBusyChannels.estimate, summary.theory.meanBusyChannels, 0.05);
    EXPECT_NEAR(*summary.absoluteThroughput.estimate, summary.theory.absoluteThroughput, 0.03);
    std::printf(
        "P: simulated %.6f, theory %.6f, difference %+.6f, 95 %% interval [%.6f; %.6f], "
        "%lld of %lld runs cut\n",
        *p.estimate, summary.theory.refusalProbability,
        *p.estimate - summary.theory.refusalProbability, p.ci95->low, p.ci95->high,
        static_cast<long long>(summary.cutRuns), static_cast<long long>(summary.runs));
}

TEST(ReplicationsTest, TextsConvertOnceBeforeAnyRunWithTheRunsOwnErrors)
{
    const struct {
        const char* name;
        RunParameters parameters;
        std::optional<ChannelRange> sweep;
        std::string message;
    } cases[] = {
        {"channels",
         RandomService("abc", "30", "1", "1"),
         {},
         "'abc' is not a valid integer value"},
        {"channels above 100",
         RandomService("101", "30", "1", "1"),
         {},
         "Попробуйте ввести число не больше 100 NOC"},
        {"time", RandomService("abc", "2.5", "1", "1"), ChannelRange{1, 2},
         "'2.5' is not a valid floating point value"},
        {"arrival",
         RandomService("2", "30", "1;5", "1"),
         {},
         "'1;5' is not a valid floating point value"},
        {"service rate",
         RandomService("2", "30", "1", "x"),
         {},
         "'x' is not a valid floating point value"},
        {"service time",
         FixedService("2", "30", "1", "0.5"),
         {},
         "'0.5' is not a valid floating point value"},
        // Every run fails at its first arrival draw: 1 / 0.
        {"trap in the runs",
         RandomService("2", "30", "0", "1"),
         {},
         "Floating point division by zero"},
    };
    for (const auto& c : cases) {
        ReplicationJob job;
        job.parameters = c.parameters;
        job.replications = 10;
        job.jobs = 3;
        job.sweep = c.sweep;
        ReplicationControl control;
        int finished = 0;
        control.finished = [&](const ReplicationSummary&, std::span<const RunFigures>) {
            ++finished;
        };
        try {
            RunReplications(job, control);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), c.message) << c.name;
        }
        EXPECT_EQ(finished, 0) << c.name;
    }
    // With a sweep the channel text is not read at all.
    ReplicationJob job;
    job.parameters = RandomService("abc", "30", "1", "1");
    job.sweep = ChannelRange{1, 1};
    EXPECT_EQ(RunReplications(job).summaries.size(), 1u);
}

TEST(ReplicationsTest, StopEndsTheJobWithTheChannelCountsDone)
{
    ReplicationJob plain;
    plain.parameters = RandomService("1", "200", "2", "1");
    plain.replications = 50;
    plain.jobs = 4;
    plain.sweep = ChannelRange{1, 5};
    // With a precision the counts go in stages, side by side.
    ReplicationJob staged = plain;
    staged.replications = 5000;
    staged.precision = 0.02;
    for (const ReplicationJob& job : {plain, staged}) {
        ReplicationControl before;
        before.stop = true;
        const ReplicationOutcome none = RunReplications(job, before);
        EXPECT_TRUE(none.stopped);
        EXPECT_TRUE(none.summaries.empty());

        ReplicationControl afterTwo;
        afterTwo.finished = [&](const ReplicationSummary& summary, std::span<const RunFigures>) {
            if (summary.channels == 2)
                afterTwo.stop = true;
        };
        const ReplicationOutcome two = RunReplications(job, afterTwo);
        EXPECT_TRUE(two.stopped);
        ASSERT_EQ(two.summaries.size(), 2u);
        EXPECT_EQ(two.summaries[1].channels, 2);
    }
}

TEST(ReplicationsTest, ProgressGrowsToTheRunsOfTheWholeJob)
{
    ReplicationJob job;
    job.parameters = RandomService("1", "100", "2", "1");
    job.replications = 300;
    job.jobs = 3;
    job.sweep = ChannelRange{3, 5};
    EXPECT_EQ(ReplicationRuns(job), 900);
    ReplicationControl control;
    std::vector<std::int64_t> told;
    control.progress = [&](std::int64_t done, std::int64_t total) {
        EXPECT_EQ(total, 900);
        told.push_back(done);
    };
    RunReplications(job, control);
    ASSERT_GE(told.size(), 3u);  // at least at the end of every channel count
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), 900);
    EXPECT_NE(std::find(told.begin(), told.end(), 300), told.end());
    EXPECT_NE(std::find(told.begin(), told.end(), 600), told.end());
}

TEST(ReplicationsTest, JobsThatBreakTheirConditionsAreProgrammingErrors)
{
    const auto max = std::numeric_limits<std::int64_t>::max();
    const struct {
        const char* name;
        std::int64_t replications;
        int jobs;
        bool manual;
        std::optional<ChannelRange> sweep;
        std::optional<double> warmUp;
        std::optional<double> precision;
    } cases[] = {
        {"no runs", 0, 1, false, {}, {}, {}},
        {"no threads", 2, 0, false, {}, {}, {}},
        {"numbers by hand", 2, 1, true, {}, {}, {}},
        {"range from 0", 2, 1, false, ChannelRange{0, 3}, {}, {}},
        {"range backwards", 2, 1, false, ChannelRange{4, 3}, {}, {}},
        {"range beyond 100", 2, 1, false, ChannelRange{1, 101}, {}, {}},
        {"warm-up below 0", 2, 1, false, {}, -0.5, {}},
        {"warm-up at T", 2, 1, false, {}, 5.0, {}},
        {"warm-up not a number", 2, 1, false, {}, std::nan(""), {}},
        {"precision 0", 2, 1, false, {}, {}, 0.0},
        {"precision 1", 2, 1, false, {}, {}, 1.0},
    };
    for (const auto& c : cases) {
        ReplicationJob job;
        job.parameters = RandomService("1", "5", "1", "1");
        job.replications = c.replications;
        job.jobs = c.jobs;
        job.parameters.manualRndNumbers = c.manual;
        job.sweep = c.sweep;
        job.warmUp = c.warmUp;
        job.precision = c.precision;
        EXPECT_THROW(RunReplications(job), std::invalid_argument) << c.name;
    }
    // Seeds run on past the 64-bit range, modulo 2^32.
    ReplicationJob job;
    job.parameters = RandomService("1", "5", "1", "1");
    job.firstSeed = max - 1;
    job.replications = 3;
    job.warmUp = 4.5;
    EXPECT_EQ(RunReplications(job).summaries.size(), 1u);
}

// With a precision the runs go in rounds of 100 until the half-width of P is at most H: the
// outcome is exactly that of a job of as many runs, the same for every count of threads, and
// each channel count stops on its own.
TEST(ReplicationsTest, PrecisionStopsEachChannelCountAfterTheRoundThatReachesIt)
{
    ReplicationJob job;
    job.parameters = RandomService("not read", "50", "2", "1");
    job.firstSeed = 1234;
    job.replications = 5000;
    job.sweep = ChannelRange{1, 4};
    job.precision = 0.004;
    job.jobs = 1;
    const ReplicationOutcome alone = RunReplications(job);
    ASSERT_EQ(alone.summaries.size(), 4u);
    std::vector<std::int64_t> used;
    for (const ReplicationSummary& summary : alone.summaries) {
        SCOPED_TRACE(summary.channels);
        EXPECT_EQ(summary.runs % kReplicationRound, 0);
        EXPECT_TRUE(summary.precisionReached);
        const ConfidenceInterval& ci = *summary.refusalProbability.ci95;
        EXPECT_LE((ci.high - ci.low) / 2, 0.004 + 1e-12);
        used.push_back(summary.runs);
        // One round fewer would not have done.
        ReplicationJob shorter = job;
        shorter.sweep = ChannelRange{summary.channels, summary.channels};
        shorter.precision.reset();
        shorter.replications = summary.runs;
        const ReplicationOutcome exact = RunReplications(shorter);
        ExpectSameBits(summary, [&] {
            ReplicationSummary s = exact.summaries[0];
            s.precisionReached = true;
            return s;
        }());
        if (summary.runs > kReplicationRound) {
            shorter.replications = summary.runs - kReplicationRound;
            const ReplicationOutcome fewer = RunReplications(shorter);
            const ConfidenceInterval& before = *fewer.summaries[0].refusalProbability.ci95;
            EXPECT_GT((before.high - before.low) / 2, 0.004);
        }
    }
    // The channel counts need different runs, not all of the most.
    EXPECT_NE(used.front(), used.back());
    EXPECT_LT(*std::max_element(used.begin(), used.end()), job.replications);
    for (const int jobs : {3, 16}) {
        job.jobs = jobs;
        const ReplicationOutcome together = RunReplications(job);
        for (std::size_t n = 0; n < 4; ++n)
            ExpectSameBits(alone.summaries[n], together.summaries[n]);
    }
    // Out of runs before the precision: all K, not reached.
    job.replications = 250;
    job.precision = 0.001;
    const ReplicationOutcome most = RunReplications(job);
    EXPECT_EQ(most.summaries[0].runs, 250);
    EXPECT_FALSE(most.summaries[0].precisionReached);
}

// The share of runs with all channels busy at each transient time, worked out from the model's
// own table of every run (observed up to the arrival before a cut, all busy where every channel
// holds a request with arrival <= tau < end).
std::vector<TransientPoint> TransientFromTables(const ReplicationJob& job, int channels,
                                                double totalTime)
{
    const auto times = TransientTimes(totalTime);
    std::vector<TransientPoint> points(times.size());
    for (std::int64_t i = 0; i < job.replications; ++i) {
        RunRecords records;
        RecordsOfSeed(job.parameters, ReplicationSeed(job.firstSeed, i), records);
        double t = totalTime;
        int kept = records.RowCount();
        for (int row = 0; row < records.RowCount(); ++row) {
            const RequestRecord& record = *records.Find(row);
            if ((row > 0 && record.draws[0].ri == 0) || record.draws[1].ri == 0) {
                kept = row;
                t = row >= 1 ? records.Find(row - 1)->arrival : 0;
                break;
            }
        }
        for (std::size_t m = 0; m < times.size(); ++m) {
            if (times[m] > t)
                continue;
            ++points[m].observed;
            std::vector<bool> busy(static_cast<std::size_t>(channels));
            for (int row = 0; row < kept; ++row) {
                const RequestRecord& record = *records.Find(row);
                if (record.reached == Reached::Worked && record.Served() &&
                    record.arrival <= times[m] && times[m] < record.end)
                    busy[static_cast<std::size_t>(record.channel)] = true;
            }
            points[m].allBusy +=
                std::all_of(busy.begin(), busy.end(), [](bool b) { return b; }) ? 1 : 0;
        }
    }
    return points;
}

// The runs' tallies against their tables, for short runs and for long ones of many stretches
// with all channels busy (a heavy load) or few (a light one), with enough runs of many draws
// that some are cut.
TEST(ReplicationsTest, TransientTalliesTheRunsAndStandsBesideTheChain)
{
    struct Case {
        const char* name;
        int channels;
        double totalTime;
        const char* time;
        const char* arrival;
        const char* serviceRate;
        std::int64_t runs;
        std::int64_t cutAtLeast;
    };
    const Case cases[] = {
        {"short runs, 2 channels", 2, 6, "6", "1,5", "1", 40, 0},
        {"long runs, 1 channel at 3 erlangs", 1, 60, "60", "1,5", "0,5", 300, 1},
        {"long runs, 3 channels at 3 erlangs", 3, 60, "60", "1,5", "0,5", 300, 1},
        {"long runs, 4 channels at 1,5 erlangs", 4, 60, "60", "1,5", "1", 300, 1},
        {"long runs, 2 channels at 1,5 erlangs", 2, 100, "100", "1,5", "1", 300, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplicationJob job;
        job.parameters =
            RandomService(std::to_string(c.channels), c.time, c.arrival, c.serviceRate);
        job.firstSeed = 99;
        job.replications = c.runs;
        job.transient = true;
        job.jobs = 3;
        const ReplicationOutcome outcome = RunReplications(job);
        EXPECT_GE(outcome.summaries[0].cutRuns, c.cutAtLeast);
        const std::vector<TransientPoint>& transient = outcome.summaries[0].transient;
        ASSERT_EQ(transient.size(), static_cast<std::size_t>(kTransientPoints));
        const auto times = TransientTimes(c.totalTime);
        const std::vector<TransientPoint> expected =
            TransientFromTables(job, c.channels, c.totalTime);
        for (int m = 0; m < kTransientPoints; ++m) {
            const TransientPoint& point = transient[static_cast<std::size_t>(m)];
            SCOPED_TRACE(m);
            EXPECT_EQ(point.time, times[static_cast<std::size_t>(m)]);
            EXPECT_EQ(point.observed, expected[static_cast<std::size_t>(m)].observed);
            EXPECT_EQ(point.allBusy, expected[static_cast<std::size_t>(m)].allBusy);
            ASSERT_TRUE(point.theory && point.ci95);
        }
    }

    ReplicationJob job;
    job.parameters = RandomService("2", "6", "1,5", "1");
    job.firstSeed = 99;
    job.replications = 40;
    job.transient = true;
    job.jobs = 3;
    const ReplicationOutcome outcome = RunReplications(job);
    const std::vector<TransientPoint>& transient = outcome.summaries[0].transient;
    EXPECT_EQ(transient[0].theory, 0.0);  // one busy channel of two at 0
    EXPECT_EQ(transient[0].fraction, 0.0);
    // A fixed service time has no chain to compare with.
    job.parameters = FixedService("2", "6", "1,5", "1");
    const ReplicationOutcome fixed = RunReplications(job);
    EXPECT_FALSE(fixed.summaries[0].transient[50].theory);
    EXPECT_TRUE(fixed.summaries[0].transient[50].fraction);
    // Without the transient, none.
    job.transient = false;
    EXPECT_TRUE(RunReplications(job).summaries[0].transient.empty());
}

// Many runs: the simulated share follows the chain within its intervals most of the time.
TEST(ReplicationsTest, TransientAgreesWithTheChain)
{
    ReplicationJob job;
    job.parameters = RandomService("3", "12", "3", "1");
    job.firstSeed = 5;
    job.replications = 4000;
    job.transient = true;
    job.jobs = 4;
    const ReplicationOutcome outcome = RunReplications(job);
    int held = 0;
    for (const TransientPoint& point : outcome.summaries[0].transient) {
        ASSERT_TRUE(point.theory && point.ci95);
        held += point.ci95->low <= *point.theory && *point.theory <= point.ci95->high ? 1 : 0;
        EXPECT_NEAR(*point.fraction, *point.theory, 0.04) << point.time;
    }
    // The 101 points are correlated along each run; nearly all hold.
    EXPECT_GE(held, 85);
}

// Starting a thread may fail with any std::exception (no memory for its stack or state):
// the job goes on with the threads it got, with the same bits.
std::thread RefuseAfterTwo(std::function<void()> work)
{
    static std::atomic<int> started{0};
    if (started.fetch_add(1) % 3 == 2)
        throw std::bad_alloc();
    return std::thread(std::move(work));
}

std::thread RefuseAll(std::function<void()>) { throw std::bad_alloc(); }

TEST(ReplicationsTest, ThreadsThatCannotStartLeaveTheWorkToTheOthers)
{
    ReplicationJob single;
    single.parameters = RandomService("2", "40", "1", "0,5");
    single.firstSeed = 17;
    single.replications = 1000;
    // The same threads through every stage of a precision, counts side by side.
    ReplicationJob staged = single;
    staged.sweep = ChannelRange{1, 3};
    staged.replications = 3000;
    staged.precision = 0.01;
    for (ReplicationJob job : {single, staged}) {
        job.jobs = 1;
        const ReplicationOutcome alone = RunReplications(job);
        for (const ThreadStarter starter : {&RefuseAfterTwo, &RefuseAll}) {
            SetThreadStarter(starter);
            job.jobs = 8;
            const ReplicationOutcome refused = RunReplications(job);
            SetThreadStarter(nullptr);
            ASSERT_EQ(refused.summaries.size(), alone.summaries.size());
            for (std::size_t n = 0; n < alone.summaries.size(); ++n)
                ExpectSameBits(alone.summaries[n], refused.summaries[n]);
            // The calling thread and the two that started, or the calling thread alone.
            EXPECT_EQ(refused.threads, starter == &RefuseAll ? 1 : 3);
        }
    }
}

}  // namespace
