// One Monte Carlo pass of the N-channel queueing system with refusals, worked out request by
// request the way the exercise is worked by hand, each request recorded as it goes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Random.h"
#include "Records.h"
#include "RunParameters.h"
#include "RunTable.h"

// The frame of a run that the results window (or smo-cli) provides.
class RunFrame {
public:
    virtual ~RunFrame() = default;
    // Right after N is read: the window echoes IntToStr(N).
    virtual void EchoChannelCount(const std::string& text) = 0;
    // Right after T is read: the window echoes FloatToStr(T).
    virtual void EchoTotalTime(const std::string& text) = 0;
    // Once the records are started (row count 1, the columns F + N + 2), before request 1:
    // lay out header and scroll areas.
    virtual void PrepareTable(int channelCount, bool randomService) = 0;
    // At the end, normal or abandoned: final layout, the two counts, the manual dialog hidden.
    virtual void FinishRun(int served, int refused) = 0;
};

// What a run reaches outside itself.
struct RunEnvironment {
    RecordSink* records = nullptr;
    RunFrame* frame = nullptr;
    Generator* generator = nullptr;
    NumberSource* manual = nullptr;  // needed only when the numbers come by hand
    ReportSink* reports = nullptr;
    // The decimal separator, read at every draw: it may change while a run waits for a number
    // given by hand or shows a report.
    const char* decimalSeparator = nullptr;
    // The seed of the generator; the calendar seconds unless replaced. Whoever shows the seed
    // keeps it: the run only asks for it once.
    std::function<std::int64_t()> clock = CalendarSeconds;
    // A request limit (smo-cli only): once request N is worked out without being the stop row,
    // the run takes its end steps. Request 1 is always worked out, so a limit below 1 acts as 1.
    std::optional<std::int64_t> maxRequests;
};

// The frame of a run that shows nothing and drops the logarithm's reports: for runs whose
// records are all that is kept (replications, benchmarks, tests).
class SilentFrame final : public RunFrame, public ReportSink {
public:
    void EchoChannelCount(const std::string&) override {}
    void EchoTotalTime(const std::string&) override {}
    void PrepareTable(int, bool) override {}
    void FinishRun(int, int) override {}
    void Report(const std::string&) override {}
};

enum class RunEnd { Stop, Abandoned, Limit };

struct RunOutcome {
    RunEnd end = RunEnd::Stop;
    int served = 0;
    int refused = 0;
};

// Runs the model from its parameters to the end steps. Errors (a text that does not convert,
// a floating-point trap) end it where they arise and propagate as Exception; the record of the
// request under way keeps what it reached, and the end steps are skipped. A channel count
// outside 1 to kMaxChannels is refused right after it is read, before the echo, with the start
// button's message for it. An incomplete environment is a programming error:
// std::invalid_argument.
RunOutcome RunModel(const RunParameters& parameters, RunEnvironment& environment);
