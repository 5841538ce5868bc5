// The line rules of the program's text files, for bytes held whole or coming in pieces: the
// splitter that finds each line, and a buffered stream of lines over any source of bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

inline bool IsLineEnd(char byte) { return byte == '\n' || byte == '\r' || byte == '\0'; }

// The first byte from `at` on that ends a line or the text, or text.size(). Inline: a reader of
// millions of short lines calls it once a line.
inline std::size_t FindLineEnd(std::string_view text, std::size_t at)
{
    // The three line ends are all below 14: eight bytes at a time are looked at for one below
    // 14, and the first such byte, where it is a line end, is found without a loop. (Of the
    // bytes marked, the first is always one below 14; those after it may be marked by a borrow.)
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kEach = 0x0101010101010101ULL;
        constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
        while (at + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + at, sizeof word);
            const std::uint64_t below = (word - kEach * 14) & ~word & kHighBits;
            if (below == 0) {
                at += 8;
                continue;
            }
            at += static_cast<std::size_t>(std::countr_zero(below)) / 8;
            if (IsLineEnd(text[at]))
                return at;
            ++at;  // a tab or another control byte
        }
    }
    for (; at < text.size(); ++at)
        if (static_cast<unsigned char>(text[at]) <= '\r' && IsLineEnd(text[at]))
            break;
    return at;
}

// A line ends at CR, at LF or at CR LF (so LF CR is two line ends); a NUL byte ends the text; a
// final line end adds no empty line. The bytes may be the whole text or its start so far: a
// line whose end has not come yet is not handed out, and an LF that may still follow a CR
// already handed out is passed over when it comes.
class LineSplitter {
public:
    // The next line of bytes from `at` on, `at` moved past its line end. Nothing when no whole
    // line stands there: either more bytes are needed (`more`: they may come) or the text is
    // over (Ended). `searched`: so many bytes from `at` are known to hold no line end, those
    // that the last call looked through when it needed more, so that a long line that comes in
    // many pieces is looked through once.
    std::optional<std::string_view> Next(std::string_view bytes, std::size_t& at, bool more,
                                         std::size_t searched = 0);
    // A NUL, or the end of bytes that no more follow, has ended the text.
    bool Ended() const { return state_ == State::Ended; }
    // The next line begins at the next byte: no LF of a CR before it is still to be passed over.
    bool AtLineStart() const { return state_ == State::InText; }

private:
    // AfterCr: the last line ended at the last byte seen, a CR; an LF right after it is its.
    enum class State : unsigned char { InText, AfterCr, Ended };

    std::optional<std::string_view> AtOtherEnd(std::string_view bytes, std::size_t& at,
                                               std::size_t end, bool more);

    State state_ = State::InText;
};

// The lines of a source of bytes, read in blocks as they are needed, so that memory stays
// small whatever the length of the source. A leading UTF-8 byte-order mark is dropped; a line
// longer than maxLineCharacters is cut there (by characters in UTF-8, else by bytes) and the
// rest of it is dropped as it comes.
class LineStream {
public:
    // Hands out what it has, at most `most` bytes; 0 at its end. May throw.
    using ReadSome = std::function<std::size_t(char* into, std::size_t most)>;
    LineStream(ReadSome read, std::size_t maxLineCharacters,
               std::size_t blockBytes = std::size_t{1} << 16);

    // The encoding, which decides the byte-order mark and how a line is cut. A source that
    // decides it as it goes sets it before it hands out its first byte that is not ASCII, the
    // first for which it matters.
    void SetUtf8(bool utf8) { utf8_ = utf8; }

    // The raw bytes of the next line, valid until the next call; false at the end of the text,
    // and at every call after it. What the source throws comes through. (A flag and the line
    // apart, not an optional: the line stays in registers on the way out.)
    bool Next(std::string_view& line)
    {
        // The common case: a whole line in the bytes read, not too long.
        if (started_ && !dropping_) [[likely]] {
            std::size_t at = begin_;
            const std::optional<std::string_view> found =
                splitter_.Next({buffer_.data(), end_}, at, !eof_, searched_);
            begin_ = at;  // an LF after a CR may have been passed over, with or without a line
            if (found) [[likely]] {
                searched_ = 0;
                line = {found->data(), CutLength(*found)};
                return true;
            }
        }
        return NextInLoop(line);
    }

    // The common lines of a file of numbers, taken without the splitter while they come: one
    // to eight bytes of ASCII, none below 14 (no line end, NUL or tab), then an LF, with the
    // LF read. Each goes to take(word, size), its bytes in a word (the first in the lowest,
    // anything after them) and its length, until take returns false; any other line stays for
    // Next.
    template <class Take>
    void TakeShortLines(Take take)
    {
        if constexpr (std::endian::native == std::endian::little) {
            // A line of the word has at most eight characters: a shorter cut goes the long way.
            if (!started_ || dropping_ || maxLineCharacters_ < sizeof(std::uint64_t) ||
                !splitter_.AtLineStart()) [[unlikely]]
                return;
            constexpr std::uint64_t kEach = 0x0101010101010101ULL;
            constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
            const char* const bytes = buffer_.data();
            std::size_t at = begin_;
            for (bool more = true; more && end_ - at >= sizeof(std::uint64_t);) {
                std::uint64_t word;
                std::memcpy(&word, bytes + at, sizeof word);
                // The first byte below 14 or from 0x80 on is the first marked: a borrow starts
                // only at a byte below 14.
                const auto size = static_cast<std::size_t>(
                    std::countr_zero(((word - kEach * 14) | word) & kHighBits) / 8);
                if (size == 0 || at + size >= end_ || bytes[at + size] != '\n')
                    break;
                at += size + 1;
                more = take(word, size);
            }
            begin_ = at;
        }
    }

private:
    bool NextInLoop(std::string_view& line);
    bool Fill();
    void DropByteOrderMark();
    // How many of the line's bytes are handed out: all of them, or the bytes of its first
    // maxLineCharacters_ characters when a character follows them.
    std::size_t CutLength(std::string_view line) const
    {
        return line.size() <= maxLineCharacters_ ? line.size() : CutLongLine(line);
    }
    std::size_t CutLongLine(std::string_view line) const;

    ReadSome read_;
    std::size_t maxLineCharacters_;
    bool utf8_ = true;
    LineSplitter splitter_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;     // first byte not yet handed out
    std::size_t end_ = 0;       // end of the bytes read
    std::size_t searched_ = 0;  // bytes from begin_ on that hold no line end
    bool started_ = false;
    bool eof_ = false;
    bool dropping_ = false;  // the head of an overlong line went out; its rest is dropped
};

inline std::optional<std::string_view> LineSplitter::Next(std::string_view bytes, std::size_t& at,
                                                          bool more, std::size_t searched)
{
    if (state_ != State::InText) [[unlikely]] {
        if (state_ == State::Ended || (at == bytes.size() && more))
            return std::nullopt;
        // After a CR: an LF right after it belongs to the line before.
        if (at < bytes.size())
            at += bytes[at] == '\n';
        state_ = State::InText;
    }
    const std::size_t end = FindLineEnd(bytes, at + searched);
    const std::string_view line(bytes.data() + at, end - at);
    if (end < bytes.size() && bytes[end] == '\n') [[likely]] {
        at = end + 1;
        return line;
    }
    return AtOtherEnd(bytes, at, end, more);
}

inline std::optional<std::string_view> LineSplitter::AtOtherEnd(std::string_view bytes,
                                                                std::size_t& at, std::size_t end,
                                                                bool more)
{
    const std::string_view line(bytes.data() + at, end - at);
    if (end == bytes.size()) {
        if (more)
            return std::nullopt;
        // The last line has no line end; an empty one there is no line.
        state_ = State::Ended;
        at = end;
        return line.empty() ? std::nullopt : std::optional(line);
    }
    at = end + 1;
    if (bytes[end] == '\0') {
        // The text ends here; what stands before the NUL on this line is still a line.
        state_ = State::Ended;
        return line.empty() ? std::nullopt : std::optional(line);
    }
    // A CR: its LF, when it is read already, is passed over now, else when it comes.
    if (at < bytes.size())
        at += bytes[at] == '\n';
    else if (more)
        state_ = State::AfterCr;
    return line;
}
