// The rows of a long run written while the run goes: the store of its records is wrapped, and
// every block of rows the run has gone past is taken out, made into text on worker threads and
// written in its order, so that the writing overlaps the run and the memory of the records is
// used again. The bytes are those the same form writes after the run.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "Output.h"
#include "Records.h"
#include "Threads.h"

class RowStream final : public RecordSink {
public:
    // The text of a block of rows taken out of the records.
    using FormatBlock = std::function<void(const TableShape&, const RunRecords::Block&,
                                           std::string& text)>;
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
    struct Job {
        std::int64_t order;
        RunRecords::Block block;
    };
    void TakeBlocksBefore(int row);
    void WriteHere(const RunRecords::Block& block);
    void Work();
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
    std::deque<Job> jobs_;
    std::map<std::int64_t, std::string> formatted_;  // waiting for the blocks before them
    std::int64_t written_ = 0;                       // blocks written, in order
    bool stop_ = false;
    std::exception_ptr failure_;
    bool started_ = false;  // the head is written and the workers started
    ThreadGroup workers_;   // none when the system gave none: the run's thread formats
    std::string text_;      // the run's thread's block of text then
};
