// Plain reference readings and writings for the fuzz harnesses: each rule of the conversions and
// the text files done again the slow and obvious way, on the C library (strtod, printf, iconv),
// so that a harness compares two independent answers and not the code with itself.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <iconv.h>

namespace reference {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A separator that is part of the number syntax itself: FloatToStr's text with it is not one
// that StrToFloat can read back as it was meant.
inline bool ClashesWithNumberSyntax(char separator)
{
    return IsDigit(separator) || separator == 'E' || separator == 'e' || separator == '+' ||
           separator == '-' || separator == ' ';
}

// ---------------------------------------------------------------------------------------------
// Reading numbers.

struct Reading {
    enum class Kind { Value, Invalid, Overflow } kind = Kind::Invalid;
    double value = 0;
    int significantDigits = 0;  // of the digits written, leading and trailing zeros left out
};

// The text read byte by byte: blanks, a sign, digits, the separator and digits, an exponent
// (no digit once it has reached 500), blanks, the end. The value is strtod's nearest double of
// the same decimal number; beyond the double, long double tells the overflow from no number.
inline Reading ReadFloat(std::string_view text, char separator)
{
    Reading result;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::string integer;
    while (i < n && IsDigit(text[i]))
        integer += text[i++];
    std::string fraction;
    bool hasSeparator = false;
    if (i < n && text[i] == separator) {
        hasSeparator = true;
        ++i;
        while (i < n && IsDigit(text[i]))
            fraction += text[i++];
    }
    if (integer.empty() && !hasSeparator)
        return result;
    long exponent = 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool exponentNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            exponentNegative = text[i++] == '-';
        for (; i < n && IsDigit(text[i]); ++i) {
            if (exponent >= 500)
                return result;
            exponent = exponent * 10 + (text[i] - '0');
        }
        if (exponentNegative)
            exponent = -exponent;
    }
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return result;

    const std::string digits = integer + fraction;
    const std::size_t first = digits.find_first_not_of('0');
    if (first != std::string::npos)
        result.significantDigits = static_cast<int>(digits.find_last_not_of('0') - first + 1);
    const std::string written = "0" + integer + "." + fraction + "e" + std::to_string(exponent);
    const double value = std::strtod(written.c_str(), nullptr);
    if (std::isinf(value)) {
        result.kind = std::isinf(std::strtold(written.c_str(), nullptr)) ? Reading::Kind::Invalid
                                                                         : Reading::Kind::Overflow;
        return result;
    }
    result.kind = Reading::Kind::Value;
    result.value = negative ? -value : value;
    return result;
}

// Blanks, then a signed decimal or "$", "x", "X", "0x", "0X" and hexadecimal digits, nothing
// after the last digit; decimal within the 32-bit range, hexadecimal up to 7FFFFFFF.
inline std::optional<std::int32_t> ReadInt(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    int base = 10;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    bool negative = false;
    if (base == 10 && i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == n)
        return std::nullopt;
    long long value = 0;
    for (; i < n; ++i) {
        int digit = -1;
        const char c = text[i];
        if (IsDigit(c))
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
        if (value > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL || value < -2147483648LL)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// ---------------------------------------------------------------------------------------------
// Writing numbers, from the 18 digits that printf gives (exact, ties to even).

struct Digits {
    std::string digits;  // d1.., no leading zero
    int exponent = 0;    // 0.d1.. x 10^exponent
};

inline Digits EighteenDigits(double magnitude)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17e", magnitude);  // d.ddddddddddddddddde+XX
    Digits form;
    form.digits = std::string(1, text[0]) + std::string(text + 2, 17);
    form.exponent = std::atoi(std::strchr(text, 'e') + 1) + 1;
    return form;
}

// The second rounding: `kept` digits stay, the next one decides, half away from zero; a carry
// out of the first digit gives the single digit 1 and one more in the exponent.
inline Digits KeepDigits(Digits form, int kept)
{
    if (kept < 0)
        return {"", form.exponent};
    if (kept >= static_cast<int>(form.digits.size()))
        return form;
    const bool up = form.digits[kept] >= '5';
    form.digits.resize(kept);
    if (up) {
        int i = kept - 1;
        for (; i >= 0 && form.digits[i] == '9'; --i)
            form.digits[i] = '0';
        if (i >= 0) {
            ++form.digits[i];
        } else {
            form.digits = "1" + form.digits;
            form.digits.resize(std::max(kept, 1));
            ++form.exponent;
        }
    }
    while (!form.digits.empty() && form.digits.back() == '0')
        form.digits.pop_back();
    return form;
}

inline std::string FloatToStr(double value, char separator)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";
    const Digits form = KeepDigits(EighteenDigits(std::fabs(value)), 15);
    std::string text = value < 0 ? "-" : "";
    const std::string& d = form.digits;
    const int e = form.exponent;
    if (e >= -3 && e <= 15) {
        if (e <= 0) {
            text += "0";
            text += separator;
            text += std::string(-e, '0') + d;
        } else if (static_cast<int>(d.size()) <= e) {
            text += d + std::string(e - d.size(), '0');
        } else {
            text += d.substr(0, e);
            text += separator;
            text += d.substr(e);
        }
    } else {
        text += d[0];
        if (d.size() > 1) {
            text += separator;
            text += d.substr(1);
        }
        text += "E" + std::to_string(e - 1);
    }
    return text;
}

inline std::string FormatFloat(double value, char separator)
{
    if (!std::isfinite(value))
        return FloatToStr(value, separator);
    Digits form{"", 0};
    if (value != 0) {
        form = EighteenDigits(std::fabs(value));
        if (form.exponent > 18)
            return FloatToStr(value, separator);
        form = KeepDigits(form, std::min(form.exponent + 4, 18));
    }
    std::string integer = "0";
    std::string fraction;
    if (!form.digits.empty()) {
        const int e = form.exponent;
        if (e > 0) {
            std::string all = form.digits;
            if (static_cast<int>(all.size()) < e)
                all.append(e - all.size(), '0');
            integer = all.substr(0, e);
            fraction = all.substr(e);
        } else {
            fraction = std::string(-e, '0') + form.digits;
        }
    }
    fraction.resize(4, '0');
    std::string text = value < 0 && !form.digits.empty() ? "-" : "";
    return text + integer + separator + fraction;
}

// ---------------------------------------------------------------------------------------------
// Text files.

// UTF-8 as the C library's converter takes it (no overlong form, no surrogate, up to U+10FFFF).
inline bool IsValidUtf8(std::string_view bytes)
{
    static const iconv_t converter = iconv_open("UTF-32LE", "UTF-8");
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string in(bytes);
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    std::vector<char> out(4 * in.size() + 4);
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    return iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
           inLeft == 0;
}

// Every byte of code page 1251 in UTF-8, from the C library's table; the byte the code page
// leaves unassigned becomes U+FFFD.
inline std::string Cp1251ToUtf8(std::string_view bytes)
{
    static const std::vector<std::string> table = [] {
        std::vector<std::string> characters(256);
        const iconv_t converter = iconv_open("UTF-8", "CP1251");
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            char* inPtr = &in;
            std::size_t inLeft = 1;
            char out[8];
            char* outPtr = out;
            std::size_t outLeft = sizeof out;
            if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) ==
                static_cast<std::size_t>(-1))
                characters[b] = "\xEF\xBF\xBD";
            else
                characters[b].assign(out, outPtr);
        }
        iconv_close(converter);
        return characters;
    }();
    std::string text;
    for (const char c : bytes)
        text += table[static_cast<unsigned char>(c)];
    return text;
}

// The first maxCharacters characters of a UTF-8 line.
inline std::string CutCharacters(std::string_view line, std::size_t maxCharacters)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80)
            continue;
        if (characters == maxCharacters)
            return std::string(line.substr(0, i));
        ++characters;
    }
    return std::string(line);
}

// The lines of a file's bytes: the text ends at a NUL; UTF-8 when valid (a byte-order mark in
// front dropped), else code page 1251; a line ends at CR, LF or CR LF; a final line end adds no
// empty line; lines longer than maxCharacters are cut.
inline std::vector<std::string> SplitLines(std::string_view bytes, std::size_t maxCharacters)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string text;
    if (IsValidUtf8(bytes)) {
        text = bytes;
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            text.erase(0, 3);
    } else {
        text = Cp1251ToUtf8(bytes);
    }
    std::vector<std::string> lines;
    std::string line;
    bool open = false;  // a line has begun that no line end has closed yet
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(CutCharacters(line, maxCharacters));
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
            open = true;
        }
    }
    if (open)
        lines.push_back(CutCharacters(line, maxCharacters));
    return lines;
}

}  // namespace reference
