// The table as CSV, line by line straight from the records.
#include "TableText.h"

#include "TableCaptions.h"

namespace {

constexpr std::string_view kCsvLineEnd = "\r\n";
// Rows formatted at a time when a whole table is written: a few hundred kilobytes.
constexpr int kCsvRowsPerPiece = 4096;

bool NeedsCsvQuotes(std::string_view text)
{
    for (const char c : text)
        if (c == ',' || c == '"' || c == '\r' || c == '\n')
            return true;
    return false;
}

// One field; at most 2 * size + 2 bytes.
char* PutCsvField(std::string_view text, char* at)
{
    if (!NeedsCsvQuotes(text)) {
        if (!text.empty())  // an empty text may have no bytes at all
            std::memcpy(at, text.data(), text.size());
        return at + text.size();
    }
    *at++ = '"';
    for (const char c : text) {
        *at++ = c;
        if (c == '"')
            *at++ = '"';
    }
    *at++ = '"';
    return at;
}

template <typename CellAt>
void PutCsvLine(int columns, CellAt cellAt, TextBlock& out)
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
    FormatCsvRowsOf(records.Shape(), [&](int r) { return records.Find(r); }, begin, end, text);
}

void FormatCsvRows(const TableShape& shape, const RunRecords::Block& block, std::string& text)
{
    FormatCsvRowsOf(shape, [&](int r) { return block.Find(r); }, block.FirstRow(),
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
