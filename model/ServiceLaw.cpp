// The service laws' text and their draws from the generator's four-decimal numbers.
#include "ServiceLaw.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <stdexcept>

namespace {

// Values of r, 0 to 9999. MinusLnTable is indexed without a bounds check, so an index drawn from
// the generator must stay below this.
constexpr int kGridSize = 10000;

// -Ln(ri) of every r of the grid, worked out as a run does: -log(r * 0.0001); +INF for 0.
const std::array<double, kGridSize>& MinusLnTable()
{
    // Built on the first call and only read afterwards; the language makes this first
    // initialization happen once even when threads meet here.
    static const std::array<double, kGridSize> table = [] {
        std::array<double, kGridSize> values{};
        values[0] = HUGE_VAL;
        for (int r = 1; r < kGridSize; ++r)
            values[static_cast<std::size_t>(r)] = -std::log(r * 0.0001);
        return values;
    }();
    return table;
}

double MinusLnOfNext(Generator& generator)
{
    return MinusLnTable()[static_cast<std::size_t>(generator.NextIndex())];
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The detour through unsigned char matters: std::tolower is undefined for a negative char,
    // which a byte outside ASCII can be.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Since this never returns, ParseServiceLaw can dereference its optionals right after a refusal
// without an else branch.
[[noreturn]] void Refuse(InputProblem problem, const char* field, std::string_view text,
                         const std::string& why)
{
    throw InputError(problem, field, "the service law '" + std::string(text) + "': " + why);
}

// p1 of the balanced two-phase law of the coefficient of variation cv.
double BalancedFirstPhase(double cv)
{
    // A cv below 1 would put a negative number under the root, so CheckLaw has to run first. For
    // cv = 1 the result is 0.5, for cv = 2 it is (1 + sqrt(3 / 5)) / 2 = 0.8873.
    const double square = cv * cv;
    return (1 + std::sqrt((square - 1) / (square + 1))) / 2;
}

// A ServiceLaw can be filled in without ParseServiceLaw, so its ranges are tested again here. Each
// test is written as the condition to pass: a NaN fails it and reaches the throw.
void CheckLaw(const ServiceLaw& law)
{
    switch (law.kind) {
    case ServiceLawKind::Exponential:
    case ServiceLawKind::Fixed: return;
    case ServiceLawKind::Uniform:
        if (law.low >= 0 && law.low < law.high && std::isfinite(law.high))
            return;
        break;
    case ServiceLawKind::Erlang:
        if (law.phases >= 1 && law.phases <= kMaxErlangPhases)
            return;
        break;
    case ServiceLawKind::Hyperexponential:
        if (law.cv >= 1 && law.cv <= kMaxHyperCv)
            return;
        break;
    }
    throw std::invalid_argument("ServiceSampler: the law's numbers are out of range");
}

}  // namespace

ServiceLaw ParseServiceLaw(std::string_view text)
{
    const std::string_view trimmed = TrimBlanks(text);
    const auto colon = trimmed.find(':');
    // Without a colon the position is npos and substr takes the whole text as the name.
    const std::string name = Lower(TrimBlanks(trimmed.substr(0, colon)));
    const std::string_view argument =
        colon == std::string_view::npos ? std::string_view() : trimmed.substr(colon + 1);
    // Tells "exp" from "exp:", whose arguments are both empty; the second is refused.
    const bool argued = colon != std::string_view::npos;

    ServiceLaw law;
    if (name == "exp" || name == "fixed") {
        if (argued)
            Refuse(InputProblem::Syntax, "law", text, name + " takes no numbers");
        law.kind = name == "exp" ? ServiceLawKind::Exponential : ServiceLawKind::Fixed;
    } else if (name == "uniform") {
        law.kind = ServiceLawKind::Uniform;
        // The semicolon wins when present: "0,5;1,5" parts into 0,5 and 1,5, where the first comma
        // would leave 0 and "5;1,5".
        const char parting = argument.find(';') != std::string_view::npos ? ';' : ',';
        const auto at = argument.find(parting);
        // Must come before the substr calls: npos + 1 wraps to 0, and B would be read from the
        // whole argument.
        if (!argued || at == std::string_view::npos)
            Refuse(InputProblem::Syntax, "A", text, "write it as uniform:A,B");
        const auto low = ReadLabNumber(argument.substr(0, at));
        const auto high = ReadLabNumber(argument.substr(at + 1));
        if (!low)
            Refuse(InputProblem::BadNumber, "A", text, "A is not a number");
        if (!high)
            Refuse(InputProblem::BadNumber, "B", text, "B is not a number");
        if (*low < 0)
            Refuse(InputProblem::OutOfRange, "A", text,
                   "A is a service time, it must not be "
                   "below 0");
        if (*low >= *high)
            Refuse(InputProblem::OutOfRange, "B", text, "B must be above A");
        law.low = *low;
        law.high = *high;
    } else if (name == "erlang") {
        law.kind = ServiceLawKind::Erlang;
        const auto phases = argued ? ReadLabNumber(argument) : std::nullopt;
        // The range is settled before the cast to int below, which is undefined for a value int
        // cannot hold. The floor test turns away 2.5, and a NaN too, as it differs from itself.
        if (!phases || std::floor(*phases) != *phases || *phases < 1 || *phases > kMaxErlangPhases)
            Refuse(InputProblem::BadNumber, "K", text,
                   "K must be a whole number of phases from 1 to 100");
        law.phases = static_cast<int>(*phases);
    } else if (name == "hyper") {
        law.kind = ServiceLawKind::Hyperexponential;
        const auto cv = argued ? ReadLabNumber(argument) : std::nullopt;
        if (!cv)
            Refuse(InputProblem::BadNumber, "CV", text,
                   "CV, the coefficient of variation, is not a number");
        if (*cv < 1)
            Refuse(InputProblem::OutOfRange, "CV", text,
                   "CV must be at least 1: two exponential phases vary at least as much as "
                   "one");
        if (*cv > kMaxHyperCv)
            Refuse(InputProblem::OutOfRange, "CV", text,
                   "CV must be at most 10: beyond it the rare phase is too rare for the "
                   "four-decimal numbers that choose it");
        law.cv = *cv;
    } else {
        Refuse(InputProblem::UnknownName, "law", text,
               "the law must be exp, fixed, uniform:A,B, erlang:K or hyper:CV");
    }
    return law;
}

std::string ServiceLawText(const ServiceLaw& law)
{
    switch (law.kind) {
    case ServiceLawKind::Exponential: return "exp";
    case ServiceLawKind::Fixed: return "fixed";
    case ServiceLawKind::Uniform:
        return "uniform:" + LabNumberText(law.low) + "," + LabNumberText(law.high);
    case ServiceLawKind::Erlang: return "erlang:" + std::to_string(law.phases);
    case ServiceLawKind::Hyperexponential: return "hyper:" + LabNumberText(law.cv);
    }
    throw std::invalid_argument("ServiceLawText: not a law");
}

double ServiceMean(const ServiceLaw& law, double meanOfFields)
{
    return law.kind == ServiceLawKind::Uniform ? (law.low + law.high) / 2 : meanOfFields;
}

LossSystem SystemUnderLaw(LossSystem system, const std::optional<ServiceLaw>& law)
{
    if (law && law->kind == ServiceLawKind::Uniform) {
        system.fixedService = true;
        // The 0 is never used, because ServiceMean ignores its second argument for a uniform law.
        system.serviceTime = ServiceMean(*law, 0);
    }
    return system;
}

ServiceSampler::ServiceSampler(const ServiceLaw& law, double meanOfFields) : law_(law)
{
    CheckLaw(law);
    // Written as a negation so that a NaN is refused as well.
    if (!(meanOfFields > 0) || !std::isfinite(meanOfFields))
        throw std::invalid_argument("ServiceSampler: the mean is not a positive number");
    mean_ = ServiceMean(law, meanOfFields);
    // Differs from mean_ only under the uniform law, whose mean comes from its bounds.
    reciprocal_ = meanOfFields;
    phaseMean_ = meanOfFields / law.phases;
    if (law.kind == ServiceLawKind::Hyperexponential) {
        // For cv = 2, 8872.98 becomes 8873. The phase means below use this rounded probability,
        // not the exact one, so they match the choice Draw makes: 0.5635 m and 4.4366 m, weighted
        // 0.8873 and 0.1127, give m again. At the largest cv the index is 9950, so 1 - first
        // cannot be 0.
        firstPhaseIndex_ = static_cast<int>(std::lround(BalancedFirstPhase(law.cv) * kGridSize));
        const double first = FirstPhaseProbability();
        // Balanced means: p_i / mu_i = m / 2, so 1 / mu_i = m / (2 p_i).
        phaseReciprocals_[0] = meanOfFields / (2 * first);
        phaseReciprocals_[1] = meanOfFields / (2 * (1 - first));
    }
    MinusLnTable();  // made before any thread draws
}

// Only the generator changes here. The count of numbers taken in each case must agree with
// NumbersPerDraw.
double ServiceSampler::Draw(Generator& generator) const
{
    switch (law_.kind) {
    case ServiceLawKind::Exponential: return reciprocal_ * MinusLnOfNext(generator);
    case ServiceLawKind::Fixed: return mean_;
    // With numbers up to 0.9999, uniform:1,3 gives times from 1 to 2.9998; B itself is not
    // reached.
    case ServiceLawKind::Uniform: return law_.low + (law_.high - law_.low) * generator.Next();
    case ServiceLawKind::Erlang: {
        double sum = 0;
        // A single r = 0 among the K numbers makes the whole sum +INF.
        for (int i = 0; i < law_.phases; ++i)
            sum += MinusLnOfNext(generator);
        return sum * phaseMean_;
    }
    case ServiceLawKind::Hyperexponential: {
        // A statement of its own, so the choosing number is taken before the one for the
        // logarithm. With an index of 8873, r = 8872 still picks the first phase and r = 8873 the
        // second.
        const int phase = generator.NextIndex() < firstPhaseIndex_ ? 0 : 1;
        return phaseReciprocals_[phase] * MinusLnOfNext(generator);
    }
    }
    return mean_;
}

double ServiceSampler::WarmUpScale() const
{
    switch (law_.kind) {
    case ServiceLawKind::Uniform: return law_.high;
    case ServiceLawKind::Hyperexponential:
        // p1 is at least 0.5, so the second phase is the slower one, or equal to the first at cv =
        // 1.
        return std::max(phaseReciprocals_[0], phaseReciprocals_[1]);
    default: return mean_;
    }
}

int ServiceSampler::NumbersPerDraw() const
{
    switch (law_.kind) {
    case ServiceLawKind::Exponential: return 1;
    case ServiceLawKind::Fixed: return 0;
    case ServiceLawKind::Uniform: return 1;
    case ServiceLawKind::Erlang: return law_.phases;
    case ServiceLawKind::Hyperexponential: return 2;
    }
    return 1;
}

double ServiceSampler::CoefficientOfVariation() const
{
    switch (law_.kind) {
    case ServiceLawKind::Exponential: return 1;
    case ServiceLawKind::Fixed: return 0;
    case ServiceLawKind::Uniform:
        // The deviation (B - A) / sqrt(12) over the mean (A + B) / 2; uniform:0.5,1.5 gives
        // 0.2887.
        return (law_.high - law_.low) / (std::sqrt(3.0) * (law_.high + law_.low));
    case ServiceLawKind::Erlang: return 1 / std::sqrt(static_cast<double>(law_.phases));
    case ServiceLawKind::Hyperexponential: {
        const double first = FirstPhaseProbability();
        // Worked from the rounded p1, so it can differ slightly from law_.cv: 0.8873 gives 2.00002
        // for a cv of 2.
        return std::sqrt(1 / (2 * first * (1 - first)) - 1);
    }
    }
    return 1;
}
