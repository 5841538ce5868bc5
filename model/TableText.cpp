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

// One field; at most 2 * size + 2 bytes. Numbers written with a comma for the separator are
// the fields that mostly need quotes; a quote inside is rarer still. Fields are a few bytes
// long: the bytes are looked at one by one, where a vector loop costs more than it saves.
[[gnu::always_inline, gnu::optimize("no-tree-vectorize")]] inline char*
PutCsvField(std::string_view text, char* at)
{
    // What each byte asks of its field: 1, quotes; 2, a quote doubled too.
    static constexpr std::array<std::uint8_t, 256> kAsks = [] {
        std::array<std::uint8_t, 256> asks{};
        asks[','] = asks['\r'] = asks['\n'] = 1;
        asks['"'] = 3;
        return asks;
    }();
    std::uint8_t asks = 0;
    for (const char c : text)
        asks |= kAsks[static_cast<unsigned char>(c)];
    const bool needsQuotes = asks != 0;
    const bool hasQuote = (asks & 2) != 0;
    if (!needsQuotes) {
        if (!text.empty())  // an empty text may have no bytes at all
            std::memcpy(at, text.data(), text.size());
        return at + text.size();
    }
    *at++ = '"';
    if (!hasQuote) {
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

// The longest text of a cell made from a record: a number's, or a word's.
constexpr std::size_t kMaxCellBytes = std::max(kNumberTextCapacity, kFreeWord.size());

template <typename CellAt> void PutCsvLine(int columns, CellAt cellAt, TextBlock& out)
{
    for (int c = 0; c < columns; ++c) {
        const std::string_view text = cellAt(c);
        char* at = out.Room(2 * text.size() + 3);
        if (c > 0)
            *at++ = ',';
        out.Commit(PutCsvField(text, at));
    }
    out.Append(kCsvLineEnd);
}

// A line of cells made from a record: room for the longest texts is made once for the line.
void PutCsvLine(int columns, RowCells cells, TextBlock& out)
{
    char* at = out.Room(static_cast<std::size_t>(columns) * (2 * kMaxCellBytes + 3) + 2);
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            *at++ = ',';
        at = PutCsvField(cells(c), at);
    }
    std::memcpy(at, kCsvLineEnd.data(), kCsvLineEnd.size());
    out.Commit(at + kCsvLineEnd.size());
}

template <typename Find>
void FormatCsvRowsOf(const TableShape& shape, Find find, int begin, int end, std::string& text)
{
    TextBlock block(text);
    const int columns = shape.ColumnCount();
    for (int r = begin; r < end; ++r)
        PutCsvLine(columns, RowCells(shape, find(r)), block);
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

void FormatCsvRows(const RunRecords& records, int begin, int end, std::string& text)
{
    FormatCsvRowsOf(
        records.Shape(), [&](int r) { return records.Find(r); }, begin, end, text);
}

void FormatCsvRows(const TableShape& shape, const RunRecords::Block& block, std::string& text)
{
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
