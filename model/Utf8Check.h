// Whether a text is valid UTF-8, told piece by piece as its bytes come, and where its ASCII
// ends.
#pragma once

#include <cstddef>
#include <string_view>

// The pieces may split a character anywhere: the few bytes of one cut at a piece's end wait
// for the next piece.
class Utf8Check {
public:
    // False once the text so far cannot be valid UTF-8, whatever follows.
    bool Add(std::string_view piece);
    // At the end of the text: whether all of it is valid, its last character whole.
    bool End() const;

private:
    static constexpr std::size_t kMostCarried = 4;  // the bytes of the longest character
    char carried_[kMostCarried] = {};
    std::size_t carriedBytes_ = 0;
    bool valid_ = true;
};

// Where the first NUL or byte that is not ASCII stands, or bytes.size(): up to there a text
// reads the same in UTF-8 and in code page 1251.
std::size_t FindNulOrNotAscii(std::string_view bytes);
