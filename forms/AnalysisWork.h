// The analysis window's work: the model's replications of one job on a thread of their own,
// their news handed to callbacks, and the CSV of every run kept aside for saving. The one place
// where the window meets the replication code, so that a change of its interface stays here.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Replications.h"
#include "RunFigures.h"
#include "RunParameters.h"
#include "ServiceLaw.h"
#include "Sweep.h"

struct ReplicationControl;

// The parameters as a run converts them, in the order it reads them.
struct AnalysisSettings : ReplicationSettings {
    int channels = 1;  // N
};

// The texts converted as a run converts them; a text that does not convert throws the run's
// own error (EConvertError).
AnalysisSettings ConvertAnalysisSettings(const RunParameters& parameters, char decimalSeparator);

// One press of "Моделировать": the parameters window's texts, the seeds of runs 0 to K-1 from
// S, the channel counts from first to last, the warm-up and the precision; the transient is
// always asked for.
struct AnalysisJob {
    RunParameters parameters;
    char decimalSeparator = ',';
    std::int64_t firstSeed = 0;
    std::int64_t runs = 2;            // K; with a precision, the most runs
    std::optional<double> warmUp;     // W; absent: the automatic one
    std::optional<double> precision;  // the half-width of P's interval to stop at
    int firstChannels = 1;
    int lastChannels = 1;
    int threads = 1;
    // The law of the runs' service times; absent: the fields' own (exponential, or fixed).
    std::optional<::ServiceLaw> serviceLaw;
    // A sweep of λ, μ, s or T in place of the channel counts (those then are N alone).
    std::optional<Sweep> parameterSweep;
};

// What the work tells, each on the work's own thread: the runs done of all the runs to do;
// a channel count finished (in order); the end, with the error that ended it, if any, and
// whether a stop ended it. `ended` comes last, once.
struct AnalysisNews {
    std::function<void(std::int64_t done, std::int64_t total)> progress;
    std::function<void(const ReplicationSummary& summary)> finished;
    std::function<void(std::optional<std::string> error, bool stopped)> ended;
};

class AnalysisWork {
public:
    AnalysisWork();
    // Stops the work and waits for its threads.
    ~AnalysisWork();
    AnalysisWork(const AnalysisWork&) = delete;
    AnalysisWork& operator=(const AnalysisWork&) = delete;

    // Starts a job after stopping the last one; the CSV of the last one is dropped.
    void Start(const AnalysisJob& job, AnalysisNews news);
    // Asks the runs to end and waits until every thread of the job has ended; `ended` has been
    // called when it returns (when a job was going).
    void Stop();
    // Asks the runs to end without waiting.
    void RequestStop();

    // The runs of a job: K for every channel count.
    static std::int64_t TotalRuns(const AnalysisJob& job);

    // The CSV of the channel counts finished, as smo-cli --format csv writes it: the captions,
    // then a line per run. Only once the job has ended (false before, and when the store could
    // not keep every line). Hands the bytes to `write` in pieces; false when it refuses one.
    bool WriteCsv(const std::function<bool(const char* data, std::size_t size)>& write) const;

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    std::unique_ptr<ReplicationControl> control_;
    // A temporary file without a name, gone when closed: the CSV may be far larger than the
    // window should hold in memory.
    std::unique_ptr<std::FILE, FileCloser> csv_;
    bool csvWhole_ = false;  // written by the job's thread; read only once it has ended
    bool csvHasHeader_ = false;
    std::atomic<bool> ended_{true};
    std::jthread thread_;
};
