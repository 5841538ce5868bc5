// The time a run spends with each number of channels busy over its observed window, and the
// share of each state pooled over runs with its 95 % interval: what the state chart shows
// beside the truncated Poisson law.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "RunParameters.h"
#include "RatioEstimate.h"

// One run's time with k = 0 .. N channels busy within [W, t]. A served request holds its
// channel from its arrival up to, not including, its end (the stop row and refused requests
// change nothing). Allocation-free: the requests still in service wait as at most N ends in
// ascending order, so one accumulator serves run after run. A new end goes in from the back
// (it is the latest more often than not) and the ends passed leave from the front: for the
// few channels of a course this costs less than a heap, and replications tell it every
// request.
//
// The end t of the window is told only at Finish; every arrival told must be at most t. A run
// cut by a draw of 0 ends its window at the arrival of the request before, which may already
// have been told: its own start at t adds no time.
class StateTimes {
public:
    // A new run of N channels (1 to kMaxChannels) observed from W >= 0; the system is empty
    // before its first request. Anything else is std::invalid_argument.
    void Begin(int channels, double warmUp);
    // In order of arrival; at most N requests in service at once (the run's own rule).
    void Served(double arrival, double end);
    // The window ends at t >= W and >= every arrival told.
    void Finish(double end);
    // After Finish: the time with 0 .. N busy; their sum is t - W (0 when t <= W).
    std::span<const double> Times() const
    {
        return {times_.data(), static_cast<std::size_t>(channels_) + 1};
    }

private:
    static constexpr std::size_t kRoom = 2 * kMaxChannels;

    void AdvanceTo(double time);
    void Spend(double until);
    [[noreturn]] static void TooMany();

    int channels_ = 1;
    double warmUp_ = 0;
    double now_ = 0;
    int busy_ = 0;
    std::size_t first_ = 0;  // ends_[first_ .. first_ + busy_) in ascending order
    std::array<double, kRoom> ends_{};
    std::array<double, kMaxChannels + 1> times_{};
};

// The time from now to `until` in the present state, the part within [W, until] only.
inline void StateTimes::Spend(double until)
{
    const double from = now_ > warmUp_ ? now_ : warmUp_;
    if (until > from)
        times_[static_cast<std::size_t>(busy_)] += until - from;
    now_ = until;
}

// Every service that ends by `time` ends, in order of its end; then the state holds to it.
inline void StateTimes::AdvanceTo(double time)
{
    while (busy_ > 0 && ends_[first_] <= time) {
        Spend(ends_[first_]);
        ++first_;
        --busy_;
    }
    if (busy_ == 0)
        first_ = 0;
    Spend(time);
}

inline void StateTimes::Served(double arrival, double end)
{
    AdvanceTo(arrival);
    if (busy_ == channels_) [[unlikely]]
        TooMany();
    const auto busy = static_cast<std::size_t>(busy_);
    if (first_ + busy == kRoom) {
        for (std::size_t i = 0; i < busy; ++i)
            ends_[i] = ends_[first_ + i];
        first_ = 0;
    }
    std::size_t at = first_ + busy;
    while (at > first_ && ends_[at - 1] > end) {
        ends_[at] = ends_[at - 1];
        --at;
    }
    ends_[at] = end;
    ++busy_;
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
