// Figures of the run: requests per second of runs with three channels and random service into
// the records (generated numbers, and numbers replayed as by hand), the bytes one row costs
// for 3 and 100 channels, how cost grows with the number of rows, and the texts of every cell
// made from the records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "NumberText.h"
#include "Run.h"
#include "TableText.h"

namespace {

// The results window's part as far as the run sees it.
class BenchFrame : public RunFrame, public ReportSink {
public:
    void EchoChannelCount(const std::string&) override {}
    void EchoTotalTime(const std::string&) override {}
    void PrepareTable(int, bool) override {}
    void FinishRun(int served, int refused) override { benchmark::DoNotOptimize(served + refused); }
    void Report(const std::string&) override {}
};

// Numbers "by hand" for runs longer than generated ones get: a generated run ends at its first
// zero in an arrival draw, after about 10 000 requests. These are the generator's numbers with
// the zeros left out, drawn beforehand as the texts of a file of numbers with four decimals and
// read from them, and handed over one by one as such a file's are.
class ReplayedNumbers : public NumberSource {
public:
    ReplayedNumbers(std::int64_t seed, std::size_t count)
    {
        Generator generator;
        generator.Seed(seed);
        numbers_.reserve(count);
        while (numbers_.size() < count)
            if (const int index = generator.NextIndex(); index != 0)
                numbers_.push_back(StrToFloat(FormatFloat(index * 0.0001, ','), ','));
    }
    void BeginRun() override { next_ = 0; }
    GivenNumber Draw(bool) override
    {
        if (next_ == numbers_.size())
            return std::nullopt;
        return numbers_[next_++];
    }

private:
    std::vector<double> numbers_;
    std::size_t next_ = 0;
};

constexpr std::int64_t kFirstSeed = 1700000000;
constexpr int kSeedsPerIteration = 100;         // about a million requests in all
constexpr std::int64_t kLongSeed = 1702759931;  // the longest run of three million seeds: 148 220

RunParameters RandomService(const char* channels = "3")
{
    return RunParameters{
        .numberOfChannel = channels,
        .totalTimeOfService = "1000000000",  // never reached: a zero ends the run first
        .lambdaOfComing = "5",
        .lambdaOfServicing = "2",
    };
}

struct Bench {
    RunRecords table;
    BenchFrame frame;
    Generator generator;
    char separator = ',';

    RunEnvironment Environment(std::int64_t seed)
    {
        RunEnvironment environment;
        environment.records = &table;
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
    const RunParameters parameters = RandomService();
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
void ReportLongRun(benchmark::State& state, std::int64_t requests, const RunRecords& table)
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
    const RunParameters parameters = RandomService();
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
    RunParameters parameters = RandomService();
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

// A million rows with 3 or 100 channels: the records' bytes a row do not depend on N.
void BM_ReplayedRunChannels(benchmark::State& state)
{
    Bench bench;
    const std::string channels = std::to_string(state.range(0));
    RunParameters parameters = RandomService(channels.c_str());
    parameters.manualRndNumbers = true;
    constexpr std::int64_t kRequests = 1000000;
    ReplayedNumbers numbers(kFirstSeed, 2 * kRequests);
    std::int64_t requests = 0;
    for (auto _ : state) {
        RunEnvironment environment = bench.Environment(kFirstSeed);
        environment.manual = &numbers;
        environment.maxRequests = kRequests;
        RunModel(parameters, environment);
        requests += bench.table.RowCount();
    }
    ReportLongRun(state, requests, bench.table);
}
BENCHMARK(BM_ReplayedRunChannels)->Arg(3)->Arg(100)->ArgNames({"N"})->Unit(benchmark::kMillisecond);

// Every cell text of a generated run's rows made from the records, as the outputs make them.
void BM_CellTexts(benchmark::State& state)
{
    Bench bench;
    RunEnvironment environment = bench.Environment(kLongSeed);
    RunModel(RandomService(), environment);
    const RunRecords& records = bench.table;
    std::int64_t cells = 0;
    for (auto _ : state) {
        CellBuffer buffer;
        std::size_t bytes = 0;
        for (int row = 0; row < records.RowCount(); ++row)
            for (int column = 0; column < records.ColumnCount(); ++column)
                bytes += records.Cell(column, row, buffer).size();
        benchmark::DoNotOptimize(bytes);
        cells += std::int64_t{records.RowCount()} * records.ColumnCount();
    }
    state.SetItemsProcessed(cells);
}
BENCHMARK(BM_CellTexts)->Unit(benchmark::kMillisecond);

// The rows of a replayed run of 100 000 requests as CSV lines and as JSON arrays, made by the
// same line formatter: the punctuation is all that differs.
void BM_TableRows(benchmark::State& state)
{
    Bench bench;
    const std::string channels = std::to_string(state.range(1));
    RunParameters parameters = RandomService(channels.c_str());
    parameters.manualRndNumbers = true;
    constexpr std::int64_t kRequests = 100000;
    ReplayedNumbers numbers(kFirstSeed, 2 * kRequests);
    RunEnvironment environment = bench.Environment(kFirstSeed);
    environment.manual = &numbers;
    environment.maxRequests = kRequests;
    RunModel(parameters, environment);
    const RunRecords& records = bench.table;
    const bool json = state.range(0) != 0;
    TextBuffer text;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        constexpr int kRowsAtOnce = 4096;
        for (int row = 0; row < records.RowCount(); row += kRowsAtOnce) {
            const int end = std::min(records.RowCount(), row + kRowsAtOnce);
            if (json)
                FormatJsonRows(records, row, end, text);
            else
                FormatCsvRows(records, row, end, text);
            bytes += static_cast<std::int64_t>(text.View().size());
        }
    }
    state.SetItemsProcessed(state.iterations() * records.RowCount());
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_TableRows)
    ->ArgsProduct({{0, 1}, {3, 100}})
    ->ArgNames({"json", "N"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
