// One run's figures from its requests, with the cut at the first draw of 0, and the fold of
// many runs into their statistics.
#include "RunFigures.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Orders the heap of requests going on so that the one ending first is at its front.
struct EndsLater {
    template <class Request>
    bool operator()(const Request& a, const Request& b) const
    {
        return a.end > b.end;
    }
};

}  // namespace

std::optional<double> RunFigures::RefusalProbability() const
{
    if (!HasFigures())
        return std::nullopt;
    return static_cast<double>(refused) / static_cast<double>(served + refused);
}

std::optional<double> RunFigures::AbsoluteThroughput() const
{
    if (!HasFigures())
        return std::nullopt;
    return static_cast<double>(served) / observedTime;
}

std::optional<double> RunFigures::MeanBusyChannels() const
{
    if (!HasFigures())
        return std::nullopt;
    return busyChannelTime / observedTime;
}

void RunFiguresAccumulator::Begin(double totalTime)
{
    totalTime_ = totalTime;
    told_ = 0;
    last_ = {};
    keptArrival_ = 0;
    cut_ = false;
    figures_ = {};
    going_.clear();
}

void RunFiguresAccumulator::ZeroDraw(std::int64_t request)
{
    if (cut_)
        return;  // only the first draw of 0 cuts
    if (request == told_ + 1)
        Keep(last_);  // request j is not told yet: j-1 is the one held back
    else if (request != told_ || request < 1)
        throw std::invalid_argument("RunFiguresAccumulator: a draw of 0 out of the order told");
    // Otherwise request j is the one held back and goes.
    last_ = {};
    cut_ = true;
    figures_.cut = true;
    // The arrival of request j-1: the one kept last, 0 when j is 1 or 2.
    figures_.observedTime = keptArrival_;
}

void RunFiguresAccumulator::Keep(const Told& request)
{
    if (!request.present)
        return;
    const double arrival = request.arrival;
    keptArrival_ = arrival;
    // t will not be below this arrival, so whatever ended by it is busy for its whole length.
    while (!going_.empty() && going_.front().end <= arrival) {
        std::pop_heap(going_.begin(), going_.end(), EndsLater{});
        figures_.busyChannelTime += going_.back().end - going_.back().arrival;
        going_.pop_back();
    }
    if (!request.served) {
        ++figures_.refused;
        return;
    }
    ++figures_.served;
    if (request.end <= arrival) {  // a service time of 0
        figures_.busyChannelTime += request.end - arrival;
        return;
    }
    going_.push_back({request.end, arrival});
    std::push_heap(going_.begin(), going_.end(), EndsLater{});
}

RunFigures RunFiguresAccumulator::Finish()
{
    if (!cut_) {
        Keep(last_);
        last_ = {};
        figures_.observedTime = totalTime_;
    }
    // The requests still going on are busy up to t at most; added latest end first, an order
    // that depends only on which requests they are, not on how the heap came to lie.
    const double t = figures_.observedTime;
    std::sort_heap(going_.begin(), going_.end(), EndsLater{});
    for (const Going& request : going_)
        figures_.busyChannelTime += std::min(request.end, t) - request.arrival;
    going_.clear();
    return figures_;
}

ReplicationSummary SummariseReplications(int channels, double arrivalRate, double load,
                                         std::span<const RunFigures> runs)
{
    ReplicationSummary summary;
    summary.channels = channels;
    summary.theory = ErlangTheory(channels, arrivalRate, load);
    summary.runs = static_cast<std::int64_t>(runs.size());
    for (const RunFigures& run : runs)
        summary.cutRuns += run.cut ? 1 : 0;

    // One figure at a time through one buffer, in seed order.
    std::vector<double> values;
    values.reserve(runs.size());
    auto summarise = [&](auto figure) {
        values.clear();
        for (const RunFigures& run : runs)
            if (run.HasFigures())
                values.push_back(figure(run));
        return Summarise(values);
    };
    summary.refusalProbability = summarise([](const RunFigures& run) {
        return *run.RefusalProbability();
    });
    summary.relativeThroughput = summarise([](const RunFigures& run) {
        return 1 - *run.RefusalProbability();
    });
    summary.absoluteThroughput = summarise([](const RunFigures& run) {
        return *run.AbsoluteThroughput();
    });
    summary.meanBusyChannels = summarise([](const RunFigures& run) {
        return *run.MeanBusyChannels();
    });
    summary.requests = summarise([](const RunFigures& run) {
        return static_cast<double>(run.Requests());
    });
    return summary;
}
