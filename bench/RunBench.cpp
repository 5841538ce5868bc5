// Figures of the run: requests per second of generated runs with three channels and random
// service into the table store, the bytes one row of the table costs, and how cost grows
// with the number of rows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Run.h"

namespace {

// The results window's part as far as the run sees it: the table emptied at preparation.
class BenchFrame : public RunFrame, public ReportSink {
public:
    explicit BenchFrame(TableStore& table) : table_(table) {}
    void EchoChannelCount(const std::string&) override {}
    void EchoTotalTime(const std::string&) override {}
    void PrepareTable(int, bool) override { table_.Clear(); }
    void FinishRun(int served, int refused) override { benchmark::DoNotOptimize(served + refused); }
    void Report(const std::string&) override {}

private:
    TableStore& table_;
};

// Numbers "by hand" for runs longer than generated ones get: a generated run ends at its first
// zero in an arrival draw, after about 10 000 requests. These are the generator's numbers with
// the zeros left out, drawn beforehand and handed over as a file of numbers is, with the next
// ones known ahead.
class ReplayedNumbers : public NumberSource {
public:
    ReplayedNumbers(std::int64_t seed, std::size_t count)
    {
        Generator generator;
        generator.Seed(seed);
        numbers_.reserve(count);
        while (numbers_.size() < count)
            if (const int index = generator.NextIndex(); index != 0)
                numbers_.push_back(index * 0.0001);
    }
    void BeginRun() override { next_ = 0; }
    DrawnNumber Draw(bool) override
    {
        if (next_ == numbers_.size())
            return std::nullopt;
        return numbers_[next_++];
    }
    DrawnNumber Upcoming(int ahead) const override
    {
        const std::size_t at = next_ + static_cast<std::size_t>(ahead) - 1;
        if (at >= numbers_.size())
            return std::nullopt;
        return numbers_[at];
    }

private:
    std::vector<double> numbers_;
    std::size_t next_ = 0;
};

constexpr std::int64_t kFirstSeed = 1700000000;
constexpr int kSeedsPerIteration = 100;  // about a million requests in all
constexpr std::int64_t kLongSeed = 1702759931;  // the longest run of three million seeds: 148 220

RunParameters ThreeChannelsRandomService()
{
    return RunParameters{
        .numberOfChannel = "3",
        .totalTimeOfService = "1000000000",  // never reached: a zero ends the run first
        .lambdaOfComing = "5",
        .lambdaOfServicing = "2",
    };
}

struct Bench {
    TableStore table;
    BenchFrame frame{table};
    Generator generator;
    char separator = ',';

    RunEnvironment Environment(std::int64_t seed)
    {
        RunEnvironment environment;
        environment.table = &table;
        environment.frame = &frame;
        environment.generator = &generator;
        environment.reports = &frame;
        environment.decimalSeparator = &separator;
        environment.clock = [seed] { return seed; };
        return environment;
    }
};

// Runs of consecutive seeds, each to its natural end, as the window makes them.
void BM_GeneratedRuns(benchmark::State& state)
{
    Bench bench;
    const RunParameters parameters = ThreeChannelsRandomService();
    std::int64_t requests = 0;
    for (auto _ : state) {
        for (int i = 0; i < kSeedsPerIteration; ++i) {
            RunEnvironment environment = bench.Environment(kFirstSeed + i);
            RunModel(parameters, environment);
            requests += bench.table.RowCount();
        }
    }
    state.SetItemsProcessed(requests);
    state.counters["requests/run"] =
        static_cast<double>(requests) / (state.iterations() * kSeedsPerIteration);
}
BENCHMARK(BM_GeneratedRuns)->Unit(benchmark::kMillisecond);

// Requests per second, and the rows of the last run with their bytes each.
void ReportLongRun(benchmark::State& state, std::int64_t requests, const TableStore& table)
{
    state.SetItemsProcessed(requests);
    state.counters["rows"] = table.RowCount();
    state.counters["bytes/row"] = static_cast<double>(table.MemoryBytes()) / table.RowCount();
}

// One long generated run, cut at a request limit or not: cost per request and bytes per row
// should not depend on the length.
void BM_GeneratedLongRun(benchmark::State& state)
{
    Bench bench;
    const RunParameters parameters = ThreeChannelsRandomService();
    std::int64_t requests = 0;
    for (auto _ : state) {
        RunEnvironment environment = bench.Environment(kLongSeed);
        if (state.range(0) > 0)
            environment.maxRequests = state.range(0);
        RunModel(parameters, environment);
        requests += bench.table.RowCount();
    }
    ReportLongRun(state, requests, bench.table);
}
BENCHMARK(BM_GeneratedLongRun)->Arg(10000)->Arg(100000)->Arg(0)->Unit(benchmark::kMillisecond);

// A million rows and a tenth of it through the number source: linear cost, bytes per row.
void BM_ReplayedRun(benchmark::State& state)
{
    Bench bench;
    RunParameters parameters = ThreeChannelsRandomService();
    parameters.manualRndNumbers = true;
    std::int64_t requests = 0;
    // Two numbers a request with random service; one more for request 1.
    ReplayedNumbers numbers(kFirstSeed, 2 * static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        RunEnvironment environment = bench.Environment(kFirstSeed);
        environment.manual = &numbers;
        environment.maxRequests = state.range(0);
        RunModel(parameters, environment);
        requests += bench.table.RowCount();
    }
    ReportLongRun(state, requests, bench.table);
}
BENCHMARK(BM_ReplayedRun)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
