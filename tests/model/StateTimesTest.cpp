// The time in each state of the busy channels: timelines worked by hand, the sums a real run
// must give (the window's length and its busy channel-time), the pooled shares, and their
// intervals' coverage of the truncated Poisson law over independent jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "LossTheory.h"
#include "Run.h"
#include "StateTimes.h"

namespace {

std::vector<double> TimesOf(int channels, double warmUp,
                            std::initializer_list<std::pair<double, double>> served, double end)
{
    StateTimes states;
    states.Begin(channels, warmUp);
    for (const auto& [arrival, until] : served)
        states.Served(arrival, until);
    states.Finish(end);
    return {states.Times().begin(), states.Times().end()};
}

TEST(StateTimesTest, TimelinesWorkedByHand)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<double> times;
        std::vector<double> expected;
    };
    // Two channels: [0, 1) one busy, [1, 2) two, [2, 2.5) one, [2.5, 3) two, [3, 4) one,
    // [4, 5) none.
    const Case cases[] = {
        {"whole", TimesOf(2, 0, {{0, 3}, {1, 2}, {2.5, 4}}, 5), {1, 2.5, 1.5}},
        {"warm-up", TimesOf(2, 1.5, {{0, 3}, {1, 2}, {2.5, 4}}, 5), {1, 1.5, 1}},
        {"cut at the last arrival", TimesOf(2, 0, {{0, 3}, {1, 2}, {2.5, 4}}, 2.5), {0, 1.5, 1}},
        // A channel freed at the very arrival of the next request serves it at once.
        {"end at an arrival", TimesOf(1, 0, {{0, 1}, {1, 2}}, 3), {1, 2}},
        {"a service without end", TimesOf(2, 0, {{0, kInf}}, 10), {0, 10, 0}},
        {"window before the warm-up ends", TimesOf(2, 4, {{0, 3}, {1, 2}}, 3), {0, 0, 0}},
        {"nothing served", TimesOf(3, 1, {}, 6), {5, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.times, c.expected) << c.name;

    StateTimes states;
    EXPECT_THROW(states.Begin(0, 0), std::invalid_argument);
    EXPECT_THROW(states.Begin(101, 0), std::invalid_argument);
    EXPECT_THROW(states.Begin(1, -1), std::invalid_argument);
    states.Begin(1, 0);
    states.Served(0, 5);
    EXPECT_THROW(states.Served(1, 2), std::invalid_argument);  // the one channel is busy
    EXPECT_THROW(states.Finish(0.5), std::invalid_argument);   // before the arrival told
}

// The time in each state by the plainest means: every arrival taken and every end as an event,
// sorted (an end before an arrival at the same time), swept from 0 to t with the stretches
// before W left out.
std::vector<double> SweptTimes(int channels, double warmUp,
                               const std::vector<std::pair<double, double>>& served, double end)
{
    std::vector<std::pair<double, int>> events;  // (time, +1 for an arrival, -1 for an end)
    for (const auto& [arrival, until] : served) {
        events.push_back({arrival, +1});
        events.push_back({until, -1});
    }
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (a.first == b.first && a.second < b.second);
    });
    std::vector<double> times(static_cast<std::size_t>(channels) + 1, 0.0);
    double now = 0;
    int busy = 0;
    auto spend = [&](double until) {
        const double from = std::max(now, warmUp);
        if (until > from)
            times[static_cast<std::size_t>(busy)] += until - from;
        now = until;
    };
    for (const auto& [time, change] : events) {
        if (time > end)
            break;
        spend(time);
        busy += change;
    }
    spend(end);
    return times;
}

// Timelines drawn at random under the rule of a loss system (a request finds a channel when
// fewer than N are still in service at its arrival): exponential, fixed, zero and endless
// services, times on a grid of whole numbers that makes ends meet arrivals and each other,
// long runs whose ends pass through the whole room many times, bursts of arrivals after which
// many ends pass at one event, and short services among long ones that end below the three
// latest ends. The times must have the very bits of the sweep over sorted events.
TEST(StateTimesTest, SameBitsAsASweepOverTheSortedEvents)
{
    enum class Service { Exponential, Fixed, Zero, Grid, SomeEndless, ShortAmongLong };
    struct Case {
        const char* name;
        int channels;
        double arrivalRate;
        Service service;
        int requests;
        double warmUp;
        bool bursts = false;  // most gaps tiny, one in ten long
    };
    const Case cases[] = {
        {"one channel", 1, 1.0, Service::Exponential, 2000, 3},
        {"three at a high load", 3, 4.0, Service::Exponential, 5000, 0},
        {"eight", 8, 3.0, Service::Exponential, 5000, 10},
        {"a hundred", 100, 80.0, Service::Exponential, 20000, 1},
        {"fixed service", 4, 2.0, Service::Fixed, 3000, 2.5},
        {"zero service", 2, 1.0, Service::Zero, 500, 0},
        {"whole numbers", 3, 1.0, Service::Grid, 3000, 4},
        {"whole numbers, one channel", 1, 1.0, Service::Grid, 1000, 0},
        {"endless services", 5, 1.0, Service::SomeEndless, 400, 1},
        {"all before the warm-up", 3, 1.0, Service::Exponential, 50, 1e9},
        {"bursts", 8, 1.0, Service::Exponential, 5000, 2, true},
        {"bursts, one channel", 1, 1.0, Service::Exponential, 1000, 0, true},
        {"short among long", 6, 2.0, Service::ShortAmongLong, 5000, 3},
        {"short among long, bursts", 16, 2.0, Service::ShortAmongLong, 5000, 0, true},
    };
    std::uint64_t state = 12345;
    auto uniform = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return (static_cast<double>(state >> 11) + 0.5) * 0x1p-53;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool grid = c.service == Service::Grid;
        std::vector<std::pair<double, double>> served;
        std::vector<double> inService;
        double arrival = 0;
        for (int i = 0; i < c.requests; ++i) {
            if (c.bursts)
                arrival += uniform() < 0.9 ? 0.01 * uniform() : 20 * uniform();
            else
                arrival += grid ? std::floor(3 * uniform()) : -std::log(uniform()) / c.arrivalRate;
            std::erase_if(inService, [&](double until) { return until <= arrival; });
            if (static_cast<int>(inService.size()) == c.channels)
                continue;
            double service = 0;
            switch (c.service) {
            case Service::Exponential: service = -std::log(uniform()) * 2; break;
            case Service::Fixed: service = 1.5; break;
            case Service::Zero: service = 0; break;
            case Service::Grid: service = std::floor(6 * uniform()); break;
            case Service::ShortAmongLong: service = uniform() < 0.5 ? 0.1 * uniform() : 30; break;
            case Service::SomeEndless:
                service = uniform() < 0.1 ? std::numeric_limits<double>::infinity() : 2;
                break;
            }
            served.push_back({arrival, arrival + service});
            inService.push_back(arrival + service);
        }
        // The window ends at T beyond the last arrival, and, as a cut run's, at the last one.
        for (const double end : {arrival + 1.25, served.empty() ? 0.0 : served.back().first}) {
            StateTimes states;
            states.Begin(c.channels, c.warmUp);
            for (const auto& [from, until] : served)
                states.Served(from, until);
            states.Finish(end);
            const std::vector<double> expected = SweptTimes(c.channels, c.warmUp, served, end);
            ASSERT_EQ(states.Times().size(), expected.size());
            for (std::size_t k = 0; k < expected.size(); ++k)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(states.Times()[k]),
                          std::bit_cast<std::uint64_t>(expected[k]))
                    << "p" << k << ": " << states.Times()[k] << " against " << expected[k];
        }
    }
}

// A run's requests, told as the replications' sink tells them: the state times, and beside
// them the busy channel-time summed request by request. A first draw of 0 in request j cuts
// the window at the arrival of request j - 1.
class StateSink final : public RecordSink {
public:
    StateSink(int channels, double warmUp, double totalTime)
        : channels_(channels), warmUp_(warmUp), totalTime_(totalTime)
    {
    }
    StateTimes states;
    double busyTime = 0;  // within [W, t]
    double end = 0;       // t

    void Start(const TableShape& shape) override
    {
        randomService_ = shape.randomService;
        states.Begin(channels_, warmUp_);
        served_.clear();
        cut_ = false;
        lastArrival_ = 0;
    }
    RequestRecord& Open(std::int32_t number) override
    {
        record_ = RequestRecord{};
        record_.number = number;
        return record_;
    }
    void Close(RequestRecord& record) noexcept override
    {
        if (cut_)
            return;
        const bool arrivalZero =
            record.number > 1 && record.reached >= Reached::ArrivalRi && record.draws[0].ri == 0;
        const bool serviceZero =
            randomService_ && record.reached >= Reached::ServiceRi && record.draws[1].ri == 0;
        if (arrivalZero || serviceZero) {
            cut_ = true;
            return;
        }
        if (record.reached == Reached::Worked && record.Served()) {
            states.Served(record.arrival, record.end);
            served_.push_back({record.arrival, record.end});
        }
        if (record.reached == Reached::Worked)
            lastArrival_ = record.arrival;
    }
    void Finish()
    {
        end = cut_ ? lastArrival_ : totalTime_;
        states.Finish(end);
        busyTime = 0;
        for (const auto& [arrival, until] : served_)
            busyTime += std::max(0.0, std::min(until, end) - std::max(arrival, warmUp_));
    }

private:
    int channels_;
    double warmUp_;
    double totalTime_;
    bool randomService_ = true;
    bool cut_ = false;
    double lastArrival_ = 0;
    std::vector<std::pair<double, double>> served_;
    RequestRecord record_;
};

// The bijection of 32-bit seeds that spreads replications over the generator's cycle.
std::int64_t Mix(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return x;
}

struct Job {
    int channels;
    const char* arrivalRate;
    const char* serviceRate;
    double meanService;
    double totalTime;
};

// One run of the job seeded `seed` into the sink.
void RunInto(const Job& job, std::int64_t seed, StateSink& sink)
{
    RunParameters parameters;
    parameters.numberOfChannel = std::to_string(job.channels);
    parameters.totalTimeOfService = std::to_string(static_cast<int>(job.totalTime));
    parameters.lambdaOfComing = job.arrivalRate;
    parameters.lambdaOfServicing = job.serviceRate;
    SilentFrame frame;
    Generator generator;
    char separator = ',';
    RunEnvironment environment;
    environment.records = &sink;
    environment.frame = &frame;
    environment.generator = &generator;
    environment.reports = &frame;
    environment.decimalSeparator = &separator;
    environment.clock = [seed] { return seed; };
    RunModel(parameters, environment);
    sink.Finish();
}

TEST(StateTimesTest, RunsAddUpToTheirWindowAndBusyTime)
{
    const Job jobs[] = {{1, "0,5", "0,5", 2, 200},
                        {3, "1,5", "0,5", 2, 300},
                        {8, "6", "0,5", 2, 100},
                        {100, "50", "1", 1, 20}};
    for (const auto& job : jobs) {
        const double warmUp = 3 * job.meanService;
        for (std::uint32_t i = 0; i < 20; ++i) {
            StateSink sink(job.channels, warmUp, job.totalTime);
            RunInto(job, Mix(1000 + i), sink);
            SCOPED_TRACE(testing::Message() << job.channels << " seed " << i);
            double sum = 0, weighted = 0;
            const auto times = sink.states.Times();
            ASSERT_EQ(times.size(), static_cast<std::size_t>(job.channels) + 1);
            for (std::size_t k = 0; k < times.size(); ++k) {
                sum += times[k];
                weighted += static_cast<double>(k) * times[k];
            }
            EXPECT_NEAR(sum, std::max(0.0, sink.end - warmUp), 1e-9 * job.totalTime);
            EXPECT_NEAR(weighted, sink.busyTime, 1e-9 * job.totalTime * job.channels);
        }
    }
}

TEST(StateTimesTest, PooledSharesWorkedByHand)
{
    // Two runs of one channel: (idle 1, busy 3) and (idle 3, busy 1): p0 = 4 / 8 = 0.5.
    // Residuals of p0: 1 - 0.5 * 4 = -1 and 3 - 2 = 1, se = sqrt(2 / 1) / (4 * sqrt 2) = 0.25,
    // t(0.975, 1) = 12.7062: the interval is clipped to [0, 1].
    PooledStates pooled(1);
    pooled.Add(std::vector<double>{1, 3});
    pooled.Add(std::vector<double>{3, 1});
    pooled.Add(std::vector<double>{0, 0});  // observed over no time: left out
    EXPECT_EQ(pooled.Runs(), 2);
    const auto shares = pooled.Shares();
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_EQ(shares[0].estimate, 0.5);
    EXPECT_DOUBLE_EQ(shares[0].stderror, 0.25);
    EXPECT_EQ(shares[0].ci95.low, 0);
    EXPECT_EQ(shares[0].ci95.high, 1);
    EXPECT_EQ(shares[1].estimate, 0.5);

    // Three runs of unequal length: the ratio of sums, not the mean of the ratios.
    PooledStates three(1);
    for (const std::vector<double>& times : {std::vector<double>{1, 1}, {2, 6}, {9, 1}})
        three.Add(times);
    const auto ratio = three.Shares();
    EXPECT_DOUBLE_EQ(ratio[0].estimate, 12.0 / 20);
    // Residuals 1 - 0.6 * 2 = -0.2, 2 - 0.6 * 8 = -2.8, 9 - 0.6 * 10 = 3: squares 16.88.
    EXPECT_DOUBLE_EQ(ratio[0].stderror, std::sqrt(16.88 / 2) / (20.0 / 3 * std::sqrt(3.0)));

    // Residuals 0, 0.2, -0.2: se = sqrt(0.08 / 2) / (2 sqrt 3), t(0.975, 2) = 4.302653.
    PooledStates close(1);
    for (const std::vector<double>& times : {std::vector<double>{1, 1}, {1.2, 0.8}, {0.8, 1.2}})
        close.Add(times);
    const RatioEstimate idle = close.Shares()[0];
    EXPECT_DOUBLE_EQ(idle.estimate, 0.5);
    EXPECT_DOUBLE_EQ(idle.stderror, 0.2 / (2 * std::sqrt(3.0)));
    EXPECT_NEAR(idle.ci95.low, 0.5 - 4.302653 * idle.stderror, 1e-6);
    EXPECT_NEAR(idle.ci95.high, 0.5 + 4.302653 * idle.stderror, 1e-6);

    EXPECT_TRUE(PooledStates(2).Shares().empty());
    EXPECT_THROW(pooled.Add(std::vector<double>{1, 2, 3}), std::invalid_argument);
    EXPECT_THROW(PooledStates(0), std::invalid_argument);
}

// Over 200 independent jobs of 100 runs each, from disjoint blocks of mixed seeds, with a
// warm-up of 3 mean service times: the 95 % interval of every p_k holds the truncated Poisson
// law in 92 to 98 % of the jobs on the whole, and in no state below 88 %.
TEST(StateTimesTest, IntervalsCoverTheTruncatedPoissonLaw)
{
    const Job jobs[] = {
        {3, "1,5", "0,5", 2, 100}, {1, "0,25", "0,5", 2, 60}, {6, "2", "0,5", 2, 60}};
    constexpr int kJobs = 200;
    constexpr int kRuns = 100;
    for (const auto& job : jobs) {
        const double load =
            std::stod(std::string(job.arrivalRate).replace(1, 1, ".")) * job.meanService;
        const std::vector<double> law = StateProbabilities(job.channels, load);
        std::vector<int> held(law.size(), 0);
        for (int j = 0; j < kJobs; ++j) {
            PooledStates pooled(job.channels);
            StateSink sink(job.channels, 3 * job.meanService, job.totalTime);
            for (int i = 0; i < kRuns; ++i) {
                RunInto(job, Mix(static_cast<std::uint32_t>(7000000 + j * kRuns + i)), sink);
                pooled.Add(sink.states.Times());
            }
            const auto shares = pooled.Shares();
            for (std::size_t k = 0; k < law.size(); ++k)
                held[k] += shares[k].ci95.low <= law[k] && law[k] <= shares[k].ci95.high;
        }
        SCOPED_TRACE(testing::Message() << "N = " << job.channels << ", rho = " << load);
        int total = 0;
        for (std::size_t k = 0; k < law.size(); ++k) {
            EXPECT_GE(held[k], 0.88 * kJobs) << "p" << k;
            total += held[k];
        }
        const double coverage = static_cast<double>(total) / (kJobs * law.size());
        EXPECT_GE(coverage, 0.92);
        EXPECT_LE(coverage, 0.98);
    }
}

}  // namespace
