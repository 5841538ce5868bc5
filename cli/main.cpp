// smo-cli: one run of the model from the command line, exactly as the start button and one
// showing of the results window do it, printed as aligned text, CSV or one JSON object; or
// replications of it with statistics beside the theory.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "Cp1251.h"
#include "DecimalSeparator.h"
#include "Errors.h"
#include "ManualFile.h"
#include "NumberText.h"
#include "Output.h"
#include "ParameterCheck.h"
#include "Random.h"
#include "Records.h"
#include "ReplicationOutput.h"
#include "Replications.h"
#include "Threads.h"
#include "RowStream.h"
#include "Run.h"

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

// A text from the command line as the program holds texts: UTF-8, or else code page 1251.
std::string FieldText(const std::string& argument)
{
    return IsValidUtf8(argument) ? argument : Cp1251ToUtf8(argument);
}

// The frame of the results window, kept in the record instead of shown.
class RecordFrame : public RunFrame {
public:
    explicit RecordFrame(RunRecord& record) : record_(record) {}

    void EchoChannelCount(const std::string& text) override { record_.channels = text; }
    void EchoTotalTime(const std::string& text) override { record_.time = text; }
    void PrepareTable(int channelCount, bool randomService) override
    {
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

// Every line on the error stream names the program, so that a script's log tells whose it is.
void PrintError(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        std::fprintf(stderr, "smo-cli: %.*s\n", static_cast<int>(line.size()), line.data());
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

void PrintErrors(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        PrintError(line);
}

// The help or the version text on standard output; a write that fails is told like that of
// any other output.
int PrintOutput(const std::string& text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        PrintError("the output could not be written");
        return kExitRunError;
    }
    return kExitOk;
}

// CLI11 reads an integer beyond 64 bits as the nearest 64-bit bound; such a number is refused
// instead, naming the option's range from lowest on. The text is read as CLI11 reads it (any
// base prefix); one that is no number at all is left to CLI11's conversion and its message.
CLI::Validator Within64Bits(std::int64_t lowest = std::numeric_limits<std::int64_t>::min())
{
    return CLI::Validator(
        [lowest](std::string& text) -> std::string {
            errno = 0;
            char* end = nullptr;
            std::strtoll(text.c_str(), &end, 0);
            if (!text.empty() && end == text.c_str() + text.size() && errno == ERANGE)
                return "Value " + text + " not in range " + std::to_string(lowest) + " to " +
                       std::to_string(std::numeric_limits<std::int64_t>::max());
            return {};
        },
        "");
}

// A standard stream that the caller closed: the next file the program opens would take its
// number, and the output would go into that file, or the input come from it.
bool IsClosed(int descriptor) { return fcntl(descriptor, F_GETFD) == -1 && errno == EBADF; }

// Replications as the command line asks for them.
struct ReplicationRequest {
    std::int64_t replications = 0;
    int jobs = 1;
    std::optional<ChannelRange> sweep;
    std::optional<double> warmUp;  // absent: automatic
    std::optional<double> precision;
    bool transient = false;
};

// A number of the options of replications, in the C locale's form ("0.5", "6", "1e-3"); the
// whole text, and finite.
std::optional<double> OptionNumber(const std::string& text)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    if (end != begin + text.size() || errno == ERANGE || !std::isfinite(value))
        return std::nullopt;
    return value;
}

constexpr std::int64_t kMinReplications = 2;
constexpr std::int64_t kMaxReplications = 1000000;
constexpr int kMaxJobs = 1024;

// "A:B" with 1 <= A <= B <= 100, in decimal digits.
std::optional<ChannelRange> ParseChannelRange(std::string_view text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    auto number = [](std::string_view digits) -> std::optional<int> {
        if (digits.empty() || digits.size() > 3 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        return std::stoi(std::string(digits));
    };
    const std::optional<int> first = number(text.substr(0, colon));
    const std::optional<int> last = number(text.substr(colon + 1));
    if (!first || !last || *first < 1 || *first > *last || *last > kMaxChannels)
        return std::nullopt;
    return ChannelRange{*first, *last};
}

// The job's output goes out once it is done, but the CSV lines of each channel count as soon
// as that count is done. A run's error ends the job with it (exit 1).
int RunReplicationJob(const RunParameters& parameters, char separator, std::int64_t seed,
                      const ReplicationRequest& request, const std::string& format)
{
    ReplicationJob job;
    job.parameters = parameters;
    job.decimalSeparator = separator;
    job.firstSeed = seed;
    job.replications = request.replications;
    job.jobs = request.jobs;
    job.sweep = request.sweep;
    job.warmUp = request.warmUp;
    job.precision = request.precision;
    job.transient = request.transient;

    OutBuffer out(stdout);
    ReplicationControl control;
    if (format == kFormatCsv) {
        // The captions only once the texts have converted and the first count is done.
        control.finished = [&, header = true](const ReplicationSummary& summary,
                                              std::span<const RunFigures> runs) mutable {
            if (std::exchange(header, false))
                WriteReplicationCsvHeader(out);
            WriteReplicationCsvRuns(summary.channels, job.firstSeed, runs, out);
        };
    }
    ReplicationOutcome outcome;
    try {
        outcome = RunReplications(job, control);
    } catch (const Exception& error) {
        PrintError(ErrorBoxText(error.Message()));
        return kExitRunError;
    }
    ReplicationHeading heading;
    heading.seed = seed;
    heading.replications = request.replications;
    heading.precision = request.precision;
    heading.jobs = request.jobs;
    heading.separator = separator;
    heading.settings = outcome.settings;
    if (format == kFormatJson)
        WriteReplicationJson(heading, outcome.summaries, out);
    else if (format == kFormatText)
        WriteReplicationText(heading, outcome.summaries, out);
    out.Flush();
    if (!out.Ok()) {
        PrintError("the output could not be written");
        return kExitRunError;
    }
    return kExitOk;
}

int RunCommandLine(int argc, char** argv, bool inputClosed)
{
    CLI::App app{"One run of the queueing system with refusals, as the start button of the "
                 "parameters window and one showing of the results window do it; or, with "
                 "--replications, many generated runs with their statistics beside the theory.",
                 "smo-cli"};
    app.set_version_flag("--version", std::string("smo-cli ") + SMO_VERSION,
                         "print the version and exit");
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
    CLI::Option* manualOption = app.add_option("--manual", manualPath,
                   "numbers by hand, one line per press of OK; \"-\" for standard input");
    app.add_option("--seed", seed, "calendar seconds that seed the generator (default: the clock)")
        ->check(Within64Bits());
    app.add_option("--separator", separatorText,
                   "the decimal separator (default: the one of LC_NUMERIC, as LC_ALL, "
                   "LC_NUMERIC and LANG choose it; the point under the C or POSIX locale)")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                if (text.size() != 1 || text[0] < 0x20 || text[0] >= 0x7F)
                    return "the separator must be one ASCII character";
                // Such a separator would make texts that read two ways ("0-5 " or "-5").
                if (std::string_view("0123456789Ee+- ").find(text[0]) != std::string_view::npos)
                    return "'" + text + "' cannot be the separator: digits, E, e, +, - and the "
                           "blank are parts of numbers";
                return {};
            },
            "CHAR"));
    CLI::Option* maxRequestsOption =
        app.add_option("--max-requests", maxRequests, "end the run after request N (N >= 1)")
        ->check(Within64Bits(1))
        ->check(CLI::Range(std::int64_t{1}, std::numeric_limits<std::int64_t>::max()));
    app.add_option("--format", format, "text, csv or json (default text)")
        ->check(CLI::IsMember({kFormatText, kFormatCsv, kFormatJson}));

    // Replications: numbers by hand cannot be replicated, and a request limit would leave the
    // observed time of a run undefined.
    std::optional<std::int64_t> replications;
    std::optional<int> jobs;
    std::optional<ChannelRange> sweep;
    app.add_option("--replications", replications,
                   "K generated runs, run i seeded with mix(S + i), their statistics beside the "
                   "theory (K from 2 to 1000000)")
        ->check(Within64Bits(kMinReplications))
        ->check(CLI::Range(kMinReplications, kMaxReplications))
        ->excludes(manualOption)
        ->excludes(maxRequestsOption);
    app.add_option("--jobs", jobs,
                   "threads for the replications, 1 to 1024 (default: the processors)")
        ->check(CLI::Range(1, kMaxJobs));
    app.add_option_function<std::string>(
           "--sweep-channels", [&sweep](const std::string& text) { sweep = ParseChannelRange(text); },
           "replications for every channel count from A to B, with the same seeds")
        ->type_name("A:B")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                if (ParseChannelRange(text))
                    return {};
                return "'" + text + "' is not A:B with 1 <= A <= B <= 100";
            },
            ""));
    std::optional<std::string> warmUpText;
    std::optional<double> precision;
    bool transient = false;
    CLI::Option* precisionOption =
        app.add_option_function<std::string>(
               "--precision",
               [&precision](const std::string& text) { precision = OptionNumber(text); },
               "runs in rounds of 100 until the 95 % interval of the refusal probability has a "
               "half-width of at most H, 0 < H < 1; --replications is then the most runs "
               "(default 100000)")
            ->type_name("H")
            ->check(CLI::Validator(
                [](std::string& text) -> std::string {
                    const std::optional<double> value = OptionNumber(text);
                    if (value && *value > 0 && *value < 1)
                        return {};
                    return "the precision '" + text + "' is not a number above 0 and below 1";
                },
                ""))
            ->excludes(manualOption)
            ->excludes(maxRequestsOption);
    app.add_option("--warm-up", warmUpText,
                   "W: each run is observed from this time on, 0 <= W < T; auto (default): 3 "
                   "mean service times, at most T / 2")
        ->type_name("W|auto")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                if (text == "auto")
                    return {};
                const std::optional<double> value = OptionNumber(text);
                if (value && *value >= 0)
                    return {};
                return "the warm-up '" + text + "' is not auto nor a number of at least 0";
            },
            ""));
    app.add_flag("--transient", transient,
                 "the share of runs with all channels busy at 101 times from 0 to T, beside the "
                 "exact probability from the start");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        std::ostringstream output;
        std::ostringstream errors;
        const int status = app.exit(error, output, errors);
        PrintError(errors.str());
        if (status != static_cast<int>(CLI::ExitCodes::Success))
            return kExitRefused;
        return PrintOutput(output.str());
    }

    // The options of replications need a job of replications, which --precision alone asks for.
    if (!replications && !precisionOption->count()) {
        for (const char* name : {"--jobs", "--sweep-channels", "--warm-up", "--transient"}) {
            if (app.count(name) > 0) {
                PrintError(std::string(name) + " requires --replications\n"
                           "Run with --help for more information.");
                return kExitRefused;
            }
        }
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

    if (manualPath && *manualPath == "-" && inputClosed) {
        PrintError("standard input is closed: --manual - has no numbers to read");
        return kExitRefused;
    }
    std::optional<ManualFile> manual;
    if (manualPath) {
        try {
            manual.emplace(*manualPath, &separator);
        } catch (const ManualFileError& error) {
            std::fprintf(stderr, "smo-cli: %s\n", error.what());
            return kExitRefused;
        }
    }

    // With a sweep the channel field is not read: its check passes on the sweep's first count.
    if (sweep)
        parameters.numberOfChannel = IntToStr(sweep->first);
    if (const std::optional<std::string> refusal = CheckParameters(parameters, separator)) {
        PrintError(*refusal);
        return kExitRefused;
    }

    if (replications || precision) {
        ReplicationRequest request;
        request.replications = replications ? *replications : kPrecisionRuns;
        request.jobs = jobs ? *jobs : ProcessorCount();
        request.sweep = sweep;
        request.precision = precision;
        request.transient = transient;
        if (warmUpText && *warmUpText != "auto") {
            request.warmUp = OptionNumber(*warmUpText);
            // W < T once T converts; a T that does not convert ends the job with its error.
            try {
                const double totalTime = StrToFloat(parameters.totalTimeOfService, separator);
                if (!(*request.warmUp < totalTime)) {
                    PrintError("the warm-up " + *warmUpText + " is not below the total time " +
                               FloatToStr(totalTime, separator));
                    return kExitRefused;
                }
            } catch (const Exception&) {
            }
        }
        return RunReplicationJob(parameters, separator, seed ? *seed : CalendarSeconds(), request,
                                 format);
    }

    RunRecord record;
    record.seed = seed ? *seed : CalendarSeconds();
    RunRecords records;
    record.records = &records;
    RecordFrame frame(record);
    RecordReports reports(record.reports);
    Generator generator;

    RunEnvironment environment;
    environment.records = &records;
    environment.frame = &frame;
    environment.generator = &generator;
    environment.manual = manual ? &*manual : nullptr;
    environment.reports = &reports;
    environment.decimalSeparator = &separator;
    const std::int64_t seconds = record.seed;
    environment.clock = [seconds] { return seconds; };
    environment.maxRequests = maxRequests;

    // The rows of CSV and JSON go out while the run goes; aligned text needs every row for the
    // widths of its columns.
    OutBuffer out(stdout);
    std::optional<RowStream> stream;
    const unsigned streamWorkers = std::min(OutputWorkers(), kMaxStreamWorkers);
    if (format == kFormatCsv)
        stream.emplace(record, records, out, streamWorkers,
                       [](const TableShape& shape, const RunRecords::Block& block,
                          TextBuffer& text) { FormatCsvRows(shape, block, text); },
                       [&] { out.Append(CsvHeader(record)); });
    else if (format == kFormatJson)
        stream.emplace(record, records, out, streamWorkers,
                       [](const TableShape& shape, const RunRecords::Block& block,
                          TextBuffer& text) { FormatJsonRows(shape, block, text); },
                       [&] { WriteJsonHead(record, out); });
    if (stream)
        environment.records = &*stream;

    int status = kExitOk;
    try {
        record.end = EndName(RunModel(parameters, environment).end);
    } catch (const Exception& error) {
        record.end = "error";
        record.error = ErrorBoxText(error.Message());
        status = kExitRunError;
    } catch (const ManualFileError& error) {
        // The numbers could not be read on: the run ends there with what it worked out, as it
        // ends at an error of its own.
        record.end = "error";
        record.error = error.what();
        status = kExitRunError;
    }

    if (format == kFormatCsv) {
        WriteCsv(record, out, stream->Finish());
    } else if (format == kFormatJson) {
        if (const int firstRow = stream->Finish(); firstRow > 0)
            WriteJsonTail(record, out, firstRow);
        else
            WriteJson(record, out);
    } else {
        WriteText(record, out);
    }
    out.Flush();
    const bool written = out.Ok();
    if (format == kFormatCsv) {
        // The table alone goes to standard output; what the window shows besides it in boxes
        // goes to the error stream.
        PrintErrors(record.reports);
        if (record.error)
            PrintError(*record.error);
    }
    if (!written) {
        std::fprintf(stderr, "smo-cli: the output could not be written\n");
        return kExitRunError;
    }
    // Everything is written: the process ends here, and the system takes back the records of
    // a long run whole.
    std::fflush(nullptr);
    std::_Exit(status);
}

// The threads of smo-cli format rows, read lines and make runs, none of them deep: a stack of
// 1 MiB each instead of the system's 8 keeps them from taking up a small address space
// (ulimit -v) that the table needs.
void UseSmallThreadStacks()
{
    constexpr std::size_t kThreadStackBytes = std::size_t{1} << 20;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return;
    if (pthread_attr_setstacksize(&attributes, kThreadStackBytes) == 0)
        pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
}

}  // namespace

int main(int argc, char** argv)
{
    UseSmallThreadStacks();
    // Before anything opens a file, which would take the number of a closed stream.
    const bool inputClosed = IsClosed(STDIN_FILENO);
    if (IsClosed(STDOUT_FILENO)) {
        PrintError("standard output is closed: the results have nowhere to go");
        return kExitRefused;
    }
    try {
        return RunCommandLine(argc, argv, inputClosed);
    } catch (const std::exception& error) {
        // Out of memory and the like: told on the error stream, never taken for success.
        std::fprintf(stderr, "smo-cli: %s\n", error.what());
        return kExitRunError;
    }
}
