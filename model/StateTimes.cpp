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
    Cursor& cursor = cursor_;
    cursor.now = warmUp;
    cursor.lastArrival = 0;
    cursor.state = times_.data() + kBelow;
    cursor.full = cursor.state + channels;
    cursor.room = ends_.data();
    cursor.roomTop = ends_.data() + kRoom - kPad;
    std::fill_n(ends_.begin(), kPad, -kInf);
    cursor.front = cursor.top = ends_.data() + kPad;
    std::fill_n(cursor.top, kPad, kInf);
    // Only the states of this run (and the two below 0): Times() shows no more.
    std::fill_n(times_.begin(), kBelow + static_cast<std::size_t>(channels) + 1, 0.0);
}

void StateTimes::Cursor::TooMany()
{
    throw std::invalid_argument("StateTimes: more requests in service than channels");
}

double* StateTimes::Cursor::PassOneByOne(double* front, double* state, double from, double to)
{
    double now = from;
    for (; *front <= to; ++front, --state) {
        *state += *front - now;
        now = *front;
    }
    *state += to - now;
    return front;
}

void StateTimes::Cursor::PlaceLow(double* top, double until)
{
    // Below the three largest: the ends above it move up one by one (the one below the ends
    // stops the loop), and +inf goes above the new top.
    double* at = top;
    while (at[-1] > until) {
        *at = at[-1];
        --at;
    }
    *at = until;
    top[kPad] = kInf;
}

double* StateTimes::Cursor::MoveDown(double* front, double* top, double* room)
{
    const auto count = top - front;
    double* bottom = room + kPad;
    std::copy_n(front, count, bottom);
    std::fill_n(bottom + count, kPad, kInf);
    return bottom;
}

void StateTimes::Finish(double end)
{
    if (end < cursor_.lastArrival)
        throw std::invalid_argument("StateTimes: the window ends before a request told");
    cursor_.Pass(end);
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
