// The numbers of the laboratory's input texts: either decimal mark, and every text that is no
// finite number refused.
#include <gtest/gtest.h>

#include <optional>

#include "LabInput.h"

namespace {

// Checks how number texts are read, written and trimmed, comparing whole results without
// tolerance, so a refused text must give nullopt and an accepted one the exact double.
TEST(LabInputTest, NumbersWithEitherMark)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"0.5", 0.5},
        {"0,5", 0.5},
        {" 2 ", 2},
        {"\t1e-3", 1e-3},
        {"-1.25", -1.25},
        {"100", 100},
        {".5", 0.5},
        {"5.", 5},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"1,2.3", std::nullopt},
        {"1,2,3", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e999", std::nullopt},
        {"0x10", std::nullopt},
        {"+1", std::nullopt},
        {"1 2", std::nullopt},
        {"2x", std::nullopt},
    };
    // The quotes make empty and blank texts visible in a failure.
    for (const auto& c : cases)
        EXPECT_EQ(ReadLabNumber(c.text), c.value) << "'" << c.text << "'";
}

TEST(LabInputTest, NumbersWrittenShortest)
{
    EXPECT_EQ(LabNumberText(0.2), "0.2");
    EXPECT_EQ(LabNumberText(1500), "1500");
    // The sum is not the double nearest 0.3, so "0.3" would read back as another value and all
    // seventeen digits are needed.
    EXPECT_EQ(LabNumberText(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(TrimBlanks("  a b\t"), "a b");
    EXPECT_EQ(TrimBlanks(" \t "), "");
}

}  // namespace
