// The laboratory's input texts (a sweep, a channel target, a service law): how their numbers
// are read, and the error that names the part of the text at fault.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Errors.h"

// What is wrong with a text; the window words its own message from it, smo-cli prints the
// message as it stands, after the option's name.
enum class InputProblem {
    Syntax,         // not of the form asked for
    UnknownName,    // a parameter, metric or law that does not exist
    BadNumber,      // a field that is not a finite number (or not a whole one where asked)
    OutOfRange,     // a number outside what the field allows
    EmptyRange,     // A = B
    ReversedRange,  // A > B
    ZeroStep,       // a step of 0
    NegativeStep,   // a step below 0
    TooManyPoints,  // more than kMaxSweepPoints
};

class InputError : public Exception {
public:
    InputError(InputProblem problem, std::string field, std::string message)
        : Exception(std::move(message)), problem_(problem), field_(std::move(field))
    {
    }
    InputProblem Problem() const noexcept { return problem_; }
    // The part at fault as the text names it: "STEP", "A", "K", "CV", "P", ...
    const std::string& Field() const noexcept { return field_; }

private:
    InputProblem problem_;
    std::string field_;
};

// A finite number with a point or a comma as its decimal mark, blanks around it allowed:
// "0.5", " 0,5", "2", "1e-3". Nothing for anything else ("", "inf", "nan", "0x1p3", "1,2.3").
std::optional<double> ReadLabNumber(std::string_view text);

// The text without the blanks (spaces and tabs) at either end.
std::string_view TrimBlanks(std::string_view text);

// A number as the messages show it: the shortest text that reads back the same, with a point.
std::string LabNumberText(double value);
