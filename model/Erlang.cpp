// Erlang's loss formula by its stable recursion, with the throughputs and busy channels that
// follow from it; the way there from one busy channel by uniformisation of the birth-death
// chain.
#include "Erlang.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace {

void CheckArguments(int channels, double load)
{
    if (channels < 1)
        throw std::invalid_argument("ErlangLoss: the channel count is below 1");
    if (!(load >= 0))  // NAN fails too
        throw std::invalid_argument("ErlangLoss: the load is negative or not a number");
}

// rho * B(N-1, rho), the term that every figure of N channels is made of. Finite for a finite
// rho, since B stays within [0, 1].
double LoadTimesLossBefore(int channels, double load)
{
    double loss = 1;  // B(0)
    for (int n = 1; n < channels; ++n) {
        const double term = load * loss;
        loss = term / (n + term);
    }
    return load * loss;
}

// The chain of busy channels 0..N, made a chain of jumps at the uniform rate
// lambda + N mu: from k up with probability lambda / rate, down with k mu / rate, else stays.
class BusyChain {
public:
    BusyChain(int channels, double arrivalRate, double serviceRate)
        : channels_(channels),
          arrivalRate_(arrivalRate),
          serviceRate_(serviceRate),
          rate_(arrivalRate + channels * serviceRate),
          next_(static_cast<std::size_t>(channels) + 1),
          power_(next_.size()),
          sum_(next_.size()),
          up_(next_.size()),
          down_(next_.size()),
          stay_(next_.size())
    {
        for (std::size_t k = 0; k < next_.size(); ++k) {
            up_[k] = static_cast<int>(k) < channels ? arrivalRate / rate_ : 0.0;
            down_[k] = static_cast<double>(k) * serviceRate / rate_;
            stay_[k] = 1 - (up_[k] + down_[k]);
        }
    }

    // The stationary law: rho^k / k!, normalised; made by the same ratios as B(N).
    std::vector<double> Stationary() const
    {
        std::vector<double> law(next_.size());
        law[0] = 1;
        for (int k = 1; k <= channels_; ++k)
            law[static_cast<std::size_t>(k)] =
                law[static_cast<std::size_t>(k) - 1] * arrivalRate_ / (k * serviceRate_);
        const double total = std::accumulate(law.begin(), law.end(), 0.0);
        for (double& p : law)
            p /= total;
        return law;
    }

    // The law `law` after `time` more: sum over n of Poisson(rate t, n) law P^n, in steps of
    // rate t <= kStepJumps so that e^-(rate t) stays far from underflow; each step's tail
    // beyond 1e-16 of the Poisson weight is dropped, its mass put back by normalising.
    void Advance(std::vector<double>& law, double time)
    {
        const double jumps = rate_ * time;
        const auto steps = static_cast<std::int64_t>(std::ceil(jumps / kStepJumps));
        const double step = steps > 0 ? jumps / static_cast<double>(steps) : 0.0;
        for (std::int64_t i = 0; i < steps; ++i)
            Step(law, step);
    }

private:
    static constexpr double kStepJumps = 16;

    void Step(std::vector<double>& law, double jumps)
    {
        power_ = law;
        double weight = std::exp(-jumps);
        double weights = weight;
        for (std::size_t k = 0; k < law.size(); ++k)
            sum_[k] = weight * power_[k];
        // Past the mean the weights fall off faster than geometrically. n counts in a double,
        // as it is used: no conversion per jump.
        for (double n = 1; 1 - weights > 1e-16 && !(n > 2 * jumps && weight < 1e-20); ++n) {
            weight *= jumps / n;
            weights += weight;
            JumpAndAdd(weight);
        }
        const double total = std::accumulate(sum_.begin(), sum_.end(), 0.0);
        for (std::size_t k = 0; k < law.size(); ++k)
            law[k] = sum_[k] / total;
    }

    // power := power P, and sum += weight * power, in one pass, with the chain's probabilities
    // of a jump worked out once. The two ends apart, so that the loop between has no branch;
    // each state's sum is formed in the same order as ever (stay, then up, then down).
    void JumpAndAdd(double weight)
    {
        const std::size_t last = power_.size() - 1;  // at least 1: one channel or more
        const double* power = power_.data();
        double* next = next_.data();
        double* sum = sum_.data();
        next[0] = power[0] * stay_[0] + power[1] * down_[1];
        sum[0] += weight * next[0];
        for (std::size_t k = 1; k < last; ++k) {
            next[k] = power[k] * stay_[k] + power[k - 1] * up_[k - 1] + power[k + 1] * down_[k + 1];
            sum[k] += weight * next[k];
        }
        next[last] = power[last] * stay_[last] + power[last - 1] * up_[last - 1];
        sum[last] += weight * next[last];
        power_.swap(next_);
    }

    int channels_;
    double arrivalRate_;
    double serviceRate_;
    double rate_;
    std::vector<double> next_;
    std::vector<double> power_;
    std::vector<double> sum_;
    // From k: one up, one down, or staying.
    std::vector<double> up_;
    std::vector<double> down_;
    std::vector<double> stay_;
};

}  // namespace

double LoadOfRandomService(double arrivalRate, double serviceRate)
{
    return arrivalRate / serviceRate;
}

double LoadOfFixedService(double arrivalRate, double serviceTime)
{
    return arrivalRate * serviceTime;
}

double ErlangLoss(int channels, double load)
{
    CheckArguments(channels, load);
    if (std::isinf(load))
        return 1;  // the limit; the recursion itself would give INF / INF
    const double term = LoadTimesLossBefore(channels, load);
    return term / (channels + term);
}

TheoryFigures ErlangTheory(int channels, double arrivalRate, double load)
{
    CheckArguments(channels, load);
    TheoryFigures figures;
    figures.load = load;
    if (std::isinf(load)) {
        // Every channel is busy for ever and nothing more gets through.
        figures.refusalProbability = 1;
        figures.relativeThroughput = 0;
        figures.absoluteThroughput = 0;
        figures.meanBusyChannels = channels;
        return figures;
    }
    const double term = LoadTimesLossBefore(channels, load);
    const double denominator = channels + term;
    figures.refusalProbability = term / denominator;
    // 1 - B written as N / (N + rho B(N-1)): under a heavy load B is close to 1 and the
    // subtraction would keep only a few digits of Q.
    figures.relativeThroughput = channels / denominator;
    figures.absoluteThroughput = arrivalRate * figures.relativeThroughput;
    // rho * Q as N * (rho / (N + rho B(N-1))): rho * N would overflow for a rho near the
    // largest double, the quotient stays near 1.
    figures.meanBusyChannels = channels * (load / denominator);
    return figures;
}

std::vector<double> AllBusyProbability(int channels, double arrivalRate, double serviceRate,
                                       std::span<const double> times)
{
    if (channels < 1)
        throw std::invalid_argument("AllBusyProbability: the channel count is below 1");
    if (!(arrivalRate > 0 && std::isfinite(arrivalRate) && serviceRate > 0 &&
          std::isfinite(serviceRate)))
        throw std::invalid_argument("AllBusyProbability: a rate is not positive and finite");
    for (double time : times)
        if (!(time >= 0 && std::isfinite(time)))
            throw std::invalid_argument("AllBusyProbability: a time is negative or not finite");

    // The times in increasing order, the law carried from one to the next.
    std::vector<std::size_t> order(times.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });

    BusyChain chain(channels, arrivalRate, serviceRate);
    const std::vector<double> stationary = chain.Stationary();
    std::vector<double> law(stationary.size());
    law[1] = 1;  // request 1 holds a channel at time 0
    bool settled = false;
    double now = 0;
    std::vector<double> probabilities(times.size());
    for (const std::size_t at : order) {
        if (!settled) {
            chain.Advance(law, times[at] - now);
            now = times[at];
            // Once within 1e-13 of the stationary law the chain stays there: the distance
            // only shrinks.
            double distance = 0;
            for (std::size_t k = 0; k < law.size(); ++k)
                distance += std::fabs(law[k] - stationary[k]);
            if (distance < 1e-13) {
                settled = true;
                law = stationary;
            }
        }
        probabilities[at] = law.back();
    }
    return probabilities;
}
