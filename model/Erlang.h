// Erlang's loss formula: what queueing theory expects of N channels with refusals under a load
// in the steady state; and how the system with random service gets there from its start.
#pragma once

#include <span>
#include <vector>

// The stationary figures of N channels with refusals and Poisson arrivals at a load of rho
// erlangs (the formula holds for any service time distribution with that mean).
struct TheoryFigures {
    double load = 0;                // rho
    double refusalProbability = 0;  // B(N, rho)
    double relativeThroughput = 0;  // Q = 1 - B(N, rho)
    double absoluteThroughput = 0;  // A = lambda * Q, served requests per unit of time
    double meanBusyChannels = 0;    // rho * Q
};

// The load of random service at rate mu: lambda / mu.
double LoadOfRandomService(double arrivalRate, double serviceRate);
// The load of a fixed service time s: lambda * s.
double LoadOfFixedService(double arrivalRate, double serviceTime);

// B(N, rho) by the recursion B(0) = 1, B(n) = rho * B(n-1) / (n + rho * B(n-1)), which keeps
// every step within [0, 1]: no factorial or power of rho overflows, for any N and any
// rho >= 0 (+INF gives 1). channels < 1, a negative load or NAN: std::invalid_argument.
double ErlangLoss(int channels, double load);

// All the figures for N channels, arrivals at lambda and the load rho; same arguments as
// ErlangLoss.
TheoryFigures ErlangTheory(int channels, double arrivalRate, double load);

// The probability that all N channels are busy at each of the times (>= 0, in any order),
// with random service at rate mu and Poisson arrivals at lambda, from one busy channel at
// time 0: the birth-death chain on 0..N busy channels (up at lambda, down at k mu), solved by
// uniformisation to within 1e-9. Bad arguments (N < 1, rates not positive and finite, a time
// negative or not finite): std::invalid_argument.
std::vector<double> AllBusyProbability(int channels, double arrivalRate, double serviceRate,
                                       std::span<const double> times);
