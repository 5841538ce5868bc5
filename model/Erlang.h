// Erlang's loss formula: what queueing theory expects of N channels with refusals under a load.
#pragma once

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
