// Figures of the laboratory's theory: the channel count needed (the window answers it at
// every key press, within a frame), a theory curve, the law of the busy channels, and a
// service time of each law.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "ChannelsNeeded.h"
#include "ServiceLaw.h"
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
        benchmark::DoNotOptimize(TheoryCurve(system, SweepParameter::ArrivalRate, 0.1, 50,
                                             Metric::RefusalProbability));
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

}  // namespace
