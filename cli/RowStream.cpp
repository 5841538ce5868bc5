// Streaming rows: blocks of records taken out of the store on the run's thread and handed to
// the block writer.
#include "RowStream.h"

#include <memory>
#include <utility>

RowStream::RowStream(const RunRecord& record, RunRecords& records, OutBuffer& out, unsigned workers,
                     FormatBlock format, WriteHead head)
    : record_(record),
      records_(records),
      out_(out),
      workers_(workers),
      format_(std::move(format)),
      head_(std::move(head))
{
}

void RowStream::TakeBlocksBefore(int row)
{
    if (!record_.prepared)
        return;
    if (!writer_) {  // the first block: the head goes first
        shape_ = records_.Shape();
        head_();
        writer_.emplace(out_, workers_);
        taken_.resize(static_cast<std::size_t>(writer_->Slots()));
    }
    while (row >= (nextBlock_ + 1) * kRowsPerBlock) {
        auto block = std::make_shared<RunRecords::Block>(records_.TakeBlock(nextBlock_));
        const bool going =
            writer_->Add([this, block](TextBuffer& text) { format_(shape_, *block, text); });
        // Add waited until the block Slots() before this one was written: its records take
        // the rows to come, where fresh memory would be faulted in page by page. After a
        // failure a worker may still read them.
        auto& place = taken_[static_cast<std::size_t>(nextBlock_) % taken_.size()];
        if (place && going)
            records_.Reuse(std::move(*place), writer_->Threaded());
        place = std::move(block);
        ++nextBlock_;
    }
}

int RowStream::Finish()
{
    if (!writer_)
        return 0;
    writer_->Finish();
    return nextBlock_ * kRowsPerBlock;
}
