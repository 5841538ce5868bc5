// A generated run worked out straight from the generator into a RunObserver, without records:
// the same numbers, the same arithmetic and the same channel choice as the model's run of the
// same seed, for the parameters under which that run cannot trap or reach its request limit.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "RunObserver.h"

// Thrown out of a run when the job is stopped.
struct RunStopped {};

// What the loop needs of the converted parameters; made once per job and shared by threads.
class GeneratedRunPlan {
public:
    // Absent where the model's run could trap (a rate whose reciprocal, or a time, is so large
    // that a sum overflows) or reach its request limit: such runs go through the model itself.
    // The same for every channel count.
    static std::unique_ptr<GeneratedRunPlan> For(double totalTime, double warmUp,
                                                 double arrivalRate, bool fixedService,
                                                 double serviceRate, double serviceTime);

    double totalTime = 0;
    double warmUp = 0;
    bool randomService = true;
    double serviceTime = 0;  // fixed
    // The least channel count, at most 4, that refuses seldom in theory (above kMaxChannels:
    // none): from it on the free channel is found from compares without a branch.
    int maskFrom = kMaxChannels + 1;
    // -Ln(r * 0.0001) times the reciprocal of each rate, for r from 0 (unused) to 9999: the
    // very product a draw of the model makes.
    std::array<double, 10000> gaps{};
    std::array<double, 10000> services{};
};

// One run of `channels` channels and seed `seed` into `observer` (begun by the caller, with
// the transient's times when `transient`); the stop is looked at every few thousand requests
// (RunStopped).
void RunGenerated(const GeneratedRunPlan& plan, int channels, std::int64_t seed,
                  RunObserver& observer, bool transient, const std::atomic<bool>& stop);
