// The shortest decimal of a double by one scaling: where a decimal of 15 digits or fewer
// reads back to the double, it is the only one of its length, and the scaled value rounded to
// an integer is it.
#include "ShortestText.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// 10^0 .. 10^22, every one exact in a double.
constexpr std::array<double, 23> kPow10 = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr double kLowest = 1e-7;
constexpr double kDigitsLimit = 1e15;  // fewer than 16 digits

}  // namespace

std::size_t QuickShortestTo(char* out, double value)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude >= kLowest && magnitude < kDigitsLimit))
        return 0;  // not-a-number values fail here too
    // d decimals, so that magnitude * 10^d has 15 integer digits: d = 14 - floor(log10 m).
    // The binary exponent gives floor(log10 m) or one less (78913 / 2^18 is log10 2 to six
    // digits), and a product of 16 digits takes one decimal off.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int binaryExponent = static_cast<int>(bits >> 52) - 1023;  // m = f 2^e, 1 <= f < 2
    int decimals = 14 - ((binaryExponent * 78913) >> 18);
    if (decimals < 0 || decimals >= static_cast<int>(kPow10.size()))
        return 0;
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
        return 0;
    // A shorter decimal that reads back, padded with zeros, would be this one: the digits
    // without their trailing zeros are the shortest.
    auto digits = static_cast<std::uint64_t>(rounded);
    int power = -decimals;  // value = digits 10^power
    while (digits % 10 == 0) {
        digits /= 10;
        ++power;
    }
    char text[16];
    int count = 0;
    for (std::uint64_t rest = digits; rest > 0; rest /= 10)
        text[15 - count++] = static_cast<char>('0' + rest % 10);
    const char* first = text + 16 - count;
    const int exponent = power + count - 1;  // of the scientific form d.ddd e exponent
    // std::to_chars takes the shorter of the fixed and the scientific form, the fixed one on
    // a tie. Here |exponent| <= 22: two digits of exponent.
    const int scientificSize = count + (count > 1 ? 1 : 0) + 4;
    const int fixedSize = power >= 0      ? count + power
                          : exponent >= 0 ? count + 1
                                          : count + 1 - exponent;
    char* at = out;
    if (value < 0)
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
