// Figures of the number texts: the cells of a results table are FormatFloat texts, and a run
// with numbers from a file reads each of them with StrToFloat; the 18-digit form behind both.
#include "NumberText.h"
#include "NumberTextDetail.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr char kComma = ',';
constexpr std::size_t kSetSize = 4096;  // a power of two, so the index wraps with a mask

// What a run writes: random numbers, logarithms, gaps and service times of a few units, and
// arrival times and channel end times that grow up to about 10^7.
std::vector<double> MixedValues()
{
    std::mt19937_64 engine(20240501);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> values;
    values.reserve(kSetSize);
    const double fixed[] = {0.0346, 2.9734, 1234.5678, 0.5, 30, 0.03125, 9.99996, 0};
    for (std::size_t i = 0; values.size() < kSetSize; ++i) {
        switch (i % 5) {
        case 0: values.push_back(unit(engine)); break;                            // r
        case 1: values.push_back(-std::log(unit(engine) + 1e-300)); break;        // -Ln(r)
        case 2: values.push_back(-std::log(unit(engine) + 1e-300) / 0.7); break;  // a gap
        case 3: values.push_back(unit(engine) * 1e7); break;                      // an arrival time
        default: values.push_back(fixed[i % std::size(fixed)]); break;
        }
    }
    return values;
}

// Numbers of the generator: multiples of 0.0001 below 1, as a file of random numbers has them.
std::vector<double> GeneratedValues()
{
    std::mt19937_64 engine(7);
    std::uniform_int_distribution<int> draw(0, 9999);
    std::vector<double> values(kSetSize);
    for (auto& v : values)
        v = draw(engine) * 0.0001;
    return values;
}

template <std::size_t (*Write)(char*, double, char)>
void WriteAll(benchmark::State& state, const std::vector<double>& values)
{
    char buffer[kNumberTextCapacity];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Write(buffer, values[i++ & (kSetSize - 1)], kComma));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FormatFloatMixed(benchmark::State& state) { WriteAll<FormatFloatTo>(state, MixedValues()); }
void BM_FormatFloatGenerated(benchmark::State& state)
{
    WriteAll<FormatFloatTo>(state, GeneratedValues());
}
void BM_FloatToStrMixed(benchmark::State& state) { WriteAll<FloatToStrTo>(state, MixedValues()); }
void BM_FloatToStrGenerated(benchmark::State& state)
{
    WriteAll<FloatToStrTo>(state, GeneratedValues());
}

void BM_FormatFloatString(benchmark::State& state)
{
    const auto values = MixedValues();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatFloat(values[i++ & (kSetSize - 1)], kComma));
    state.SetItemsProcessed(state.iterations());
}

// Doubles of every magnitude: beyond 2^128 and below 2^-49 the exact big-integer expansion runs.
void BM_FormatFloatAnyDouble(benchmark::State& state)
{
    std::mt19937_64 engine(3);
    std::uniform_int_distribution<std::uint64_t> bits(0, 0x7FEFFFFFFFFFFFFFULL);
    std::vector<double> values(kSetSize);
    for (auto& v : values) {
        std::uint64_t b = bits(engine);
        std::memcpy(&v, &b, sizeof v);
    }
    WriteAll<FormatFloatTo>(state, values);
}

void BM_FloatToStrString(benchmark::State& state)
{
    const auto values = MixedValues();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(FloatToStr(values[i++ & (kSetSize - 1)], kComma));
    state.SetItemsProcessed(state.iterations());
}

void BM_TextLess(benchmark::State& state)
{
    // The parameter checks: field texts against the thresholds "1" and "0,01".
    const std::string texts[] = {"0,5 ", "1,00", " ,  ", "Канал 3"};
    const std::string thresholds[] = {"0,01", "1", "0,01", "Канал 12"};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TextLess(texts[i & 3], thresholds[i & 3]));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_StrToFloatShort(benchmark::State& state)
{
    std::vector<std::string> texts;
    for (double v : GeneratedValues())
        texts.push_back(FormatFloat(v, kComma));
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(StrToFloat(texts[i++ & (kSetSize - 1)], kComma));
    state.SetItemsProcessed(state.iterations());
}

void BM_StrToInt(benchmark::State& state)
{
    std::size_t i = 0;
    const std::string texts[] = {"1", "12", " 3", "2147483647"};
    for (auto _ : state)
        benchmark::DoNotOptimize(StrToInt(texts[i++ & 3]));
    state.SetItemsProcessed(state.iterations());
}

// The 18-digit form of the table's values: the quick 128-bit reduction against the exact form
// of the standard library, which the values the quick one leaves take.
template <DecimalForm (*Reduce)(double)>
void BM_Reduce(benchmark::State& state)
{
    std::vector<double> values = MixedValues();
    for (double& value : values)
        value = value == 0 ? 1 : std::fabs(value);
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Reduce(values[i++ & (kSetSize - 1)]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Reduce<ReduceTo18Digits>)->Name("BM_ReduceQuick");
BENCHMARK(BM_Reduce<ReduceTo18DigitsExact>)->Name("BM_ReduceExact");

BENCHMARK(BM_FormatFloatMixed);
BENCHMARK(BM_FormatFloatGenerated);
BENCHMARK(BM_FloatToStrMixed);
BENCHMARK(BM_FloatToStrGenerated);
BENCHMARK(BM_FormatFloatString);
BENCHMARK(BM_FormatFloatAnyDouble);
BENCHMARK(BM_FloatToStrString);
BENCHMARK(BM_TextLess);
BENCHMARK(BM_StrToFloatShort);
BENCHMARK(BM_StrToInt);

}  // namespace
