// Code page 1251 and UTF-8: the whole table of the code page, the "?" for what it lacks, and
// the decoding of file bytes.
#include "Cp1251.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Bytes 0x80..0xFF in order; 0x98 is unassigned and reads as U+FFFD.
const char* const kUpperHalf =
    "ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏ"
    "ђ‘’“”•–—\uFFFD™љ›њќћџ"
    "\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї"
    "°±Ііґµ¶·ё№є»јЅѕї"
    "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
    "абвгдежзийклмнопрстуфхцчшщъыьэюя";

std::string AllBytesFrom(int first)
{
    std::string bytes;
    for (int b = first; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

TEST(Cp1251, UpperHalfAsUtf8) { EXPECT_EQ(Cp1251ToUtf8(AllBytesFrom(0x80)), kUpperHalf); }

TEST(Cp1251, AsciiAndNulPassThrough)
{
    std::string ascii = AllBytesFrom(0).substr(0, 0x80);
    EXPECT_EQ(Cp1251ToUtf8(ascii), ascii);
    EXPECT_EQ(Utf8ToCp1251(ascii), ascii);
}

TEST(Cp1251, EveryAssignedByteComesBack)
{
    std::string expected = AllBytesFrom(0x80);
    expected[0x98 - 0x80] = '?';  // U+FFFD is no character of the code page
    EXPECT_EQ(Utf8ToCp1251(kUpperHalf), expected);
}

TEST(Utf8ToCp1251, QuestionMarkForWhatTheCodePageLacks)
{
    const struct {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"Привет", "\xCF\xF0\xE8\xE2\xE5\xF2"},
        {"日本", "??"},
        {"a😀b", "a?b"},
        {"\xFF", "?"},
        {"\xD0", "?"},  // cut short at the end
        {"\xD0"
         "A",
         "?A"},  // cut short by another character
        {"\xE2\x82", "??"},
        {"\xC0\xAF", "??"},            // overlong "/"
        {"\xE0\x80\xAF", "???"},       // overlong, three bytes
        {"\xED\xA0\x80", "???"},       // a surrogate
        {"\xF4\x90\x80\x80", "????"},  // above U+10FFFF
        {"\x80", "?"},
        {"€\xAC", "\x88?"},
        {"\u00A0\u00AD", "\xA0\xAD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToCp1251(c.text), c.bytes) << c.text;
}

TEST(IsValidUtf8, WellFormedOnly)
{
    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"abc", true},
        {std::string("a\0b", 3), true},
        {"Ёлка №5 €", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
        {"\xEF\xBF\xBD", true},      // U+FFFD
        {"\xF4\x90\x80\x80", false},
        {"\xED\xA0\x80", false},
        {"\xC0\x80", false},
        {"\xC1\xBF", false},
        {"\xE0\x9F\xBF", false},
        {"\xF0\x8F\xBF\xBF", false},
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
        {"\x80", false},
        {"\xD0", false},
        {"\xCF\xF0\xE8", false},  // code page 1251 bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(DecodeText, Utf8KeptElseCodePage)
{
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"0,5", "0,5"},
        {"Интенсивность", "Интенсивность"},
        {"\xEF\xBB\xBFЛямбда", "Лямбда"},  // the byte-order mark dropped
        {"\xEF\xBB\xBF", ""},
        {"a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},  // only a leading one
        {"\xC8\xED\xF2\xE5\xED\xF1\xE8\xE2\xED\xEE\xF1\xF2\xFC", "Интенсивность"},
        {"\xEF\xBB\xBF\xFF", "п»їя"},  // not UTF-8 after all
        {std::string("\xC0\0", 2), std::string("А\0", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeText(c.bytes), c.text) << c.bytes;
}

TEST(LastCharacterByte, CodePageByteOfTheLastCharacter)
{
    const struct {
        std::string text;
        unsigned char byte;
    } cases[] = {
        {"", 0},
        {"abc", 'c'},
        {"value.", '.'},
        {std::string("a\0", 2), 0},
        {"Ошибка", 0xE0},
        {"Я", 0xDF},
        {"№", 0xB9},
        {"a€", 0x88},
        {"日", '?'},
        {"😀", '?'},
        {"abc\xD0", '?'},
        {"\xE2\x82\xAC\xAC", '?'},  // "€" and then a stray continuation byte
        {"\xF0\x9F\x98", '?'},
        {"\xFF", '?'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LastCharacterByte(c.text), c.byte) << c.text;
}

// Characters of UTF-8 texts, as the readers cut their lines and smo-cli aligns its columns.
TEST(Utf8Characters, CountAndPrefixByCharactersNotBytes)
{
    struct Case {
        std::string text;
        std::size_t characters;
        std::size_t max;
        std::size_t prefixBytes;
    };
    const Case
        cases[] =
            {
                {"", 0, 0, 0},         {"abc", 3, 2, 2},       {"abc", 3, 3, 3},
                {"свободно", 8, 3, 6}, {"свободно", 8, 8, 16}, {"a😀b", 3, 2, 5},
                {"\x80\x80", 0, 0, 2},  // stray continuation bytes begin no character
                {"ab", 2, 0, 0},
            };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8CharacterCount(c.text), c.characters) << c.text;
        EXPECT_EQ(Utf8PrefixBytes(c.text, c.max), c.prefixBytes) << c.text << " " << c.max;
    }
}

}  // namespace
