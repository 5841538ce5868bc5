// The figures of one run for replications (served, refused, observed time, refusal
// probability, throughput, mean busy channels), and their summary over many runs beside the
// theory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Erlang.h"
#include "Statistics.h"

// One run's figures: the requests counted and the time they were observed over.
struct RunFigures {
    std::int64_t served = 0;
    std::int64_t refused = 0;
    double observedTime = 0;     // t: T, or less for a cut run
    double busyChannelTime = 0;  // channel-time busy within [0, t]
    bool cut = false;            // a draw of 0 cut the run

    // A run observed over no time (cut at request 1 or 2) says nothing of rates.
    bool HasFigures() const { return observedTime > 0 && served + refused > 0; }
    std::int64_t Requests() const { return served + refused; }
    // Each is absent for a run without figures.
    std::optional<double> RefusalProbability() const;  // refused / (served + refused)
    std::optional<double> AbsoluteThroughput() const;  // served / t
    std::optional<double> MeanBusyChannels() const;    // busy channel-time / t
};

// Makes a run's figures from its requests told in order, without knowing how the run keeps
// them. Request 1 (arrival 0) first; the stop row is never told. A served request is busy from
// its arrival to the smaller of its end and t.
//
// The cut: if request j is the first whose draw (arrival or service) is 0, the figures count
// requests 1 to j-1 and t is the arrival time of request j-1 (0 for j <= 2); otherwise t = T.
// The rule does not ask which row the draw was in: a 0 in the stop row's draws cuts too.
// ZeroDraw(j) may come before request j is told or right after it; the request told last is
// held back until the next one or the end for that reason. Everything told after the first
// ZeroDraw is ignored, so the caller may go on telling the rest of the run.
//
// Why the busy time is right at the final t, which is known only at the end: t is never below
// the arrival of a request that is kept, so a request that ended by such an arrival is busy
// for its whole length; the requests still going on at the last kept arrival (at most one per
// channel) wait in a heap ordered by their end and are clipped at t when the run is finished.
class RunFiguresAccumulator {
public:
    explicit RunFiguresAccumulator(double totalTime = 0) { Begin(totalTime); }

    // Starts a new run over the total time T, keeping the room of the last one.
    void Begin(double totalTime);
    void Served(double arrival, double end);
    void Refused(double arrival);
    // The first draw of 0 is in request `request` (from 1). It must be the request told last or
    // the next one; any other is a programming error: std::invalid_argument.
    void ZeroDraw(std::int64_t request);
    // The figures of the run; Begin starts the next one.
    RunFigures Finish();

private:
    struct Going {
        double end;
        double arrival;
    };
    struct Told {
        bool present = false;
        bool served = false;
        double arrival = 0;
        double end = 0;
    };

    void Keep(const Told& request);

    double totalTime_ = 0;
    std::int64_t told_ = 0;
    Told last_;                // the request told last, not yet kept
    double keptArrival_ = 0;   // arrival of the request kept last
    bool cut_ = false;
    RunFigures figures_;       // of the requests kept; busy time of the ones that ended
    std::vector<Going> going_;  // a min-heap by end: the requests kept and still going on
};

// Inline: called once for every request of every replication; a call of its own costs about a
// fifth of the time per request.
inline void RunFiguresAccumulator::Served(double arrival, double end)
{
    if (cut_)
        return;
    Keep(last_);
    last_ = {true, true, arrival, end};
    ++told_;
}

inline void RunFiguresAccumulator::Refused(double arrival)
{
    if (cut_)
        return;
    Keep(last_);
    last_ = {true, false, arrival, 0};
    ++told_;
}

// K runs of one channel count, in seed order, beside the theory.
struct ReplicationSummary {
    int channels = 0;
    TheoryFigures theory;
    std::int64_t runs = 0;     // K
    std::int64_t cutRuns = 0;  // cut by a draw of 0, with figures or without
    // Over the runs that have figures, in seed order.
    SampleStatistics refusalProbability;  // P
    SampleStatistics relativeThroughput;  // Q = 1 - P
    SampleStatistics absoluteThroughput;  // A
    SampleStatistics meanBusyChannels;    // k
    SampleStatistics requests;            // served + refused
};

// Folds the runs (in seed order) into their summary; the theory for N channels at the load
// rho with arrivals at lambda, with ErlangTheory's conditions.
ReplicationSummary SummariseReplications(int channels, double arrivalRate, double load,
                                         std::span<const RunFigures> runs);
