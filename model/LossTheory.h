// The loss system's steady state beyond Erlang's B: the law of the busy channels and every
// figure a chart may show, for arrivals at lambda and service at mu or of a fixed time s.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "Erlang.h"

// What a chart or a channel target measures.
enum class Metric {
    RefusalProbability,  // P = B(N, rho)
    RelativeThroughput,  // Q = 1 - P
    AbsoluteThroughput,  // A = lambda * Q
    MeanBusyChannels,    // k = rho * Q
    LoadPerChannel,      // k / N, the share of time a channel is busy
};

inline constexpr std::array<Metric, 5> kMetrics = {
    Metric::RefusalProbability, Metric::RelativeThroughput, Metric::AbsoluteThroughput,
    Metric::MeanBusyChannels, Metric::LoadPerChannel};

// "P", "Q", "A", "k", "k/N": the symbols of the course, as a target names them.
std::string_view MetricSymbol(Metric metric);
// "refusal_probability", ..., "load_per_channel": the JSON names.
std::string_view MetricKey(Metric metric);

// N channels, arrivals at lambda, and the service: at rate mu, or of a fixed time s. The
// load is lambda / mu, or lambda * s; the formulas hold for any service law of that mean.
struct LossSystem {
    int channels = 1;
    double arrivalRate = 0;
    bool fixedService = false;
    double serviceRate = 0;  // mu, when !fixedService
    double serviceTime = 0;  // s, when fixedService

    double Load() const;
};

// The figures of ErlangTheory for the system. A system that breaks its own conditions
// (channels < 1, a negative or not-a-number rate or load) is std::invalid_argument.
TheoryFigures TheoryOf(const LossSystem& system);
// One figure of the system; k / N is the busy channels over N.
double TheoryMetric(const LossSystem& system, Metric metric);
double MetricOf(const TheoryFigures& figures, int channels, Metric metric);

// p_0 ... p_N, the steady-state law of the busy channels: the Poisson law of mean rho cut at N,
// p_k = (rho^k / k!) / sum over j <= N of rho^j / j!. Worked out from the most likely count
// outward by the ratios p_(k+1) / p_k = rho / (k + 1), so that no term passes 1 and no
// factorial or power is formed: finite for every N >= 1 and every rho >= 0 (+INF puts all the
// mass on N). p_N is Erlang's B. Same arguments and errors as ErlangLoss.
std::vector<double> StateProbabilities(int channels, double load);
