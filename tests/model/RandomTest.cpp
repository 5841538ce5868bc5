// The generator's arithmetic, its seed and the negative logarithm with its error reports.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Random.h"

namespace {

// Checks the random number generator at exact states, indices and numbers, the clock reading that
// can serve as its seed, and the negative logarithm. Generator tests fix the state through Seed or
// SetState and then draw, since each draw moves the state on. The logarithm tests hand MinusLn a
// sink that keeps the report texts in order of arrival, so both the result and the reports it
// caused can be compared.
class RecordingSink : public ReportSink {
public:
    void Report(const std::string& text) override { reports.push_back(text); }
    std::vector<std::string> reports;
};

// Draws advance the caller's generator, so a second call would continue the sequence rather than
// restart it.
std::vector<int> FirstIndices(Generator& generator, int count)
{
    std::vector<int> indices;
    for (int i = 0; i < count; ++i)
        indices.push_back(generator.NextIndex());
    return indices;
}

TEST(GeneratorTest, SeedZeroGivesTheKnownFirstNumbers)
{
    Generator generator;
    generator.Seed(0);
    EXPECT_EQ(generator.State(), 1u);  // low word 1, high word 0
    const double expected[] = {0.0346, 0.4878, 0.0440, 0.2396};
    for (double value : expected) {
        const double drawn = generator.Next();
        // Exact equality needs the same product of index and 0.0001: 0.0346 becomes 346, then 346
        // * 0.0001, which may differ from the literal 0.0346 in its last bit.
        EXPECT_EQ(drawn, std::round(value * 10000) * 0.0001) << value;
        EXPECT_NEAR(drawn, value, 1e-12);
    }
}

TEST(GeneratorTest, SeedUsesTheLowThirtyTwoBitsOfTheSeconds)
{
    struct Case {
        std::int64_t seconds;
        std::uint64_t state;
    };
    // The last product is about 3.9e16 and fits in 64 bits, so its remainder modulo 2^32 is exact.
    const Case cases[] = {
        {0, 1},
        {std::int64_t{1} << 32, 1},  // only the low word is taken
        {-1, 4272271820u},           // 0xFFFFFFFF * 22695477 + 1 modulo 2^32
        {1700000000, (1700000000ull * 22695477ull + 1) % (1ull << 32)},
    };
    for (const auto& c : cases) {
        Generator generator;
        generator.SetState(0xDEADBEEFCAFEF00Dull);  // an earlier run's state plays no part
        generator.Seed(c.seconds);
        EXPECT_EQ(generator.State(), c.state) << c.seconds;
    }
}

TEST(GeneratorTest, SequenceOfAClockSeedAndEqualSeedsGiveEqualSequences)
{
    Generator first;
    Generator second;
    first.Seed(1700000000);
    second.Seed(1700000000);
    const std::vector<int> expected = {4345, 7962, 2375, 6315, 3356, 1970};
    EXPECT_EQ(FirstIndices(first, 6), expected);
    EXPECT_EQ(FirstIndices(second, 6), expected);
}

TEST(GeneratorTest, IndexIsTheHighWordWithoutItsTopBitModuloTenThousand)
{
    // States chosen so that the next high word is 0, 9999 and 0x80002710 (10000 with the top bit).
    struct Case {
        std::uint64_t state;
        int index;
        double number;
    };
    // The third state shows that the top bit is dropped before the modulo: 0x80002710 taken whole
    // would give 3648, not 0.
    const Case cases[] = {
        {0xaa4766109630ebe3ull, 0, 0.0},
        {0x6979fec39630ebe3ull, 9999, 9999 * 0.0001},
        {0x534912e09630ebe3ull, 0, 0.0},
    };
    for (const auto& c : cases) {
        Generator generator;
        generator.SetState(c.state);
        EXPECT_EQ(generator.NextIndex(), c.index) << std::hex << c.state;
        // The draw above moved the state on; without setting it again, Next would return the
        // number after the one expected.
        generator.SetState(c.state);
        EXPECT_EQ(generator.Next(), c.number) << std::hex << c.state;
    }
}

TEST(CalendarSecondsTest, IsTheWholeSecondsSince1970)
{
    // Read before the call under test, so it is a lower bound; the upper bound of 2 more leaves
    // room for a second to turn between the readings.
    const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const auto seconds = CalendarSeconds();
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, before + 2);
    EXPECT_GT(seconds, 1600000000);
}

TEST(MinusLnTest, ValuesAndReports)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double ri;
        double expected;  // NaN: not a number expected
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"half", 0.5, std::log(2.0), {}},
        {"one gives zero", 1.0, 0.0, {}},
        {"above one is negative", 2.0, -std::log(2.0), {}},
        {"smallest generated", 0.0001, -std::log(0.0001), {}},
        {"zero", 0.0, inf, {"log: SING error"}},
        {"negative zero", -0.0, inf, {"log: SING error"}},
        {"negative", -0.5, std::nan(""), {"log: DOMAIN error"}},
        {"minus infinity", -inf, std::nan(""), {"log: DOMAIN error"}},
        {"not a number", std::nan(""), std::nan(""), {}},
    };
    for (const auto& c : cases) {
        // A new sink for each case keeps earlier reports out of the comparison below.
        RecordingSink sink;
        const double result = MinusLn(c.ri, sink);
        // NaN is unequal even to itself, so EXPECT_EQ could not pass for these cases.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(result)) << c.name;
        else
            EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(sink.reports, c.reports) << c.name;
    }
}

TEST(MinusLnTest, EachZeroIsReportedAgain)
{
    RecordingSink sink;
    MinusLn(0.0, sink);
    MinusLn(0.3, sink);
    MinusLn(0.0, sink);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(sink.reports, (std::vector<std::string>{"log: SING error", "log: SING error"}));
}

}  // namespace
