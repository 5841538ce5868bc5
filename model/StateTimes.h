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
// ascending order, so one accumulator serves run after run.
//
// Each stretch between two events adds its length to the state it was spent in, the stretches
// of each state in order of time: the sums have the same bits as a plain sweep over the sorted
// events. Before W the clock stands at W, so a stretch there adds an exact +0.
//
// Replications tell it every request, so the common event takes no branch that depends on the
// times: an event passes the two smallest ends clipped at it, three stretches in order (of the
// present state and the two below it, of length +0 where an end does not pass), and a new end
// goes in among the three largest by a min and a max at each place. Only when a third end
// passes too, or the new end falls below the three largest, are the ends walked one by one.
//
// The end t of the window is told only at Finish; every arrival told must be at most t. A run
// cut by a draw of 0 ends its window at the arrival of the request before, which may already
// have been told: its own start at t adds no time.
//
// What an event changes (the clock and the places in the room) is a Cursor, which a run's own
// loop holds in its registers from Hold to Put: kept in the object, each event would load and
// store them again, since any store of a state's time might be one of them.
class StateTimes {
    static constexpr double kInf = std::numeric_limits<double>::infinity();
    // Of -inf below the ends and of +inf above them: the three places an event looks at.
    static constexpr int kPad = 3;
    // The ends move up the room as they pass and are moved back down when they reach its top.
    static constexpr std::size_t kRoom = 4 * kMaxChannels;
    // The states below 0 that take the +0 of ends not passed.
    static constexpr std::size_t kBelow = 2;

public:
    // The clock and the room of one run, between Begin and Finish.
    class Cursor {
    public:
        // As StateTimes::Served. `Checked` false for a caller that never has more requests in
        // service than channels: one that takes a channel only when its end is before the
        // arrival, an end that has passed here already.
        template <bool Checked = true>
        void Served(double arrival, double end);
        // The two smallest ends pass by `time` or are clipped to it; a third that passes too
        // sends the ends one by one. The stretches spent with busy, busy - 1 and busy - 2
        // follow in order.
        void Pass(double time);

    private:
        friend class StateTimes;
        // Out of line, with what they need in registers and the new front back in one: a
        // whole cursor would go through memory at every call.
        [[gnu::noinline]] static double* PassOneByOne(double* front, double* state, double from,
                                                      double to);
        [[gnu::noinline]] static void PlaceLow(double* top, double until);
        [[gnu::noinline]] static double* MoveDown(double* front, double* top, double* room);
        [[noreturn]] static void TooMany();

        double now = 0;           // the last event, or W before it
        double lastArrival = 0;   // the last arrival told
        double* state = nullptr;  // the time of the present state: &times_[kBelow + busy]
        double* full = nullptr;   // &times_[kBelow + N]
        // [front, top) the ends in ascending order, each at least now. Below them ends passed
        // (or -inf), at most any end still to come, and above them +inf.
        double* front = nullptr;
        double* top = nullptr;
        double* room = nullptr;     // &ends_[0]
        double* roomTop = nullptr;  // where top has no room for its +inf above it
    };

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
    void Served(double arrival, double end) { cursor_.Served(arrival, end); }
    // The window ends at t >= W and >= every arrival told.
    void Finish(double end);
    // The cursor of the run begun, for a loop to hold; Put gives it back before anything else
    // is told.
    Cursor Hold() const { return cursor_; }
    void Put(const Cursor& cursor) { cursor_ = cursor; }
    // After Finish: the time with 0 .. N busy; their sum is t - W (0 when t <= W).
    std::span<const double> Times() const
    {
        return {times_.data() + kBelow, static_cast<std::size_t>(channels_) + 1};
    }

private:
    Cursor cursor_;
    int channels_ = 1;
    std::array<double, kBelow + kMaxChannels + 1> times_{};
    std::array<double, kRoom> ends_{};
};

[[gnu::always_inline]] inline void StateTimes::Cursor::Pass(double time)
{
    const double from = now;
    const double to = time > from ? time : from;
    if (front[2] <= to) [[unlikely]] {
        double* const passed = PassOneByOne(front, state, from, to);
        state -= passed - front;
        front = passed;
        now = to;
        return;
    }
    // Read before the states' times are stored, which might be the ends for all g++ knows:
    // read after, each would be loaded again behind those stores.
    const double smallest = front[0];
    const double next = front[1];
    const int passed = static_cast<int>(smallest <= to) + static_cast<int>(next <= to);
    const double first = smallest < to ? smallest : to;
    const double second = next < to ? next : to;
    state[0] += first - from;
    state[-1] += second - first;
    state[-2] += to - second;
    front += passed;
    state -= passed;
    now = to;
}

template <bool Checked>
[[gnu::always_inline]] inline void StateTimes::Cursor::Served(double arrival, double end)
{
    Pass(arrival);
    lastArrival = arrival;
    if (Checked && state == full) [[unlikely]]
        TooMany();
    if (top == roomTop) [[unlikely]] {
        const auto count = top - front;
        front = MoveDown(front, top, room);
        top = front + count;
    }
    // Not below the clock: an end before W passes at W, and one before its arrival at it.
    const double until = end > now ? end : now;
    ++state;
    const double third = top[-3];
    if (until < third) [[unlikely]] {
        PlaceLow(top, until);
        ++top;
        return;
    }
    // Among the three largest, each place by a min and a max; the ends (or ends passed, or
    // -inf) below them stay. The +inf above the new top was there, one more goes on top.
    const double second = top[-2];
    const double largest = top[-1];
    const double low = second < until ? second : until;
    const double middle = largest < until ? largest : until;
    top[0] = largest > until ? largest : until;
    top[-1] = middle > second ? middle : second;
    top[-2] = low > third ? low : third;
    top[kPad] = kInf;
    ++top;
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
