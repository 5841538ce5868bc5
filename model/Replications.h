// Replications: K generated runs of one set of parameters, seeded S, S+1, ..., S+K-1, each
// through RunModel into a sink that keeps no rows, spread over threads, folded in seed order
// into statistics beside Erlang's formula; optionally for every channel count of a range.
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
    std::int64_t firstSeed = 0;     // S; S + K - 1 must not pass the 64-bit range
    std::int64_t replications = 2;  // K >= 1
    int jobs = 1;                   // threads at most (>= 1); never more than K
    // Every channel count from first to last (1 <= first <= last <= kMaxChannels), each with
    // the same seeds, so that the curve over the channel counts is smooth.
    std::optional<ChannelRange> sweep;
};

// What the caller may watch and do while the job goes. Every member is optional.
struct ReplicationControl {
    // Set from any thread: the runs end within a few thousand requests and the job ends with
    // `stopped` and the channel counts finished before.
    std::atomic<bool> stop{false};
    // On the thread that called RunReplications: the runs finished of the whole job (all
    // channel counts), about ten times a second and at the end of every channel count.
    std::function<void(std::int64_t done, std::int64_t total)> progress;
    // On the same thread, once per channel count in order: its runs, run i (seed S + i) at
    // index i. The span lives only during the call; the outcome keeps the summaries alone.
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
};

struct ReplicationOutcome {
    ReplicationSettings settings;
    std::vector<ReplicationSummary> summaries;  // one per channel count, in order
    bool stopped = false;                       // by control.stop; summaries of the counts done
    int threads = 0;                            // threads the runs had (fewer when the system
                                                // would not give more)
};

// The texts after the channel count (T, lambda, then the service time or mu) converted in the
// order a run reads them, with its conversions: a text that does not convert fails with the
// run's own error (an Exception), before any thread starts.
ReplicationSettings ConvertReplicationSettings(const RunParameters& parameters, char separator);

// The runs of the whole job: K per channel count.
std::int64_t ReplicationRuns(const ReplicationJob& job);

// Runs the job; blocks until it is done or stopped. Errors: see the opening comment. A job
// that breaks its own conditions (K < 1, jobs < 1, numbers by hand, a bad range, seeds beyond
// 64 bits) is a programming error: std::invalid_argument.
ReplicationOutcome RunReplications(const ReplicationJob& job, ReplicationControl& control);
ReplicationOutcome RunReplications(const ReplicationJob& job);
