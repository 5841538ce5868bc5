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

// A request worked out whole after request 1, nearly every row of a long run, whose
// separators are characters of their own: its cells are numbers in the order of the columns
// and the constant words.
bool IsPlainWorked(const RequestRecord& record)
{
    if (record.reached != Reached::Worked || record.number == 1)
        return false;
    for (const auto& kind : record.separators)
        for (const char separator : kind)
            if ((static_cast<unsigned char>(separator) & 0xC0) == 0x80)
                return false;
    return true;
}

// The longest row: the columns of random service and a hundred channels.
constexpr int kMaxColumns = kFirstChannelColumnRandom + kMaxChannels + 2;

// The cells of one row, their texts made in `room` (a CellBuffer a column) where they are not
// constants. Only the widths are known when they are measured (kTexts false): a number's from
// its digits, where the quick form gives it.
template <bool kTexts>
class RowTexts {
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
        if (!IsPlainWorked(record))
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
                   : static_cast<std::size_t>(
                         pattern_text::DecimalDigits(static_cast<std::uint64_t>(record.number))));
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
        Word word{{},
                  static_cast<std::uint32_t>(text.size()),
                  static_cast<std::uint32_t>(Utf8CharacterCount(text))};
        std::memcpy(word.bytes, text.data(), text.size());
        return word;
    }
    enum { kFree, kBusy, kMarked, kNotMarked };
    inline static const Word kWords[] = {MakeWord(kFreeWord), MakeWord(kBusyWord), MakeWord(kMark),
                                         MakeWord(kNoMark)};

    Cell cells_[kMaxColumns];
    CellBuffer room_[kMaxColumns];
};

// The widths of rows worked out whole from the least and the greatest value of each column:
// below 2^36 a number is written with four decimals, so its width grows with its magnitude,
// and its sign shows once it does not round to zero. Far cheaper than a width a cell.
class WorkedExtremes {
public:
    void Add(const TableShape& shape, const RequestRecord& record)
    {
        any_ = true;
        lastNumber_ = std::max(lastNumber_, record.number);
        const DrawRecord& arrivalDraw = record.draws[0];
        Value(kArrivalDrawColumn, arrivalDraw.ri);
        Value(kArrivalDrawColumn + 1, arrivalDraw.minusLn);
        Value(kArrivalDrawColumn + 2, arrivalDraw.value);
        Value(kArrivalTimeColumn, record.arrival);
        if (shape.randomService) {
            const DrawRecord& serviceDraw = record.draws[1];
            Value(kServiceDrawColumn, serviceDraw.ri);
            Value(kServiceDrawColumn + 1, serviceDraw.minusLn);
            Value(kServiceDrawColumn + 2, serviceDraw.value);
        }
        const int first = shape.FirstChannelColumn();
        for (int channel = 0; channel < shape.channels; ++channel) {
            if (channel == record.channel)
                Value(first + channel, record.end);
            else
                words_[first + channel] |= record.Busy(channel) ? kBusyBit : kFreeBit;
        }
        words_[shape.ServedColumn()] |= record.Served() ? kMarkedBit : kNotMarkedBit;
        words_[shape.RefusedColumn()] |= record.Served() ? kNotMarkedBit : kMarkedBit;
    }

    // The widths into `widths`; false, with nothing done, when a value lies outside the range
    // where the width follows the magnitude (infinite, not a number, or from 2^36 on).
    bool Apply(const TableShape& shape, std::vector<std::size_t>& widths) const
    {
        if (!any_)
            return true;
        if (outside_)
            return false;
        const auto widen = [&](int column, std::size_t width) {
            auto& w = widths[static_cast<std::size_t>(column)];
            w = std::max(w, width);
        };
        widen(kRequestColumn, static_cast<std::size_t>(pattern_text::DecimalDigits(
                                  static_cast<std::uint64_t>(lastNumber_))));
        for (int c = 0; c < shape.ColumnCount(); ++c) {
            if (hasValue_[c])
                widen(c, std::max(NumberWidth(lowest_[c]), NumberWidth(highest_[c])));
            for (int word = 0; word < 4; ++word)
                if (words_[c] & (1u << word))
                    widen(c, kWordCharacters[word]);
        }
        return true;
    }

private:
    enum : unsigned char { kFreeBit = 1, kBusyBit = 2, kMarkedBit = 4, kNotMarkedBit = 8 };
    inline static const std::size_t kWordCharacters[] = {
        Utf8CharacterCount(kFreeWord), Utf8CharacterCount(kBusyWord), Utf8CharacterCount(kMark),
        Utf8CharacterCount(kNoMark)};
    static constexpr double kRange = 68719476736.0;  // 2^36

    void Value(int column, double value)
    {
        outside_ |= !(std::fabs(value) < kRange);
        hasValue_[column] = true;
        lowest_[column] = std::min(lowest_[column], value);
        highest_[column] = std::max(highest_[column], value);
    }
    // The width of a number's text, as the text of its cell gives it.
    static std::size_t NumberWidth(double value)
    {
        CellBuffer text;
        return FormatFloatTo(text, value, '.');
    }

    bool any_ = false;
    bool outside_ = false;
    std::int32_t lastNumber_ = 0;
    bool hasValue_[kMaxColumns] = {};
    double lowest_[kMaxColumns] = {};
    double highest_[kMaxColumns] = {};
    unsigned char words_[kMaxColumns] = {};
};

template <typename Find>
void MeasureRows(const TableShape& shape, Find find, int begin, int end,
                 std::vector<std::size_t>& widths)
{
    RowTexts<false> texts;
    const auto measure = [&](const RequestRecord* record) {
        const Cell* cells = texts.Make(shape, record);
        for (int c = 0; cells && c < shape.ColumnCount(); ++c) {
            auto& width = widths[static_cast<std::size_t>(c)];
            width = std::max<std::size_t>(width, cells[c].characters);
        }
    };
    WorkedExtremes worked;
    for (int r = begin; r < end; ++r) {
        const RequestRecord* record = find(r);
        if (record && IsPlainWorked(*record)) [[likely]]
            worked.Add(shape, *record);
        else
            measure(record);
    }
    if (worked.Apply(shape, widths))
        return;
    for (int r = begin; r < end; ++r)  // a value out of the range: each row's widths
        measure(find(r));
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
    MeasureRows(
        shape, [&](int r) { return block.Find(r); }, block.FirstRow(),
        block.FirstRow() + block.Count(), widths);
    Merge(widths);
}

void ColumnWidths::Measure(const RunRecords& records, int begin, int end)
{
    std::vector<std::size_t> widths(widths_.size(), 0);
    MeasureRows(
        records.Shape(), [&](int r) { return records.Find(r); }, begin, end, widths);
    Merge(widths);
}

void FormatTextRows(const TableShape& shape, const RunRecords::Block& block,
                    const ColumnWidths& widths, TextBuffer& text)
{
    FormatTextRowsOf(
        shape, [&](int r) { return block.Find(r); }, block.FirstRow(),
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
                FormatTextRowsOf(
                    records.Shape(), [&](int r) { return records.Find(r); }, begin, end,
                    widths.Widths(), text);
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
