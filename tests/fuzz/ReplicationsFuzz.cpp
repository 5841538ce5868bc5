// Replications of small random jobs against the plain reference: every run's seed and figures
// (the requests counted in its observed window, its length and busy time, its end and cut) and
// every pooled statistic (the ratios of sums with their errors and intervals, the few-events
// mark, the requests' mean and spread, the theory), with one thread and with several, which
// must give the same bits.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Check.h"
#include "ReferenceReplications.h"
#include "Replications.h"

namespace {

// Written with a decimal comma to suit the job's separator ',', and none of them is zero, because
// the expectations below divide by the service rate. The picks from the data bytes use % 8, so the
// length of the list and those divisors must change together.
const char* const kRates[] = {"0,5 ", "1,00", "2,00", "3,50", "5,00", "0,25", "1,25", "9,99"};

// The tolerance is relative for large values and absolute for small ones: near 2000 it is 2e-6,
// while at or below 1 it stays 1e-9, so results close to zero don't fail on rounding alone. A
// not-a-number on either side makes the answer false.
bool Near(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// A statistic missing on one side only is a mismatch, and two missing ones agree. Equal presence
// is tested first, so *b is read only when it exists.
bool Near(const std::optional<double>& a, const std::optional<double>& b)
{
    return a.has_value() == b.has_value() && (!a || Near(*a, *b));
}

std::string Text(const std::optional<double>& value)
{
    return value ? std::to_string(*value) : "none";
}

// Checks the estimate, the standard error and the interval within the tolerance of Near. The
// few-events mark is not looked at here; the caller compares it.
void CheckRatio(const RatioStatistics& model, const reference::Ratio& expected,
                const std::string& what)
{
    FUZZ_CHECK(Near(model.estimate, expected.estimate),
               what + " " + Text(model.estimate) + ", expected " + Text(expected.estimate));
    FUZZ_CHECK(Near(model.standardError, expected.standardError),
               what + " error " + Text(model.standardError) + ", expected " +
                   Text(expected.standardError));
    // The model holds both bounds in one optional. Splitting it gives two absent bounds for an
    // absent interval, so Near also catches an interval that only one side has.
    const std::optional<double> low = model.ci95 ? std::optional(model.ci95->low) : std::nullopt;
    const std::optional<double> high = model.ci95 ? std::optional(model.ci95->high) : std::nullopt;
    FUZZ_CHECK(Near(low, expected.low) && Near(high, expected.high),
               what + " interval " + Text(low) + " " + Text(high) + ", expected " +
                   Text(expected.low) + " " + Text(expected.high));
}

// Stricter than ==, which takes 0.0 and -0.0 as equal, and it also accepts two not-a-numbers with
// the same bit pattern, which == would reject.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameBits(const std::optional<double>& a, const std::optional<double>& b)
{
    return a.has_value() == b.has_value() && (!a || SameBits(*a, *b));
}

// The presence of both intervals is compared before either is read, so testing a.ci95 alone is
// enough to guard the bounds of both.
bool SameBits(const RatioStatistics& a, const RatioStatistics& b)
{
    return a.count == b.count && SameBits(a.estimate, b.estimate) &&
           SameBits(a.standardError, b.standardError) && a.ci95.has_value() == b.ci95.has_value() &&
           (!a.ci95 ||
            (SameBits(a.ci95->low, b.ci95->low) && SameBits(a.ci95->high, b.ci95->high))) &&
           a.fewEvents == b.fewEvents;
}

// The two parts run in parallel: runs[c] and outcome.summaries[c] are read below as the same
// channel count.
struct Made {
    ReplicationOutcome outcome;
    std::vector<std::vector<RunFigures>> runs;  // per channel count
};

Made Replicate(const ReplicationJob& job)
{
    Made made;
    ReplicationControl control;
    // The span does not own the figures, so they are copied out during the call. Entries are
    // appended in the order of the calls, and the harness later finds a channel count by its
    // distance from the first one, so the calls must come in ascending order.
    control.finished = [&made](const ReplicationSummary&, std::span<const RunFigures> runs) {
        made.runs.emplace_back(runs.begin(), runs.end());
    };
    made.outcome = RunReplications(job, control);
    return made;
}

}  // namespace

// Runs one job twice, first comparing the two results bit by bit and then the one-thread result
// with the reference. As both results have to agree, the reference is worked out only once. Each
// path returns 0, as libFuzzer expects; a mismatch is reported through FUZZ_CHECK.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Byte 0: bit 0 a fixed service time, bit 1 a sweep of channel counts, bit 2 a warm-up
    // given (else the automatic one). Byte 1: the channel count (1 to 6) and the sweep's extent
    // (up to 2 more). Byte 2: T (1 to 40). Bytes 3 and 4: the arrival rate and the service rate
    // or time, from a list. Byte 5: K (2 to 41). Byte 6: the threads of the second job (2 to 8).
    // Byte 7: the warm-up in hundredths of T. Bytes 8 to 15: S.
    if (size < 16)
        return 0;
    ReplicationJob job;
    job.parameters.ted = (data[0] & 1) != 0;
    const int channels = 1 + data[1] % 6;
    job.parameters.numberOfChannel = std::to_string(channels);
    const int total = 1 + data[2] % 40;
    job.parameters.totalTimeOfService = std::to_string(total);
    job.parameters.lambdaOfComing = kRates[data[3] % 8];
    // The time and the rate are both filled in whatever the mode, from separate bits of one byte:
    // 26 gives index 2 for the time ("2,00") and 26 >> 3 = 3 for the rate ("3,50").
    job.parameters.timeOfServicingEachDemand = kRates[data[4] % 8];
    job.parameters.lambdaOfServicing = kRates[(data[4] >> 3) % 8];
    job.decimalSeparator = ',';
    job.replications = 2 + data[5] % 40;
    // With byte 1 at 37, channels is 1 + 37 % 6 = 2 and the extent is (37 >> 4) % 3 = 2, so the
    // sweep is 2 to 4. The widest one ends at 6 + 2 = 8, well under the cap of 100.
    const int last = (data[0] & 2) ? std::min(100, channels + (data[1] >> 4) % 3) : channels;
    if (data[0] & 2)
        job.sweep = ChannelRange{channels, last};
    // At most 0.99 of T, so some time is left to observe: T 40 and byte 125 give 40 * 25 / 100 =
    // 10. Without the bit the field stays unset, and the automatic warm-up is checked instead.
    if (data[0] & 4)
        job.warmUp = total * double(data[7] % 100) / 100;
    std::memcpy(&job.firstSeed, data + 8, sizeof job.firstSeed);
    // Added to the failure messages so that the job can be recognised. The rates are in quotes
    // because one of them ends in a blank.
    const std::string input =
        "N " + std::to_string(channels) + ".." + std::to_string(last) + ", T " +
        std::to_string(total) + ", lambda '" + job.parameters.lambdaOfComing + "', service '" +
        (job.parameters.ted ? job.parameters.timeOfServicingEachDemand
                            : job.parameters.lambdaOfServicing) +
        (job.parameters.ted ? "' fixed" : "' rate") + ", K " + std::to_string(job.replications) +
        ", S " + std::to_string(job.firstSeed);

    job.jobs = 1;
    const Made one = Replicate(job);
    // Nothing but the thread count changes between the two calls, so a difference between the
    // results comes from how the work was shared out.
    job.jobs = 2 + data[6] % 7;
    const Made several = Replicate(job);

    // Every count of threads gives the same bits.
    FUZZ_CHECK(one.runs.size() == several.runs.size() &&
                   one.outcome.summaries.size() == several.outcome.summaries.size(),
               "channel counts differ with " + std::to_string(job.jobs) + " threads for " + input);
    // The sizes are compared before each loop because the same c and i index both results.
    for (std::size_t c = 0; c < one.runs.size(); ++c) {
        FUZZ_CHECK(one.runs[c].size() == several.runs[c].size(), "runs differ for " + input);
        for (std::size_t i = 0; i < one.runs[c].size(); ++i) {
            const RunFigures& a = one.runs[c][i];
            const RunFigures& b = several.runs[c][i];
            FUZZ_CHECK(a.arrivals == b.arrivals && a.served == b.served && a.refused == b.refused &&
                           SameBits(a.observedTime, b.observedTime) &&
                           SameBits(a.busyTime, b.busyTime) && SameBits(a.endTime, b.endTime) &&
                           a.cut == b.cut,
                       "run " + std::to_string(i) + " differs with threads for " + input);
        }
        const ReplicationSummary& a = one.outcome.summaries[c];
        const ReplicationSummary& b = several.outcome.summaries[c];
        FUZZ_CHECK(a.runs == b.runs && a.runsWithFigures == b.runsWithFigures &&
                       a.cutRuns == b.cutRuns &&
                       SameBits(a.refusalProbability, b.refusalProbability) &&
                       SameBits(a.relativeThroughput, b.relativeThroughput) &&
                       SameBits(a.absoluteThroughput, b.absoluteThroughput) &&
                       SameBits(a.meanBusyChannels, b.meanBusyChannels) &&
                       SameBits(a.requests.mean, b.requests.mean) &&
                       SameBits(a.requests.stddev, b.requests.stddev),
                   "the summary differs with threads for " + input);
        // The loop condition tests sameStates first, so unequal lengths never lead to a read past
        // the end of b.states, and the first differing state ends the loop.
        bool sameStates = a.states.size() == b.states.size() && a.stateTheory == b.stateTheory;
        for (std::size_t k = 0; sameStates && k < a.states.size(); ++k)
            sameStates = SameBits(a.states[k].estimate, b.states[k].estimate) &&
                         SameBits(a.states[k].stderror, b.states[k].stderror);
        FUZZ_CHECK(sameStates, "the states differ with threads for " + input);
    }

    // Against the reference, channel count by channel count, run by run.
    const ReplicationSettings& settings = one.outcome.settings;
    const double arrivalRate = StrToFloat(job.parameters.lambdaOfComing, ',');
    // The load is the arrival rate times the mean service time, which for a service rate becomes a
    // division: 2,00 over 1,25 gives 1.6.
    const double load =
        job.parameters.ted ? arrivalRate * StrToFloat(job.parameters.timeOfServicingEachDemand, ',')
                           : arrivalRate / StrToFloat(job.parameters.lambdaOfServicing, ',');
    const double mean = job.parameters.ted
                            ? StrToFloat(job.parameters.timeOfServicingEachDemand, ',')
                            : 1 / StrToFloat(job.parameters.lambdaOfServicing, ',');
    // The automatic warm-up is three mean service times, but no more than half of T. A rate of
    // 0,25 has a mean of 4, so T 40 gives 12, while T 10 gives 5 instead of 12.
    const double warmUp = job.warmUp ? *job.warmUp : std::min(3 * mean, total / 2.0);
    FUZZ_CHECK(Near(settings.warmUp, warmUp), "warm-up " + std::to_string(settings.warmUp) +
                                                  ", expected " + std::to_string(warmUp) + " for " +
                                                  input);
    FUZZ_CHECK(one.runs.size() == std::size_t(last - channels + 1),
               std::to_string(one.runs.size()) + " channel counts for " + input);
    for (int n = channels; n <= last; ++n) {
        const std::size_t c = std::size_t(n - channels);
        const std::string where = std::to_string(n) + " channels, " + input;
        std::vector<reference::Figures> expected;
        FUZZ_CHECK(one.runs[c].size() == std::size_t(job.replications),
                   std::to_string(one.runs[c].size()) + " runs for " + where);
        for (std::int64_t i = 0; i < job.replications; ++i) {
            reference::RunInput run;
            run.channels = std::to_string(n);
            run.time = job.parameters.totalTimeOfService;
            run.arrivalRate = job.parameters.lambdaOfComing;
            run.serviceTime = job.parameters.timeOfServicingEachDemand;
            run.serviceRate = job.parameters.lambdaOfServicing;
            run.fixedService = job.parameters.ted;
            // The seed depends on S and the run's index but not on n, so each channel count of a
            // sweep is replayed with the same seeds.
            run.seed = reference::MixedSeed(job.firstSeed, i);
            const reference::RunResult result = reference::WorkOutRun(run);
            // With no numbers by hand and no request limit, the reference can end only in "stop"
            // or "error", so this check rules out an error.
            FUZZ_CHECK(result.end == "stop",
                       "run " + std::to_string(i) + " ended " + result.end + " for " + where);
            const reference::Figures f = reference::FiguresOf(result.requests, total, warmUp);
            // Added before the skip below, so that a run without figures still reaches Summarise
            // and its counts of runs and cut runs.
            expected.push_back(f);
            const RunFigures& m = one.runs[c][std::size_t(i)];
            const std::string which =
                "run " + std::to_string(i) + " (seed " + std::to_string(run.seed) + ") of " + where;
            FUZZ_CHECK(m.cut == f.cut && m.HasFigures() == f.hasFigures,
                       "cut or figures of " + which);
            if (!f.hasFigures)
                continue;
            FUZZ_CHECK(m.arrivals == f.arrivals && m.served == f.served && m.refused == f.refused,
                       "counts " + std::to_string(m.arrivals) + " " + std::to_string(m.served) +
                           " " + std::to_string(m.refused) + ", expected " +
                           std::to_string(f.arrivals) + " " + std::to_string(f.served) + " " +
                           std::to_string(f.refused) + " in " + which);
            // The window must match exactly; only the busy time that follows is allowed a rounding
            // difference.
            FUZZ_CHECK(m.endTime == f.endTime && m.observedTime == f.observedTime,
                       "window ends at " + std::to_string(m.endTime) + ", expected " +
                           std::to_string(f.endTime) + " in " + which);
            FUZZ_CHECK(Near(m.busyTime, f.busyTime),
                       "busy time " + std::to_string(m.busyTime) + ", expected " +
                           std::to_string(f.busyTime) + " in " + which);
        }
        const reference::Summary s = reference::Summarise(expected, n, load);
        const ReplicationSummary& m = one.outcome.summaries[c];
        FUZZ_CHECK(m.channels == n && m.runs == s.runs && m.runsWithFigures == s.withFigures &&
                       m.cutRuns == s.cut,
                   "run counts of " + where);
        // The other theoretical figures follow from P. With P 0.2, an arrival rate of 2 and a load
        // of 1.6, the relative throughput is 0.8, the absolute 2 * 0.8 = 1.6 and the mean of busy
        // channels 1.6 * 0.8 = 1.28.
        FUZZ_CHECK(Near(m.theory.load, s.load) && Near(m.theory.refusalProbability, s.theoryP) &&
                       Near(m.theory.relativeThroughput, 1 - s.theoryP) &&
                       Near(m.theory.absoluteThroughput, arrivalRate * (1 - s.theoryP)) &&
                       Near(m.theory.meanBusyChannels, s.load * (1 - s.theoryP)),
                   "the theory of " + where);
        CheckRatio(m.refusalProbability, s.p, "P of " + where);
        CheckRatio(m.relativeThroughput, s.q, "Q of " + where);
        CheckRatio(m.absoluteThroughput, s.a, "A of " + where);
        CheckRatio(m.meanBusyChannels, s.k, "k of " + where);
        // The states' shares add up to 1, and with k their mean to the busy channels.
        FUZZ_CHECK(m.stateTheory.size() == std::size_t(n + 1) &&
                       m.states.size() == (s.withFigures > 0 ? std::size_t(n + 1) : 0),
                   "the states of " + where);
        // The index k is the number of busy channels, from 0 to n, hence the n + 1 entries. With
        // no figures in any run there are no shares to add up.
        if (!m.states.empty()) {
            // Within this block the name hides the outer total, which is T; here it is the sum of
            // the shares.
            double total = 0;
            double busy = 0;
            for (std::size_t k = 0; k < m.states.size(); ++k) {
                total += m.states[k].estimate;
                // Weighting each share by its k gives the mean number of busy channels: shares of
                // 0.25, 0.5 and 0.25 give 0.5 + 2 * 0.25 = 1. This ties the states to the
                // reference's k without needing reference shares.
                busy += double(k) * m.states[k].estimate;
            }
            FUZZ_CHECK(
                Near(total, 1) && Near(busy, s.k.estimate.value_or(0)),
                "the states' shares " + Text(total) + " and mean " + Text(busy) + " of " + where);
        }
        FUZZ_CHECK(m.refusalProbability.fewEvents == s.fewEvents &&
                       m.relativeThroughput.fewEvents == s.fewEvents,
                   "few events of " + where);
        FUZZ_CHECK(
            Near(m.requests.mean, s.requestsMean) && Near(m.requests.stddev, s.requestsStddev),
            "the requests' mean " + Text(m.requests.mean) + " and spread " +
                Text(m.requests.stddev) + ", expected " + Text(s.requestsMean) + " " +
                Text(s.requestsStddev) + " of " + where);
        // As in CheckRatio, an absent interval turns into an absent bound, so the reference must
        // lack it too.
        const std::optional<double> low =
            m.requests.ci95 ? std::optional(m.requests.ci95->low) : std::nullopt;
        FUZZ_CHECK(Near(low, s.requestsLow), "the requests' interval of " + where);
    }
    return 0;
}
