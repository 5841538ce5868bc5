// The quick shortest text against std::to_chars: the same bytes wherever it answers, over the
// values replications print (shares of runs, grids of times, typed rates), powers of two and
// their neighbours, and random doubles.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "ShortestText.h"

namespace {

std::string ToChars(double value)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The quick text of a value, or "" where it leaves the value to std::to_chars.
std::string Quick(double value)
{
    char text[kQuickShortestCapacity];
    return std::string(text, QuickShortestTo(text, value));
}

// Every answer is to_chars' text; returns whether there was one.
bool ExpectSameOrNone(double value)
{
    const std::string quick = Quick(value);
    if (!quick.empty()) {
        EXPECT_EQ(quick, ToChars(value)) << std::hexfloat << value;
    }
    return !quick.empty();
}

TEST(ShortestTextTest, AnswersForFewDigitsAndLeavesTheRest)
{
    struct Case {
        double value;
        const char* text;  // "" where the value is left to std::to_chars
    };
    const Case cases[] = {
        {0.25, "0.25"},
        {30, "30"},
        {-1.5, "-1.5"},
        {1e-5, "1e-05"},  // shorter than 0.00001
        {0.0001, "1e-04"},
        {0.001, "0.001"},   // a tie of sizes keeps the fixed form
        {100000, "1e+05"},  // shorter than 100000
        {10000, "10000"},   // a tie again
        {120000, "120000"},
        {0.1235, "0.1235"},
        {1e-7, "1e-07"},
        {123456789012345.0, "123456789012345"},
        {0.123456789012345, "0.123456789012345"},
        {999999999999999.0, "999999999999999"},
        {1.0 / 3, "0.3333333333333333"},  // 16 digits and more
        {0.1 + 0.2, "0.30000000000000004"},
        {0.0028512978208506804, "0.0028512978208506804"},
        {0.5, "0.5"},  // powers of two, whose interval is narrower below
        {0.0009765625, "0.0009765625"},
        {1099511627776.0, "1099511627776"},
        {std::nextafter(0.125, 0.0), "0.12499999999999999"},
        {1.0 / 30000, ""},  // below 1e-4 with more than 15 digits
        {1e15, ""},         // at or beyond 15 integer digits
        {9.9e-8, ""},       // below 1e-7
        {0, ""},
        {-0.0, ""},
        {std::numeric_limits<double>::infinity(), ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {std::numeric_limits<double>::denorm_min(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Quick(c.value), c.text) << c.text;
        ExpectSameOrNone(c.value);
    }
}

// Shares k / n of runs, a grid of 101 times over [0, T], decimals typed with up to 15 digits
// and their neighbours one unit of the last place away: the quick path must answer for the
// short ones and agree with std::to_chars on all.
TEST(ShortestTextTest, SharesGridsAndDecimalsMatchToChars)
{
    std::int64_t answered = 0;
    std::int64_t tried = 0;
    auto check = [&](double value) {
        ++tried;
        for (const double v : {value, -value, std::nextafter(value, 0.0),
                               std::nextafter(value, std::numeric_limits<double>::infinity())})
            answered += ExpectSameOrNone(v) ? 1 : 0;
    };
    for (const std::int64_t n : {200, 1000, 2000, 20000, 3, 7, 101})
        for (std::int64_t k = 1; k <= n; ++k)
            check(static_cast<double>(k) / static_cast<double>(n));
    for (const double total : {1.0, 10.0, 30.0, 100.0, 1000.0, 0.7, 12345.678, 1e-4})
        for (int i = 0; i <= 100; ++i)
            check(total * i / 100);
    std::mt19937_64 random(17);
    for (int i = 0; i < 200000; ++i) {
        // digits d1..dn x 10^e with 1 to 15 digits and e over the whole quick range and past it
        const int count = 1 + static_cast<int>(random() % 15);
        std::uint64_t digits = 1 + random() % 9;
        for (int j = 1; j < count; ++j)
            digits = digits * 10 + random() % 10;
        const int exponent = static_cast<int>(random() % 40) - 25;
        const std::string text = std::to_string(digits) + "e" + std::to_string(exponent);
        check(std::stod(text));
    }
    EXPECT_GT(answered, tried);  // most short values take the quick path
}

// Random bits (most beyond the quick range), shares of any digits over its decades, powers of
// two and their neighbours.
TEST(ShortestTextTest, RandomDoublesMatchToChars)
{
    std::mt19937_64 random(1700000000);
    std::uniform_real_distribution<double> share(0, 1);
    for (int i = 0; i < 300000; ++i) {
        const std::uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        ExpectSameOrNone(value);
        ExpectSameOrNone(share(random) * std::pow(10.0, static_cast<int>(random() % 24) - 8));
        // a value rounded to a few decimals, as the figures of a run often are
        ExpectSameOrNone(std::round(share(random) * 1e6) / 1e4);
        const double two = std::ldexp(1.0, static_cast<int>(random() % 80) - 30);
        ExpectSameOrNone(two);
        ExpectSameOrNone(std::nextafter(two, 0.0));
        ExpectSameOrNone(std::nextafter(two, 1e300));
    }
}

}  // namespace
