// Numbers by hand from a file or a stream, read in blocks at the draws that need them; the
// encoding is decided at the first byte that is not ASCII, where a file is looked through to
// the end of its text and a stream is held back until it is known.
#include "ManualFile.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "Cp1251.h"
#include "Errors.h"
#include "LineSplitter.h"
#include "NumberText.h"
#include "Threads.h"
#include "Utf8Check.h"

namespace {

// What OK hands over for an empty field.
constexpr std::string_view kEmptyFieldNumber = "1";
constexpr std::size_t kBlockBytes = std::size_t{1} << 16;

std::string Describe(const std::string& path)
{
    return path == "-" ? std::string("standard input") : "'" + path + "'";
}

[[noreturn]] void ThrowReadError(const std::string& name, int error)
{
    throw ManualFileError("cannot read " + name + ": " + std::strerror(error));
}

// Where the first NUL or byte that is not ASCII stands, or bytes.size(), eight bytes at a
// time: a file of numbers is millions of ASCII bytes. A byte is marked when it is 0x80 or
// above, or when taking one from it borrows (a NUL); a borrow marks only bytes after a NUL, so
// the first byte marked is exact.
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
    while (at < bytes.size() && bytes[at] != '\0' && (bytes[at] & 0x80) == 0)
        ++at;
    return at;
}

// Whether the text of a file from `offset` on (up to its first NUL) is valid UTF-8; `offset`
// must not split a character. Read with pread, which leaves the file's position, where its
// lines are read, as it is.
bool FileIsUtf8From(int descriptor, off_t offset, const std::string& name)
{
    Utf8Check check;
    std::vector<char> block(kBlockBytes);
    for (;;) {
        const ssize_t got = pread(descriptor, block.data(), block.size(), offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ThrowReadError(name, errno);
        }
        if (got == 0)
            return check.End();
        offset += got;
        const std::string_view bytes(block.data(), static_cast<std::size_t>(got));
        if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos)
            return check.Add(bytes.substr(0, nul)) && check.End();
        if (!check.Add(bytes))
            return false;
    }
}

// What a press of OK hands over for a line: "1" for an empty one, the text itself otherwise,
// read as code page 1251 when the file is not UTF-8.
inline double Convert(std::string_view line, char separator, bool utf8)
{
    if (line.empty()) [[unlikely]]
        return StrToFloat(kEmptyFieldNumber, separator);
    if (!utf8 && FindNulOrNotAscii(line) < line.size()) [[unlikely]]
        return StrToFloat(Cp1251ToUtf8(line), separator);
    return StrToFloat(line, separator);
}

}  // namespace

// The lines of the file or stream, and the gate between its bytes and the lines that decides
// the encoding. Up to the first byte that is not ASCII the bytes go to the lines as they are
// read. From that byte on they wait, and when the lines ask for them the encoding is decided:
// a file is looked through from there, a stream is read on and held back until the first
// sequence that is not UTF-8 makes all of it code page 1251, or the end of its text (its end,
// or a NUL) without one makes it UTF-8. So the lines are those the whole-file rule gives, a
// file of ASCII is read once, and a run that ends early reads a stream no further than it
// needs. What a stream holds back is bounded: an endless stream of valid UTF-8 (`yes б`) ends
// in an error, not in the exhaustion of memory.
class ManualFile::Source {
public:
    Source(int descriptor, bool owned, off_t start, std::string name, std::size_t mostHeldBytes)
        : descriptor_(descriptor),
          owned_(owned),
          seekable_(start >= 0),
          start_(start),
          offset_(start),
          name_(std::move(name)),
          mostHeldBytes_(mostHeldBytes),
          stopEvent_(seekable_ ? -1 : eventfd(0, EFD_CLOEXEC)),
          lines_([this](char* into, std::size_t most) { return Read(into, most); },
                 kMaxManualLineCharacters)
    {
    }
    ~Source()
    {
        if (stopEvent_ >= 0)
            close(stopEvent_);
        if (owned_)
            close(descriptor_);
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // The next line's raw bytes, false at the end; throws ManualFileError when the bytes
    // cannot be read.
    bool NextLine(std::string_view& line) { return lines_.Next(line); }

    // Known by the time a line that is not ASCII is handed out.
    bool Utf8() const { return utf8_; }
    // For a reading on a thread of its own: what it does before it waits for a stream, and
    // whether a wait can be ended by Stop, which ends the stream there.
    void SetBeforeWaiting(std::function<void()> beforeWaiting)
    {
        beforeWaiting_ = std::move(beforeWaiting);
    }
    bool CanStop() const { return seekable_ || stopEvent_ >= 0; }
    void Stop()
    {
        const std::uint64_t one = 1;
        if (stopEvent_ >= 0)
            [[maybe_unused]] const ssize_t written = write(stopEvent_, &one, sizeof one);
    }

    bool IsUtf8() const
    {
        if (known_ || !seekable_)
            return utf8_;
        return FileIsUtf8From(descriptor_, start_, name_);
    }

private:
    // The lines' source of bytes.
    std::size_t Read(char* into, std::size_t most)
    {
        if (!held_.empty()) {
            if (!known_)
                Decide();
            const std::string& front = held_.front();
            const std::size_t count = std::min(most, front.size() - heldAt_);
            std::memcpy(into, front.data() + heldAt_, count);
            heldAt_ += count;
            if (heldAt_ == front.size()) {
                held_.pop_front();
                heldAt_ = 0;
            }
            return count;
        }
        const std::size_t got = Receive(into, most);
        offset_ += static_cast<off_t>(got);
        if (known_)
            return got;
        const std::string_view bytes(into, got);
        const std::size_t first = FindNulOrNotAscii(bytes);
        if (first == got || bytes[first] == '\0') {
            // The end of the text with nothing but ASCII before it: valid UTF-8.
            if (first < got || got == 0)
                Tell(true);
            return got;
        }
        // The ASCII before that byte goes out now, the rest once the encoding is known.
        HoldBlock().assign(bytes.substr(first));
        heldBytes_ = got - first;
        firstNotAscii_ = offset_ - static_cast<off_t>(heldBytes_);
        return first > 0 ? first : Read(into, most);
    }

    // What the file or stream has, at most `most` bytes; 0 at its end, or once stopped. A
    // stream, like a descriptor left non-blocking by the caller, is waited for.
    std::size_t Receive(char* into, std::size_t most)
    {
        for (bool look = !seekable_;;) {
            if (look && !WaitForStream())
                return 0;
            const ssize_t got = read(descriptor_, into, most);
            if (got >= 0)
                return static_cast<std::size_t>(got);
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                look = true;
            else if (errno != EINTR)
                ThrowReadError(name_, errno);
        }
    }

    // Until the stream has bytes, its end or an error to tell; false when stopped first. When
    // it has nothing yet, the reading is told before the wait.
    bool WaitForStream()
    {
        for (int timeout = 0;; timeout = -1) {
            pollfd ready[2] = {{descriptor_, POLLIN, 0}, {stopEvent_, POLLIN, 0}};
            const int count = poll(ready, stopEvent_ >= 0 ? 2 : 1, timeout);
            if (count < 0 && errno != EINTR)
                ThrowReadError(name_, errno);
            if (count == 0 && beforeWaiting_)
                beforeWaiting_();
            if (count > 0)
                return stopEvent_ < 0 || ready[1].revents == 0;
        }
    }

    // The held bytes begin with the first byte that is not ASCII.
    void Decide()
    {
        if (seekable_) {
            Tell(FileIsUtf8From(descriptor_, firstNotAscii_, name_));
            return;
        }
        Utf8Check check;
        for (std::string_view fresh = held_.front();;) {
            if (const std::size_t nul = fresh.find('\0'); nul != std::string_view::npos) {
                Tell(check.Add(fresh.substr(0, nul)) && check.End());
                return;
            }
            if (!check.Add(fresh)) {
                Tell(false);
                return;
            }
            if (heldBytes_ >= mostHeldBytes_)
                throw ManualFileError("cannot read " + name_ +
                                      ": its encoding is still not known " +
                                      std::to_string(mostHeldBytes_ >> 20) +
                                      " MiB after its first byte that is not ASCII");
            std::string& block = held_.back().size() < kBlockBytes ? held_.back() : HoldBlock();
            const std::size_t before = block.size();
            block.resize(before + std::min(kBlockBytes - before, mostHeldBytes_ - heldBytes_));
            std::size_t got = 0;
            try {
                got = Receive(block.data() + before, block.size() - before);
            } catch (...) {
                block.resize(before);
                throw;
            }
            block.resize(before + got);
            heldBytes_ += got;
            if (got == 0) {
                Tell(check.End());
                return;
            }
            fresh = std::string_view(block).substr(before);
        }
    }

    // A new block at the end of the held bytes, its room taken at once: what is held never
    // moves, and takes no more memory than its own bytes and one block.
    std::string& HoldBlock()
    {
        held_.emplace_back().reserve(kBlockBytes);
        return held_.back();
    }

    void Tell(bool utf8)
    {
        known_ = true;
        utf8_ = utf8;
        lines_.SetUtf8(utf8);
    }

    const int descriptor_;
    const bool owned_;
    const bool seekable_;
    const off_t start_;    // where a file's text begins
    off_t offset_;         // of the next byte read from a file
    const std::string name_;
    const std::size_t mostHeldBytes_;
    // Told by the reading, which may run on a thread of its own, to IsUtf8 on the run's.
    std::atomic<bool> known_{false};
    std::atomic<bool> utf8_{true};
    std::deque<std::string> held_;  // from the first byte that is not ASCII, until handed out
    std::size_t heldAt_ = 0;        // in held_.front()
    std::size_t heldBytes_ = 0;     // held while the encoding was not known
    off_t firstNotAscii_ = 0;       // in a file
    const int stopEvent_;           // for a stream; -1 for a file, or when the system gave none
    std::function<void()> beforeWaiting_;
    LineStream lines_;
};

// A file's lines read and converted on a thread of the group, a few batches ahead of the
// draws; each line's bytes are kept beside its number, to be converted again at its draw when
// the separator has changed since or the line did not convert. A failure to read, like the end
// of the lines, follows the last batch's lines and is thrown at the draw that reaches it.
class ManualFile::ReadAhead {
public:
    ReadAhead(Source& source, char separator) : source_(source), separator_(separator)
    {
        source_.SetBeforeWaiting([this] { HandWhatIsRead(); });
    }
    ~ReadAhead()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        room_.notify_one();
        source_.Stop();  // a reading that waits for a stream ends now
        group_.JoinAll();
        source_.SetBeforeWaiting(nullptr);
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // False when the system gives no thread: the lines are then read at their draws.
    bool Start() { return group_.Start([this] { ReadBatches(); }); }

    GivenNumber Draw(char separator)
    {
        if (at_ == drawing_.count && !TakeNext()) [[unlikely]] {
            if (drawing_.failure)
                std::rethrow_exception(drawing_.failure);
            return std::nullopt;
        }
        const std::size_t line = at_++;
        if (line != drawing_.notConverted[failedAt_] && separator == separator_) [[likely]]
            return drawing_.numbers[line];
        failedAt_ += line == drawing_.notConverted[failedAt_];
        const std::uint32_t begin = line == 0 ? 0 : drawing_.ends[line - 1];
        return Convert(std::string_view(drawing_.bytes).substr(begin, drawing_.ends[line] - begin),
                       separator, drawing_.utf8);
    }

private:
    static constexpr std::size_t kBatchLines = 4096;
    // A full queue waits until half of it is drawn: the reading is woken once in so many
    // batches, not at every one.
    static constexpr std::size_t kBatchesAhead = 8;

    // Written by index, with room for kBatchLines lines made at once: the reading of a line
    // is a few dozen instructions, and a check of room for each store would be as many.
    struct Batch {
        std::size_t count = 0;  // lines
        std::unique_ptr<double[]> numbers;
        std::unique_ptr<std::uint32_t[]> ends;  // where each line's bytes end in `bytes`
        std::string bytes;                      // the lines' bytes, one after another
        std::size_t used = 0;                   // of `bytes`
        // The lines that did not convert, in order, then kBatchLines: their numbers are not
        // in `numbers`.
        std::vector<std::uint32_t> notConverted = {kBatchLines};
        bool utf8 = true;                     // the encoding of the lines that are not ASCII
        bool last = false;                    // the end of the lines or a failure follows
        std::exception_ptr failure;
    };

    void ReadBatches()
    {
        for (bool last = false; !last;) {
            try {
                filling_ = EmptyBatch();
                for (std::string_view line; filling_.count < kBatchLines; ++filling_.count) {
                    if (!source_.NextLine(line)) {
                        filling_.last = true;
                        break;
                    }
                    Keep(line);
                }
            } catch (...) {
                filling_.failure = std::current_exception();
                filling_.last = true;
            }
            last = filling_.last;
            if (!Hand(true))
                return;
        }
    }

    // The line's bytes and number into filling_.
    void Keep(std::string_view line)
    {
        Batch& batch = filling_;
        if (batch.used + line.size() > batch.bytes.size()) [[unlikely]]
            batch.bytes.resize(2 * (batch.used + line.size()));
        std::memcpy(batch.bytes.data() + batch.used, line.data(), line.size());
        batch.used += line.size();
        batch.ends[batch.count] = static_cast<std::uint32_t>(batch.used);
        try {
            batch.numbers[batch.count] = Convert(line, separator_, source_.Utf8());
        } catch (const Exception&) {
            batch.notConverted.insert(batch.notConverted.end() - 1,
                                      static_cast<std::uint32_t>(batch.count));
        }
    }

    // filling_ to the draws, waiting for room when the queue is full (`wait`) or else leaving
    // it; false when the reading is to stop.
    bool Hand(bool wait)
    {
        filling_.utf8 = source_.Utf8();
        {
            std::unique_lock lock(mutex_);
            if (ready_.size() == kBatchesAhead) {
                if (!wait)
                    return true;
                readingWaits_ = true;
                room_.wait(lock, [&] { return stop_ || ready_.size() <= kBatchesAhead / 2; });
                readingWaits_ = false;
            }
            if (stop_)
                return false;
            ready_.push_back(std::move(filling_));
            filling_.count = 0;
        }
        readyOne_.notify_one();
        return true;
    }

    // Before the reading waits for a stream: the lines read so far go to the draws at once.
    void HandWhatIsRead()
    {
        if (filling_.count == 0 || !Hand(false) || filling_.numbers)
            return;
        filling_ = EmptyBatch();
    }

    // A batch drawn before, or a new one: the same few batches are used again, their memory
    // warm.
    Batch EmptyBatch()
    {
        Batch batch;
        {
            std::lock_guard lock(mutex_);
            if (!drawn_.empty()) {
                batch = std::move(drawn_.back());
                drawn_.pop_back();
            }
        }
        if (!batch.numbers) {
            batch.numbers = std::make_unique_for_overwrite<double[]>(kBatchLines);
            batch.ends = std::make_unique_for_overwrite<std::uint32_t[]>(kBatchLines);
            batch.bytes.resize(8 * kBatchLines);
        }
        batch.count = 0;
        batch.used = 0;
        batch.notConverted.assign(1, kBatchLines);
        return batch;
    }

    // The next batch with lines in drawing_, the one drawn before back to the reading; false
    // when the last is drawn. Out of line, so that the draws' common case stays small.
    [[gnu::noinline]] bool TakeNext()
    {
        if (drawing_.last)
            return false;
        bool wake = false;
        {
            std::unique_lock lock(mutex_);
            readyOne_.wait(lock, [&] { return !ready_.empty(); });
            if (drawing_.numbers)
                drawn_.push_back(std::move(drawing_));
            drawing_ = std::move(ready_.front());
            ready_.pop_front();
            wake = readingWaits_ && ready_.size() <= kBatchesAhead / 2;
        }
        if (wake)
            room_.notify_one();
        at_ = 0;
        failedAt_ = 0;
        return drawing_.count > 0 || TakeNext();
    }

    Source& source_;
    const char separator_;  // the separator at the start, which the reading converts with
    std::mutex mutex_;
    std::condition_variable readyOne_;  // a batch is ready to be drawn
    std::condition_variable room_;      // the queue has room, or the reading is to stop
    std::deque<Batch> ready_;   // under mutex_
    std::vector<Batch> drawn_;  // under mutex_
    bool stop_ = false;         // under mutex_
    bool readingWaits_ = false;  // under mutex_
    Batch filling_;            // the reading's own
    Batch drawing_;            // the draws' own
    std::size_t at_ = 0;       // in drawing_
    std::size_t failedAt_ = 0;  // in drawing_.notConverted
    ThreadGroup group_;
};

ManualFile::ManualFile(const std::string& path, const char* decimalSeparator,
                       std::size_t mostHeldBytes)
    : decimalSeparator_(decimalSeparator)
{
    int descriptor = STDIN_FILENO;
    if (path != "-") {
        descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            throw ManualFileError("cannot open " + Describe(path) + ": " + std::strerror(errno));
    }
    const bool owned = descriptor != STDIN_FILENO;
    const off_t start = lseek(descriptor, 0, SEEK_CUR);
    if (start >= 0) {
        // A file that cannot be read at all (a directory) is refused now, as it would be by
        // the look through its text that its first byte that is not ASCII will ask for. A
        // stream is not read before the first draw.
        char first;
        ssize_t got;
        do
            got = pread(descriptor, &first, 1, start);
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            const int error = errno;
            if (owned)
                close(descriptor);
            ThrowReadError(Describe(path), error);
        }
    }
    source_ = std::make_unique<Source>(descriptor, owned, start, Describe(path), mostHeldBytes);
}

ManualFile::~ManualFile() = default;

bool ManualFile::IsUtf8() const { return source_->IsUtf8(); }

void ManualFile::BeginRun()
{
    if (begun_)
        return;
    begun_ = true;
    // A stream whose wait cannot be ended is read at the draws: a run that ends early must not
    // be kept waiting for it.
    if (source_->CanStop()) {
        ahead_ = std::make_unique<ReadAhead>(*source_, *decimalSeparator_);
        if (!ahead_->Start())
            ahead_.reset();
    }
}

GivenNumber ManualFile::Draw(bool /*showDialog*/)
{
    if (!begun_) [[unlikely]]
        BeginRun();
    // The separator is read at every conversion: it may change between two draws.
    if (ahead_)
        return ahead_->Draw(*decimalSeparator_);
    // A failure to read is thrown again at every later draw.
    if (failure_)
        std::rethrow_exception(failure_);
    std::string_view line;
    try {
        if (!source_->NextLine(line))
            return std::nullopt;  // and again at every later draw
    } catch (...) {
        failure_ = std::current_exception();
        throw;
    }
    return Convert(line, *decimalSeparator_, source_->Utf8());
}
