// The five conversions between numbers and texts, and the byte order of texts.
// Reals go through one 18-digit decimal form, rounded a second time half away from zero.
#include "NumberText.h"

#include "Cp1251.h"
#include "Errors.h"
#include "NumberTextDetail.h"
#include "PatternText.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr int kFormDigits = 18;
constexpr int kGeneralPrecision = 15;  // FloatToStr
constexpr int kPatternPrecision = 18;  // FormatFloat "0.0000"
constexpr int kPatternDecimals = 4;
constexpr int kPositionalLowest = -3;   // E from -3 (0.0001) ...
constexpr int kPositionalHighest = 15;  // ... to 15 (below 10^15) is written without exponent
constexpr int kPatternHighest = 18;     // from 10^18 on, "0.0000" gives the general form

constexpr const auto& kPow10 = pattern_text::kPowersOfTen;

// ---------------------------------------------------------------------------------------------
// The second rounding and the texts.

using pattern_text::kDigitPairs;
using pattern_text::WriteFixed;
using pattern_text::WriteFixed32;

char* WriteUnsigned(char* out, std::uint64_t value)
{
    int count = 1;
    while (count < 20 && value >= kPow10[count])
        ++count;
    WriteFixed(out, value, count);
    return out + count;
}

// How many of the fifteen digit characters end in "0".
int TrailingZeroDigits(const char (&digits)[16])
{
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kZeros = 0x3030303030303030ULL;
        std::uint64_t tail;
        std::memcpy(&tail, digits + 7, 8);
        tail ^= kZeros;
        if (tail != 0)
            return std::countl_zero(tail) / 8;
        std::uint64_t head;  // its top byte is digits[7], a zero already counted
        std::memcpy(&head, digits, 8);
        return 7 + std::countl_zero(head ^ kZeros) / 8;
    } else {
        int zeros = 0;
        while (zeros < 14 && digits[14 - zeros] == '0')
            ++zeros;
        return zeros;
    }
}

constexpr std::string_view kInfText = "INF";
constexpr std::string_view kMinusInfText = "-INF";
constexpr std::string_view kNanText = "NAN";

std::size_t WriteText(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return text.size();
}

std::size_t WriteNonFinite(char* out, double value)
{
    if (std::isnan(value))
        return WriteText(out, kNanText);
    return WriteText(out, value < 0 ? kMinusInfText : kInfText);
}

// FloatToStr of a finite value that is not zero, from its 18-digit form.
std::size_t WriteGeneral(char* out, bool negative, DecimalForm form, char separator)
{
    // Fifteen digits; the sixteenth decides, half away from zero.
    constexpr std::uint64_t kCut = kPow10[kFormDigits - kGeneralPrecision];
    std::uint64_t kept = form.digits / kCut;
    int exponent = form.exponent;
    if (form.digits % kCut >= kCut / 2 && ++kept == kPow10[kGeneralPrecision]) {
        kept = kPow10[kGeneralPrecision - 1];
        ++exponent;
    }
    constexpr std::uint32_t kEight = 100000000;
    char digits[16];
    WriteFixed32(digits, static_cast<std::uint32_t>(kept / kEight), kGeneralPrecision - 8);
    WriteFixed32(digits + kGeneralPrecision - 8, static_cast<std::uint32_t>(kept % kEight), 8);
    digits[kGeneralPrecision] = '0';
    const int length = kGeneralPrecision - TrailingZeroDigits(digits);

    char* p = out;
    if (negative)
        *p++ = '-';
    if (exponent >= kPositionalLowest && exponent <= kPositionalHighest) {
        if (exponent <= 0) {
            *p++ = '0';
            *p++ = separator;
            std::memset(p, '0', -exponent);
            p += -exponent;
            std::memcpy(p, digits, length);
            p += length;
        } else if (length <= exponent) {
            std::memcpy(p, digits, length);
            std::memset(p + length, '0', exponent - length);
            p += exponent;
        } else {
            std::memcpy(p, digits, exponent);
            p += exponent;
            *p++ = separator;
            std::memcpy(p, digits + exponent, length - exponent);
            p += length - exponent;
        }
    } else {
        *p++ = digits[0];
        if (length > 1) {
            *p++ = separator;
            std::memcpy(p, digits + 1, length - 1);
            p += length - 1;
        }
        *p++ = 'E';
        const int shown = exponent - 1;
        if (shown < 0)
            *p++ = '-';
        p = WriteUnsigned(p, static_cast<std::uint64_t>(shown < 0 ? -shown : shown));
    }
    return static_cast<std::size_t>(p - out);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

DecimalForm ReduceTo18DigitsExact(double value)
{
    // "d.ddddddddddddddddde+x": the leading 18 digits of the exact expansion, the last rounded
    // to nearest, a tie to even, as the standard library's scientific form with a precision
    // gives them.
    char text[32];
    const char* const end = std::to_chars(text, text + sizeof text, std::fabs(value),
                                          std::chars_format::scientific, kFormDigits - 1)
                                .ptr;
    std::uint64_t digits = static_cast<std::uint64_t>(text[0] - '0');
    for (int i = 2; i <= kFormDigits; ++i)
        digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
    const char* at = text + kFormDigits + 2;  // after the 'e'
    const bool negative = *at++ == '-';
    int power = 0;
    for (; at < end; ++at)
        power = power * 10 + (*at - '0');
    return {digits, (negative ? -power : power) + 1};
}

namespace {

using U128 = unsigned __int128;

// The quick reduction covers 2^-49 <= |value| < 2^128, where m x 10^s or m x 2^q fits in
// 128 bits; everything else (subnormals included) takes the exact path.
constexpr int kQuickLowest = -49;
constexpr int kQuickScaledHighest = 59;  // up to here the value is scaled up by 10^s, s >= 0
constexpr int kQuickHighest = 127;       // above, the integer value is divided by 10^t
constexpr int kMaxScale = 32;            // 5^32 x 2^53 < 2^128

// base^0 to base^(count - 1).
template <std::size_t count>
constexpr std::array<U128, count> MakePowers(unsigned base)
{
    std::array<U128, count> powers{};
    U128 power = 1;
    for (auto& p : powers) {
        p = power;
        power *= base;
    }
    return powers;
}
constexpr auto kPow5 = MakePowers<kMaxScale + 1>(5);
constexpr auto kWidePow10 = MakePowers<2 * kFormDigits + 4>(10);

// floor(e2 x log10(2)), exact over the range used here.
constexpr int FloorLog10OfPowerOfTwo(int e2) { return (e2 * 78913) >> 18; }

constexpr bool CheckFloorLog10()
{
    for (int e2 = kQuickLowest; e2 <= kQuickHighest; ++e2) {
        const int k = FloorLog10OfPowerOfTwo(e2);
        // 10^k <= 2^e2 < 10^(k+1), checked in exact integers on both sides of zero.
        U128 two = 1;
        U128 ten = 1;
        if (e2 >= 0) {
            two <<= e2;
            for (int i = 0; i < k; ++i)
                ten *= 10;
            if (!(ten <= two && two < ten * 10))
                return false;
        } else {
            // 10^k <= 2^e2 < 10^(k+1)  <=>  2^-e2 <= 10^-k and 10^(-k-1) < 2^-e2
            two <<= -e2;
            for (int i = 0; i < -k; ++i)
                ten *= 10;
            if (!(two <= ten && ten < two * 10))
                return false;
        }
    }
    return true;
}
static_assert(CheckFloorLog10());

// The first rounding of an 18-digit quotient: up when what was cut off is above one half, to
// even when it is exactly one half.
DecimalForm RoundQuotient(std::uint64_t quotient, int exponent, bool above, bool tie)
{
    if (above || (tie && (quotient & 1)))
        ++quotient;
    if (quotient == kPow10[kFormDigits]) {
        quotient = kPow10[kFormDigits - 1];
        ++exponent;
    }
    return {quotient, exponent};
}

// The quotient has 19 digits: its last digit and the remainder below it decide.
DecimalForm DropNineteenthDigit(std::uint64_t quotient, int exponent, bool remainder)
{
    const unsigned digit = static_cast<unsigned>(quotient % 10);
    quotient /= 10;
    return RoundQuotient(quotient, exponent + 1, digit > 5 || (digit == 5 && remainder),
                         digit == 5 && !remainder);
}

}  // namespace

DecimalForm ReduceTo18Digits(double value)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const int e2 = biased - 1023;  // 2^e2 <= |value| < 2^(e2 + 1) for a normal value
    if (biased == 0 || e2 < kQuickLowest || e2 > kQuickHighest)
        return ReduceTo18DigitsExact(value);
    const std::uint64_t mantissa =
        (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int q = e2 - 52;  // |value| = mantissa x 2^q
    const int k = FloorLog10OfPowerOfTwo(e2);
    // 10^k <= |value| < 2 x 10^(k+1), so E is k + 1 or k + 2. Take E = k + 1 and see.
    const int exponent = k + 1;
    if (e2 <= kQuickScaledHighest) {
        // value x 10^s = mantissa x 5^s x 2^(q+s), between 10^17 and 2 x 10^18.
        const int scale = kFormDigits - exponent;
        const U128 scaled = U128{mantissa} * kPow5[scale];
        const int shift = q + scale;
        if (shift >= 0) {
            const auto quotient = static_cast<std::uint64_t>(scaled << shift);
            if (quotient >= kPow10[kFormDigits])
                return DropNineteenthDigit(quotient, exponent, false);
            return {quotient, exponent};
        }
        const int drop = -shift;
        const auto quotient = static_cast<std::uint64_t>(scaled >> drop);
        const U128 remainder = scaled & ((U128{1} << drop) - 1);
        if (quotient >= kPow10[kFormDigits])
            return DropNineteenthDigit(quotient, exponent, remainder != 0);
        const U128 half = U128{1} << (drop - 1);
        return RoundQuotient(quotient, exponent, remainder > half, remainder == half);
    }
    // An integer below 2^128: divide by 10^t, t = E - 18.
    const U128 whole = U128{mantissa} << q;
    const U128 divisor = kWidePow10[exponent - kFormDigits];
    const auto quotient = static_cast<std::uint64_t>(whole / divisor);
    const U128 remainder = whole % divisor;
    if (quotient >= kPow10[kFormDigits])
        return DropNineteenthDigit(quotient, exponent, remainder != 0);
    const U128 twice = remainder * 2;
    return RoundQuotient(quotient, exponent, twice > divisor, twice == divisor);
}

std::size_t FloatToStrTo(char* out, double value, char decimalSeparator)
{
    if (!std::isfinite(value))
        return WriteNonFinite(out, value);
    if (value == 0) {
        *out = '0';
        return 1;
    }
    return WriteGeneral(out, value < 0, ReduceTo18Digits(value), decimalSeparator);
}

std::string FloatToStr(double value, char decimalSeparator)
{
    char buffer[kNumberTextCapacity];
    return std::string(buffer, FloatToStrTo(buffer, value, decimalSeparator));
}

namespace {

constexpr std::uint32_t kPatternUnits = pattern_text::kUnits;
using pattern_text::DecimalDigits;

// The pattern's text from its parts; the sign only where a digit is not zero.
std::size_t WritePattern(char* out, bool negative, std::uint64_t integerPart,
                         std::uint32_t fraction, int integerDigits, char separator)
{
    char* p = out;
    if (negative && (integerPart != 0 || fraction != 0))
        *p++ = '-';
    WriteFixed(p, integerPart, integerDigits);
    p += integerDigits;
    *p++ = separator;
    WriteFixed32(p, fraction, kPatternDecimals);
    p += kPatternDecimals;
    return static_cast<std::size_t>(p - out);
}

// FormatFloat of the values the quick rounding leaves: out of line, so that the quick path
// saves no registers for it.
[[gnu::noinline]] std::size_t FormatFloatFromForm(char* out, double value, char decimalSeparator)
{
    if (!std::isfinite(value))
        return WriteNonFinite(out, value);
    std::uint64_t integerPart = 0;
    std::uint32_t fraction = 0;  // the four decimals
    int integerDigits = 1;
    // Below 10^-5 nothing reaches the fourth decimal: 0,0000 without the reduction.
    constexpr double kAlwaysZero = 1e-5;
    if (std::fabs(value) >= kAlwaysZero) {
        const DecimalForm form = ReduceTo18Digits(value);
        if (form.exponent > kPatternHighest)
            return WriteGeneral(out, value < 0, form, decimalSeparator);
        // From E = 14 on, n reaches 18: the eighteen digits stay as they are.
        constexpr int kWholeForm = kPatternPrecision - kPatternDecimals;
        constexpr std::uint32_t kUnits = kPatternUnits;
        if (form.exponent < kWholeForm) {
            // n = E + 4 digits: the value counted in units of the fourth decimal. Digit n + 1
            // decides, half away from zero; n < 0 leaves nothing.
            const int count = form.exponent + kPatternDecimals;
            if (count >= 0) {
                const std::uint64_t divisor = kPow10[kFormDigits - count];
                std::uint64_t units = form.digits / divisor;
                if (form.digits % divisor >= divisor / 2)
                    ++units;
                integerPart = units / kUnits;
                fraction = static_cast<std::uint32_t>(units % kUnits);
            }
        } else {
            const std::uint64_t divisor = kPow10[kFormDigits - form.exponent];
            integerPart = form.digits / divisor;
            fraction = static_cast<std::uint32_t>(form.digits % divisor *
                                                  kPow10[form.exponent - kWholeForm]);
        }
        // E digits before the separator, one more after a carry (9,99996 gives 10,0000).
        integerDigits = form.exponent > 0 ? form.exponent : 1;
        if (integerPart >= kPow10[integerDigits])
            ++integerDigits;
    }
    return WritePattern(out, value < 0, integerPart, fraction, integerDigits, decimalSeparator);
}

}  // namespace

std::size_t FormatFloatTo(char* out, double value, char decimalSeparator)
{
    // Not-a-number values and infinities never pass the quick rounding.
    if (std::uint64_t units; pattern_text::QuickUnits(value, units)) [[likely]]
        return static_cast<std::size_t>(
            pattern_text::WriteUnits(out, std::signbit(value), units, decimalSeparator) - out);
    return FormatFloatFromForm(out, value, decimalSeparator);
}

std::string FormatFloat(double value, char decimalSeparator)
{
    char buffer[kNumberTextCapacity];
    return std::string(buffer, FormatFloatTo(buffer, value, decimalSeparator));
}

std::size_t IntToStrTo(char* out, std::int32_t value)
{
    char* p = out;
    auto magnitude = static_cast<std::uint64_t>(value);
    if (value < 0) {
        *p++ = '-';
        magnitude = static_cast<std::uint64_t>(-static_cast<std::int64_t>(value));
    }
    const int digits = DecimalDigits(magnitude);
    WriteFixed(p, magnitude, digits);
    return static_cast<std::size_t>(p + digits - out);
}

std::string IntToStr(std::int32_t value)
{
    char buffer[kNumberTextCapacity];
    return std::string(buffer, IntToStrTo(buffer, value));
}

// ---------------------------------------------------------------------------------------------
// Reading numbers.

namespace {

constexpr int kHexBase = 16;
constexpr std::uint32_t kHexLimit = 0x7FFFFFFF;
constexpr std::uint64_t kNegativeLimit = 2147483648ULL;
constexpr std::uint64_t kPositiveLimit = 2147483647ULL;
constexpr int kExponentStop = 500;  // no exponent digit is read once the exponent reaches it
constexpr int kGatheredDigits = 19;
constexpr std::uint64_t kExactSignificand = std::uint64_t{1} << 53;
constexpr int kExactPowers = 22;
constexpr double kExactPow10[kExactPowers + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

std::int32_t StrToInt(std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && *p == ' ')
        ++p;
    const char* hex = nullptr;
    if (p < end && (*p == '$' || *p == 'x' || *p == 'X'))
        hex = p + 1;
    else if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        hex = p + 2;
    if (hex != nullptr) {
        if (hex == end)
            ThrowInvalidInteger(text);
        std::uint32_t value = 0;
        for (p = hex; p < end; ++p) {
            const int digit = HexValue(*p);
            if (digit < 0 || value > (kHexLimit >> 4))
                ThrowInvalidInteger(text);
            value = value * kHexBase + static_cast<std::uint32_t>(digit);
            if (value > kHexLimit)
                ThrowInvalidInteger(text);
        }
        return static_cast<std::int32_t>(value);
    }
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end)
        ThrowInvalidInteger(text);
    const std::uint64_t limit = negative ? kNegativeLimit : kPositiveLimit;
    std::uint64_t value = 0;
    for (; p < end; ++p) {
        if (!IsDigit(*p))
            ThrowInvalidInteger(text);
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
        if (value > limit)
            ThrowInvalidInteger(text);
    }
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value))
                    : static_cast<std::int32_t>(value);
}

namespace {

// The four digits at p, or false when one of the bytes is not a digit.
bool ReadFourDigits(const char* p, std::uint32_t& value)
{
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);  // the first byte in the lowest
    return ::ReadFourDigits(word, value);
}

// The usual typed number, digits with at most one separator among them and nothing else, read
// in one pass: the same significand and the same one division as the general reading below.
// Anything else (blanks, a sign, an exponent, more digits than are gathered, a significand
// beyond 2^53) is left to it (false). A first blank or sign is too, even where it is the
// separator: the general reading takes those before the separator.
bool ReadPlainDecimal(std::string_view text, char decimalSeparator, double& value)
{
    const std::size_t size = text.size();
    if (size == 0 || size > static_cast<std::size_t>(kGatheredDigits))
        return false;  // at most 19 digits: all of them gathered, the significand exact
    if (text[0] == ' ' || text[0] == '+' || text[0] == '-')
        return false;
    std::uint64_t significand = 0;
    std::size_t i = 0;
    for (; i < size && IsDigit(text[i]); ++i)
        significand = significand * 10 + static_cast<std::uint64_t>(text[i] - '0');
    std::size_t fractionDigits = 0;
    if (i < size) {
        if (text[i] != decimalSeparator || size == 1)
            return false;  // another byte, or the separator alone
        const std::size_t point = i++;
        for (std::uint32_t four; size - i >= 4 && ReadFourDigits(text.data() + i, four); i += 4)
            significand = significand * 10000 + four;
        for (; i < size && IsDigit(text[i]); ++i)
            significand = significand * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (i < size)
            return false;
        fractionDigits = size - point - 1;
    }
    if (significand > kExactSignificand)
        return false;  // too many bits for one rounding
    const double whole = static_cast<double>(significand);
    value = fractionDigits > 0 ? whole / kExactPow10[fractionDigits] : whole;
    return true;
}

// StrToFloat of the texts the quick reading leaves: out of line, so that the quick path saves
// no registers for it.
[[gnu::noinline]] double ReadGeneralFloat(std::string_view text, char decimalSeparator)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && *p == ' ')
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // The first 19 significant digits, gathered on the way for the short texts.
    std::uint64_t significand = 0;
    int significantDigits = 0;
    const auto gather = [&](char c) {
        if (significantDigits < kGatheredDigits) {
            significand = significand * 10 + static_cast<std::uint64_t>(c - '0');
            significantDigits += significand != 0;
        } else {
            significantDigits = kGatheredDigits + 1;
        }
    };
    const char* const integerBegin = p;
    for (; p < end && IsDigit(*p); ++p)
        gather(*p);
    const char* const integerEnd = p;
    const char* fractionBegin = p;
    const char* fractionEnd = p;
    bool separator = false;
    if (p < end && *p == decimalSeparator) {
        separator = true;
        fractionBegin = ++p;
        for (; p < end && IsDigit(*p); ++p)
            gather(*p);
        fractionEnd = p;
    }
    if (integerBegin == integerEnd && !separator)
        ThrowInvalidFloat(text);
    int exponent = 0;
    if (p < end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool exponentNegative = false;
        if (p < end && (*p == '+' || *p == '-')) {
            exponentNegative = *p == '-';
            ++p;
        }
        for (; p < end && IsDigit(*p); ++p) {
            if (exponent >= kExponentStop)
                ThrowInvalidFloat(text);
            exponent = exponent * 10 + (*p - '0');
        }
        if (exponentNegative)
            exponent = -exponent;
    }
    while (p < end && *p == ' ')
        ++p;
    if (p != end)
        ThrowInvalidFloat(text);

    const std::size_t integerDigits = static_cast<std::size_t>(integerEnd - integerBegin);
    const std::size_t fractionDigits = static_cast<std::size_t>(fractionEnd - fractionBegin);
    if (significand == 0 && significantDigits == 0)
        return negative ? -0.0 : 0.0;  // only zeros, or the separator alone
    // A significand of at most 2^53 and a power of ten up to 10^22 are both exact doubles, so
    // one multiplication or division rounds the exact decimal value once, to the nearest.
    if (significantDigits <= kGatheredDigits && significand <= kExactSignificand &&
        fractionDigits <= kExactPowers) {
        const long long scale =
            static_cast<long long>(exponent) - static_cast<long long>(fractionDigits);
        if (scale >= -kExactPowers && scale <= kExactPowers) {
            const double whole = static_cast<double>(significand);
            const double value =
                scale < 0 ? whole / kExactPow10[-scale] : whole * kExactPow10[scale];
            return negative ? -value : value;
        }
    }

    // "digits.digitsE-dddd": the one form std::from_chars reads.
    constexpr std::size_t kShortText = 96;
    constexpr std::size_t kExponentRoom = 8;
    const std::size_t length = integerDigits + fractionDigits + 1 + kExponentRoom;
    char shortBuffer[kShortText];
    std::string longBuffer;
    char* buffer = shortBuffer;
    if (length > kShortText) {
        longBuffer.resize(length);
        buffer = longBuffer.data();
    }
    char* q = buffer;
    std::memcpy(q, integerBegin, integerDigits);
    q += integerDigits;
    *q++ = '.';
    std::memcpy(q, fractionBegin, fractionDigits);
    q += fractionDigits;
    *q++ = 'e';
    q = std::to_chars(q, buffer + length, exponent).ptr;

    double value = 0;
    const auto result = std::from_chars(buffer, q, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small for a double: zero. Too large: the wider intermediate format decides
        // between the overflow and a text that is no number at all.
        const char* first = integerBegin;
        while (first < integerEnd && *first == '0')
            ++first;
        long long leadingExponent = exponent;  // the place of the first significant digit
        if (first < integerEnd) {
            leadingExponent += integerEnd - first;
        } else {
            const char* f = fractionBegin;
            while (f < fractionEnd && *f == '0')
                ++f;
            leadingExponent -= f - fractionBegin;
        }
        if (leadingExponent > 0) {
            long double wide = 0;
            if (std::from_chars(buffer, q, wide).ec == std::errc{})
                ThrowOverflow();
            ThrowInvalidFloat(text);
        }
        value = 0;
    }
    return negative ? -value : value;
}

}  // namespace

double StrToFloat(std::string_view text, char decimalSeparator)
{
    // "0,2202", one digit and four decimals, the form of a table of random numbers and of most
    // numbers typed by hand: the plain reading's significand and division, with no loop. A
    // separator that is a digit is read as a digit, as the plain reading does.
    if (std::uint32_t four; text.size() == 6 && text[1] == decimalSeparator &&
                            !IsDigit(decimalSeparator) && IsDigit(text[0]) &&
                            ReadFourDigits(text.data() + 2, four)) [[likely]]
        return static_cast<double>(static_cast<std::uint32_t>(text[0] - '0') * 10000 + four) /
               kExactPow10[4];
    if (double value; ReadPlainDecimal(text, decimalSeparator, value)) [[likely]]
        return value;
    return ReadGeneralFloat(text, decimalSeparator);
}

bool TextLess(std::string_view a, std::string_view b)
{
    auto p = reinterpret_cast<const unsigned char*>(a.data());
    auto q = reinterpret_cast<const unsigned char*>(b.data());
    const auto pEnd = p + a.size();
    const auto qEnd = q + b.size();
    while (p < pEnd && q < qEnd) {
        unsigned char x = *p;
        unsigned char y = *q;
        if ((x | y) < 0x80) {
            if (x != y)
                return x < y;
            ++p;
            ++q;
            continue;
        }
        x = NextCp1251Byte(p, pEnd);
        y = NextCp1251Byte(q, qEnd);
        if (x != y)
            return x < y;
    }
    return p == pEnd && q < qEnd;
}
