// The channel count needed: a target on one figure ("P<=0.2", "A>=1.2"), read from its text,
// and the smallest N of 1 to 100 that meets it by the formula, with the figures at N and N - 1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "LabInput.h"
#include "LossTheory.h"
#include "RunParameters.h"

enum class Comparison { Less, AtMost, AtLeast, Greater };

struct ChannelTarget {
    Metric metric = Metric::RefusalProbability;
    Comparison comparison = Comparison::AtMost;
    double value = 0;

    bool MetBy(double figure) const;
};

// "P<=0.2", "Q >= 0,9", "A>=1.2", "k>=2", "k/N<=0.5", also with "<", ">", "≤", "≥"; the
// symbols in either case ("p<=0.2"), blanks anywhere between the parts. P, Q and k/N are
// shares of 0 to 1, and a target outside 0 < x < 1 is met by every N or by none: it is
// refused. A and k must be above 0. Errors: InputError naming the part ("metric",
// "comparison", the metric's symbol for the number).
ChannelTarget ParseChannelTarget(std::string_view text);

// The target written back: "P<=0.2".
std::string ChannelTargetText(const ChannelTarget& target);

// Why no channel count meets a target.
enum class NoAnswer {
    WrongWay,     // the figure moves away from the target as N grows and misses it at N = 1
    BeyondLimit,  // Q, A, k never pass 1, lambda, rho: the target is at or beyond them
    BeyondRoom,   // the figure would get there, but only beyond kMaxChannels
};

struct ChannelsAnswer {
    // The smallest N from 1 to kMaxChannels whose figure meets the target, or nothing.
    std::optional<int> channels;
    TheoryFigures theory;                      // at N; without an answer, at kMaxChannels
    std::optional<TheoryFigures> theoryBelow;  // at N - 1; nothing for N = 1 or no answer
    // Without an answer, why, and the same in words (for smo-cli's messages).
    std::optional<NoAnswer> why;
    std::string reason;
};

// Every N from 1 up is tried in turn, each by ErlangTheory itself, and the first that meets
// the target is the answer: the smallest by construction, whichever way the figure moves.
// P falls and Q, A, k rise with N, and k / N falls (the busy channels grow by less than one
// per channel added), so for the usual targets every larger N meets it too. The system's
// channel count is not read. At most 100 steps of Erlang's recursion each: microseconds.
// A target at a figure's limit (A >= lambda, k >= rho) is met, in doubles, by the first N
// whose B is below their precision, where Q is 1 to the bit.
ChannelsAnswer ChannelsNeeded(const LossSystem& system, const ChannelTarget& target);
