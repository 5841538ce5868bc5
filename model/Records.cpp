// The cells of a request's row made from its record, and the store of a run's records.
#include "Records.h"

#include <cstring>

std::string_view CellText(const TableShape& shape, const RequestRecord& record, int column,
                          CellBuffer& buffer)
{
    return {buffer, CellTextInto(shape, record, column, buffer).size};
}

void RunRecords::Start(const TableShape& shape)
{
    // The blocks stay for the rows of this run: fresh memory would be faulted in page by page
    // again, at a cost above that of the run itself.
    shape_ = shape;
    started_ = true;
    rowCount_ = 1;
    recordCount_ = 0;
    ForgetOpenBlock();
}

RequestRecord& RunRecords::OpenInAnotherBlock(std::int32_t number)
{
    const auto row = static_cast<std::size_t>(number - 1);
    const std::size_t index = row >> kRowsPerBlockShift;
    if (index >= blocks_.size())
        blocks_.resize(index + 1);
    auto& block = blocks_[index];
    if (!block && !spare_.empty()) {
        block = std::move(spare_.back());
        spare_.pop_back();
        // Cleared whole before its rows are written one by one when the block was last read
        // on another processor: the run's stores to it would each wait for its lines, where
        // one clearing takes them all at once. (Open writes each record whole in any case.)
        if (clearSpare_)
            std::memset(static_cast<void*>(block.get()), 0, kRowsPerBlock * sizeof(RequestRecord));
    } else if (!block) {
        block = std::make_unique_for_overwrite<RequestRecord[]>(kRowsPerBlock);
    }
    openBlock_ = block.get();
    openFirstRow_ = static_cast<std::int64_t>(index) << kRowsPerBlockShift;
    return Open(number);
}

RunRecords::Block RunRecords::TakeBlock(int block)
{
    Block taken;
    if (block < 0 || static_cast<std::size_t>(block) >= blocks_.size())
        return taken;
    taken.records_ = std::move(blocks_[static_cast<std::size_t>(block)]);
    if (taken.records_.get() == openBlock_)
        ForgetOpenBlock();
    if (!taken.records_)
        return taken;
    taken.firstRow_ = block << kRowsPerBlockShift;
    taken.count_ = std::min(kRowsPerBlock, recordCount_ - taken.firstRow_);
    return taken;
}

void RunRecords::Reuse(Block&& block, bool readElsewhere)
{
    clearSpare_ = readElsewhere;
    if (block.records_)
        spare_.push_back(std::move(block.records_));
    block = {};
}

std::size_t RunRecords::MemoryBytes() const
{
    std::size_t bytes = sizeof(RunRecords) + blocks_.capacity() * sizeof(blocks_[0]) +
                        spare_.capacity() * sizeof(spare_[0]);
    for (const auto& block : blocks_)
        if (block)
            bytes += kRowsPerBlock * sizeof(RequestRecord);
    bytes += spare_.size() * kRowsPerBlock * sizeof(RequestRecord);
    return bytes;
}
