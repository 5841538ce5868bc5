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

namespace {

// A round's sums of one ratio: plain sums, a hundred values lose nothing worth a compensation.
struct RatioAdder {
    double x = 0;
    double y = 0;
    void Add(double numerator, double denominator)
    {
        x += numerator;
        y += denominator;
    }
    RatioSums Sums() const
    {
        RatioSums sums;
        sums.x = x;
        sums.y = y;
        sums.ratio = y != 0 ? x / y : 0.0;
        return sums;
    }
};

void AddResidual(RatioSums& sums, double numerator, double denominator)
{
    const double residual = numerator - sums.ratio * denominator;
    sums.residuals += residual * residual;
    sums.cross += denominator * residual;
    sums.yy += denominator * denominator;
}

// The ratio over the rounds; `part` picks the figure's sums of a round.
template <class Part>
RatioStatistics FoldRatio(std::span<const RoundSums> rounds, std::int64_t count, Part part)
{
    CompensatedSum x;
    CompensatedSum y;
    for (const RoundSums& round : rounds) {
        x.Add(part(round).x);
        y.Add(part(round).y);
    }
    if (!(y.Value() != 0) || count < 2)
        return RatioFromSums(count, x.Value(), y.Value(), 0);
    const double ratio = x.Value() / y.Value();
    CompensatedSum residuals;
    for (const RoundSums& round : rounds) {
        const RatioSums& sums = part(round);
        const double shift = sums.ratio - ratio;
        residuals.Add(sums.residuals + 2 * shift * sums.cross + shift * shift * sums.yy);
    }
    return RatioFromSums(count, x.Value(), y.Value(), std::max(0.0, residuals.Value()));
}

}  // namespace

RoundSums SumRound(std::span<const RunFigures> runs)
{
    // Two passes over the round, every figure at once: the sums, then the residuals about the
    // round's ratios and the deviations from its mean.
    RoundSums sums;
    sums.runs = static_cast<std::int64_t>(runs.size());
    RatioAdder refusal;
    RatioAdder throughput;
    RatioAdder busy;
    for (const RunFigures& run : runs) {
        sums.cut += run.cut ? 1 : 0;
        if (!run.HasFigures())
            continue;
        ++sums.withFigures;
        sums.refused += run.refused;
        sums.served += run.served;
        refusal.Add(static_cast<double>(run.refused), static_cast<double>(run.arrivals));
        throughput.Add(static_cast<double>(run.served), run.observedTime);
        busy.Add(run.busyTime, run.observedTime);
    }
    sums.refusal = refusal.Sums();
    sums.throughput = throughput.Sums();
    sums.busy = busy.Sums();
    if (sums.withFigures == 0)
        return sums;
    sums.requestsMean = refusal.y / static_cast<double>(sums.withFigures);
    for (const RunFigures& run : runs) {
        if (!run.HasFigures())
            continue;
        const auto arrivals = static_cast<double>(run.arrivals);
        AddResidual(sums.refusal, static_cast<double>(run.refused), arrivals);
        AddResidual(sums.throughput, static_cast<double>(run.served), run.observedTime);
        AddResidual(sums.busy, run.busyTime, run.observedTime);
        sums.requestsSquares += (arrivals - sums.requestsMean) * (arrivals - sums.requestsMean);
    }
    return sums;
}

ReplicationSummary SummariseRounds(int channels, double arrivalRate, double load,
                                   std::span<const RoundSums> rounds)
{
    ReplicationSummary summary;
    summary.channels = channels;
    summary.theory = ErlangTheory(channels, arrivalRate, load);
    std::int64_t refused = 0;
    std::int64_t served = 0;
    // The requests' mean and squares merged round after round (Chan's pairwise update).
    double mean = 0;
    double squares = 0;
    for (const RoundSums& round : rounds) {
        summary.runs += round.runs;
        summary.cutRuns += round.cut;
        refused += round.refused;
        served += round.served;
        if (round.withFigures == 0)
            continue;
        const auto before = static_cast<double>(summary.runsWithFigures);
        const auto added = static_cast<double>(round.withFigures);
        const double delta = round.requestsMean - mean;
        const double total = before + added;
        mean += delta * (added / total);
        squares += round.requestsSquares + delta * delta * (before * added / total);
        summary.runsWithFigures += round.withFigures;
    }
    const std::int64_t count = summary.runsWithFigures;

    RatioStatistics& p = summary.refusalProbability;
    p = FoldRatio(rounds, count, [](const RoundSums& r) -> const RatioSums& { return r.refusal; });
    p.fewEvents = refused < kFewEvents || served < kFewEvents;
    if (p.ci95)
        p.ci95 = ClipToProbability(*p.ci95);
    RatioStatistics& q = summary.relativeThroughput;
    q = p;
    if (p.estimate)
        q.estimate = 1 - *p.estimate;
    if (p.ci95)
        q.ci95 = ClipToProbability({1 - p.ci95->high, 1 - p.ci95->low});
    summary.absoluteThroughput = FoldRatio(
        rounds, count, [](const RoundSums& r) -> const RatioSums& { return r.throughput; });
    summary.meanBusyChannels =
        FoldRatio(rounds, count, [](const RoundSums& r) -> const RatioSums& { return r.busy; });
    summary.requests = SampleFromSums(count, mean, squares);
    return summary;
}

ReplicationSummary SummariseReplications(int channels, double arrivalRate, double load,
                                         std::span<const RunFigures> runs)
{
    std::vector<RoundSums> rounds;
    rounds.reserve((runs.size() + kSummaryRound - 1) / kSummaryRound);
    for (std::size_t first = 0; first < runs.size(); first += kSummaryRound)
        rounds.push_back(
            SumRound(runs.subspan(first, std::min(kSummaryRound, runs.size() - first))));
    return SummariseRounds(channels, arrivalRate, load, rounds);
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

RatioStatistics SimulatedMetric(const ReplicationSummary& summary, Metric metric)
{
    switch (metric) {
    case Metric::RefusalProbability: return summary.refusalProbability;
    case Metric::RelativeThroughput: return summary.relativeThroughput;
    case Metric::AbsoluteThroughput: return summary.absoluteThroughput;
    case Metric::MeanBusyChannels: return summary.meanBusyChannels;
    case Metric::LoadPerChannel: break;
    }
    RatioStatistics share = summary.meanBusyChannels;
    const double n = summary.channels;
    if (share.estimate)
        *share.estimate /= n;
    if (share.standardError)
        *share.standardError /= n;
    if (share.ci95)
        share.ci95 = ConfidenceInterval{share.ci95->low / n, share.ci95->high / n};
    return share;
}
