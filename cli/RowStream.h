// The rows of a long run written while the run goes: the store of its records is wrapped, and
// every block of rows the run has gone past is taken out, made into text on worker threads and
// written in its order, so that the writing overlaps the run and the memory of the records is
// used again. The bytes are those the same form writes after the run.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "Output.h"
#include "Records.h"
#include "Threads.h"

class RowStream final : public RecordSink {
public:
    // The text of a block of rows taken out of the records.
    using FormatBlock = std::function<void(const TableShape&, const RunRecords::Block&,
                                           TextBuffer& text)>;
    // Writes what goes before the first row; called once, on the run's thread, before the
    // first block is written.
    using WriteHead = std::function<void()>;

    // The run is given this stream as its records sink; `record` is the run's, filled as it
    // goes, and streams nothing unless it was prepared.
    RowStream(const RunRecord& record, RunRecords& records, OutBuffer& out, unsigned workers,
              FormatBlock format, WriteHead head);
    // Stops the workers; what they had not written is lost, so a run that ended calls Finish.
    ~RowStream() override;
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    void Start(const TableShape& shape) override { records_.Start(shape); }
    // Takes out the blocks before the request's row first: those rows are final.
    RequestRecord& Open(std::int32_t number) override;
    void Close(RequestRecord& record) noexcept override { records_.Close(record); }

    // After the run, whatever its end: writes the blocks under way. Gives the first row not
    // written (0 when nothing was, and the head neither): the rest is the caller's. A failure
    // of a worker is thrown here.
    int Finish();

private:
    // A block of rows on its way out, in the slot of its order: its records until they are
    // made into text, then the text until it is written. The slots' texts are kept from block
    // to block, and the records' memory goes back to the store.
    struct Slot {
        RunRecords::Block block;
        TextBuffer text;
        bool formatted = false;
    };
    void TakeBlocksBefore(int row);
    void WriteHere(RunRecords::Block&& block);
    void Work();
    // With the lock held: writes the formatted blocks that are next, the lock let go while
    // each is written.
    void WriteReady(std::unique_lock<std::mutex>& lock);
    void Stop();

    const RunRecord& record_;
    RunRecords& records_;
    OutBuffer& out_;
    const unsigned workerCount_;
    const FormatBlock format_;
    const WriteHead head_;
    TableShape shape_;
    int nextBlock_ = 0;  // the first block not taken out

    std::mutex mutex_;
    std::condition_variable jobQueued_;
    std::condition_variable progressed_;  // a block written, or a failure
    std::vector<Slot> slots_;              // block k in slot k % size
    std::int64_t nextJob_ = 0;             // the first block taken out that no worker has taken
    std::int64_t written_ = 0;             // blocks written, in order
    bool writing_ = false;                 // a worker is writing blocks, the lock let go
    std::vector<RunRecords::Block> spent_;  // records made into text, for the store again
    bool stop_ = false;
    std::exception_ptr failure_;
    bool started_ = false;  // the head is written and the workers started
    ThreadGroup workers_;   // none when the system gave none: the run's thread formats
    TextBuffer text_;       // the run's thread's block of text then
};
