// Numbers by hand from a file: each line is the text of the number field at one press of OK,
// the end of the file is the user closing the dialog. The file is streamed, never held whole.
#pragma once

#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Random.h"

// The longest line taken whole, in characters: the dialog's list holds at most 4095
// characters an entry, and a longer line is cut there, as the list cuts it.
inline constexpr std::size_t kMaxManualLineCharacters = 4095;

// A file that could not be opened or read to its end.
class ManualFileError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The lines of a stream by the rules of the program's text files: a line ends at CR, at LF or
// at CR LF; a NUL byte ends the text; a final line end adds no empty line; a line longer than
// maxLineCharacters is cut there. Bytes are read in large blocks as they are needed, so memory
// stays small whatever the length of the stream.
class LineReader {
public:
    // The bytes from a line's start on that may be read, past its end too (what lies there is
    // not the line's): a short line is copied in one move of this many bytes.
    static constexpr std::size_t kReadableFromLineStart = 32;

    // utf8: the stream is valid UTF-8; a leading byte-order mark is dropped and lines are cut
    // by characters, not bytes.
    LineReader(std::FILE* file, std::size_t maxLineCharacters, bool utf8,
               std::size_t blockBytes = std::size_t{1} << 16);
    // Bytes from a source that hands out what it has (at most `most`, 0 at its end) and throws
    // ManualFileError when it cannot read: a pipe's lines go out as they come.
    using ReadSome = std::function<std::size_t(char* into, std::size_t most)>;
    LineReader(ReadSome read, std::size_t maxLineCharacters, bool utf8,
               std::size_t blockBytes = std::size_t{1} << 16);

    // The encoding told later: a source that decides it as it goes calls this before it hands
    // out its first byte that is not ASCII, the first for which the encoding changes anything.
    void SetUtf8(bool utf8) { utf8_ = utf8; }

    // The raw bytes of the next line, valid until the next call; nothing at the end of the
    // text. Throws ManualFileError when the stream cannot be read.
    std::optional<std::string_view> Next();

    // The next line when it is the common line of a file of numbers: 1 to kShortAsciiBytes
    // bytes of ASCII, whole in the bytes read, ended by LF, CR or CR LF. It comes as its bytes
    // (those after them 0) with their count in the top byte, which is never 0; 0 is any other
    // line, which is left for Next. It is found in the line's first eight bytes, loaded once:
    // no call, no loop, nothing copied, and never a read from the stream.
    static constexpr std::size_t kShortAsciiBytes = 7;
    std::uint64_t NextShortAscii();

private:
    std::optional<std::string_view> NextInLoop();
    bool Fill();
    void EndAt(std::size_t end);
    void DropByteOrderMark();
    std::size_t CutLength(std::size_t lineBytes) const;

    std::FILE* file_;
    ReadSome read_;  // instead of file_ when given
    std::size_t maxLineCharacters_;
    std::size_t shortAsciiMost_;  // the longest line NextShortAscii hands out, never cut
    bool utf8_;
    std::vector<char> buffer_;  // the bytes read, then kReadableFromLineStart never read into
    std::size_t capacity_;      // the bytes read at most
    std::size_t begin_ = 0;    // first byte not yet handed out
    std::size_t end_ = 0;      // end of the bytes read, set by EndAt
    // The eight bytes after end_, which NextShortAscii loads with a line's first bytes when
    // the line's end is not read yet: never a line end, so that it finds none there.
    static constexpr char kAfterEnd = '\xFF';
    std::size_t scanned_ = 0;  // bytes after begin_ known to hold no line end
    bool started_ = false;
    bool eof_ = false;
    bool ended_ = false;       // a NUL or the end of the stream has ended the text
    bool skipLf_ = false;      // the last line ended at CR: an LF right after it belongs to it
    bool discarding_ = false;  // the head of an overlong line was handed out; drop the rest
};

inline std::uint64_t LineReader::NextShortAscii()
{
    static_assert(std::endian::native == std::endian::little);
    constexpr std::uint64_t kEach = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    const char* data = buffer_.data();
    // (Before the first line, after the NUL that ends the text and while the rest of an
    // overlong line is dropped, no bytes stand read: begin_ is end_.)
    if (skipLf_) [[unlikely]] {
        // An LF still to be read after a CR is Next's.
        if (begin_ == end_)
            return 0;
        // The line before ended at CR: an LF right after it belongs to it.
        skipLf_ = false;
        begin_ += data[begin_] == '\n';
    }
    // Eight bytes are readable from any line's start: those read, then kAfterEnd.
    std::uint64_t word;
    std::memcpy(&word, data + begin_, sizeof word);
    // The line ends at the first byte below 14 (CR, LF and NUL all are), found as in
    // FindLineEnd: the first byte marked is exact. None marked gives 8.
    const std::uint64_t below = (word - kEach * 14) & ~word & kHighBits;
    const std::uint64_t length = static_cast<unsigned>(std::countr_zero(below)) / 8;
    // One comparison turns away an empty line, a line of more than seven bytes and a line
    // that the longest line would cut.
    if (length - 1 >= shortAsciiMost_)
        return 0;
    // A line end found was read: the line is whole.
    const std::size_t lineEnd = begin_ + length;
    const char endByte = data[lineEnd];
    // The bits below the mark of the line's end: the line's bytes.
    const std::uint64_t bytes = word & ((below ^ (below - 1)) >> 8);
    if ((bytes & kHighBits) != 0)
        return 0;  // not ASCII: Next, whose caller converts it by the encoding
    if (endByte == '\n') {
        begin_ = lineEnd + 1;
    } else if (endByte == '\r') {
        // Its LF, when read already, is passed over now; one still to be read (the CR the
        // last byte read, the next one kAfterEnd) is Next's.
        std::size_t next = lineEnd + 1;
        if (data[next] == '\n')
            ++next;
        else if (next == end_)
            skipLf_ = true;
        begin_ = next;
    } else {
        return 0;  // a NUL, which ends the text, or a tab or another control byte in the line
    }
    return bytes | length << 56;
}

// The number source of smo-cli's --manual: one line per number, valid UTF-8 taken as such,
// anything else as code page 1251. The lines before the first byte that is not ASCII read the
// same either way, so the encoding is decided there, before that byte is handed out. A file
// is read on there once more, from that byte to the end of its text, without disturbing the
// line reading (see FileGate): a file of ASCII is read once. Standard input and other streams
// that cannot be read twice are read once, as their bytes come, and nothing is copied: from
// that byte they are held back until the encoding is known (see StreamGate), so that a run
// that ends early, by its limit, reads no further.
// The reading runs on a thread of its own, a few thousand lines ahead of the draws, and
// converts each line on the way, so that a run by hand from a file waits for neither.
class ManualFile : public NumberSource {
public:
    // "-" is standard input. Throws ManualFileError when the file cannot be opened or read.
    ManualFile(const std::string& path, const char* decimalSeparator);
    ~ManualFile() override;
    ManualFile(const ManualFile&) = delete;
    ManualFile& operator=(const ManualFile&) = delete;

    // For a stream, known once the reading has passed its first byte that is not ASCII. A file
    // that the reading has not decided yet is looked through here; throws ManualFileError when
    // it cannot be read.
    bool IsUtf8() const;

    // A stream is not read before the run begins (nor before the first draw): a run refused
    // by its checks leaves standard input unread.
    void BeginRun() override;
    // The next line converted with StrToFloat; an empty line is OK on an empty field, which
    // hands over "1"; the end of the file closes the dialog. A line that does not convert, or a
    // failure to read, is thrown at the draw of that line, whatever was read ahead.
    GivenNumber Draw(bool showDialog) override;

private:
    class FileGate;
    class StreamGate;

    // A line read ahead of its draw: the bits of its number, or a mark of what else is there.
    // Eight bytes, so that each cache line the draws read holds eight lines, and the reading
    // thread takes one back from them every eight lines only. The marks are negative quiet
    // NaNs; a line that converts to a number among them is kept as one to convert again.
    using AheadLine = std::uint64_t;
    static constexpr AheadLine kFirstMark = 0xFFF8'0000'0000'0000;
    static constexpr AheadLine kLineMark = kFirstMark + 1;  // did not convert with readSeparator_
    static constexpr AheadLine kEndMark = kFirstMark + 2;
    static constexpr AheadLine kFailureMark = kFirstMark + 3;
    // The bytes of a line read ahead, read again only when the line is converted again (the
    // separator changed since, or to tell why it does not convert): a short line's (a
    // number's) here, a longer one's in sideTexts_. Written by the reading thread alone, apart
    // from the lines the draws read.
    struct LineText {
        static constexpr std::size_t kBytes = 23;
        static constexpr std::uint8_t kSideText = 0xFF;  // length of a line kept in sideTexts_
        std::uint8_t length;
        char bytes[kBytes];
    };
    static_assert(sizeof(LineText) == 24);
    static_assert(LineText::kBytes <= LineReader::kReadableFromLineStart);
    // A short line of ASCII converted before, by its bytes: a file of numbers with four
    // decimals holds a few thousand texts over and over, and the same bytes convert with the
    // same separator to the same number, or fail to. Kept by the reading thread alone.
    struct KnownText {
        std::uint64_t key = 0;  // as NextShortAscii gives the bytes; 0: none
        AheadLine line = 0;     // what goes into the ring for them
    };
    static constexpr std::size_t kKnownTextBytes = LineReader::kShortAsciiBytes;
    static constexpr int kKnownTextsShift = 15;  // ten thousand texts, a few of them sharing a place
    // A full ring waits until half of it is drawn: the larger the ring, the fewer wake-ups.
    static constexpr std::uint32_t kRingSize = 16384;  // a power of two
    static constexpr std::uint32_t kPublishEvery = 64;  // lines, and draws
    // The lines were written on the reading thread's processor: the draws ask for them this
    // far ahead (eight cache lines), so that they are in this processor's cache when they are
    // drawn.
    static constexpr std::uint32_t kPrefetchLines = 64;
    // The reading thread takes the cache lines it writes back from the draws' processor this
    // many lines ahead of its writes, so that it does not wait for each.
    static constexpr std::uint32_t kWriteAheadLines = 64;
    static constexpr std::uint32_t kLinesPerCacheLine = 64 / sizeof(AheadLine);

    void ReadLines();
    bool ReadLine(std::uint32_t at);
    void Begin() const;
    std::optional<double> DrawHere();
    double Convert(std::string_view line, char separator) const;
    // What goes into the ring for a line: converted with readSeparator_ on the reading thread,
    // through the texts it knows.
    AheadLine ConvertRead(std::string_view line);
    AheadLine ConvertUnknown(KnownText& known, std::uint64_t key);
    AheadLine ConvertToRing(std::string_view line) const;
    // Waits until `count` lines from the next draw's on are read, or the reading has ended;
    // gives how many are read.
    std::uint32_t WaitForLines(std::uint32_t count) const
    {
        if (readKnown_ - drawnHere_ >= count) [[likely]]
            return readKnown_ - drawnHere_;
        return WaitForMoreLines(count);
    }
    std::uint32_t WaitForMoreLines(std::uint32_t count) const;
    // The line at the next draw is drawn: the reading thread may use its place again.
    void TakeLine();
    // The line at the draw `at`, converted at its draw with the separator in force then.
    double ConvertAgain(std::uint32_t at);
    void KeepText(std::uint32_t at, std::string_view bytes);
    static void KeepShortAscii(LineText& text, std::uint64_t key);
    void KeepLongText(std::uint32_t at, std::string_view bytes);
    void PublishRead(std::uint32_t read);
    void PublishDrawn();
    void WakeTheOtherSide() const;

    std::string path_;
    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;
    long start_ = 0;  // where a file's text begins
    std::atomic<bool> utf8_{true};  // told by the reading as it goes
    std::unique_ptr<FileGate> fileGate_;  // for a file, which can be read twice
    std::unique_ptr<StreamGate> stream_;  // for a stream that cannot be read twice
    const char* decimalSeparator_;
    char readSeparator_;  // the separator at the start, which the reading thread converts with
    bool prefetchForWriting_;  // the processor can fetch a cache line to be written
    std::unique_ptr<LineReader> lines_;

    // The lines between the reading thread and the draws, in a ring. Each side tells the other
    // how far it has come in batches and keeps its own count in between, so that the two share
    // a cache line seldom; each waits only when the ring is full or empty, and is woken only
    // when it said it waits.
    // Both left as the memory was until the reading thread writes each entry, so that their
    // pages are first touched there.
    std::unique_ptr<AheadLine[]> ring_;
    std::unique_ptr<LineText[]> texts_;
    std::vector<std::string> sideTexts_;  // made by the reading thread at its first long line
    std::unique_ptr<KnownText[]> knownTexts_;  // made by the reading thread as it starts
    std::exception_ptr failure_;  // why the reading stopped, for kFailureMark
    alignas(64) std::atomic<std::uint32_t> read_{0};
    std::atomic<bool> readingEnded_{false};  // the last line read is the end or a failure
    std::atomic<bool> stop_{false};
    alignas(64) std::atomic<std::uint32_t> drawn_{0};
    mutable std::atomic<bool> readerWaits_{false};
    mutable std::atomic<bool> drawWaits_{false};
    // Written by the reading thread alone before it asks Next for a line, which may wait for a
    // stream: on a cache line of its own, away from what the draws read at every draw.
    alignas(64) std::uint32_t readingAt_ = 0;  // the line the reading thread is at, for a gate
    alignas(64) std::uint32_t drawnHere_ = 0;       // the draws' own count
    mutable std::uint32_t readKnown_ = 0;           // read_ as the draws last saw it
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable bool begun_ = false;  // a stream may be read; under mutex_
    bool readsAhead_ = true;  // false when the system gave no reading thread
    std::thread reader_;
};
