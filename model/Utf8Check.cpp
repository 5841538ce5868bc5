// The UTF-8 check of a text in pieces: each piece is checked up to its last byte that begins a
// character, and what follows that byte is carried into the next piece; the end of ASCII.
#include "Utf8Check.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "Cp1251.h"

bool Utf8Check::Add(std::string_view piece)
{
    if (!valid_)
        return false;
    if (carriedBytes_ > 0) {
        // The character cut at the last piece's end takes the continuation bytes that begin
        // this one.
        std::size_t taken = 0;
        while (taken < piece.size() && carriedBytes_ < kMostCarried &&
               IsUtf8Continuation(piece[taken]))
            carried_[carriedBytes_++] = piece[taken++];
        piece.remove_prefix(taken);
        if (piece.empty() && carriedBytes_ < kMostCarried)
            return true;  // it may go on in the next piece
        valid_ = IsValidUtf8({carried_, carriedBytes_});
        carriedBytes_ = 0;
        if (!valid_)
            return false;
    }
    // A character has at most three continuation bytes: look back no further than four.
    std::size_t split = piece.size();
    for (std::size_t back = 1; back <= kMostCarried && back <= piece.size(); ++back) {
        if (!IsUtf8Continuation(piece[piece.size() - back])) {
            split = piece.size() - back;
            break;
        }
    }
    valid_ = IsValidUtf8(piece.substr(0, split));
    carriedBytes_ = piece.size() - split;
    std::memcpy(carried_, piece.data() + split, carriedBytes_);
    return valid_;
}

bool Utf8Check::End() const { return valid_ && IsValidUtf8({carried_, carriedBytes_}); }

// Eight bytes at a time: a file of numbers is millions of ASCII bytes. A byte is marked when it
// is 0x80 or above, or when taking one from it borrows (a NUL); a borrow marks only bytes after
// a NUL, so the first byte marked is exact.
std::size_t FindNulOrNotAscii(std::string_view bytes)
{
    constexpr std::uint64_t kEach = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::size_t at = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; at + 8 <= bytes.size(); at += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + at, 8);
            if (const std::uint64_t marked = ((word - kEach) | word) & kHighBits; marked != 0)
                return at + static_cast<std::size_t>(std::countr_zero(marked)) / 8;
        }
    }
    while (at < bytes.size() && bytes[at] != '\0' && (bytes[at] & 0x80) == 0)
        ++at;
    return at;
}
