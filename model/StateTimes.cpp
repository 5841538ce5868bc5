// The time in each state of the busy channels, by a sweep over arrivals and ends, and its
// share pooled over runs.
#include "StateTimes.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>

void StateTimes::Begin(int channels, double warmUp)
{
    if (channels < 1 || channels > kMaxChannels || !(warmUp >= 0))
        throw std::invalid_argument("StateTimes: channels outside 1 to 100 or a bad warm-up");
    channels_ = channels;
    now_ = warmUp;
    lastArrival_ = 0;
    state_ = times_.data() + kBelow;
    full_ = state_ + channels;
    std::fill_n(ends_.begin(), kPad, -kInf);
    front_ = top_ = ends_.data() + kPad;
    std::fill_n(top_, kPad, kInf);
    // Only the states of this run (and the two below 0): Times() shows no more.
    std::fill_n(times_.begin(), kBelow + static_cast<std::size_t>(channels) + 1, 0.0);
}

void StateTimes::TooMany()
{
    throw std::invalid_argument("StateTimes: more requests in service than channels");
}

void StateTimes::PassOneByOne(double from, double to)
{
    double now = from;
    double* state = state_;
    double* front = front_;
    for (; *front <= to; ++front, --state) {
        *state += *front - now;
        now = *front;
    }
    *state += to - now;
    front_ = front;
    state_ = state;
    now_ = to;
}

void StateTimes::PlaceLow(double until)
{
    // Below the three largest: the ends above it move up one by one (the one below the ends
    // stops the loop), and +inf goes above the new top.
    double* at = top_;
    while (at[-1] > until) {
        *at = at[-1];
        --at;
    }
    *at = until;
    ++top_;
    top_[kPad - 1] = kInf;
}

void StateTimes::MoveDown()
{
    const auto count = top_ - front_;
    std::copy_n(front_, count, ends_.data() + kPad);
    front_ = ends_.data() + kPad;
    top_ = front_ + count;
    std::fill_n(top_, kPad, kInf);
}

void StateTimes::Finish(double end)
{
    if (end < lastArrival_)
        throw std::invalid_argument("StateTimes: the window ends before a request told");
    Pass(end);
}

PooledStates::PooledStates(int channels)
{
    if (channels < 1 || channels > kMaxChannels)
        throw std::invalid_argument("PooledStates: channels outside 1 to 100");
    states_.resize(static_cast<std::size_t>(channels) + 1);
}

void PooledStates::Add(std::span<const double> times)
{
    if (times.size() != states_.size())
        throw std::invalid_argument("PooledStates: not N + 1 state times");
    double observed = 0;
    for (double time : times)
        observed += time;
    if (!(observed > 0))
        return;  // a run observed over no time tells nothing of shares
    for (std::size_t k = 0; k < times.size(); ++k)
        states_[k].Add(times[k], observed);
}

void PooledStates::Merge(const PooledStates& other)
{
    if (other.states_.size() != states_.size())
        throw std::invalid_argument("PooledStates: merged with another channel count");
    for (std::size_t k = 0; k < states_.size(); ++k)
        states_[k].Merge(other.states_[k]);
}

std::vector<RatioEstimate> PooledStates::Shares() const
{
    if (Runs() == 0)
        return {};
    std::vector<RatioEstimate> shares;
    shares.reserve(states_.size());
    for (const RatioAccumulator& state : states_)
        shares.push_back(state.Estimate(true));
    return shares;
}
