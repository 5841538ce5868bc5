// The service laws of replications: the text `exp|fixed|uniform:A,B|erlang:K|hyper:CV` read
// into a law, and each law's service time drawn from the program's generator.
//
// Every draw takes the generator's four-decimal numbers ri = r * 0.0001 (r from 0 to 9999),
// as a run does, and -Ln(ri) of each as the run works it out:
// - exp: one number, -Ln(ri) / mu, the run's random service time to the bit;
// - fixed: no number, the time s (a run with a fixed time draws nothing for the service);
// - uniform:A,B: one number, A + (B - A) * ri;
// - erlang:K: K numbers, (-Ln(r1) - Ln(r2) - ... - Ln(rK)) * m / K, the sum of K exponential
//   phases of mean m / K each: the same mean m, coefficient of variation 1 / sqrt(K). The
//   logarithms are summed, not the numbers multiplied, whose product would underflow;
// - hyper:CV: two numbers. Two exponential phases with balanced means (p1 / mu1 = p2 / mu2):
//   p1 = (1 + sqrt((CV^2 - 1) / (CV^2 + 1))) / 2, rounded to the four-decimal grid of the
//   choosing number, and then mu_i = 2 p_i / m, so that the mean stays m. The first number
//   chooses the phase (phase 1 when r < 10000 p1), the second gives -Ln(ri) / mu_phase.
//   The coefficient of variation is then sqrt(1 / (2 p1 p2) - 1), within 0.3 % of the CV asked
//   for, up to CV = 10 (CV = 1 is the exponential law).
//
// A number 0 has no logarithm: as in a run, its -Ln is +INF, and the service time is +INF
// (the replications cut the run there). Uniform and fixed never give it.
//
// The four-decimal floor: over the grid, the mean of -Ln(ri) is 0.99955 (r = 0 left out), not
// 1, and the mean of ri is 0.49995, not 0.5. Every law but the fixed one draws times about
// 5e-4 of the mean (uniform: 5e-5 of B - A) short; no rule of drawing removes it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "LabInput.h"
#include "LossTheory.h"
#include "Random.h"

enum class ServiceLawKind { Exponential, Fixed, Uniform, Erlang, Hyperexponential };

inline constexpr int kMaxErlangPhases = 100;
inline constexpr double kMaxHyperCv = 10;

struct ServiceLaw {
    ServiceLawKind kind = ServiceLawKind::Exponential;
    double low = 0;   // uniform: A
    double high = 0;  // uniform: B
    int phases = 1;   // erlang: K
    double cv = 1;    // hyper: the coefficient of variation asked for
};

// "exp", "fixed", "uniform:A,B" (0 <= A < B; the numbers with a point; a semicolon may part
// them where the comma is the decimal mark: "uniform:0,5;1,5"), "erlang:K" (K whole, 1 to
// 100), "hyper:CV" (1 <= CV <= 10); names in any case, blanks around the parts allowed.
// Errors: InputError naming the part ("law", "A", "B", "K", "CV").
ServiceLaw ParseServiceLaw(std::string_view text);

// The law written back: "uniform:0.5,1.5".
std::string ServiceLawText(const ServiceLaw& law);

// The mean service time of a law: (A + B) / 2 for the uniform law, which carries its own
// bounds; `meanOfFields` (1 / mu, or s) for the others. The load of the theory is lambda times
// it: the loss formula depends on the law through its mean alone.
double ServiceMean(const ServiceLaw& law, double meanOfFields);
// The system the formulas see under a law: the uniform law brings its own mean, a fixed time
// (A + B) / 2 for them; any other law, or none, keeps the fields' service.
LossSystem SystemUnderLaw(LossSystem system, const std::optional<ServiceLaw>& law);

// One law with its mean, ready to draw.
class ServiceSampler {
public:
    // `meanOfFields` > 0 and finite (1 / mu, or s); see ServiceMean. A law that breaks its own
    // conditions (as ParseServiceLaw refuses) is std::invalid_argument.
    ServiceSampler(const ServiceLaw& law, double meanOfFields);

    double Draw(Generator& generator) const;

    // The numbers one service time takes: 0, 1, 2 or K.
    int NumbersPerDraw() const;
    // The law's mean and coefficient of variation, as drawn on a continuous ri (that is
    // before the four-decimal floor); for hyper, the CV of the rounded p1.
    double Mean() const { return mean_; }
    double CoefficientOfVariation() const;
    // hyper: the probability of phase 1 as drawn, a multiple of 0.0001.
    double FirstPhaseProbability() const { return firstPhaseIndex_ * 0.0001; }
    // The pace at which a run from the empty start forgets it: the mean, the longest service
    // B for the uniform law, the slow phase's mean m / (2 p2) for the two-phase law (4.4 m at
    // CV = 2, 33 m at CV = 4). A warm-up of 3 mean service times leaves the two-phase law of
    // CV = 2 at P = 0.340 against B = 0.346 (N = 3, rho = 3, T = 100); 3 of these, 0.3459.
    double WarmUpScale() const;

private:
    ServiceLaw law_;
    double mean_ = 0;
    double reciprocal_ = 0;         // exp: 1 / mu, worked out as the run does
    double phaseMean_ = 0;          // erlang: m / K
    int firstPhaseIndex_ = 0;       // hyper: phase 1 when r < this
    double phaseReciprocals_[2]{};  // hyper: 1 / mu1, 1 / mu2
};
