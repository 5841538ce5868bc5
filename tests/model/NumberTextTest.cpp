// The number texts: the exact texts of the table cells, the readings of the fields and their
// error messages, and the byte order of texts that the parameter checks rely on.
#include "Errors.h"
#include "NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <typeinfo>
#include <utility>

namespace {

// Numbers go through the conversions in both directions here, mostly as tables of a value and its
// exact text. Each writer is called twice per row, once returning a string and once filling a
// caller's buffer, and both results must match. The readers are checked for the value they return
// and, through ErrorOf, for the type and wording of the error they throw. The last tests cover the
// ordering and equality of texts as bytes. No test leaves anything behind for another, so they can
// run in any order.
constexpr char kComma = ',';
constexpr char kPoint = '.';
constexpr double kInf = std::numeric_limits<double>::infinity();
// The tables hold this value with both signs, and both rows expect "NAN": the sign of a NaN is
// dropped, while that of an infinity is kept.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// A row for either float writer; the text is the one written with a comma as separator.
struct FloatCase {
    double value;
    const char* text;
};

// The smallest value is the row to keep: its digits cannot be had by negating it as a 32-bit
// integer, because 2147483648 does not fit one.
TEST(IntToStr, WritesPlainDigits)
{
    const struct {
        std::int32_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {20, "20"},
        {-7, "-7"},
        {2147483647, "2147483647"},
        {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IntToStr(c.value), c.text) << c.value;
        char buffer[kNumberTextCapacity];
        // What the call returns bounds the text in the uninitialised buffer, so the comparison
        // needs no terminating zero.
        EXPECT_EQ(std::string(buffer, IntToStrTo(buffer, c.value)), c.text);
    }
}

// Fifteen significant digits are kept and trailing zeros dropped, so 0.1 + 0.2, which is
// 0.30000000000000004, gives "0,3". The plain form runs from 0.0001 up to fifteen integer digits;
// 0.00009 and 1e15 take the exponent form.
TEST(FloatToStr, GeneralFormWithFifteenDigits)
{
    // The form is chosen after rounding: 999999999999999.5 lies below 1e15, but rounding to
    // fifteen digits carries it to 1e15, so the text is "1E15" and not sixteen plain digits.
    const FloatCase cases[] = {
        {0.01, "0,01"},
        {30, "30"},
        {2.5, "2,5"},
        {1.0 / 3, "0,333333333333333"},
        {2.0 / 3, "0,666666666666667"},
        {0.1 + 0.2, "0,3"},
        {0.0001, "0,0001"},
        {0.00009, "9E-5"},
        {1e15 - 1, "999999999999999"},
        {1e15, "1E15"},
        {1.5e-7, "1,5E-7"},
        {-2.5e20, "-2,5E20"},
        {0.0, "0"},
        {-0.0, "0"},
        {100, "100"},
        {1e14, "100000000000000"},
        {1234.5678, "1234,5678"},
        {-0.5, "-0,5"},
        // The sixteenth digit of the 18-digit form is a 5 followed by zeros, although the
        // double lies below that tie: half away from zero on the form, not on the value.
        {8.454087599472345, "8,45408759947235"},
        {0.9999999999999999, "1"},
        {999999999999999.5, "1E15"},
        {123456789012345678.0, "1,23456789012346E17"},
        {std::numeric_limits<double>::max(), "1,79769313486232E308"},
        {std::numeric_limits<double>::denorm_min(), "4,94065645841247E-324"},
        {-std::numeric_limits<double>::min(), "-2,2250738585072E-308"},
        {kInf, "INF"},
        {-kInf, "-INF"},
        {kNan, "NAN"},
        {-kNan, "NAN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FloatToStr(c.value, kComma), c.text) << c.value;
        char buffer[kNumberTextCapacity];
        EXPECT_EQ(std::string(buffer, FloatToStrTo(buffer, c.value, kComma)), c.text);
    }
}

// The separator is written as given, whatever character it is; the semicolon shows that the choice
// is not limited to comma and point.
TEST(FloatToStr, UsesTheSeparatorGiven)
{
    EXPECT_EQ(FloatToStr(0.01, kPoint), "0.01");
    EXPECT_EQ(FloatToStr(-1.5e-7, kPoint), "-1.5E-7");
    EXPECT_EQ(FloatToStr(2.5, ';'), "2;5");
}

TEST(FormatFloat, FourDecimalsHalfAwayFromZero)
{
    // Rounding to eighteen digits comes first. The double nearest 123456789012345.67 is
    // 123456789012345.671875; eighteen digits leave three decimals, 672, and the fourth place is
    // filled with a zero, hence "6720".
    const FloatCase cases[] = {
        {0.5, "0,5000"},
        {12.34567, "12,3457"},
        {0.03125, "0,0313"},  // an exact tie goes away from zero
        {-0.03125, "-0,0313"},
        {9.99996, "10,0000"},
        {123, "123,0000"},
        {0, "0,0000"},
        {-0.0, "0,0000"},
        {-0.00001, "0,0000"},  // rounds to zero: no minus
        {-0.00004, "0,0000"},
        {-0.00005, "-0,0001"},
        {0.00005, "0,0001"},
        {-1.5, "-1,5000"},
        {0.0346, "0,0346"},
        {2.9734, "2,9734"},
        {1234.5678, "1234,5678"},
        {2.00005, "2,0000"},  // 2.0000499999999998..., a digit 4 after the fourth decimal
        {1.00005, "1,0001"},
        {0.99995, "1,0000"},
        {99999.99995, "99999,9999"},
        {1e-300, "0,0000"},
        {-1e-300, "0,0000"},
        {std::numeric_limits<double>::denorm_min(), "0,0000"},
        // Below the tie as doubles, exactly on it in the 18-digit form.
        {37.04345, "37,0435"},
        {-37.04345, "-37,0435"},
        {14.17075, "14,1708"},
        {18.95655, "18,9566"},
        // From 10^14 on, the eighteen digits stay as they are.
        {123456789012345.67, "123456789012345,6720"},
        {1e17, "100000000000000000,0000"},
        {123456789012345678.0, "123456789012345680,0000"},
        {999999999999999872.0, "999999999999999872,0000"},
        {-999999999999999872.0, "-999999999999999872,0000"},
        {1e18, "1E18"},
        {-2.5e20, "-2,5E20"},
        {std::numeric_limits<double>::max(), "1,79769313486232E308"},
        {kInf, "INF"},
        {-kInf, "-INF"},
        {kNan, "NAN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFloat(c.value, kComma), c.text) << c.value;
        char buffer[kNumberTextCapacity];
        EXPECT_EQ(std::string(buffer, FormatFloatTo(buffer, c.value, kComma)), c.text);
    }
    EXPECT_EQ(FormatFloat(-0.03125, kPoint), "-0.0313");
}

// The message of the error that a call throws, and that its type is the expected one.
template <typename Error, typename Call>
std::string ErrorOf(Call call)
{
    // The expected type must be caught first, since the second handler takes whatever else derives
    // from std::exception. A type derived from Error also counts as a match. An exception outside
    // std::exception is not turned into text and leaves the function.
    try {
        call();
    } catch (const Error& error) {
        return error.Message();
    } catch (const std::exception& other) {
        // typeid on the reference gives the type actually thrown, so the failing comparison shows
        // which error came instead of the expected one.
        return std::string("wrong error type: ") + typeid(other).name() + " " + other.what();
    }
    // A call that returns normally yields this text, which equals none of the expected messages,
    // so a text accepted by mistake fails the test.
    return "no error";
}

// Built by joining std::string objects, so a zero byte inside the text is kept and compared like
// the others.
std::string NotInteger(const std::string& text)
{
    return "'" + text + "' is not a valid integer value";
}
std::string NotFloat(const std::string& text)
{
    return "'" + text + "' is not a valid floating point value";
}

// Leading blanks are skipped, and a sign is accepted before decimal digits. Leading zeros count
// neither as octal, "00012" being 12, nor towards overflow. The prefixes x, $ and 0x start
// hexadecimal digits in either case.
TEST(StrToInt, ReadsDecimalAndHexadecimal)
{
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"7", 7},
        {" 7", 7},
        {"   -12", -12},
        {"+7", 7},
        {"-0", 0},
        {"0", 0},
        {"00012", 12},
        {"x1F", 31},
        {"X1f", 31},
        {"$1F", 31},
        {"0x1F", 31},
        {"0X1f", 31},
        {" $ff", 255},
        {"$00000000001", 1},
        {"$7FFFFFFF", 2147483647},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-0002147483648", -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

// Reading is stricter than for floats: a trailing blank is refused, and so is a sign before a
// hexadecimal prefix. "$80000000" is out of range and does not wrap to a negative number. A tab is
// no leading blank, and "00x1" has one zero too many for a prefix.
TEST(StrToInt, RefusesOtherTextsQuotingThemWhole)
{
    // The explicit length 2 keeps the zero byte in the last two texts. The final literal is
    // written in two pieces because "\01" would be read as a single octal escape.
    const std::string cases[] = {
        "",
        " ",
        "-",
        "+",
        "$",
        "x",
        "0x",
        "7 ",
        "1 000",
        "abc",
        "2147483648",
        "-2147483649",
        "99999999999999999999999",
        "$80000000",
        "$100000000",
        "-$1",
        "+x1",
        "-0x1",
        "0x-1",
        "- 5",
        "\t5",
        "5\n",
        "1.0",
        "1,0",
        "1e3",
        "$1G",
        "00x1",
        std::string("1\0", 2),
        std::string("\0"
                    "1",
                    2),
    };
    for (const auto& text : cases)
        EXPECT_EQ(ErrorOf<EConvertError>([&] { StrToInt(text); }), NotInteger(text)) << text;
    // Ten ones still fit a 32-bit integer and the eleventh goes beyond it; the remaining digits
    // must neither wrap back into range nor be cut from the message.
    const std::string ones(1 << 20, '1');
    EXPECT_TRUE(ErrorOf<EConvertError>([&] { StrToInt(ones); }) == NotInteger(ones));
}

// A lone separator reads as zero, and an exponent without digits counts as none, so "1E+" is 1.
// Blanks may surround the number. Results too small for a double become zero instead of an error:
// "2E-324" is less than half the smallest positive double, while "4,9E-324" rounds to it.
TEST(StrToFloat, ReadsTheNumberWritten)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"0,5 ", 0.5},
        {" 30", 30},
        {"+1,5", 1.5},
        {"-1,5", -1.5},
        {"1e-2", 0.01},
        {"1,5E2", 150},
        {",", 0},
        {"  ,  ", 0},
        {",5", 0.5},
        {"5,", 5},
        {",E5", 0},
        {"1E", 1},
        {"1E+", 1},
        {"1e-", 1},
        {"1e5 ", 100000},
        {"1E0000000000000000001", 10},
        {"0,1234", 0.1234},
        {"0,1", 0.1},
        {"9007199254740993", 9007199254740992.0},  // nearest, ties to even
        {"2,2250738585072011E-308", 2.2250738585072011e-308},
        {"1,7976931348623158E308", std::numeric_limits<double>::max()},
        {"4,9E-324", std::numeric_limits<double>::denorm_min()},
        {"2E-324", 0},
        {"1E-400", 0},
        {"-1E-400", -0.0},
        {"1E-500", 0},
        {"000000000000000000000000000000000000000000000000000000000000000000000000000001", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToFloat(c.text, kComma), c.value) << c.text;
    EXPECT_EQ(StrToFloat("0.5", kPoint), 0.5);
    // The table cannot show the sign of a zero, because -0.0 == 0.0 holds; signbit checks that the
    // minus survives.
    EXPECT_TRUE(std::signbit(StrToFloat("-1E-400", kComma)));
    EXPECT_TRUE(std::signbit(StrToFloat("-,", kComma)));
}

// A separator that is also part of the number syntax: leading blanks and the sign are read
// before the separator, then digits before it, then the separator before an exponent.
TEST(StrToFloat, ASeparatorThatIsAlsoNumberSyntaxIsReadInItsTurn)
{
    // In "--5" the first minus is the sign and the second the separator, giving -0.5. In "55" the
    // digits are taken before a separator is looked for, giving 55. The separator matches by case
    // although the exponent letter does not: with 'E' as separator, "1E5" is 1.5 but "1e5" is
    // 100000.
    const struct {
        const char* text;
        char separator;
        double value;
    } cases[] = {
        {"-5", '-', -5},      {"--5", '-', -0.5}, {"5-5", '-', 5.5},    {"5-", '-', 5},
        {"+5", '+', 5},       {"++5", '+', 0.5},  {"5+25", '+', 5.25},  {" 5", ' ', 5},
        {"5 5", ' ', 5.5},    {"5 ", ' ', 5},     {"  5 5", ' ', 5.5},  {"55", '5', 55},
        {"5", '5', 5},        {"1E5", 'E', 1.5},  {"1e5", 'E', 100000}, {"1e5", 'e', 1.5},
        {"1E5", 'e', 100000}, {"E", 'E', 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToFloat(c.text, c.separator), c.value)
            << "'" << c.text << "' with '" << c.separator << "'";
    // Here the character is used up as sign or blank before it could serve as separator, which
    // leaves no number. In "5  5" the second blank ends the number, and the digit after it is
    // refused.
    for (const auto& [text, separator] :
         {std::pair{"-", '-'}, std::pair{"+", '+'}, std::pair{" ", ' '}, std::pair{"5  5", ' '}})
        EXPECT_EQ(ErrorOf<EConvertError>([&] { StrToFloat(text, separator); }), NotFloat(text))
            << "'" << text << "' with '" << separator << "'";
}

TEST(StrToFloat, LongTextsOfDigits)
{
    const std::string zeros(1 << 20, '0');
    // Leading zeros, however many, do not use up the digits that carry the value.
    EXPECT_EQ(StrToFloat(zeros + "1,5", kComma), 1.5);
    EXPECT_EQ(StrToFloat("," + zeros + "1E500", kComma), 0.0);
    EXPECT_EQ(StrToFloat("1," + zeros + "1", kComma), 1.0);
    // Compared without printing: a failure would otherwise show megabytes.
    const std::string ones(1 << 20, '1');
    EXPECT_TRUE(ErrorOf<EConvertError>([&] { StrToFloat(ones, kComma); }) == NotFloat(ones));
    // As a number this would be exactly 1, yet it is refused: the written exponent has its own
    // limit, whatever the digits before it would cancel.
    const std::string longExponent = "1" + zeros + "E-1048576";
    EXPECT_TRUE(ErrorOf<EConvertError>([&] { StrToFloat(longExponent, kComma); }) ==
                NotFloat(longExponent));
}

// After a trailing blank only blanks may follow, so "1 e5" fails. An exponent such as 5000 is
// refused with either sign, unlike "1E-400", which reads as zero. "1,1897314953572317651E4932"
// differs in its twentieth digit from the largest text that the overflow test below still expects
// to overflow.
TEST(StrToFloat, RefusesOtherTextsQuotingThemWhole)
{
    const std::string cases[] = {
        "",
        "   ",
        "0.5",
        "1 000",
        "E5",
        "e",
        "-",
        "+",
        "+-1",
        "--1",
        "1 e5",
        "1  x",
        "1,5,",
        "1E5000",
        "1E05000",
        "1E-5000",
        "1E99999999999",
        "1,2E4932",
        "1E4933",
        "1E4999",
        "-1E4999",
        "1,1897314953572317651E4932",
        "INF",
        "NAN",
        "0x10",
        "$10",
        "1,5F",
        "\t1",
        "1\n",
        std::string("1\0", 2),
        std::string("\0"
                    "1",
                    2),
    };
    for (const auto& text : cases)
        EXPECT_EQ(ErrorOf<EConvertError>([&] { StrToFloat(text, kComma); }), NotFloat(text))
            << text;
    EXPECT_EQ(ErrorOf<EConvertError>([] { StrToFloat("0,5", kPoint); }), NotFloat("0,5"));
}

// The decimals of a typed number are read four bytes at a time: a byte that is not a digit, in
// any of the four places, is refused as it would be read alone, the bytes next to the digits
// and those whose sums carry included; digits in every place are read whole.
TEST(StrToFloat, DecimalsReadFourAtATime)
{
    for (int place = 0; place < 4; ++place) {
        // 0x2F and 0x3A lie just outside '0' to '9', and 0xB0 to 0xB9 are the digits with the top
        // bit set. A blank (0x20) could not join this list: in the last place it is an accepted
        // trailing blank.
        for (const int byte :
             {0x00, 0x01, 0x2F, 0x3A, 0x7F, 0x80, 0xAF, 0xB0, 0xB9, 0xBA, 0xC6, 0xFF}) {
            std::string text = "0,1234";
            // Index 2 is the first decimal, after "0,".
            text[static_cast<std::size_t>(2 + place)] = static_cast<char>(byte);
            EXPECT_TRUE(ErrorOf<EConvertError>([&] { StrToFloat(text, kComma); }) == NotFloat(text))
                << "byte " << byte << " in place " << place;
        }
    }
    // The lengths matter: "0,00001" leaves one digit after a group of four, and "1,23456789" fills
    // two groups.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"0,0000", 0},     {"0,9999", 0.9999},         {"12,3456", 12.3456},
        {"0,00001", 1e-5}, {"1,23456789", 1.23456789}, {"7,0908", 7.0908},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToFloat(c.text, kComma), c.value) << c.text;
}

// EOverflow carries a fixed message that does not quote the text, unlike the conversion error. The
// lower edge is close: "1,7976931348623158E308" still rounds to the largest double, and a last
// digit of 9 overflows.
TEST(StrToFloat, BeyondTheDoubleButWithinTheWiderFormatOverflows)
{
    const char* cases[] = {
        "1E400",
        "-1E400",
        "1E499",
        "1e0500",
        "1E500",
        "1E4932",
        "1,7976931348623159E308",
        "1,18973149535723176502E4932",
        "-1,18973149535723176502E4932",
    };
    for (const char* text : cases)
        EXPECT_EQ(ErrorOf<EOverflow>([&] { StrToFloat(text, kComma); }), "Floating point overflow")
            << text;
}

// Texts are compared as characters, not as numbers: "05" is less than "1" because '0' sorts before
// '1'. Bytes above 127 must compare as unsigned, or "Ђ" (128) would fall before "z" (122).
TEST(TextLess, ComparesCodePageBytesUnsigned)
{
    const struct {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        // The thresholds of the parameter checks.
        {"", "1", true},
        {"0", "1", true},
        {"05", "1", true},
        {" 5", "1", true},
        {"-3", "1", true},
        {"1", "1", false},
        {"10", "1", false},
        {"2", "1", false},
        {"abc", "1", false},
        {" ", "0,01", true},
        {" ,  ", "0,01", true},
        {"0,00", "0,01", true},
        {" ,5 ", "0,01", true},
        {"0,01", "0,01", false},
        {"0,5 ", "0,01", false},
        {"1,00", "0,01", false},
        {"0,5 ", "0.01", true},
        {"", "", false},
        {"a", "", false},
        {"A", "a", true},
        // Cyrillic and the upper half: the order of code page 1251, not that of UTF-8.
        {"№", "А", true},
        {"А", "№", false},
        {"Я", "а", true},
        {"Ё", "А", true},
        {"z", "Ђ", true},
        {"я", "ё", false},
        {"\xFF", "@", true},  // not UTF-8: "?" (63) before "@" (64)
        {"日", "@", true},    // not in the code page: "?"
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextLess(c.a, c.b), c.less) << '"' << c.a << "\" < \"" << c.b << '"';
    // Zero bytes count as characters and do not end the text; when one text begins the other, the
    // shorter is less.
    EXPECT_TRUE(TextLess(std::string("a"), std::string("a\0", 2)));
    EXPECT_TRUE(TextLess(std::string("a\0", 2), std::string("a\1", 2)));
    EXPECT_FALSE(TextLess(std::string("\0", 1), std::string()));
}

TEST(TextEqual, SameLengthAndBytes)
{
    EXPECT_TRUE(TextEqual("", ""));
    EXPECT_FALSE(TextEqual("", " "));
    // The literal converts to a text of length 1, so the extra zero byte alone makes the two
    // differ.
    EXPECT_FALSE(TextEqual("a", std::string("a\0", 2)));
    EXPECT_TRUE(TextEqual("0,5 ", "0,5 "));
}

}  // namespace
