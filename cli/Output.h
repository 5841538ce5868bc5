// What smo-cli prints of one run: what the run leaves behind, and its four forms (aligned
// text, CSV, one JSON object, typed records), written through one large buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "NumberText.h"
#include "Random.h"
#include "Records.h"
#include "Run.h"
#include "TableText.h"

// Everything a run shows, as the window would show it; what the run never reached is empty.
struct RunRecord {
    std::int64_t seed = 0;                // the seconds the generator was seeded with
    std::optional<std::string> channels;  // the echo of N (NOC)
    std::optional<std::string> time;      // the echo of T (FTOS)
    bool prepared = false;                // the table was prepared (its shape: the records')
    std::optional<std::string> served;    // DD, once the end steps ran
    std::optional<std::string> refused;   // DF
    std::string end;                      // "stop", "abandoned", "limit" or "error"
    std::vector<std::string> reports;     // the logarithm's error reports, in order
    std::optional<std::string> error;     // the error box text
    const RunRecords* records = nullptr;  // the table
};

// The frame of the results window, kept in the record instead of shown.
class RecordFrame : public RunFrame {
public:
    explicit RecordFrame(RunRecord& record) : record_(record) {}

    void EchoChannelCount(const std::string& text) override { record_.channels = text; }
    void EchoTotalTime(const std::string& text) override { record_.time = text; }
    void PrepareTable(int, bool) override { record_.prepared = true; }
    void FinishRun(int served, int refused) override
    {
        record_.served = IntToStr(served);
        record_.refused = IntToStr(refused);
    }

private:
    RunRecord& record_;
};

// The logarithm's reports, kept in order; the run goes on after each.
class RecordReports : public ReportSink {
public:
    explicit RecordReports(std::vector<std::string>* reports) : reports_(reports) {}
    void Report(const std::string& text) override
    {
        if (reports_)
            reports_->push_back(text);
    }

private:
    std::vector<std::string>* reports_;  // none: dropped
};

// A byte sink that gathers output in a large block and hands it to a file in few writes.
// A failed write is remembered; Ok() tells at the end whether every byte went out.
class OutBuffer {
public:
    explicit OutBuffer(std::FILE* file, std::size_t capacity = std::size_t{1} << 20);
    ~OutBuffer();
    OutBuffer(const OutBuffer&) = delete;
    OutBuffer& operator=(const OutBuffer&) = delete;

    void Put(char c)
    {
        if (used_ == capacity_)
            Drain();
        data_[used_++] = c;
    }
    // A long text, such as a block of rows, goes to the file as it stands, without a copy.
    void Append(std::string_view text)
    {
        if (text.size() > capacity_ - used_ || text.size() >= capacity_ / 16) {
            AppendLong(text);
            return;
        }
        if (!text.empty())  // an empty text may have no bytes at all
            std::memcpy(data_.get() + used_, text.data(), text.size());
        used_ += text.size();
    }
    // Hands everything gathered so far to the file and flushes it.
    void Flush();
    bool Ok() const { return ok_; }

    // The JSON writer's output stream concept (Put and Flush).
    using Ch = char;

private:
    void Drain();
    void AppendLong(std::string_view text);

    std::FILE* file_;
    std::unique_ptr<char[]> data_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    bool ok_ = true;
};

// The number of threads that format rows: the processors, at most eight.
unsigned OutputWorkers();

// Rows [firstRow, the row count) of the record's table, in blocks formatted on the block
// writer's threads and written in order: the part of a table that no stream has written.
using FormatStoredRows =
    std::function<void(const RunRecords&, int begin, int end, TextBuffer& text)>;
void WriteStoredRows(const RunRecord& record, int firstRow, const FormatStoredRows& format,
                     OutBuffer& out);

// The table as CSV: the captions as the first line, then one line per row; RFC 4180 quoting
// (a field with a comma, quote, CR or LF is quoted, quotes doubled) and CR LF line ends.
// From firstRow on, without the captions, when firstRow > 0: the rows before are written.
void WriteCsv(const RunRecord& record, OutBuffer& out, int firstRow = 0);
// The captions' line of WriteCsv: the window's captions, but the service draw's columns named
// apart from the arrival draw's, so that no two are alike.
std::string CsvHeader(const RunRecord& record);
// The lines of rows: FormatCsvRows (TableText.h).

// One JSON object with the fields seed, channels, time, columns, captions (those of the CSV
// header), rows, served, refused, end, reports and error. From firstRow on, without the head
// (the fields before the rows and the opening of the rows' array), when firstRow > 0.
void WriteJson(const RunRecord& record, OutBuffer& out, int firstRow = 0);
// The head alone, so that the rows of a long run go out while it runs (FormatJsonRows,
// TableText.h).
void WriteJsonHead(const RunRecord& record, OutBuffer& out);

// The widest text of each column in characters, its caption's too; filled from blocks of rows
// on several threads at once.
class ColumnWidths {
public:
    // The captions' widths, for a prepared record; none else.
    explicit ColumnWidths(const RunRecord& record);
    void Measure(const TableShape& shape, const RunRecords::Block& block);
    void Measure(const RunRecords& records, int begin, int end);
    const std::vector<std::size_t>& Widths() const { return widths_; }

private:
    void Merge(const std::vector<std::size_t>& widths);

    std::mutex mutex_;
    std::vector<std::size_t> widths_;
};

// The echoes, the table in aligned columns under its captions, the counts, the reports and
// the error, each where the run reached it.
void WriteText(const RunRecord& record, OutBuffer& out);
// WriteText in parts, with the widths of a run measured before: the head (the echoes and the
// captions); lines of rows in their columns; all from firstRow on, without the head when
// firstRow > 0.
void WriteTextHead(const RunRecord& record, const ColumnWidths& widths, OutBuffer& out);
void FormatTextRows(const TableShape& shape, const RunRecords::Block& block,
                    const ColumnWidths& widths, TextBuffer& text);
void WriteText(const RunRecord& record, const ColumnWidths& widths, OutBuffer& out, int firstRow);

// The run as typed numbers for scripts, whatever the locale: a header of column names, then
// one CSV line per request with a record: its number, the arrival draw r and gap, the arrival
// time, the service draw r and time (empty with a fixed time), the channel from 1 and its end
// time (empty for a refusal), and served, refused or stop (empty for a request the run ended
// inside). Numbers with a point, in the shortest form that reads back to the same double.
inline constexpr std::string_view kRecordsHeader =
    "request,arrival_r,gap,arrival,service_r,service_time,channel,end,outcome\n";
void FormatRecordRows(const TableShape& shape, const RunRecords::Block& block, TextBuffer& text);
// The header (when firstRow is 0) and the rows from firstRow on.
void WriteRecords(const RunRecord& record, OutBuffer& out, int firstRow = 0);
