// The loop of a generated run: two draws, two sums and the lowest free channel per request.
#include "GeneratedRun.h"

#include <bit>
#include <cmath>

#include "Random.h"

namespace {

constexpr int kRange = 10000;
constexpr double kStep = 0.0001;  // the generator's ri = r * 0.0001, as the model makes it
constexpr std::int32_t kStopCheckRequests = 4096;
// Far below the model's limit of 2^31 - 1 requests per run.
constexpr double kMostRequests = 2.0e9;
// Below this share of refusals the take is predicted well enough to find the channel from
// compares, four at a time.
constexpr double kRareRefusals = 0.05;
constexpr int kMaskBlock = 4;  // the compares of LowestFreeByMask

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

// The lowest free channel, or `channels` when all are busy; a channel that ends exactly at the
// arrival is still busy. By a branch at each channel, which the processor predicts and goes on
// from at once.
[[gnu::always_inline]] inline int LowestFree(const double* ends, int channels, double arrival)
{
    int channel = 0;
    while (channel < channels && !(ends[channel] < arrival))
        ++channel;
    return channel;
}

// The same by compares without a branch, four channels at a time: for runs whose first four
// channels are seldom all busy, where the take is predicted and only which channel would be
// mispredicted. `last` holds a bit for each of the channels of the last block.
[[gnu::always_inline]] inline int LowestFreeByMask(const double* ends, int channels, unsigned last,
                                                   double arrival)
{
    for (int block = 0;; block += kMaskBlock) {
        const double* at = ends + block;
        unsigned free = static_cast<unsigned>(at[0] < arrival) |
                        static_cast<unsigned>(at[1] < arrival) << 1 |
                        static_cast<unsigned>(at[2] < arrival) << 2 |
                        static_cast<unsigned>(at[3] < arrival) << 3;
        if (block + kMaskBlock >= channels)
            free &= last;
        if (free != 0)
            return block + std::countr_zero(free);
        if (block + kMaskBlock >= channels)
            return channels;
    }
}

// The generator's state, the observer's tally and the states' cursor are the loop's own
// locals, in registers; they go back to their owners before the run's end is told.
template <bool RandomService, bool Transient, bool States, bool Mask>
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
    const unsigned last = (1u << ((channels - 1) % kMaskBlock + 1)) - 1;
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
        const int channel = Mask ? LowestFreeByMask(ends, channels, last, arrival)
                                 : LowestFree(ends, channels, arrival);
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
    const bool mask = channels >= plan.maskFrom;
    if (observer.States()) {
        if (mask)
            Run<RandomService, Transient, true, true>(plan, channels, seed, observer, stop);
        else
            Run<RandomService, Transient, true, false>(plan, channels, seed, observer, stop);
    } else {
        if (mask)
            Run<RandomService, Transient, false, true>(plan, channels, seed, observer, stop);
        else
            Run<RandomService, Transient, false, false>(plan, channels, seed, observer, stop);
    }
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
    // Erlang's loss by its recurrence, B(0) = 1, B(N) = a B(N-1) / (N + a B(N-1)). With the
    // lowest free channel taken, the first n channels are all busy as often as n channels
    // refuse (B(n)); the compares pay only where the first block of four seldom is.
    const double load = arrivalRate * (fixedService ? serviceTime : serviceReciprocal);
    double loss = 1;
    for (int channels = 1; channels <= kMaskBlock; ++channels) {
        loss = load * loss / (channels + load * loss);
        if (loss < kRareRefusals) {
            plan->maskFrom = channels;
            break;
        }
    }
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
