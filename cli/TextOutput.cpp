// The aligned text of one run. The widths of the columns are known before the first row is
// written: measured from the records of the whole table, or by a first pass of the run.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Cp1251.h"
#include "DrawFieldMemo.h"
#include "NumberText.h"
#include "Output.h"
#include "PatternText.h"
#include "RunTable.h"
#include "TableCaptions.h"
#include "TextWidths.h"

namespace {

using namespace aligned_text;

// The labels of the window beside the echoes and the counts.
constexpr std::string_view kChannelsLabel = "Количество каналов: ";
constexpr std::string_view kTimeLabel = "Общее время обслуживания: ";
constexpr std::string_view kServedLabel = "Выполнено заявок: ";
constexpr std::string_view kRefusedLabel = "Отказано: ";

constexpr std::string_view kColumnGap = "  ";

constexpr std::size_t kBlanks = 16;
constexpr char kSixteenBlanks[kBlanks + 1] = "                ";

// The line of a request worked out whole after request 1 (IsPlainWorked), nearly every row of
// a long run, written straight into place: the columns before the channels hold numbers, one
// byte a character, so each starts at a fixed place on blanks; the channels' and the marks'
// words come padded to their columns, made once for the widths.
class WorkedTextLine {
public:
    // The padded words copied whole, in so many bytes; a line with a wider one is written
    // cell by cell.
    static constexpr std::size_t kPaddedRoom = 64;
    static constexpr std::size_t kExtraRoom = 2 * kPaddedRoom;  // beyond the line's own bytes

    WorkedTextLine(const TableShape& shape, const std::vector<std::size_t>& widths)
        : shape_(shape), first_(shape.FirstChannelColumn())
    {
        std::size_t at = 0;
        for (int c = 0; c < first_; ++c, at += kColumnGap.size())
            at = (starts_[c] = at) + widths[static_cast<std::size_t>(c)];
        starts_[first_] = at;
        for (int c = first_; c < shape.ServedColumn(); ++c) {
            const std::size_t width = widths[static_cast<std::size_t>(c)];
            widths_[c] = width + kColumnGap.size();
            usable_ &= widths_[c] <= 2 * kBlanks && Pad(kFreeWord, width, words_[c][0]) &&
                       Pad(kBusyWord, width, words_[c][1]);
        }
        const std::size_t served = widths[static_cast<std::size_t>(shape.ServedColumn())];
        usable_ &= Pad(kMark, served, marks_[1]) && Pad(kNoMark, served, marks_[0]);
    }

    // The line at `line`, its end after the line end; nothing for any other row, or when a
    // number is not written in the quick form (the line is then written cell by cell).
    char* Put(const RequestRecord& record, char* line) const
    {
        if (!usable_ || !IsPlainWorked(record))
            return nullptr;
        std::memset(line, ' ', starts_[first_]);
        IntToStrTo(line, record.number);
        const char arrival = record.separators[0][1];
        bool quick = Draw(record, DrawKind::Arrival, kArrivalDrawColumn, line) &&
                     Number(record.arrival, arrival, line + starts_[kArrivalTimeColumn]);
        char last = arrival;  // the end time follows the last draw of the request
        if (shape_.randomService) {
            last = record.separators[1][1];
            quick = quick && Draw(record, DrawKind::Service, kServiceDrawColumn, line);
        }
        char* at = line + starts_[first_];
        for (int channel = 0; quick && channel < shape_.channels; ++channel) {
            const int c = first_ + channel;
            if (channel == record.channel) {
                quick = Number(record.end, last, at) != nullptr;
                at += widths_[c];
            } else {
                const auto busy = static_cast<std::size_t>(record.Busy(channel));
                std::memcpy(at, words_[c][busy].bytes, kPaddedRoom);
                at += words_[c][busy].size;
            }
        }
        if (!quick)
            return nullptr;
        const Padded& served = marks_[record.Served()];
        std::memcpy(at, served.bytes, kPaddedRoom);
        at += served.size;
        *at++ = record.Served() ? kNoMark[0] : kMark[0];
        *at++ = '\n';
        return at;
    }

private:
    struct Padded {
        char bytes[kPaddedRoom];
        std::size_t size;
    };
    // A word, its blanks to the column's width and the gap after the column.
    static bool Pad(std::string_view word, std::size_t width, Padded& padded)
    {
        const std::size_t characters = Utf8CharacterCount(word);
        padded.size = word.size() + width - characters + kColumnGap.size();
        if (characters > width || padded.size > kPaddedRoom)
            return false;
        std::memset(padded.bytes, ' ', kPaddedRoom);
        std::memcpy(padded.bytes, word.data(), word.size());
        return true;
    }
    // A number of the quick form at `at`, blanks after it for what the quick writing leaves
    // beyond its text and for its padding in a channel's column (at most 2 * kBlanks); the
    // next column is written after. Gives the text's end, or nothing.
    static char* Number(double value, char separator, char* at)
    {
        std::uint64_t units;
        if (!pattern_text::QuickUnits(value, units)) [[unlikely]]
            return nullptr;
        at = pattern_text::WriteUnits(at, std::signbit(value), units, separator);
        std::memcpy(at, kSixteenBlanks, kBlanks);
        std::memcpy(at + kBlanks, kSixteenBlanks, kBlanks);
        return at;
    }

    // The three numbers of a draw at their columns, kept for the draws to come as the CSV lines
    // keep theirs, each with blanks after it to kSlot bytes.
    struct Style {};  // the memo's tables of aligned text
    static constexpr std::size_t kSlot = 11;
    static_assert(kDrawColumns * kSlot <= DrawFieldMemo::kTextRoom);
    bool Draw(const RequestRecord& record, DrawKind kind, int firstColumn, char* line) const
    {
        const auto k = static_cast<std::size_t>(kind);
        const DrawRecord& draw = record.draws[k];
        const double values[kDrawColumns] = {draw.ri, draw.minusLn, draw.value};
        const char separator = record.separators[k][0];
        const bool alike = record.separators[k][1] == separator;  // as the memo keeps them
        DrawFieldMemo::Entry& kept = DrawFieldMemo::At(DrawFieldMemo::Table<Style>(kind), draw.ri);
        if (alike && DrawFieldMemo::Holds(kept, draw, separator)) [[likely]] {
            for (int i = 0; i < kDrawColumns; ++i)
                std::memcpy(line + starts_[firstColumn + i], kept.text + i * kSlot, kSlot);
            return true;
        }
        bool fits = alike;
        char texts[kDrawColumns * kSlot];
        std::memset(texts, ' ', sizeof texts);
        for (int i = 0; i < kDrawColumns; ++i) {
            char* const at = line + starts_[firstColumn + i];
            const char* const end = Number(values[i], record.separators[k][i > 0], at);
            if (!end)
                return false;
            const auto size = static_cast<std::size_t>(end - at);
            fits &= size <= kSlot;
            if (fits)
                std::memcpy(texts + i * kSlot, at, size);
        }
        if (fits)
            DrawFieldMemo::Keep(kept, draw, separator, texts, sizeof texts);
        return true;
    }

    const TableShape shape_;
    const int first_;
    bool usable_ = true;
    std::size_t starts_[kFirstChannelColumnRandom + 1] = {};  // of the columns before the channels
    std::size_t widths_[kMaxColumns] = {};                    // of a channel column, its gap too
    Padded words_[kMaxColumns][2];                            // free, busy
    Padded marks_[2];                                         // not served, served
};

// Lines of rows in their columns. The padding after the last text that holds anything is left
// out, so that no line ends in blanks of ours (a text's own blanks stay).
template <typename Find>
void FormatTextRowsOf(const TableShape& shape, Find find, int begin, int end,
                      const std::vector<std::size_t>& widths, TextBuffer& text)
{
    const int columns = shape.ColumnCount();
    // Room for every text made as a whole CellBuffer, and blanks sixteen at a time.
    std::size_t lineRoom = 1 + kBlanks + WorkedTextLine::kExtraRoom;
    for (int c = 0; c < columns; ++c)
        lineRoom += widths[static_cast<std::size_t>(c)] + kColumnGap.size() + sizeof(CellBuffer);
    const WorkedTextLine worked(shape, widths);
    for (int r = begin; r < end; ++r) {
        const RequestRecord* record = find(r);
        char* const line = text.Room(lineRoom);
        if (char* lineEnd = record ? worked.Put(*record, line) : nullptr) [[likely]] {
            text.Commit(lineEnd);
            continue;
        }
        // Cell by cell, each text made where it goes; what its making leaves beyond the text
        // is covered by its padding and the cells after it.
        char* at = line;
        char* lineEnd = line;  // after the last text that holds anything
        for (int c = 0; record && c < columns; ++c) {
            if (c > 0) {
                std::memcpy(at, kColumnGap.data(), kColumnGap.size());
                at += kColumnGap.size();
            }
            const WrittenCell cell = CellTextInto(shape, *record, c, at);
            const std::size_t pad =
                widths[static_cast<std::size_t>(c)] - CellCharacters(at, cell, c);
            at += cell.size;
            if (cell.size > 0)
                lineEnd = at;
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
    const std::vector<std::string> captions = HeaderCaptions(record.records->Shape());
    widths_.assign(static_cast<std::size_t>(record.records->ColumnCount()), 0);
    for (std::size_t c = 0; c < widths_.size() && c < captions.size(); ++c)
        widths_[c] = Utf8CharacterCount(captions[c]);
}

void ColumnWidths::Merge(const std::vector<std::size_t>& widths)
{
    std::lock_guard lock(mutex_);
    for (std::size_t c = 0; c < widths_.size(); ++c)
        widths_[c] = std::max(widths_[c], widths[c]);
}

void ColumnWidths::Measure(const TableShape& shape, const RunRecords::Block& block)
{
    Merge(MeasureRows(
        shape, [&](int r) { return block.Find(r); }, block.FirstRow(),
        block.FirstRow() + block.Count(), widths_.size()));
}

void ColumnWidths::Measure(const RunRecords& records, int begin, int end)
{
    Merge(MeasureRows(
        records.Shape(), [&](int r) { return records.Find(r); }, begin, end, widths_.size()));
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
    const std::size_t columns = widths.Widths().size();  // none unless the table was prepared
    if (!record.prepared)
        return;
    const std::vector<std::string> captions =
        columns > 0 ? HeaderCaptions(record.records->Shape()) : std::vector<std::string>();
    std::size_t last = std::min(columns, captions.size());
    while (last > 0 && captions[last - 1].empty())
        --last;
    for (std::size_t c = 0; c < last; ++c) {
        if (c > 0)
            out.Append(kColumnGap);
        out.Append(captions[c]);
        if (c + 1 < last)
            for (std::size_t pad = widths.Widths()[c] - Utf8CharacterCount(captions[c]); pad > 0;
                 --pad)
                out.Put(' ');
    }
    out.Put('\n');
}

void WriteText(const RunRecord& record, const ColumnWidths& widths, OutBuffer& out, int firstRow)
{
    if (firstRow <= 0)
        WriteTextHead(record, widths, out);
    WriteStoredRows(
        record, firstRow,
        [&](const RunRecords& records, int begin, int end, TextBuffer& text) {
            FormatTextRowsOf(
                records.Shape(), [&](int r) { return records.Find(r); }, begin, end,
                widths.Widths(), text);
        },
        out);
    PutLabelled(kServedLabel, record.served, out);
    PutLabelled(kRefusedLabel, record.refused, out);
    for (const std::string& report : record.reports)
        PutLabelled({}, report, out);
    PutLabelled({}, record.error, out);
}

void WriteText(const RunRecord& record, OutBuffer& out)
{
    ColumnWidths widths(record);
    if (record.prepared && record.records)
        widths.Measure(*record.records, 0, record.records->RowCount());
    WriteText(record, widths, out, 0);
}
