// smo-cli's numbers file against the text-file reader of the window: the same bytes give the
// same lines, so every press of OK hands over the number (or the error) that the dialog's list
// would give for that line, an empty line handing over 1.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Check.h"
#include "Errors.h"
#include "ManualNumbers.h"
#include "MemoryFile.h"
#include "NumberText.h"
#include "TextFile.h"

namespace {

// The dialog's longest entry.
constexpr std::size_t kMaxEntry = 4095;

HandedOver Expected(const std::string& line, char separator)
{
    try {
        return {HandedOver::Kind::Number, StrToFloat(line.empty() ? "1" : line, separator), {}};
    } catch (const EOverflow& error) {
        return {HandedOver::Kind::Overflow, 0, error.Message()};
    } catch (const EConvertError& error) {
        return {HandedOver::Kind::ConvertError, 0, error.Message()};
    }
}

std::string Show(const HandedOver& handed)
{
    if (handed.kind == HandedOver::Kind::Number)
        return FloatToStr(handed.number, '.');
    return "error '" + fuzzcheck::Printable(handed.message) + "'";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte: bit 0 the separator (point or comma), bit 1 a filler line that brings the
    // bytes after it to the 64 KiB mark where the reader fetches its next block, the other bits
    // how far before the mark they begin.
    const char separator = (data[0] & 1) ? '.' : ',';
    std::string whole(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 2)
        whole.insert(0, fuzzcheck::BlockMarkFiller(data[0] >> 2));
    const std::string_view bytes(whole);
    const MemoryFile file(bytes);
    if (!file.IsOpen())
        return 0;

    const std::vector<std::string> lines = SplitLines(bytes, kMaxEntry);
    const std::vector<HandedOver> handed = ReadManualNumbers(file.Path(), separator, lines.size() + 2);
    const std::string input = fuzzcheck::Printable(bytes.substr(0, 200)) + " (first byte " +
                              std::to_string(data[0]) + ")";
    FUZZ_CHECK(handed.size() == lines.size(), std::to_string(handed.size()) + " numbers for " +
                                                  std::to_string(lines.size()) + " lines of " + input);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const HandedOver expected = Expected(lines[i], separator);
        const bool same = handed[i].kind == expected.kind &&
                          std::memcmp(&handed[i].number, &expected.number, sizeof(double)) == 0 &&
                          handed[i].message == expected.message;
        FUZZ_CHECK(same, "line " + std::to_string(i + 1) + " hands over " + Show(handed[i]) +
                             ", the list gives " + Show(expected) + " in " + input);
    }
    return 0;
}
