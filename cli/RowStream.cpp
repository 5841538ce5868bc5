// Streaming rows: blocks of records taken out of the store on the run's thread, made into text
// by workers, written in order by whichever worker finishes the next one; with no worker given,
// made and written on the run's thread.
#include "RowStream.h"

#include <utility>

namespace {

constexpr int kRowsPerBlock = RunRecords::kRowsPerBlock;
// Blocks taken out and not yet written, for each worker: past it the run waits for the
// writing, so that a slow reader of the output does not make the records pile up.
constexpr std::size_t kBlocksInFlightPerWorker = 8;
// One worker is woken for every few blocks, not for each: a wake-up costs the run a system
// call, and the processor of a sleeping worker much more. A worker awake takes every block
// queued before it sleeps again.
constexpr std::int64_t kBlocksPerWakeUp = 4;

}  // namespace

RowStream::RowStream(const RunRecord& record, RunRecords& records, OutBuffer& out,
                     unsigned workers, FormatBlock format, WriteHead head)
    : record_(record),
      records_(records),
      out_(out),
      workerCount_(workers > 0 ? workers : 1),
      format_(std::move(format)),
      head_(std::move(head)),
      slots_(kBlocksInFlightPerWorker * workerCount_)
{
    // Room for every block in flight, so that a worker done with one never allocates.
    spent_.reserve(slots_.size());
}

RowStream::~RowStream() { Stop(); }

void RowStream::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    jobQueued_.notify_all();
    progressed_.notify_all();
    workers_.JoinAll();
}

RequestRecord& RowStream::Open(std::int32_t number)
{
    if (number - 1 >= (nextBlock_ + 1) * kRowsPerBlock) [[unlikely]]
        TakeBlocksBefore(number - 1);
    return records_.Open(number);
}

void RowStream::TakeBlocksBefore(int row)
{
    if (!record_.prepared)
        return;
    if (!started_) {  // the first block: the head goes first
        started_ = true;
        shape_ = records_.Shape();
        head_();
        // As many workers as the system gives.
        while (workers_.Count() < workerCount_ && workers_.Start([this] { Work(); })) {
        }
    }
    const auto slotCount = static_cast<std::int64_t>(slots_.size());
    while (row >= (nextBlock_ + 1) * kRowsPerBlock) {
        RunRecords::Block block = records_.TakeBlock(nextBlock_);
        if (workers_.Empty()) {
            WriteHere(std::move(block));
            continue;
        }
        std::unique_lock lock(mutex_);
        const auto room = [&] {
            return stop_ || failure_ || nextBlock_ - written_ < slotCount;
        };
        if (!room()) {
            jobQueued_.notify_all();  // the blocks not yet woken for must go out first
            progressed_.wait(lock, room);
        }
        if (stop_ || failure_)
            return;  // Finish tells the failure
        slots_[static_cast<std::size_t>(nextBlock_ % slotCount)].block = std::move(block);
        ++nextBlock_;
        // The records made into text meanwhile take the rows to come.
        for (RunRecords::Block& spent : spent_)
            records_.Reuse(std::move(spent));
        spent_.clear();
        const bool wake = nextBlock_ % kBlocksPerWakeUp == 0;
        lock.unlock();
        if (wake)
            jobQueued_.notify_one();
    }
}

void RowStream::Work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        jobQueued_.wait(lock, [&] { return stop_ || nextJob_ < nextBlock_; });
        if (stop_)
            return;
        Slot& slot = slots_[static_cast<std::size_t>(nextJob_ % slots_.size())];
        ++nextJob_;
        lock.unlock();
        try {
            format_(shape_, slot.block, slot.text);
        } catch (...) {
            lock.lock();
            if (!failure_)
                failure_ = std::current_exception();
            progressed_.notify_all();
            continue;
        }
        lock.lock();
        spent_.push_back(std::move(slot.block));
        slot.formatted = true;
        WriteReady(lock);
    }
}

void RowStream::WriteReady(std::unique_lock<std::mutex>& lock)
{
    if (writing_)
        return;  // the worker writing comes to this block in its turn
    writing_ = true;
    for (;;) {
        Slot& slot = slots_[static_cast<std::size_t>(written_ % slots_.size())];
        if (written_ == nextBlock_ || !slot.formatted)
            break;
        lock.unlock();
        out_.Write(slot.text.View());
        lock.lock();
        slot.formatted = false;
        ++written_;
        progressed_.notify_all();
    }
    writing_ = false;
}

// Without workers the run's thread makes each block into text as it is taken out, and gives
// its records' memory back for the rows to come; a failure stops the writing as a worker's
// does.
void RowStream::WriteHere(RunRecords::Block&& block)
{
    ++nextBlock_;
    if (failure_)
        return;
    try {
        format_(shape_, block, text_);
        out_.Write(text_.View());
        ++written_;
    } catch (...) {
        failure_ = std::current_exception();
    }
    records_.Reuse(std::move(block));
}

int RowStream::Finish()
{
    jobQueued_.notify_all();  // for the blocks taken since the last wake-up
    {
        std::unique_lock lock(mutex_);
        progressed_.wait(lock, [&] { return failure_ || written_ == nextBlock_; });
    }
    Stop();
    if (failure_)
        std::rethrow_exception(failure_);
    return nextBlock_ * kRowsPerBlock;
}
