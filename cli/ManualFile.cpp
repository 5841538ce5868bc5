// Numbers by hand from a file, streamed in blocks: a first pass decides the file's encoding,
// a second hands out one line per press of OK.
#include "ManualFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "Cp1251.h"
#include "Errors.h"
#include "NumberText.h"
#include "TextFile.h"

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
// What OK hands over for an empty field.
constexpr std::string_view kEmptyFieldNumber = "1";
constexpr std::size_t kScanBlockBytes = std::size_t{1} << 16;
constexpr std::size_t kMaxUtf8CharacterBytes = 4;

// Eight bytes at a time: a file of numbers is millions of ASCII bytes.
bool IsAscii(std::string_view text)
{
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::size_t i = 0;
    std::uint64_t any = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        any |= word;
    }
    for (; i < text.size(); ++i)
        any |= static_cast<unsigned char>(text[i]);
    return (any & kHighBits) == 0;
}

std::string Describe(const std::string& path)
{
    return path == "-" ? std::string("standard input") : "'" + path + "'";
}

[[noreturn]] void ThrowReadError(const std::string& path, int error)
{
    throw ManualFileError("cannot read " + Describe(path) + ": " + std::strerror(error));
}

// Reads the text (up to its first NUL) once, telling whether it is valid UTF-8. The blocks are
// checked in pieces that end before a byte that begins a character, so that no character is
// split between two checks; when copy is given, every byte read is written to it as well.
bool ScanIsUtf8(std::FILE* file, std::FILE* copy, const std::string& path)
{
    std::vector<char> block(kScanBlockBytes);
    std::string carry;
    bool valid = true;
    bool textEnded = false;
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), file);
        if (got == 0) {
            if (std::ferror(file))
                ThrowReadError(path, errno);
            break;
        }
        if (copy && std::fwrite(block.data(), 1, got, copy) != got)
            throw ManualFileError("cannot copy " + Describe(path) + " to a temporary file: " +
                                  std::strerror(errno));
        if (!valid || textEnded) {
            if (!copy)
                break;
            continue;
        }
        std::string_view bytes(block.data(), got);
        if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
            bytes = bytes.substr(0, nul);
            textEnded = true;
        }
        // ASCII is valid UTF-8 whatever follows: such a block needs no character check.
        if (carry.empty() && !textEnded && IsAscii(bytes))
            continue;
        carry.append(bytes);
        if (textEnded) {
            valid = IsValidUtf8(carry);
            carry.clear();
            continue;
        }
        // A character has at most three continuation bytes: look back no further than four.
        std::size_t split = carry.size();
        for (std::size_t back = 1; back <= 4 && back <= carry.size(); ++back) {
            if (!IsUtf8Continuation(carry[carry.size() - back])) {
                split = carry.size() - back;
                break;
            }
        }
        valid = IsValidUtf8(std::string_view(carry).substr(0, split));
        carry.erase(0, split);
    }
    if (valid && !carry.empty())
        valid = IsValidUtf8(carry);
    return valid;
}

}  // namespace

LineReader::LineReader(std::FILE* file, std::size_t maxLineCharacters, bool utf8,
                       std::size_t blockBytes)
    : file_(file),
      maxLineCharacters_(maxLineCharacters),
      utf8_(utf8),
      // Room for the head of an overlong line (four bytes a character at most) and the start
      // of the character after it, which tells that the line goes on.
      buffer_(std::max(blockBytes, kMaxUtf8CharacterBytes * maxLineCharacters + 2))
{
}

bool LineReader::Fill()
{
    if (eof_)
        return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
    if (got == 0) {
        if (std::ferror(file_))
            throw ManualFileError(std::string("cannot read the numbers: ") + std::strerror(errno));
        eof_ = true;
        return false;
    }
    end_ += got;
    return true;
}

void LineReader::DropByteOrderMark()
{
    while (end_ - begin_ < kUtf8ByteOrderMark.size() && Fill()) {
    }
    const std::string_view start(buffer_.data() + begin_,
                                 std::min(end_ - begin_, kUtf8ByteOrderMark.size()));
    if (start == kUtf8ByteOrderMark)
        begin_ += kUtf8ByteOrderMark.size();
}

// How many of the lineBytes at begin_ are handed out: all of them, or the bytes of the first
// maxLineCharacters_ characters when a character follows them.
std::size_t LineReader::CutLength(std::size_t lineBytes) const
{
    if (lineBytes <= maxLineCharacters_)
        return lineBytes;
    if (!utf8_)
        return maxLineCharacters_;
    return Utf8PrefixBytes({buffer_.data() + begin_, lineBytes}, maxLineCharacters_);
}

std::optional<std::string_view> LineReader::Next()
{
    if (!started_) {
        started_ = true;
        if (utf8_)
            DropByteOrderMark();
    }
    for (;;) {
        if (ended_)
            return std::nullopt;
        if (begin_ == end_ && !Fill()) {
            // The end of the stream: a final line end adds no empty line.
            ended_ = true;
            return std::nullopt;
        }
        if (skipLf_) {
            skipLf_ = false;
            if (buffer_[begin_] == '\n') {
                ++begin_;
                continue;
            }
        }

        const char* data = buffer_.data();
        const std::size_t at = FindLineEnd({data, end_}, begin_ + scanned_);

        if (at == end_) {
            const std::size_t lineBytes = end_ - begin_;
            scanned_ = lineBytes;
            if (discarding_) {
                begin_ = end_;
                scanned_ = 0;
            } else if (lineBytes > maxLineCharacters_) {
                if (const std::size_t cut = CutLength(lineBytes); cut < lineBytes) {
                    // Hand out the head now; the rest of the line is dropped as it comes.
                    begin_ = end_;
                    scanned_ = 0;
                    discarding_ = true;
                    return std::string_view(data + end_ - lineBytes, cut);
                }
            }
            if (Fill())
                continue;
            // The last line has no line end.
            const std::string_view line(buffer_.data() + begin_, end_ - begin_);
            begin_ = end_;
            scanned_ = 0;
            if (discarding_) {
                discarding_ = false;
                continue;
            }
            return line;
        }

        const char lineEnd = data[at];
        const std::size_t lineBytes = at - begin_;
        const bool dropped = discarding_;
        const std::string_view line(data + begin_, dropped ? 0 : CutLength(lineBytes));
        begin_ = at + 1;
        scanned_ = 0;
        discarding_ = false;
        if (lineEnd == '\0') {
            // The text ends here; what stands before the NUL on this line is still a line.
            ended_ = true;
            if (dropped || lineBytes == 0)
                return std::nullopt;
            return line;
        }
        skipLf_ = lineEnd == '\r';
        if (dropped)
            continue;
        return line;
    }
}

ManualFile::ManualFile(const std::string& path, const char* decimalSeparator)
    : path_(path), decimalSeparator_(decimalSeparator)
{
    std::FILE* source = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (!source)
        throw ManualFileError("cannot open " + Describe(path) + ": " + std::strerror(errno));
    const bool ownsSource = source != stdin;

    const long start = std::ftell(source);
    const bool seekable = start >= 0 && std::fseek(source, start, SEEK_SET) == 0;
    std::FILE* copy = nullptr;
    if (!seekable) {
        copy = std::tmpfile();
        if (!copy) {
            const int error = errno;
            if (ownsSource)
                std::fclose(source);
            throw ManualFileError("cannot make a temporary copy of " + Describe(path) + ": " +
                                  std::strerror(error));
        }
    }
    try {
        utf8_ = ScanIsUtf8(source, copy, path);
    } catch (...) {
        if (copy)
            std::fclose(copy);
        if (ownsSource)
            std::fclose(source);
        throw;
    }
    if (copy) {
        if (ownsSource)
            std::fclose(source);
        file_ = copy;
        ownsFile_ = true;
        std::rewind(file_);
    } else {
        file_ = source;
        ownsFile_ = ownsSource;
        if (std::fseek(file_, start, SEEK_SET) != 0) {
            const int error = errno;
            if (ownsFile_)
                std::fclose(file_);
            ThrowReadError(path, error);
        }
    }
    lines_ = std::make_unique<LineReader>(file_, kMaxManualLineCharacters, utf8_);
    readSeparator_ = *decimalSeparator_;
    ring_.resize(kRingSize);
    texts_.resize(kRingSize);
    try {
        reader_ = std::thread(&ManualFile::ReadLines, this);
    } catch (...) {
        if (ownsFile_)
            std::fclose(file_);
        throw;
    }
}

ManualFile::~ManualFile()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    reader_.join();
    if (ownsFile_)
        std::fclose(file_);
}

// What a press of OK hands over for a line: "1" for an empty one, the text itself otherwise,
// read as code page 1251 when the file is not UTF-8.
double ManualFile::Convert(std::string_view line, char separator) const
{
    if (line.empty())
        return StrToFloat(kEmptyFieldNumber, separator);
    if (!utf8_ && !IsAscii(line))
        return StrToFloat(Cp1251ToUtf8(line), separator);
    return StrToFloat(line, separator);
}

void ManualFile::WakeTheOtherSide() const
{
    std::lock_guard lock(mutex_);
    changed_.notify_all();
}

void ManualFile::PublishRead(std::uint32_t read)
{
    read_.store(read);
    if (drawWaits_)
        WakeTheOtherSide();
}

void ManualFile::PublishDrawn()
{
    drawn_.store(drawnHere_);
    // The reader waits until the draws have taken half of the ring from where it stopped: the
    // count it published then tells, not what the draws last knew of it.
    if (readerWaits_ && read_.load() - drawnHere_ <= kRingSize / 2)
        WakeTheOtherSide();
}

// The reading thread: each line converted where it converts. A failure to read, like the end
// of the file, is the last line of the ring; it is thrown at the draw that reaches it, as a
// line that does not convert is converted again at its draw and fails there.
void ManualFile::ReadLines()
{
    std::uint32_t drawnKnown = 0;
    for (std::uint32_t at = 0;; ++at) {
        if (at - drawnKnown == kRingSize && at - (drawnKnown = drawn_.load()) == kRingSize) {
            // Full: wait until the draws have taken half of it, so as to be woken seldom.
            PublishRead(at);
            std::unique_lock lock(mutex_);
            readerWaits_ = true;
            changed_.wait(lock, [&] {
                drawnKnown = drawn_.load();
                return stop_ || at - drawnKnown <= kRingSize / 2;
            });
            readerWaits_ = false;
        }
        if (stop_)
            return;
        AheadLine& line = ring_[at % kRingSize];
        bool last = false;
        try {
            if (const std::optional<std::string_view> bytes = lines_->Next()) {
                std::string& text = texts_[at % kRingSize];
                text.assign(*bytes);
                line.kind = AheadLine::Kind::Line;
                line.converted = false;
                try {
                    line.value = Convert(text, readSeparator_);
                    line.converted = true;
                } catch (const Exception&) {
                    // Told at its draw.
                }
            } else {
                line.kind = AheadLine::Kind::End;
                last = true;
            }
        } catch (...) {
            failure_ = std::current_exception();
            line.kind = AheadLine::Kind::Failure;
            last = true;
        }
        if (last) {
            // The count first, then the end, then always a wake-up: a draw that sees the end
            // must also see the line that tells it.
            read_.store(at + 1);
            readingEnded_ = true;
            WakeTheOtherSide();
            return;
        }
        if ((at + 1) % kPublishEvery == 0)
            PublishRead(at + 1);
    }
}

// Out of line, so that the draws' common case, lines known to be read, stays small.
[[gnu::noinline]] std::uint32_t ManualFile::WaitForMoreLines(std::uint32_t count) const
{
    readKnown_ = read_.load();
    if (readKnown_ - drawnHere_ < count && !readingEnded_) {
        std::unique_lock lock(mutex_);
        drawWaits_ = true;
        changed_.wait(lock, [&] {
            readKnown_ = read_.load();
            return readKnown_ - drawnHere_ >= count || readingEnded_;
        });
        drawWaits_ = false;
    }
    // The end may have been told before the last lines were: count what was read by then.
    readKnown_ = read_.load();
    return readKnown_ - drawnHere_;
}

std::optional<double> ManualFile::Draw(bool /*showDialog*/)
{
    const std::uint32_t at = drawnHere_;
    WaitForLines(1);
    __builtin_prefetch(&ring_[(at + kPrefetchLines) % kRingSize]);
    const AheadLine& line = ring_[at % kRingSize];
    if (line.kind == AheadLine::Kind::End)
        return std::nullopt;  // and again at every later draw
    if (line.kind == AheadLine::Kind::Failure)
        std::rethrow_exception(failure_);
    // The separator is read at every conversion: a line read with another is read again.
    if (!line.converted || readSeparator_ != *decimalSeparator_) [[unlikely]]
        return ConvertAgain(at);
    const double value = line.value;
    TakeLine();
    return value;
}

void ManualFile::TakeLine()
{
    ++drawnHere_;  // the line is the reading thread's again once told
    if (drawnHere_ % kPublishEvery == 0)
        PublishDrawn();
}

// Out of line, so that the draws' common case keeps its value in registers: a value built on
// the stack next to the text would be read back only after the stores before it.
[[gnu::noinline]] double ManualFile::ConvertAgain(std::uint32_t at)
{
    const std::string text = std::move(texts_[at % kRingSize]);
    TakeLine();
    return Convert(text, *decimalSeparator_);
}
