// The figures of one run for replications (arrivals, served and refused within the observed
// window, its length, the busy channel-time), how the run leaves its start (all channels busy
// at fixed times), and their summary over many runs beside the theory.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Erlang.h"
#include "LossTheory.h"
#include "RatioEstimate.h"
#include "Statistics.h"

// One run's figures over its observed window [W, t]: t = T for a run that reaches its stop
// row; a run cut by a draw of 0 (request j the first with one) ends at the arrival of request
// j-1 and is observed over [W, t), without request j-1. A run with t <= W has no figures (all
// counts and times 0).
struct RunFigures {
    std::int64_t arrivals = 0;  // n: requests that arrived within the window
    std::int64_t served = 0;    // s
    std::int64_t refused = 0;   // r
    double observedTime = 0;    // L = t - W
    double busyTime = 0;        // b: busy channel-time within [W, t]
    double endTime = 0;         // t
    bool cut = false;           // a draw of 0 cut the run

    bool HasFigures() const { return observedTime > 0; }
    std::int64_t Requests() const { return arrivals; }
    // Absent for a run without figures; the refusal probability also where n = 0.
    std::optional<double> RefusalProbability() const;  // r / n
    std::optional<double> AbsoluteThroughput() const;  // s / L
    std::optional<double> MeanBusyChannels() const;    // b / L
};

// The transient is looked at these many times, m T / 100 for m = 0 to 100.
inline constexpr int kTransientPoints = 101;

// The times of the transient over [0, T]; the last is T itself.
std::array<double, kTransientPoints> TransientTimes(double totalTime);

// Of a few runs, at each transient time: the runs observed then (tau <= t) and those of them
// with all channels busy.
struct TransientTally {
    std::array<std::int32_t, kTransientPoints> observed{};
    std::array<std::int32_t, kTransientPoints> allBusy{};

    void Add(const TransientTally& other);
};

// One transient time of a channel count.
struct TransientPoint {
    double time = 0;                 // tau
    std::optional<double> theory;    // exact, from the start state; absent for a fixed service
    std::int64_t observed = 0;       // runs observed at tau
    std::int64_t allBusy = 0;        // of them with all channels busy at tau
    std::optional<double> fraction;  // allBusy / observed; absent when none was observed
    std::optional<ConfidenceInterval> ci95;  // Wilson's
};

// The runs of one channel count, in seed order, beside the steady-state theory.
struct ReplicationSummary {
    int channels = 0;
    TheoryFigures theory;              // steady state (Erlang's formula)
    std::int64_t runs = 0;             // the runs used: K, or fewer once a precision was reached
    std::int64_t runsWithFigures = 0;  // K'
    std::int64_t cutRuns = 0;          // cut by a draw of 0, with figures or without
    bool precisionReached = false;     // the half-width of P came down to the precision asked
    // Ratios of sums over the runs with figures: P = sum r / sum n, Q = 1 - P (with the error
    // of P), A = sum s / sum L, k = sum b / sum L. The intervals of P and Q lie in [0, 1];
    // few events (fewer than 10 refusals or 10 served in P) marks P and Q.
    RatioStatistics refusalProbability;
    RatioStatistics relativeThroughput;
    RatioStatistics absoluteThroughput;
    RatioStatistics meanBusyChannels;
    SampleStatistics requests;              // the plain statistics of n
    std::vector<TransientPoint> transient;  // kTransientPoints of them, or none
    // Of a job that sweeps a parameter other than the channels: this point's value as its
    // runs read it (the channels name the point of a channel sweep).
    std::optional<double> sweptValue;
    double warmUp = 0;  // W of these runs
    // The law of the busy channels: p_0 .. p_N in the steady state (the truncated Poisson
    // law), and the share of the observed time with k busy, pooled over the runs with figures
    // as ratios of sums with their intervals (empty when no run has figures).
    std::vector<double> stateTheory;
    std::vector<RatioEstimate> states;
};

// The runs' estimate of a figure with its error and interval: the pooled ratio of the summary;
// k / N is that of k over N.
RatioStatistics SimulatedMetric(const ReplicationSummary& summary, Metric metric);

// Below this many refusals or served in P its interval is not trusted.
inline constexpr std::int64_t kFewEvents = 10;

// Folds the runs (in seed order) into their summary; the theory for N channels at the load
// rho with arrivals at lambda, with ErlangTheory's conditions. `runs` is the count used. The
// same as SummariseRounds of the runs' rounds of kSummaryRound.
ReplicationSummary SummariseReplications(int channels, double arrivalRate, double load,
                                         std::span<const RunFigures> runs);

// The runs are summed a round at a time, on the threads that made them, and the rounds folded
// in order: the summary has the same bits whichever threads summed which round.
inline constexpr std::size_t kSummaryRound = 100;

// One ratio's sums over a round of pairs (x_i, y_i), taken about the round's own ratio r:
// residuals = sum (x_i - r y_i)^2, cross = sum y_i (x_i - r y_i), so that the residuals about
// any other ratio R follow without the pairs: residuals + 2 (r - R) cross + (r - R)^2 yy.
struct RatioSums {
    double x = 0;
    double y = 0;
    double ratio = 0;  // r: x / y, 0 when y is 0
    double residuals = 0;
    double cross = 0;
    double yy = 0;
};

// The sums of a round of at most kSummaryRound runs, in order.
struct RoundSums {
    std::int64_t runs = 0;
    std::int64_t withFigures = 0;
    std::int64_t cut = 0;
    std::int64_t refused = 0;
    std::int64_t served = 0;
    RatioSums refusal;           // (r, n)
    RatioSums throughput;        // (s, L)
    RatioSums busy;              // (b, L)
    double requestsMean = 0;     // of n over the runs with figures
    double requestsSquares = 0;  // sum of (n - mean)^2
};

RoundSums SumRound(std::span<const RunFigures> runs);

// The summary of the runs whose rounds, in order, are `rounds`.
ReplicationSummary SummariseRounds(int channels, double arrivalRate, double load,
                                   std::span<const RoundSums> rounds);

// Adds the transient to a summary: the tally of its runs at `times`, and the exact theory
// (empty for none) at the same times.
void SummariseTransient(const std::array<double, kTransientPoints>& times,
                        const TransientTally& tally, std::span<const double> theory,
                        ReplicationSummary& summary);
