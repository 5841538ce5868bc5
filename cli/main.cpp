// smo-cli: one run of the model from the command line, exactly as the start button and one
// showing of the results window do it, printed as aligned text, CSV or one JSON object.
#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <sys/mman.h>

#include <CLI/CLI.hpp>

#include "Cp1251.h"
#include "CsvStream.h"
#include "DecimalSeparator.h"
#include "Errors.h"
#include "ManualFile.h"
#include "NumberText.h"
#include "Output.h"
#include "ParameterCheck.h"
#include "Random.h"
#include "Run.h"
#include "TableStore.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitRunError = 1;
constexpr int kExitRefused = 2;  // a refusal by the checks, or a usage error

// Enough to keep up with a run by hand from a file, leaving processors to the run itself and
// to the reading of its numbers.
constexpr unsigned kMaxStreamWorkers = 4;

constexpr const char* kFormatText = "text";
constexpr const char* kFormatCsv = "csv";
constexpr const char* kFormatJson = "json";

// The decimal separator of the user's regional settings, by the rule the window follows too;
// where none are chosen (the C or POSIX locale) it is the point, which scripts read.
char LocaleDecimalSeparator()
{
    return UserDecimalSeparator(SeparatorUser::CommandLine);
}

// The table's large blocks on large pages, where the system gives them on request: a long run
// then faults in its table a few hundred times instead of tens of thousands. Only advice: a
// system that refuses it serves the block with small pages.
void AdviseLargePages(void* block, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    madvise(block, bytes, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

// A text from the command line as the program holds texts: UTF-8, or else code page 1251.
std::string FieldText(const std::string& argument)
{
    return IsValidUtf8(argument) ? argument : Cp1251ToUtf8(argument);
}

// The frame of the results window, kept in the record instead of shown.
class RecordFrame : public RunFrame {
public:
    RecordFrame(RunRecord& record, TableStore& table) : record_(record), table_(table) {}

    void EchoChannelCount(const std::string& text) override { record_.channels = text; }
    void EchoTotalTime(const std::string& text) override { record_.time = text; }
    void PrepareTable(int channelCount, bool randomService) override
    {
        table_.Clear();
        record_.prepared = true;
        record_.channelCount = channelCount;
        record_.randomService = randomService;
    }
    void FinishRun(int served, int refused) override
    {
        record_.served = IntToStr(served);
        record_.refused = IntToStr(refused);
    }

private:
    RunRecord& record_;
    TableStore& table_;
};

// The logarithm's reports, kept in order; the run goes on after each.
class RecordReports : public ReportSink {
public:
    explicit RecordReports(std::vector<std::string>& reports) : reports_(reports) {}
    void Report(const std::string& text) override { reports_.push_back(text); }

private:
    std::vector<std::string>& reports_;
};

const char* EndName(RunEnd end)
{
    switch (end) {
    case RunEnd::Stop:
        return "stop";
    case RunEnd::Abandoned:
        return "abandoned";
    case RunEnd::Limit:
        return "limit";
    }
    return "stop";
}

void PrintLines(const std::vector<std::string>& lines, std::FILE* to)
{
    for (const std::string& line : lines)
        std::fprintf(to, "%s\n", line.c_str());
}

int RunCommandLine(int argc, char** argv)
{
    CLI::App app{"One run of the queueing system with refusals, as the start button of the "
                 "parameters window and one showing of the results window do it.",
                 "smo-cli"};
    std::optional<std::string> channels, totalTime, arrivalRate, serviceTime, serviceRate;
    std::optional<std::string> manualPath;
    std::optional<std::int64_t> seed;
    std::optional<std::string> separatorText;
    std::optional<std::int64_t> maxRequests;
    std::string format = kFormatText;

    app.add_option("--channels", channels, "text of the channel count (default \"1\")");
    app.add_option("--time", totalTime, "text of the total time of service (default \"30\")");
    app.add_option("--arrival-rate", arrivalRate,
                   "text of the arrival rate (default \"0\" SEP \"5 \")");
    app.add_option("--service-time", serviceTime,
                   "ticks the fixed service time and gives its text (default \"0\" SEP \"5 \")");
    app.add_option("--service-rate", serviceRate,
                   "text of the service rate (default \"0\" SEP \"5 \")");
    app.add_option("--manual", manualPath,
                   "numbers by hand, one line per press of OK; \"-\" for standard input");
    app.add_option("--seed", seed, "calendar seconds that seed the generator (default: the clock)");
    app.add_option("--separator", separatorText,
                   "the decimal separator (default: the one of LC_NUMERIC, as LC_ALL, "
                   "LC_NUMERIC and LANG choose it; the point under the C or POSIX locale)")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                if (text.size() == 1 && text[0] >= 0x20 && text[0] < 0x7F)
                    return {};
                return "the separator must be one ASCII character";
            },
            "CHAR"));
    app.add_option("--max-requests", maxRequests, "end the run after request N (N >= 1)")
        ->check(CLI::Range(std::int64_t{1}, std::numeric_limits<std::int64_t>::max()));
    app.add_option("--format", format, "text, csv or json (default text)")
        ->check(CLI::IsMember({kFormatText, kFormatCsv, kFormatJson}));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == static_cast<int>(CLI::ExitCodes::Success) ? kExitOk : kExitRefused;
    }

    const char separator = separatorText ? (*separatorText)[0] : LocaleDecimalSeparator();
    const std::string defaultRate = std::string("0") + separator + "5 ";

    RunParameters parameters;
    parameters.numberOfChannel = channels ? FieldText(*channels) : "1";
    parameters.totalTimeOfService = totalTime ? FieldText(*totalTime) : "30";
    parameters.lambdaOfComing = arrivalRate ? FieldText(*arrivalRate) : defaultRate;
    parameters.ted = serviceTime.has_value();
    parameters.timeOfServicingEachDemand = serviceTime ? FieldText(*serviceTime) : defaultRate;
    parameters.lambdaOfServicing = serviceRate ? FieldText(*serviceRate) : defaultRate;
    parameters.manualRndNumbers = manualPath.has_value();

    std::optional<ManualFile> manual;
    if (manualPath) {
        try {
            manual.emplace(*manualPath, &separator);
        } catch (const ManualFileError& error) {
            std::fprintf(stderr, "smo-cli: %s\n", error.what());
            return kExitRefused;
        }
    }

    if (const std::optional<std::string> refusal = CheckParameters(parameters, separator)) {
        std::fprintf(stderr, "%s\n", refusal->c_str());
        return kExitRefused;
    }

    RunRecord record;
    record.seed = seed ? *seed : CalendarSeconds();
    TableStore table(AdviseLargePages);
    record.table = &table;
    RecordFrame frame(record, table);
    RecordReports reports(record.reports);
    Generator generator;

    RunEnvironment environment;
    environment.table = &table;
    environment.frame = &frame;
    environment.generator = &generator;
    environment.manual = manual ? &*manual : nullptr;
    environment.reports = &reports;
    environment.decimalSeparator = &separator;
    const std::int64_t seconds = record.seed;
    environment.clock = [seconds] { return seconds; };
    environment.maxRequests = maxRequests;

    // The CSV of a long run goes out while the run goes; the other forms need the whole table.
    OutBuffer out(stdout);
    std::optional<CsvStream> csv;
    if (format == kFormatCsv)
        csv.emplace(record, table, out, std::min(OutputWorkers(), kMaxStreamWorkers));

    int status = kExitOk;
    try {
        record.end = EndName(RunModel(parameters, environment).end);
    } catch (const Exception& error) {
        record.end = "error";
        record.error = ErrorBoxText(error.Message());
        status = kExitRunError;
    } catch (const ManualFileError& error) {
        std::fprintf(stderr, "smo-cli: %s\n", error.what());
        return kExitRunError;
    }

    if (csv) {
        csv->Finish();
    } else if (format == kFormatJson) {
        WriteJson(record, out);
    } else {
        WriteText(record, out);
    }
    out.Flush();
    const bool written = out.Ok();
    if (format == kFormatCsv) {
        // The table alone goes to standard output; what the window shows besides it in boxes
        // goes to the error stream.
        PrintLines(record.reports, stderr);
        if (record.error)
            std::fprintf(stderr, "%s\n", record.error->c_str());
    }
    if (!written) {
        std::fprintf(stderr, "smo-cli: the output could not be written\n");
        return kExitRunError;
    }
    // Everything is written: the process ends here, and the system takes back the table of a
    // long run whole, where freeing its cells chunk by chunk would take longer than printing
    // them.
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return RunCommandLine(argc, argv);
    } catch (const std::exception& error) {
        // Out of memory and the like: told on the error stream, never taken for success.
        std::fprintf(stderr, "smo-cli: %s\n", error.what());
        return kExitRunError;
    }
}
