// One run and its output. CSV, JSON and the records go out while the run goes. The aligned
// text needs the widths of all rows before its first: a first pass of the run measures them,
// and the second writes; a generated run gives the same rows again, a file of numbers is read
// again, and standard input, which cannot be, is kept as the numbers it gave.
#include "OneRun.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "Errors.h"
#include "NumberText.h"
#include "Output.h"
#include "Records.h"
#include "RowStream.h"
#include "Run.h"
#include "Threads.h"

namespace {

// Numbers by hand passed on from a source that cannot be read twice, and kept (eight bytes a
// draw, at most two draws a row) with how the source ended, to be given again in their order.
class KeptNumbers : public NumberSource {
public:
    explicit KeptNumbers(NumberSource& source) : source_(source) {}

    void BeginRun() override
    {
        next_ = 0;
        if (!replaying_)
            source_.BeginRun();
    }
    GivenNumber Draw(bool showDialog) override
    {
        if (replaying_) {
            if (next_ < numbers_.size())
                return numbers_[next_++];
            if (failure_)
                std::rethrow_exception(failure_);
            return std::nullopt;
        }
        GivenNumber number;
        try {
            number = source_.Draw(showDialog);
        } catch (...) {
            failure_ = std::current_exception();
            throw;
        }
        if (number)
            numbers_.push_back(*number);
        return number;
    }
    // From now on the numbers kept are given, and how the source ended after them.
    void Replay() { replaying_ = true; }

private:
    NumberSource& source_;
    std::deque<double> numbers_;  // in pieces: no copy of them all as they grow
    std::size_t next_ = 0;
    std::exception_ptr failure_;
    bool replaying_ = false;
};

const char* EndName(RunEnd end)
{
    switch (end) {
    case RunEnd::Stop: return "stop";
    case RunEnd::Abandoned: return "abandoned";
    case RunEnd::Limit: return "limit";
    }
    return "stop";
}

// One pass of the run into `record`; its error ends it there and is kept in the record.
int Pass(const OneRunRequest& request, NumberSource* numbers, RunRecord& record, RecordSink& sink,
         bool keepReports)
{
    RecordFrame frame(record);
    RecordReports reports(keepReports ? &record.reports : nullptr);
    Generator generator;
    RunEnvironment environment;
    environment.records = &sink;
    environment.frame = &frame;
    environment.generator = &generator;
    environment.manual = numbers;
    environment.reports = &reports;
    environment.decimalSeparator = &request.separator;
    const std::int64_t seconds = request.seed;
    environment.clock = [seconds] { return seconds; };
    environment.maxRequests = request.maxRequests;
    try {
        record.end = EndName(RunModel(request.parameters, environment).end);
    } catch (const Exception& error) {
        record.end = "error";
        record.error = ErrorBoxText(error.Message());
        return kExitRunError;
    } catch (const ManualFileError& error) {
        // The numbers could not be read on: the run ends there with what it worked out, as it
        // ends at an error of its own.
        record.end = "error";
        record.error = error.what();
        return kExitRunError;
    }
    return kExitOk;
}

// The run's thread, and the reading of numbers by hand, take a processor each; the workers
// the rest, at least one (threads beyond the processors only take turns with the run), and
// at most four, enough to keep up with a run by hand from a file.
unsigned StreamWorkers(const OneRunRequest& request)
{
    const unsigned most = std::min(OutputWorkers(), 4u);
    const unsigned others = request.manual ? 2 : 1;
    const auto processors = static_cast<unsigned>(ProcessorCount());
    return most == 0 ? 0 : std::clamp(processors > others ? processors - others : 1, 1u, most);
}

// The widths of the aligned text's columns, from a first pass that keeps no rows.
void MeasurePass(const OneRunRequest& request, NumberSource* numbers,
                 std::optional<ColumnWidths>& widths, OutBuffer& out)
{
    RunRecord record;
    record.seed = request.seed;
    RunRecords records;
    record.records = &records;
    RowStream stream(
        record, records, out, StreamWorkers(request),
        [&](const TableShape& shape, const RunRecords::Block& block, TextBuffer&) {
            widths->Measure(shape, block);
        },
        [&] { widths.emplace(record); });
    Pass(request, numbers, record, stream, false);
    const int firstRow = stream.Finish();
    if (!widths)
        widths.emplace(record);
    if (record.prepared)
        widths->Measure(records, firstRow, records.RowCount());
}

// A file that can be read again from its start: a regular file, not a pipe or a terminal.
bool ReadableAgain(const std::string& path)
{
    struct stat status {};
    return path != "-" && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// How a form's rows go out while the run goes: the text of a block of rows, and what goes
// before the first.
std::pair<RowStream::FormatBlock, RowStream::WriteHead> StreamedForm(OutputForm form,
                                                                     const RunRecord& record,
                                                                     const ColumnWidths* widths,
                                                                     OutBuffer& out)
{
    switch (form) {
    case OutputForm::Text:
        return {[widths](const TableShape& shape, const RunRecords::Block& block,
                         TextBuffer& text) { FormatTextRows(shape, block, *widths, text); },
                [&record, widths, &out] { WriteTextHead(record, *widths, out); }};
    case OutputForm::Csv:
        return {[](const TableShape& shape, const RunRecords::Block& block, TextBuffer& text) {
                    FormatCsvRows(shape, block, text);
                },
                [&record, &out] { out.Append(CsvHeader(record)); }};
    case OutputForm::Json:
        return {[](const TableShape& shape, const RunRecords::Block& block, TextBuffer& text) {
                    FormatJsonRows(shape, block, text);
                },
                [&record, &out] { WriteJsonHead(record, out); }};
    case OutputForm::Records: break;
    }
    return {FormatRecordRows, [&out] { out.Append(kRecordsHeader); }};
}

// What the stream has not written, from firstRow on (0: nothing, nor the head).
void WriteAfterTheRun(OutputForm form, const RunRecord& record, const ColumnWidths* widths,
                      int firstRow, OutBuffer& out)
{
    switch (form) {
    case OutputForm::Text: WriteText(record, *widths, out, firstRow); break;
    case OutputForm::Csv: WriteCsv(record, out, firstRow); break;
    case OutputForm::Json: WriteJson(record, out, firstRow); break;
    case OutputForm::Records: WriteRecords(record, out, firstRow); break;
    }
}

}  // namespace

void PrintError(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        std::fprintf(stderr, "smo-cli: %.*s\n", static_cast<int>(line.size()), line.data());
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

int Sent(OutBuffer& out)
{
    out.Flush();
    if (out.Ok())
        return kExitOk;
    PrintError("the output could not be written");
    return kExitRunError;
}

int RunOnce(const OneRunRequest& request)
{
    OutBuffer out(stdout);
    // Aligned text: the widths of a first pass, and the numbers by hand again for the second.
    NumberSource* numbers = request.manual;
    std::optional<KeptNumbers> kept;
    std::optional<ManualFile> again;
    std::optional<ColumnWidths> widths;
    if (request.form == OutputForm::Text) {
        const bool readAgain = numbers && ReadableAgain(*request.manualPath);
        if (numbers && !readAgain)
            numbers = &kept.emplace(*request.manual);
        MeasurePass(request, numbers, widths, out);
        if (kept) {
            kept->Replay();
        } else if (readAgain) {
            try {
                numbers = &again.emplace(*request.manualPath, &request.separator);
            } catch (const ManualFileError& error) {
                PrintError(error.what());
                return kExitRunError;
            }
        }
    }

    RunRecord record;
    record.seed = request.seed;
    RunRecords records;
    record.records = &records;
    auto [format, head] = StreamedForm(request.form, record, widths ? &*widths : nullptr, out);
    RowStream stream(record, records, out, StreamWorkers(request), std::move(format),
                     std::move(head));
    const int status = Pass(request, numbers, record, stream, true);
    WriteAfterTheRun(request.form, record, widths ? &*widths : nullptr, stream.Finish(), out);
    out.Flush();
    if (request.form == OutputForm::Csv || request.form == OutputForm::Records) {
        // The table alone goes to standard output; what the window shows besides it in boxes
        // goes to the error stream.
        for (const std::string& report : record.reports)
            PrintError(report);
        if (record.error)
            PrintError(*record.error);
    }
    if (Sent(out) != kExitOk)
        return kExitRunError;
    // Everything is written: the process ends here, and the system takes back the records of
    // a long run whole.
    std::fflush(nullptr);
    std::_Exit(status);
}
