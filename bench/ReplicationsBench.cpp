// Figures of replications: requests per second of the job of the analysis window's defaults
// (T = 30, lambda = mu = 0.5, channels 1 to 8) with 2000 runs per channel count, on one
// thread and on several, with and without the transient; beside a minimal loop of the same
// runs (the same seeds, draws and channel choice, counting only served, refused and busy time).
// And the transient's share of longer runs (T = 100, lambda = 1.5, mu = 0.5, 1, 3 or 8 channels,
// 20000 runs), on one thread.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "Random.h"
#include "Replications.h"

namespace {

constexpr std::int64_t kFirstSeed = 1700000000;
constexpr std::int64_t kRuns = 2000;
constexpr int kFirstChannels = 1;
constexpr int kLastChannels = 8;
constexpr double kTotalTime = 30;
constexpr double kRate = 0.5;

ReplicationJob Job(int jobs, bool transient)
{
    ReplicationJob job;
    job.parameters = RunParameters{
        .numberOfChannel = "1",
        .totalTimeOfService = "30",
        .lambdaOfComing = "0,5",
        .lambdaOfServicing = "0,5",
    };
    job.firstSeed = kFirstSeed;
    job.replications = kRuns;
    job.jobs = jobs;
    job.sweep = ChannelRange{kFirstChannels, kLastChannels};
    job.transient = transient;
    return job;
}

// The minimal loop: what any program must do for these runs. Gives the requests worked out
// (the stop row and a request with a draw of 0 included).
struct MinimalTotals {
    std::int64_t requests = 0;
    std::int64_t served = 0;
    double busy = 0;
};

MinimalTotals MinimalRuns()
{
    static const auto gaps = [] {
        std::array<double, 10000> table{};
        for (int r = 1; r < 10000; ++r)
            table[static_cast<std::size_t>(r)] = (1.0 / kRate) * -std::log(r * 0.0001);
        return table;
    }();
    MinimalTotals totals;
    for (int channels = kFirstChannels; channels <= kLastChannels; ++channels) {
        for (std::int64_t i = 0; i < kRuns; ++i) {
            Generator generator;
            generator.Seed(ReplicationSeed(kFirstSeed, i));
            std::array<double, 8> ends{};
            int r = generator.NextIndex();
            ++totals.requests;
            if (r == 0)
                continue;
            ends[0] = gaps[static_cast<std::size_t>(r)];
            double arrival = 0;
            for (;;) {
                ++totals.requests;
                const int ra = generator.NextIndex();
                const int rs = generator.NextIndex();
                if (ra == 0 || rs == 0)
                    break;
                arrival += gaps[static_cast<std::size_t>(ra)];
                if (kTotalTime < arrival)
                    break;
                int c = 0;
                while (c < channels && !(ends[static_cast<std::size_t>(c)] < arrival))
                    ++c;
                if (c < channels) {
                    const double service = gaps[static_cast<std::size_t>(rs)];
                    ends[static_cast<std::size_t>(c)] = arrival + service;
                    totals.busy += service;
                    ++totals.served;
                }
            }
        }
    }
    return totals;
}

void BM_MinimalLoop(benchmark::State& state)
{
    std::int64_t requests = 0;
    for (auto _ : state) {
        const MinimalTotals totals = MinimalRuns();
        benchmark::DoNotOptimize(totals.busy);
        requests += totals.requests;
    }
    state.SetItemsProcessed(requests);
}
BENCHMARK(BM_MinimalLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Replications(benchmark::State& state)
{
    const ReplicationJob job = Job(static_cast<int>(state.range(0)), state.range(1) != 0);
    const std::int64_t requestsPerJob = MinimalRuns().requests;
    std::int64_t requests = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RunReplications(job));
        requests += requestsPerJob;
    }
    state.SetItemsProcessed(requests);
    state.counters["requests/run"] =
        static_cast<double>(requestsPerJob) / (kRuns * (kLastChannels - kFirstChannels + 1));
}
BENCHMARK(BM_Replications)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({8, 0})
    ->Args({8, 1})
    ->ArgNames({"jobs", "transient"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LongRuns(benchmark::State& state)
{
    ReplicationJob job;
    job.parameters = RunParameters{
        .numberOfChannel = std::to_string(state.range(0)),
        .totalTimeOfService = "100",
        .lambdaOfComing = "1,5",
        .lambdaOfServicing = "0,5",
    };
    job.firstSeed = 1;
    job.replications = 20000;
    job.jobs = 1;
    job.transient = state.range(1) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunReplications(job));
}
BENCHMARK(BM_LongRuns)
    ->ArgsProduct({{1, 3, 8}, {0, 1}})
    ->ArgNames({"channels", "transient"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same job without the time shares of the states, which follow every request's end.
void BM_ReplicationsNoStates(benchmark::State& state)
{
    ReplicationJob job = Job(static_cast<int>(state.range(0)), false);
    job.states = false;
    const std::int64_t requestsPerJob = MinimalRuns().requests;
    std::int64_t requests = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RunReplications(job));
        requests += requestsPerJob;
    }
    state.SetItemsProcessed(requests);
}
BENCHMARK(BM_ReplicationsNoStates)
    ->Arg(1)
    ->Arg(8)
    ->ArgName("jobs")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
