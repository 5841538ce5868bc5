// Code page 1251 and UTF-8: the byte images that order texts, and the decoding of the text files.
// ASCII passes through untouched on every path; only bytes from 0x80 up need the table.
#include "Cp1251.h"

#include <array>
#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char kUnmappable = '?';

// The characters of bytes 0x80..0xBF; 0x98 is the one byte the code page leaves unassigned.
constexpr std::array<char16_t, 64> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};
constexpr unsigned char kFirstTableByte = 0x80;
constexpr unsigned char kFirstLetterByte = 0xC0;  // А..я follow in the order of the alphabet
constexpr char32_t kFirstLetter = 0x0410;
constexpr char32_t kLastLetter = 0x044F;

char32_t Cp1251Char(unsigned char byte)
{
    if (byte < kFirstTableByte)
        return byte;
    if (byte >= kFirstLetterByte)
        return kFirstLetter + (byte - kFirstLetterByte);
    return kUpperHalf[byte - kFirstTableByte];
}

unsigned char Cp1251Byte(char32_t ch)
{
    if (ch < kFirstTableByte)
        return static_cast<unsigned char>(ch);
    if (ch >= kFirstLetter && ch <= kLastLetter)
        return static_cast<unsigned char>(kFirstLetterByte + (ch - kFirstLetter));
    if (ch != kReplacement) {
        for (std::size_t i = 0; i < kUpperHalf.size(); ++i)
            if (kUpperHalf[i] == ch)
                return static_cast<unsigned char>(kFirstTableByte + i);
    }
    return kUnmappable;
}

void AppendUtf8(std::string& out, char32_t ch)
{
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

// The length of the well-formed UTF-8 sequence at p (its character in ch), or 0 when the bytes
// there do not start one: no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t DecodeOne(const unsigned char* p, const unsigned char* end, char32_t& ch)
{
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        ch = lead;
        return 1;
    }
    std::size_t length;
    char32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        ch = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        ch = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        ch = lead & 0x07;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!IsUtf8Continuation(static_cast<char>(p[i])))
            return 0;
        ch = (ch << 6) | (p[i] & 0x3F);
    }
    if (ch < minimum || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes)
{
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        char32_t ch;
        const std::size_t length = DecodeOne(p, end, ch);
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

std::string Cp1251ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < kFirstTableByte)
            out += c;
        else
            AppendUtf8(out, Cp1251Char(byte));
    }
    return out;
}

std::string Utf8ToCp1251(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    const auto end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            out += static_cast<char>(*p++);
            continue;
        }
        char32_t ch;
        const std::size_t length = DecodeOne(p, end, ch);
        if (length == 0) {
            out += kUnmappable;  // one "?" per byte that starts no character
            ++p;
        } else {
            out += static_cast<char>(Cp1251Byte(ch));
            p += length;
        }
    }
    return out;
}

std::string DecodeText(std::string_view bytes)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (IsValidUtf8(bytes)) {
        if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark)
            bytes.remove_prefix(kByteOrderMark.size());
        return std::string(bytes);
    }
    return Cp1251ToUtf8(bytes);
}

unsigned char LastCharacterByte(std::string_view text)
{
    if (text.empty())
        return 0;
    auto begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto end = begin + text.size();
    if (end[-1] < 0x80)
        return end[-1];
    // A character ends the text only when a well-formed sequence of 2..4 bytes does; the walk
    // from the front reaches the start of such a sequence, since its lead byte is no
    // continuation. Otherwise the last byte stands alone and is not a character.
    for (std::size_t length = 2; length <= 4 && length <= text.size(); ++length) {
        char32_t ch;
        if (DecodeOne(end - length, end, ch) == length)
            return Cp1251Byte(ch);
    }
    return static_cast<unsigned char>(kUnmappable);
}

unsigned char NextCp1251Byte(const unsigned char*& p, const unsigned char* end)
{
    char32_t ch;
    const std::size_t length = DecodeOne(p, end, ch);
    if (length == 0) {
        ++p;
        return static_cast<unsigned char>(kUnmappable);
    }
    p += length;
    return Cp1251Byte(ch);
}

std::size_t Utf8CharacterCount(std::string_view text)
{
    std::size_t count = 0;
    for (const char byte : text)
        count += !IsUtf8Continuation(byte);
    return count;
}

std::size_t Utf8PrefixBytes(std::string_view text, std::size_t maxCharacters)
{
    if (text.size() <= maxCharacters)
        return text.size();  // never more characters than bytes
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsUtf8Continuation(text[i]))
            continue;
        if (characters == maxCharacters)
            return i;
        ++characters;
    }
    return text.size();
}
