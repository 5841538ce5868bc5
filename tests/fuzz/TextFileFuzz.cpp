// The text-file reader on any bytes: the lines that the line rules give (CR, LF, CR LF, the
// NUL end, a final line end, UTF-8 or code page 1251, a byte-order mark, cut lines), the same
// lines in order, streamed in pieces, by index and from a file, and the list index errors.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Check.h"
#include "Cp1251.h"
#include "Errors.h"
#include "LineSplitter.h"
#include "MemoryFile.h"
#include "Reference.h"
#include "TextFile.h"

namespace {

std::string Show(const std::vector<std::string>& lines)
{
    std::string text = "[";
    for (const std::string& line : lines)
        text += "'" + fuzzcheck::Printable(line) + "' ";
    return text + "]";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the longest line: uncut, the dialog's 4095, uncut after a filler
    // line that brings the bytes to the 64 KiB mark of the file's reading, or a few characters.
    const unsigned choice = data[0];
    const std::size_t maxLine = choice >= 0xF0 || (choice >= 0xD0 && choice < 0xE0)
                                    ? std::string::npos
                                : choice >= 0xE0 ? 4095
                                                 : choice % 16;
    std::string whole(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (choice >= 0xD0 && choice < 0xE0)
        whole.insert(0, fuzzcheck::BlockMarkFiller((choice & 0x0F) * 4));
    const std::string_view bytes(whole);
    const std::string input =
        fuzzcheck::Printable(bytes.substr(0, 300)) + " cut at " + std::to_string(maxLine);

    const std::vector<std::string> lines = SplitLines(bytes, maxLine);
    const std::vector<std::string> expected = reference::SplitLines(bytes, maxLine);
    FUZZ_CHECK(lines == expected,
               "lines " + Show(lines) + ", not " + Show(expected) + " of " + input);
    for (const std::string& line : lines) {
        FUZZ_CHECK(IsValidUtf8(line), "a line is not UTF-8 in " + input);
        FUZZ_CHECK(line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos,
                   "a line holds a line end in " + input);
    }

    // The same lines from a stream whose source hands the bytes out in small pieces, so that
    // the end of the bytes read falls at every place of a line; decoded as the whole text is.
    const std::size_t piece = 1 + size % 13;
    const bool utf8 = IsValidUtf8(bytes.substr(0, bytes.find('\0')));
    // Once by Next alone, once with the short lines taken a few at a time between.
    for (const bool shortLines : {false, true}) {
        std::size_t given = 0;
        LineStream stream(
            [&](char* into, std::size_t most) {
                const std::size_t count = std::min({most, piece, bytes.size() - given});
                std::memcpy(into, bytes.data() + given, count);
                given += count;
                return count;
            },
            maxLine == std::string::npos ? bytes.size() + 1 : maxLine);
        stream.SetUtf8(utf8);
        std::vector<std::string> streamed;
        const auto keep = [&](std::string_view line) {
            streamed.push_back(utf8 ? std::string(line) : Cp1251ToUtf8(line));
        };
        const std::size_t run = size % 4;  // short lines taken at a time; 0: all that come
        for (std::string_view line;;) {
            std::size_t taken = 0;
            if (shortLines)
                stream.TakeShortLines([&](std::uint64_t word, std::size_t length) {
                    keep(std::string_view(reinterpret_cast<const char*>(&word), length));
                    return ++taken != run;
                });
            if (!stream.Next(line))
                break;
            keep(line);
        }
        FUZZ_CHECK(streamed == lines, "streamed in pieces of " + std::to_string(piece) +
                                          (shortLines ? ", short lines apart: " : ": ") +
                                          Show(streamed) + ", not " + Show(lines) + " of " + input);
    }

    // The lines looked up by index, last first, through the sparse index of the line store.
    const TextLines store{std::string(bytes), maxLine};
    FUZZ_CHECK(store.Count() == lines.size(),
               "the store counts " + std::to_string(store.Count()) + " lines of " + input);
    for (std::size_t i = lines.size(); i-- > 0;)
        FUZZ_CHECK(store.Line(i) == lines[i],
                   "line " + std::to_string(i) + " by index of " + input);

    const MemoryFile file(bytes);
    if (file.IsOpen()) {
        const std::vector<std::string> loaded = LoadLines(file.Path(), maxLine);
        FUZZ_CHECK(loaded == lines, "the file gives " + Show(loaded) + " of " + input);
    }

    const int count = static_cast<int>(lines.size());
    for (const int index : {-1, count}) {
        for (const bool inStore : {false, true}) {
            try {
                if (inStore)
                    store.At(index);
                else
                    LineAt(lines, index);
                fuzzcheck::Fail("no index error for " + std::to_string(index));
            } catch (const EStringListError& error) {
                FUZZ_CHECK(
                    error.Message() == "List index out of bounds (" + std::to_string(index) + ")",
                    "index error message " + error.Message());
            }
        }
    }
    if (count > 0)
        FUZZ_CHECK(&LineAt(lines, count - 1) == &lines.back(), "the last line by index");
    return 0;
}
