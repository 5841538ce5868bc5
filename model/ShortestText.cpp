// The shortest decimal of a double, exactly as std::to_chars chooses it, in two quick ways:
// a value of 15 digits or fewer by one scaling in doubles, one of 16 or 17 digits by its
// interval of rounding in 128-bit integers.
#include "ShortestText.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using U128 = unsigned __int128;

// 10^0 .. 10^22, every one exact in a double.
constexpr std::array<double, 23> kPow10 = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr std::array<std::uint64_t, 20> MakeIntegerPowers()
{
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}
constexpr std::array<std::uint64_t, 20> kIntPow10 = MakeIntegerPowers();
// 10^0 .. 10^21 in 128 bits.
constexpr std::array<U128, 22> MakeWidePowers()
{
    std::array<U128, 22> powers{};
    U128 power = 1;
    for (U128& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}
constexpr std::array<U128, 22> kWidePow10 = MakeWidePowers();

constexpr double kLowest = 1e-7;
constexpr double kWideLowest = 1e-4;   // 4 M 10^d stays below 2^125 from here on
constexpr double kDigitsLimit = 1e15;  // fewer than 16 integer digits

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// floor(log10 m) or one less, from the binary exponent of m (78913 / 2^18 is log10 2 to six
// digits).
int DecimalExponentBelow(int binaryExponent) { return (binaryExponent * 78913) >> 18; }

// The text of (-)digits x 10^power as std::to_chars writes it: the shorter of the fixed and
// the scientific form, the fixed one on a tie; digits of at most 18 places without trailing
// zeros, and a scientific exponent of two digits.
std::size_t WriteDecimal(char* out, bool negative, std::uint64_t digits, int power)
{
    // The digits from the last, two at a time, in 32-bit pieces of eight digits.
    char text[20];
    char* first = text + sizeof text;
    auto putPairs = [&first](std::uint32_t piece, int pairs) {
        for (int i = 0; i < pairs; ++i) {
            const std::uint32_t pair = (piece % 100) * 2;
            piece /= 100;
            first -= 2;
            first[0] = kDigitPairs[pair];
            first[1] = kDigitPairs[pair + 1];
        }
    };
    constexpr std::uint64_t kPiece = 100000000;
    std::uint64_t rest = digits;
    while (rest >= kPiece) {
        putPairs(static_cast<std::uint32_t>(rest % kPiece), 4);
        rest /= kPiece;
    }
    auto top = static_cast<std::uint32_t>(rest);
    while (top >= 100) {
        putPairs(top % 100, 1);
        top /= 100;
    }
    if (top >= 10)
        putPairs(top, 1);
    else
        *--first = static_cast<char>('0' + top);
    const auto count = static_cast<int>(text + sizeof text - first);
    const int exponent = power + count - 1;  // of the scientific form d.ddd e exponent
    const int scientificSize = count + (count > 1 ? 1 : 0) + 4;
    const int fixedSize = power >= 0      ? count + power
                          : exponent >= 0 ? count + 1
                                          : count + 1 - exponent;
    char* at = out;
    if (negative)
        *at++ = '-';
    if (fixedSize <= scientificSize) {
        if (power >= 0) {
            std::memcpy(at, first, static_cast<std::size_t>(count));
            at += count;
            std::memset(at, '0', static_cast<std::size_t>(power));
            at += power;
        } else if (exponent >= 0) {
            const int whole = exponent + 1;
            std::memcpy(at, first, static_cast<std::size_t>(whole));
            at += whole;
            *at++ = '.';
            std::memcpy(at, first + whole, static_cast<std::size_t>(count - whole));
            at += count - whole;
        } else {
            *at++ = '0';
            *at++ = '.';
            std::memset(at, '0', static_cast<std::size_t>(-exponent - 1));
            at += -exponent - 1;
            std::memcpy(at, first, static_cast<std::size_t>(count));
            at += count;
        }
    } else {
        *at++ = first[0];
        if (count > 1) {
            *at++ = '.';
            std::memcpy(at, first + 1, static_cast<std::size_t>(count - 1));
            at += count - 1;
        }
        *at++ = 'e';
        *at++ = exponent < 0 ? '-' : '+';
        const int absolute = exponent < 0 ? -exponent : exponent;
        *at++ = static_cast<char>('0' + absolute / 10);
        *at++ = static_cast<char>('0' + absolute % 10);
    }
    return static_cast<std::size_t>(at - out);
}

// Digits and power of a value of at most 15 significant digits, or false.
bool FewDigits(double magnitude, int binaryExponent, std::uint64_t& digits, int& power)
{
    // d decimals, so that magnitude * 10^d has 15 integer digits: d = 14 - floor(log10 m);
    // a product of 16 digits takes one decimal off.
    int decimals = 14 - DecimalExponentBelow(binaryExponent);
    if (decimals < 0 || decimals >= static_cast<int>(kPow10.size()))
        return false;
    double scaled = magnitude * kPow10[static_cast<std::size_t>(decimals)];
    while (scaled >= kDigitsLimit && decimals > 0) {
        --decimals;
        scaled = magnitude * kPow10[static_cast<std::size_t>(decimals)];
    }
    // Below 10^15 the product is within 1/16 of m 10^d, and a decimal of d places that reads
    // back to m within 0.11 of it (half a unit of m, times 10^d): the nearest integer is that
    // decimal if there is one, and no other integer reads back to m. The division of two exact
    // doubles rounds as reading the decimal does, so it tells whether it reads back.
    // Rounded to an integer, half to even, as adding 2^52 rounds it (scaled < 2^50).
    constexpr double kTwo52 = 4503599627370496.0;
    const double rounded = (scaled + kTwo52) - kTwo52;
    if (!(rounded < kDigitsLimit) ||
        rounded / kPow10[static_cast<std::size_t>(decimals)] != magnitude)
        return false;
    // A shorter decimal that reads back, padded with zeros, would be this one: the digits
    // without their trailing zeros are the shortest.
    digits = static_cast<std::uint64_t>(rounded);
    power = -decimals;
    return true;
}

// Digits and power of a value 1e-4 <= m < 1e15 of any length: the decimals that read back to
// m lie within half a unit of it either side (a quarter below a power of two), the ends
// included when its mantissa is even, as reading rounds half to even. At 17 digits the
// interval holds one decimal at least; digits come off while it holds a shorter one, and of
// the shortest the one nearest to m is taken, half to even.
void AnyDigits(std::uint64_t bits, std::uint64_t& digits, int& power)
{
    const int biased = static_cast<int>(bits >> 52);
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
    const int binaryExponent = biased - 1023;  // m = mantissa 2^(e - 52)
    // 17 or 18 digits at d decimals; m 10^d = 4 mantissa 10^d / 2^shift.
    const int decimals = 16 - DecimalExponentBelow(binaryExponent);
    const int shift = 2 - (binaryExponent - 52);
    const U128 scale = kWidePow10[static_cast<std::size_t>(decimals)];  // d <= 21
    const U128 exact = (U128{mantissa} << 2) * scale;
    const std::uint64_t lowGap = mantissa == std::uint64_t{1} << 52 ? 1 : 2;
    const U128 low = ((U128{mantissa} << 2) - lowGap) * scale;
    const U128 high = ((U128{mantissa} << 2) + 2) * scale;
    const bool ends = mantissa % 2 == 0;
    const U128 unit = U128{1} << shift;
    // The integers c with low <= c 2^shift <= high (strictly where the ends are out).
    const auto first =
        static_cast<std::uint64_t>(ends ? (low + unit - 1) >> shift : (low >> shift) + 1);
    const auto last = static_cast<std::uint64_t>(ends ? high >> shift : (high - 1) >> shift);
    int removed = 0;
    while ((last / kIntPow10[static_cast<std::size_t>(removed) + 1]) >=
           (first + kIntPow10[static_cast<std::size_t>(removed) + 1] - 1) /
               kIntPow10[static_cast<std::size_t>(removed) + 1])
        ++removed;
    const std::uint64_t step = kIntPow10[static_cast<std::size_t>(removed)];
    const std::uint64_t lowest = (first + step - 1) / step;
    const std::uint64_t highest = last / step;
    // m 10^(d - removed) = whole + fraction, the fraction against 1/2 in units of 2^-shift.
    const auto units = static_cast<std::uint64_t>(exact >> shift);  // below 10^18
    const std::uint64_t whole = units / step;
    const U128 fraction = (static_cast<U128>(units % step) << shift) + (exact & (unit - 1));
    const U128 half = static_cast<U128>(step) << (shift - 1);
    std::uint64_t nearest = whole;
    if (fraction > half || (fraction == half && whole % 2 == 1))
        ++nearest;
    digits = nearest < lowest ? lowest : nearest > highest ? highest : nearest;
    power = removed - decimals;
}

}  // namespace

std::size_t QuickShortestTo(char* out, double value)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude >= kLowest && magnitude < kDigitsLimit))
        return 0;  // not-a-number values fail here too
    std::uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int binaryExponent = static_cast<int>(bits >> 52) - 1023;  // m = f 2^e, 1 <= f < 2
    std::uint64_t digits = 0;
    int power = 0;
    if (!FewDigits(magnitude, binaryExponent, digits, power)) {
        if (magnitude < kWideLowest)
            return 0;
        AnyDigits(bits, digits, power);
    }
    while (digits % 10 == 0) {
        digits /= 10;
        ++power;
    }
    return WriteDecimal(out, value < 0, digits, power);
}
