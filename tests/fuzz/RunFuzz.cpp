// A whole run on parameter texts and numbers by hand taken from the fuzz bytes, under any
// separator smo-cli takes, a 64-bit seed and a request limit of up to 10 000: never a crash; a
// refusal with one of the checks' messages, an error of the family with its message, or an end
// whose counts add up to the requests in the table (the rows less the stop row after a normal
// end); every cell a text that the conversions make (or one of the table's words), every report
// one of the logarithm's; and every echo, cell, count, report, error and end the same as the
// plain reference's working of the run.
#include <cstdint>
#include <cstring>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Check.h"
#include "ReferenceRun.h"
#include "Errors.h"
#include "NumberText.h"
#include "ParameterCheck.h"
#include "Random.h"
#include "Records.h"
#include "Run.h"
#include "RunParameters.h"
#include "RunTable.h"

namespace {

using fuzzcheck::Printable;

// The frame of the results window, kept instead of shown.
struct Frame : RunFrame {
    std::optional<std::string> channels, time;
    bool prepared = false;
    std::optional<int> served, refused;
    void EchoChannelCount(const std::string& text) override { channels = text; }
    void EchoTotalTime(const std::string& text) override { time = text; }
    void PrepareTable(int, bool) override { prepared = true; }
    void FinishRun(int s, int r) override
    {
        served = s;
        refused = r;
    }
};

struct Reports : ReportSink {
    std::vector<std::string> texts;
    void Report(const std::string& text) override { texts.push_back(text); }
};

// The lines after the parameters, one per press of OK: converted at the draw with the separator
// in force, an empty one handing over "1", the end of them closing the dialog.
struct Lines : NumberSource {
    std::vector<std::string> lines;
    std::size_t next = 0;
    const char* separator = nullptr;
    void BeginRun() override {}
    GivenNumber Draw(bool) override
    {
        if (next >= lines.size())
            return std::nullopt;
        const std::string& line = lines[next++];
        return StrToFloat(line.empty() ? "1" : line, *separator);
    }
};

// A cell text: a word of the table, or a number text that the conversions give back as it is
// (FormatFloat's four decimals, FloatToStr's general form, IntToStr's digits).
bool IsCellText(std::string_view text, char separator)
{
    static const std::set<std::string_view> kWords = {kFreeWord, kBusyWord, kStopWord, kMark,
                                                      kNoMark,   "INF",     "-INF",    "NAN"};
    if (text.empty() || kWords.count(text) != 0)
        return true;
    double value = 0;
    try {
        value = StrToFloat(text, separator);
    } catch (const EOverflow&) {
        // Fifteen digits of the largest doubles round up beyond them.
        const std::string sep = separator == '.' ? "\\." : std::string(1, separator);
        return std::regex_match(std::string(text), std::regex("-?1" + sep + "[0-9]+E308"));
    } catch (const Exception&) {
        return false;
    }
    return text == FormatFloat(value, separator) || text == FloatToStr(value, separator);
}

// "'TEXT' is not a valid ... value" for one of the texts the run was given.
bool IsConversionMessage(const std::string& message, const std::vector<std::string>& texts)
{
    for (const char* kind : {"integer", "floating point"})
        for (const std::string& text : texts)
            if (message == "'" + text + "' is not a valid " + kind + " value")
                return true;
    return false;
}

// Every decimal separator smo-cli takes: printable ASCII, but no digit, E, e, +, - or blank;
// the comma and the point first.
const std::string& Separators()
{
    static const std::string separators = [] {
        std::string all = ",.";
        for (char c = 0x20; c < 0x7F; ++c)
            if (c != ',' && c != '.' &&
                std::string_view("0123456789Ee+- ").find(c) == std::string_view::npos)
                all += c;
        return all;
    }();
    return separators;
}

std::string Optional(const std::optional<std::string>& text)
{
    return text ? "'" + Printable(*text) + "'" : "none";
}

// The model's run against the reference's: the first difference, or nothing.
std::optional<std::string> Difference(const reference::RunResult& expected,
                                      const RunRecords& records, const Frame& frame,
                                      const Reports& reports, const std::string& end,
                                      const std::string& error)
{
    if (frame.channels != expected.channelsEcho || frame.time != expected.timeEcho)
        return "echoes " + Optional(frame.channels) + " " + Optional(frame.time) + ", expected " +
               Optional(expected.channelsEcho) + " " + Optional(expected.timeEcho);
    if (end != expected.end || error != expected.error)
        return "end " + end + " '" + Printable(error) + "', expected " + expected.end + " '" +
               Printable(expected.error) + "'";
    if (reports.texts != expected.reports)
        return std::to_string(reports.texts.size()) + " reports, expected " +
               std::to_string(expected.reports.size());
    if (frame.prepared != expected.prepared)
        return std::string("table prepared: ") + (frame.prepared ? "yes" : "no");
    if (!frame.prepared)
        return std::nullopt;
    if (records.ColumnCount() != expected.columns)
        return std::to_string(records.ColumnCount()) + " columns, expected " +
               std::to_string(expected.columns);
    if (records.RowCount() != int(expected.rows.size()))
        return std::to_string(records.RowCount()) + " rows, expected " +
               std::to_string(expected.rows.size());
    if (expected.end != "error") {
        const std::optional<int> served = expected.served, refused = expected.refused;
        if (frame.served != served || frame.refused != refused)
            return "counts " + std::to_string(frame.served.value_or(-1)) + " " +
                   std::to_string(frame.refused.value_or(-1)) + ", expected " +
                   std::to_string(expected.served) + " " + std::to_string(expected.refused);
    }
    CellBuffer buffer;
    for (int r = 0; r < records.RowCount(); ++r)
        for (int c = 0; c < records.ColumnCount(); ++c) {
            const std::string_view text = records.Cell(c, r, buffer);
            const std::string& wanted = expected.rows[std::size_t(r)][std::size_t(c)];
            if (text != wanted)
                return "cell (" + std::to_string(c) + ", " + std::to_string(r) + ") '" +
                       Printable(text) + "', expected '" + Printable(wanted) + "'";
        }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Byte 0: bit 1 a fixed service time, bit 2 numbers by hand. Byte 1: the separator, one of
    // Separators(). Bytes 2 and 3: the request limit less one, modulo 10 000. Bytes 4 to 11: the
    // seed's seconds. Then, split at LF: the texts of the channel count, the time, the arrival
    // rate, the service time and the service rate, and the lines of numbers by hand.
    constexpr std::size_t kHead = 12;
    if (size < kHead)
        return 0;
    const char separator = Separators()[data[1] % Separators().size()];
    RunParameters parameters;
    parameters.ted = (data[0] & 2) != 0;
    parameters.manualRndNumbers = (data[0] & 4) != 0;
    const int maxRequests = 1 + (data[2] | data[3] << 8) % 10000;
    std::int64_t seed = 0;
    std::memcpy(&seed, data + 4, sizeof seed);

    std::vector<std::string> fields;
    const std::string_view rest(reinterpret_cast<const char*>(data) + kHead, size - kHead);
    for (std::size_t at = 0; at <= rest.size();) {
        const std::size_t end = std::min(rest.find('\n', at), rest.size());
        fields.emplace_back(rest.substr(at, end - at));
        at = end + 1;
    }
    const std::string defaultRate = std::string("0") + separator + "5 ";
    auto field = [&](std::size_t i, const std::string& otherwise) {
        return i < fields.size() ? fields[i] : otherwise;
    };
    parameters.numberOfChannel = field(0, "1");
    parameters.totalTimeOfService = field(1, "30");
    parameters.lambdaOfComing = field(2, defaultRate);
    parameters.timeOfServicingEachDemand = field(3, defaultRate);
    parameters.lambdaOfServicing = field(4, defaultRate);
    Lines lines;
    lines.separator = &separator;
    for (std::size_t i = 5; i < fields.size(); ++i)
        lines.lines.push_back(fields[i]);
    const std::string input = Printable(rest.substr(0, 300)) + " (flags " +
                              std::to_string(data[0]) + ", separator '" + separator + "', limit " +
                              std::to_string(maxRequests) + ", seed " + std::to_string(seed) + ")";

    if (const std::optional<std::string> refusal = CheckParameters(parameters, separator)) {
        static const std::set<std::string_view> kRefusals = {
            kChannelsMessage,    kChannelsAboveLimitMessage, kTotalTimeMessage,
            kArrivalRateMessage, kServiceTimeMessage,        kServiceRateMessage};
        FUZZ_CHECK(kRefusals.count(*refusal) != 0,
                   "refused with '" + Printable(*refusal) + "' for " + input);
        return 0;
    }

    RunRecords records;
    Frame frame;
    Reports reports;
    Generator generator;
    RunEnvironment environment;
    environment.records = &records;
    environment.frame = &frame;
    environment.generator = &generator;
    environment.manual = parameters.manualRndNumbers ? &lines : nullptr;
    environment.reports = &reports;
    environment.decimalSeparator = &separator;
    environment.clock = [seed] { return seed; };
    environment.maxRequests = maxRequests;

    std::optional<RunOutcome> outcome;
    std::string errorMessage;
    try {
        outcome = RunModel(parameters, environment);
    } catch (const Exception& error) {
        errorMessage = error.Message();
        std::vector<std::string> texts = fields;
        texts.push_back(defaultRate);
        const std::string& message = error.Message();
        const bool known = message == kInvalidOpMessage || message == kZeroDivideMessage ||
                           message == kOverflowMessage || message == kChannelsMessage ||
                           message == kChannelsAboveLimitMessage ||
                           IsConversionMessage(message, texts);
        FUZZ_CHECK(known, "error '" + Printable(message) + "' for " + input);
        FUZZ_CHECK(!frame.served && !frame.refused, "end steps before the error for " + input);
    }

    reference::RunInput run;
    run.channels = parameters.numberOfChannel;
    run.time = parameters.totalTimeOfService;
    run.arrivalRate = parameters.lambdaOfComing;
    run.serviceTime = parameters.timeOfServicingEachDemand;
    run.serviceRate = parameters.lambdaOfServicing;
    run.fixedService = parameters.ted;
    run.byHand = parameters.manualRndNumbers;
    run.separator = separator;
    run.seed = seed;
    run.maxRequests = maxRequests;
    run.lines = lines.lines;
    const reference::RunResult expected = reference::WorkOutRun(run);
    const std::string end = !outcome                        ? "error"
                            : outcome->end == RunEnd::Stop  ? "stop"
                            : outcome->end == RunEnd::Limit ? "limit"
                                                            : "abandoned";
    const std::optional<std::string> difference =
        Difference(expected, records, frame, reports, end, errorMessage);
    FUZZ_CHECK(!difference, *difference + " for " + input);

    for (const std::string& report : reports.texts)
        FUZZ_CHECK(report == "log: SING error" || report == "log: DOMAIN error",
                   "report '" + Printable(report) + "' for " + input);
    if (!frame.prepared)
        return 0;
    const int rows = records.RowCount();
    FUZZ_CHECK(rows >= 1 && rows <= maxRequests + 1, std::to_string(rows) + " rows for " + input);
    if (outcome) {
        FUZZ_CHECK(frame.served == outcome->served && frame.refused == outcome->refused,
                   "the counts shown are not the run's for " + input);
        // The stop row, the arrival after the time, is no request of the counts; a limit ends
        // on a request worked out; a dialog closed may leave the last row half worked out.
        const int counted = outcome->served + outcome->refused;
        const bool adds = outcome->end == RunEnd::Stop    ? counted == rows - 1
                          : outcome->end == RunEnd::Limit ? counted == rows && rows == maxRequests
                                                          : counted == rows - 1 || counted == rows;
        FUZZ_CHECK(adds, std::to_string(outcome->served) + " served and " +
                             std::to_string(outcome->refused) + " refused in " +
                             std::to_string(rows) + " rows for " + input);
    }
    const TableShape& shape = records.Shape();
    CellBuffer buffer;
    for (int r = 0; r < rows; ++r) {
        const RequestRecord* record = records.Find(r);
        if (!record)
            continue;
        for (int c = 0; c < shape.ColumnCount(); ++c) {
            const std::string_view text = CellText(shape, *record, c, buffer);
            FUZZ_CHECK(IsCellText(text, separator), "cell (" + std::to_string(r) + ", " +
                                                        std::to_string(c) + ") '" +
                                                        Printable(text) + "' for " + input);
        }
    }
    return 0;
}
