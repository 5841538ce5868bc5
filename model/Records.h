// What a run records of each request, the store that keeps a run's records as its table,
// and the one function that makes the text of a table cell from a record.
//
// A run fills one RequestRecord per request, step by step, in a RecordSink: the values the
// hand computation works out, typed, with the decimal separator in force when each was made.
// Texts are made only where they are shown (CellText): the window's grid for the cells it
// paints, smo-cli for the rows it prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "NumberText.h"
#include "RunParameters.h"

// How far the working out of a request got; each step adds the cells of its own, in this
// order. A request cut by an error or by the closing of the dialog shows the cells of the
// steps it reached.
enum class Reached : std::uint8_t {
    Number,          // the request's number
    ArrivalRi,       // the arrival draw: ri,
    ArrivalMinusLn,  //   -Ln(ri),
    Gap,             //   the gap since the request before
    Arrival,         // the arrival time (request 1: 0, without a draw)
    ServiceRi,       // the service draw, with random service: ri,
    ServiceMinusLn,  //   -Ln(ri),
    ServiceTime,     //   the service time
    Counted,         // in the table's row count, nothing shown yet of the channels
    Stop,            // the stop row: " СТОП " in the first channel column
    Worked,          // the channels at the arrival, the taking channel's end, the marks
};

enum class DrawKind : std::uint8_t { Arrival = 0, Service = 1 };

// One draw: a number ri, -Ln(ri), and the gap or service time it gives (-Ln(ri) / rate).
struct DrawRecord {
    double ri = 0;
    double minusLn = 0;
    double value = 0;
};

// One request of a run, one row of its table.
struct RequestRecord {
    static constexpr std::uint8_t kNoChannel = 0xFF;

    DrawRecord draws[2];  // by DrawKind
    double arrival = 0;
    double end = 0;                 // the new end time of the taking channel
    std::uint64_t busy[2] = {0, 0};  // channel n (from 0) busy at the arrival: bit n % 64 of n / 64
    std::int32_t number = 0;         // from 1; the row is number - 1
    std::uint8_t channel = kNoChannel;  // the taking channel, from 0; kNoChannel: refused
    Reached reached = Reached::Number;
    // The decimal separator of each draw's texts: [kind][0] for ri, [kind][1] for -Ln(ri) and
    // what follows it (a report of the logarithm may change the separator in between).
    char separators[2][2] = {{'.', '.'}, {'.', '.'}};

    bool Served() const { return channel != kNoChannel; }
    bool Busy(int channel) const
    {
        return (busy[channel >> 6] >> (channel & 63)) & 1u;
    }
    void SetBusy(int channel) { busy[channel >> 6] |= std::uint64_t{1} << (channel & 63); }
};
static_assert(2 * 64 >= kMaxChannels, "the busy set has a bit for every channel");
static_assert(sizeof(RequestRecord) <= 96);

// The columns of a run's table.
struct TableShape {
    int channels = 0;
    bool randomService = false;

    int FirstChannelColumn() const;
    int ServedColumn() const { return FirstChannelColumn() + channels; }
    int RefusedColumn() const { return ServedColumn() + 1; }
    int ColumnCount() const { return ServedColumn() + 2; }
};

// Room for the text of any cell made from numbers.
using CellBuffer = char[kNumberTextCapacity];

// The text of a column of the record's row, as the hand computation writes it; the empty text
// for a cell the record did not reach or a column outside the shape. Numbers are written into
// `buffer`; the words are texts of their own.
std::string_view CellText(const TableShape& shape, const RequestRecord& record, int column,
                          CellBuffer& buffer);

// Where a run puts its records. A sink that keeps no rows (one that only counts) sees every
// record at Close.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    // The table of a run begins, once the parameters are read: row count 1, the columns of the
    // shape; what an earlier run recorded is gone.
    virtual void Start(const TableShape& shape) = 0;
    // A record for request `number` (numbers come in order from 1), all fields at their
    // defaults but the number; the run fills it in place until it closes it, and asks for
    // the next one only after. A sink that keeps no rows may hand out the same record again.
    virtual RequestRecord& Open(std::int32_t number) = 0;
    // The request is worked out, or the run ended inside it: `record` (Open's) is final.
    // Must not throw.
    virtual void Close(RequestRecord& record) noexcept = 0;
};

// The records of a run as the rows of its table, held in blocks of kRowsPerBlock, so that
// growth never moves a record and a block of rows can be taken out whole. The record of the
// request under way, or of one the run ended inside before it counted, stays outside the row
// count but keeps its cells, until the next run starts.
class RunRecords final : public RecordSink {
public:
    static constexpr int kRowsPerBlockShift = 10;
    static constexpr int kRowsPerBlock = 1 << kRowsPerBlockShift;

    // The records of rows FirstRow() to FirstRow() + Count() - 1, taken out of the store:
    // readable on any thread while the store goes on with other rows.
    class Block {
    public:
        Block() = default;
        int FirstRow() const { return firstRow_; }
        int Count() const { return count_; }
        // Nothing for a row outside the block.
        const RequestRecord* Find(int row) const
        {
            const int at = row - firstRow_;
            return at >= 0 && at < count_ ? &records_[static_cast<std::size_t>(at)] : nullptr;
        }

    private:
        friend class RunRecords;
        std::unique_ptr<RequestRecord[]> records_;
        int firstRow_ = 0;
        int count_ = 0;
    };

    void Start(const TableShape& shape) override;
    RequestRecord& Open(std::int32_t number) override;
    void Close(RequestRecord& record) noexcept override;

    // Before any run: no columns, no rows.
    const TableShape& Shape() const { return shape_; }
    int ColumnCount() const { return started_ ? shape_.ColumnCount() : 0; }
    int RowCount() const { return rowCount_; }
    // Rows with a record: the row count, and the request after it that the run ended inside.
    int RecordCount() const { return recordCount_; }
    // The record of a row; nothing for a row without one or in a block taken out.
    const RequestRecord* Find(int row) const
    {
        if (row < 0 || row >= recordCount_)
            return nullptr;
        const auto& block = blocks_[static_cast<std::size_t>(row) >> kRowsPerBlockShift];
        return block ? &block[row & (kRowsPerBlock - 1)] : nullptr;
    }
    // The text of a cell, inside the counts or not; the empty text where there is no record.
    std::string_view Cell(int column, int row, CellBuffer& buffer) const
    {
        const RequestRecord* record = Find(row);
        return record ? CellText(shape_, *record, column, buffer) : std::string_view{};
    }

    // Takes the records of a block of rows out; the rows have none in the store from now on.
    Block TakeBlock(int block);

    // Bytes held for records, also those of an earlier, longer run, kept for the next.
    std::size_t MemoryBytes() const;

private:
    TableShape shape_;
    bool started_ = false;
    int rowCount_ = 0;
    int recordCount_ = 0;
    std::vector<std::unique_ptr<RequestRecord[]>> blocks_;
};
