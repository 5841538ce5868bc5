// The buffer of smo-cli's output, the rows of a table written from its records after the run,
// CSV and JSON. A table of a million rows passes through here: its rows are made into text in
// blocks by the block writer, and the blocks go out in their order through one large buffer.
#include "Output.h"

#include <algorithm>

#include "BlockWriter.h"
#include "Cp1251.h"
#include "JsonPieces.h"
#include "TableCaptions.h"
#include "Threads.h"

namespace {

constexpr unsigned kMaxWorkers = 8;

int RowCount(const RunRecord& record)
{
    return record.prepared && record.records ? record.records->RowCount() : 0;
}

// Rows a block of text output holds: fewer for wide rows, so that the blocks under way stay
// near a quarter of a megabyte each.
int RowsPerBlock(int columns)
{
    constexpr int kMaxRowsPerBlock = 8192;
    constexpr int kBytesPerBlock = 1 << 18;
    constexpr int kBytesPerCell = 10;
    return std::clamp(kBytesPerBlock / (kBytesPerCell * std::max(columns, 1)), 256,
                      kMaxRowsPerBlock);
}

// A field of the object after its rows: the key as it stands (plain ASCII), the value by a
// writer of its own.
template <typename Value>
void PutJsonField(std::string_view key, const Value& value, OutBuffer& out)
{
    out.Append(",\"");
    out.Append(key);
    out.Append("\":");
    JsonWriter writer(out);
    PutValue(writer, value);
}

}  // namespace

unsigned OutputWorkers()
{
    // On one processor a worker only adds a switch of threads at every block.
    const auto processors = static_cast<unsigned>(ProcessorCount());
    return processors > 1 ? std::min(processors, kMaxWorkers) : 0;
}

OutBuffer::OutBuffer(std::FILE* file, std::size_t capacity)
    : file_(file), data_(new char[capacity]), capacity_(capacity)
{
}

OutBuffer::~OutBuffer() { Flush(); }

void OutBuffer::Drain()
{
    if (used_ > 0 && ok_ && std::fwrite(data_.get(), 1, used_, file_) != used_)
        ok_ = false;
    used_ = 0;
}

void OutBuffer::AppendLong(std::string_view text)
{
    Drain();
    if (text.empty()) {
        return;
    } else if (text.size() < capacity_ / 16) {
        std::memcpy(data_.get(), text.data(), text.size());
        used_ = text.size();
    } else if (ok_ && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        ok_ = false;
    }
}

void OutBuffer::Flush()
{
    Drain();
    if (ok_ && std::fflush(file_) != 0)
        ok_ = false;
}

void WriteStoredRows(const RunRecord& record, int firstRow, const FormatStoredRows& format,
                     OutBuffer& out)
{
    firstRow = std::max(firstRow, 0);
    const int rows = RowCount(record);
    if (firstRow >= rows)
        return;
    const RunRecords& records = *record.records;
    const int rowsPerBlock = RowsPerBlock(records.ColumnCount());
    const int blocks = (rows - firstRow + rowsPerBlock - 1) / rowsPerBlock;
    // A table of a block or two is made here: threads would cost more than they save.
    BlockWriter writer(out, blocks > 2 ? std::min(OutputWorkers(), unsigned(blocks)) : 0);
    for (int begin = firstRow; begin < rows; begin += rowsPerBlock) {
        const int end = std::min(rows, begin + rowsPerBlock);
        writer.Add([&, begin, end](TextBuffer& text) { format(records, begin, end, text); });
    }
    writer.Finish();
}

std::string CsvHeader(const RunRecord& record)
{
    if (!record.prepared || !record.records || record.records->ColumnCount() == 0)
        return "\r\n";  // a line of no fields
    return CsvHeader(record.records->Shape());
}

void WriteCsv(const RunRecord& record, OutBuffer& out, int firstRow)
{
    if (!record.prepared)
        return;
    if (firstRow <= 0)
        out.Append(CsvHeader(record));
    WriteStoredRows(
        record, firstRow,
        [](const RunRecords& records, int begin, int end, TextBuffer& text) {
            FormatCsvRows(records, begin, end, text);
        },
        out);
}

void WriteJsonHead(const RunRecord& record, OutBuffer& out)
{
    const int columns = record.prepared && record.records ? record.records->ColumnCount() : 0;
    JsonWriter writer(out);
    writer.StartObject();
    PutField(writer, "seed", record.seed);
    PutField(writer, "channels", record.channels);
    PutField(writer, "time", record.time);
    PutField(writer, "columns", record.prepared ? std::optional<int>(columns) : std::nullopt);
    writer.Key("captions");
    if (record.prepared) {
        writer.StartArray();
        if (columns > 0)
            for (const std::string& caption : ColumnCaptions(record.records->Shape()))
                PutString(writer, caption);
        writer.EndArray();
    } else {
        writer.Null();
    }
    // The rows are made as CSV lines are, with the punctuation of JSON, and joined by commas;
    // the tail's writer then goes on after the closing bracket.
    out.Put(',');
    out.Append("\"rows\":[");
}

void WriteJson(const RunRecord& record, OutBuffer& out, int firstRow)
{
    if (firstRow <= 0)
        WriteJsonHead(record, out);
    WriteStoredRows(
        record, firstRow,
        [](const RunRecords& records, int begin, int end, TextBuffer& text) {
            FormatJsonRows(records, begin, end, text);
        },
        out);
    out.Put(']');
    PutJsonField("served", record.served, out);
    PutJsonField("refused", record.refused, out);
    PutJsonField("end", record.end, out);
    PutJsonField("reports", record.reports, out);
    PutJsonField("error", record.error, out);
    out.Put('}');
    out.Put('\n');
}
