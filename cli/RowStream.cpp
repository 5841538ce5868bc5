// Streaming rows: blocks of records taken out of the store on the run's thread, made into text
// by workers, written in order by whichever worker finishes the next one.
#include "RowStream.h"

#include <utility>

namespace {

constexpr int kRowsPerBlock = RunRecords::kRowsPerBlock;
// Blocks taken out and not yet written, for each worker: past it the run waits for the
// writing, so that a slow reader of the output does not make the records pile up.
constexpr std::int64_t kBlocksInFlightPerWorker = 8;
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
      head_(std::move(head))
{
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
    while (row >= (nextBlock_ + 1) * kRowsPerBlock) {
        RunRecords::Block block = records_.TakeBlock(nextBlock_);
        if (workers_.Empty()) {
            WriteHere(block);
            continue;
        }
        std::unique_lock lock(mutex_);
        const auto room = [&] {
            return stop_ || failure_ ||
                   nextBlock_ - written_ < kBlocksInFlightPerWorker * workerCount_;
        };
        if (!room()) {
            jobQueued_.notify_all();  // the blocks not yet woken for must go out first
            progressed_.wait(lock, room);
        }
        if (stop_ || failure_)
            return;  // Finish tells the failure
        jobs_.push_back({nextBlock_, std::move(block)});
        ++nextBlock_;
        const bool wake = nextBlock_ % kBlocksPerWakeUp == 0;
        lock.unlock();
        if (wake)
            jobQueued_.notify_one();
    }
}

void RowStream::Work()
{
    std::string text;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            jobQueued_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
            if (stop_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            format_(shape_, job.block, text);
            job.block = {};  // its memory goes back for the rows to come
            std::lock_guard lock(mutex_);
            if (job.order != written_) {
                formatted_.emplace(job.order, std::move(text));
                text = std::string();
                continue;
            }
            // This block is the next to go out, and so may be the ones formatted after it.
            out_.Append(text);
            ++written_;
            for (auto next = formatted_.find(written_); next != formatted_.end();
                 next = formatted_.find(written_)) {
                out_.Append(next->second);
                formatted_.erase(next);
                ++written_;
            }
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!failure_)
                failure_ = std::current_exception();
        }
        progressed_.notify_all();
    }
}

// Without workers the run's thread makes each block into text as it is taken out; a failure
// stops the writing as a worker's does.
void RowStream::WriteHere(const RunRecords::Block& block)
{
    ++nextBlock_;
    if (failure_)
        return;
    try {
        format_(shape_, block, text_);
        out_.Append(text_);
        ++written_;
    } catch (...) {
        failure_ = std::current_exception();
    }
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
