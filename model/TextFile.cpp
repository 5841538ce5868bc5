// The line reader of the program's text files: the bytes up to the first NUL, split at CR, LF
// and CR LF, decoded line by line as one text; over-long lines cut, unreadable files refused
// by name.
#include "TextFile.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Cp1251.h"
#include "Errors.h"

namespace {

constexpr std::size_t kReadPiece = std::size_t{64} << 10;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

TextLines::TextLines(std::string bytes, std::size_t maxLineCharacters)
    : bytes_(std::move(bytes)), maxLineCharacters_(maxLineCharacters)
{
    if (const auto nul = bytes_.find('\0'); nul != std::string::npos)
        bytes_.resize(nul);
    utf8_ = IsValidUtf8(bytes_);
    std::size_t at = 0;
    if (utf8_ && std::string_view(bytes_).starts_with(kUtf8ByteOrderMark))
        at = kUtf8ByteOrderMark.size();
    // The bytes end at the first NUL: a line begins wherever the last one's end leaves off.
    LineSplitter splitter;
    for (std::size_t from = at; splitter.Next(bytes_, at, false); from = at) {
        if (count_ % kLinesPerMark == 0)
            marks_.push_back(from);
        ++count_;
    }
}

// The line that begins at `from`, decoded and cut; `from` moved to the next line's start.
std::string TextLines::Decoded(std::size_t& from) const
{
    const std::string_view line = *LineSplitter().Next(bytes_, from, false);
    if (utf8_)
        return std::string(line.substr(0, Utf8PrefixBytes(line, maxLineCharacters_)));
    return Cp1251ToUtf8(line.substr(0, maxLineCharacters_));  // one byte, one character
}

std::string TextLines::Line(std::size_t index) const
{
    std::size_t at = marks_[index / kLinesPerMark];
    LineSplitter splitter;
    for (std::size_t passed = index % kLinesPerMark; passed > 0; --passed)
        splitter.Next(bytes_, at, false);
    return Decoded(at);
}

std::string TextLines::At(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= count_)
        ThrowListIndex(index);
    return Line(static_cast<std::size_t>(index));
}

std::vector<std::string> TextLines::All() const
{
    std::vector<std::string> lines;
    lines.reserve(count_);
    std::size_t at = marks_.empty() ? bytes_.size() : marks_.front();
    for (std::size_t i = 0; i < count_; ++i)
        lines.push_back(Decoded(at));
    return lines;
}

std::vector<std::string> SplitLines(std::string_view bytes, std::size_t maxLineBytes)
{
    return TextLines(std::string(bytes.substr(0, bytes.find('\0'))), maxLineBytes).All();
}

TextLines LoadTextLines(const std::string& fileName, std::size_t maxLineCharacters)
{
    std::error_code error;
    if (std::filesystem::is_directory(fileName, error))
        ThrowCannotOpen(fileName);
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        ThrowCannotOpen(fileName);

    // The text ends at its first NUL, so nothing after one is read. The file's size, when it
    // has one, is room enough: the bytes are not copied again as they grow.
    std::string bytes;
    if (const auto size = std::filesystem::file_size(fileName, error); !error)
        bytes.reserve(std::min<std::uintmax_t>(size, kMaxTextFileBytes + 1));
    std::size_t scanned = 0;
    while (file) {
        const std::size_t before = bytes.size();
        bytes.resize(before + kReadPiece);
        file.read(bytes.data() + before, static_cast<std::streamsize>(kReadPiece));
        bytes.resize(before + static_cast<std::size_t>(file.gcount()));
        if (bytes.find('\0', scanned) != std::string::npos)
            break;
        scanned = bytes.size();
        if (bytes.size() > kMaxTextFileBytes)
            ThrowFileTooLarge(fileName);
    }
    if (file.bad())
        ThrowCannotOpen(fileName);
    return TextLines(std::move(bytes), maxLineCharacters);
}

std::vector<std::string> LoadLines(const std::string& fileName, std::size_t maxLineBytes)
{
    return LoadTextLines(fileName, maxLineBytes).All();
}

const std::string& LineAt(const std::vector<std::string>& lines, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= lines.size())
        ThrowListIndex(index);
    return lines[static_cast<std::size_t>(index)];
}
