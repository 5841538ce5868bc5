// Erlang's loss formula by its stable recursion, with the throughputs and busy channels that
// follow from it.
#include "Erlang.h"

#include <cmath>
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
