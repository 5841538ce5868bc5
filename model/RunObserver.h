// What replications see of a run as its requests come, in order: the counts within the
// observed window, the busy channel-time clipped to it, the cut at a draw of 0, and whether
// all channels are busy at the transient's times. Shared by the generated runs' own loop and
// by the sink that watches a run of the model, so that both give the same bits.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "RunFigures.h"
#include "RunParameters.h"

// Why no heap of requests going on: a channel serves one request at a time, and the request
// that a channel takes next arrives after the one before ended. So when a channel is taken,
// the request it served before is over and adds its whole length (clipped at W); only the last
// request on each channel can outlast the end of the window, and is clipped there by Finish.
class RunObserver {
public:
    // A new run of `channels` channels over [0, T] seen from W; `times` and `tally` (both or
    // neither) for the transient.
    void Begin(double totalTime, double warmUp, int channels,
               const std::array<double, kTransientPoints>* times, TransientTally* tally)
    {
        totalTime_ = totalTime;
        warmUp_ = warmUp;
        channels_ = channels;
        times_ = times;
        tally_ = tally;
        nextTime_ = 0;
        figures_ = {};
        lastArrival_ = 0;
        last_ = Last::None;
        std::fill_n(start_.begin(), channels, 0.0);
        std::fill_n(end_.begin(), channels, 0.0);
    }

    // Channel c's end time as the run keeps it (0 before it serves).
    double End(int channel) const { return end_[static_cast<std::size_t>(channel)]; }
    const double* Ends() const { return end_.data(); }

    // The next request arrives at `arrival` (not after T): the transient's times before it see
    // the channels as they are.
    void Arrive(double arrival)
    {
        if (times_) [[unlikely]]
            LookBefore(arrival);
    }

    // The request that arrived last is served by `channel` until `end`.
    void Take(int channel, double arrival, double end)
    {
        const auto c = static_cast<std::size_t>(channel);
        // The request the channel served before ended by this arrival.
        figures_.busyTime += std::max(0.0, end_[c] - start_[c]);
        start_[c] = std::max(arrival, warmUp_);
        end_[c] = end;
        Count(arrival, Last::Served);
    }

    void Refuse(double arrival) { Count(arrival, Last::Refused); }

    // Request j has the first draw of 0: the window ends at the arrival of request j-1 (0 when
    // j <= 2), which is not counted. Nothing may be told after it; Finish ends the run.
    void Cut()
    {
        figures_.cut = true;
        if (last_ == Last::Served) {
            --figures_.arrivals;
            --figures_.served;
        } else if (last_ == Last::Refused) {
            --figures_.arrivals;
            --figures_.refused;
        }
        Finish(lastArrival_);
    }

    // The run reached its stop row: the window ends at T.
    void Stop() { Finish(totalTime_); }

    const RunFigures& Figures() const { return figures_; }

private:
    enum class Last : std::uint8_t { None, Outside, Served, Refused };

    void Count(double arrival, Last counted)
    {
        lastArrival_ = arrival;
        if (arrival >= warmUp_) {
            ++figures_.arrivals;
            ++(counted == Last::Served ? figures_.served : figures_.refused);
            last_ = counted;
        } else {
            last_ = Last::Outside;
        }
    }

    void Finish(double end)
    {
        figures_.endTime = end;
        if (times_) [[unlikely]]
            LookUpTo(end);
        if (!(end > warmUp_)) {
            const bool cut = figures_.cut;
            figures_ = {};
            figures_.endTime = end;
            figures_.cut = cut;
            return;
        }
        figures_.observedTime = end - warmUp_;
        for (int c = 0; c < channels_; ++c) {
            const auto at = static_cast<std::size_t>(c);
            figures_.busyTime += std::max(0.0, std::min(end_[at], end) - start_[at]);
        }
    }

    // All channels busy at tau: each holds its last request from its arrival up to, not
    // including, its end.
    bool AllBusy(double tau) const
    {
        for (int c = 0; c < channels_; ++c)
            if (!(end_[static_cast<std::size_t>(c)] > tau))
                return false;
        return true;
    }

    void Look()
    {
        const double tau = (*times_)[static_cast<std::size_t>(nextTime_)];
        ++tally_->observed[static_cast<std::size_t>(nextTime_)];
        tally_->allBusy[static_cast<std::size_t>(nextTime_)] += AllBusy(tau) ? 1 : 0;
        ++nextTime_;
    }

    void LookBefore(double arrival)
    {
        while (nextTime_ < kTransientPoints &&
               (*times_)[static_cast<std::size_t>(nextTime_)] < arrival)
            Look();
    }

    void LookUpTo(double end)
    {
        while (nextTime_ < kTransientPoints &&
               (*times_)[static_cast<std::size_t>(nextTime_)] <= end)
            Look();
    }

    double totalTime_ = 0;
    double warmUp_ = 0;
    int channels_ = 0;
    const std::array<double, kTransientPoints>* times_ = nullptr;
    TransientTally* tally_ = nullptr;
    int nextTime_ = 0;
    RunFigures figures_;
    double lastArrival_ = 0;
    Last last_ = Last::None;
    // Of each channel's last request: its busy start clipped at W, and its end.
    std::array<double, kMaxChannels> start_{};
    std::array<double, kMaxChannels> end_{};
};
