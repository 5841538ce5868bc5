// Numbers by hand: the lines of a file or stream converted on a thread of their own, a few
// batches ahead of the draws, or at the draws when no thread is to be had.
#include "ManualFile.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "Cp1251.h"
#include "Errors.h"
#include "ManualStream.h"
#include "NumberText.h"
#include "Threads.h"
#include "Utf8Check.h"

namespace {

// What OK hands over for an empty field.
constexpr std::string_view kEmptyFieldNumber = "1";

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

// The lines read and converted on a thread of the group, a few batches ahead of the
// draws; each line's bytes are kept beside its number, to be converted again at its draw when
// the separator has changed since or the line did not convert. A failure to read, like the end
// of the lines, follows the last batch's lines and is thrown at the draw that reaches it.
class ManualFile::ReadAhead {
public:
    ReadAhead(ManualStream& source, char separator) : source_(source), separator_(separator)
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
    bool Start()
    {
        return group_.Start([this] { ReadBatches(); });
    }

    // Inline, nearly every draw: a number converted with the separator still in force.
    GivenNumber Draw(char separator)
    {
        if (next_ < quickEnd_ && separator == separator_) [[likely]]
            return *next_++;
        return DrawAgain(separator);
    }

private:
    // A batch ends at so many lines, or once it holds so many bytes of them: long lines do not
    // make the batches read ahead large.
    static constexpr std::size_t kBatchLines = 4096;
    static constexpr std::size_t kBatchBytes = std::size_t{1} << 18;
    // A full queue waits until three quarters of it are drawn: the reading, faster than the
    // run, is woken once in so many batches, not at every one.
    static constexpr std::size_t kBatchesAhead = 16;

    // The numbers and the line ends have room for kBatchLines lines from the start and are
    // written by index, with no check of room at every line.
    struct Batch {
        std::size_t count = 0;  // lines
        std::unique_ptr<double[]> numbers;
        std::unique_ptr<std::uint32_t[]> ends;  // where each line's bytes end in `bytes`
        std::string bytes;                      // the lines' bytes, one after another
        std::size_t used = 0;                   // of `bytes`
        // The lines that did not convert, in order, then kBatchLines: their numbers are not
        // in `numbers`.
        std::vector<std::uint32_t> notConverted = {kBatchLines};
        bool utf8 = true;   // the encoding of the lines that are not ASCII
        bool last = false;  // the end of the lines or a failure follows
        std::exception_ptr failure;
    };

    // The draws that Draw leaves: the next batch, a line that did not convert, a separator
    // changed since the reading. Out of line, so that the common case saves no registers.
    [[gnu::noinline]] GivenNumber DrawAgain(char separator)
    {
        if (next_ == drawing_.numbers.get() + drawing_.count && !TakeNext()) {
            if (drawing_.failure)
                std::rethrow_exception(drawing_.failure);
            return std::nullopt;
        }
        const auto line = static_cast<std::size_t>(next_++ - drawing_.numbers.get());
        if (line != drawing_.notConverted[failedAt_] && separator == separator_)
            return drawing_.numbers[line];
        failedAt_ += line == drawing_.notConverted[failedAt_];
        FindQuickEnd();
        const std::uint32_t begin = line == 0 ? 0 : drawing_.ends[line - 1];
        return Convert(std::string_view(drawing_.bytes).substr(begin, drawing_.ends[line] - begin),
                       separator, drawing_.utf8);
    }
    // The next line that did not convert, or the batch's end.
    void FindQuickEnd()
    {
        quickEnd_ = drawing_.numbers.get() +
                    std::min<std::size_t>(drawing_.count, drawing_.notConverted[failedAt_]);
    }

    void ReadBatches()
    {
        for (bool last = false; !last;) {
            try {
                filling_ = EmptyBatch();
                for (std::string_view line; Room();) {
                    KeepShortLines();
                    if (!Room())
                        break;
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

    bool Room() const { return filling_.count < kBatchLines && filling_.used < kBatchBytes; }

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
            NotConverted(batch.count);
        }
        ++batch.count;
    }

    // The short lines of ASCII that come next, nearly every line, into filling_ while it has
    // room: each copied as a word of eight bytes (the next line's bytes overwrite what follows
    // it) and converted in it. The batch's counts stay in registers meanwhile.
    void KeepShortLines()
    {
        Batch& batch = filling_;
        std::size_t count = batch.count;
        std::size_t used = batch.used;
        char* const bytes = batch.bytes.data();
        const std::size_t most = std::min(kBatchBytes, batch.bytes.size() - sizeof(std::uint64_t));
        if (used >= most)
            return;
        double* const numbers = batch.numbers.get();
        std::uint32_t* const ends = batch.ends.get();
        const char separator = separator_;
        source_.TakeShortLines([&](std::uint64_t word, std::size_t size) {
            std::memcpy(bytes + used, &word, sizeof word);
            used += size;
            ends[count] = static_cast<std::uint32_t>(used);
            try {
                numbers[count] = StrToFloatOfWord(word, size, separator);
            } catch (const Exception&) {
                batch.count = count;  // should the note fail, the batch ends before this line
                NotConverted(count);
            }
            ++count;
            return count < kBatchLines && used < most;
        });
        batch.count = count;
        batch.used = used;
    }

    void NotConverted(std::size_t line)
    {
        filling_.notConverted.insert(filling_.notConverted.end() - 1,
                                     static_cast<std::uint32_t>(line));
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
                room_.wait(lock, [&] { return stop_ || ready_.size() <= kBatchesAhead / 4; });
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
            wake = readingWaits_ && ready_.size() <= kBatchesAhead / 4;
        }
        if (wake)
            room_.notify_one();
        next_ = drawing_.numbers.get();
        failedAt_ = 0;
        FindQuickEnd();
        return drawing_.count > 0 || TakeNext();
    }

    ManualStream& source_;
    const char separator_;  // the separator at the start, which the reading converts with
    std::mutex mutex_;
    std::condition_variable readyOne_;  // a batch is ready to be drawn
    std::condition_variable room_;      // the queue has room, or the reading is to stop
    std::deque<Batch> ready_;           // under mutex_
    std::vector<Batch> drawn_;          // under mutex_
    bool stop_ = false;                 // under mutex_
    bool readingWaits_ = false;         // under mutex_
    Batch filling_;                     // the reading's own
    Batch drawing_;                     // the draws' own
    const double* next_ = nullptr;      // the next number of drawing_
    const double* quickEnd_ = nullptr;  // of the numbers from next_ on that Draw hands out
    std::size_t failedAt_ = 0;          // in drawing_.notConverted
    ThreadGroup group_;
};

ManualFile::ManualFile(const std::string& path, const char* decimalSeparator,
                       std::size_t mostHeldBytes)
    : source_(std::make_unique<ManualStream>(path, mostHeldBytes)),
      decimalSeparator_(decimalSeparator)
{
}

ManualFile::~ManualFile() = default;

bool ManualFile::IsUtf8() const { return source_->IsUtf8(); }

void ManualFile::BeginRun()
{
    if (begun_)
        return;
    begun_ = true;
    // A stream whose wait cannot be ended is read at the draws: a run that ends early must not
    // be kept waiting for it. So is any source on one processor, where a reading ahead only
    // takes turns with the run.
    if (source_->CanStop() && ProcessorCount() > 1) {
        ahead_ = std::make_unique<ReadAhead>(*source_, *decimalSeparator_);
        if (!ahead_->Start())
            ahead_.reset();
    }
}

GivenNumber ManualFile::Draw(bool /*showDialog*/)
{
    // The separator is read at every conversion: it may change between two draws.
    if (ahead_) [[likely]]
        return ahead_->Draw(*decimalSeparator_);
    return DrawHere();
}

// The first draw, and every draw without a reading thread: out of line, so that the common
// case saves no registers for it.
[[gnu::noinline]] GivenNumber ManualFile::DrawHere()
{
    if (!begun_) {
        BeginRun();
        if (ahead_)
            return ahead_->Draw(*decimalSeparator_);
    }
    // A failure to read is thrown again at every later draw.
    if (failure_)
        std::rethrow_exception(failure_);
    std::uint64_t word = 0;
    std::size_t size = 0;  // of a short line of ASCII taken in a word, nearly every line
    source_->TakeShortLines([&](std::uint64_t bytes, std::size_t length) {
        word = bytes;
        size = length;
        return false;
    });
    if (size > 0) [[likely]]
        return StrToFloatOfWord(word, size, *decimalSeparator_);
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
