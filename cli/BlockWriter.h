// The one ordered writer of smo-cli's outputs: blocks of text made on a small group of threads,
// written in the order they were handed in, by one thread at a time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "TableText.h"
#include "Threads.h"

class OutBuffer;

class BlockWriter {
public:
    // Makes the text of one block into `text` (empty on entry). It runs on any thread of the
    // group at the same time as others, so it only reads what it formats.
    using Job = std::function<void(TextBuffer& text)>;

    // Up to `workers` threads, as many as the system gives; with none, the caller of Add makes
    // and writes each block itself.
    BlockWriter(OutBuffer& out, unsigned workers);
    // Stops and joins the group; blocks not written by then are lost, so a writer that is
    // done calls Finish.
    ~BlockWriter();
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // The blocks handed in and not yet written, at most: Add waits until block k - Slots() is
    // written before it takes block k, so that whatever block k - Slots() read may be used again.
    std::int64_t Slots() const { return static_cast<std::int64_t>(slots_.size()); }
    // Whether the blocks are made on threads of the group, not on the caller's.
    bool Threaded() const { return !group_.Empty(); }
    // Hands in the next block; false once a job has failed, when nothing more is made and the
    // blocks handed in may still be read by a worker.
    bool Add(Job job);
    // Waits until every block is written. The first failure of a job is thrown here; the
    // blocks from the failed one on are not written.
    void Finish();

private:
    struct Slot {
        Job job;
        TextBuffer text;
        bool made = false;
    };
    void Work();
    // With the lock held: writes the blocks that are made and next in order, the lock let go
    // while each is written.
    void WriteMade(std::unique_lock<std::mutex>& lock);
    void Fail(std::exception_ptr failure);
    void Stop();

    OutBuffer& out_;
    std::vector<Slot> slots_;  // block k in slot k % Slots()
    std::mutex mutex_;
    std::condition_variable queued_;      // a block for the workers, or the stop
    std::condition_variable progressed_;  // a block written, or a failure
    std::int64_t added_ = 0;
    std::int64_t taken_ = 0;    // blocks a worker has taken
    std::int64_t written_ = 0;  // blocks written, in order
    bool writing_ = false;      // a thread writes blocks, the lock let go
    bool stop_ = false;
    std::exception_ptr failure_;
    ThreadGroup group_;  // last: joined before the rest goes
};
