// The numbers of replications' CSV and JSON: the shortest text with a point that reads back to
// the same double, where RapidJSON's own Double sometimes writes a digit more.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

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

}  // namespace
