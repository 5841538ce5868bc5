// The laboratory's input texts (a sweep, a channel target, a service law) on any bytes: never
// a crash, either a reading or an InputError naming the part at fault; what reads keeps its
// promises, and its text written back reads the same.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "ChannelsNeeded.h"
#include "Check.h"
#include "ServiceLaw.h"
#include "Sweep.h"

namespace {

using fuzzcheck::Printable;

// Passes only if the refusal names a field and its message starts with the given opening; the rest
// of the message is not compared. Each opening ends in a quote mark, so the message must go on to
// quote something.
void CheckRefusal(const InputError& error, std::string_view opening, std::string_view text)
{
    FUZZ_CHECK(!error.Field().empty(), "no field named for '" + Printable(text) + "'");
    FUZZ_CHECK(error.Message().starts_with(opening),
               "message '" + Printable(error.Message()) + "' for '" + Printable(text) + "'");
}

void CheckSweep(std::string_view text)
{
    Sweep sweep;
    try {
        sweep = ParseSweep(text);
    } catch (const InputError& error) {
        CheckRefusal(error, "the sweep '", text);
        return;
    }
    const std::string where = "sweep '" + Printable(text) + "'";
    // The count is checked first, so a sweep that reads but holds no points fails here instead of
    // slipping through the loop below.
    FUZZ_CHECK(
        !sweep.points.empty() && sweep.points.size() <= static_cast<std::size_t>(kMaxSweepPoints),
        "count of " + where);
    FUZZ_CHECK(sweep.from < sweep.to, "range of " + where);
    for (std::size_t i = 0; i < sweep.points.size(); ++i) {
        const double point = sweep.points[i];
        FUZZ_CHECK(std::isfinite(point) && point > 0, "point of " + where);
        // The test of i keeps the first point from reading before the vector; the strict
        // comparison also rejects a repeated point.
        FUZZ_CHECK(i == 0 || point > sweep.points[i - 1], "order of " + where);
        // The ends allow a relative slip of 1e-11 for rounding: with B = 10 a point may reach
        // 10.0000000001.
        FUZZ_CHECK(point <= sweep.to * (1 + 1e-11) && point >= sweep.from * (1 - 1e-11),
                   "point outside A:B of " + where);
        if (sweep.parameter == SweepParameter::Channels)
            FUZZ_CHECK(point == std::floor(point) && point >= 1 && point <= kMaxChannels,
                       "channel count of " + where);
    }
}

void CheckTarget(std::string_view text)
{
    ChannelTarget target;
    try {
        target = ParseChannelTarget(text);
    } catch (const InputError& error) {
        CheckRefusal(error, "the target '", text);
        return;
    }
    const std::string where = "target '" + Printable(text) + "'";
    // This second parse stands outside the try, so an InputError for the target's own text escapes
    // the harness and ends the run as a crash.
    const ChannelTarget again = ParseChannelTarget(ChannelTargetText(target));
    FUZZ_CHECK(again.metric == target.metric && again.comparison == target.comparison &&
                   again.value == target.value,
               "written back, " + where);
    const ChannelsAnswer answer = ChannelsNeeded({1, 1.5, false, 0.5, 0}, target);
    // Exactly one outcome is accepted: a channel count within 1 to kMaxChannels with an empty
    // reason, or no count and a reason.
    FUZZ_CHECK(answer.channels ? *answer.channels >= 1 && *answer.channels <= kMaxChannels &&
                                     answer.reason.empty()
                               : !answer.reason.empty(),
               "answer to " + where);
}

void CheckLaw(std::string_view text)
{
    ServiceLaw law;
    try {
        law = ParseServiceLaw(text);
    } catch (const InputError& error) {
        CheckRefusal(error, "the service law '", text);
        return;
    }
    const std::string where = "law '" + Printable(text) + "'";
    const ServiceLaw again = ParseServiceLaw(ServiceLawText(law));
    // The fields are compared exactly, so the text must carry enough digits to restore them; a NaN
    // would fail too, being unequal to itself.
    FUZZ_CHECK(again.kind == law.kind && again.low == law.low && again.high == law.high &&
                   again.phases == law.phases && again.cv == law.cv,
               "written back, " + where);
    const ServiceSampler sampler(law, 1);
    Generator generator;
    // A fixed seed makes the draws depend on the input alone, so a failing input fails again when
    // replayed.
    generator.Seed(1);
    for (int i = 0; i < 16; ++i) {
        const double time = sampler.Draw(generator);
        // A NaN fails this comparison as well, while zero and infinity pass.
        FUZZ_CHECK(time >= 0, "service time of " + where);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A refusal returns from its own check only, so the same bytes still reach the other two.
    CheckSweep(text);
    CheckTarget(text);
    CheckLaw(text);
    return 0;
}
