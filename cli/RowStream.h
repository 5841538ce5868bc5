// The rows of a long run written while the run goes: the store of its records is wrapped, and
// every block of rows the run has gone past is taken out, made into text by the block writer
// and written in its order, so that the writing overlaps the run and the memory of the records
// is used again. The bytes are those the same form writes after the run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "BlockWriter.h"
#include "Output.h"
#include "Records.h"

class RowStream final : public RecordSink {
public:
    // The text of a block of rows taken out of the records.
    using FormatBlock =
        std::function<void(const TableShape&, const RunRecords::Block&, TextBuffer& text)>;
    // Writes what goes before the first row; called once, on the run's thread, before the
    // first block is written.
    using WriteHead = std::function<void()>;

    // The run is given this stream as its records sink; `record` is the run's, filled as it
    // goes, and streams nothing unless it was prepared.
    RowStream(const RunRecord& record, RunRecords& records, OutBuffer& out, unsigned workers,
              FormatBlock format, WriteHead head);
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    void Start(const TableShape& shape) override { records_.Start(shape); }
    // Takes out the blocks before the request's row first: those rows are final.
    RequestRecord& Open(std::int32_t number) override
    {
        if (number - 1 >= (nextBlock_ + 1) * kRowsPerBlock) [[unlikely]]
            TakeBlocksBefore(number - 1);
        return records_.Open(number);
    }
    void Close(RequestRecord& record) noexcept override { records_.Close(record); }

    // After the run, whatever its end: writes the blocks under way. Gives the first row not
    // written (0 when nothing was, and the head neither): the rest is the caller's. A failure
    // of the formatting is thrown here.
    int Finish();

private:
    static constexpr int kRowsPerBlock = RunRecords::kRowsPerBlock;

    void TakeBlocksBefore(int row);

    const RunRecord& record_;
    RunRecords& records_;
    OutBuffer& out_;
    const unsigned workers_;
    const FormatBlock format_;
    const WriteHead head_;
    TableShape shape_;
    int nextBlock_ = 0;  // the first block not taken out
    // The blocks handed to the writer, block k at k % size: its records go back to the store
    // once the writer is Slots() blocks further on.
    std::vector<std::shared_ptr<RunRecords::Block>> taken_;
    std::optional<BlockWriter> writer_;  // from the first block on
};
