// The aligned text of one run. The widths of the columns are known before the first row is
// written: measured from the records of the whole table, or by a first pass of the run.
#include <algorithm>

#include "Cp1251.h"
#include "Output.h"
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

// The words of the channels that neither take the request nor are missing from its row: free
// and busy, by far the most cells of a wide table, with their characters counted once.
struct ChannelWord {
    std::string_view text;
    std::size_t characters;
};
const ChannelWord kChannelWords[2] = {{kFreeWord, Utf8CharacterCount(kFreeWord)},
                                      {kBusyWord, Utf8CharacterCount(kBusyWord)}};

// The word of a channel column of a request worked out (after request 1, which has none), or
// nothing for the taking channel's end time.
inline const ChannelWord* WordOf(const RequestRecord& record, int channel)
{
    return channel == record.channel ? nullptr : &kChannelWords[record.Busy(channel) ? 1 : 0];
}

inline bool HasChannelWords(const RequestRecord& record)
{
    return record.reached == Reached::Worked && record.number > 1;
}

template <typename Find>
void MeasureRows(const TableShape& shape, Find find, int begin, int end,
                 std::vector<std::size_t>& widths)
{
    const int columns = shape.ColumnCount();
    CellBuffer buffer;
    for (int r = begin; r < end; ++r) {
        const RequestRecord* record = find(r);
        if (!record)
            continue;
        const bool words = HasChannelWords(*record);
        for (int c = 0; c < columns; ++c) {
            const int channel = c - shape.FirstChannelColumn();
            if (words && channel >= 0 && channel < shape.channels) {
                if (const ChannelWord* word = WordOf(*record, channel)) {
                    auto& width = widths[static_cast<std::size_t>(c)];
                    width = std::max(width, word->characters);
                    continue;
                }
            }
            const WrittenCell cell = CellTextInto(shape, *record, c, buffer);
            auto& width = widths[static_cast<std::size_t>(c)];
            width = std::max(width, CellCharacters(buffer, cell, c));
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
    std::size_t lineRoom = 1;
    for (int c = 0; c < columns; ++c)
        lineRoom += widths[static_cast<std::size_t>(c)] + kColumnGap.size() + sizeof(CellBuffer);
    for (int r = begin; r < end; ++r) {
        const RequestRecord* record = find(r);
        char* const line = text.Room(lineRoom);
        char* at = line;
        char* lineEnd = line;  // after the last text that holds anything
        const bool words = record && HasChannelWords(*record);
        for (int c = 0; c < columns && record; ++c) {
            if (c > 0) {
                std::memcpy(at, kColumnGap.data(), kColumnGap.size());
                at += kColumnGap.size();
            }
            const int channel = c - shape.FirstChannelColumn();
            const ChannelWord* word = words && channel >= 0 && channel < shape.channels
                                          ? WordOf(*record, channel)
                                          : nullptr;
            std::size_t characters;
            std::size_t bytes;
            if (word) {
                std::memcpy(at, word->text.data(), word->text.size());
                bytes = word->text.size();
                characters = word->characters;
            } else {
                const WrittenCell cell = CellTextInto(shape, *record, c, at);
                characters = CellCharacters(at, cell, c);
                bytes = cell.size;
            }
            at += bytes;
            if (bytes > 0)
                lineEnd = at;
            const std::size_t pad = widths[static_cast<std::size_t>(c)] - characters;
            std::memset(at, ' ', pad);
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
