// The table as CSV, line by line straight from the records.
#include "TableText.h"

#include <array>
#include <cstdint>

#include "NumberText.h"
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
    if (row) {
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
