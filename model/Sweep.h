// The sweep of one parameter: its text `PARAM=A:B[:STEP]` or `PARAM=A:B#POINTS` read into the
// list of values, and the theory of any figure over the swept range as a curve.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "LabInput.h"
#include "LossTheory.h"
#include "RunParameters.h"

enum class SweepParameter { Channels, ArrivalRate, ServiceRate, ServiceTime, Time };

// "channels", "arrival-rate", "service-rate", "service-time", "time": the names of the text,
// the same as smo-cli's options.
std::string_view SweepParameterName(SweepParameter parameter);
// "channels", "arrival_rate", ...: the JSON names, the option's name with underscores.
std::string_view SweepParameterKey(SweepParameter parameter);

inline constexpr int kMaxSweepPoints = 1000;
// Points of a continuous range given without a step: ten equal steps.
inline constexpr int kDefaultSweepPoints = 11;

struct Sweep {
    SweepParameter parameter = SweepParameter::Channels;
    double from = 0;             // A
    double to = 0;               // B
    std::vector<double> points;  // from A to B, ascending; the last is B when the steps reach it
};

// The text `PARAM=A:B`, `PARAM=A:B:STEP` or `PARAM=A:B#POINTS`, blanks around the parts
// allowed, numbers with a point or a comma:
// - channels: whole numbers 1 <= A < B <= 100, a whole STEP (default 1); no #POINTS;
// - arrival-rate, service-rate, service-time, time: 0 < A < B; STEP > 0 gives A, A + STEP, ...
//   up to B (within a billionth of a step, so that 0.1:0.3:0.1 ends at 0.3); #POINTS (2 to
//   1000) gives that many equal steps' ends; neither gives kDefaultSweepPoints points.
// Each point is rounded to 12 significant digits: 0.3, not 0.30000000000000004.
// Errors (InputError naming the part: "PARAM", "A", "B", "STEP", "POINTS"): an unknown name,
// a number that does not read, A = B (an empty range), A > B (a reversed one), a step of 0 or
// below, more than kMaxSweepPoints points, a value outside the parameter's range, points
// that the 12 digits would not tell apart (time=1:1.000000000001#10).
Sweep ParseSweep(std::string_view text);

// The system with the swept parameter set to `value`; a service rate clears the fixed
// service, a service time sets it. The time does not enter the steady state: the system is
// returned as it is.
LossSystem WithSweptValue(LossSystem system, SweepParameter parameter, double value);

// The window's texts with the swept parameter's field set to the text of `value`
// (FloatToStr with the separator, IntToStr for the channels); a service rate unticks the
// fixed service, a service time ticks it. The value a run then reads is StrToFloat of that
// text, which SweptValueAsRead gives, so that the theory is made of what was simulated.
RunParameters WithSweptText(RunParameters parameters, SweepParameter parameter, double value,
                            char decimalSeparator);
double SweptValueAsRead(SweepParameter parameter, double value, char decimalSeparator);

struct CurvePoint {
    double x = 0;
    double y = 0;
};

// The steady-state figure over the swept range: every whole N from A to B for the channels;
// for the others `samples` (>= 2) equal steps' ends from A to B, enough for a smooth line.
// Over the time the steady state does not change: a flat line at the system's figure.
// Bad arguments (samples < 2, A > B, a value outside the parameter's range) are
// std::invalid_argument.
std::vector<CurvePoint> TheoryCurve(const LossSystem& system, SweepParameter parameter, double from,
                                    double to, Metric metric, int samples = 201);
