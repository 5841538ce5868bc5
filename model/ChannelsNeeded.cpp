// The channel target's text and the search for the smallest channel count that meets it.
#include "ChannelsNeeded.h"

#include <cctype>
#include <utility>

namespace {

// The symbols stand in lower case because ParseChannelTarget looks them up in the lowered text; a
// capital letter here would never match.
struct MetricName {
    std::string_view symbol;
    Metric metric;
};
// Longest first: "k/N" before "k".
constexpr MetricName kMetricNames[] = {
    {"k/n", Metric::LoadPerChannel},   {"p", Metric::RefusalProbability},
    {"q", Metric::RelativeThroughput}, {"a", Metric::AbsoluteThroughput},
    {"k", Metric::MeanBusyChannels},
};

struct ComparisonName {
    std::string_view text;
    Comparison comparison;
};
// The two-character signs come before "<" and ">", since the first match wins: with "<" ahead,
// "P<=0.2" would be read as Less and leave "=0.2" as the number.
constexpr ComparisonName kComparisonNames[] = {
    {"<=", Comparison::AtMost},      {">=", Comparison::AtLeast}, {"\u2264", Comparison::AtMost},
    {"\u2265", Comparison::AtLeast}, {"<", Comparison::Less},     {">", Comparison::Greater},
};

// Works byte by byte and keeps the length, so an offset found in the lowered text also holds in
// the text it was made from.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The cast matters for the bytes of "≤" and "≥": where char is signed they are negative, and
    // std::tolower is undefined for such values.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Drops the blanks inside "k / N" too, so that the symbol reads the same.
std::string WithoutBlanks(std::string_view text)
{
    // Only spaces and tabs go, wherever they stand, even inside the number: "P <= 0. 2" becomes
    // "P<=0.2".
    std::string packed;
    for (char c : text)
        if (c != ' ' && c != '\t')
            packed += c;
    return packed;
}

// Chooses the range check in ParseChannelTarget: a share must lie strictly between 0 and 1, the
// other metrics need only be above 0.
bool IsShare(Metric metric)
{
    return metric == Metric::RefusalProbability || metric == Metric::RelativeThroughput ||
           metric == Metric::LoadPerChannel;
}

// Whether the figure rises with N; P and k / N fall.
bool RisesWithChannels(Metric metric)
{
    return metric != Metric::RefusalProbability && metric != Metric::LoadPerChannel;
}

bool AsksForMore(Comparison comparison)
{
    return comparison == Comparison::AtLeast || comparison == Comparison::Greater;
}

}  // namespace

// Compares the doubles exactly, with no tolerance. A figure that is not a number meets no target.
bool ChannelTarget::MetBy(double figure) const
{
    switch (comparison) {
    case Comparison::Less: return figure < value;
    case Comparison::AtMost: return figure <= value;
    case Comparison::AtLeast: return figure >= value;
    case Comparison::Greater: return figure > value;
    }
    return false;
}

// Reads metric, comparison and number from left to right, with "at" marking how far it has come.
// "k / N <= 0,5" is packed to "k/N<=0,5"; the symbol moves "at" to 3, the sign to 5, and "0,5" is
// left for the number. Errors quote the text as it was given, blanks included.
ChannelTarget ParseChannelTarget(std::string_view text)
{
    const std::string quoted = "'" + std::string(text) + "'";
    const std::string packed = WithoutBlanks(text);
    const std::string lower = Lower(packed);

    ChannelTarget target;
    std::size_t at = 0;
    bool named = false;
    for (const auto& name : kMetricNames)
        if (lower.starts_with(name.symbol)) {
            target.metric = name.metric;
            at = name.symbol.size();
            named = true;
            break;
        }
    if (!named)
        throw InputError(InputProblem::UnknownName, "metric",
                         "the target " + quoted + " must begin with P, Q, A, k or k/N");
    bool compared = false;
    // Searched in the packed text, not the lowered one, so the bytes of "≤" and "≥" are compared
    // untouched.
    for (const auto& name : kComparisonNames)
        if (std::string_view(packed).substr(at).starts_with(name.text)) {
            target.comparison = name.comparison;
            at += name.text.size();
            compared = true;
            break;
        }
    const std::string symbol(MetricSymbol(target.metric));
    if (!compared)
        throw InputError(InputProblem::Syntax, "comparison",
                         "the target " + quoted + " needs <=, >=, < or > after " + symbol);
    const auto value = ReadLabNumber(std::string_view(packed).substr(at));
    if (!value)
        throw InputError(InputProblem::BadNumber, symbol,
                         "the target " + quoted + " needs a number after the comparison");
    target.value = *value;
    // Written as a negated condition so that a value that is not a number is refused as well, here
    // and in the check below.
    if (IsShare(target.metric) && !(target.value > 0 && target.value < 1))
        throw InputError(InputProblem::OutOfRange, symbol,
                         "the target " + quoted + ": " + symbol +
                             " is a share, the number must lie between 0 and 1, both excluded");
    if (!IsShare(target.metric) && !(target.value > 0))
        throw InputError(
            InputProblem::OutOfRange, symbol,
            "the target " + quoted + ": the number for " + symbol + " must be above 0");
    return target;
}

// The sign comes back in its ASCII form, so a target typed with "≤" is written with "<=".
std::string ChannelTargetText(const ChannelTarget& target)
{
    std::string_view comparison = "<=";
    switch (target.comparison) {
    case Comparison::Less: comparison = "<"; break;
    case Comparison::AtMost: comparison = "<="; break;
    case Comparison::AtLeast: comparison = ">="; break;
    case Comparison::Greater: comparison = ">"; break;
    }
    return std::string(MetricSymbol(target.metric)) + std::string(comparison) +
           LabNumberText(target.value);
}

ChannelsAnswer ChannelsNeeded(const LossSystem& system, const ChannelTarget& target)
{
    LossSystem at = system;
    ChannelsAnswer answer;
    // The figures of the previous step. Still empty at N = 1, which leaves theoryBelow empty when
    // one channel is enough.
    std::optional<TheoryFigures> below;
    for (int n = 1; n <= kMaxChannels; ++n) {
        at.channels = n;
        const TheoryFigures figures = TheoryOf(at);
        if (target.MetBy(MetricOf(figures, n, target.metric))) {
            answer.channels = n;
            answer.theory = figures;
            answer.theoryBelow = below;
            return answer;
        }
        below = figures;
    }
    // Reached only when every N has missed, so "below" holds the figures of the last step, and
    // channels stays empty.
    answer.theory = *below;  // at kMaxChannels

    // Why nothing meets it. A figure that moves away from the target as N grows, and was
    // already past it at N = 1, never gets there; Q, A and k approach 1, lambda and rho from
    // below and never reach them.
    const std::string text = ChannelTargetText(target);
    const std::string symbol(MetricSymbol(target.metric));
    const double load = system.Load();
    // The 0.0 for P and k/N is a filler: the limit is read only for figures that rise with N.
    const double limit = target.metric == Metric::RelativeThroughput   ? 1.0
                         : target.metric == Metric::AbsoluteThroughput ? system.arrivalRate
                         : target.metric == Metric::MeanBusyChannels   ? load
                                                                       : 0.0;
    // The two differ when the target asks for the direction the figure does not take. "P>=0.9"
    // asks for more while P falls, and "A<=0.5" asks for less while A rises: a miss at N = 1 is
    // then a miss at every N. For "P<=0.2" both are false, so more channels do help and the search
    // goes on to the other reasons.
    if (AsksForMore(target.comparison) != RisesWithChannels(target.metric)) {
        answer.why = NoAnswer::WrongWay;
        // The loop left the count at kMaxChannels; the message quotes the figure with one channel.
        at.channels = 1;
        answer.reason = "no channel count meets " + text + ": " + symbol +
                        (RisesWithChannels(target.metric) ? " rises" : " falls") +
                        " as channels are added and is " +
                        LabNumberText(TheoryMetric(at, target.metric)) + " with one channel";
    } else if (RisesWithChannels(target.metric) && target.value >= limit) {
        // With an arrival rate of 1.5, "A>=2" ends here.
        answer.why = NoAnswer::BeyondLimit;
        const char* what = target.metric == Metric::RelativeThroughput   ? ""
                           : target.metric == Metric::AbsoluteThroughput ? "the arrival rate "
                                                                         : "the load ";
        answer.reason = "no channel count meets " + text + ": " + symbol + " does not pass " +
                        what + LabNumberText(limit) + ", however many channels there are";
    } else {
        // Left for targets that more channels would reach. At a load of 200, 100 channels can
        // carry at most half of it, so P stays at 0.5 or above and "P<=0.01" ends here.
        answer.why = NoAnswer::BeyondRoom;
        answer.reason = "no channel count up to 100 meets " + text + "; with 100 channels " +
                        symbol + " is " +
                        LabNumberText(MetricOf(answer.theory, kMaxChannels, target.metric));
    }
    return answer;
}
