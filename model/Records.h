// What a run records of each request, the store that keeps a run's records as its table,
// and the one function that makes the text of a table cell from a record.
//
// A run fills one RequestRecord per request, step by step, in a RecordSink: the values the
// hand computation works out, typed, with the decimal separator in force when each was made.
// Texts are made only where they are shown (CellText): the window's grid for the cells it
// paints, smo-cli for the rows it prints.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "NumberText.h"
#include "RunParameters.h"
#include "RunTable.h"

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
    double end = 0;                  // the new end time of the taking channel
    std::uint64_t busy[2] = {0, 0};  // channel n (from 0) busy at the arrival: bit n % 64 of n / 64
    std::int32_t number = 0;         // from 1; the row is number - 1
    std::uint8_t channel = kNoChannel;  // the taking channel, from 0; kNoChannel: refused
    Reached reached = Reached::Number;
    // The decimal separator of each draw's texts: [kind][0] for ri, [kind][1] for -Ln(ri) and
    // what follows it (a report of the logarithm may change the separator in between).
    char separators[2][2] = {{'.', '.'}, {'.', '.'}};

    bool Served() const { return channel != kNoChannel; }
    bool Busy(int channel) const { return (busy[channel >> 6] >> (channel & 63)) & 1u; }
    void SetBusy(int channel) { busy[channel >> 6] |= std::uint64_t{1} << (channel & 63); }
};
static_assert(2 * 64 >= kMaxChannels, "the busy set has a bit for every channel");
static_assert(sizeof(RequestRecord) <= 96);

// The columns of a run's table.
struct TableShape {
    int channels = 0;
    bool randomService = false;

    int FirstChannelColumn() const
    {
        return randomService ? kFirstChannelColumnRandom : kFirstChannelColumnFixed;
    }
    int ServedColumn() const { return FirstChannelColumn() + channels; }
    int RefusedColumn() const { return ServedColumn() + 1; }
    int ColumnCount() const { return ServedColumn() + 2; }
};

// Room for the text of any cell: a number's or a word's.
using CellBuffer = char[kNumberTextCapacity];

// The text of a column of the record's row, as the hand computation writes it; the empty text
// for a cell the record did not reach or a column outside the shape. The text is written into
// `buffer` and holds until the next is written there.
std::string_view CellText(const TableShape& shape, const RequestRecord& record, int column,
                          CellBuffer& buffer);

// CellText for the outputs that gather many cells in one buffer: the text is written at `out`
// (room for sizeof(CellBuffer) bytes), so that it need not be copied there. With its length
// comes what an output that quotes or escapes some bytes needs to know of it without looking:
struct WrittenCell {
    std::uint32_t size = 0;
    // The decimal separator of a number's text, the one byte of it that may be other than a
    // digit, "-", "E" or a letter of "INF" and "NAN"; 0 for any other text.
    char separator = 0;
    // The text holds only ASCII letters and digits and bytes from 0x80 on (those of UTF-8
    // letters): a request's number and most words.
    bool plain = false;
};
inline WrittenCell CellTextInto(const TableShape& shape, const RequestRecord& record, int column,
                                char* out);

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
    // Inline for the rows of the block in use, nearly every row of a long run.
    RequestRecord& Open(std::int32_t number) override
    {
        const auto at = static_cast<std::int64_t>(number) - 1 - openFirstRow_;
        if (at < 0 || at >= kRowsPerBlock) [[unlikely]]
            return OpenInAnotherBlock(number);
        // Copied from a fresh record: a few wide moves, where clearing the record in place
        // may become a string instruction that takes longer to start than to finish.
        static constexpr RequestRecord kFresh{};
        RequestRecord& record = openBlock_[at];
        std::memcpy(static_cast<void*>(&record), &kFresh, sizeof record);
        record.number = number;
        recordCount_ = std::max(recordCount_, number);
        return record;
    }
    void Close(RequestRecord& record) noexcept override
    {
        if (record.number > 1 && record.reached >= Reached::Counted)
            rowCount_ = record.number;
    }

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
    // Gives back the memory of a block taken out, for the blocks of rows to come: fresh memory
    // would be faulted in page by page again. `readElsewhere`: its records were last read on
    // another thread, so it is cleared whole before its rows are written.
    void Reuse(Block&& block, bool readElsewhere = true);

    // Bytes held for records, also those of an earlier, longer run, kept for the next.
    std::size_t MemoryBytes() const;

private:
    static constexpr std::int64_t kNoOpenBlock = -2 * std::int64_t{kRowsPerBlock};

    RequestRecord& OpenInAnotherBlock(std::int32_t number);
    void ForgetOpenBlock()
    {
        openBlock_ = nullptr;
        openFirstRow_ = kNoOpenBlock;
    }

    // The block of the last record opened, while it is in the store.
    RequestRecord* openBlock_ = nullptr;
    std::int64_t openFirstRow_ = kNoOpenBlock;
    TableShape shape_;
    bool started_ = false;
    int rowCount_ = 0;
    int recordCount_ = 0;
    std::vector<std::unique_ptr<RequestRecord[]>> blocks_;
    std::vector<std::unique_ptr<RequestRecord[]>> spare_;  // memory given back, for blocks to come
    bool clearSpare_ = true;                               // as the last block given back was read
};

// ---------------------------------------------------------------------------------------------
// CellTextInto is defined here, inline: the outputs call it for every cell of a million rows,
// and inside their loop over a row's columns what the columns share is worked out once.

namespace cell_text {

static_assert(std::max({kFreeWord.size(), kBusyWord.size(), kStopWord.size(), kMark.size(),
                        kNoMark.size()}) <= sizeof(CellBuffer),
              "every word of a cell fits in its buffer");

inline WrittenCell Real(double value, char separator, char* out)
{
    return {static_cast<std::uint32_t>(FormatFloatTo(out, value, separator)), separator};
}

constexpr bool IsPlain(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (!(byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
              (byte >= 'a' && byte <= 'z')))
            return false;
    }
    return true;
}

// A word of the table, its bytes copied as a constant.
template <const std::string_view& word>
WrittenCell Word(char* out)
{
    std::memcpy(out, word.data(), word.size());
    return {static_cast<std::uint32_t>(word.size()), 0, IsPlain(word)};
}

// The cells of a draw: ri, -Ln(ri), the value.
inline WrittenCell DrawCell(const RequestRecord& record, DrawKind kind, int offset, char* out)
{
    const Reached first = kind == DrawKind::Arrival ? Reached::ArrivalRi : Reached::ServiceRi;
    if (static_cast<int>(record.reached) < static_cast<int>(first) + offset)
        return {};
    const auto k = static_cast<std::size_t>(kind);
    const DrawRecord& draw = record.draws[k];
    switch (offset) {
    case 0: return Real(draw.ri, record.separators[k][0], out);
    case 1: return Real(draw.minusLn, record.separators[k][1], out);
    default: return Real(draw.value, record.separators[k][1], out);
    }
}

}  // namespace cell_text

inline WrittenCell CellTextInto(const TableShape& shape, const RequestRecord& record, int column,
                                char* out)
{
    using namespace cell_text;
    if (column < 0 || column >= shape.ColumnCount())
        return {};
    // Request 1 arrives at 0 without a draw and goes to channel 1 without marks.
    const bool firstRequest = record.number == 1;
    const int firstChannel = shape.FirstChannelColumn();

    if (column == kRequestColumn)  // from 1 on: digits only
        return {static_cast<std::uint32_t>(IntToStrTo(out, record.number)), 0, true};
    if (column < kArrivalTimeColumn) {
        if (firstRequest)
            return {};
        return DrawCell(record, DrawKind::Arrival, column - kArrivalDrawColumn, out);
    }
    const char arrivalSeparator = record.separators[0][1];
    if (column == kArrivalTimeColumn) {
        if (record.reached < Reached::Arrival)
            return {};
        if (firstRequest)
            return {static_cast<std::uint32_t>(FloatToStrTo(out, record.arrival, arrivalSeparator)),
                    arrivalSeparator};
        return Real(record.arrival, arrivalSeparator, out);
    }
    if (column < firstChannel)
        return DrawCell(record, DrawKind::Service, column - kServiceDrawColumn, out);

    if (record.reached == Reached::Stop)
        return column == firstChannel ? Word<kStopWord>(out) : WrittenCell{};
    if (record.reached < Reached::Worked)
        return {};
    if (column < shape.ServedColumn()) {
        const int channel = column - firstChannel;
        if (channel == record.channel) {
            // The end time follows the last draw of the request.
            const char separator = shape.randomService ? record.separators[1][1] : arrivalSeparator;
            return Real(record.end, separator, out);
        }
        if (firstRequest)
            return {};
        if (record.Busy(channel))
            return Word<kBusyWord>(out);
        return Word<kFreeWord>(out);
    }
    if (firstRequest)
        return {};
    const bool servedColumn = column == shape.ServedColumn();
    if (servedColumn == record.Served())
        return Word<kMark>(out);
    return Word<kNoMark>(out);
}
