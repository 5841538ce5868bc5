// The cells of a request's row made from its record, and the store of a run's records.
#include "Records.h"

#include "RunTable.h"

namespace {

std::string_view Real(double value, char separator, CellBuffer& buffer)
{
    return {buffer, FormatFloatTo(buffer, value, separator)};
}

// The cells of a draw: ri, -Ln(ri), the value.
std::string_view DrawCell(const RequestRecord& record, DrawKind kind, int offset,
                          CellBuffer& buffer)
{
    const Reached first = kind == DrawKind::Arrival ? Reached::ArrivalRi : Reached::ServiceRi;
    if (static_cast<int>(record.reached) < static_cast<int>(first) + offset)
        return {};
    const auto k = static_cast<std::size_t>(kind);
    const DrawRecord& draw = record.draws[k];
    switch (offset) {
    case 0:
        return Real(draw.ri, record.separators[k][0], buffer);
    case 1:
        return Real(draw.minusLn, record.separators[k][1], buffer);
    default:
        return Real(draw.value, record.separators[k][1], buffer);
    }
}

}  // namespace

int TableShape::FirstChannelColumn() const
{
    return randomService ? kFirstChannelColumnRandom : kFirstChannelColumnFixed;
}

std::string_view CellText(const TableShape& shape, const RequestRecord& record, int column,
                          CellBuffer& buffer)
{
    if (column < 0 || column >= shape.ColumnCount())
        return {};
    // Request 1 arrives at 0 without a draw and goes to channel 1 without marks.
    const bool firstRequest = record.number == 1;
    const int firstChannel = shape.FirstChannelColumn();

    if (column == kRequestColumn)
        return {buffer, IntToStrTo(buffer, record.number)};
    if (column < kArrivalTimeColumn) {
        if (firstRequest)
            return {};
        return DrawCell(record, DrawKind::Arrival, column - kArrivalDrawColumn, buffer);
    }
    const char arrivalSeparator = record.separators[0][1];
    if (column == kArrivalTimeColumn) {
        if (record.reached < Reached::Arrival)
            return {};
        if (firstRequest)
            return {buffer, FloatToStrTo(buffer, record.arrival, arrivalSeparator)};
        return Real(record.arrival, arrivalSeparator, buffer);
    }
    if (column < firstChannel)
        return DrawCell(record, DrawKind::Service, column - kServiceDrawColumn, buffer);

    if (record.reached == Reached::Stop)
        return column == firstChannel ? kStopWord : std::string_view{};
    if (record.reached < Reached::Worked)
        return {};
    if (column < shape.ServedColumn()) {
        const int channel = column - firstChannel;
        if (channel == record.channel) {
            // The end time follows the last draw of the request.
            const char separator = shape.randomService ? record.separators[1][1]
                                                       : arrivalSeparator;
            return Real(record.end, separator, buffer);
        }
        if (firstRequest)
            return {};
        return record.Busy(channel) ? kBusyWord : kFreeWord;
    }
    if (firstRequest)
        return {};
    const bool servedColumn = column == shape.ServedColumn();
    return servedColumn == record.Served() ? kMark : kNoMark;
}

void RunRecords::Start(const TableShape& shape)
{
    // The blocks stay for the rows of this run: fresh memory would be faulted in page by page
    // again, at a cost above that of the run itself.
    shape_ = shape;
    started_ = true;
    rowCount_ = 1;
    recordCount_ = 0;
}

RequestRecord& RunRecords::Open(std::int32_t number)
{
    const auto row = static_cast<std::size_t>(number - 1);
    const std::size_t index = row >> kRowsPerBlockShift;
    if (index >= blocks_.size())
        blocks_.resize(index + 1);
    auto& block = blocks_[index];
    if (!block)
        block = std::make_unique_for_overwrite<RequestRecord[]>(kRowsPerBlock);
    RequestRecord& record = block[row & (kRowsPerBlock - 1)];
    record = RequestRecord{};
    record.number = number;
    if (static_cast<int>(row) >= recordCount_)
        recordCount_ = static_cast<int>(row) + 1;
    return record;
}

void RunRecords::Close(RequestRecord& record) noexcept
{
    if (record.number > 1 && record.reached >= Reached::Counted)
        rowCount_ = record.number;
}

RunRecords::Block RunRecords::TakeBlock(int block)
{
    Block taken;
    if (block < 0 || static_cast<std::size_t>(block) >= blocks_.size())
        return taken;
    taken.records_ = std::move(blocks_[static_cast<std::size_t>(block)]);
    if (!taken.records_)
        return taken;
    taken.firstRow_ = block << kRowsPerBlockShift;
    taken.count_ = std::min(kRowsPerBlock, recordCount_ - taken.firstRow_);
    return taken;
}

std::size_t RunRecords::MemoryBytes() const
{
    std::size_t bytes = sizeof(RunRecords) + blocks_.capacity() * sizeof(blocks_[0]);
    for (const auto& block : blocks_)
        if (block)
            bytes += kRowsPerBlock * sizeof(RequestRecord);
    return bytes;
}
