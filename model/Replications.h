// Replications: K generated runs of one set of parameters, run i seeded with
// ReplicationSeed(S, i), each observed after a warm-up, spread over threads in rounds of 100
// runs, folded in seed order into ratio estimates beside Erlang's formula; optionally for every
// channel count of a range, until a precision, and with the transient from the start.
//
// How to use it (smo-cli, or a window on a thread of its own):
//
//     ReplicationJob job;                  // the window's texts, the seeds, the threads
//     ReplicationControl control;          // optional: progress, stop, each count's runs
//     control.progress = [](std::int64_t done, std::int64_t total) { ... };
//     ReplicationOutcome outcome = RunReplications(job, control);
//
// The texts are converted once, before any thread starts, in the order a run reads them; a
// text that does not convert ends the job with the run's own error (an Exception). A run that
// fails (a floating-point trap) ends the job with its error too: the error of the first
// failing run in seed order, whatever the threads. The figures of run i are kept at index i and
// folded in that order, so the outcome has the same bits for every count of threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "RunFigures.h"
#include "RunParameters.h"
#include "ServiceLaw.h"
#include "Sweep.h"

// Channel counts from `first` to `last`, both included.
struct ChannelRange {
    int first = 1;
    int last = 1;
};

struct ReplicationJob {
    // The texts and the service tick as the parameters window holds them. The numbers are
    // always generated (manualRndNumbers must be false); with a sweep the channel text is not
    // read.
    RunParameters parameters;
    char decimalSeparator = ',';
    std::int64_t firstSeed = 0;  // S: run i is seeded with ReplicationSeed(S, i)
    // K >= 1: the runs of each channel count; with a precision, the most of them.
    std::int64_t replications = 2;
    int jobs = 1;  // threads at most (>= 1); never more than K
    // Every channel count from first to last (1 <= first <= last <= kMaxChannels), each with
    // the same seeds, so that the curve over the channel counts is smooth.
    std::optional<ChannelRange> sweep;
    // W, the start of each run's observed window: absent for the automatic one
    // (AutomaticWarmUp); else 0 <= W < T.
    std::optional<double> warmUp;
    // H, 0 < H < 1: runs in rounds of kReplicationRound until the 95 % interval of P has a
    // half-width of at most H, for each channel count on its own; absent: K runs.
    std::optional<double> precision;
    // How the runs leave their start: the share of runs with all channels busy at
    // kTransientPoints times over [0, T], beside the exact probability.
    bool transient = false;
    // A sweep of any one parameter (ParseSweep): every point a job of its own with the same
    // seeds. The channels are the same as `sweep` over the sweep's points; a service rate
    // unticks the fixed service, a service time ticks it (WithSweptText). Not with `sweep`.
    // With a fixed warm-up, W must be below every total time swept.
    std::optional<Sweep> parameterSweep;
    // The service law of the runs. Absent, or exp with random service, or fixed with a fixed
    // time: the window's run itself. Uniform, Erlang-k and the two-phase law draw their own
    // times (ServiceSampler) of the fields' mean (1 / mu, or s, by the tick), the uniform law
    // of its own; the transient then has no theory. Exp with the tick, or fixed without it, is
    // a contradiction (std::invalid_argument).
    std::optional<ServiceLaw> serviceLaw;
    // The time shares of the states p_0 .. p_N in every summary (ReplicationSummary::states).
    // They follow every request's end in order, which takes a request of the generated runs
    // 1.5 to 2 times as long (33 to 40 against 56 to 66 M requests a second on one thread at
    // the window's defaults): a caller that shows no states may leave them out (stateTheory
    // is there anyway).
    bool states = true;
};

// Runs are made, and a precision looked at, in rounds of this many, in order of i.
inline constexpr std::int64_t kReplicationRound = 100;
// The most runs with a precision unless the job says otherwise (smo-cli's default).
inline constexpr std::int64_t kPrecisionRuns = 100000;

// The seed of replication i: mix((S + i) mod 2^32), a bijection of 32-bit numbers that spreads
// neighbouring S + i over the generator's cycle (the streams of seeds s and s + 1 are related
// linearly).
std::int64_t ReplicationSeed(std::int64_t firstSeed, std::int64_t index);

// What the caller may watch and do while the job goes. Every member is optional.
struct ReplicationControl {
    // Set from any thread: the runs end within a few thousand requests and the job ends with
    // `stopped` and the channel counts finished before.
    std::atomic<bool> stop{false};
    // On the thread that called RunReplications: the runs finished of the whole job (all
    // channel counts), about ten times a second and at the end of every channel count.
    std::function<void(std::int64_t done, std::int64_t total)> progress;
    // On the same thread, once per channel count in order: its runs used, run i (seed
    // ReplicationSeed(S, i)) at index i. The span lives only during the call; the outcome keeps
    // the summaries alone. Only a job with `finished` keeps its runs (K of them per channel
    // count at a time); without, each round is summed and forgotten.
    std::function<void(const ReplicationSummary&, std::span<const RunFigures> runs)> finished;
};

// The parameters as a run converts them.
struct ReplicationSettings {
    double totalTime = 0;    // T
    double arrivalRate = 0;  // lambda
    bool fixedService = false;
    double serviceRate = 0;  // mu, with random service
    double serviceTime = 0;  // s, with a fixed service time
    double load = 0;         // lambda / mu, or lambda * s
    double warmUp = 0;       // W as the job uses it
};

// The automatic warm-up: 3 mean service times (3 / mu, or 3 s), at most T / 2.
double AutomaticWarmUp(const ReplicationSettings& settings);
// Under any law: 3 times the law's WarmUpScale() (the mean for exp and fixed, B for the
// uniform law, the slow phase's mean for the two-phase law), at most T / 2. A run from the
// empty start forgets it at the pace of its slowest service, not of its mean.
double AutomaticWarmUp(const ReplicationSettings& settings, const ServiceLaw& law);

struct ReplicationOutcome {
    ReplicationSettings settings;
    std::vector<ReplicationSummary> summaries;  // one per channel count, in order
    bool stopped = false;                       // by control.stop; summaries of the counts done
    int threads = 0;                            // threads the runs had (fewer when the system
                                                // would not give more)
    std::int64_t replications = 0;              // K: the runs, or the most with a precision
    // One per summary: the parameters its runs had (those of the point of a sweep; the load
    // with the uniform law is lambda (A + B) / 2).
    std::vector<ReplicationSettings> pointSettings;
};

// The texts after the channel count (T, lambda, then the service time or mu) converted in the
// order a run reads them, with its conversions: a text that does not convert fails with the
// run's own error (an Exception), before any thread starts. The warm-up is the automatic one.
ReplicationSettings ConvertReplicationSettings(const RunParameters& parameters, char separator);

// The runs of the whole job: K per channel count (the most, with a precision).
std::int64_t ReplicationRuns(const ReplicationJob& job);

// Runs the job; blocks until it is done or stopped. Errors: see the opening comment. A job
// that breaks its own conditions (K < 1, jobs < 1, numbers by hand, a bad range, a warm-up
// outside [0, T), a precision outside (0, 1)) is a programming error: std::invalid_argument.
ReplicationOutcome RunReplications(const ReplicationJob& job, ReplicationControl& control);
ReplicationOutcome RunReplications(const ReplicationJob& job);
