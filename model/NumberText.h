// The five conversions between numbers and texts, and the byte order of texts.
// Every number the user reads passes through here; the decimal separator is a parameter.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Room for any text that FloatToStrTo or FormatFloatTo writes.
inline constexpr std::size_t kNumberTextCapacity = 32;

// Decimal digits, "-" before a negative value; no grouping, no "+".
std::string IntToStr(std::int32_t value);
std::size_t IntToStrTo(char* out, std::int32_t value);

// The general form with 15 significant digits: "0,01", "30", "9E-5", "1E15", "INF", "NAN".
std::string FloatToStr(double value, char decimalSeparator);
std::size_t FloatToStrTo(char* out, double value, char decimalSeparator);

// The pattern "0.0000": exactly four decimals, at least one integer digit, half away from zero
// on the 18-digit form of the value; "INF"/"-INF"/"NAN" and the general form from 1E18 on.
std::string FormatFloat(double value, char decimalSeparator);
std::size_t FormatFloatTo(char* out, double value, char decimalSeparator);

// Throws EConvertError "'%s' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);
// Throws EConvertError "'%s' is not a valid floating point value", or EOverflow for a value
// beyond the range of a double but within that of the wider intermediate format.
double StrToFloat(std::string_view text, char decimalSeparator);

// The four digits of a word, its first byte in the lowest ("2202" is 2202), or false when one
// of its bytes is not a digit: one word's arithmetic in place of four rounds of a loop.
inline bool ReadFourDigits(std::uint32_t word, std::uint32_t& value)
{
    if constexpr (std::endian::native != std::endian::little)
        return false;
    // Below the first byte that is not a digit nothing carries or borrows, so that byte sets
    // its high bit in one of the two: below '0' in the difference, above '9' in one of them.
    if ((((word + 0x46464646U) | (word - 0x30303030U)) & 0x80808080U) != 0)
        return false;
    word -= 0x30303030U;
    word = word * 10 + (word >> 8);  // bytes 0 and 2: the first and the second pair of digits
    value = (word & 0xFF) * 100 + ((word >> 16) & 0xFF);
    return true;
}

// StrToFloat of a text of `size` bytes (at most 8) held in a word, its first byte in the
// lowest and anything after it. Inline for a reader of millions of lines: one digit, the
// separator and four decimals, the usual number of a file, is read in the word without a call,
// with StrToFloat's own arithmetic.
inline double StrToFloatOfWord(std::uint64_t word, std::size_t size, char decimalSeparator)
{
    const auto first = static_cast<unsigned char>(word);
    const auto separator = static_cast<unsigned char>(decimalSeparator);
    if (std::uint32_t four; size == 6 && static_cast<unsigned char>(word >> 8) == separator &&
                            static_cast<unsigned>(separator - '0') > 9 &&
                            static_cast<unsigned>(first - '0') <= 9 &&
                            ReadFourDigits(static_cast<std::uint32_t>(word >> 16), four)) [[likely]]
        return static_cast<double>((first - '0') * 10000U + four) / 10000.0;
    char text[sizeof word];
    std::memcpy(text, &word, sizeof word);
    return StrToFloat(std::string_view(text, size), decimalSeparator);
}

// True when a sorts before b, comparing the code page 1251 bytes as unsigned values.
bool TextLess(std::string_view a, std::string_view b);
// Same length and the same bytes.
inline bool TextEqual(std::string_view a, std::string_view b) { return a == b; }
