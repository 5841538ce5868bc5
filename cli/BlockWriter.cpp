// The ordered writer: workers take the blocks in their order, and the one that makes the next
// block to be written writes it and every made block after it.
#include "BlockWriter.h"

#include <utility>

#include "Output.h"

namespace {

// Blocks under way for each worker: past them Add waits for the writing, so that a slow reader
// of the output does not make the blocks pile up.
constexpr std::size_t kSlotsPerWorker = 8;
// One worker is woken for every few blocks, not for each: a wake-up costs the thread that hands
// blocks in a system call. A worker awake takes every block queued before it sleeps again.
constexpr std::int64_t kBlocksPerWakeUp = 4;

}  // namespace

BlockWriter::BlockWriter(OutBuffer& out, unsigned workers)
    : out_(out), slots_(kSlotsPerWorker * (workers > 0 ? workers : 1))
{
    while (group_.Count() < workers && group_.Start([this] { Work(); })) {
    }
    // Made and written at once on the caller's thread: one block is under way, so the memory
    // it read is used again while the processor still holds it.
    if (group_.Empty())
        slots_.resize(1);
}

BlockWriter::~BlockWriter() { Stop(); }

void BlockWriter::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    queued_.notify_all();
    progressed_.notify_all();
    group_.JoinAll();
}

bool BlockWriter::Add(Job job)
{
    Slot& slot = slots_[static_cast<std::size_t>(added_ % Slots())];
    if (group_.Empty()) {
        // Made and written here, in order; after a failure nothing more is.
        ++added_;
        if (failure_)
            return false;
        try {
            slot.text.Clear();
            job(slot.text);
            out_.Append(slot.text.View());
            ++written_;
        } catch (...) {
            failure_ = std::current_exception();
            return false;
        }
        return true;
    }
    std::unique_lock lock(mutex_);
    const auto room = [&] { return stop_ || failure_ || added_ - written_ < Slots(); };
    if (!room()) {
        queued_.notify_all();  // the blocks not yet woken for must go out first
        progressed_.wait(lock, room);
    }
    if (stop_ || failure_)
        return false;  // Finish tells the failure
    slot.job = std::move(job);
    ++added_;
    const bool wake = added_ % kBlocksPerWakeUp == 0;
    lock.unlock();
    if (wake)
        queued_.notify_one();
    return true;
}

void BlockWriter::Work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [&] { return stop_ || (!failure_ && taken_ < added_); });
        if (stop_)
            return;
        Slot& slot = slots_[static_cast<std::size_t>(taken_ % Slots())];
        ++taken_;
        lock.unlock();
        try {
            slot.text.Clear();
            slot.job(slot.text);
            slot.job = nullptr;  // what it holds goes now, not when the slot is used again
        } catch (...) {
            slot.job = nullptr;
            lock.lock();
            if (!failure_)
                failure_ = std::current_exception();
            progressed_.notify_all();
            continue;
        }
        lock.lock();
        slot.made = true;
        WriteMade(lock);
    }
}

void BlockWriter::WriteMade(std::unique_lock<std::mutex>& lock)
{
    if (writing_)
        return;  // the thread writing comes to this block in its turn
    writing_ = true;
    for (;;) {
        Slot& slot = slots_[static_cast<std::size_t>(written_ % Slots())];
        if (written_ == added_ || !slot.made || failure_)
            break;
        lock.unlock();
        out_.Append(slot.text.View());
        lock.lock();
        slot.made = false;
        ++written_;
        progressed_.notify_all();
    }
    writing_ = false;
}

void BlockWriter::Finish()
{
    if (!group_.Empty()) {
        queued_.notify_all();  // for the blocks handed in since the last wake-up
        std::unique_lock lock(mutex_);
        progressed_.wait(lock, [&] { return failure_ || written_ == added_; });
    }
    Stop();
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
}
