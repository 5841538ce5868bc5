// The quick way to the text of the pattern "0.0000" for the values of a run (draws below 10,
// times below 2^36), inline for the outputs that write it millions of times; FormatFloatTo
// takes it too, and the general way for every other value.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pattern_text {

inline constexpr int kDecimals = 4;
inline constexpr std::uint32_t kUnits = 10000;  // the fourth decimal's units in one

inline constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (auto& entry : powers) {
        entry = power;
        power *= 10;  // wraps only after the last entry
    }
    return powers;
}();

// "00" to "99".
inline constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// The `count` last digits of value (leading zeros included), two at a time.
inline void WriteFixed32(char* out, std::uint32_t value, int count)
{
    char* p = out + count;
    for (; count >= 2; count -= 2) {
        p -= 2;
        std::memcpy(p, &kDigitPairs[2 * (value % 100)], 2);
        value /= 100;
    }
    if (count != 0)
        *--p = static_cast<char>('0' + value);
}

inline void WriteFixed(char* out, std::uint64_t value, int count)
{
    constexpr std::uint32_t kEight = 100000000;
    for (; count > 9; count -= 8) {
        WriteFixed32(out + count - 8, static_cast<std::uint32_t>(value % kEight), 8);
        value /= kEight;
    }
    WriteFixed32(out, static_cast<std::uint32_t>(value), count);
}

// The number of decimal digits of value, at least one, from its bit length: 1233 / 4096 is
// just above log10(2), so the estimate is exact or one short.
inline int DecimalDigits(std::uint64_t value)
{
    const std::uint64_t odd = value | 1;  // 0 has one digit; no power of ten above 1 is odd
    const int estimate = ((64 - std::countl_zero(odd)) * 1233) >> 12;
    return estimate + (odd >= kPowersOfTen[static_cast<std::size_t>(estimate)]);
}

// "0000" to "9999" as the bytes of a word each, in the order they are written.
inline constexpr std::array<std::uint32_t, 10000> kFourDigits = [] {
    std::array<std::uint32_t, 10000> words{};
    for (std::uint32_t value = 0; value < 10000; ++value) {
        std::uint32_t word = 0;
        for (std::uint32_t place = 0, rest = value; place < 4; ++place, rest /= 10)
            word |= ('0' + rest % 10) << (8 * (3 - place));
        words[value] = word;
    }
    return words;
}();

// |value| counted in units of the fourth decimal and rounded as FormatFloat rounds it, straight
// from the binary value, for 2^-12 <= |value| < 2^36: the times and draws of a run, formatted
// by the million, skip the 18-digit reduction. One rounding of the exact value, half away from
// zero, gives what the two roundings give (to 18 significant digits, then at the fourth
// decimal) unless the exact remainder lies just below one half: below 2^36 a value has at most
// 11 integer digits, so its 18th digit is worth at most 10^-3 units and the first rounding
// moves the value by at most 0.0005 units. A remainder less than 2^-10 units below one half
// may cross it there, and is left to the general way (false), as are smaller values, larger
// ones, infinities and not-a-number values.
[[gnu::always_inline]] inline bool QuickUnits(double value, std::uint64_t& units)
{
    using U128 = unsigned __int128;
    constexpr int kLowest = -12;  // from 2^-12 on, 10^4 x 2^(e2 + 12) is a whole number
    constexpr int kHighest = 36;  // 2^36: 11 integer digits
    constexpr int kMarginBits = 10;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const int e2 = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    if (e2 < kLowest || e2 >= kHighest)
        return false;
    // |value| = mantissa x 2^(e2 - 52), so |value| x 10^4 x 2^64 = mantissa x 10^4 x 2^(e2 + 12),
    // the factor below 2^61: the units in the high word, the remainder in the low one.
    const std::uint64_t mantissa =
        (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const U128 aligned = U128{mantissa} * (std::uint64_t{kUnits} << (e2 - kLowest));
    units = static_cast<std::uint64_t>(aligned >> 64);
    const auto remainder = static_cast<std::uint64_t>(aligned);
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    constexpr std::uint64_t kMargin = std::uint64_t{1} << (64 - kMarginBits);
    if (remainder >= kHalf) {
        ++units;
        return true;
    }
    return remainder < kHalf - kMargin;
}

// The pattern's text of a value counted in units of the fourth decimal, the sign only where a
// digit is not zero: the common case of a run's cells (a draw below 10, a time below 10^8),
// written without loops. Gives the end of the text; may write up to eight bytes beyond it (a
// number's room, kNumberTextCapacity, holds them).
[[gnu::always_inline]] inline char* WriteUnits(char* out, bool negative, std::uint64_t units,
                                               char separator)
{
    char* p = out;
    *p = '-';  // kept only where a digit is not zero
    p += negative && units != 0;
    const std::uint64_t integerPart = units / kUnits;
    const auto fraction = static_cast<std::uint32_t>(units % kUnits);
    if (integerPart < 10) {
        *p++ = static_cast<char>('0' + integerPart);
    } else if (integerPart < 100000000) {
        // Its two halves of four digits from the table, in one word, the leading zeros
        // shifted out.
        static_assert(std::endian::native == std::endian::little);
        const auto whole = static_cast<std::uint32_t>(integerPart);
        const std::uint64_t digits =
            kFourDigits[whole / 10000] | std::uint64_t{kFourDigits[whole % 10000]} << 32;
        const int count = DecimalDigits(whole);
        const std::uint64_t kept = digits >> (8 * (8 - count));
        std::memcpy(p, &kept, sizeof kept);
        p += count;
    } else {
        const int digits = DecimalDigits(integerPart);
        WriteFixed(p, integerPart, digits);
        p += digits;
    }
    *p++ = separator;
    std::memcpy(p, &kFourDigits[fraction], kDecimals);
    return p + kDecimals;
}

}  // namespace pattern_text
