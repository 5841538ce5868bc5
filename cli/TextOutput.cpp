// The aligned text of one run. The widths of the columns are known before the first row is
// written: measured from the records of the whole table, or by a first pass of the run.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Cp1251.h"
#include "NumberText.h"
#include "Output.h"
#include "PatternText.h"
#include "RunTable.h"

namespace {

// The labels of the window beside the echoes and the counts.
constexpr std::string_view kChannelsLabel = "Количество каналов: ";
constexpr std::string_view kTimeLabel = "Общее время обслуживания: ";
constexpr std::string_view kServedLabel = "Выполнено заявок: ";
constexpr std::string_view kRefusedLabel = "Отказано: ";

constexpr std::string_view kColumnGap = "  ";

// The characters of a cell's text. A number's are its bytes, but for a separator that would
// continue a UTF-8 character: such a byte is no character of its own.
std::size_t CellCharacters(const char* text, const WrittenCell& cell, int column)
{
    const auto separator = static_cast<unsigned char>(cell.separator);
    const bool number = column == kRequestColumn || (separator != 0 && (separator & 0xC0) != 0x80);
    return number ? cell.size : CharacterCount({text, cell.size});
}

// A cell's text and its width in characters.
struct Cell {
    const char* text;
    std::uint32_t size;
    std::uint32_t characters;
};

// The longest row: the columns of random service and a hundred channels.
constexpr int kMaxColumns = kFirstChannelColumnRandom + kMaxChannels + 2;

// The cells of one row, their texts made in `room` (a CellBuffer a column) where they are not
// constants. Only the widths are known when they are measured (kTexts false): a number's from
// its digits, where the quick form gives it.
template <bool kTexts> class RowTexts {
public:
    // The cells of the record's row, or nothing for a row without a record.
    const Cell* Make(const TableShape& shape, const RequestRecord* record)
    {
        if (!record)
            return nullptr;
        if (!MakeWorked(shape, *record))
            MakeEach(shape, *record);
        return cells_;
    }

private:
    // Cell by cell, as any row may be.
    void MakeEach(const TableShape& shape, const RequestRecord& record)
    {
        for (int c = 0; c < shape.ColumnCount(); ++c) {
            char* at = room_[c];
            const WrittenCell cell = CellTextInto(shape, record, c, at);
            cells_[c] = {at, cell.size, static_cast<std::uint32_t>(CellCharacters(at, cell, c))};
        }
    }

    // A request worked out whole after request 1, nearly every row of a long run: its numbers
    // written straight from their values in the order of the columns, the words as constants.
    // False for any other row, and for one whose separators are not characters of their own.
    bool MakeWorked(const TableShape& shape, const RequestRecord& record)
    {
        if (record.reached != Reached::Worked || record.number == 1)
            return false;
        for (const auto& kind : record.separators)
            for (const char separator : kind)
                if ((static_cast<unsigned char>(separator) & 0xC0) == 0x80)
                    return false;
        const char arrival = record.separators[0][1];
        const auto put = [&](int column, double value, char separator) {
            char* at = room_[column];
            std::uint64_t units;
            std::size_t size;
            if (!pattern_text::QuickUnits(value, units))
                size = FormatFloatTo(at, value, separator);
            else if (kTexts)
                size = static_cast<std::size_t>(
                    pattern_text::WriteUnits(at, std::signbit(value), units, separator) - at);
            else  // the sign of a value not rounded to 0, the integer digits, four decimals
                size = (std::signbit(value) && units != 0) +
                       pattern_text::DecimalDigits(units / pattern_text::kUnits) + 1 +
                       pattern_text::kDecimals;
            cells_[column] = {at, static_cast<std::uint32_t>(size),
                              static_cast<std::uint32_t>(size)};
        };
        const auto word = [&](int column, const Word& text) {
            cells_[column] = {text.bytes, text.size, text.characters};
        };
        const auto digits = static_cast<std::uint32_t>(
            kTexts ? IntToStrTo(room_[kRequestColumn], record.number)
                   : static_cast<std::size_t>(pattern_text::DecimalDigits(
                         static_cast<std::uint64_t>(record.number))));
        cells_[kRequestColumn] = {room_[kRequestColumn], digits, digits};
        const DrawRecord& arrivalDraw = record.draws[0];
        put(kArrivalDrawColumn, arrivalDraw.ri, record.separators[0][0]);
        put(kArrivalDrawColumn + 1, arrivalDraw.minusLn, arrival);
        put(kArrivalDrawColumn + 2, arrivalDraw.value, arrival);
        put(kArrivalTimeColumn, record.arrival, arrival);
        char last = arrival;  // the end time follows the last draw of the request
        if (shape.randomService) {
            const DrawRecord& serviceDraw = record.draws[1];
            last = record.separators[1][1];
            put(kServiceDrawColumn, serviceDraw.ri, record.separators[1][0]);
            put(kServiceDrawColumn + 1, serviceDraw.minusLn, last);
            put(kServiceDrawColumn + 2, serviceDraw.value, last);
        }
        const int first = shape.FirstChannelColumn();
        for (int channel = 0; channel < shape.channels; ++channel) {
            if (channel == record.channel)
                put(first + channel, record.end, last);
            else if (record.Busy(channel))
                word(first + channel, kWords[kBusy]);
            else
                word(first + channel, kWords[kFree]);
        }
        word(shape.ServedColumn(), kWords[record.Served() ? kMarked : kNotMarked]);
        word(shape.RefusedColumn(), kWords[record.Served() ? kNotMarked : kMarked]);
        return true;
    }

    // The words of the row, each in a buffer of a cell's room, so that every cell's text may
    // be copied as a whole buffer.
    struct Word {
        CellBuffer bytes;
        std::uint32_t size;
        std::uint32_t characters;
    };
    static Word MakeWord(std::string_view text)
    {
        Word word{{}, static_cast<std::uint32_t>(text.size()),
                  static_cast<std::uint32_t>(Utf8CharacterCount(text))};
        std::memcpy(word.bytes, text.data(), text.size());
        return word;
    }
    enum { kFree, kBusy, kMarked, kNotMarked };
    inline static const Word kWords[] = {MakeWord(kFreeWord), MakeWord(kBusyWord),
                                         MakeWord(kMark), MakeWord(kNoMark)};

    Cell cells_[kMaxColumns];
    CellBuffer room_[kMaxColumns];
};

template <typename Find>
void MeasureRows(const TableShape& shape, Find find, int begin, int end,
                 std::vector<std::size_t>& widths)
{
    const int columns = shape.ColumnCount();
    RowTexts<false> texts;
    for (int r = begin; r < end; ++r) {
        const Cell* cells = texts.Make(shape, find(r));
        for (int c = 0; cells && c < columns; ++c) {
            auto& width = widths[static_cast<std::size_t>(c)];
            width = std::max<std::size_t>(width, cells[c].characters);
        }
    }
}

// Lines of rows in their columns. The padding after the last text that holds anything is left
// out, so that no line ends in blanks of ours (a text's own blanks stay).
template <typename Find>
void FormatTextRowsOf(const TableShape& shape, Find find, int begin, int end,
                      const std::vector<std::size_t>& widths, TextBuffer& text)
{
    const int columns = shape.ColumnCount();
    // Every text is copied as a whole CellBuffer, and blanks sixteen at a time.
    constexpr std::size_t kBlanks = 16;
    static constexpr char kSixteenBlanks[kBlanks + 1] = "                ";
    std::size_t lineRoom = 1 + kBlanks;
    for (int c = 0; c < columns; ++c)
        lineRoom += widths[static_cast<std::size_t>(c)] + kColumnGap.size() + sizeof(CellBuffer);
    RowTexts<true> texts;
    for (int r = begin; r < end; ++r) {
        const Cell* cells = texts.Make(shape, find(r));
        char* const line = text.Room(lineRoom);
        char* at = line;
        char* lineEnd = line;  // after the last text that holds anything
        for (int c = 0; cells && c < columns; ++c) {
            if (c > 0) {
                std::memcpy(at, kColumnGap.data(), kColumnGap.size());
                at += kColumnGap.size();
            }
            const Cell& cell = cells[c];
            std::memcpy(at, cell.text, sizeof(CellBuffer));
            at += cell.size;
            if (cell.size > 0)
                lineEnd = at;
            const std::size_t pad = widths[static_cast<std::size_t>(c)] - cell.characters;
            for (std::size_t blank = 0; blank < pad; blank += kBlanks)
                std::memcpy(at + blank, kSixteenBlanks, kBlanks);
            at += pad;
        }
        *lineEnd = '\n';
        text.Commit(lineEnd + 1);
    }
}

void PutLabelled(std::string_view label, const std::optional<std::string>& value, OutBuffer& out)
{
    if (!value)
        return;
    out.Append(label);
    out.Append(*value);
    out.Put('\n');
}

}  // namespace

ColumnWidths::ColumnWidths(const RunRecord& record)
{
    if (!record.prepared || !record.records)
        return;
    const std::vector<std::string> captions =
        HeaderCaptions(record.channelCount, record.randomService);
    widths_.assign(static_cast<std::size_t>(record.records->ColumnCount()), 0);
    for (std::size_t c = 0; c < widths_.size() && c < captions.size(); ++c)
        widths_[c] = CharacterCount(captions[c]);
}

void ColumnWidths::Merge(const std::vector<std::size_t>& widths)
{
    std::lock_guard lock(mutex_);
    for (std::size_t c = 0; c < widths_.size(); ++c)
        widths_[c] = std::max(widths_[c], widths[c]);
}

void ColumnWidths::Measure(const TableShape& shape, const RunRecords::Block& block)
{
    std::vector<std::size_t> widths(widths_.size(), 0);
    MeasureRows(shape, [&](int r) { return block.Find(r); }, block.FirstRow(),
                block.FirstRow() + block.Count(), widths);
    Merge(widths);
}

void ColumnWidths::Measure(const RunRecords& records, int begin, int end)
{
    std::vector<std::size_t> widths(widths_.size(), 0);
    MeasureRows(records.Shape(), [&](int r) { return records.Find(r); }, begin, end, widths);
    Merge(widths);
}

void FormatTextRows(const TableShape& shape, const RunRecords::Block& block,
                    const ColumnWidths& widths, TextBuffer& text)
{
    FormatTextRowsOf(shape, [&](int r) { return block.Find(r); }, block.FirstRow(),
                     block.FirstRow() + block.Count(), widths.Widths(), text);
}

void WriteTextHead(const RunRecord& record, const ColumnWidths& widths, OutBuffer& out)
{
    PutLabelled(kChannelsLabel, record.channels, out);
    PutLabelled(kTimeLabel, record.time, out);
    if (!record.prepared)
        return;
    const std::vector<std::string> captions =
        HeaderCaptions(record.channelCount, record.randomService);
    const std::size_t columns = widths.Widths().size();
    std::size_t last = std::min(columns, captions.size());
    while (last > 0 && captions[last - 1].empty())
        --last;
    for (std::size_t c = 0; c < last; ++c) {
        if (c > 0)
            out.Append(kColumnGap);
        out.Append(captions[c]);
        if (c + 1 < last)
            for (std::size_t pad = widths.Widths()[c] - CharacterCount(captions[c]); pad > 0; --pad)
                out.Put(' ');
    }
    out.Put('\n');
}

void WriteTextTail(const RunRecord& record, const ColumnWidths& widths, OutBuffer& out,
                   int firstRow)
{
    if (record.prepared) {
        WriteStoredRows(
            record, firstRow,
            [&](const RunRecords& records, int begin, int end, TextBuffer& text) {
                FormatTextRowsOf(records.Shape(), [&](int r) { return records.Find(r); }, begin,
                                 end, widths.Widths(), text);
            },
            out);
    }
    PutLabelled(kServedLabel, record.served, out);
    PutLabelled(kRefusedLabel, record.refused, out);
    for (const std::string& report : record.reports) {
        out.Append(report);
        out.Put('\n');
    }
    if (record.error) {
        out.Append(*record.error);
        out.Put('\n');
    }
}

void WriteText(const RunRecord& record, OutBuffer& out)
{
    ColumnWidths widths(record);
    if (record.prepared && record.records)
        widths.Measure(*record.records, 0, record.records->RowCount());
    WriteTextHead(record, widths, out);
    WriteTextTail(record, widths, out, 0);
}
