// The channel target's text, and the channel count needed against a plain search of the
// formula over a table of systems and targets, with the answers that cannot be given.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ChannelsNeeded.h"

namespace {

// Letter case, blanks, a decimal comma, the one-character signs for <= and >= and an exponent are
// all accepted. The reading is checked part by part, and then the target is written back by
// ChannelTargetText.
TEST(ChannelsNeededTest, TargetsThatRead)
{
    struct Case {
        const char* text;
        Metric metric;
        Comparison comparison;
        double value;
        // The canonical text, which need not be the input: " p <= 0,2 " comes back as "P<=0.2",
        // and "K>=40" with a small k.
        const char* written;
    };
    const Case cases[] = {
        {"P<=0.2", Metric::RefusalProbability, Comparison::AtMost, 0.2, "P<=0.2"},
        {" p <= 0,2 ", Metric::RefusalProbability, Comparison::AtMost, 0.2, "P<=0.2"},
        {"P<0.05", Metric::RefusalProbability, Comparison::Less, 0.05, "P<0.05"},
        {"P\u22640.1", Metric::RefusalProbability, Comparison::AtMost, 0.1, "P<=0.1"},
        {"Q>=0.9", Metric::RelativeThroughput, Comparison::AtLeast, 0.9, "Q>=0.9"},
        {"A\u22651.2", Metric::AbsoluteThroughput, Comparison::AtLeast, 1.2, "A>=1.2"},
        {"A>2", Metric::AbsoluteThroughput, Comparison::Greater, 2, "A>2"},
        {"k>=2.5", Metric::MeanBusyChannels, Comparison::AtLeast, 2.5, "k>=2.5"},
        {"K>=40", Metric::MeanBusyChannels, Comparison::AtLeast, 40, "k>=40"},
        {"k/N<=0.5", Metric::LoadPerChannel, Comparison::AtMost, 0.5, "k/N<=0.5"},
        {"k / n <= 1e-1", Metric::LoadPerChannel, Comparison::AtMost, 0.1, "k/N<=0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ChannelTarget target = ParseChannelTarget(c.text);
        EXPECT_EQ(target.metric, c.metric);
        EXPECT_EQ(target.comparison, c.comparison);
        // Exact equality on purpose: the number read must be the very double that the compiler
        // makes of the literal, so "0,2" and 0.2 may not differ even in the last bit.
        EXPECT_EQ(target.value, c.value);
        EXPECT_EQ(ChannelTargetText(target), c.written);
    }
}

// The parts are judged from left to right, and the first bad one is reported: "0.2" fails at the
// metric, "P" alone at the comparison, "P<=" at the number. Once the metric and the comparison are
// read, the field is the metric's own name, for a bad number and for one out of range alike.
TEST(ChannelsNeededTest, TargetsRefusedNameThePart)
{
    struct Case {
        const char* text;
        InputProblem problem;
        const char* field;
    };
    const Case cases[] = {
        {"", InputProblem::UnknownName, "metric"},
        {"B<=0.2", InputProblem::UnknownName, "metric"},
        {"0.2", InputProblem::UnknownName, "metric"},
        {"P=0.2", InputProblem::Syntax, "comparison"},
        {"P", InputProblem::Syntax, "comparison"},
        {"P<=", InputProblem::BadNumber, "P"},
        {"P<=abc", InputProblem::BadNumber, "P"},
        {"P<=0.2.1", InputProblem::BadNumber, "P"},
        {"P<=nan", InputProblem::BadNumber, "P"},
        {"P<=0", InputProblem::OutOfRange, "P"},
        {"P<=1", InputProblem::OutOfRange, "P"},
        {"P<=1.5", InputProblem::OutOfRange, "P"},
        {"P<=-0.1", InputProblem::OutOfRange, "P"},
        {"Q>=1", InputProblem::OutOfRange, "Q"},
        {"k/N<=1", InputProblem::OutOfRange, "k/N"},
        {"A>=0", InputProblem::OutOfRange, "A"},
        {"k>=-2", InputProblem::OutOfRange, "k"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseChannelTarget(c.text);
            // Without this line a text that is wrongly accepted would pass, since the checks stand
            // only in the handler.
            ADD_FAILURE() << "read";
        } catch (const InputError& error) {
            EXPECT_EQ(error.Problem(), c.problem);
            EXPECT_EQ(error.Field(), c.field);
        }
    }
    // Gives an empty string when nothing is thrown, so a target that is wrongly accepted fails the
    // comparison with the expected message.
    auto message = [](const char* text) {
        try {
            ParseChannelTarget(text);
        } catch (const InputError& error) {
            return error.Message();
        }
        return std::string();
    };
    // P, Q and k/N are shares and have two open bounds, while A and k need only be above 0; the
    // wording of the range message differs accordingly.
    EXPECT_EQ(message("P<=1.5"),
              "the target 'P<=1.5': P is a share, the number must lie "
              "between 0 and 1, both excluded");
    EXPECT_EQ(message("X<1"), "the target 'X<1' must begin with P, Q, A, k or k/N");
    EXPECT_EQ(message("A=1"), "the target 'A=1' needs <=, >=, < or > after A");
    EXPECT_EQ(message("k>=x"), "the target 'k>=x' needs a number after the comparison");
    EXPECT_EQ(message("A>=0"), "the target 'A>=0': the number for A must be above 0");
}

// The reference: every N from 1 to 100 by ErlangLoss, the figure made from B by its
// definition, compared as the target says.
std::optional<int> PlainSearch(const LossSystem& system, const ChannelTarget& target)
{
    // One load serves every n, as it comes from the arrivals and the service alone; the channel
    // count stored in the system plays no part in the search.
    const double load = system.Load();
    // The bound must equal the largest count that ChannelsNeeded tries, or the two would disagree
    // on targets that are first met beyond the smaller one.
    for (int n = 1; n <= 100; ++n) {
        const double b = ErlangLoss(n, load);
        double figure = 0;
        // For example, with load 3 and the target k/N<=0.5: five channels give 3 * (1 - 0.1101) /
        // 5 = 0.534, which is too much, and six give 3 * (1 - 0.0522) / 6 = 0.474, so the answer
        // is 6.
        switch (target.metric) {
        case Metric::RefusalProbability: figure = b; break;
        case Metric::RelativeThroughput: figure = 1 - b; break;
        case Metric::AbsoluteThroughput: figure = system.arrivalRate * (1 - b); break;
        case Metric::MeanBusyChannels: figure = load * (1 - b); break;
        case Metric::LoadPerChannel: figure = load * (1 - b) / n; break;
        }
        // Strict and non-strict comparisons must stay apart, because equality does occur: with
        // load 1 a single channel gives B = 0.5 exactly, which meets P<=0.5 but leaves Q>0.5 to
        // two channels.
        const bool met = target.comparison == Comparison::AtMost    ? figure <= target.value
                         : target.comparison == Comparison::Less    ? figure < target.value
                         : target.comparison == Comparison::AtLeast ? figure >= target.value
                                                                    : figure > target.value;
        if (met)
            return n;
    }
    return std::nullopt;
}

TEST(ChannelsNeededTest, SmallestCountAgreesWithAPlainSearch)
{
    // The load is the second number over the fourth when the flag is false, 1.5 / 0.5 = 3, and the
    // second times the fifth when it is true, 2 * 1.5 = 3.
    const LossSystem systems[] = {
        {1, 1.5, false, 0.5, 0},  // ρ = 3, the README's example
        {1, 0.5, false, 0.5, 0},  // ρ = 1, the start-up defaults
        {1, 5, false, 0.5, 0},    // ρ = 10
        {1, 2, true, 0, 1.5},     // ρ = 3 by a fixed time
        {1, 40, false, 1, 0},     // ρ = 40
        {1, 0.1, false, 2, 0},    // ρ = 0.05
    };
    // P and k/N are bounded only from above, and Q, A and k only from below. The loop that adds
    // channels further down relies on this: a target facing the other way could be met at first
    // and lost later.
    const char* targets[] = {"P<=0.2",  "P<0.2",   "P<=0.01", "P<=0.5", "P<=0.9",  "Q>=0.9",
                             "Q>0.5",   "A>=1",    "A>=0.04", "k>=2",   "k>=0.03", "k/N<=0.5",
                             "k/N<0.9", "P<=1e-6", "k>=30",   "A>4.9"};
    int answered = 0;
    for (const auto& system : systems) {
        for (const char* text : targets) {
            SCOPED_TRACE(testing::Message() << system.Load() << " " << text);
            const ChannelTarget target = ParseChannelTarget(text);
            const ChannelsAnswer answer = ChannelsNeeded(system, target);
            const std::optional<int> expected = PlainSearch(system, target);
            // Compares the optionals themselves, so the two sides must also agree that no count
            // will do.
            ASSERT_EQ(answer.channels, expected);
            if (!expected) {
                EXPECT_FALSE(answer.theoryBelow);
                EXPECT_FALSE(answer.reason.empty());
                continue;
            }
            ++answered;
            const int n = *expected;
            EXPECT_TRUE(answer.reason.empty());
            EXPECT_FALSE(answer.why);
            EXPECT_EQ(answer.theory.refusalProbability, ErlangLoss(n, system.Load()));
            // An assertion that ends the test, because the lines below dereference theoryBelow. It
            // is absent for n = 1, as there is no system with zero channels.
            ASSERT_EQ(answer.theoryBelow.has_value(), n > 1);
            if (n > 1) {
                EXPECT_EQ(answer.theoryBelow->refusalProbability, ErlangLoss(n - 1, system.Load()));
                // Shows that n is the smallest count: one channel fewer misses the target. The
                // count n - 1 is passed along with its figures because k/N depends on it.
                EXPECT_FALSE(target.MetBy(MetricOf(*answer.theoryBelow, n - 1, target.metric)));
            }
            // These figures move toward every such target as channels are added.
            LossSystem more = system;
            // Starts at n itself, so the answer is checked once more through TheoryMetric before
            // the larger counts.
            for (more.channels = n; more.channels <= 100; ++more.channels)
                ASSERT_TRUE(target.MetBy(TheoryMetric(more, target.metric))) << more.channels;
        }
    }
    // Six systems by sixteen targets make 96 pairs. Pairs without an answer leave the loop early,
    // so this keeps the checks of real answers from being skipped unnoticed.
    EXPECT_GT(answered, 60);  // the table is mostly of targets that can be met
}

TEST(ChannelsNeededTest, AnswersWorkedByHand)
{
    // ρ = 3: B(3) = 0.3462, B(4) = 0.2061, B(5) = 0.1101: fewer than one refusal in five
    // needs 5 channels.
    const ChannelsAnswer answer =
        ChannelsNeeded({3, 1.5, false, 0.5, 0}, ParseChannelTarget("P<0.2"));
    // The system passed in has 3 channels, yet the answer is 5: its own count is no bound on the
    // search.
    ASSERT_EQ(answer.channels, 5);
    // The tolerance is half a unit of the fourth decimal, the precision of the values worked by
    // hand.
    EXPECT_NEAR(answer.theory.refusalProbability, 0.1101, 5e-5);
    EXPECT_NEAR(answer.theoryBelow->refusalProbability, 0.2061, 5e-5);
    // B(1, 1) = 1/2 meets P<=0.5 at once: there is no N - 1.
    const ChannelsAnswer one = ChannelsNeeded({1, 1, false, 1, 0}, ParseChannelTarget("P<=0.5"));
    EXPECT_EQ(one.channels, 1);
    EXPECT_FALSE(one.theoryBelow);
    EXPECT_EQ(one.theory.refusalProbability, 0.5);
    // A = λ itself: met where B falls below the double's precision and Q is 1 to the bit.
    const ChannelsAnswer all =
        ChannelsNeeded({1, 1.5, false, 0.5, 0}, ParseChannelTarget("A>=1.5"));
    // No count is named here, since it hangs on rounding; the lines below pin down the place by
    // its property instead.
    ASSERT_TRUE(all.channels);
    EXPECT_EQ(all.theory.relativeThroughput, 1);
    // Q one step below 1, times 1.5, rounds to the double just under 1.5, so N - 1 channels still
    // miss the target.
    EXPECT_LT(all.theoryBelow->relativeThroughput, 1);
    EXPECT_LT(all.theory.refusalProbability, 1e-16);
}

// Three ways to have no answer: BeyondRoom, where 100 channels are not enough though the figure
// has not reached its limit; BeyondLimit, where the target lies at or past a limit that no count
// passes; WrongWay, where one channel already misses and each further one moves the figure away.
// With load 3 one channel gives P = 3/4 and k/N = 3 * (1/4) / 1, hence 0.75 in both messages.
TEST(ChannelsNeededTest, TargetsNoCountMeets)
{
    struct Case {
        LossSystem system;
        const char* target;
        NoAnswer why;
        // The whole message is compared, with the target in its canonical form: "P<=1e-9" is
        // quoted as P<=1e-09.
        const char* reason;
    };
    const Case cases[] = {
        {{1, 60, false, 1, 0},
         "P<=1e-9",
         NoAnswer::BeyondRoom,
         "no channel count up to 100 meets P<=1e-09; with 100 channels P is "
         "6.129892334827524e-07"},
        {{1, 1.5, false, 0.5, 0},
         "A>=1.6",
         NoAnswer::BeyondLimit,
         "no channel count meets A>=1.6: A does not pass the arrival rate 1.5, however many "
         "channels there are"},
        // A at λ itself is met only once B is below the double's precision, beyond 100 here.
        {{1, 60, false, 1, 0},
         "A>=60",
         NoAnswer::BeyondLimit,
         "no channel count meets A>=60: A does not pass the arrival rate 60, however many "
         "channels there are"},
        {{1, 1.5, false, 0.5, 0},
         "k>=3.5",
         NoAnswer::BeyondLimit,
         "no channel count meets k>=3.5: k does not pass the load 3, however many channels "
         "there are"},
        {{1, 1.5, false, 0.5, 0},
         "P>=0.9",
         NoAnswer::WrongWay,
         "no channel count meets P>=0.9: P falls as channels are added and is 0.75 with one "
         "channel"},
        {{1, 1.5, false, 0.5, 0},
         "k/N>0.8",
         NoAnswer::WrongWay,
         "no channel count meets k/N>0.8: k/N falls as channels are added and is 0.75 with "
         "one channel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const ChannelsAnswer answer = ChannelsNeeded(c.system, ParseChannelTarget(c.target));
        EXPECT_FALSE(answer.channels);
        EXPECT_FALSE(answer.theoryBelow);
        EXPECT_EQ(answer.why, c.why);
        EXPECT_EQ(answer.reason, c.reason);
        // Even without an answer the theory is filled in, for 100 channels, and this holds for
        // WrongWay too, although its message quotes the figure of one channel.
        EXPECT_EQ(answer.theory.refusalProbability, ErlangLoss(100, c.system.Load()));
    }
}

}  // namespace
