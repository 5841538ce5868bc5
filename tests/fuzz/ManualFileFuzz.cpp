// smo-cli's numbers file against the text-file reader of the window: the same bytes give the
// same lines, so every press of OK hands over the number (or the error) that the dialog's list
// would give for that line, an empty line handing over 1. The same bytes through a pipe, which
// is read once and decides its encoding as it goes, hand over the same again.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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

// The bytes in a pipe whose writing end is closed, when the pipe can hold them all; the path
// that opens its reading end, or "" when they do not fit.
class FullPipe {
public:
    explicit FullPipe(std::string_view bytes)
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        read_ = ends[0];
        const int capacity = fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
        std::size_t written = 0;
        if (capacity >= 0 && bytes.size() <= static_cast<std::size_t>(capacity)) {
            while (written < bytes.size()) {
                const ssize_t got = write(ends[1], bytes.data() + written, bytes.size() - written);
                if (got <= 0)
                    break;
                written += static_cast<std::size_t>(got);
            }
        }
        close(ends[1]);
        full_ = written == bytes.size();
    }
    ~FullPipe()
    {
        if (read_ >= 0)
            close(read_);
    }
    FullPipe(const FullPipe&) = delete;
    FullPipe& operator=(const FullPipe&) = delete;

    std::string Path() const
    {
        return read_ >= 0 && full_ ? "/proc/self/fd/" + std::to_string(read_) : std::string();
    }

private:
    int read_ = -1;
    bool full_ = false;
};

bool Same(const HandedOver& a, const HandedOver& b)
{
    return a.kind == b.kind && std::memcmp(&a.number, &b.number, sizeof(double)) == 0 &&
           a.message == b.message;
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
    const std::vector<HandedOver> handed =
        ReadManualNumbers(file.Path(), separator, lines.size() + 2);
    const std::string input = fuzzcheck::Printable(bytes.substr(0, 200)) + " (first byte " +
                              std::to_string(data[0]) + ")";
    FUZZ_CHECK(handed.size() == lines.size(), std::to_string(handed.size()) + " numbers for " +
                                                  std::to_string(lines.size()) + " lines of " +
                                                  input);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const HandedOver expected = Expected(lines[i], separator);
        FUZZ_CHECK(Same(handed[i], expected), "line " + std::to_string(i + 1) + " hands over " +
                                                  Show(handed[i]) + ", the list gives " +
                                                  Show(expected) + " in " + input);
    }

    const FullPipe stream(bytes);
    if (stream.Path().empty())
        return 0;
    const std::vector<HandedOver> streamed =
        ReadManualNumbers(stream.Path(), separator, lines.size() + 2);
    FUZZ_CHECK(streamed.size() == handed.size(),
               std::to_string(streamed.size()) + " numbers through a pipe, " +
                   std::to_string(handed.size()) + " from the file, for " + input);
    for (std::size_t i = 0; i < handed.size(); ++i)
        FUZZ_CHECK(Same(streamed[i], handed[i]),
                   "line " + std::to_string(i + 1) + " through a pipe hands over " +
                       Show(streamed[i]) + ", from the file " + Show(handed[i]) + " in " + input);
    return 0;
}
