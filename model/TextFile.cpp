// The line reader of the program's text files: the bytes up to the first NUL, decoded as one
// text, split at CR, LF and CR LF; over-long lines cut, unreadable files refused by name.
#include "TextFile.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Cp1251.h"
#include "Errors.h"

namespace {

// A text file of the program is a few lines; one beyond this is not read at all.
constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;
constexpr std::size_t kReadPiece = std::size_t{64} << 10;

}  // namespace

std::size_t FindLineEnd(std::string_view text, std::size_t at)
{
    // The three line ends are all below 14: eight bytes at a time are looked at for one below
    // 14, and the first such byte, where it is a line end, is found without a loop. (Of the
    // bytes marked, the first is always one below 14; those after it may be marked by a borrow.)
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kEach = 0x0101010101010101ULL;
        constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
        while (text.size() - at >= 8) {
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

std::vector<std::string> SplitLines(std::string_view bytes, std::size_t maxLineBytes)
{
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    const std::string text = DecodeText(bytes);
    const std::string_view rest(text);

    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < rest.size()) {
        const std::size_t end = FindLineEnd(rest, start);
        const std::string_view line = rest.substr(start, end - start);
        lines.emplace_back(line.substr(0, Utf8PrefixBytes(line, maxLineBytes)));
        if (end == rest.size())
            break;
        start = end + LineEndBytes(rest, end);
    }
    return lines;
}

std::vector<std::string> LoadLines(const std::string& fileName, std::size_t maxLineBytes)
{
    std::error_code error;
    if (std::filesystem::is_directory(fileName, error))
        ThrowCannotOpen(fileName);
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        ThrowCannotOpen(fileName);

    // The text ends at its first NUL, so nothing after one is read.
    std::string bytes;
    std::size_t scanned = 0;
    while (file) {
        const std::size_t before = bytes.size();
        bytes.resize(before + kReadPiece);
        file.read(bytes.data() + before, static_cast<std::streamsize>(kReadPiece));
        bytes.resize(before + static_cast<std::size_t>(file.gcount()));
        if (bytes.find('\0', scanned) != std::string::npos)
            break;
        scanned = bytes.size();
        if (bytes.size() > kMaxFileBytes)
            ThrowCannotOpen(fileName);
    }
    if (file.bad())
        ThrowCannotOpen(fileName);
    return SplitLines(bytes, maxLineBytes);
}

const std::string& LineAt(const std::vector<std::string>& lines, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= lines.size())
        ThrowListIndex(index);
    return lines[static_cast<std::size_t>(index)];
}
