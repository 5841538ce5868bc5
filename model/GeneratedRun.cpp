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
// From this many arrivals a run on, the transient's times are walked by the arrivals (a look
// per time) rather than marked as channels are taken (a look per taking): with a hundred and
// one times, about where the two cost the same.
constexpr double kWalkTimesArrivals = 64;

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

// How a run keeps the transient: not at all, stretches marked as channels are taken, or the
// times walked by the arrivals, looking at each (under a load of at least one erlang a channel)
// or waiting while the last channel is free (under a lighter load, where it mostly is).
enum class Transient { None, Stretches, Walk, WaitingWalk };
constexpr bool Walks(Transient kind)
{
    return kind == Transient::Walk || kind == Transient::WaitingWalk;
}

template <bool RandomService, Transient Kind>
void Run(const GeneratedRunPlan& plan, int channels, std::int64_t seed, RunObserver& observer,
         const std::atomic<bool>& stop)
{
    Generator generator;
    generator.Seed(seed);
    const double totalTime = plan.totalTime;

    // Request 1 arrives at 0 and takes channel 1.
    double service = plan.serviceTime;
    if constexpr (RandomService) {
        const int r = generator.NextIndex();
        if (r == 0) [[unlikely]]
            return observer.Cut();
        service = plan.services[static_cast<std::size_t>(r)];
    }
    auto take = [&](int channel, double arrival, double end) {
        observer.TakeOnly(channel, arrival, end);
        if constexpr (Kind == Transient::Stretches)
            observer.NoteTaken(channel, arrival);
    };
    if constexpr (Walks(Kind))
        observer.WalkTimes();
    take(0, 0.0, 0.0 + service);

    double arrival = 0;
    // Walking the transient's times: the next to look at (m), passed only by an arrival after
    // it; T once all are looked at, so that one comparison per request serves both.
    double limit = totalTime;
    int m = 0;
    const int top = channels - 1;
    const double* times = nullptr;
    std::int32_t* allBusy = nullptr;
    if constexpr (Walks(Kind)) {
        times = observer.Times();
        allBusy = observer.AllBusyCounts();
        limit = times[0];
    }
    auto walked = [&] {
        if constexpr (Walks(Kind))
            observer.WalkedTo(m);
    };
    const double* ends = observer.Ends();
    for (std::int32_t k = 2;; ++k) {
        if ((k & (kStopCheckRequests - 1)) == 0 && stop.load(std::memory_order_relaxed))
            [[unlikely]]
            throw RunStopped{};
        const int ra = generator.NextIndex();
        if (ra == 0) [[unlikely]]
            return walked(), observer.Cut();
        arrival = arrival + plan.gaps[static_cast<std::size_t>(ra)];
        if constexpr (RandomService) {
            const int rs = generator.NextIndex();
            if (rs == 0) [[unlikely]]
                return walked(), observer.Cut();
            service = plan.services[static_cast<std::size_t>(rs)];
        }
        if constexpr (Walks(Kind)) {
            if (limit < arrival) [[unlikely]] {
                if (totalTime < arrival)
                    return walked(), observer.Stop();
                // The times before this arrival, with the channels as the ones before left them;
                // the last time is T itself, the limit after it. The lowest free channel is
                // taken, so the last is the likeliest to be free; while it is, no time finds all
                // busy, and the walk waits (a limit of T) for the last channel's next taking.
                do {
                    if constexpr (Kind == Transient::WaitingWalk) {
                        if (!(ends[top] > limit)) {
                            limit = totalTime;
                            break;
                        }
                    }
                    int c = Kind == Transient::WaitingWalk ? top - 1 : top;
                    while (c >= 0 && ends[c] > limit)
                        --c;
                    if (c < 0)
                        ++allBusy[m];
                    if (++m == kTransientPoints)
                        break;
                    limit = times[m];
                } while (limit < arrival);
            }
        } else if (totalTime < arrival) {
            return observer.Stop();
        }
        const double end = arrival + service;
        // A channel that ends exactly at the arrival is still busy.
        int channel = 0;
        while (channel < channels && !(ends[channel] < arrival))
            ++channel;
        if constexpr (Kind == Transient::WaitingWalk) {
            if (channel < top) {
                take(channel, arrival, end);
            } else if (channel == top) {
                take(channel, arrival, end);
                // A walk that waits goes on from the first time at or after this arrival (one
                // that does not is there already).
                while (m < kTransientPoints && times[m] < arrival)
                    ++m;
                limit = m < kTransientPoints ? times[m] : totalTime;
            } else {
                observer.Refuse(arrival);
            }
        } else if (channel < channels) {
            take(channel, arrival, end);
        } else {
            observer.Refuse(arrival);
        }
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
    plan->walkTimes = totalTime * arrivalRate >= kWalkTimesArrivals;
    plan->load = (fixedService ? arrivalRate * serviceTime : arrivalRate / serviceRate);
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
    const Transient kind = !transient                   ? Transient::None
                           : !plan.walkTimes             ? Transient::Stretches
                           : plan.load < channels ? Transient::WaitingWalk
                                                       : Transient::Walk;
    auto run = [&]<bool RandomService>() {
        switch (kind) {
        case Transient::None:
            return Run<RandomService, Transient::None>(plan, channels, seed, observer, stop);
        case Transient::Stretches:
            return Run<RandomService, Transient::Stretches>(plan, channels, seed, observer, stop);
        case Transient::Walk:
            return Run<RandomService, Transient::Walk>(plan, channels, seed, observer, stop);
        case Transient::WaitingWalk:
            return Run<RandomService, Transient::WaitingWalk>(plan, channels, seed, observer,
                                                              stop);
        }
    };
    if (plan.randomService)
        run.template operator()<true>();
    else
        run.template operator()<false>();
}
