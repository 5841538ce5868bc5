// The sweep's text read into its points, the swept value put into a system or the window's
// texts, and the theory as a curve over the range.
#include "Sweep.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "NumberText.h"

namespace {

// Reads a sweep's text into ascending points and carries each value into the forms its users need.
// ParseSweep checks the text part by part and makes the points; WithSweptValue puts a value into
// the system for the theory, WithSweptText into the texts of a run, and SweptValueAsRead tells
// what such a run reads back. TheoryCurve makes its own x values and evaluates TheoryMetric
// through WithSweptValue. The functions share only constant tables and limits, and every refusal
// of the text leaves ParseSweep as an exception.
struct ParameterName {
    std::string_view name;
    std::string_view key;
    SweepParameter parameter;
};
// The parser and both name lookups search this table. A new parameter without a row would be an
// unknown name to ParseSweep and would make the lookups throw; the list in ParseSweep's message is
// written out by hand and needs the name too.
constexpr ParameterName kParameterNames[] = {
    {"channels", "channels", SweepParameter::Channels},
    {"arrival-rate", "arrival_rate", SweepParameter::ArrivalRate},
    {"service-rate", "service_rate", SweepParameter::ServiceRate},
    {"service-time", "service_time", SweepParameter::ServiceTime},
    {"time", "time", SweepParameter::Time},
};

// A step may fall short of B by rounding: 0.1 + 2 * 0.1 is 0.30000000000000004 > 0.3.
constexpr double kStepSlack = 1e-9;

// It never returns, which ParseSweep relies on: after a refused empty optional the next statement
// reads the value without another test.
[[noreturn]] void Refuse(InputProblem problem, std::string field, const std::string& text,
                         const std::string& why)
{
    throw InputError(problem, field, "the sweep '" + text + "': " + why);
}

// The value to 12 significant digits, read back: the decimal that the steps meant.
double Rounded(double value)
{
    // Twelve digits with a sign, a point, leading zeros or an exponent take about 20 characters,
    // so the text fits.
    char buffer[32];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 12);
    // Starting from the value itself means that it comes back unrounded if the text cannot be
    // read, since from_chars then leaves its target alone.
    double rounded = value;
    std::from_chars(buffer, written.ptr, rounded);
    return rounded;
}

// NaN is not whole but infinity is, so a range check must still come before a cast to an integer.
bool IsWhole(double value) { return std::floor(value) == value; }

}  // namespace

std::string_view SweepParameterName(SweepParameter parameter)
{
    for (const auto& name : kParameterNames)
        if (name.parameter == parameter)
            return name.name;
    throw std::invalid_argument("SweepParameterName: not a parameter");
}

std::string_view SweepParameterKey(SweepParameter parameter)
{
    for (const auto& name : kParameterNames)
        if (name.parameter == parameter)
            return name.key;
    throw std::invalid_argument("SweepParameterKey: not a parameter");
}

// The name is settled first because it decides the rules for the bounds and the step. Then the
// range is cut up, A and B are read, the number of points is fixed within its limit, and only then
// are the points made. The first fault found is the one reported.
Sweep ParseSweep(std::string_view text)
{
    const std::string whole(text);
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        Refuse(InputProblem::Syntax, "PARAM", whole,
               "write it as PARAM=A:B, PARAM=A:B:STEP or "
               "PARAM=A:B#POINTS");
    Sweep sweep;
    const std::string_view name = TrimBlanks(text.substr(0, equals));
    bool known = false;
    for (const auto& candidate : kParameterNames)
        if (candidate.name == name) {
            sweep.parameter = candidate.parameter;
            known = true;
        }
    if (!known)
        Refuse(InputProblem::UnknownName, "PARAM", whole,
               "PARAM must be channels, arrival-rate, service-rate, service-time or time, "
               "not '" +
                   std::string(name) + "'");
    const bool channels = sweep.parameter == SweepParameter::Channels;

    // A:B, then :STEP or #POINTS.
    std::string_view range = text.substr(equals + 1);
    std::string_view stepText, pointsText;
    bool hasStep = false, hasPoints = false;
    // The # is cut off before the colons are looked for, so a colon after it belongs to POINTS and
    // is not taken for a STEP.
    if (const auto hash = range.find('#'); hash != std::string_view::npos) {
        pointsText = range.substr(hash + 1);
        range = range.substr(0, hash);
        hasPoints = true;
    }
    const auto colon = range.find(':');
    if (colon == std::string_view::npos)
        Refuse(InputProblem::Syntax, "B", whole, "the range needs A:B");
    const std::string_view fromText = range.substr(0, colon);
    std::string_view toText = range.substr(colon + 1);
    // From 1:5:0.5 the first colon has left 5:0.5 here, which splits into B = 5 and STEP = 0.5.
    // Any further colon stays in the step's text and is left to the number reader.
    if (const auto second = toText.find(':'); second != std::string_view::npos) {
        stepText = toText.substr(second + 1);
        toText = toText.substr(0, second);
        hasStep = true;
    }
    if (hasStep && hasPoints)
        Refuse(InputProblem::Syntax, "STEP", whole, "give a STEP or #POINTS, not both");

    const auto readBound = [&](std::string_view field, std::string_view part) {
        const auto value = ReadLabNumber(part);
        if (!value)
            Refuse(InputProblem::BadNumber, std::string(field), whole,
                   std::string(field) + " is not a number: '" + std::string(part) + "'");
        // Being whole and at most kMaxChannels is what lets WithSweptValue cast a channel count to
        // int without loss.
        if (channels && (!IsWhole(*value) || *value < 1 || *value > kMaxChannels))
            Refuse(InputProblem::OutOfRange, std::string(field), whole,
                   std::string(field) + " must be a whole number of channels from 1 to 100");
        // Written as a negation so that NaN is refused as well.
        if (!channels && !(*value > 0))
            Refuse(InputProblem::OutOfRange, std::string(field), whole,
                   std::string(field) + " must be above 0");
        return *value;
    };
    sweep.from = readBound("A", fromText);
    sweep.to = readBound("B", toText);
    // Equal bounds are tested apart from reversed ones so that each gets its own InputProblem.
    if (sweep.from == sweep.to)
        Refuse(InputProblem::EmptyRange, "B", whole, "the range is empty: B must be above A");
    if (sweep.from > sweep.to)
        Refuse(InputProblem::ReversedRange, "B", whole, "the range is reversed: B must be above A");

    // The number of points, and the value of point i.
    double step = 1;
    long long count = 0;
    if (hasPoints) {
        if (channels)
            Refuse(InputProblem::Syntax, "POINTS", whole,
                   "the channels take a whole STEP, not #POINTS");
        const auto points = ReadLabNumber(pointsText);
        if (!points || !IsWhole(*points))
            Refuse(InputProblem::BadNumber, "POINTS", whole,
                   "POINTS must be a whole number: '" + std::string(pointsText) + "'");
        if (*points < 2)
            Refuse(InputProblem::OutOfRange, "POINTS", whole, "POINTS must be at least 2");
        if (*points > kMaxSweepPoints)
            Refuse(InputProblem::TooManyPoints, "POINTS", whole,
                   "more than 1000 points (" + LabNumberText(*points) + ")");
        // By now the number is whole and from 2 to kMaxSweepPoints, so the cast is exact and the
        // division by count - 1 below is never by 0.
        count = static_cast<long long>(*points);
    } else if (hasStep || channels) {
        // Channels without a STEP come this way too and keep the step of 1.
        if (hasStep) {
            const auto value = ReadLabNumber(stepText);
            if (!value)
                Refuse(InputProblem::BadNumber, "STEP", whole,
                       "STEP is not a number: '" + std::string(stepText) + "'");
            step = *value;
        }
        if (step == 0)
            Refuse(InputProblem::ZeroStep, "STEP", whole, "the step is 0");
        if (step < 0)
            Refuse(InputProblem::NegativeStep, "STEP", whole, "the step must be above 0");
        if (channels && !IsWhole(step))
            Refuse(InputProblem::BadNumber, "STEP", whole,
                   "the channels take a whole step, not " + LabNumberText(step));
        // For 0.1:0.3:0.1 the quotient is 1.9999999999999998, which would floor to 1 and lose the
        // point 0.3; with the slack it gives 2 steps, so 3 points.
        const double steps = std::floor((sweep.to - sweep.from) / step + kStepSlack);
        // Compared while still a double, because a tiny step can give a quotient too large for the
        // integer that it is cast to below.
        if (steps + 1 > kMaxSweepPoints)
            Refuse(InputProblem::TooManyPoints, "STEP", whole,
                   "more than 1000 points (" + LabNumberText(steps + 1) + ")");
        // A step longer than the range gives 0 steps and so the single point A, as in
        // channels=1:3:5.
        count = static_cast<long long>(steps) + 1;
    } else {
        count = kDefaultSweepPoints;
    }

    sweep.points.reserve(static_cast<std::size_t>(count));
    for (long long i = 0; i < count; ++i) {
        double value = 0;
        if (hasStep || channels) {
            // Each point is worked out from A, not from the point before, so rounding errors do
            // not pile up. Where the steps miss B the list stops short of it: 1:2:0.3 gives 1,
            // 1.3, 1.6 and 1.9.
            value = sweep.from + step * i;
            // The last step that reaches B within the slack is B itself.
            if (value > sweep.to || std::fabs(value - sweep.to) <= kStepSlack * step)
                value = sweep.to;
        } else {
            // The last point is taken as B itself, free of the formula's rounding. For 1:3#5 the
            // second point is 1 + 2 * 1 / 4 = 1.5.
            value =
                i + 1 == count ? sweep.to : sweep.from + (sweep.to - sweep.from) * i / (count - 1);
        }
        // B is rounded here like any other point, while sweep.from and sweep.to keep the values as
        // read; beyond 12 digits the last point and sweep.to may differ.
        const double point = Rounded(value);
        // Points closer than 12 digits tell apart would come twice: no curve has such a step.
        if (!sweep.points.empty() && point <= sweep.points.back())
            Refuse(InputProblem::OutOfRange, hasPoints ? "POINTS" : "STEP", whole,
                   "the points are closer together than 12 significant digits tell apart");
        sweep.points.push_back(point);
    }
    return sweep;
}

// Works on its own copy, so a caller can derive every point from one base system. Of the service
// rate and the service time only the swept one is changed; fixedService tells which of them
// counts.
LossSystem WithSweptValue(LossSystem system, SweepParameter parameter, double value)
{
    switch (parameter) {
    case SweepParameter::Channels: system.channels = static_cast<int>(value); break;
    case SweepParameter::ArrivalRate: system.arrivalRate = value; break;
    case SweepParameter::ServiceRate:
        system.fixedService = false;
        system.serviceRate = value;
        break;
    case SweepParameter::ServiceTime:
        system.fixedService = true;
        system.serviceTime = value;
        break;
    case SweepParameter::Time: break;
    }
    return system;
}

// The flag and field chosen here must match those of WithSweptValue, or the run and the theory
// would describe different systems.
RunParameters WithSweptText(RunParameters parameters, SweepParameter parameter, double value,
                            char decimalSeparator)
{
    const std::string text = FloatToStr(value, decimalSeparator);
    switch (parameter) {
    case SweepParameter::Channels:
        parameters.numberOfChannel = IntToStr(static_cast<std::int32_t>(value));
        break;
    case SweepParameter::ArrivalRate: parameters.lambdaOfComing = text; break;
    case SweepParameter::ServiceRate:
        parameters.ted = false;
        parameters.lambdaOfServicing = text;
        break;
    case SweepParameter::ServiceTime:
        parameters.ted = true;
        parameters.timeOfServicingEachDemand = text;
        break;
    case SweepParameter::Time: parameters.totalTimeOfService = text; break;
    }
    return parameters;
}

// The trip through the text drops whatever digits FloatToStr drops, as a run's input does. The
// channels skip it and use the same cast as WithSweptText.
double SweptValueAsRead(SweepParameter parameter, double value, char decimalSeparator)
{
    if (parameter == SweepParameter::Channels)
        return static_cast<std::int32_t>(value);
    return StrToFloat(FloatToStr(value, decimalSeparator), decimalSeparator);
}

std::vector<CurvePoint> TheoryCurve(const LossSystem& system, SweepParameter parameter, double from,
                                    double to, Metric metric, int samples)
{
    // NaN bounds fail this test too. Equal bounds pass, and at least 2 samples keep the divisor
    // below from being 0.
    if (!(from <= to) || samples < 2)
        throw std::invalid_argument("TheoryCurve: a reversed range or fewer than 2 samples");
    std::vector<CurvePoint> curve;
    if (parameter == SweepParameter::Channels) {
        if (from < 1 || to > kMaxChannels)
            throw std::invalid_argument("TheoryCurve: channels outside 1 to 100");
        // Starts at the first whole number not below the range's start: 1.5 to 4 gives 2, 3 and 4,
        // while 2.2 to 2.8 gives an empty curve. The number of samples plays no part here.
        for (int n = static_cast<int>(std::ceil(from)); n <= to; ++n)
            curve.push_back({static_cast<double>(n),
                             TheoryMetric(WithSweptValue(system, parameter, n), metric)});
        return curve;
    }
    curve.reserve(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        // The end is used as given, so rounding cannot carry the last sample past it. From 1 to 5
        // with 201 samples, the second x is 1 + 4 * 1 / 200 = 1.02.
        const double x = i + 1 == samples ? to : from + (to - from) * i / (samples - 1);
        curve.push_back({x, TheoryMetric(WithSweptValue(system, parameter, x), metric)});
    }
    return curve;
}
