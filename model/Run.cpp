// One run of the queueing model: the parameters read and converted, then request after request
// drawn, timed, given to the lowest free channel or refused, and recorded as the hand
// computation works it out, up to the first request that arrives after T.
#include "Run.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "Errors.h"
#include "NumberText.h"

namespace {

bool Passes(double result, double a, double b);

// A rate and its reciprocal, which every draw multiplies -Ln(ri) by: worked out once when that
// cannot trap, else at each draw, where the trap belongs.
struct Rate {
    double value = 0;
    double reciprocal = 0;
    bool known = false;

    static Rate Of(double value)
    {
        Rate rate{value};
        if (value != 0.0) {
            const double reciprocal = 1.0 / value;
            rate.known = Passes(reciprocal, 1.0, value);
            rate.reciprocal = reciprocal;
        }
        return rate;
    }
};

// The parameters of a run as converted at its start.
struct Settings {
    TableShape shape;
    double totalTime = 0;
    Rate arrivalRate;
    Rate serviceRate;             // with random service
    double fixedServiceTime = 0;  // with a fixed service time
    std::optional<std::int64_t> limit;
    const char* separator = nullptr;
};

// The arithmetic of the exercise with its floating-point traps (defined at the end).
double Sum(double a, double b);
double Product(double a, double b);
double Quotient(double a, double b);
bool Less(double a, double b);

enum class Step { Next, Stop, Abandoned };

// The exercise: Numbers gives the random numbers (generated, or given by hand) and works out
// each draw into the request's record.
template <class Numbers>
class Exercise {
public:
    Exercise(const Settings& settings, RecordSink& records, Numbers& numbers)
        : settings_(settings), records_(records), numbers_(numbers)
    {
    }

    // From request 1 to the end steps.
    RunOutcome Run(RunFrame& frame);

private:
    Step FirstRequest();
    Step Request(std::int32_t k);
    void MarkBusyChannels(RequestRecord& request) const;
    int LowestFreeChannel(const RequestRecord& request) const;

    const Settings& settings_;
    RecordSink& records_;
    Numbers& numbers_;
    std::array<double, kMaxChannels> endTimes_{};  // of every channel, 0 until it serves
    double arrival_ = 0;                           // of the request before
    RunOutcome outcome_;
};

template <class Numbers>
RunOutcome Exercise<Numbers>::Run(RunFrame& frame)
{
    auto finish = [&](RunEnd end) {
        outcome_.end = end;
        frame.FinishRun(outcome_.served, outcome_.refused);
        return outcome_;
    };
    auto limitReached = [&](std::int32_t k) { return settings_.limit && k >= *settings_.limit; };

    if (FirstRequest() == Step::Abandoned)
        return finish(RunEnd::Abandoned);
    if (limitReached(1))
        return finish(RunEnd::Limit);
    for (std::int32_t k = 2;; ++k) {
        switch (Request(k)) {
        case Step::Abandoned: return finish(RunEnd::Abandoned);
        case Step::Stop: return finish(RunEnd::Stop);
        case Step::Next: break;
        }
        if (limitReached(k))
            return finish(RunEnd::Limit);
        if (k == std::numeric_limits<std::int32_t>::max())
            throw Exception("Too many requests for one run (" + IntToStr(k) + ")");
    }
}

// The record of a request, closed on every way out of its working out: an error or an
// abandoned draw leaves what it reached.
class OpenRecord {
public:
    OpenRecord(RecordSink& records, std::int32_t number)
        : records_(records), record_(records.Open(number))
    {
    }
    ~OpenRecord() { records_.Close(record_); }
    OpenRecord(const OpenRecord&) = delete;
    OpenRecord& operator=(const OpenRecord&) = delete;
    RequestRecord& operator*() const { return record_; }

private:
    RecordSink& records_;
    RequestRecord& record_;
};

// Request 1 arrives at time 0 without a draw and is served by channel 1.
template <class Numbers>
Step Exercise<Numbers>::FirstRequest()
{
    const OpenRecord open(records_, 1);
    RequestRecord& request = *open;
    request.arrival = 0;
    request.separators[0][1] = *settings_.separator;
    request.reached = Reached::Arrival;

    double serviceTime = settings_.fixedServiceTime;
    if (settings_.shape.randomService) {
        if (!numbers_.Draw(DrawKind::Service, settings_.serviceRate, true, request))
            return Step::Abandoned;
        serviceTime = request.draws[1].value;
    }
    endTimes_[0] = Sum(0.0, serviceTime);
    request.channel = 0;
    request.end = endTimes_[0];
    request.reached = Reached::Worked;
    ++outcome_.served;
    return Step::Next;
}

// Request k >= 2, from its arrival draw to its mark.
template <class Numbers>
Step Exercise<Numbers>::Request(std::int32_t k)
{
    const OpenRecord open(records_, k);
    RequestRecord& request = *open;

    // 1. The gap since the request before: a number ri, -Ln(ri), times 1 / λ. The dialog shows
    //    before every arrival number given by hand.
    if (!numbers_.Draw(DrawKind::Arrival, settings_.arrivalRate, true, request))
        return Step::Abandoned;
    // 2. The arrival time.
    arrival_ = Sum(arrival_, request.draws[0].value);
    request.arrival = arrival_;
    request.reached = Reached::Arrival;

    // 3. The service time: a number, -Ln(ri), times 1 / μ; or the fixed time.
    double serviceTime = settings_.fixedServiceTime;
    if (settings_.shape.randomService) {
        if (!numbers_.Draw(DrawKind::Service, settings_.serviceRate, false, request))
            return Step::Abandoned;
        serviceTime = request.draws[1].value;
    }
    const double end = Sum(arrival_, serviceTime);

    // 4. The channels at the arrival: one that finishes exactly then is still busy.
    MarkBusyChannels(request);
    request.reached = Reached::Counted;

    // 5. A request that arrives after the total time is the stop row; the run ends with it.
    if (Less(settings_.totalTime, arrival_)) {
        request.reached = Reached::Stop;
        return Step::Stop;
    }

    // 6. The lowest free channel serves it until arrival + service time; with none free it is
    //    refused.
    const int chosen = LowestFreeChannel(request);
    if (chosen < settings_.shape.channels) {
        endTimes_[static_cast<std::size_t>(chosen)] = end;
        request.channel = static_cast<std::uint8_t>(chosen);
        request.end = end;
        ++outcome_.served;
    } else {
        ++outcome_.refused;
    }
    request.reached = Reached::Worked;
    return Step::Next;
}

// Channel n is busy unless it ends before the arrival: Less for every channel, the bits made
// 64 channels at a time and a not-a-number time looked for once.
template <class Numbers>
void Exercise<Numbers>::MarkBusyChannels(RequestRecord& request) const
{
    const int channels = settings_.shape.channels;
    bool unordered = std::isnan(arrival_);
    for (int word = 0; word * 64 < channels; ++word) {
        std::uint64_t busy = 0;
        const int first = word * 64;
        const int count = std::min(64, channels - first);
        for (int i = 0; i < count; ++i) {
            const double end = endTimes_[static_cast<std::size_t>(first + i)];
            unordered |= std::isnan(end);
            busy |= std::uint64_t{!(end < arrival_)} << i;
        }
        request.busy[word] = busy;
    }
    if (unordered) [[unlikely]]
        ThrowInvalidOp();  // as Less would for the first such channel
}

template <class Numbers>
int Exercise<Numbers>::LowestFreeChannel(const RequestRecord& request) const
{
    const int channels = settings_.shape.channels;
    for (int word = 0; word * 64 < channels; ++word)
        if (const std::uint64_t free = ~request.busy[word]; free != 0)
            return std::min(channels, word * 64 + std::countr_zero(free));
    return channels;
}

// The three steps of a draw from its number ri, each recorded as it is made. The separator is
// read at each: a report of the logarithm may change it.
template <class MinusLnOf>
[[gnu::always_inline]] inline void WorkOutDraw(DrawKind kind, const Rate& rate, double ri,
                                               const char* separator, RequestRecord& request,
                                               MinusLnOf minusLnOf)
{
    const auto k = static_cast<std::size_t>(kind);
    const int first =
        static_cast<int>(kind == DrawKind::Arrival ? Reached::ArrivalRi : Reached::ServiceRi);
    DrawRecord& draw = request.draws[k];
    draw.ri = ri;
    request.separators[k][0] = *separator;
    request.reached = static_cast<Reached>(first);

    draw.minusLn = minusLnOf(ri);
    request.separators[k][1] = *separator;
    request.reached = static_cast<Reached>(first + 1);

    // The reciprocal of the rate first, then times -Ln(ri).
    const double reciprocal = rate.known ? rate.reciprocal : Quotient(1.0, rate.value);
    draw.value = Product(reciprocal, draw.minusLn);
    request.reached = static_cast<Reached>(first + 2);
}

// The generator gives ri = r * 0.0001 for r from 0 to 9999: -Ln(ri) of each r > 0 is worked
// out once, with the same function a draw would use. A number typed with four decimals is
// read as r / 10000, which is a third of the time another double: its -Ln(ri) too.
constexpr int kGeneratedRange = 10000;
constexpr double kGeneratedStep = 0.0001;

class GeneratedMinusLn {
public:
    GeneratedMinusLn()
    {
        for (int r = 1; r < kGeneratedRange; ++r) {
            const auto at = static_cast<std::size_t>(r);
            generated_[at] = -std::log(r * kGeneratedStep);
            typed_[at] = -std::log(r / static_cast<double>(kGeneratedRange));
        }
    }
    // -Ln(ri) of the generator's r * 0.0001.
    double operator[](int r) const { return generated_[static_cast<std::size_t>(r)]; }
    // -Ln(ri) of the double of the text of r with four decimals, r / 10000.
    double TypedOf(int r) const { return typed_[static_cast<std::size_t>(r)]; }

private:
    // Tables small enough to stay near: draws are all over them.
    std::array<double, kGeneratedRange> generated_{};
    std::array<double, kGeneratedRange> typed_{};
};

const GeneratedMinusLn& GeneratedMinusLnTable()
{
    static const GeneratedMinusLn table;
    return table;
}

// -Ln(ri) as MinusLn gives it. A number on the generator's grid, as typed numbers with four
// decimals are, is the very double r / 10000 or r * 0.0001: its value is looked up.
double MinusLnOf(double ri, const GeneratedMinusLn& table, ReportSink& reports)
{
    const double scaled = ri * kGeneratedRange;
    if (scaled >= 1 && scaled < kGeneratedRange) [[likely]] {
        const int r = static_cast<int>(scaled + 0.5);
        if (r < kGeneratedRange) [[likely]] {
            if (r / static_cast<double>(kGeneratedRange) == ri) [[likely]]
                return table.TypedOf(r);
            if (r * kGeneratedStep == ri)
                return table[r];
        }
    }
    return MinusLn(ri, reports);
}

// Generated numbers, drawn straight from the generator. A zero goes through MinusLn, which
// reports it at every draw.
class GeneratedNumbers {
public:
    GeneratedNumbers(Generator& generator, const char* separator, ReportSink& reports)
        : generator_(generator),
          separator_(separator),
          reports_(reports),
          minusLn_(GeneratedMinusLnTable())
    {
    }

    bool Draw(DrawKind kind, const Rate& rate, bool /*showDialog*/, RequestRecord& request)
    {
        const int r = generator_.NextIndex();
        WorkOutDraw(kind, rate, r * kGeneratedStep, separator_, request, [&](double ri) {
            if (r == 0) [[unlikely]]
                return MinusLn(ri, reports_);
            return minusLn_[r];
        });
        return true;
    }

private:
    Generator& generator_;
    const char* separator_;
    ReportSink& reports_;
    const GeneratedMinusLn& minusLn_;
};

// Numbers given by hand: every draw waits for the user through the number source.
class ManualNumbers {
public:
    ManualNumbers(NumberSource& source, const char* separator, ReportSink& reports)
        : source_(source),
          separator_(separator),
          reports_(reports),
          minusLn_(GeneratedMinusLnTable())
    {
    }

    // False when the user has closed the dialog.
    bool Draw(DrawKind kind, const Rate& rate, bool showDialog, RequestRecord& request)
    {
        const GivenNumber ri = source_.Draw(showDialog);
        if (!ri)
            return false;
        WorkOutDraw(kind, rate, *ri, separator_, request,
                    [&](double number) { return MinusLnOf(number, minusLn_, reports_); });
        return true;
    }

private:
    NumberSource& source_;
    const char* separator_;
    ReportSink& reports_;
    const GeneratedMinusLn& minusLn_;
};

// The parameters in the order the run reads them, each echoed as soon as it is read.
Settings ReadSettings(const RunParameters& parameters, RunEnvironment& environment)
{
    Settings settings;
    settings.separator = environment.decimalSeparator;
    const char separator = *environment.decimalSeparator;
    settings.shape.channels = StrToInt(parameters.numberOfChannel);
    // The channel end times have room for kMaxChannels; the start button refuses any other
    // count, and a caller that skips its checks gets the same refusal as an error.
    if (const auto refusal = CheckChannelLimit(settings.shape.channels))
        throw Exception(*refusal);
    environment.frame->EchoChannelCount(IntToStr(settings.shape.channels));

    settings.totalTime = StrToFloat(parameters.totalTimeOfService, separator);
    environment.frame->EchoTotalTime(FloatToStr(settings.totalTime, separator));

    settings.arrivalRate = Rate::Of(StrToFloat(parameters.lambdaOfComing, separator));
    settings.shape.randomService = !parameters.ted;
    if (parameters.ted)
        settings.fixedServiceTime = StrToFloat(parameters.timeOfServicingEachDemand, separator);
    else
        settings.serviceRate = Rate::Of(StrToFloat(parameters.lambdaOfServicing, separator));
    settings.limit = environment.maxRequests;
    return settings;
}

// The floating-point traps of the arithmetic: a result that is not finite is looked at only
// then, so the usual case costs one test per operation.
[[noreturn, gnu::cold]] void TrapResult(double result, double a, double b)
{
    if (std::isnan(result) && !std::isnan(a) && !std::isnan(b))
        ThrowInvalidOp();  // 0 x INF, INF - INF, INF / INF
    if (std::isinf(result) && std::isfinite(a) && std::isfinite(b))
        ThrowOverflow();
    throw std::logic_error("TrapResult called for a result that passes");
}

bool Passes(double result, double a, double b)
{
    if (std::isfinite(result)) [[likely]]
        return true;
    // Infinities and not-a-number values that come in go on silently.
    if (std::isnan(result))
        return std::isnan(a) || std::isnan(b);
    return !(std::isfinite(a) && std::isfinite(b));
}

double Sum(double a, double b)
{
    const double result = a + b;
    if (!Passes(result, a, b)) [[unlikely]]
        TrapResult(result, a, b);
    return result;
}

double Product(double a, double b)
{
    const double result = a * b;
    if (!Passes(result, a, b)) [[unlikely]]
        TrapResult(result, a, b);
    return result;
}

double Quotient(double a, double b)
{
    if (b == 0.0 && !std::isnan(a)) [[unlikely]] {
        if (a == 0.0)
            ThrowInvalidOp();
        if (std::isfinite(a))
            ThrowZeroDivide();
    }
    const double result = a / b;
    if (!Passes(result, a, b)) [[unlikely]]
        TrapResult(result, a, b);
    return result;
}

// A comparison of times: a not-a-number operand is an invalid operation.
bool Less(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) [[unlikely]]
        ThrowInvalidOp();
    return a < b;
}

}  // namespace

RunOutcome RunModel(const RunParameters& parameters, RunEnvironment& environment)
{
    if (!environment.records || !environment.frame || !environment.generator ||
        !environment.reports || !environment.decimalSeparator || !environment.clock ||
        (parameters.manualRndNumbers && !environment.manual))
        throw std::invalid_argument("RunModel: the run environment is incomplete");

    const Settings settings = ReadSettings(parameters, environment);
    // A confirmation or a closing made before this run must not count in it.
    if (parameters.manualRndNumbers)
        environment.manual->BeginRun();
    environment.generator->Seed(environment.clock());

    environment.records->Start(settings.shape);
    environment.frame->PrepareTable(settings.shape.channels, settings.shape.randomService);

    if (parameters.manualRndNumbers) {
        ManualNumbers numbers(*environment.manual, settings.separator, *environment.reports);
        return Exercise(settings, *environment.records, numbers).Run(*environment.frame);
    }
    GeneratedNumbers numbers(*environment.generator, settings.separator, *environment.reports);
    return Exercise(settings, *environment.records, numbers).Run(*environment.frame);
}
