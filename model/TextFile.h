// The line reader of the program's two text files ("Lambda.txt", "rndnum.txt").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The line rules of the program's text files, shared by the reader of a whole file and the
// reader of a stream of numbers: a line ends at CR, at LF or at CR LF (so LF CR is two line
// ends); a NUL byte ends the text.
inline bool IsLineEnd(char byte) { return byte == '\n' || byte == '\r' || byte == '\0'; }
// The first byte from `at` on that ends a line or the text, or text.size().
std::size_t FindLineEnd(std::string_view text, std::size_t at);
// The bytes of the line end at `at` (IsLineEnd): 2 for CR LF, else 1.
inline std::size_t LineEndBytes(std::string_view text, std::size_t at)
{
    return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

// Splits file bytes into lines: a line ends at CR, at LF or at CR LF (so LF CR is two line
// ends); a NUL byte ends the text; a final line end adds no empty line. Lines are kept whole,
// blanks included, then decoded (UTF-8 when valid, else code page 1251). A line longer than
// maxLineBytes is cut there.
std::vector<std::string> SplitLines(std::string_view bytes,
                                    std::size_t maxLineBytes = std::string::npos);

// Reads the file looked up by the name as given (relative to the working directory).
// Throws EFOpenError "Cannot open file <name>" when it is missing or cannot be read.
std::vector<std::string> LoadLines(const std::string& fileName,
                                   std::size_t maxLineBytes = std::string::npos);

// The line at an index; throws EStringListError "List index out of bounds (<index>)".
const std::string& LineAt(const std::vector<std::string>& lines, int index);
