// The command line of smo-cli: its options, their checks and their help, by CLI11.
#include "CommandLine.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string_view>
#include <utility>

#include <CLI/CLI.hpp>

#include "Cp1251.h"
#include "DecimalSeparator.h"
#include "Output.h"
#include "Threads.h"

namespace {

constexpr const char* kFormatText = "text";
constexpr const char* kFormatCsv = "csv";
constexpr const char* kFormatJson = "json";
constexpr const char* kFormatRecords = "records";

constexpr std::int64_t kMinReplications = 2;
constexpr std::int64_t kMaxReplications = 1000000;
constexpr int kMaxJobs = 1024;

// A text from the command line as the program holds texts: UTF-8, or else code page 1251.
std::string FieldText(const std::string& argument)
{
    return IsValidUtf8(argument) ? argument : Cp1251ToUtf8(argument);
}

// The help or the version text on standard output; a write that fails is told like that of
// any other output.
int PrintOutput(const std::string& text)
{
    OutBuffer out(stdout);
    out.Append(text);
    return Sent(out);
}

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

// CLI11 reads an integer beyond 64 bits as the nearest 64-bit bound; such a number is refused
// instead, naming the range. The text is read as CLI11 reads it (any base prefix); one that
// is no number at all is left to CLI11's conversion and its message.
CLI::Validator Within64Bits()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            errno = 0;
            char* end = nullptr;
            std::strtoll(text.c_str(), &end, 0);
            if (!text.empty() && end == text.c_str() + text.size() && errno == ERANGE)
                return "Value " + text + " not in range " +
                       std::to_string(std::numeric_limits<std::int64_t>::min()) + " to " +
                       std::to_string(std::numeric_limits<std::int64_t>::max());
            return {};
        },
        "");
}

// A count (of runs, threads, requests): plain decimal digits, as a script writes one; a blank,
// a sign or a base prefix is refused, where the conversion would take "010" for 8 and "0x10"
// for 16. Beyond the range, however many digits, the range is named. The text goes on with
// its leading zeros dropped, so that nothing reads it in another base.
CLI::Validator DecimalCount(std::int64_t lowest, std::int64_t highest)  // 0 <= lowest
{
    return CLI::Validator(
        [lowest, highest](std::string& text) -> std::string {
            if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
                return "'" + text + "' is not a count: plain decimal digits only";
            text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
            std::uint64_t value = 0;  // out of its range too where it passes 64 bits
            const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
            if (read.ec != std::errc() || value < static_cast<std::uint64_t>(lowest) ||
                value > static_cast<std::uint64_t>(highest))
                return "Value " + text + " not in range " + std::to_string(lowest) + " to " +
                       std::to_string(highest);
            return {};
        },
        "");
}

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

// What the options hold once read, those of replications in the job's own fields, and the
// options that others name.
struct OptionValues {
    std::optional<std::string> channels, totalTime, arrivalRate, serviceTime, serviceRate;
    std::optional<std::string> manualPath;
    std::optional<std::int64_t> seed;
    std::optional<std::string> separatorText;
    std::optional<std::int64_t> maxRequests;
    std::string format = kFormatText;
    std::optional<std::int64_t> replications;
    std::optional<int> jobs;
    ReplicationJob job;  // the sweeps, the precision, the transient and the law
    std::optional<std::string> warmUpText;
    std::optional<ChannelTarget> channelsFor;
    std::string sweepText, lawText, targetText;  // read into the job and channelsFor
    CLI::Option* manual = nullptr;
    CLI::Option* maxRequestsOption = nullptr;
};

// The five fields, the numbers by hand, the seed, the separator, the limit and the form.
void AddRunOptions(CLI::App& app, OptionValues& o)
{
    app.add_option("--channels", o.channels, "text of the channel count (default \"1\")");
    app.add_option("--time", o.totalTime, "text of the total time of service (default \"30\")");
    app.add_option("--arrival-rate", o.arrivalRate,
                   "text of the arrival rate (default \"0\" SEP \"5 \")");
    app.add_option("--service-time", o.serviceTime,
                   "ticks the fixed service time and gives its text (default \"0\" SEP \"5 \")");
    app.add_option("--service-rate", o.serviceRate,
                   "text of the service rate (default \"0\" SEP \"5 \")");
    o.manual =
        app.add_option("--manual", o.manualPath,
                       "numbers by hand, one line per press of OK; \"-\" for standard input");
    app.add_option("--seed", o.seed,
                   "calendar seconds that seed the generator (default: the clock)")
        ->check(Within64Bits());
    app.add_option("--separator", o.separatorText,
                   "the decimal separator (default: the one of LC_NUMERIC, as LC_ALL, "
                   "LC_NUMERIC and LANG choose it; the point under the C or POSIX locale)")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                if (text.size() != 1 || text[0] < 0x20 || text[0] >= 0x7F)
                    return "the separator must be one printable ASCII character, from '!' "
                           "to '~'";
                // Such a separator would make texts that read two ways ("0-5 " or "-5").
                if (std::string_view("0123456789Ee+- ").find(text[0]) != std::string_view::npos)
                    return "'" + text +
                           "' cannot be the separator: digits, E, e, +, - and the "
                           "blank are parts of numbers";
                return {};
            },
            "CHAR"));
    o.maxRequestsOption =
        app.add_option("--max-requests", o.maxRequests, "end the run after request N (N >= 1)")
            ->transform(DecimalCount(1, std::numeric_limits<std::int64_t>::max()));
    app.add_option("--format", o.format,
                   "text, csv, json or records: one line of typed numbers a request "
                   "(default text)")
        ->check(CLI::IsMember({kFormatText, kFormatCsv, kFormatJson, kFormatRecords}));
}

// Replications: numbers by hand cannot be replicated, and a request limit would leave the
// observed time of a run undefined.
void AddReplicationOptions(CLI::App& app, OptionValues& o)
{
    app.add_option("--replications", o.replications,
                   "K generated runs, run i seeded with mix(S + i), their statistics beside the "
                   "theory (K from 2 to 1000000)")
        ->transform(DecimalCount(kMinReplications, kMaxReplications))
        ->excludes(o.manual)
        ->excludes(o.maxRequestsOption);
    app.add_option("--jobs", o.jobs,
                   "threads for the replications, 1 to 1024 (default: the processors)")
        ->transform(DecimalCount(1, kMaxJobs));
    app.add_option_function<std::string>(
           "--sweep-channels",
           [&o](const std::string& text) { o.job.sweep = ParseChannelRange(text); },
           "replications for every channel count from A to B, with the same seeds")
        ->type_name("A:B")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                if (ParseChannelRange(text))
                    return {};
                return "'" + text + "' is not A:B with 1 <= A <= B <= 100";
            },
            ""));
    app.add_option_function<std::string>(
           "--precision", [&o](const std::string& text) { o.job.precision = OptionNumber(text); },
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
        ->excludes(o.manual)
        ->excludes(o.maxRequestsOption);
    app.add_option("--warm-up", o.warmUpText,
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
    app.add_flag("--transient", o.job.transient,
                 "the share of runs with all channels busy at 101 times from 0 to T, beside the "
                 "exact probability from the start");
}

// A laboratory text (a sweep, a law, a target) read by `parse`; its InputError's message,
// which names the part at fault, is CLI11's message after the option's name.
template <class Value, class Parse>
CLI::Validator LabText(std::optional<Value>& value, Parse parse)
{
    return CLI::Validator(
        [&value, parse](std::string& text) -> std::string {
            try {
                value = parse(text);
            } catch (const InputError& error) {
                return error.Message();
            }
            return {};
        },
        "");
}

// The queueing laboratory: any parameter swept, other service laws, the channels needed.
void AddLabOptions(CLI::App& app, OptionValues& o)
{
    app.add_option("--sweep", o.sweepText,
                   "replications for every point of one parameter (channels, "
                   "arrival-rate, service-rate, service-time or time) from A to B "
                   "by STEP, or in POINTS equal steps (default 11 points), with the "
                   "same seeds")
        ->type_name("PARAM=A:B[:STEP|#POINTS]")
        ->check(LabText(o.job.parameterSweep, [](const std::string& t) { return ParseSweep(t); }))
        ->excludes("--sweep-channels");
    app.add_option("--service-law", o.lawText,
                   "the service law of the replications: exp, fixed, uniform:A,B, erlang:K or "
                   "hyper:CV (same mean as the fields, uniform its own; fixed ticks the fixed "
                   "service time)")
        ->type_name("LAW")
        ->check(LabText(o.job.serviceLaw, [](const std::string& t) { return ParseServiceLaw(t); }));
    app.add_option("--channels-for", o.targetText,
                   "the fewest channels that meet a target such as 'P<=0.2' or 'A>=1.2', by the "
                   "formula, with the theory at N and N - 1; with --replications simulated at "
                   "both")
        ->type_name("TARGET")
        ->check(LabText(o.channelsFor, [](const std::string& t) { return ParseChannelTarget(t); }))
        ->excludes("--sweep")
        ->excludes("--sweep-channels")
        ->excludes(o.manual)
        ->excludes(o.maxRequestsOption);
}

// A usage error of CheckTogether, told as CLI11 tells its own.
bool Refuse(const std::string& message)
{
    PrintError(message + "\nRun with --help for more information.");
    return false;
}

// What the options ask for together: the options of replications need a job of replications,
// which --precision alone asks for; replications give their figures, not the rows of a run.
bool CheckTogether(const CLI::App& app, const OptionValues& o)
{
    const bool job = o.replications || o.job.precision;
    for (const char* name :
         {"--jobs", "--sweep-channels", "--warm-up", "--transient", "--sweep", "--service-law"}) {
        // With a channel target the law's mean enters the formula.
        const bool lawOfTarget = std::string_view(name) == "--service-law" && o.channelsFor;
        if (!job && !lawOfTarget && app.count(name) > 0)
            return Refuse(std::string(name) + " requires --replications");
    }
    auto lawIs = [&o](ServiceLawKind kind) {
        return o.job.serviceLaw && o.job.serviceLaw->kind == kind;
    };
    auto sweeps = [&o](SweepParameter parameter) {
        return o.job.parameterSweep && o.job.parameterSweep->parameter == parameter;
    };
    const struct {
        bool holds;
        const char* message;
    } conflicts[] = {
        {o.channelsFor && (o.format == kFormatCsv || o.format == kFormatRecords),
         "--channels-for is written as text or json"},
        {lawIs(ServiceLawKind::Exponential) &&
             (o.serviceTime || sweeps(SweepParameter::ServiceTime)),
         "--service-law exp draws random service times: not with a fixed service time"},
        {lawIs(ServiceLawKind::Fixed) && sweeps(SweepParameter::ServiceRate),
         "--service-law fixed has a fixed service time: not with a sweep of the service rate"},
        {job && o.format == kFormatRecords,
         "--format records is the rows of one run: replications are written as text, csv or "
         "json"},
    };
    for (const auto& conflict : conflicts)
        if (conflict.holds)
            return Refuse(conflict.message);
    return true;
}

CommandLine LineOf(const OptionValues& o)
{
    CommandLine line;
    // The separator given, or that of the user's regional settings by the rule the window follows
    // too; where none are chosen (the C or POSIX locale) it is the point, which scripts read.
    const char separator =
        o.separatorText ? (*o.separatorText)[0] : UserDecimalSeparator(SeparatorUser::CommandLine);
    line.separator = separator;
    const std::string defaultRate = std::string("0") + separator + "5 ";

    RunParameters& parameters = line.parameters;
    parameters.numberOfChannel = o.channels ? FieldText(*o.channels) : "1";
    parameters.totalTimeOfService = o.totalTime ? FieldText(*o.totalTime) : "30";
    parameters.lambdaOfComing = o.arrivalRate ? FieldText(*o.arrivalRate) : defaultRate;
    parameters.ted = o.serviceTime.has_value() ||
                     (o.job.serviceLaw && o.job.serviceLaw->kind == ServiceLawKind::Fixed);
    parameters.timeOfServicingEachDemand = o.serviceTime ? FieldText(*o.serviceTime) : defaultRate;
    parameters.lambdaOfServicing = o.serviceRate ? FieldText(*o.serviceRate) : defaultRate;
    parameters.manualRndNumbers = o.manualPath.has_value();

    line.seed = o.seed;
    line.maxRequests = o.maxRequests;
    line.manualPath = o.manualPath;
    line.form = o.format == kFormatCsv       ? OutputForm::Csv
                : o.format == kFormatJson    ? OutputForm::Json
                : o.format == kFormatRecords ? OutputForm::Records
                                             : OutputForm::Text;
    if (o.replications || o.job.precision) {
        ReplicationRequest& request = line.replications.emplace();
        request.job = o.job;
        request.job.replications = o.replications ? *o.replications : kPrecisionRuns;
        request.job.jobs = o.jobs ? *o.jobs : ProcessorCount();
        if (o.warmUpText && *o.warmUpText != "auto")
            request.job.warmUp = OptionNumber(*o.warmUpText);
        request.warmUpText = o.warmUpText;
    }
    if (o.channelsFor) {
        ChannelsForRequest& request = line.channelsFor.emplace();
        request.target = *o.channelsFor;
        request.serviceLaw = o.job.serviceLaw;
        request.replications = std::exchange(line.replications, std::nullopt);
    }
    return line;
}

}  // namespace

std::variant<CommandLine, int> ParseCommandLine(int argc, char** argv)
{
    CLI::App app{
        "One run of the queueing system with refusals, as the start button of the "
        "parameters window and one showing of the results window do it; or, with "
        "--replications, many generated runs with their statistics beside the theory.",
        "smo-cli"};
    app.set_version_flag("--version", std::string("smo-cli ") + SMO_VERSION,
                         "print the version and exit");
    OptionValues values;
    AddRunOptions(app, values);
    AddReplicationOptions(app, values);
    AddLabOptions(app, values);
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
    if (!CheckTogether(app, values))
        return kExitRefused;
    return LineOf(values);
}
