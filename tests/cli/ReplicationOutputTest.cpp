// The numbers of replications' CSV and JSON: the shortest text with a point that reads back to
// the same double, where RapidJSON's own Double sometimes writes a digit more; and the CSV
// lines of the runs written a block at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "ReplicationOutput.h"

namespace {

TEST(ShortestTest, WritesTheShortestTextThatReadsBack)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {30, "30"},
        {0.0625, "0.0625"},
        {4.0 / 19.0, "0.21052631578947367"},
        {1e-5, "1e-05"},
        {-0.04477750528576495, "-0.04477750528576495"},
        // Doubles for which Grisu2 (RapidJSON's Writer::Double) gives one digit more.
        {46.48164242859119, "46.48164242859119"},
        {0.0003864295131359104, "0.0003864295131359104"},
        {2.669505578011939e-208, "2.669505578011939e-208"},
        // Neither JSON nor a spreadsheet has a number for these.
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shortest(c.value), c.text) << c.text;
}

TEST(ShortestTest, EveryFiniteDoubleReadsBackExactly)
{
    std::mt19937_64 bits(20261231);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t pattern = bits();
        double value;
        std::memcpy(&value, &pattern, sizeof value);
        if (!std::isfinite(value))
            continue;
        const std::string text = Shortest(value);
        ASSERT_LT(text.size(), kShortestCapacity);
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
        ASSERT_EQ(text.find(','), std::string::npos) << text;
    }
}

std::string CsvRuns(std::optional<double> sweptValue, std::span<const RunFigures> runs)
{
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&bytes, &size);
    {
        OutBuffer out(file, 256);
        WriteReplicationCsvRuns(sweptValue, 3, 1700000000, runs, out);
        out.Flush();
    }
    std::fclose(file);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}

TEST(ReplicationCsvTest, EveryLineOfEveryBlockHasItsRunAndThePoint)
{
    // More runs than a block holds, one of them without figures: the runs go on counting
    // across the blocks, and the point of a sweep heads every line, the empty ones too.
    std::vector<RunFigures> runs(150);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        runs[i].arrivals = static_cast<std::int64_t>(i) + 1;
        runs[i].served = runs[i].arrivals;
        runs[i].observedTime = 10;
    }
    runs[100].observedTime = 0;
    const std::string plain = CsvRuns(std::nullopt, runs);
    const std::string swept = CsvRuns(0.1, runs);
    std::istringstream plainLines(plain);
    std::istringstream sweptLines(swept);
    std::string plainLine;
    std::string sweptLine;
    std::int64_t run = 0;
    while (std::getline(plainLines, plainLine)) {
        ASSERT_TRUE(std::getline(sweptLines, sweptLine));
        const std::string start = "3," + std::to_string(run) + "," +
                                  std::to_string(ReplicationSeed(1700000000, run)) + ",";
        EXPECT_EQ(plainLine.rfind(start, 0), 0u) << plainLine;
        EXPECT_EQ(sweptLine, "0.1," + plainLine);
        EXPECT_EQ(plainLine.back(), '\r');
        ++run;
    }
    EXPECT_EQ(run, static_cast<std::int64_t>(runs.size()));
    EXPECT_FALSE(std::getline(sweptLines, sweptLine));
    EXPECT_NE(
        plain.find("3,100," + std::to_string(ReplicationSeed(1700000000, 100)) + ",,,,,,,,,0\r\n"),
        std::string::npos);
}

}  // namespace
