// The table as CSV, line by line straight from the records.
#include "TableText.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "NumberText.h"
#include "PatternText.h"
#include "RunTable.h"
#include "TableCaptions.h"

namespace {

constexpr std::string_view kCsvLineEnd = "\r\n";
// Rows formatted at a time when a whole table is written: a few hundred kilobytes.
constexpr int kCsvRowsPerPiece = 4096;

// What a byte asks of its CSV field: a comma, a quote, CR and LF ask for quotes around it, a
// quote for itself doubled too.
constexpr std::uint8_t kQuotes = 1;
constexpr std::uint8_t kQuoteDoubled = 2;
constexpr std::array<std::uint8_t, 256> kCsvAsks = [] {
    std::array<std::uint8_t, 256> asks{};
    asks[','] = asks['\r'] = asks['\n'] = kQuotes;
    asks['"'] = kQuotes | kQuoteDoubled;
    return asks;
}();

// What the bytes of a field ask of it. Fields are a few bytes long: the bytes are looked at
// one by one, where gcc's vector loop costs more than it saves (clang has no such attribute).
#if defined(__clang__)
#define SMO_SCALAR_LOOP
#else
#define SMO_SCALAR_LOOP [[gnu::optimize("no-tree-vectorize")]]
#endif
[[gnu::always_inline]] SMO_SCALAR_LOOP inline std::uint8_t CsvAsks(std::string_view text)
{
    std::uint8_t asks = 0;
    for (const char c : text)
        asks |= kCsvAsks[static_cast<unsigned char>(c)];
    return asks;
}

// One field with what its bytes ask; at most 2 * size + 2 bytes.
[[gnu::always_inline]] inline char* PutCsvField(std::string_view text, std::uint8_t asks,
                                                char* at)
{
    if (asks == 0) {
        if (!text.empty())  // an empty text may have no bytes at all
            std::memcpy(at, text.data(), text.size());
        return at + text.size();
    }
    *at++ = '"';
    if ((asks & kQuoteDoubled) == 0) {
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    } else {
        for (const char c : text) {
            *at++ = c;
            if (c == '"')
                *at++ = '"';
        }
    }
    *at++ = '"';
    return at;
}

// What a number's text asks of its field: only its separator can ask anything, and only where
// it was written: in front of the four decimals, mostly.
inline std::uint8_t NumberAsks(std::string_view text, char separator)
{
    const std::uint8_t asks = kCsvAsks[static_cast<unsigned char>(separator)];
    if (asks == 0)
        return 0;
    constexpr std::size_t kDecimals = 4;
    if (text.size() > kDecimals && text[text.size() - kDecimals - 1] == separator)
        return asks;
    return text.find(separator) != std::string_view::npos ? asks : 0;
}

// The longest text of a cell made from a record.
constexpr std::size_t kMaxCellBytes = sizeof(CellBuffer);

// The field of a cell of a record, its text made where the field goes: one byte on, where the
// opening quote it may need leaves it, and moved back one byte when it needs none. Needs room
// for 2 * kMaxCellBytes + 2 bytes.
inline char* PutCsvCell(const TableShape& shape, const RequestRecord& record, int column,
                        char* at)
{
    char* const text = at + 1;
    const WrittenCell cell = CellTextInto(shape, record, column, text);
    if (cell.size == 0)
        return at;
    const std::uint8_t asks = cell.plain            ? 0
                              : cell.separator != 0 ? NumberAsks({text, cell.size}, cell.separator)
                                                    : CsvAsks({text, cell.size});
    if (asks == 0) {
        // Whole, through a copy: the two places overlap.
        char moved[kMaxCellBytes];
        std::memcpy(moved, text, sizeof moved);
        std::memcpy(at, moved, sizeof moved);
        return at + cell.size;
    }
    if ((asks & kQuoteDoubled) == 0) {
        *at = '"';
        text[cell.size] = '"';
        return text + cell.size + 1;
    }
    char copy[kMaxCellBytes];
    std::memcpy(copy, text, cell.size);
    return PutCsvField({copy, cell.size}, asks, at);
}

// The line of a request worked out whole, the row of nearly every line of a long run, written
// in the order of its cells without asking each column what it holds: the numbers straight
// into place with the quotes their separator asks for, the channel words as constants. A cell
// the quick rounding leaves, and any other row, takes the cell-by-cell way (PutCsvCell), which
// gives the same bytes. Needs the room PutCsvRecordLine makes; gives the end, or nothing when
// the row is not such a row.
struct WorkedLine {
    // The channel words padded to one size, so that either is copied in one move.
    static constexpr std::size_t kWordRoom = 16;
    static_assert(kFreeWord.size() <= kWordRoom && kBusyWord.size() <= kWordRoom);

    static char* Put(const TableShape& shape, const RequestRecord& record, char* at)
    {
        if (record.reached != Reached::Worked || record.number == 1)
            return nullptr;
        const char separator = record.separators[0][0];
        const std::uint8_t asks = kCsvAsks[static_cast<unsigned char>(separator)];
        if ((asks & kQuoteDoubled) != 0 || record.separators[0][1] != separator ||
            (shape.randomService && (record.separators[1][0] != separator ||
                                     record.separators[1][1] != separator)))
            return nullptr;
        const WorkedLine line{shape, record, separator, asks != 0};
        at += IntToStrTo(at, record.number);
        const DrawRecord& arrival = record.draws[0];
        at = line.Number(arrival.ri, kArrivalDrawColumn, at);
        at = line.Number(arrival.minusLn, kArrivalDrawColumn + 1, at);
        at = line.Number(arrival.value, kArrivalDrawColumn + 2, at);
        at = line.Number(record.arrival, kArrivalTimeColumn, at);
        if (shape.randomService) {
            const DrawRecord& service = record.draws[1];
            at = line.Number(service.ri, kServiceDrawColumn, at);
            at = line.Number(service.minusLn, kServiceDrawColumn + 1, at);
            at = line.Number(service.value, kServiceDrawColumn + 2, at);
        }
        const int firstChannel = shape.FirstChannelColumn();
        for (int channel = 0; channel < shape.channels; ++channel) {
            if (channel == record.channel) {
                at = line.Number(record.end, firstChannel + channel, at);
                continue;
            }
            const bool busy = record.Busy(channel);
            *at++ = ',';
            std::memcpy(at, kWords[busy].data(), kWordRoom);
            at += busy ? kBusyWord.size() : kFreeWord.size();
        }
        static_assert(kMark.size() == 1 && kNoMark.size() == 1);
        at[0] = ',';
        at[1] = record.Served() ? kMark[0] : kNoMark[0];
        at[2] = ',';
        at[3] = record.Served() ? kNoMark[0] : kMark[0];
        return at + 4;
    }

    static constexpr std::array<std::array<char, kWordRoom>, 2> kWords = [] {
        std::array<std::array<char, kWordRoom>, 2> words{};
        std::copy(kFreeWord.begin(), kFreeWord.end(), words[0].begin());
        std::copy(kBusyWord.begin(), kBusyWord.end(), words[1].begin());
        return words;
    }();

    // A number's field after its comma: in quotes when the separator asks for them (the quick
    // text always holds it).
    char* Number(double value, int column, char* at) const
    {
        *at++ = ',';
        std::uint64_t units;
        if (!pattern_text::QuickUnits(value, units)) [[unlikely]]
            return PutCsvCell(shape, record, column, at);
        *at = '"';
        at += quoted;
        at = pattern_text::WriteUnits(at, std::signbit(value), units, separator);
        *at = '"';
        return at + quoted;
    }

    const TableShape& shape;
    const RequestRecord& record;
    char separator;
    bool quoted;
};

template <typename CellAt, typename Out> void PutCsvLine(int columns, CellAt cellAt, Out& out)
{
    for (int c = 0; c < columns; ++c) {
        const std::string_view text = cellAt(c);
        char* at = out.Room(2 * text.size() + 3);
        if (c > 0)
            *at++ = ',';
        out.Commit(PutCsvField(text, CsvAsks(text), at));
    }
    out.Append(kCsvLineEnd);
}

// A line of the cells of a record (none for a row without one): room for the longest texts is
// made once for the line. The shape is copied, so that the compiler knows the bytes written
// leave it as it is and works out the columns' ranges once for the line.
template <typename Out>
void PutCsvRecordLine(const TableShape shape, const RequestRecord* row, Out& out)
{
    const int columns = shape.ColumnCount();
    char* at = out.Room(static_cast<std::size_t>(columns) * (2 * kMaxCellBytes + 3) + 2);
    if (char* end = row ? WorkedLine::Put(shape, *row, at) : nullptr) [[likely]] {
        at = end;
    } else if (row) {
        const RequestRecord& record = *row;
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                *at++ = ',';
            at = PutCsvCell(shape, record, c, at);
        }
    } else {
        for (int c = 1; c < columns; ++c)
            *at++ = ',';
    }
    std::memcpy(at, kCsvLineEnd.data(), kCsvLineEnd.size());
    out.Commit(at + kCsvLineEnd.size());
}

template <typename Find, typename Out>
void FormatCsvRowsOf(const TableShape& shape, Find find, int begin, int end, Out& block)
{
    for (int r = begin; r < end; ++r)
        PutCsvRecordLine(shape, find(r), block);
}

}  // namespace

std::string CsvHeader(const TableShape& shape)
{
    const std::vector<std::string> captions = ColumnCaptions(shape);
    std::string header;
    TextBlock block(header);
    PutCsvLine(
        static_cast<int>(captions.size()),
        [&](int c) { return std::string_view(captions[static_cast<std::size_t>(c)]); }, block);
    return header;
}

void TextBuffer::Grow(std::size_t bytes)
{
    const std::size_t capacity = std::max(2 * capacity_, used_ + bytes + 4096);
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (used_ > 0)
        std::memcpy(data.get(), data_.get(), used_);
    data_ = std::move(data);
    capacity_ = capacity;
}

void FormatCsvRows(const RunRecords& records, int begin, int end, std::string& text)
{
    TextBlock block(text);
    FormatCsvRowsOf(
        records.Shape(), [&](int r) { return records.Find(r); }, begin, end, block);
}

void FormatCsvRows(const TableShape& shape, const RunRecords::Block& block, TextBuffer& text)
{
    text.Clear();
    FormatCsvRowsOf(
        shape, [&](int r) { return block.Find(r); }, block.FirstRow(),
        block.FirstRow() + block.Count(), text);
}

bool WriteCsvTable(const RunRecords& records, const std::function<bool(std::string_view)>& write)
{
    if (!write(CsvHeader(records.Shape())))
        return false;
    std::string text;
    const int rows = records.RowCount();
    for (int begin = 0; begin < rows; begin += kCsvRowsPerPiece) {
        FormatCsvRows(records, begin, std::min(rows, begin + kCsvRowsPerPiece), text);
        if (!write(text))
            return false;
    }
    return true;
}
