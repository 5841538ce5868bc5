// Figures of replications: requests per second of generated runs (three channels, random
// service) through RunModel into the sink that keeps no rows, on one thread and on several.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "Random.h"
#include "Records.h"
#include "Replications.h"
#include "Run.h"

namespace {

constexpr std::int64_t kFirstSeed = 1700000000;
constexpr std::int64_t kRuns = 100;  // about a million requests in all

// Each run goes on to its first zero in an arrival draw, as in the run's own figures.
ReplicationJob Job(int jobs)
{
    ReplicationJob job;
    job.parameters = RunParameters{
        .numberOfChannel = "3",
        .totalTimeOfService = "1000000000",
        .lambdaOfComing = "5",
        .lambdaOfServicing = "2",
    };
    job.firstSeed = kFirstSeed;
    job.replications = kRuns;
    job.jobs = jobs;
    return job;
}

// The requests (rows, the stop row included) that the job's runs work out, counted once in a
// table that keeps them: the sink that keeps none counts only up to a run's cut.
std::int64_t RequestsOf(const ReplicationJob& job)
{
    RunRecords records;
    SilentFrame frame;
    Generator generator;
    std::int64_t requests = 0;
    for (std::int64_t i = 0; i < job.replications; ++i) {
        RunEnvironment environment;
        environment.records = &records;
        environment.frame = &frame;
        environment.generator = &generator;
        environment.reports = &frame;
        environment.decimalSeparator = &job.decimalSeparator;
        environment.clock = [seed = job.firstSeed + i] { return seed; };
        RunModel(job.parameters, environment);
        requests += records.RowCount();
    }
    return requests;
}

void BM_ReplicationsNoRows(benchmark::State& state)
{
    const ReplicationJob job = Job(static_cast<int>(state.range(0)));
    const std::int64_t requestsPerJob = RequestsOf(job);
    std::int64_t requests = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RunReplications(job));
        requests += requestsPerJob;
    }
    state.SetItemsProcessed(requests);
    state.counters["requests/run"] = static_cast<double>(requestsPerJob) / kRuns;
}
BENCHMARK(BM_ReplicationsNoRows)
    ->Arg(1)
    ->Arg(8)
    ->ArgNames({"jobs"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
