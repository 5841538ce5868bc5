// The line reader of the program's two text files ("Lambda.txt", "rndnum.txt").
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// The line rules of the program's text files, shared by the reader of a whole file and the
// reader of a stream of numbers: a line ends at CR, at LF or at CR LF (so LF CR is two line
// ends); a NUL byte ends the text.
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
    // The three line ends are all below 14, so most bytes are passed over after one comparison.
    for (; at < text.size(); ++at)
        if (static_cast<unsigned char>(text[at]) <= '\r' && IsLineEnd(text[at]))
            break;
    return at;
}
// The bytes of the line end at `at` (IsLineEnd): 2 for CR LF, else 1.
inline std::size_t LineEndBytes(std::string_view text, std::size_t at)
{
    return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

// The lines of a text file, kept as the file's bytes and a sparse index of where lines begin,
// so that a file of millions of short lines costs little more than its bytes: a line ends at
// CR, at LF or at CR LF (so LF CR is two line ends); a NUL byte ends the text; a final line end
// adds no empty line. Lines are kept whole, blanks included, and decoded when they are asked
// for: UTF-8 when the whole text is valid UTF-8 (a leading byte-order mark dropped), else code
// page 1251. A line longer than maxLineCharacters is cut there.
class TextLines {
public:
    TextLines() = default;
    explicit TextLines(std::string bytes, std::size_t maxLineCharacters = std::string::npos);

    std::size_t Count() const { return count_; }
    // The line at an index below Count(), cut and decoded.
    std::string Line(std::size_t index) const;
    // The same for any index; throws EStringListError "List index out of bounds (<index>)".
    std::string At(int index) const;
    // Every line, in order.
    std::vector<std::string> All() const;

private:
    // Every so many lines the index tells where a line begins; a line between two is found by
    // passing over the line ends before it.
    static constexpr std::size_t kLinesPerMark = 64;

    std::size_t NextLine(std::size_t from) const;
    std::string Decoded(std::size_t from) const;

    std::string bytes_;  // up to the first NUL
    std::size_t maxLineCharacters_ = std::string::npos;
    bool utf8_ = true;
    std::size_t count_ = 0;
    std::vector<std::size_t> marks_;  // where lines 0, kLinesPerMark, 2 kLinesPerMark ... begin
};

// The lines of file bytes, by the rules of TextLines.
std::vector<std::string> SplitLines(std::string_view bytes,
                                    std::size_t maxLineBytes = std::string::npos);

// Reads the file looked up by the name as given (relative to the working directory). Throws
// EFOpenError "Cannot open file <name>" when it is missing or cannot be read, and "File too
// large: <name>" when its text (up to a NUL) is longer than kMaxTextFileBytes.
inline constexpr std::size_t kMaxTextFileBytes = std::size_t{16} << 20;
TextLines LoadTextLines(const std::string& fileName,
                        std::size_t maxLineCharacters = std::string::npos);
std::vector<std::string> LoadLines(const std::string& fileName,
                                   std::size_t maxLineBytes = std::string::npos);

// The line at an index; throws EStringListError "List index out of bounds (<index>)".
const std::string& LineAt(const std::vector<std::string>& lines, int index);
