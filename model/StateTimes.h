// The time a run spends with each number of channels busy over its observed window, and the
// share of each state pooled over runs with its 95 % interval: what the state chart shows
// beside the truncated Poisson law.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "RunParameters.h"
#include "RatioEstimate.h"

// One run's time with k = 0 .. N channels busy within [W, t]. A served request holds its
// channel from its arrival up to, not including, its end (the stop row and refused requests
// change nothing). Allocation-free: the requests still in service wait as at most N ends in
// ascending order, so one accumulator serves run after run. A new end goes in from the back
// (it is the latest more often than not) and the ends passed leave from the front; replications
// tell it every request, so the work of an event is kept to a compare and one addition.
//
// Each stretch between two events adds its length to the state it was spent in, the stretches
// of each state in order of time: the sums have the same bits as a plain sweep over the sorted
// events. Before W the clock stands at W, so a stretch there adds an exact +0.
//
// The end t of the window is told only at Finish; every arrival told must be at most t. A run
// cut by a draw of 0 ends its window at the arrival of the request before, which may already
// have been told: its own start at t adds no time.
class StateTimes {
public:
    // One channel from 0, as Begin(1, 0).
    StateTimes() { Begin(1, 0); }
    // It points into its own arrays.
    StateTimes(const StateTimes&) = delete;
    StateTimes& operator=(const StateTimes&) = delete;

    // A new run of N channels (1 to kMaxChannels) observed from W >= 0; the system is empty
    // before its first request. Anything else is std::invalid_argument.
    void Begin(int channels, double warmUp);
    // In order of arrival; at most N requests in service at once (the run's own rule). An end
    // before its arrival counts as the arrival.
    void Served(double arrival, double end);
    // The window ends at t >= W and >= every arrival told.
    void Finish(double end);
    // After Finish: the time with 0 .. N busy; their sum is t - W (0 when t <= W).
    std::span<const double> Times() const
    {
        return {times_.data(), static_cast<std::size_t>(channels_) + 1};
    }

private:
    // The ends move up the room as they pass and are moved back down when they reach its top.
    static constexpr std::size_t kRoom = 4 * kMaxChannels;

    void PassTo(double time);
    void MoveDown();
    [[noreturn]] static void TooMany();

    double now_ = 0;           // the last event, or W before it
    double* state_ = nullptr;  // the time of the present state: &times_[busy]
    double* full_ = nullptr;   // &times_[N]
    // [front_, top_) the ends in ascending order. Below them an end passed (or -inf), which is
    // at most any end still to come, and at top_ +inf: neither loop looks at the bounds.
    double* front_ = nullptr;
    double* top_ = nullptr;
    double lastArrival_ = 0;  // the last arrival told
    int channels_ = 1;
    std::array<double, kRoom> ends_{};
    std::array<double, kMaxChannels + 1> times_{};
};

// Every service that ends by `time` ends, in order of its end; then the state holds to it.
inline void StateTimes::PassTo(double time)
{
    double now = now_;
    double* state = state_;
    double* front = front_;
    for (double end = *front; end <= time; end = *front) {
        const double until = end > now ? end : now;
        *state += until - now;
        now = until;
        ++front;
        --state;
    }
    const double until = time > now ? time : now;
    *state += until - now;
    now_ = until;
    state_ = state;
    front_ = front;
}

inline void StateTimes::Served(double arrival, double end)
{
    PassTo(arrival);
    lastArrival_ = arrival;
    if (state_ == full_) [[unlikely]]
        TooMany();
    if (top_ + 1 == ends_.data() + kRoom) [[unlikely]]
        MoveDown();
    // Not below the end passed last: the one below the ends stops the loop.
    const double until = end > arrival ? end : arrival;
    double* at = top_;
    while (at[-1] > until) {
        *at = at[-1];
        --at;
    }
    *at = until;
    ++state_;
    *++top_ = std::numeric_limits<double>::infinity();
}

// The share of state k pooled over runs as a ratio of sums, p_k = sum of T_ik / sum of L_i
// (RatioAccumulator, clipped to [0, 1]), in room that does not grow with the runs; the runs
// with L_i = 0 are left out.
class PooledStates {
public:
    explicit PooledStates(int channels);
    // One run's Times(); its size must be N + 1 (std::invalid_argument otherwise).
    void Add(std::span<const double> times);
    // The runs of `other` (of as many channels) after these; std::invalid_argument otherwise.
    void Merge(const PooledStates& other);
    int Channels() const { return static_cast<int>(states_.size()) - 1; }
    std::int64_t Runs() const { return states_.front().Count(); }
    // p_0 .. p_N; empty with no run observed.
    std::vector<RatioEstimate> Shares() const;

private:
    std::vector<RatioAccumulator> states_;  // N + 1
};
