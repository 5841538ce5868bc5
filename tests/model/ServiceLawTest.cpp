// The service laws: their texts, the exponential draw against the run's own service times,
// and the mean and the coefficient of variation of every law over many draws, with the floor
// of the four-decimal numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "Run.h"
#include "ServiceLaw.h"

namespace {

TEST(ServiceLawTest, TextsThatRead)
{
    struct Case {
        const char* text;
        ServiceLawKind kind;
        const char* written;
    };
    const Case cases[] = {
        {"exp", ServiceLawKind::Exponential, "exp"},
        {" EXP ", ServiceLawKind::Exponential, "exp"},
        {"fixed", ServiceLawKind::Fixed, "fixed"},
        {"uniform:0.5,1.5", ServiceLawKind::Uniform, "uniform:0.5,1.5"},
        {"uniform: 0 , 2", ServiceLawKind::Uniform, "uniform:0,2"},
        {"uniform:0,5;1,5", ServiceLawKind::Uniform, "uniform:0.5,1.5"},
        {"erlang:3", ServiceLawKind::Erlang, "erlang:3"},
        {"Erlang:100", ServiceLawKind::Erlang, "erlang:100"},
        {"hyper:2", ServiceLawKind::Hyperexponential, "hyper:2"},
        {"hyper:1", ServiceLawKind::Hyperexponential, "hyper:1"},
        {"hyper:1,5", ServiceLawKind::Hyperexponential, "hyper:1.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ServiceLaw law = ParseServiceLaw(c.text);
        EXPECT_EQ(law.kind, c.kind);
        EXPECT_EQ(ServiceLawText(law), c.written);
    }
}

TEST(ServiceLawTest, TextsRefusedNameThePart)
{
    struct Case {
        const char* text;
        InputProblem problem;
        const char* field;
    };
    const Case cases[] = {
        {"", InputProblem::UnknownName, "law"},
        {"gamma:2", InputProblem::UnknownName, "law"},
        {"exponential", InputProblem::UnknownName, "law"},
        {"exp:2", InputProblem::Syntax, "law"},
        {"uniform", InputProblem::Syntax, "A"},
        {"uniform:1", InputProblem::Syntax, "A"},
        {"uniform:x,2", InputProblem::BadNumber, "A"},
        {"uniform:1,", InputProblem::BadNumber, "B"},
        {"uniform:-1,2", InputProblem::OutOfRange, "A"},
        {"uniform:2,2", InputProblem::OutOfRange, "B"},
        {"uniform:3,2", InputProblem::OutOfRange, "B"},
        {"erlang", InputProblem::BadNumber, "K"},
        {"erlang:0", InputProblem::BadNumber, "K"},
        {"erlang:2.5", InputProblem::BadNumber, "K"},
        {"erlang:101", InputProblem::BadNumber, "K"},
        {"hyper", InputProblem::BadNumber, "CV"},
        {"hyper:0.9", InputProblem::OutOfRange, "CV"},
        {"hyper:10.5", InputProblem::OutOfRange, "CV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseServiceLaw(c.text);
            ADD_FAILURE() << "read";
        } catch (const InputError& error) {
            EXPECT_EQ(error.Problem(), c.problem);
            EXPECT_EQ(error.Field(), c.field);
        }
    }
    auto message = [](const char* text) {
        try {
            ParseServiceLaw(text);
        } catch (const InputError& error) {
            return error.Message();
        }
        return std::string();
    };
    EXPECT_EQ(message("weibull"),
              "the service law 'weibull': the law must be exp, fixed, "
              "uniform:A,B, erlang:K or hyper:CV");
    EXPECT_EQ(message("hyper:0.5"),
              "the service law 'hyper:0.5': CV must be at least 1: two "
              "exponential phases vary at least as much as one");
    EXPECT_EQ(message("uniform:2,1"), "the service law 'uniform:2,1': B must be above A");

    EXPECT_THROW(ServiceSampler(ServiceLaw{ServiceLawKind::Uniform, 2, 1}, 1),
                 std::invalid_argument);
    EXPECT_THROW(ServiceSampler(ServiceLaw{}, 0), std::invalid_argument);
}

// Records the service time of every request of a run.
class ServiceTimes final : public RecordSink {
public:
    std::vector<double> times;
    void Start(const TableShape&) override {}
    RequestRecord& Open(std::int32_t number) override
    {
        record_ = RequestRecord{};
        record_.number = number;
        return record_;
    }
    void Close(RequestRecord& record) noexcept override
    {
        if (record.reached >= Reached::Counted)
            times.push_back(record.draws[1].value);
    }

private:
    RequestRecord record_;
};

// The exponential law is the run's random service to the bit: request 1 takes the first
// number, every later request an arrival number and then its service number.
TEST(ServiceLawTest, ExponentialIsTheRunsServiceTime)
{
    for (const char* rate : {"0,5 ", "3", "0,37"}) {
        RunParameters parameters;
        parameters.numberOfChannel = "3";
        parameters.totalTimeOfService = "200";
        parameters.lambdaOfComing = "2";
        parameters.lambdaOfServicing = rate;
        ServiceTimes sink;
        SilentFrame frame;
        Generator runGenerator;
        char separator = ',';
        RunEnvironment environment;
        environment.records = &sink;
        environment.frame = &frame;
        environment.generator = &runGenerator;
        environment.reports = &frame;
        environment.decimalSeparator = &separator;
        environment.clock = [] { return std::int64_t{1700000000}; };
        RunModel(parameters, environment);
        ASSERT_GT(sink.times.size(), 300u);

        const double mu = std::stod(std::string(rate).replace(1, 1, "."));
        const ServiceSampler exp(ServiceLaw{}, 1.0 / mu);
        const ServiceSampler erlangOne(ParseServiceLaw("erlang:1"), 1.0 / mu);
        Generator generator, twin;
        generator.Seed(1700000000);
        twin.Seed(1700000000);
        for (std::size_t k = 0; k < sink.times.size(); ++k) {
            if (k > 0) {
                generator.Next();  // the arrival number
                twin.Next();
            }
            ASSERT_EQ(exp.Draw(generator), sink.times[k]) << rate << " request " << k + 1;
            ASSERT_EQ(erlangOne.Draw(twin), sink.times[k]);
        }
    }
}

// The moments of -Ln(ri) over the grid r = 1 .. 9999, each r as likely: what a long series of
// draws approaches (r = 0 gives +INF and is left out, as a cut run is).
struct GridMoments {
    double mean = 0;
    double meanSquare = 0;
};
GridMoments MinusLnGrid()
{
    GridMoments moments;
    for (int r = 1; r < 10000; ++r) {
        const double x = -std::log(r * 0.0001);
        moments.mean += x / 9999;
        moments.meanSquare += x * x / 9999;
    }
    return moments;
}

TEST(ServiceLawTest, FourDecimalFloor)
{
    // The mean of -Ln(ri) is 0.99955, not 1; its second moment 1.99406, not 2: the
    // coefficient of variation of the exponential law is 0.9979 on the grid.
    const GridMoments grid = MinusLnGrid();
    EXPECT_NEAR(grid.mean, 0.99955, 1e-5);
    EXPECT_NEAR(grid.meanSquare, 1.99406, 1e-5);
    EXPECT_NEAR(std::sqrt(grid.meanSquare - grid.mean * grid.mean) / grid.mean, 0.9979, 1e-4);
}

// Over 10^6 service times from a seeded generator: the mean within four standard errors of
// the law's mean as drawn on the grid, and the coefficient of variation within a few per cent
// of the law's.
TEST(ServiceLawTest, MeanAndVariationOfEveryLaw)
{
    const double floor = MinusLnGrid().mean;
    struct Case {
        const char* law;
        double meanOfFields;
        double mean;      // the law's mean on a continuous ri
        double gridMean;  // on the four-decimal grid
        double cv;
        double cvTolerance;
    };
    const Case cases[] = {
        {"exp", 2, 2, 2 * floor, 1, 0.01},
        {"fixed", 2, 2, 2, 0, 0},
        // E ri = 0.49995 on the grid.
        {"uniform:0.5,1.5", 7, 1, 0.5 + 0.49995, 1 / (2 * std::sqrt(3.0)), 0.01},
        {"uniform:0,4", 7, 2, 4 * 0.49995, 1 / std::sqrt(3.0), 0.01},
        {"erlang:2", 0.5, 0.5, 0.5 * floor, 1 / std::sqrt(2.0), 0.01},
        {"erlang:4", 3, 3, 3 * floor, 0.5, 0.01},
        {"erlang:20", 1, 1, floor, 1 / std::sqrt(20.0), 0.01},
        {"hyper:1", 2, 2, 2 * floor, 1, 0.01},
        {"hyper:2", 2, 2, 2 * floor, 2, 0.03},
        {"hyper:4", 1, 1, floor, 4, 0.06},
    };
    constexpr int kDraws = 1000000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.law);
        const ServiceSampler sampler(ParseServiceLaw(c.law), c.meanOfFields);
        EXPECT_DOUBLE_EQ(sampler.Mean(), c.mean);
        EXPECT_NEAR(sampler.CoefficientOfVariation(), c.cv, 2e-3 * c.cv);
        Generator generator;
        generator.Seed(424242);
        double sum = 0, sumSquares = 0;
        int count = 0, cut = 0;
        for (int i = 0; i < kDraws; ++i) {
            const double time = sampler.Draw(generator);
            if (std::isinf(time)) {
                ++cut;
                continue;
            }
            ASSERT_GE(time, 0);
            sum += time;
            sumSquares += time * time;
            ++count;
        }
        const double mean = sum / count;
        const double sd = std::sqrt(std::max(0.0, sumSquares / count - mean * mean));
        EXPECT_NEAR(mean, c.gridMean, 4 * c.cv * c.mean / std::sqrt(count) + 1e-12);
        EXPECT_NEAR(sd / mean, c.cv, c.cvTolerance);
        // A zero has no logarithm: one number in 10^4 of those that take a logarithm.
        const bool logarithms = c.law[0] != 'u' && c.law[0] != 'f';
        if (logarithms)
            EXPECT_NEAR(
                cut,
                1e-4 * kDraws * (c.law[0] == 'e' && c.law[1] == 'r' ? sampler.NumbersPerDraw() : 1),
                0.5 * 1e-4 * kDraws * sampler.NumbersPerDraw() + 40);
        else
            EXPECT_EQ(cut, 0);
    }
}

TEST(ServiceLawTest, OnlyTheUniformLawChangesTheSystemOfTheFormulas)
{
    const LossSystem random{3, 1.5, false, 0.5, 0};
    const LossSystem fixed{3, 1.5, true, 0, 2};
    // Uniform: the fixed time (A + B) / 2, whatever the fields held; the rates stay.
    for (const LossSystem& fields : {random, fixed}) {
        const LossSystem uniform = SystemUnderLaw(fields, ParseServiceLaw("uniform:0.5,1.5"));
        EXPECT_TRUE(uniform.fixedService);
        EXPECT_EQ(uniform.serviceTime, 1.0);
        EXPECT_EQ(uniform.Load(), 1.5);
        EXPECT_EQ(uniform.channels, 3);
        EXPECT_EQ(uniform.arrivalRate, 1.5);
    }
    // Every other law has the fields' mean, and so the fields' system.
    for (const char* law : {"exp", "fixed", "erlang:4", "hyper:2"}) {
        const LossSystem& fields = std::string(law) == "fixed" ? fixed : random;
        const LossSystem same = SystemUnderLaw(fields, ParseServiceLaw(law));
        EXPECT_EQ(same.fixedService, fields.fixedService) << law;
        EXPECT_EQ(same.Load(), fields.Load()) << law;
    }
    EXPECT_EQ(SystemUnderLaw(random, std::nullopt).Load(), 3.0);
}

TEST(ServiceLawTest, HyperexponentialPhases)
{
    // CV = 1 is two phases of one half each and the exponential's rates.
    const ServiceSampler one(ParseServiceLaw("hyper:1"), 2);
    EXPECT_EQ(one.FirstPhaseProbability(), 0.5);
    EXPECT_DOUBLE_EQ(one.CoefficientOfVariation(), 1);
    // CV = 2: p1 = (1 + sqrt(3/5)) / 2 = 0.887298..., rounded to 0.8873.
    const ServiceSampler two(ParseServiceLaw("hyper:2"), 1);
    EXPECT_DOUBLE_EQ(two.FirstPhaseProbability(), 0.8873);
    EXPECT_NEAR(two.CoefficientOfVariation(), 2, 1e-3);
    // CV = 10 stays within a hundredth once p1 is on the grid.
    const ServiceSampler ten(ParseServiceLaw("hyper:10"), 1);
    EXPECT_NEAR(ten.CoefficientOfVariation(), 10, 0.1);
    EXPECT_EQ(ten.NumbersPerDraw(), 2);
    EXPECT_EQ(ServiceSampler(ParseServiceLaw("erlang:7"), 1).NumbersPerDraw(), 7);
    EXPECT_EQ(ServiceSampler(ParseServiceLaw("fixed"), 1).NumbersPerDraw(), 0);
    EXPECT_EQ(ServiceMean(ParseServiceLaw("uniform:1,2"), 9), 1.5);
    // The pace of the warm-up: the slow phase, m / (2 p2) = 1 / (2 * 0.1127) at CV = 2.
    EXPECT_NEAR(two.WarmUpScale(), 1 / (2 * (1 - 0.8873)), 1e-12);
    EXPECT_EQ(one.WarmUpScale(), 2);
    EXPECT_EQ(ServiceSampler(ParseServiceLaw("uniform:1,3"), 7).WarmUpScale(), 3);
    EXPECT_EQ(ServiceSampler(ParseServiceLaw("erlang:5"), 2).WarmUpScale(), 2);
    EXPECT_EQ(ServiceMean(ParseServiceLaw("erlang:3"), 9), 9);
}

}  // namespace
