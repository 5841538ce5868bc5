// The truncated Poisson law of the busy channels, and the figures of the loss system taken
// one at a time.
#include "LossTheory.h"

#include <cmath>
#include <stdexcept>

std::string_view MetricSymbol(Metric metric)
{
    switch (metric) {
    case Metric::RefusalProbability: return "P";
    case Metric::RelativeThroughput: return "Q";
    case Metric::AbsoluteThroughput: return "A";
    case Metric::MeanBusyChannels: return "k";
    case Metric::LoadPerChannel: return "k/N";
    }
    throw std::invalid_argument("MetricSymbol: not a metric");
}

std::string_view MetricKey(Metric metric)
{
    switch (metric) {
    case Metric::RefusalProbability: return "refusal_probability";
    case Metric::RelativeThroughput: return "relative_throughput";
    case Metric::AbsoluteThroughput: return "absolute_throughput";
    case Metric::MeanBusyChannels: return "mean_busy_channels";
    case Metric::LoadPerChannel: return "load_per_channel";
    }
    throw std::invalid_argument("MetricKey: not a metric");
}

double LossSystem::Load() const
{
    return fixedService ? LoadOfFixedService(arrivalRate, serviceTime)
                        : LoadOfRandomService(arrivalRate, serviceRate);
}

TheoryFigures TheoryOf(const LossSystem& system)
{
    if (!(system.arrivalRate >= 0))
        throw std::invalid_argument("TheoryOf: the arrival rate is negative or not a number");
    if (system.fixedService ? !(system.serviceTime >= 0) : !(system.serviceRate > 0))
        throw std::invalid_argument("TheoryOf: the service rate or time is out of range");
    return ErlangTheory(system.channels, system.arrivalRate, system.Load());
}

double MetricOf(const TheoryFigures& figures, int channels, Metric metric)
{
    switch (metric) {
    case Metric::RefusalProbability: return figures.refusalProbability;
    case Metric::RelativeThroughput: return figures.relativeThroughput;
    case Metric::AbsoluteThroughput: return figures.absoluteThroughput;
    case Metric::MeanBusyChannels: return figures.meanBusyChannels;
    case Metric::LoadPerChannel: return figures.meanBusyChannels / channels;
    }
    throw std::invalid_argument("MetricOf: not a metric");
}

double TheoryMetric(const LossSystem& system, Metric metric)
{
    return MetricOf(TheoryOf(system), system.channels, metric);
}

std::vector<double> StateProbabilities(int channels, double load)
{
    ErlangLoss(channels, load);  // the same checks, the same errors
    const auto size = static_cast<std::size_t>(channels) + 1;
    std::vector<double> terms(size, 0.0);
    if (std::isinf(load)) {
        terms.back() = 1;  // every channel busy for ever
        return terms;
    }
    // The Poisson terms rise while k < rho and fall after: the largest is at floor(rho), or at
    // N when rho passes N. It is 1, every other term is below, and their sum is at least 1.
    const int mode = load >= channels ? channels : static_cast<int>(load);
    auto at = [&terms](int k) -> double& { return terms[static_cast<std::size_t>(k)]; };
    at(mode) = 1;
    for (int k = mode; k < channels; ++k)
        at(k + 1) = at(k) * load / (k + 1);
    for (int k = mode; k > 0; --k)
        at(k - 1) = at(k) * (k / load);
    // The small terms first, from both ends toward the mode, so that they are not lost.
    double sum = 0;
    for (int k = 0; k < mode; ++k)
        sum += at(k);
    for (int k = channels; k > mode; --k)
        sum += at(k);
    sum += 1;
    for (double& term : terms)
        term /= sum;
    return terms;
}
