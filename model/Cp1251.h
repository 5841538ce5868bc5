// Code page 1251 and UTF-8: texts live as UTF-8 in the program, while their order and the
// files of an installation follow the single-byte Cyrillic code page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A byte that continues a UTF-8 character rather than beginning one.
inline bool IsUtf8Continuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The number of characters of a UTF-8 text (bytes that do not continue a character).
std::size_t Utf8CharacterCount(std::string_view text);

// The bytes of the first maxCharacters characters of a UTF-8 text; all of them when it has no
// more characters.
std::size_t Utf8PrefixBytes(std::string_view text, std::size_t maxCharacters);

// True when the bytes form valid UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Every byte of a code page 1251 text as UTF-8 (the one unassigned byte, 0x98, becomes U+FFFD).
std::string Cp1251ToUtf8(std::string_view bytes);

// The code page 1251 image of a UTF-8 text; a character the code page lacks, or a byte that is
// not valid UTF-8, becomes "?".
std::string Utf8ToCp1251(std::string_view text);

// The bytes of a file as a text: kept as they are when valid UTF-8 (a leading byte-order mark
// dropped), otherwise read as code page 1251.
std::string DecodeText(std::string_view bytes);

// The code page 1251 byte of the last character of a UTF-8 text (0 for the empty text).
unsigned char LastCharacterByte(std::string_view text);

// The code page 1251 byte of the UTF-8 character at p (as Utf8ToCp1251 gives it), moving p past
// that character; p must lie before end. Lets the text order walk two texts without copying.
unsigned char NextCp1251Byte(const unsigned char*& p, const unsigned char* end);
