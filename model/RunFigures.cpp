// One run's rates from its counts, the transient's times and tallies, and the fold of many runs
// into ratio estimates beside the theory.
#include "RunFigures.h"

#include <algorithm>

std::optional<double> RunFigures::RefusalProbability() const
{
    if (!HasFigures() || arrivals == 0)
        return std::nullopt;
    return static_cast<double>(refused) / static_cast<double>(arrivals);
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
    return busyTime / observedTime;
}

std::array<double, kTransientPoints> TransientTimes(double totalTime)
{
    std::array<double, kTransientPoints> times{};
    const int last = kTransientPoints - 1;
    for (int m = 0; m < last; ++m)
        times[static_cast<std::size_t>(m)] = m * totalTime / last;
    times[static_cast<std::size_t>(last)] = totalTime;
    return times;
}

void TransientTally::Add(const TransientTally& other)
{
    for (std::size_t m = 0; m < observed.size(); ++m) {
        observed[m] += other.observed[m];
        allBusy[m] += other.allBusy[m];
    }
}

ReplicationSummary SummariseReplications(int channels, double arrivalRate, double load,
                                         std::span<const RunFigures> runs)
{
    ReplicationSummary summary;
    summary.channels = channels;
    summary.theory = ErlangTheory(channels, arrivalRate, load);
    summary.runs = static_cast<std::int64_t>(runs.size());

    // The pairs of the runs with figures, in seed order, one figure at a time.
    std::vector<double> numerators;
    std::vector<double> denominators;
    std::int64_t refused = 0;
    std::int64_t served = 0;
    for (const RunFigures& run : runs) {
        summary.cutRuns += run.cut ? 1 : 0;
        if (!run.HasFigures())
            continue;
        ++summary.runsWithFigures;
        refused += run.refused;
        served += run.served;
    }
    numerators.reserve(static_cast<std::size_t>(summary.runsWithFigures));
    denominators.reserve(static_cast<std::size_t>(summary.runsWithFigures));
    auto estimate = [&](auto numerator, auto denominator) {
        numerators.clear();
        denominators.clear();
        for (const RunFigures& run : runs) {
            if (!run.HasFigures())
                continue;
            numerators.push_back(numerator(run));
            denominators.push_back(denominator(run));
        }
        return EstimateRatio(numerators, denominators);
    };
    auto arrivals = [](const RunFigures& run) { return static_cast<double>(run.arrivals); };
    auto observed = [](const RunFigures& run) { return run.observedTime; };

    RatioStatistics& p = summary.refusalProbability;
    p = estimate([](const RunFigures& run) { return static_cast<double>(run.refused); },
                 arrivals);
    p.fewEvents = refused < kFewEvents || served < kFewEvents;
    if (p.ci95)
        p.ci95 = ClipToProbability(*p.ci95);
    RatioStatistics& q = summary.relativeThroughput;
    q = p;
    if (p.estimate)
        q.estimate = 1 - *p.estimate;
    if (p.ci95)
        q.ci95 = ClipToProbability({1 - p.ci95->high, 1 - p.ci95->low});
    summary.absoluteThroughput =
        estimate([](const RunFigures& run) { return static_cast<double>(run.served); }, observed);
    summary.meanBusyChannels =
        estimate([](const RunFigures& run) { return run.busyTime; }, observed);

    numerators.clear();
    for (const RunFigures& run : runs)
        if (run.HasFigures())
            numerators.push_back(arrivals(run));
    summary.requests = Summarise(numerators);
    return summary;
}

void SummariseTransient(const std::array<double, kTransientPoints>& times,
                        const TransientTally& tally, std::span<const double> theory,
                        ReplicationSummary& summary)
{
    summary.transient.clear();
    summary.transient.reserve(times.size());
    for (std::size_t m = 0; m < times.size(); ++m) {
        TransientPoint point;
        point.time = times[m];
        if (m < theory.size())
            point.theory = theory[m];
        point.observed = tally.observed[m];
        point.allBusy = tally.allBusy[m];
        if (point.observed > 0)
            point.fraction =
                static_cast<double>(point.allBusy) / static_cast<double>(point.observed);
        point.ci95 = WilsonInterval(point.allBusy, point.observed);
        summary.transient.push_back(point);
    }
}
