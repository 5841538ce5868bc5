// Numbers by hand from a file, streamed in blocks, one line per press of OK; the encoding is
// decided at the first byte that is not ASCII, where a file is read on once more from there
// and a stream is held back until it is known.
#include "ManualFile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "Cp1251.h"
#include "Errors.h"
#include "NumberText.h"
#include "TextFile.h"
#include "Threads.h"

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

// Whether the processor has PREFETCHW, which fetches a cache line to be written: owned at
// once, where a prefetch to read would fetch it shared and the write would still wait.
bool HasPrefetchForWriting()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_PRFCHW) != 0;
#else
    return true;
#endif
}

inline void PrefetchForWriting(const void* at)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(at)));
#else
    __builtin_prefetch(at, 1);
#endif
}

std::string Describe(const std::string& path)
{
    return path == "-" ? std::string("standard input") : "'" + path + "'";
}

[[noreturn]] void ThrowReadError(const std::string& path, int error)
{
    throw ManualFileError("cannot read " + Describe(path) + ": " + std::strerror(error));
}

// Where in the bytes the first NUL or byte that is not ASCII stands, or bytes.size(): eight
// bytes at a time. A byte is marked when it is 0x80 or above, or when taking one from it
// borrows (a NUL); a borrow marks only bytes after a NUL, so the first byte marked is exact.
std::size_t FindNulOrNotAscii(std::string_view bytes)
{
    constexpr std::uint64_t kEach = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::size_t at = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; at + 8 <= bytes.size(); at += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + at, 8);
            if (const std::uint64_t marked = ((word - kEach) | word) & kHighBits; marked != 0)
                return at + static_cast<std::size_t>(std::countr_zero(marked)) / 8;
        }
    }
    for (; at < bytes.size(); ++at)
        if (bytes[at] == '\0' || (bytes[at] & 0x80) != 0)
            break;
    return at;
}

// Whether the text of a file from `offset` on (up to its first NUL) is valid UTF-8; `offset`
// must not split a character. Read with pread, which leaves the file's position, where its
// lines are read, as it is. The blocks are checked in pieces that end before a byte that
// begins a character, the few bytes after it carried to the front of the next block.
bool FileIsUtf8From(int descriptor, long offset, const std::string& path)
{
    std::vector<char> block(kMaxUtf8CharacterBytes + kScanBlockBytes);
    std::size_t carry = 0;
    for (;;) {
        const ssize_t got = pread(descriptor, block.data() + carry, kScanBlockBytes, offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ThrowReadError(path, errno);
        }
        if (got == 0)
            return IsValidUtf8({block.data(), carry});
        offset += got;
        const std::string_view bytes(block.data(), carry + static_cast<std::size_t>(got));
        // The bytes carried are no NUL.
        if (const std::size_t nul = bytes.find('\0', carry); nul != std::string_view::npos)
            return IsValidUtf8(bytes.substr(0, nul));
        // ASCII is valid UTF-8 whatever follows: such a block needs no character check.
        if (carry == 0 && IsAscii(bytes))
            continue;
        // A character has at most three continuation bytes: look back no further than four.
        std::size_t split = bytes.size();
        for (std::size_t back = 1; back <= 4 && back <= bytes.size(); ++back) {
            if (!IsUtf8Continuation(bytes[bytes.size() - back])) {
                split = bytes.size() - back;
                break;
            }
        }
        if (!IsValidUtf8(bytes.substr(0, split)))
            return false;
        carry = bytes.size() - split;
        std::memmove(block.data(), block.data() + split, carry);
    }
}

// Tells, piece by piece, whether a text is valid UTF-8: each piece is checked up to the last
// byte that begins a character, the rest waits for the next piece.
class Utf8Check {
public:
    // False once the text so far cannot be valid.
    bool Add(std::string_view piece)
    {
        carry_.append(piece);
        // A character has at most three continuation bytes: look back no further than four.
        std::size_t split = carry_.size();
        for (std::size_t back = 1; back <= 4 && back <= carry_.size(); ++back) {
            if (!IsUtf8Continuation(carry_[carry_.size() - back])) {
                split = carry_.size() - back;
                break;
            }
        }
        const bool valid = IsValidUtf8(std::string_view(carry_).substr(0, split));
        carry_.erase(0, split);
        return valid;
    }
    // At the end of the text: the last character must be whole.
    bool End() const { return IsValidUtf8(carry_); }

private:
    std::string carry_;
};

}  // namespace

// A stream read once, as its bytes come. Up to its first byte that is not ASCII, the lines
// read the same in both encodings and go out at once. From that byte on the bytes are held
// back, and the stream read on, until its encoding is known: the first sequence that is not
// UTF-8 makes all of it code page 1251, the end of its text (its end, or a NUL) without one
// makes it UTF-8. So its lines are those the whole-file rule gives, and the lines of a stream
// of ASCII are never kept waiting for more than themselves. What is held back is bounded: an
// endless stream of valid UTF-8 (`yes б`) ends in an error, not in the exhaustion of memory.
class ManualFile::StreamGate {
public:
    StreamGate(int descriptor, std::string name, std::function<void(bool utf8)> decided,
               std::function<void()> beforeWaiting)
        : descriptor_(descriptor),
          stopEvent_(eventfd(0, EFD_CLOEXEC)),
          name_(std::move(name)),
          decided_(std::move(decided)),
          beforeWaiting_(std::move(beforeWaiting))
    {
    }
    ~StreamGate()
    {
        if (stopEvent_ >= 0)
            close(stopEvent_);
    }
    StreamGate(const StreamGate&) = delete;
    StreamGate& operator=(const StreamGate&) = delete;

    // LineReader's source.
    std::size_t Read(char* into, std::size_t most)
    {
        if (heldAt_ < held_.size()) {
            if (!known_)
                Decide();
            const std::size_t count = std::min(most, held_.size() - heldAt_);
            std::memcpy(into, held_.data() + heldAt_, count);
            heldAt_ += count;
            if (heldAt_ == held_.size()) {
                held_ = std::string();
                heldAt_ = 0;
            }
            return count;
        }
        const std::size_t got = ReadSome(into, most);
        if (known_)
            return got;
        const std::string_view bytes(into, got);
        const std::string_view text = bytes.substr(0, bytes.find('\0'));
        const auto firstNotAscii =
            std::find_if(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
        if (firstNotAscii == text.end()) {
            // The end of the text with nothing but ASCII: valid UTF-8.
            if (got == 0 || text.size() < bytes.size())
                Tell(true);
            return got;
        }
        const auto first = static_cast<std::size_t>(firstNotAscii - text.begin());
        held_.assign(bytes.substr(first));
        // The ASCII before it goes out now; the rest when the encoding is known.
        if (first > 0)
            return first;
        return Read(into, most);
    }

    // Ends a read that waits for bytes: the stream ends there.
    void Stop()
    {
        stopped_ = true;
        if (stopEvent_ >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(stopEvent_, &one, sizeof one);
        }
    }

private:
    static constexpr std::size_t kHoldBlockBytes = std::size_t{1} << 16;
    static constexpr std::size_t kMostHeldBytes = std::size_t{256} << 20;

    void Tell(bool utf8)
    {
        known_ = true;
        decided_(utf8);
    }

    // held_ begins with the first byte that is not ASCII: the stream is read on until it is
    // known whether all of its text is UTF-8.
    void Decide()
    {
        Utf8Check check;
        for (std::size_t checked = heldAt_;;) {
            const std::string_view fresh = std::string_view(held_).substr(checked);
            if (const std::size_t nul = fresh.find('\0'); nul != std::string_view::npos) {
                Tell(check.Add(fresh.substr(0, nul)) && check.End());
                return;
            }
            if (!check.Add(fresh)) {
                Tell(false);
                return;
            }
            checked = held_.size();
            if (checked >= kMostHeldBytes)
                throw ManualFileError("cannot read " + name_ +
                                      ": its encoding is still not known " +
                                      std::to_string(kMostHeldBytes >> 20) +
                                      " MiB after its first byte that is not ASCII");
            held_.resize(checked + kHoldBlockBytes);
            const std::size_t got = ReadSome(held_.data() + checked, kHoldBlockBytes);
            held_.resize(checked + got);
            if (got == 0) {
                Tell(check.End());
                return;
            }
        }
    }

    // What the stream has, waiting for it when it has nothing yet; 0 at its end or once
    // stopped. A descriptor left non-blocking by the caller is waited for all the same.
    std::size_t ReadSome(char* into, std::size_t most)
    {
        for (;;) {
            if (stopped_)
                return 0;
            beforeWaiting_();
            pollfd waits[2] = {{descriptor_, POLLIN, 0}, {stopEvent_, POLLIN, 0}};
            if (poll(waits, stopEvent_ >= 0 ? 2 : 1, -1) < 0) {
                if (errno == EINTR)
                    continue;
                ThrowReadError();
            }
            if (stopEvent_ >= 0 && waits[1].revents != 0)
                return 0;
            const ssize_t got = read(descriptor_, into, most);
            if (got >= 0)
                return static_cast<std::size_t>(got);
            if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
                ThrowReadError();
        }
    }

    [[noreturn]] void ThrowReadError() const
    {
        throw ManualFileError("cannot read " + name_ + ": " + std::strerror(errno));
    }

    const int descriptor_;
    const int stopEvent_;  // -1 when the system gave none: a stop then waits for the stream
    const std::string name_;
    const std::function<void(bool)> decided_;
    const std::function<void()> beforeWaiting_;
    std::atomic<bool> stopped_{false};
    bool known_ = false;
    std::string held_;  // from the first byte that is not ASCII, until handed out
    std::size_t heldAt_ = 0;
};

// A file, read on as the lines need its bytes. Up to its first byte that is not ASCII the
// lines read the same in both encodings; at that byte, before the lines have it, the rest of
// the text is looked through once, from there, to decide: valid UTF-8 to the end of its text
// (its end, or a NUL) makes it UTF-8, else all of it is code page 1251. So its lines are those
// the whole-file rule gives, a file of ASCII is read once, and nothing is held in memory.
class ManualFile::FileGate {
public:
    FileGate(std::FILE* file, long start, std::string path, std::function<void(bool utf8)> decided)
        : file_(file), path_(std::move(path)), decided_(std::move(decided)), offset_(start)
    {
    }

    bool Known() const { return known_; }

    // LineReader's source.
    std::size_t Read(char* into, std::size_t most)
    {
        if (failure_)
            std::rethrow_exception(failure_);
        std::size_t got = std::fread(into, 1, most, file_);
        if (got == 0 && std::ferror(file_))
            throw ManualFileError(std::string("cannot read the numbers: ") + std::strerror(errno));
        if (!known_)
            got = Look({into, got});
        offset_ += static_cast<long>(got);
        return got;
    }

private:
    // How many of the bytes go out: all of them, or, when the decision fails to read the file,
    // the ASCII before the byte that asked for it; the failure is then the next read's.
    std::size_t Look(std::string_view bytes)
    {
        const std::size_t first = FindNulOrNotAscii(bytes);
        if (first == bytes.size()) {
            // The end of the text with nothing but ASCII: valid UTF-8.
            if (bytes.empty())
                Tell(true);
            return bytes.size();
        }
        if (bytes[first] == '\0') {
            Tell(true);
            return bytes.size();
        }
        try {
            Tell(FileIsUtf8From(fileno(file_), offset_ + static_cast<long>(first), path_));
        } catch (const ManualFileError&) {
            if (first == 0)
                throw;
            failure_ = std::current_exception();
            return first;
        }
        return bytes.size();
    }

    void Tell(bool utf8)
    {
        decided_(utf8);
        known_ = true;
    }

    std::FILE* const file_;
    const std::string path_;
    const std::function<void(bool)> decided_;
    long offset_;  // in the file, of the next byte read
    std::atomic<bool> known_{false};
    std::exception_ptr failure_;
};

LineReader::LineReader(std::FILE* file, std::size_t maxLineCharacters, bool utf8,
                       std::size_t blockBytes)
    : file_(file),
      maxLineCharacters_(maxLineCharacters),
      shortAsciiMost_(std::min(kShortAsciiBytes, maxLineCharacters)),
      utf8_(utf8),
      // Room for the head of an overlong line (four bytes a character at most) and the start
      // of the character after it, which tells that the line goes on.
      capacity_(std::max(blockBytes, kMaxUtf8CharacterBytes * maxLineCharacters + 2))
{
    buffer_.resize(capacity_ + kReadableFromLineStart);
    EndAt(0);
}

void LineReader::EndAt(std::size_t end)
{
    end_ = end;
    std::memset(buffer_.data() + end_, kAfterEnd, sizeof(std::uint64_t));
}

LineReader::LineReader(ReadSome read, std::size_t maxLineCharacters, bool utf8,
                       std::size_t blockBytes)
    : LineReader(static_cast<std::FILE*>(nullptr), maxLineCharacters, utf8, blockBytes)
{
    read_ = std::move(read);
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
    // The move and the read write after end_, a read that fails too: kAfterEnd is put back
    // after it on every way out.
    struct EndKept {
        LineReader& lines;
        ~EndKept() { lines.EndAt(lines.end_); }
    } endKept{*this};
    const std::size_t got =
        read_ ? read_(buffer_.data() + end_, capacity_ - end_)
              : std::fread(buffer_.data() + end_, 1, capacity_ - end_, file_);
    if (got == 0) {
        if (!read_ && std::ferror(file_))
            throw ManualFileError(std::string("cannot read the numbers: ") + std::strerror(errno));
        eof_ = true;
        return false;
    }
    end_ += got;
    return true;
}

// Waits for no more bytes than can still be the mark; its first byte is not ASCII, so by the
// time it is here a stream has told its encoding.
void LineReader::DropByteOrderMark()
{
    const auto start = [&] {
        return std::string_view(buffer_.data() + begin_,
                                std::min(end_ - begin_, kUtf8ByteOrderMark.size()));
    };
    while (end_ - begin_ < kUtf8ByteOrderMark.size() &&
           kUtf8ByteOrderMark.starts_with(start()) && Fill()) {
    }
    if (utf8_ && start() == kUtf8ByteOrderMark)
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
    // The common case, a whole short line in the bytes read, ended by CR or LF: the loop below
    // would hand it out the same.
    if (started_ && !ended_ && !discarding_) [[likely]] {
        const char* data = buffer_.data();
        if (skipLf_ && begin_ < end_) {
            skipLf_ = false;
            begin_ += data[begin_] == '\n';
        }
        if (!skipLf_) [[likely]] {
            const std::size_t at = FindLineEnd({data, end_}, begin_ + scanned_);
            if (at < end_ && data[at] != '\0' && at - begin_ <= maxLineCharacters_) [[likely]] {
                const std::string_view line(data + begin_, at - begin_);
                skipLf_ = data[at] == '\r';
                begin_ = at + 1;
                scanned_ = 0;
                return line;
            }
        }
    }
    return NextInLoop();
}

std::optional<std::string_view> LineReader::NextInLoop()
{
    if (!started_) {
        started_ = true;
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
            // The bytes after it are never read.
            ended_ = true;
            EndAt(begin_);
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
    file_ = source;
    ownsFile_ = ownsSource;
    if (!seekable) {
        // Read once, as its bytes come: nothing is copied, and nothing read before the run.
        stream_ = std::make_unique<StreamGate>(
            fileno(source), Describe(path),
            [this](bool utf8) {
                utf8_ = utf8;
                lines_->SetUtf8(utf8);
            },
            [this] {
                // The lines read so far go to the draws before the reading waits for more.
                if (readsAhead_)
                    PublishRead(readingAt_);
            });
        lines_ = std::make_unique<LineReader>(
            [gate = stream_.get()](char* into, std::size_t most) { return gate->Read(into, most); },
            kMaxManualLineCharacters, true);
    } else {
        // A file that cannot be read at all (a directory) is refused now, as it would be by
        // the look through its text that its first byte that is not ASCII will ask for.
        char first;
        ssize_t got;
        do
            got = pread(fileno(source), &first, 1, start);
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            const int error = errno;
            if (ownsSource)
                std::fclose(source);
            ThrowReadError(path, error);
        }
        start_ = start;
        fileGate_ = std::make_unique<FileGate>(source, start, path, [this](bool utf8) {
            utf8_ = utf8;
            lines_->SetUtf8(utf8);
        });
        lines_ = std::make_unique<LineReader>(
            [gate = fileGate_.get()](char* into, std::size_t most) {
                return gate->Read(into, most);
            },
            kMaxManualLineCharacters, true);
    }
    readSeparator_ = *decimalSeparator_;
    prefetchForWriting_ = HasPrefetchForWriting();
    ring_.reset(new AheadLine[kRingSize]);
    texts_.reset(new LineText[kRingSize]);
    try {
        reader_ = StartThread([this] { ReadLines(); });
    } catch (const std::exception&) {
        // No thread to be had: the lines are read at their draws, on the run's thread.
        readsAhead_ = false;
    }
}

ManualFile::~ManualFile()
{
    if (readsAhead_) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        if (stream_)
            stream_->Stop();  // a reading that waits for the stream ends now
        reader_.join();
    }
    if (ownsFile_)
        std::fclose(file_);
}

bool ManualFile::IsUtf8() const
{
    if (!fileGate_ || fileGate_->Known())
        return utf8_;
    // Not known yet: the same look through the text, on this thread, from its start.
    return FileIsUtf8From(fileno(file_), start_, path_);
}

void ManualFile::BeginRun()
{
    if (stream_ && !begun_)
        Begin();
}

void ManualFile::Begin() const
{
    {
        std::lock_guard lock(mutex_);
        begun_ = true;
    }
    changed_.notify_all();
}

// What a press of OK hands over for a line: "1" for an empty one, the text itself otherwise,
// read as code page 1251 when the file is not UTF-8.
inline double ManualFile::Convert(std::string_view line, char separator) const
{
    if (line.empty()) [[unlikely]]
        return StrToFloat(kEmptyFieldNumber, separator);
    if (!utf8_ && !IsAscii(line)) [[unlikely]]
        return StrToFloat(Cp1251ToUtf8(line), separator);
    return StrToFloat(line, separator);
}

// What goes into the ring for a line: its number, or the mark of a line converted again at its
// draw, which then tells why it does not convert.
ManualFile::AheadLine ManualFile::ConvertToRing(std::string_view line) const
{
    try {
        const auto number = std::bit_cast<AheadLine>(Convert(line, readSeparator_));
        return number >= kFirstMark ? kLineMark : number;  // a NaN that looks like a mark
    } catch (const Exception&) {
        return kLineMark;
    }
}

namespace {

std::size_t KnownTextIndex(std::uint64_t key, int shift)
{
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - shift));
}

}  // namespace

inline ManualFile::AheadLine ManualFile::ConvertRead(std::string_view line)
{
    if (line.empty() || line.size() > kKnownTextBytes) [[unlikely]]
        return ConvertToRing(line);
    // The line's bytes and what follows them, which the line reader lets be read, cut to the
    // line: only the bytes themselves and their count make the key, as NextShortAscii makes it.
    std::uint64_t bytes;
    std::memcpy(&bytes, line.data(), sizeof bytes);
    static_assert(std::endian::native == std::endian::little);
    bytes &= ~std::uint64_t{0} >> (8 * (sizeof bytes - line.size()));
    if ((bytes & 0x8080808080808080ULL) != 0) [[unlikely]]
        return ConvertToRing(line);  // not ASCII: its text waits for the encoding
    const std::uint64_t key = bytes | std::uint64_t{line.size()} << 56;
    KnownText& known = knownTexts_[KnownTextIndex(key, kKnownTextsShift)];
    if (known.key == key) [[likely]]
        return known.line;
    return ConvertUnknown(known, key);
}

// Out of line: a file of numbers holds a few thousand texts, each converted here once.
[[gnu::noinline]] ManualFile::AheadLine ManualFile::ConvertUnknown(KnownText& known,
                                                                   std::uint64_t key)
{
    char bytes[sizeof key];
    std::memcpy(bytes, &key, sizeof key);
    const AheadLine line = ConvertToRing({bytes, static_cast<std::size_t>(key >> 56)});
    known = {key, line};
    return line;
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
// The lines go in batches of kPublishEvery, of kLinesPerCacheLine each, so that what is done
// once a batch or once a cache line of the ring is not looked at at every line; the common
// line, short ASCII, takes NextShortAscii's eight bytes as its text, its key and its kept copy.
void ManualFile::ReadLines()
{
    if (stream_) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || begun_; });
    }
    knownTexts_ = std::make_unique<KnownText[]>(std::size_t{1} << kKnownTextsShift);
    // In locals, which the stores of the lines cannot change: read once, not at every line.
    LineReader& lines = *lines_;
    AheadLine* const ring = ring_.get();
    LineText* const texts = texts_.get();
    KnownText* const knownTexts = knownTexts_.get();
    // The draws tell drawn_ every kPublishEvery draws, so the ring can be found full only at
    // the start of a batch.
    static_assert(kRingSize % kPublishEvery == 0 && kPublishEvery % kLinesPerCacheLine == 0);
    std::uint32_t drawnKnown = 0;
    for (std::uint32_t at = 0;;) {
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
            if (stop_)
                return;
        }
        // Told, and a stop looked for, in batches: a stop reads a few lines more at most.
        if (at != 0) {
            PublishRead(at);
            if (stop_)
                return;
        }
        bool last = false;
        try {
            for (const std::uint32_t batchEnd = at + kPublishEvery; at != batchEnd && !last;) {
                // A line the draws have taken is asked for ahead of its writes, once for its
                // eight entries; never one they may still read.
                if (at + kWriteAheadLines - drawnKnown < kRingSize && prefetchForWriting_)
                    PrefetchForWriting(&ring[(at + kWriteAheadLines) % kRingSize]);
                for (const std::uint32_t lineEnd = at + kLinesPerCacheLine; at != lineEnd; ++at) {
                    if (const std::uint64_t key = lines.NextShortAscii(); key != 0) [[likely]] {
                        KeepShortAscii(texts[at % kRingSize], key);
                        KnownText& known = knownTexts[KnownTextIndex(key, kKnownTextsShift)];
                        ring[at % kRingSize] =
                            known.key == key ? known.line : ConvertUnknown(known, key);
                    } else if (ReadLine(at)) {
                        last = true;
                        break;
                    }
                }
            }
        } catch (...) {
            failure_ = std::current_exception();
            ring[at % kRingSize] = kFailureMark;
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
    }
}

// Any line but the common one, through Next: true when it is the end of the text.
[[gnu::noinline]] bool ManualFile::ReadLine(std::uint32_t at)
{
    readingAt_ = at;  // a stream that waits for its bytes first tells the lines before this one
    const std::optional<std::string_view> bytes = lines_->Next();
    if (!bytes) {
        ring_[at % kRingSize] = kEndMark;
        return true;
    }
    KeepText(at, *bytes);
    ring_[at % kRingSize] = ConvertRead(*bytes);
    return false;
}

inline void ManualFile::KeepShortAscii(LineText& text, std::uint64_t key)
{
    // The key turned by a byte is the count, then the seven bytes (the line's, then 0): the
    // first eight bytes of the text in one store.
    static_assert(offsetof(LineText, length) == 0 && offsetof(LineText, bytes) == 1 &&
                  LineText::kBytes >= kKnownTextBytes);
    const std::uint64_t turned = std::rotl(key, 8);
    std::memcpy(static_cast<void*>(&text), &turned, sizeof turned);
}

inline void ManualFile::KeepText(std::uint32_t at, std::string_view bytes)
{
    LineText& text = texts_[at % kRingSize];
    if (bytes.size() > LineText::kBytes) [[unlikely]] {
        KeepLongText(at, bytes);
        return;
    }
    // One move of the whole room: the line reader lets this much be read from a line's start,
    // and the bytes after the line are never looked at.
    std::memcpy(text.bytes, bytes.data(), LineText::kBytes);
    text.length = static_cast<std::uint8_t>(bytes.size());
}

[[gnu::noinline]] void ManualFile::KeepLongText(std::uint32_t at, std::string_view bytes)
{
    LineText& text = texts_[at % kRingSize];
    if (sideTexts_.empty())
        sideTexts_.resize(kRingSize);  // the draws look at it only for a line told after this
    sideTexts_[at % kRingSize].assign(bytes);
    text.length = LineText::kSideText;
}

// Out of line, so that the draws' common case, lines known to be read, stays small.
[[gnu::noinline]] std::uint32_t ManualFile::WaitForMoreLines(std::uint32_t count) const
{
    if (stream_ && !begun_)
        Begin();  // a first draw without BeginRun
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

// A line read at its draw: the reading's failure, like the end of the file, stays for every
// later draw.
std::optional<double> ManualFile::DrawHere()
{
    if (failure_)
        std::rethrow_exception(failure_);
    std::optional<std::string_view> line;
    try {
        line = lines_->Next();
    } catch (...) {
        failure_ = std::current_exception();
        throw;
    }
    if (!line)
        return std::nullopt;
    return Convert(*line, *decimalSeparator_);
}

GivenNumber ManualFile::Draw(bool /*showDialog*/)
{
    if (!readsAhead_) [[unlikely]]
        return DrawHere();
    const std::uint32_t at = drawnHere_;
    WaitForLines(1);
    __builtin_prefetch(&ring_[(at + kPrefetchLines) % kRingSize]);
    const AheadLine line = ring_[at % kRingSize];
    // The separator is read at every conversion: a line read with another is read again.
    if (line >= kFirstMark || readSeparator_ != *decimalSeparator_) [[unlikely]] {
        if (line == kEndMark)
            return std::nullopt;  // and again at every later draw
        if (line == kFailureMark)
            std::rethrow_exception(failure_);
        return ConvertAgain(at);
    }
    const double value = std::bit_cast<double>(line);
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
    // Out of the ring before the line is taken: its place may be written again at once.
    const LineText& kept = texts_[at % kRingSize];
    const std::string text = kept.length == LineText::kSideText
                                 ? std::move(sideTexts_[at % kRingSize])
                                 : std::string(kept.bytes, kept.length);
    TakeLine();
    return Convert(text, *decimalSeparator_);
}
