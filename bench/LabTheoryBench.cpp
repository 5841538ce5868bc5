// Figures of the laboratory: the channel count needed (the window answers it at every key
// press, within a frame), a theory curve, the law of the busy channels, a service time of
// each law, and runs under each law with their state times.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "ChannelsNeeded.h"
#include "LawRun.h"
#include "Replications.h"
#include "ServiceLaw.h"
#include "StateTimes.h"
#include "Sweep.h"

namespace {

// The longest search: a target that no count up to 100 meets tries all 100.
void BM_ChannelsNeededNoAnswer(benchmark::State& state)
{
    const LossSystem system{1, 60, false, 1, 0};
    const ChannelTarget target = ParseChannelTarget("P<=1e-9");
    for (auto _ : state)
        benchmark::DoNotOptimize(ChannelsNeeded(system, target));
}
BENCHMARK(BM_ChannelsNeededNoAnswer)->Unit(benchmark::kMicrosecond);

void BM_TheoryCurveOfTheArrivalRate(benchmark::State& state)
{
    const LossSystem system{static_cast<int>(state.range(0)), 1.5, false, 0.5, 0};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            TheoryCurve(system, SweepParameter::ArrivalRate, 0.1, 50, Metric::RefusalProbability));
}
BENCHMARK(BM_TheoryCurveOfTheArrivalRate)->Arg(8)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_StateProbabilities(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(StateProbabilities(100, 60));
}
BENCHMARK(BM_StateProbabilities);

void BM_ServiceDraw(benchmark::State& state)
{
    const char* laws[] = {"exp", "uniform:0.5,1.5", "erlang:4", "hyper:2"};
    const ServiceSampler sampler(ParseServiceLaw(laws[state.range(0)]), 2);
    Generator generator;
    generator.Seed(1700000000);
    for (auto _ : state)
        benchmark::DoNotOptimize(sampler.Draw(generator));
    state.SetLabel(laws[state.range(0)]);
}
BENCHMARK(BM_ServiceDraw)->DenseRange(0, 3);

struct CountedEvents {
    StateTimes states;
    std::int64_t requests = 0;
    void Served(double arrival, double end)
    {
        states.Served(arrival, end);
        ++requests;
    }
    void Refused(double) { ++requests; }
};

// Requests per second of one thread: N = 3, lambda = 1.5, mean service 2, T = 1000, with the
// state times of every run.
void BM_LawRun(benchmark::State& state)
{
    const char* laws[] = {"exp", "uniform:1,3", "erlang:4", "hyper:2"};
    const ServiceSampler service(ParseServiceLaw(laws[state.range(0)]), 2);
    CountedEvents events;
    std::uint32_t seed = 1;
    for (auto _ : state) {
        Generator generator;
        generator.Seed(seed++);
        events.states.Begin(3, 6);
        const LawRunOutcome outcome = SimulateLawRun({3, 1000, 1.5}, service, generator, events);
        events.states.Finish(outcome.end);
    }
    state.counters["requests"] =
        benchmark::Counter(static_cast<double>(events.requests), benchmark::Counter::kIsRate);
    state.SetLabel(laws[state.range(0)]);
}
BENCHMARK(BM_LawRun)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// A sweep of the arrival rate at the window's defaults (T = 30, mu = 0.5, N = 3): 20 points
// of 200 runs each, on one thread.
void BM_SweepOf20PointsAnd200Runs(benchmark::State& state)
{
    const Sweep sweep = ParseSweep("arrival-rate=0.5:5#20");
    const ServiceSampler service(ServiceLaw{}, 2);
    CountedEvents events;
    for (auto _ : state) {
        std::uint32_t seed = 1;
        for (double rate : sweep.points)
            for (int i = 0; i < 200; ++i) {
                Generator generator;
                generator.Seed(seed++);
                events.states.Begin(3, 6);
                events.states.Finish(SimulateLawRun({3, 30, rate}, service, generator, events).end);
            }
    }
}
BENCHMARK(BM_SweepOf20PointsAnd200Runs)->Unit(benchmark::kMillisecond);

// The same sweep as a replication job, as smo-cli and a window run it: the texts converted
// per point, the states, the statistics; on 1 thread and on 8, exp or Erlang-4 service.
void BM_SweepJob(benchmark::State& state)
{
    ReplicationJob job;
    job.parameters.numberOfChannel = "3";
    job.parameters.totalTimeOfService = "30";
    job.parameters.lambdaOfComing = "0,5";
    job.parameters.lambdaOfServicing = "0,5";
    job.replications = 200;
    job.firstSeed = 1;
    job.jobs = static_cast<int>(state.range(0));
    job.parameterSweep = ParseSweep("arrival-rate=0.5:5#20");
    if (state.range(1) != 0)
        job.serviceLaw = ParseServiceLaw("erlang:4");
    for (auto _ : state)
        benchmark::DoNotOptimize(RunReplications(job));
}
BENCHMARK(BM_SweepJob)
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({1, 1})
    ->Args({8, 1})
    ->ArgNames({"jobs", "erlang"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
