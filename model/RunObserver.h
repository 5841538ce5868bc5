// What replications see of a run as its requests come, in order: the counts within the
// observed window, the busy channel-time clipped to it, the cut at a draw of 0, and whether
// all channels are busy at the transient's times. Shared by the generated runs' own loop and
// by the sink that watches a run of the model, so that both give the same bits.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "RunFigures.h"
#include "RunParameters.h"
#include "StateTimes.h"

// The transient of a few runs as differences: each run adds 1 at the first time it is observed
// (0) and takes it off after the last, and likewise for every stretch of times at which all
// its channels are busy; Tally sums them up. A run thus costs a few additions, not one per
// time.
struct TransientMarks {
    std::array<std::int32_t, kTransientPoints + 1> observed{};
    std::array<std::int32_t, kTransientPoints + 1> allBusy{};

    void Mark(std::array<std::int32_t, kTransientPoints + 1>& marks, int first, int last)
    {
        if (first < last) {
            ++marks[static_cast<std::size_t>(first)];
            --marks[static_cast<std::size_t>(last)];
        }
    }
    TransientTally Tally() const
    {
        TransientTally tally;
        std::int32_t observedNow = 0;
        std::int32_t busyNow = 0;
        for (std::size_t m = 0; m < tally.observed.size(); ++m) {
            observedNow += observed[m];
            busyNow += allBusy[m];
            tally.observed[m] = observedNow;
            tally.allBusy[m] = busyNow;
        }
        return tally;
    }
};

// Why no heap of requests going on: a channel serves one request at a time, and the request
// that a channel takes next arrives after the one before ended. So when a channel is taken,
// the request it served before is over and adds its whole length (clipped at W); only the last
// request on each channel can outlast the end of the window, and is clipped there by Finish.
//
// Why the transient needs no look at every time: all channels become busy only when one is
// taken, and stay so up to their earliest end, refusing whatever comes meanwhile. So the times
// at which all are busy are stretches [arrival, earliest end), each marked at the request that
// takes a channel; only a cut can end the last one early. Marking a stretch costs no loop over
// the times and no branch: its two ends are placed on the even grid of times by a
// multiplication, put right by one comparison each, and a stretch that holds no time (or that
// a free channel makes empty) marks and unmarks the same place.
class RunObserver {
    enum class Last : std::uint8_t { None, Outside, Served, Refused };

public:
    // What each request changes beside its channel's row: the counts, the busy time and the
    // last arrival. A run's own loop holds it in its registers from Hold to Put; kept in the
    // observer, each request would load and store it again. The arrivals are the served and
    // the refused, added up at the end.
    struct Tally {
        double warmUp = 0;
        double busyTime = 0;
        double lastArrival = 0;
        std::int64_t served = 0;
        std::int64_t refused = 0;
        Last last = Last::None;
    };

    // The time in each state of the busy channels of the runs begun after this, or none
    // (nullptr, the default).
    void TrackStates(StateTimes* states) { states_ = states; }

    // A new run of `channels` channels over [0, T] seen from W; `times` and `marks` (both or
    // neither) for the transient. Its figures go to `figures` (nullptr: the observer's own),
    // where the caller keeps them: copied out at once, they would be loaded in pieces other
    // than those just stored, a stall at every run.
    void Begin(double totalTime, double warmUp, int channels,
               const std::array<double, kTransientPoints>* times, TransientMarks* marks,
               RunFigures* figures = nullptr)
    {
        // The channels of a run left unfinished: a finished run has cleared its own.
        if (!cleared_) {
            std::fill_n(start_.begin(), channels_, 0.0);
            std::fill_n(end_.begin(), channels_, 0.0);
        }
        cleared_ = false;
        totalTime_ = totalTime;
        warmUp_ = warmUp;
        channels_ = channels;
        times_ = times;
        marks_ = marks;
        timeScale_ = (kTransientPoints - 1) / totalTime;
        // Within this range of T the times m * T / (points - 1) and the places x * (points - 1)
        // / T are good to a few units in the last place; beyond it (100 / T overflows, or the
        // times are subnormal) the times are walked to.
        evenGrid_ = totalTime >= 1e-290 && totalTime <= 1e290;
        highScale_ = timeScale_ * (1 + 1e-14);
        top_ = channels - 1;
        markedFrom_ = markedTo_ = 0;
        figures_ = figures ? figures : &ownFigures_;
        *figures_ = {};
        if (states_)
            states_->Begin(channels, warmUp);
        // Field by field: a whole new tally is built on the stack and copied in pieces that
        // straddle its stores.
        tally_.warmUp = warmUp;
        tally_.busyTime = 0;
        tally_.lastArrival = 0;
        tally_.served = 0;
        tally_.refused = 0;
        tally_.last = Last::None;
    }

    // The tally of the run just begun, for a loop to hold before anything is told, and the
    // states' times it follows (or none); Put gives the tally back before the run's end is
    // told. Made anew: a copy of the one Begin cleared would load it in pieces other than
    // those stored, and wait for them.
    Tally Hold() const
    {
        Tally tally;
        tally.warmUp = warmUp_;
        return tally;
    }
    void Put(const Tally& tally) { tally_ = tally; }
    StateTimes* States() const { return states_; }

    // Channel c's end time as the run keeps it (0 before it serves).
    double End(int channel) const { return end_[static_cast<std::size_t>(channel)]; }
    const double* Ends() const { return end_.data(); }

    // The next request arrives at `arrival` (not after T); it is taken or refused next.
    void Arrive(double /*arrival*/) {}

    // The request that arrived last is served by `channel` until `end`.
    void Take(int channel, double arrival, double end)
    {
        TakeOnly(channel, arrival, end);
        if (times_) [[unlikely]]
            NoteTaken(arrival);
    }

    // Take without the transient, and the transient's part of it, for a caller that knows at
    // compile time whether there is one.
    void TakeOnly(int channel, double arrival, double end)
    {
        TakeInto(tally_, channel, arrival, end);
        if (states_)
            states_->Served(arrival, end);
    }

    // The take into a tally held by the caller, without the states.
    void TakeInto(Tally& tally, int channel, double arrival, double end)
    {
        const auto c = static_cast<std::size_t>(channel);
        // The request the channel served before ended by this arrival; one that ended before W
        // adds +0. Its end held at its start, not its length at 0: g++ makes the one a max and
        // the other a branch, which mispredicts about once a run.
        tally.busyTime += std::max(end_[c], start_[c]) - start_[c];
        start_[c] = std::max(arrival, tally.warmUp);
        end_[c] = end;
        Count(tally, arrival, Last::Served);
    }

    // A channel was taken at `arrival`: all are busy from here up to their earliest end when
    // every channel now holds a request past it, and the times in between are marked.
    void NoteTaken(double arrival)
    {
        // The last channel is the likeliest to be free, and then not all are busy: one
        // comparison, also when it is the one taken (its request ends after the arrival, or
        // right at it, and then the stretch is empty anyway). By the clock this costs less
        // than marking every take's (empty) stretch, for 2 to 8 channels under loads of 1 to N
        // erlangs.
        if (end_[static_cast<std::size_t>(top_)] > arrival)
            MarkStretch(arrival);
    }

private:
    // The stretch [arrival, earliest end) marked, empty when a channel is free or ends right at
    // the arrival. Apart from the run's loop, which keeps its registers (faster by the clock).
    [[gnu::noinline]] void MarkStretch(double arrival)
    {
        // Two minima side by side: half the loop's steps, and the same result in any order.
        double earliest = end_[0];
        double other = end_[0];
        int c = 1;
        for (; c + 1 < channels_; c += 2) {
            earliest = std::min(earliest, end_[static_cast<std::size_t>(c)]);
            other = std::min(other, end_[static_cast<std::size_t>(c) + 1]);
        }
        if (c < channels_)
            earliest = std::min(earliest, end_[static_cast<std::size_t>(c)]);
        earliest = std::min(earliest, other);
        const int first = TimesBefore<false>(arrival);
        const int last = std::max(first, TimesBefore<false>(earliest));
        ++marks_->allBusy[static_cast<std::size_t>(first)];
        --marks_->allBusy[static_cast<std::size_t>(last)];
        markedFrom_ = first;
        markedTo_ = last;
    }

public:
    void Refuse(double arrival) { Count(tally_, arrival, Last::Refused); }
    static void RefuseInto(Tally& tally, double arrival) { Count(tally, arrival, Last::Refused); }

    // Request j has the first draw of 0: the window ends at the arrival of request j-1 (0 when
    // j <= 2), which is not counted. Nothing may be told after it; Finish ends the run.
    void Cut()
    {
        figures_->cut = true;
        if (tally_.last == Last::Served) {
            --tally_.served;
        } else if (tally_.last == Last::Refused) {
            --tally_.refused;
        }
        Finish(tally_.lastArrival);
    }

    // The run reached its stop row: the window ends at T.
    void Stop() { Finish(totalTime_); }

    const RunFigures& Figures() const { return *figures_; }

private:
    static void Count(Tally& tally, double arrival, Last counted)
    {
        tally.lastArrival = arrival;
        // Without a branch: the first arrival after W comes at a place of its own in each run,
        // which the prediction misses.
        const bool observed = arrival >= tally.warmUp;
        (counted == Last::Served ? tally.served : tally.refused) += observed;
        tally.last = observed ? counted : Last::Outside;
    }

    void Finish(double end)
    {
        RunFigures& figures = *figures_;
        figures.arrivals = tally_.served + tally_.refused;
        figures.served = tally_.served;
        figures.refused = tally_.refused;
        figures.busyTime = tally_.busyTime;
        figures.endTime = end;
        if (states_)
            states_->Finish(end);
        if (times_) [[unlikely]] {
            // Observed at the times up to the end; a stretch marked beyond it (a cut run's last)
            // loses its times after the end.
            const int observed = TimesBefore<true>(end);
            const int lost = std::min(std::max(markedFrom_, observed), markedTo_);
            ++marks_->allBusy[static_cast<std::size_t>(markedTo_)];
            --marks_->allBusy[static_cast<std::size_t>(lost)];
            marks_->Mark(marks_->observed, 0, observed);
        }
        if (!(end > warmUp_)) {
            const bool cut = figures.cut;
            figures = {};
            figures.endTime = end;
            figures.cut = cut;
            return;
        }
        figures.observedTime = end - warmUp_;
        // A channel never taken starts and ends at 0 and adds +0. Each is cleared for the
        // next run here, where it is read anyway, not by the next Begin.
        double busy = figures.busyTime;
        for (int c = 0; c < channels_; ++c) {
            const auto at = static_cast<std::size_t>(c);
            busy += std::max(0.0, std::min(end_[at], end) - start_[at]);
            start_[at] = 0;
            end_[at] = 0;
        }
        figures.busyTime = busy;
        cleared_ = true;
    }

    // How many transient times lie below `x` (Above: at or below it), that is the index of the
    // first time not below it (above it), from its place m on the even grid. The place is a
    // little high (by 1e-14 of itself, where the times and the product are good to 1e-15), so
    // that m is that index or one short of it, and time m tells which. m is held at most at
    // the last time.
    template <bool Above>
    int TimesBefore(double x) const
    {
        const auto& times = *times_;
        if (!evenGrid_) [[unlikely]]
            return WalkedTimesBefore<Above>(x);
        // NaN is held at the top too, so that the conversion is defined.
        const double place = std::max(0.0, std::min(double{kTransientPoints - 1}, x * highScale_));
        const int m = static_cast<int>(place);
        const double tau = times[static_cast<std::size_t>(m)];
        return m + (Above ? tau <= x : tau < x);
    }

    // The same, walked from the grid's place, for a T at which the grid is not even.
    template <bool Above>
    int WalkedTimesBefore(double x) const
    {
        auto before = [&](int m) {
            const double tau = (*times_)[static_cast<std::size_t>(m)];
            return Above ? tau <= x : tau < x;
        };
        int m = kTransientPoints;
        if (x >= 0 && x <= totalTime_) {  // beyond T, or not a number: past the last time
            const double place = x * timeScale_;
            m = place < kTransientPoints - 1 ? static_cast<int>(place) : kTransientPoints - 1;
        } else if (!(x > totalTime_)) {
            m = 0;
        }
        while (m > 0 && !before(m - 1))
            --m;
        while (m < kTransientPoints && before(m))
            ++m;
        return m;
    }

    double totalTime_ = 0;
    double warmUp_ = 0;
    int channels_ = 0;
    Tally tally_;
    const std::array<double, kTransientPoints>* times_ = nullptr;
    TransientMarks* marks_ = nullptr;
    StateTimes* states_ = nullptr;
    double timeScale_ = 0;  // (points - 1) / T
    double highScale_ = 0;  // a little more
    bool evenGrid_ = true;  // the times' places worked out by the multiplication
    int top_ = 0;           // the last channel
    int markedFrom_ = 0;    // the times of the last stretch marked
    int markedTo_ = 0;
    bool cleared_ = true;  // every channel's end 0, as after a finished run
    RunFigures ownFigures_;
    RunFigures* figures_ = &ownFigures_;  // where this run's figures go
    // Of each channel's last request: its busy start clipped at W, and its end.
    std::array<double, kMaxChannels> start_{};
    std::array<double, kMaxChannels> end_{};
};
