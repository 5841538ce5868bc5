// Replications that sweep any parameter and run under any service law: each point is the job
// of its own texts, exp and fixed are the window's run, the same bits for every count of
// threads, the pooled state shares add up to the busy channels, the automatic warm-up follows
// the law, and over many independent jobs the intervals of P and of p_0 .. p_N hold the theory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "LossTheory.h"
#include "Replications.h"
#include "ServiceLaw.h"
#include "Sweep.h"

namespace {

RunParameters Texts(std::string channels, std::string time, std::string arrival, std::string rate)
{
    RunParameters parameters;
    parameters.numberOfChannel = std::move(channels);
    parameters.totalTimeOfService = std::move(time);
    parameters.lambdaOfComing = std::move(arrival);
    parameters.lambdaOfServicing = std::move(rate);
    return parameters;
}

void ExpectSameBits(const ReplicationSummary& a, const ReplicationSummary& b)
{
    EXPECT_EQ(a.channels, b.channels);
    EXPECT_EQ(a.runsWithFigures, b.runsWithFigures);
    EXPECT_EQ(a.cutRuns, b.cutRuns);
    EXPECT_EQ(a.refusalProbability.estimate, b.refusalProbability.estimate);
    EXPECT_EQ(a.refusalProbability.standardError, b.refusalProbability.standardError);
    EXPECT_EQ(a.absoluteThroughput.estimate, b.absoluteThroughput.estimate);
    EXPECT_EQ(a.meanBusyChannels.estimate, b.meanBusyChannels.estimate);
    EXPECT_EQ(a.meanBusyChannels.standardError, b.meanBusyChannels.standardError);
    EXPECT_EQ(a.requests.mean, b.requests.mean);
    EXPECT_EQ(a.theory.refusalProbability, b.theory.refusalProbability);
    EXPECT_EQ(a.warmUp, b.warmUp);
    EXPECT_EQ(a.stateTheory, b.stateTheory);
    ASSERT_EQ(a.states.size(), b.states.size());
    for (std::size_t k = 0; k < a.states.size(); ++k) {
        EXPECT_EQ(a.states[k].estimate, b.states[k].estimate) << "p" << k;
        EXPECT_EQ(a.states[k].stderror, b.states[k].stderror) << "p" << k;
    }
}

// Every point of a sweep is the job of the texts it was given, with the same seeds; the
// channels swept by a Sweep are the channel range.
TEST(ReplicationLabTest, EachPointIsTheJobOfItsOwnTexts)
{
    const struct {
        const char* sweep;
        const char* law;  // "" for none
    } cases[] = {
        {"arrival-rate=0.5:2:0.5", ""}, {"service-rate=0.25:1#3", "erlang:3"},
        {"service-time=0.5:2.5:1", ""}, {"service-time=0.5:2.5:1", "uniform:1,3"},
        {"time=20:60:20", "hyper:2"},   {"channels=1:5:2", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sweep << " " << c.law);
        ReplicationJob job;
        job.parameters = Texts("3", "50", "1,5", "0,5");
        job.firstSeed = 77;
        job.replications = 150;
        job.jobs = 3;
        job.parameterSweep = ParseSweep(c.sweep);
        if (*c.law)
            job.serviceLaw = ParseServiceLaw(c.law);
        const ReplicationOutcome outcome = RunReplications(job);
        const std::vector<double>& points = job.parameterSweep->points;
        ASSERT_EQ(outcome.summaries.size(), points.size());
        ASSERT_EQ(outcome.pointSettings.size(), points.size());
        for (std::size_t at = 0; at < points.size(); ++at) {
            const SweepParameter parameter = job.parameterSweep->parameter;
            ReplicationJob one = job;
            one.parameterSweep.reset();
            one.parameters = WithSweptText(job.parameters, parameter, points[at], ',');
            const ReplicationOutcome single = RunReplications(one);
            ASSERT_EQ(single.summaries.size(), 1u);
            ExpectSameBits(outcome.summaries[at], single.summaries[0]);
            if (parameter == SweepParameter::Channels) {
                EXPECT_FALSE(outcome.summaries[at].sweptValue);
                EXPECT_EQ(outcome.summaries[at].channels, static_cast<int>(points[at]));
            } else {
                EXPECT_EQ(outcome.summaries[at].sweptValue,
                          SweptValueAsRead(parameter, points[at], ','));
            }
            EXPECT_EQ(outcome.pointSettings[at].load, single.settings.load);
            EXPECT_EQ(outcome.pointSettings[at].totalTime, single.settings.totalTime);
        }
    }

    ReplicationJob range;
    range.parameters = Texts("not read", "40", "2", "0,5");
    range.replications = 120;
    range.sweep = ChannelRange{2, 4};
    ReplicationJob swept = range;
    swept.sweep.reset();
    swept.parameterSweep = ParseSweep("channels=2:4");
    const ReplicationOutcome a = RunReplications(range);
    const ReplicationOutcome b = RunReplications(swept);
    ASSERT_EQ(a.summaries.size(), 3u);
    ASSERT_EQ(b.summaries.size(), 3u);
    for (std::size_t n = 0; n < 3; ++n)
        ExpectSameBits(a.summaries[n], b.summaries[n]);
}

// Exp and fixed named as the law are the window's run, bit for bit: a law is a choice of the
// service draw, not a second model of the same runs.
TEST(ReplicationLabTest, ExpAndFixedAreTheWindowsRun)
{
    for (const bool fixed : {false, true}) {
        ReplicationJob job;
        job.parameters = Texts("2", "80", "1,2", "0,7");
        job.parameters.ted = fixed;
        job.parameters.timeOfServicingEachDemand = "1,4";
        job.replications = 230;
        job.firstSeed = 5;
        job.transient = true;
        ReplicationJob named = job;
        named.serviceLaw = ParseServiceLaw(fixed ? "fixed" : "exp");
        const ReplicationOutcome plain = RunReplications(job);
        const ReplicationOutcome law = RunReplications(named);
        ExpectSameBits(plain.summaries[0], law.summaries[0]);
        EXPECT_EQ(plain.settings.warmUp, AutomaticWarmUp(plain.settings));
        ASSERT_EQ(law.summaries[0].transient.size(), std::size_t{kTransientPoints});
        EXPECT_EQ(law.summaries[0].transient[50].theory.has_value(), !fixed);
        EXPECT_EQ(law.summaries[0].transient[50].allBusy, plain.summaries[0].transient[50].allBusy);
    }
}

TEST(ReplicationLabTest, SameBitsForEveryCountOfThreads)
{
    ReplicationJob job;
    job.parameters = Texts("4", "60", "2", "0,5");
    job.firstSeed = 1234;
    job.replications = 333;
    job.parameterSweep = ParseSweep("arrival-rate=1:3#5");
    job.serviceLaw = ParseServiceLaw("hyper:2");
    job.transient = true;
    job.jobs = 1;
    const ReplicationOutcome alone = RunReplications(job);
    for (const int jobs : {2, 5, 64}) {
        job.jobs = jobs;
        const ReplicationOutcome together = RunReplications(job);
        ASSERT_EQ(together.summaries.size(), 5u);
        for (std::size_t n = 0; n < 5; ++n) {
            ExpectSameBits(alone.summaries[n], together.summaries[n]);
            EXPECT_EQ(alone.summaries[n].transient[70].allBusy,
                      together.summaries[n].transient[70].allBusy);
        }
    }
    // With a precision, each point on its own, the same for every count of threads.
    job.precision = 0.03;
    job.jobs = 1;
    const ReplicationOutcome first = RunReplications(job);
    job.jobs = 6;
    const ReplicationOutcome second = RunReplications(job);
    for (std::size_t n = 0; n < 5; ++n) {
        EXPECT_EQ(first.summaries[n].runs, second.summaries[n].runs);
        ExpectSameBits(first.summaries[n], second.summaries[n]);
    }
}

// The shares of the states are the time with k busy over the time observed: they add up to 1,
// and sum k p_k is the busy channel-time over the time observed, which k estimates on its own.
TEST(ReplicationLabTest, StateSharesAddUpToTheMeanBusyChannels)
{
    for (const char* law : {"exp", "uniform:0,5;3,5", "erlang:5", "hyper:3"}) {
        SCOPED_TRACE(law);
        ReplicationJob job;
        job.parameters = Texts("5", "120", "2", "0,5");
        job.replications = 400;
        job.firstSeed = 99;
        job.serviceLaw = ParseServiceLaw(law);
        job.warmUp = 10;
        const ReplicationSummary summary = RunReplications(job).summaries[0];
        ASSERT_EQ(summary.states.size(), 6u);
        ASSERT_EQ(summary.stateTheory.size(), 6u);
        double total = 0;
        double busy = 0;
        for (std::size_t k = 0; k < summary.states.size(); ++k) {
            const RatioEstimate& share = summary.states[k];
            total += share.estimate;
            busy += static_cast<double>(k) * share.estimate;
            EXPECT_GT(share.stderror, 0);
            EXPECT_LE(share.ci95.low, share.estimate);
            EXPECT_GE(share.ci95.high, share.estimate);
            EXPECT_GE(share.ci95.low, 0);
            EXPECT_LE(share.ci95.high, 1);
        }
        EXPECT_NEAR(total, 1, 1e-12);
        EXPECT_NEAR(busy, *summary.meanBusyChannels.estimate, 1e-9);
        const double load = RunReplications(job).pointSettings[0].load;
        EXPECT_EQ(summary.stateTheory, StateProbabilities(5, load));
        EXPECT_EQ(summary.warmUp, 10);
    }
}

// Left out, the states change nothing else: the same runs, the same bits.
TEST(ReplicationLabTest, StatesLeftOutChangeNothingElse)
{
    for (const char* law : {"exp", "erlang:2"}) {
        ReplicationJob job;
        job.parameters = Texts("3", "40", "1", "0,5");
        job.replications = 250;
        job.serviceLaw = ParseServiceLaw(law);
        job.sweep = ChannelRange{2, 3};
        ReplicationJob without = job;
        without.states = false;
        const ReplicationOutcome a = RunReplications(job);
        const ReplicationOutcome b = RunReplications(without);
        for (std::size_t n = 0; n < 2; ++n) {
            EXPECT_EQ(a.summaries[n].states.size(), a.summaries[n].channels + 1u);
            EXPECT_TRUE(b.summaries[n].states.empty());
            EXPECT_EQ(a.summaries[n].stateTheory, b.summaries[n].stateTheory);
            ReplicationSummary withStates = b.summaries[n];
            withStates.states = a.summaries[n].states;
            ExpectSameBits(a.summaries[n], withStates);
        }
    }
}

// From the empty start a run forgets it at the pace of its slowest service: the automatic
// warm-up is 3 WarmUpScale of the law, at most T / 2; the uniform law brings its own mean.
TEST(ReplicationLabTest, AutomaticWarmUpAndLoadFollowTheLaw)
{
    const struct {
        const char* law;
        const char* time;
        double warmUp;
        double load;
    } cases[] = {
        {"exp", "100", 6, 3},
        {"erlang:4", "100", 6, 3},
        {"uniform:1,5", "100", 15, 4.5},
        {"uniform:1,5", "20", 10, 4.5},
        {"hyper:2", "100", 3 * ServiceSampler(ParseServiceLaw("hyper:2"), 2).WarmUpScale(), 3},
        {"hyper:4", "100", 50, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.law);
        ReplicationJob job;
        job.parameters = Texts("3", c.time, "1,5", "0,5");
        job.replications = 1;
        job.serviceLaw = ParseServiceLaw(c.law);
        const ReplicationOutcome outcome = RunReplications(job);
        EXPECT_DOUBLE_EQ(outcome.settings.warmUp, c.warmUp);
        EXPECT_DOUBLE_EQ(outcome.summaries[0].warmUp, c.warmUp);
        EXPECT_DOUBLE_EQ(outcome.settings.load, c.load);
        EXPECT_DOUBLE_EQ(outcome.summaries[0].theory.refusalProbability, ErlangLoss(3, c.load));
    }
}

TEST(ReplicationLabTest, ContradictionsAreProgrammingErrors)
{
    ReplicationJob job;
    job.parameters = Texts("3", "30", "1", "1");
    job.replications = 10;
    ReplicationJob bad = job;
    bad.serviceLaw = ParseServiceLaw("fixed");  // without the tick
    EXPECT_THROW(RunReplications(bad), std::invalid_argument);
    bad = job;
    bad.parameterSweep = ParseSweep("service-time=1:2");  // ticks it; exp says otherwise
    bad.serviceLaw = ParseServiceLaw("exp");
    EXPECT_THROW(RunReplications(bad), std::invalid_argument);
    bad = job;
    bad.parameterSweep = ParseSweep("arrival-rate=1:2");
    bad.sweep = ChannelRange{1, 2};  // two sweeps
    EXPECT_THROW(RunReplications(bad), std::invalid_argument);
    bad = job;
    bad.parameterSweep = ParseSweep("time=10:40");
    bad.warmUp = 10;  // not below the first total time
    EXPECT_THROW(RunReplications(bad), std::invalid_argument);
    bad.warmUp = 9.5;
    EXPECT_EQ(RunReplications(bad).summaries.size(), std::size_t{kDefaultSweepPoints});
    bad = job;
    bad.parameterSweep = Sweep{};  // no points
    EXPECT_THROW(RunReplications(bad), std::invalid_argument);
    bad.parameterSweep->points = {0.5};
    EXPECT_THROW(RunReplications(bad), std::invalid_argument);  // half a channel
    EXPECT_EQ(ReplicationRuns(job), 10);
    job.parameterSweep = ParseSweep("service-rate=1:2#7");
    EXPECT_EQ(ReplicationRuns(job), 70);
}

// Honest under every law: over 200 independent jobs of 100 runs (disjoint blocks of seeds,
// the automatic warm-up), the 95 % interval of P holds Erlang's B, and those of p_0 .. p_N the
// truncated Poisson law, in 92 to 98 % of the jobs (each state in at least 88 %).
TEST(ReplicationLabTest, IntervalsHoldTheTheoryUnderEveryLaw)
{
    const struct {
        const char* law;
        const char* channels;
        const char* time;
        const char* arrival;
    } cases[] = {
        {"uniform:1,3", "3", "100", "1,5"},
        {"erlang:3", "2", "80", "0,8"},
        {"hyper:2", "4", "150", "1,5"},
    };
    constexpr int kJobs = 200;
    constexpr int kRuns = 100;
    for (const auto& c : cases) {
        int heldP = 0;
        std::vector<int> heldStates;
        double load = 0;
        for (int j = 0; j < kJobs; ++j) {
            ReplicationJob job;
            job.parameters = Texts(c.channels, c.time, c.arrival, "0,5");
            job.replications = kRuns;
            job.firstSeed = 3000000 + j * kRuns;
            job.jobs = 2;
            job.serviceLaw = ParseServiceLaw(c.law);
            const ReplicationOutcome outcome = RunReplications(job);
            const ReplicationSummary& summary = outcome.summaries[0];
            load = outcome.settings.load;
            const double loss = summary.theory.refusalProbability;
            const ConfidenceInterval p = *summary.refusalProbability.ci95;
            heldP += p.low <= loss && loss <= p.high;
            heldStates.resize(summary.stateTheory.size(), 0);
            for (std::size_t k = 0; k < summary.stateTheory.size(); ++k) {
                const double theory = summary.stateTheory[k];
                heldStates[k] +=
                    summary.states[k].ci95.low <= theory && theory <= summary.states[k].ci95.high;
            }
        }
        SCOPED_TRACE(testing::Message() << c.law << ", N = " << c.channels << ", rho = " << load);
        EXPECT_GE(heldP, 0.92 * kJobs);
        EXPECT_LE(heldP, 0.98 * kJobs);
        int total = 0;
        for (std::size_t k = 0; k < heldStates.size(); ++k) {
            EXPECT_GE(heldStates[k], 0.88 * kJobs) << "p" << k;
            total += heldStates[k];
        }
        const double coverage = static_cast<double>(total) / (kJobs * heldStates.size());
        EXPECT_GE(coverage, 0.92);
        EXPECT_LE(coverage, 0.98);
    }
}

}  // namespace
