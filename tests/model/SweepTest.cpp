// The sweep's text into its points, the refusals that name the part, the swept value in the
// system and in the window's texts, and the theory curve against the formula.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "NumberText.h"
#include "Sweep.h"

namespace {

// Checks a parser that turns texts such as "time=10:100:30" into a parameter and its list of
// points, and the functions that use such a value. The first tests fix the accepted forms, the
// limit on points and the error for each refused text. Later ones put a swept value into a
// LossSystem and into the texts of RunParameters, then compare theory curves with an independent
// closed form. The tests share no state; each builds its own base system, and the tables of cases
// are run in loops that trace the failing text.
TEST(SweepTest, TextsIntoPoints)
{
    struct Case {
        const char* text;
        SweepParameter parameter;
        std::vector<double> points;
    };
    // With A:B:STEP the points stop at the last one not above B: 2, 5, 8 since 11 passes 10, and
    // 0.5, 0.8 since 1.1 passes 1. With #N both ends count, so 1:2#3 steps by 1/2. With neither,
    // channels go by 1 and the rate is cut into ten equal steps, (3 - 0.5) / 10 = 0.25. A decimal
    // comma and spaces around the parts are accepted.
    const Case cases[] = {
        {"channels=1:8", SweepParameter::Channels, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"channels=2:10:3", SweepParameter::Channels, {2, 5, 8}},
        {"channels=99:100", SweepParameter::Channels, {99, 100}},
        {"arrival-rate=0.1:0.3:0.1", SweepParameter::ArrivalRate, {0.1, 0.2, 0.3}},
        {"arrival-rate=0,5:3",
         SweepParameter::ArrivalRate,
         {0.5, 0.75, 1, 1.25, 1.5, 1.75, 2, 2.25, 2.5, 2.75, 3}},
        {" service-rate = 0.5 : 1 : 0.3 ", SweepParameter::ServiceRate, {0.5, 0.8}},
        {"service-time=1:2#3", SweepParameter::ServiceTime, {1, 1.5, 2}},
        {"service-time=0.1:0.2#4",
         SweepParameter::ServiceTime,
         {0.1, 0.133333333333, 0.166666666667, 0.2}},
        {"time=10:100:30", SweepParameter::Time, {10, 40, 70, 100}},
        {"time=1:2:5", SweepParameter::Time, {1}},  // a step beyond B: A alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Sweep sweep = ParseSweep(c.text);
        EXPECT_EQ(sweep.parameter, c.parameter);
        // Exact equality of doubles is meant: 0.1 + 0.2 in plain arithmetic gives
        // 0.30000000000000004 and would fail against 0.3. For the same reason the thirds in the
        // table are written to twelve digits, the form the points must have.
        EXPECT_EQ(sweep.points, c.points);
        EXPECT_EQ(sweep.from, c.points.front());
    }
}

TEST(SweepTest, AThousandPointsAndNoMore)
{
    // Both ways to ask for the largest sweep are tried: a count of 1000, and 999 steps of 0.001
    // after the first point. The table of refusals holds the other side of the limit, #1001.
    EXPECT_EQ(ParseSweep("arrival-rate=1:2#1000").points.size(), 1000u);
    EXPECT_EQ(ParseSweep("time=0.001:1:0.001").points.size(), 1000u);
    const Sweep fine = ParseSweep("time=0.001:1:0.001");
    EXPECT_EQ(fine.points.back(), 1);
    // Index 499 is 0.001 + 499 * 0.001, which must be the double 0.5 itself, with no error
    // gathered over the steps.
    EXPECT_EQ(fine.points[499], 0.5);
    for (std::size_t i = 1; i < fine.points.size(); ++i)
        ASSERT_GT(fine.points[i], fine.points[i - 1]);
}

TEST(SweepTest, RefusalsNameTheField)
{
    struct Case {
        const char* text;
        InputProblem problem;
        const char* field;
    };
    // Close pairs of rows separate the problems: a missing B is Syntax but an empty one is
    // BadNumber, and 1.5 channels is OutOfRange as A but BadNumber as STEP. In the last two rows
    // the count is within the limit, 10 and 11 points, yet the spacing of about 1e-13 is finer
    // than twelve digits can tell apart, so the count or the step is refused.
    const Case cases[] = {
        {"channels", InputProblem::Syntax, "PARAM"},
        {"lambda=1:2", InputProblem::UnknownName, "PARAM"},
        {"=1:2", InputProblem::UnknownName, "PARAM"},
        {"arrival-rate=1", InputProblem::Syntax, "B"},
        {"arrival-rate=:2", InputProblem::BadNumber, "A"},
        {"arrival-rate=1:", InputProblem::BadNumber, "B"},
        {"arrival-rate=x:2", InputProblem::BadNumber, "A"},
        {"arrival-rate=1:inf", InputProblem::BadNumber, "B"},
        {"arrival-rate=0:2", InputProblem::OutOfRange, "A"},
        {"service-time=-1:2", InputProblem::OutOfRange, "A"},
        {"arrival-rate=2:2", InputProblem::EmptyRange, "B"},
        {"arrival-rate=3:2", InputProblem::ReversedRange, "B"},
        {"channels=8:1", InputProblem::ReversedRange, "B"},
        {"channels=3:3", InputProblem::EmptyRange, "B"},
        {"arrival-rate=1:2:0", InputProblem::ZeroStep, "STEP"},
        {"arrival-rate=1:2:-0.5", InputProblem::NegativeStep, "STEP"},
        {"arrival-rate=1:2:", InputProblem::BadNumber, "STEP"},
        {"arrival-rate=1:2:0.0001", InputProblem::TooManyPoints, "STEP"},
        {"arrival-rate=1:2#1001", InputProblem::TooManyPoints, "POINTS"},
        {"arrival-rate=1:2#1", InputProblem::OutOfRange, "POINTS"},
        {"arrival-rate=1:2#2.5", InputProblem::BadNumber, "POINTS"},
        {"arrival-rate=1:2:0.5#3", InputProblem::Syntax, "STEP"},
        {"channels=0:8", InputProblem::OutOfRange, "A"},
        {"channels=1:101", InputProblem::OutOfRange, "B"},
        {"channels=1.5:8", InputProblem::OutOfRange, "A"},
        {"channels=1:8:1.5", InputProblem::BadNumber, "STEP"},
        {"channels=1:8#4", InputProblem::Syntax, "POINTS"},
        {"time=1:1.000000000001#10", InputProblem::OutOfRange, "POINTS"},
        {"time=1:1.000000000001:1e-13", InputProblem::OutOfRange, "STEP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseSweep(c.text);
            // Reached when the text was accepted. The failure is not fatal, so the remaining rows
            // still run; an exception of another type would leave the loop and end the test.
            ADD_FAILURE() << "read";
        } catch (const InputError& error) {
            EXPECT_EQ(error.Problem(), c.problem);
            EXPECT_EQ(error.Field(), c.field);
        }
    }
    auto message = [](const char* text) {
        try {
            ParseSweep(text);
        } catch (const InputError& error) {
            return error.Message();
        }
        // No exception gives an empty text, which then fails the comparison with the expected
        // message. Both returns must have the same type for the lambda's return type to be
        // deduced.
        return std::string();
    };
    EXPECT_EQ(message("mu=1:2"),
              "the sweep 'mu=1:2': PARAM must be channels, arrival-rate, "
              "service-rate, service-time or time, not 'mu'");
    EXPECT_EQ(message("time=3:2"),
              "the sweep 'time=3:2': the range is reversed: B must be "
              "above A");
    EXPECT_EQ(message("time=2:2"), "the sweep 'time=2:2': the range is empty: B must be above A");
    EXPECT_EQ(message("time=1:2:0"), "the sweep 'time=1:2:0': the step is 0");
    // The count in brackets is what the step would have given: (2 - 1) / 0.0001 = 10000 steps, so
    // 10001 points. The step is quoted as typed, 1e-4.
    EXPECT_EQ(message("time=1:2:1e-4"), "the sweep 'time=1:2:1e-4': more than 1000 points (10001)");
    EXPECT_EQ(message("time=1:y"), "the sweep 'time=1:y': B is not a number: 'y'");
}

TEST(SweepTest, SweptValueInTheSystemAndTheTexts)
{
    // Three channels, arrival rate 1.5 and service rate 0.5 make a load of 1.5 / 0.5 = 3. Changing
    // one value gives 2 / 0.5 = 4 or 1.5 / 0.25 = 6.
    const LossSystem base{3, 1.5, false, 0.5, 0};
    EXPECT_EQ(WithSweptValue(base, SweepParameter::Channels, 7).channels, 7);
    EXPECT_EQ(WithSweptValue(base, SweepParameter::ArrivalRate, 2).Load(), 4);
    EXPECT_EQ(WithSweptValue(base, SweepParameter::ServiceRate, 0.25).Load(), 6);
    const LossSystem fixed = WithSweptValue(base, SweepParameter::ServiceTime, 2);
    // A service time of 2 gives 1.5 * 2 = 3, the same load as the base, so the flag is what shows
    // the switch to fixed service. Sweeping the service rate must switch it back.
    EXPECT_TRUE(fixed.fixedService);
    EXPECT_EQ(fixed.Load(), 3);
    EXPECT_FALSE(WithSweptValue(fixed, SweepParameter::ServiceRate, 1).fixedService);
    // The total time is no part of the load, so the system keeps its 3.
    EXPECT_EQ(WithSweptValue(base, SweepParameter::Time, 50).Load(), 3);

    RunParameters texts;
    EXPECT_EQ(WithSweptText(texts, SweepParameter::Channels, 12, ',').numberOfChannel, "12");
    EXPECT_EQ(WithSweptText(texts, SweepParameter::ArrivalRate, 1.25, ',').lambdaOfComing, "1,25");
    EXPECT_EQ(WithSweptText(texts, SweepParameter::Time, 40, '.').totalTimeOfService, "40");
    const RunParameters rate = WithSweptText(texts, SweepParameter::ServiceRate, 0.75, '.');
    // The flag ted has to follow the swept parameter, false for a service rate and true for a
    // service time, as the two values go into different text fields.
    EXPECT_FALSE(rate.ted);
    EXPECT_EQ(rate.lambdaOfServicing, "0.75");
    const RunParameters time = WithSweptText(texts, SweepParameter::ServiceTime, 0.5, ',');
    EXPECT_TRUE(time.ted);
    EXPECT_EQ(time.timeOfServicingEachDemand, "0,5");

    // The value a run reads back is the text's, to its 15 digits.
    const double third = 1.0 / 3;
    const double read = SweptValueAsRead(SweepParameter::ArrivalRate, third, ',');
    // The expected value makes the same trip through text by hand. Fifteen digits of 1/3 lose
    // about 3.3e-16, so the result is near the original but need not equal it, while 0.25 survives
    // exactly.
    EXPECT_EQ(read, StrToFloat(FloatToStr(third, ','), ','));
    EXPECT_NEAR(read, third, 1e-15);
    EXPECT_EQ(SweptValueAsRead(SweepParameter::ArrivalRate, 0.25, ','), 0.25);
}

// Erlang's B in long double by its closed form, the reference of the curve.
double ClosedLoss(int channels, long double load)
{
    // Term k is load^k / k!, made from the one before, so no factorial is computed; the loss is
    // the last term over the sum. For 4 channels and load 3 the terms are 1, 3, 4.5, 4.5, 3.375,
    // giving 3.375 / 16.375, about 0.206.
    long double term = 1, sum = 1;
    for (int k = 1; k <= channels; ++k) {
        term *= load / k;
        sum += term;
    }
    return static_cast<double>(term / sum);
}

TEST(SweepTest, TheoryCurveIsTheFormulaAtEveryPoint)
{
    const LossSystem base{4, 1.5, false, 0.5, 0};
    const auto channels =
        TheoryCurve(base, SweepParameter::Channels, 1, 8, Metric::RefusalProbability);
    // Channels are whole numbers, so the curve has one point for each of 1 to 8 rather than the
    // 201 of the other parameters.
    ASSERT_EQ(channels.size(), 8u);
    for (const auto& point : channels) {
        EXPECT_EQ(point.x, std::round(point.x));
        EXPECT_NEAR(point.y, ClosedLoss(static_cast<int>(point.x), 3), 1e-12);
    }

    struct Case {
        SweepParameter parameter;
        double from, to;
        // A plain function pointer is enough because the lambdas capture nothing; their constants
        // 1.5 and 0.5 repeat the base and must change with it.
        long double (*load)(double x);  // the load at x with the base's other values
    };
    const Case cases[] = {
        {SweepParameter::ArrivalRate, 0.1, 5, [](double x) { return x / 0.5L; }},
        {SweepParameter::ServiceRate, 0.2, 3, [](double x) { return 1.5L / x; }},
        {SweepParameter::ServiceTime, 0.1, 10, [](double x) { return 1.5L * x; }},
    };
    for (const auto& c : cases) {
        const auto curve = TheoryCurve(base, c.parameter, c.from, c.to, Metric::RefusalProbability);
        // Without a count argument the curve has 201 points, that is 200 intervals. Its ends must
        // equal the given bounds exactly, not come close through added steps.
        ASSERT_EQ(curve.size(), 201u);
        EXPECT_EQ(curve.front().x, c.from);
        EXPECT_EQ(curve.back().x, c.to);
        for (std::size_t i = 0; i < curve.size(); ++i) {
            const double loss = ClosedLoss(4, c.load(curve[i].x));
            ASSERT_NEAR(curve[i].y, loss, 1e-12) << curve[i].x;
            if (i > 0) {
                ASSERT_GT(curve[i].x, curve[i - 1].x);
            }
        }
        // The other figures follow from the same B at the same x.
        const auto busy = TheoryCurve(base, c.parameter, c.from, c.to, Metric::LoadPerChannel, 5);
        for (const auto& point : busy) {
            // Load per channel is the accepted load shared by the 4 channels: at load 3 it is 3 *
            // (1 - 0.206) / 4, about 0.595.
            const long double load = c.load(point.x);
            EXPECT_NEAR(point.y, static_cast<double>(load) * (1 - ClosedLoss(4, load)) / 4, 1e-12);
        }
    }

    // Over the total time the steady state stands still.
    const auto time = TheoryCurve(base, SweepParameter::Time, 10, 1000, Metric::AbsoluteThroughput);
    for (const auto& point : time)
        EXPECT_EQ(point.y, TheoryMetric(base, Metric::AbsoluteThroughput));

    // Four refusals: a reversed range, a start at 0 channels, a start at service rate 0, where the
    // load 1.5 / x has no value, and a curve of a single point.
    EXPECT_THROW(TheoryCurve(base, SweepParameter::ArrivalRate, 2, 1, Metric::RefusalProbability),
                 std::invalid_argument);
    EXPECT_THROW(TheoryCurve(base, SweepParameter::Channels, 0, 5, Metric::RefusalProbability),
                 std::invalid_argument);
    EXPECT_THROW(TheoryCurve(base, SweepParameter::ServiceRate, 0, 1, Metric::RefusalProbability),
                 std::invalid_argument);
    EXPECT_THROW(TheoryCurve(base, SweepParameter::Time, 1, 2, Metric::RefusalProbability, 1),
                 std::invalid_argument);
}

TEST(SweepTest, NamesOfTheParameters)
{
    // The three arrays are matched by index and the loop takes its length from this one, so a new
    // parameter needs an entry at the same place in all of them. Names use hyphens as in the
    // sweep's text, keys use underscores.
    const SweepParameter all[] = {SweepParameter::Channels, SweepParameter::ArrivalRate,
                                  SweepParameter::ServiceRate, SweepParameter::ServiceTime,
                                  SweepParameter::Time};
    const char* names[] = {"channels", "arrival-rate", "service-rate", "service-time", "time"};
    const char* keys[] = {"channels", "arrival_rate", "service_rate", "service_time", "time"};
    for (std::size_t i = 0; i < std::size(all); ++i) {
        EXPECT_EQ(SweepParameterName(all[i]), names[i]);
        EXPECT_EQ(SweepParameterKey(all[i]), keys[i]);
    }
}

}  // namespace
