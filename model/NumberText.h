// The five conversions between numbers and texts, and the byte order of texts.
// Every number the user reads passes through here; the decimal separator is a parameter.
#pragma once

#include <cstddef>
#include <cstdint>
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

// True when a sorts before b, comparing the code page 1251 bytes as unsigned values.
bool TextLess(std::string_view a, std::string_view b);
// Same length and the same bytes.
inline bool TextEqual(std::string_view a, std::string_view b) { return a == b; }
