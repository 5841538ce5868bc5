// The run under any service law: with the exponential and the fixed laws the window's own run
// request by request, cuts included; under the uniform, Erlang-k and hyperexponential laws the
// refusal probability's interval holds Erlang's B over independent jobs, as the loss formula's
// insensitivity to the law says it must.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Erlang.h"
#include "LawRun.h"
#include "RatioEstimate.h"
#include "Run.h"

namespace {

struct Told {
    bool served;
    double arrival;
    double end;
    friend bool operator==(const Told&, const Told&) = default;
};

// RunModel's requests that count, up to the first draw of 0, as the events a law run tells.
class RunRequests final : public RecordSink {
public:
    bool randomService = true;
    std::vector<Told> told;
    std::int32_t cutRequest = 0;

    void Start(const TableShape& shape) override { randomService = shape.randomService; }
    RequestRecord& Open(std::int32_t number) override
    {
        record_ = RequestRecord{};
        record_.number = number;
        return record_;
    }
    void Close(RequestRecord& record) noexcept override
    {
        if (cutRequest)
            return;
        const bool arrivalZero =
            record.number > 1 && record.reached >= Reached::ArrivalRi && record.draws[0].ri == 0;
        const bool serviceZero =
            randomService && record.reached >= Reached::ServiceRi && record.draws[1].ri == 0;
        if (arrivalZero || serviceZero)
            cutRequest = record.number;
        else if (record.reached == Reached::Worked)
            told.push_back({record.Served(), record.arrival, record.Served() ? record.end : 0});
    }

private:
    RequestRecord record_;
};

struct Events {
    std::vector<Told> told;
    void Served(double arrival, double end) { told.push_back({true, arrival, end}); }
    void Refused(double arrival) { told.push_back({false, arrival, 0}); }
};

TEST(LawRunTest, ExponentialAndFixedAreTheWindowsRun)
{
    struct Case {
        int channels;
        const char* arrivalRate;
        double lambda;
        const char* service;  // the rate, or the fixed time
        double value;
        bool fixed;
    };
    const Case cases[] = {
        {1, "0,5 ", 0.5, "0,5 ", 0.5, false}, {3, "1,5", 1.5, "0,5", 0.5, false},
        {8, "7", 7, "0,37", 0.37, false},     {2, "2", 2, "0,75", 0.75, true},
        {100, "60", 60, "1", 1, false},       {4, "3", 3, "1,25", 1.25, true},
    };
    int cuts = 0, stops = 0;
    for (const auto& c : cases) {
        for (std::int64_t seed : {0LL, 1LL, 1700000000LL, 123456789LL, 42LL}) {
            SCOPED_TRACE(testing::Message() << c.channels << " " << c.arrivalRate << " " << seed);
            RunParameters parameters;
            parameters.numberOfChannel = std::to_string(c.channels);
            parameters.totalTimeOfService = "600";
            parameters.lambdaOfComing = c.arrivalRate;
            parameters.ted = c.fixed;
            (c.fixed ? parameters.timeOfServicingEachDemand : parameters.lambdaOfServicing) =
                c.service;
            RunRequests records;
            SilentFrame frame;
            Generator runGenerator;
            char separator = ',';
            RunEnvironment environment;
            environment.records = &records;
            environment.frame = &frame;
            environment.generator = &runGenerator;
            environment.reports = &frame;
            environment.decimalSeparator = &separator;
            environment.clock = [seed] { return seed; };
            RunModel(parameters, environment);

            const ServiceSampler service(ParseServiceLaw(c.fixed ? "fixed" : "exp"),
                                         c.fixed ? c.value : 1.0 / c.value);
            Generator generator;
            generator.Seed(seed);
            Events events;
            const LawRunOutcome outcome =
                SimulateLawRun({c.channels, 600, c.lambda}, service, generator, events);
            ASSERT_EQ(events.told, records.told);
            EXPECT_EQ(outcome.cut, records.cutRequest != 0);
            if (outcome.cut) {
                ++cuts;
                EXPECT_EQ(outcome.cutRequest, records.cutRequest);
                EXPECT_EQ(outcome.end, records.told.size() > 1 ? records.told.back().arrival : 0);
            } else {
                ++stops;
                EXPECT_EQ(outcome.end, 600);
            }
            EXPECT_EQ(outcome.served + outcome.refused, static_cast<int>(events.told.size()));
        }
    }
    EXPECT_GT(cuts, 2);  // the table holds both ends of a run
    EXPECT_GT(stops, 2);
}

// The refusals and arrivals of one run within [W, t] ([W, t) for a cut run: the request at t
// itself, told before the cut was known, is taken back).
class Refusals {
public:
    explicit Refusals(double warmUp) : warmUp_(warmUp) {}
    double arrivals = 0;
    double refused = 0;
    void Served(double arrival, double) { Count(arrival, false); }
    void Refused(double arrival) { Count(arrival, true); }
    void Finish(const LawRunOutcome& outcome)
    {
        if (outcome.cut && lastArrival_ == outcome.end && lastArrival_ >= warmUp_) {
            arrivals -= 1;
            refused -= lastRefused_;
        }
    }

private:
    void Count(double arrival, bool refused)
    {
        lastArrival_ = arrival;
        lastRefused_ = refused;
        if (arrival >= warmUp_) {
            arrivals += 1;
            this->refused += refused;
        }
    }
    double warmUp_;
    double lastArrival_ = -1;
    bool lastRefused_ = false;
};

std::uint32_t Mix(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return x;
}

// 200 independent jobs of 100 runs (N = 3, lambda = 1.5, mean service 2, T = 100), disjoint
// blocks of mixed seeds, a warm-up of 3 WarmUpScale (6, but 26.6 for the two-phase law, whose
// slow phase needs it): P = sum r / sum n holds B(3, 3) in 92 to 98 % of them under every law
// of the same mean.
TEST(LawRunTest, RefusalIntervalsHoldErlangsBUnderEveryLaw)
{
    const char* laws[] = {"exp", "fixed", "uniform:1,3", "erlang:4", "hyper:2"};
    constexpr int kJobs = 200;
    constexpr int kRuns = 100;
    const double loss = ErlangLoss(3, 3);
    for (const char* text : laws) {
        const ServiceSampler service(ParseServiceLaw(text), 2);
        int held = 0;
        double pooledRefused = 0, pooledArrivals = 0;
        for (int j = 0; j < kJobs; ++j) {
            std::vector<double> refused, arrivals;
            for (int i = 0; i < kRuns; ++i) {
                Generator generator;
                generator.Seed(Mix(static_cast<std::uint32_t>(9000000 + j * kRuns + i)));
                Refusals counts(3 * service.WarmUpScale());
                counts.Finish(SimulateLawRun({3, 100, 1.5}, service, generator, counts));
                if (counts.arrivals == 0)
                    continue;
                refused.push_back(counts.refused);
                arrivals.push_back(counts.arrivals);
                pooledRefused += counts.refused;
                pooledArrivals += counts.arrivals;
            }
            const RatioEstimate p = RatioOfSums(refused, arrivals, true);
            held += p.ci95.low <= loss && loss <= p.ci95.high;
        }
        const double coverage = static_cast<double>(held) / kJobs;
        SCOPED_TRACE(testing::Message() << text << ": P = " << pooledRefused / pooledArrivals
                                        << " against " << loss << ", coverage " << coverage);
        EXPECT_GE(coverage, 0.92);
        EXPECT_LE(coverage, 0.98);
        EXPECT_NEAR(pooledRefused / pooledArrivals, loss, 0.004);
    }
}

TEST(LawRunTest, SettingsOutOfRangeAreRefused)
{
    const ServiceSampler service(ServiceLaw{}, 1);
    Generator generator;
    Events events;
    const LawRunSettings bad[] = {{0, 10, 1},       {101, 10, 1},    {1, 0, 1},  {1, 10, 0},
                                  {1, INFINITY, 1}, {1, 10, 1e-320}, {1, NAN, 1}};
    for (const auto& settings : bad)
        EXPECT_THROW(SimulateLawRun(settings, service, generator, events), std::invalid_argument);
}

}  // namespace
