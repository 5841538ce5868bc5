// One Monte Carlo pass of the N-channel queueing system with refusals, written step by step
// into the results table the way the exercise is worked by hand.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Random.h"
#include "TableStore.h"

// The seven controls of the parameters window that a run reads, as texts and tick states.
struct RunParameters {
    std::string numberOfChannel = "1";            // N, StrToInt
    std::string totalTimeOfService = "30";        // T, StrToFloat
    std::string lambdaOfComing = "0,5 ";          // arrival rate
    std::string timeOfServicingEachDemand = "0,5 ";  // fixed service time, read when ted
    std::string lambdaOfServicing = "0,5 ";       // service rate, read when !ted
    bool ted = false;                             // fixed service time
    bool manualRndNumbers = false;                // numbers by hand
};

// The frame of a run that the results window (or smo-cli) provides.
class RunFrame {
public:
    virtual ~RunFrame() = default;
    // Right after N is read: the window echoes IntToStr(N).
    virtual void EchoChannelCount(const std::string& text) = 0;
    // Right after T is read: the window echoes FloatToStr(T).
    virtual void EchoTotalTime(const std::string& text) = 0;
    // After the row count 1 and the column count F + N + 2 are set, before any cell is
    // written: empty the table and lay out header and scroll areas.
    virtual void PrepareTable(int channelCount, bool randomService) = 0;
    // At the end, normal or abandoned: final layout, the two counts, the manual dialog hidden.
    virtual void FinishRun(int served, int refused) = 0;
};

// What a run reaches outside itself.
struct RunEnvironment {
    TableStore* table = nullptr;
    RunFrame* frame = nullptr;
    Generator* generator = nullptr;
    NumberSource* manual = nullptr;  // needed only when the numbers come by hand
    ReportSink* reports = nullptr;
    // The decimal separator, read at every conversion: it may change while a run waits for a
    // number given by hand.
    const char* decimalSeparator = nullptr;
    // The seed of the generator; the calendar seconds unless replaced.
    std::function<std::int64_t()> clock = CalendarSeconds;
    // A request limit (smo-cli only): once request N is worked out without being the stop row,
    // the run takes its end steps. Request 1 is always worked out, so a limit below 1 acts as 1.
    std::optional<std::int64_t> maxRequests;
};

enum class RunEnd { Stop, Abandoned, Limit };

struct RunOutcome {
    RunEnd end = RunEnd::Stop;
    int served = 0;
    int refused = 0;
};

// First channel column: 5 with a fixed service time, 8 with a random one.
inline constexpr int kFirstChannelColumnFixed = 5;
inline constexpr int kFirstChannelColumnRandom = 8;
inline constexpr int kMaxChannels = 100;

// Runs the model from its parameters to the end steps. Errors (a text that does not convert,
// a floating-point trap) end it where they arise and propagate as Exception; what was written
// stays in the table and the end steps are skipped. A channel count outside 1 to kMaxChannels
// is refused right after it is read, before the echo, with the start button's message for it.
// An incomplete environment is a programming error: std::invalid_argument.
RunOutcome RunModel(const RunParameters& parameters, RunEnvironment& environment);
