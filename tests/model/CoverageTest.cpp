// The honesty of the intervals: over many independent jobs of moderate cases, the 95 %
// interval of each of P, A and k holds the steady-state theory in about 95 % of the jobs.
// Fixed seeds, so the counts below are the same at every run of the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "Replications.h"

namespace {

struct CoverageCase {
    const char* name;
    const char* channels;
    const char* time;
    const char* arrivalRate;
    const char* serviceRate;
    std::int64_t runs;  // K of each job
};

struct Covered {
    int refusal = 0;
    int absolute = 0;
    int busy = 0;
};

bool Holds(const RatioStatistics& statistics, double theory)
{
    return statistics.ci95 && statistics.ci95->low <= theory && theory <= statistics.ci95->high;
}

// `jobs` jobs of K runs each, with disjoint runs: job j starts at S = base + j K.
Covered CoverageOf(const CoverageCase& c, int jobs, std::int64_t base)
{
    Covered covered;
    for (int j = 0; j < jobs; ++j) {
        ReplicationJob job;
        job.parameters.numberOfChannel = c.channels;
        job.parameters.totalTimeOfService = c.time;
        job.parameters.lambdaOfComing = c.arrivalRate;
        job.parameters.lambdaOfServicing = c.serviceRate;
        job.decimalSeparator = '.';
        job.firstSeed = base + j * c.runs;
        job.replications = c.runs;
        job.jobs = 4;
        const ReplicationSummary summary = RunReplications(job).summaries.at(0);
        covered.refusal += Holds(summary.refusalProbability, summary.theory.refusalProbability);
        covered.absolute += Holds(summary.absoluteThroughput, summary.theory.absoluteThroughput);
        covered.busy += Holds(summary.meanBusyChannels, summary.theory.meanBusyChannels);
    }
    return covered;
}

TEST(CoverageTest, IntervalsHoldTheTheoryInAbout95PercentOfTheJobs)
{
    // N from 1 to 16, rho from 0.5 to 2N, T of 30 to 100 mean service times, K 50 to 200,
    // all with the automatic warm-up.
    const CoverageCase cases[] = {
        {"N 1, rho 0.5, T 30 / mu", "1", "30", "0.5", "1", 100},
        {"N 3, rho 3, T 50 / mu", "3", "100", "1.5", "0.5", 200},
        {"N 8, rho 16, T 30 / mu", "8", "30", "16", "1", 50},
        {"N 16, rho 8, T 80 / mu", "16", "40", "16", "2", 100},
    };
    constexpr int kJobs = 200;
    Covered pooled;
    for (const CoverageCase& c : cases) {
        const Covered covered = CoverageOf(c, kJobs, 1000003);
        std::printf("%-24s P %3d, A %3d, k %3d of %d jobs\n", c.name, covered.refusal,
                    covered.absolute, covered.busy, kJobs);
        for (const int count : {covered.refusal, covered.absolute, covered.busy}) {
            EXPECT_GE(count, kJobs * 90 / 100) << c.name;
            EXPECT_LE(count, kJobs * 99 / 100) << c.name;
        }
        pooled.refusal += covered.refusal;
        pooled.absolute += covered.absolute;
        pooled.busy += covered.busy;
    }
    const int all = kJobs * static_cast<int>(std::size(cases));
    for (const int count : {pooled.refusal, pooled.absolute, pooled.busy}) {
        EXPECT_GE(count, all * 92 / 100);
        EXPECT_LE(count, all * 98 / 100);
    }
}

}  // namespace
