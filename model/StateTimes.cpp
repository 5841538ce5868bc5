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
    state_ = times_.data();
    full_ = times_.data() + channels;
    ends_[0] = -std::numeric_limits<double>::infinity();
    front_ = top_ = ends_.data() + 1;
    *top_ = std::numeric_limits<double>::infinity();
    // Only the states of this run: Times() shows no more.
    std::fill_n(times_.begin(), channels + 1, 0.0);
}

void StateTimes::TooMany()
{
    throw std::invalid_argument("StateTimes: more requests in service than channels");
}

void StateTimes::MoveDown()
{
    // Served writes the end and the +inf above them next.
    const auto count = top_ - front_;
    std::copy_n(front_, count, ends_.data() + 1);
    front_ = ends_.data() + 1;
    top_ = front_ + count;
}

void StateTimes::Finish(double end)
{
    if (end < lastArrival_)
        throw std::invalid_argument("StateTimes: the window ends before a request told");
    PassTo(end);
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
