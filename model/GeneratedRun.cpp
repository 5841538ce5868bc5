// The loop of a generated run: two draws, two sums and the lowest free channel per request.
#include "GeneratedRun.h"

#include <cmath>

#include "Random.h"

namespace {

constexpr int kRange = 10000;
constexpr double kStep = 0.0001;  // the generator's ri = r * 0.0001, as the model makes it
constexpr std::int32_t kStopCheckRequests = 4096;
// Far below the model's limit of 2^31 - 1 requests per run.
constexpr double kMostRequests = 2.0e9;

double MinusLnOf(int r) { return -std::log(r * kStep); }

// -Ln(ri) of every r, worked out once: ten thousand logarithms cost more than a short job.
const std::array<double, kRange>& MinusLnTable()
{
    static const std::array<double, kRange> table = [] {
        std::array<double, kRange> minusLn{};
        for (int r = 1; r < kRange; ++r)
            minusLn[static_cast<std::size_t>(r)] = MinusLnOf(r);
        return minusLn;
    }();
    return table;
}

// The generator's state, the observer's tally and the states' cursor are the loop's own
// locals, in registers; they go back to their owners before the run's end is told.
template <bool RandomService, bool Transient, bool States>
void Run(const GeneratedRunPlan& plan, int channels, std::int64_t seed, RunObserver& observer,
         const std::atomic<bool>& stop)
{
    Generator seeded;
    seeded.Seed(seed);
    Generator generator = seeded;  // Seed sees the other one: this one stays in a register
    const double totalTime = plan.totalTime;
    RunObserver::Tally tally = observer.Hold();
    StateTimes* const states = observer.States();
    StateTimes::Cursor cursor;
    if constexpr (States)
        cursor = states->Hold();
    auto put = [&]() __attribute__((always_inline))
    {
        observer.Put(tally);
        if constexpr (States)
            states->Put(cursor);
    };
    auto cut = [&]() __attribute__((always_inline))
    {
        put();
        observer.Cut();
    };
    auto take = [&](int channel, double arrival, double end) __attribute__((always_inline))
    {
        observer.TakeInto(tally, channel, arrival, end);
        if constexpr (States)
            cursor.Served<false>(arrival, end);
        if constexpr (Transient)
            observer.NoteTaken(arrival);
    };

    // Request 1 arrives at 0 and takes channel 1.
    double service = plan.serviceTime;
    if constexpr (RandomService) {
        const int r = generator.NextIndex();
        if (r == 0) [[unlikely]]
            return cut();
        service = plan.services[static_cast<std::size_t>(r)];
    }
    take(0, 0.0, 0.0 + service);

    double arrival = 0;
    const double* ends = observer.Ends();
    for (std::int32_t k = 2;; ++k) {
        if ((k & (kStopCheckRequests - 1)) == 0 && stop.load(std::memory_order_relaxed))
            [[unlikely]] {
            put();
            throw RunStopped{};
        }
        const int ra = generator.NextIndex();
        if (ra == 0) [[unlikely]]
            return cut();
        arrival = arrival + plan.gaps[static_cast<std::size_t>(ra)];
        if constexpr (RandomService) {
            const int rs = generator.NextIndex();
            if (rs == 0) [[unlikely]]
                return cut();
            service = plan.services[static_cast<std::size_t>(rs)];
        }
        if (totalTime < arrival) {
            put();
            return observer.Stop();
        }
        const double end = arrival + service;
        // A channel that ends exactly at the arrival is still busy.
        int channel = 0;
        while (channel < channels && !(ends[channel] < arrival))
            ++channel;
        if (channel < channels)
            take(channel, arrival, end);
        else
            RunObserver::RefuseInto(tally, arrival);
    }
}

template <bool RandomService, bool Transient>
void RunWithStates(const GeneratedRunPlan& plan, int channels, std::int64_t seed,
                   RunObserver& observer, const std::atomic<bool>& stop)
{
    if (observer.States())
        Run<RandomService, Transient, true>(plan, channels, seed, observer, stop);
    else
        Run<RandomService, Transient, false>(plan, channels, seed, observer, stop);
}

}  // namespace

std::unique_ptr<GeneratedRunPlan> GeneratedRunPlan::For(double totalTime, double warmUp,
                                                        double arrivalRate, bool fixedService,
                                                        double serviceRate, double serviceTime)
{
    const double largest = MinusLnOf(1);
    const double smallest = MinusLnOf(kRange - 1);
    const double arrivalReciprocal = 1.0 / arrivalRate;
    const double serviceReciprocal = fixedService ? 0.0 : 1.0 / serviceRate;
    const double longestGap = arrivalReciprocal * largest;
    const double longestService = fixedService ? serviceTime : serviceReciprocal * largest;
    // Every sum of a run is at most the stop row's end; all finite, none can trap.
    const bool finite = arrivalRate > 0 && std::isfinite(arrivalRate) &&
                        (fixedService ? serviceTime >= 0 : serviceRate > 0) &&
                        std::isfinite(totalTime) && totalTime >= 0 &&
                        std::isfinite(totalTime + longestGap + longestService) &&
                        arrivalReciprocal * smallest > 0;
    if (!finite || totalTime / (arrivalReciprocal * smallest) > kMostRequests)
        return nullptr;

    auto plan = std::make_unique<GeneratedRunPlan>();
    plan->totalTime = totalTime;
    plan->warmUp = warmUp;
    plan->randomService = !fixedService;
    plan->serviceTime = serviceTime;
    const std::array<double, kRange>& table = MinusLnTable();
    for (int r = 1; r < kRange; ++r) {
        const auto at = static_cast<std::size_t>(r);
        const double minusLn = table[at];
        plan->gaps[at] = arrivalReciprocal * minusLn;
        plan->services[at] = serviceReciprocal * minusLn;
    }
    return plan;
}

void RunGenerated(const GeneratedRunPlan& plan, int channels, std::int64_t seed,
                  RunObserver& observer, bool transient, const std::atomic<bool>& stop)
{
    if (plan.randomService) {
        if (transient)
            RunWithStates<true, true>(plan, channels, seed, observer, stop);
        else
            RunWithStates<true, false>(plan, channels, seed, observer, stop);
    } else {
        if (transient)
            RunWithStates<false, true>(plan, channels, seed, observer, stop);
        else
            RunWithStates<false, false>(plan, channels, seed, observer, stop);
    }
}
