// The quick 18-digit reduction against the exact big-integer one, and the texts of FloatToStr
// and FormatFloat against a plain digit-string rendering of the rules, over doubles of every
// magnitude, every tie of the first rounding that a double can hold, and the ties of the second.
#include "Errors.h"
#include "NumberText.h"
#include "NumberTextDetail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Optimised builds check millions of doubles; sanitizer builds the same kinds, fewer of each.
#ifdef NDEBUG
constexpr int kShare = 1;
#else
constexpr int kShare = 20;
#endif
constexpr int kRandomCount = 3000000 / kShare;
constexpr int kFarCount = 40000 / kShare;  // outside the quick range both reductions are one
constexpr int kTextEvery = 4;              // the texts are checked on every fourth random value

using U128 = unsigned __int128;

// The digits kept by the rules, as a string: at most `precision` digits and at most
// `decimals` (negative: no limit) after the decimal point, half away from zero on the
// 18-digit form, trailing zeros dropped. Empty for a value that became zero.
std::string KeptDigits(double value, int precision, int decimals, int& exponent)
{
    const DecimalForm form = ReduceTo18DigitsExact(std::fabs(value));
    std::string digits = std::to_string(form.digits);
    exponent = form.exponent;
    int count = precision;
    if (decimals >= 0 && exponent + decimals < count)
        count = exponent + decimals;
    if (count < 0)
        return "";
    if (count < 18) {
        const bool up = digits[count] >= '5';
        digits.resize(count);
        if (up) {
            int i = count - 1;
            for (; i >= 0 && digits[i] == '9'; --i)
                digits[i] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                digits.assign(1, '1');
                ++exponent;
            }
        }
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    return digits;
}

// Plain appends only: g++ 12 warns falsely (-Wrestrict) on some concatenations of literals.
std::string ReferenceFloatToStr(double value)
{
    std::string text;
    if (std::isnan(value))
        return text.append("NAN");
    if (std::isinf(value))
        return text.append(value < 0 ? "-INF" : "INF");
    if (value == 0)
        return text.append(1, '0');
    int e = 0;
    const std::string d = KeptDigits(value, 15, -1, e);
    if (value < 0)
        text.append(1, '-');
    if (e >= -3 && e <= 15) {
        if (e <= 0) {
            text.append(1, '0').append(1, ',').append(-e, '0').append(d);
        } else {
            const std::size_t whole = e;
            text.append(d, 0, std::min(whole, d.size()));
            if (d.size() < whole)
                text.append(whole - d.size(), '0');
            if (d.size() > whole)
                text.append(1, ',').append(d, whole);
        }
        return text;
    }
    text.append(d, 0, 1);
    if (d.size() > 1)
        text.append(1, ',').append(d, 1);
    return text.append(1, 'E').append(std::to_string(e - 1));
}

std::string ReferenceFormatFloat(double value)
{
    if (!std::isfinite(value))
        return ReferenceFloatToStr(value);
    if (value != 0 && ReduceTo18DigitsExact(std::fabs(value)).exponent > 18)
        return ReferenceFloatToStr(value);
    int e = 0;
    const std::string d = value == 0 ? std::string() : KeptDigits(value, 18, 4, e);
    std::string text;
    if (d.empty())
        return text.append("0,0000");
    // All digits placed against the decimal point: "0.000ddd" or "ddd00.dd".
    std::string all;
    if (e < 0)
        all.append(-e, '0');
    all.append(d);
    const std::size_t point = e <= 0 ? 0 : e;
    if (all.size() < point + 4)
        all.append(point + 4 - all.size(), '0');
    if (value < 0)
        text.append(1, '-');
    if (point == 0)
        text.append(1, '0');
    else
        text.append(all, 0, point);
    return text.append(1, ',').append(all, point, 4);
}

void ExpectSameForm(double value)
{
    if (value == 0)
        return;  // zero has no 18-digit form
    const double magnitude = std::fabs(value);
    const DecimalForm quick = ReduceTo18Digits(magnitude);
    const DecimalForm exact = ReduceTo18DigitsExact(magnitude);
    ASSERT_TRUE(quick.digits == exact.digits && quick.exponent == exact.exponent)
        << std::hexfloat << value << std::defaultfloat << " " << value << ": quick " << quick.digits
        << "E" << quick.exponent << ", exact " << exact.digits << "E" << exact.exponent;
}

void ExpectSameTexts(double value)
{
    ASSERT_EQ(FloatToStr(value, ','), ReferenceFloatToStr(value)) << std::hexfloat << value;
    ASSERT_EQ(FormatFloat(value, ','), ReferenceFormatFloat(value)) << std::hexfloat << value;
}

void ExpectAll(double value)
{
    ExpectSameForm(value);
    ExpectSameTexts(value);
}

double FromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

// The exact decimal expansion of a double in a big integer of limbs of nine decimal digits,
// slow but plainly right: the reference for the library's exact scientific form.
constexpr int kFormDigits = 18;

constexpr std::uint32_t kLimbBase = 1000000000;
constexpr int kLimbDigits = 9;
// 5^1074 x 2^53 (the smallest subnormal, scaled to an integer) has 767 digits.
constexpr int kMaxLimbs = 90;

class ExactDecimal {
public:
    explicit ExactDecimal(std::uint64_t value)
    {
        for (; value != 0; value /= kLimbBase)
            limbs_[count_++] = static_cast<std::uint32_t>(value % kLimbBase);
    }

    void MultiplyBy(std::uint32_t factor)
    {
        std::uint64_t carry = 0;
        for (int i = 0; i < count_; ++i) {
            const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
            limbs_[i] = static_cast<std::uint32_t>(product % kLimbBase);
            carry = product / kLimbBase;
        }
        for (; carry != 0; carry /= kLimbBase)
            limbs_[count_++] = static_cast<std::uint32_t>(carry % kLimbBase);
    }

    // The leading digits (at least `wanted` of them when the number has that many), how many
    // digits the whole number has, and whether any digit after the ones returned is nonzero.
    std::string Leading(int wanted, int& totalDigits, bool& nonzeroBeyond) const
    {
        std::string digits = std::to_string(limbs_[count_ - 1]);
        totalDigits = static_cast<int>(digits.size()) + kLimbDigits * (count_ - 1);
        int i = count_ - 1;
        while (i > 0 && static_cast<int>(digits.size()) < wanted) {
            const std::string part = std::to_string(limbs_[--i]);
            digits.append(kLimbDigits - part.size(), '0');
            digits += part;
        }
        nonzeroBeyond = false;
        while (i > 0)
            nonzeroBeyond |= limbs_[--i] != 0;
        return digits;
    }

private:
    std::array<std::uint32_t, kMaxLimbs> limbs_{};
    int count_ = 0;
};

constexpr std::uint64_t Pow10(int n)
{
    std::uint64_t p = 1;
    for (; n > 0; --n)
        p *= 10;
    return p;
}

DecimalForm BigIntegerReduction(double value)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int binaryExponent = -1074;
    if (biased != 0) {
        mantissa |= std::uint64_t{1} << 52;
        binaryExponent = biased - 1075;
    }
    // |value| = mantissa x 2^binaryExponent = number x 10^decimalShift, number an integer
    ExactDecimal number(mantissa);
    int decimalShift = 0;
    constexpr int kTwoStep = 29;                     // 2^29 x a limb stays below 2^64
    constexpr std::uint32_t kFiveStep = 1220703125;  // 5^13, likewise
    constexpr int kFiveStepPower = 13;
    if (binaryExponent > 0) {
        int left = binaryExponent;
        for (; left >= kTwoStep; left -= kTwoStep)
            number.MultiplyBy(std::uint32_t{1} << kTwoStep);
        number.MultiplyBy(std::uint32_t{1} << left);
    } else if (binaryExponent < 0) {
        int left = -binaryExponent;  // m / 2^k = m x 5^k / 10^k
        for (; left >= kFiveStepPower; left -= kFiveStepPower)
            number.MultiplyBy(kFiveStep);
        std::uint32_t rest = 1;
        for (; left > 0; --left)
            rest *= 5;
        number.MultiplyBy(rest);
        decimalShift = binaryExponent;
    }
    int totalDigits = 0;
    bool nonzeroBeyond = false;
    const std::string digits = number.Leading(kFormDigits + 1, totalDigits, nonzeroBeyond);
    int exponent = totalDigits + decimalShift;

    std::uint64_t kept = 0;
    for (int i = 0; i < kFormDigits; ++i)
        kept = kept * 10 + (i < static_cast<int>(digits.size()) ? digits[i] - '0' : 0);
    if (digits.size() > static_cast<std::size_t>(kFormDigits)) {
        const char next = digits[kFormDigits];
        nonzeroBeyond =
            nonzeroBeyond || digits.find_first_not_of('0', kFormDigits + 1) != std::string::npos;
        // Up above one half; an exact half goes to the even digit.
        const bool up = next > '5' || (next == '5' && (nonzeroBeyond || kept % 2 == 1));
        if (up && ++kept == Pow10(kFormDigits)) {
            kept = Pow10(kFormDigits - 1);
            ++exponent;
        }
    }
    return {kept, exponent};
}

// The 18-digit form of doubles of every magnitude, subnormals and the largest included, where
// no quick reduction checks it, against the big integer's.
TEST(NumberTextExactness, ExactFormOfEveryMagnitude)
{
    std::mt19937_64 engine(4242);
    std::uniform_int_distribution<std::uint64_t> anyFinite(1, 0x7FEFFFFFFFFFFFFFULL);
    std::vector<double> values = {std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(),
                                  1.0,
                                  0.1,
                                  5e-324};
    for (int e = -1074; e <= 1023; e += kShare)
        values.push_back(std::ldexp(1.0, e));
    for (int i = 0; i < kFarCount; ++i)
        values.push_back(FromBits(anyFinite(engine)));
    for (const double value : values) {
        const DecimalForm library = ReduceTo18DigitsExact(value);
        const DecimalForm big = BigIntegerReduction(value);
        ASSERT_TRUE(library.digits == big.digits && library.exponent == big.exponent)
            << std::hexfloat << value << ": " << library.digits << "E" << library.exponent
            << ", big integer " << big.digits << "E" << big.exponent;
    }
}

TEST(NumberTextExactness, RandomDoublesOfEveryMagnitude)
{
    std::mt19937_64 engine(1729);
    // Binary exponents where the quick reduction works and a little beyond on both sides.
    std::uniform_int_distribution<int> nearExponent(1023 - 70, 1023 + 140);
    std::uniform_int_distribution<std::uint64_t> mantissa(0, (std::uint64_t{1} << 52) - 1);
    for (int i = 0; i < kRandomCount; ++i) {
        const std::uint64_t biased = static_cast<std::uint64_t>(nearExponent(engine));
        const std::uint64_t sign = static_cast<std::uint64_t>(i & 1) << 63;
        const double value = FromBits(sign | biased << 52 | mantissa(engine));
        ExpectSameForm(value);
        if (i % kTextEvery == 0)
            ExpectSameTexts(value);
        if (HasFatalFailure())
            return;
    }
    // Any exponent at all, subnormals included: the texts.
    std::uniform_int_distribution<std::uint64_t> anyFinite(0, 0x7FEFFFFFFFFFFFFFULL);
    for (int i = 0; i < kFarCount; ++i) {
        const std::uint64_t sign = static_cast<std::uint64_t>(i & 1) << 63;
        ExpectAll(FromBits(sign | anyFinite(engine)));
        if (HasFatalFailure())
            return;
    }
}

TEST(NumberTextExactness, ValuesOfARun)
{
    // Multiples of 0.0001 (the random numbers of a file), logarithms and times built from them.
    for (int k = 0; k <= 100000; k += kShare) {
        const double r = k * 0.0001;
        ExpectAll(r);
        ExpectAll(-std::log(r + 0.00005));
        ExpectAll(r * 1e7 + 0.5);
        ExpectAll(r * 0.0001);
        if (HasFatalFailure())
            return;
    }
}

TEST(NumberTextExactness, EdgesOfPowersOfTwoAndTen)
{
    for (int e = -1074; e <= 1023; e += e < -60 || e > 140 ? kShare : 1) {
        const double p = std::ldexp(1.0, e);
        ExpectAll(p);
        ExpectAll(std::nextafter(p, 0.0));
        ExpectAll(std::nextafter(p, 2 * p));
        if (HasFatalFailure())
            return;
    }
    for (int e = -324; e <= 308; e += e < -20 || e > 40 ? kShare : 1) {
        const std::string text = "1e" + std::to_string(e);
        double p = 0;
        std::from_chars(text.data(), text.data() + text.size(), p);
        double below = p;
        double above = p;
        for (int step = 0; step < 4; ++step) {
            ExpectAll(below);
            ExpectAll(above);
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, std::numeric_limits<double>::infinity());
        }
        if (HasFatalFailure())
            return;
    }
    ExpectAll(std::numeric_limits<double>::max());
    ExpectAll(std::numeric_limits<double>::min());
    ExpectAll(std::numeric_limits<double>::denorm_min());
}

// Every double j / 2^a with odd j whose exact decimal has 19 significant digits ends in 5:
// an exact tie at the 18th digit, which goes to the even digit.
TEST(NumberTextExactness, TiesOfTheEighteenthDigit)
{
    std::mt19937_64 engine(99);
    const U128 low = U128{1000000000000000000ULL};  // 10^18
    const U128 high = low * 10;
    constexpr std::uint64_t kMantissaLimit = std::uint64_t{1} << 53;
    int ties = 0;
    for (int a = 1; a <= 80; ++a) {
        U128 five = 1;
        for (int i = 0; i < a; ++i)
            five *= 5;
        // j in [10^18 / 5^a, 10^19 / 5^a), odd, below 2^53.
        const U128 first = (low + five - 1) / five;
        U128 last = (high - 1) / five;
        if (last >= kMantissaLimit)
            last = kMantissaLimit - 1;
        if (first > last)
            continue;
        std::uniform_int_distribution<std::uint64_t> pick(static_cast<std::uint64_t>(first),
                                                          static_cast<std::uint64_t>(last));
        for (int n = 0; n < 400 / kShare; ++n) {
            const std::uint64_t j = pick(engine) | 1;
            if (j > last || j < first)
                continue;
            const double value = std::ldexp(static_cast<double>(j), -a);
            ASSERT_EQ(std::ldexp(value, a), static_cast<double>(j));
            ExpectAll(value);
            ExpectAll(std::nextafter(value, 0.0));
            ExpectAll(std::nextafter(value, 1e300));
            if (HasFatalFailure())
                return;
            ++ties;
        }
    }
    EXPECT_GT(ties, 5000 / kShare);  // the construction above did yield ties
}

// Decimal texts that end in 5 right after the digit kept: 16 significant digits for
// FloatToStr, a fifth decimal for FormatFloat. Their doubles lie just below or above the tie,
// and the 18-digit form mostly lands on it.
TEST(NumberTextExactness, TiesOfTheKeptDigit)
{
    std::mt19937_64 engine(5);
    std::uniform_int_distribution<std::uint64_t> sixteen(100000000000000ULL, 999999999999999ULL);
    std::uniform_int_distribution<int> exponent(-20, 20);
    std::uniform_int_distribution<std::uint64_t> fourDecimals(0, 99999999999ULL);
    for (int i = 0; i < 20000 / kShare; ++i) {
        std::string text =
            std::to_string(sixteen(engine)) + "5e" + std::to_string(exponent(engine));
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        ExpectAll(value);
        ExpectAll(-value);
        const std::uint64_t units = fourDecimals(engine) >> (i % 40);
        text = std::to_string(units) + "5e-5";
        std::from_chars(text.data(), text.data() + text.size(), value);
        ExpectAll(value);
        ExpectAll(-value);
        if (HasFatalFailure())
            return;
    }
}

// FormatFloat takes 2^-12 <= |value| < 2^36 straight from the binary value and leaves a
// remainder just below one half of the fourth decimal to the 18-digit form: doubles all over
// that range and below it, on
// both sides of its edges, and near one half of the fourth decimal, at distances on both sides
// of the margin it keeps (2^-10 of the fourth decimal) and of the most that the 18-digit
// rounding can move a value there (0.0005 of it).
TEST(NumberTextExactness, PatternOfValuesBelowTwoToThe36)
{
    const auto expectPattern = [](double value) {
        ASSERT_EQ(FormatFloat(value, ','), ReferenceFormatFloat(value)) << std::hexfloat << value;
        ASSERT_EQ(FormatFloat(-value, ','), ReferenceFormatFloat(-value)) << std::hexfloat << value;
    };
    std::mt19937_64 engine(36);
    std::uniform_int_distribution<int> nearExponent(1023 - 19, 1023 + 37);
    std::uniform_int_distribution<std::uint64_t> mantissa(0, (std::uint64_t{1} << 52) - 1);
    for (int i = 0; i < kRandomCount / 8; ++i) {
        const std::uint64_t biased = static_cast<std::uint64_t>(nearExponent(engine));
        expectPattern(FromBits(biased << 52 | mantissa(engine)));
        if (HasFatalFailure())
            return;
    }
    for (const double edge :
         {std::ldexp(1.0, 36), std::ldexp(1.0, -12), std::ldexp(1.0, -17), 1e-5, 5e-5}) {
        double below = edge;
        double above = edge;
        for (int step = 0; step < 8; ++step) {
            expectPattern(below);
            expectPattern(above);
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, 1.0e300);
        }
    }
    // Distances from one half of the fourth decimal, in 10^-12 of it.
    constexpr std::uint64_t kHalf = 500000000000ULL;
    constexpr std::uint64_t kDistances[] = {0,         1,         1000,       400000000,
                                            499900000, 500000000, 500100000,  976562400,
                                            976562500, 976562600, 1000000000, 10000000000};
    constexpr std::uint64_t kUnitsLimit = (std::uint64_t{1} << 36) * 10000;
    std::uniform_int_distribution<int> drop(14, 63);
    int checked = 0;
    for (int i = 0; i < 20000 / kShare; ++i) {
        const std::uint64_t units = engine() >> drop(engine);  // every magnitude
        if (units >= kUnitsLimit)
            continue;
        for (const std::uint64_t distance : kDistances) {
            for (const std::uint64_t remainder : {kHalf - distance, kHalf + distance}) {
                std::string tail = std::to_string(remainder);
                tail.insert(0, 12 - tail.size(), '0');
                const std::string text = std::to_string(units) + "." + tail + "e-4";
                double value = 0;
                std::from_chars(text.data(), text.data() + text.size(), value);
                expectPattern(value);
                expectPattern(std::nextafter(value, 0.0));
                expectPattern(std::nextafter(value, 1.0e300));
                if (HasFatalFailure())
                    return;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 10000 / kShare);
}

}  // namespace

// Short texts are read without the general decimal reader; they must give its double, the
// nearest one, bit for bit.
TEST(NumberTextExactness, ShortTextsReadAsTheNearestDouble)
{
    std::mt19937_64 engine(31);
    std::uniform_int_distribution<int> digitCount(1, 20);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> exponent(-40, 40);
    for (int i = 0; i < 400000 / kShare; ++i) {
        const int count = digitCount(engine);
        const int point = std::uniform_int_distribution<int>(0, count)(engine);
        std::string ours;
        if (i % 3 == 0)
            ours.append(1, '-');
        std::string general = ours;
        for (int d = 0; d < count; ++d) {
            if (d == point) {
                ours += ',';
                general += '.';
            }
            const char c = static_cast<char>('0' + digit(engine));
            ours += c;
            general += c;
        }
        if (i % 2 == 0) {
            const std::string e = std::string(1, 'E').append(std::to_string(exponent(engine)));
            ours += e;
            general += e;
        }
        double expected = 0;
        const auto result =
            std::from_chars(general.data(), general.data() + general.size(), expected);
        ASSERT_EQ(result.ec, std::errc{}) << general;
        const double value = StrToFloat(ours, ',');
        ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected))
            << ours << " gave " << value << ", nearest " << expected;
    }
    // The edges of the plain form (digits and one separator): where it hands over to the
    // general reading, the result must not move.
    for (const std::string plain :
         {",5", "5,", "0", "0,0000", "9007199254740992", "9007199254740993", "9007199254740995",
          "900719925474099,3", "0,9007199254740993", "1234567890123456789", "12345678901234567890",
          "0,0000000000000000001", "0,00000000000000000001"}) {
        std::string general = plain;
        std::replace(general.begin(), general.end(), ',', '.');
        if (general.back() == '.')
            general.pop_back();
        double expected = 0;
        std::from_chars(general.data(), general.data() + general.size(), expected);
        const double value = StrToFloat(plain, ',');
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected))
            << plain << " gave " << value << ", nearest " << expected;
    }
}

// Every text of one digit and four decimals, the form a table of random numbers gives, with
// either separator: the nearest double, bit for bit, and a text whose separator is the other
// one is refused.
TEST(NumberTextExactness, EveryTextOfFourDecimals)
{
    for (const char separator : {',', '.'}) {
        const char other = separator == ',' ? '.' : ',';
        for (int whole = 0; whole <= 9; ++whole) {
            for (int decimals = 0; decimals < 10000; ++decimals) {
                char general[8];
                std::snprintf(general, sizeof general, "%d.%04d", whole, decimals);
                double expected = 0;
                std::from_chars(general, general + 6, expected);
                std::string ours(general, 6);
                ours[1] = separator;
                const double value = StrToFloat(ours, separator);
                ASSERT_EQ(std::bit_cast<std::uint64_t>(value),
                          std::bit_cast<std::uint64_t>(expected))
                    << ours << " gave " << value << ", nearest " << expected;
                ours[1] = other;
                EXPECT_THROW(StrToFloat(ours, separator), Exception) << ours;
            }
        }
    }
    // Six bytes near the form that are not in it go to the general reading.
    struct Case {
        const char* text;
        double value;
    };
    for (const Case c : {Case{"12,345", 12.345}, Case{"0,12E3", 120.0}, Case{",12345", 0.12345},
                         Case{"0,1234", 0.1234}, Case{"123456", 123456.0}}) {
        EXPECT_EQ(StrToFloat(c.text, ','), c.value) << c.text;
    }
    for (const char* bad : {"0,12a4", "0,123/", "0,12:4", "a,1234", "0,,234", "0, 234"})
        EXPECT_THROW(StrToFloat(bad, ','), Exception) << bad;
    // A digit for the separator is a digit in the text.
    for (const Case c : {Case{"000335", 335.0}, Case{"505050", 505050.0}, Case{"900000", 9e5}})
        EXPECT_EQ(StrToFloat(c.text, c.text[1]), c.value) << c.text;
}
