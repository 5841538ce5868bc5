// The line reader of the program's two text files ("Lambda.txt", "rndnum.txt").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "LineSplitter.h"

// The lines of a text file, kept as the file's bytes and a sparse index of where lines begin,
// so that a file of millions of short lines costs little more than its bytes, cut into lines by
// LineSplitter. Lines are kept whole, blanks included, and decoded when they are asked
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

    std::string Decoded(std::size_t& from) const;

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
