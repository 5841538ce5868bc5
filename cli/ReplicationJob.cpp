// Replications from the command line: the warm-up's check, the job, and its output, which goes
// out once the job is done, but the CSV lines of each channel count as soon as that count is.
#include "ReplicationJob.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <span>
#include <utility>

#include "ChannelsForOutput.h"
#include "Errors.h"
#include "NumberText.h"
#include "Output.h"
#include "ReplicationOutput.h"

// A number of the options of replications, in the C locale's form ("0.5", "6", "1e-3"); the
// whole text, and finite.
std::optional<double> OptionNumber(const std::string& text)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    if (end != begin + text.size() || errno == ERANGE || !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {

// The job as the request asks for it.
ReplicationJob JobOf(const RunParameters& parameters, char separator, std::int64_t seed,
                     const ReplicationRequest& request)
{
    ReplicationJob job;
    job.parameters = parameters;
    job.decimalSeparator = separator;
    job.firstSeed = seed;
    job.replications = request.replications;
    job.jobs = request.jobs;
    job.sweep = request.sweep;
    job.warmUp = request.warmUp;
    job.precision = request.precision;
    job.transient = request.transient;
    job.parameterSweep = request.parameterSweep;
    job.serviceLaw = request.serviceLaw;
    return job;
}

// What the text and JSON forms tell of the job besides its results.
ReplicationHeading HeadingOf(std::int64_t seed, const ReplicationRequest& request, char separator,
                             const ReplicationOutcome& outcome)
{
    ReplicationHeading heading;
    heading.seed = seed;
    heading.replications = request.replications;
    heading.precision = request.precision;
    heading.jobs = request.jobs;
    heading.separator = separator;
    heading.settings = outcome.settings;
    heading.sweep = request.parameterSweep;
    heading.law = request.serviceLaw;
    heading.stateTable = request.parameterSweep || request.serviceLaw;
    return heading;
}

// A run's error ends the job with it (exit 1).
int RunReplicationJob(const RunParameters& parameters, char separator, std::int64_t seed,
                      const ReplicationRequest& request, OutputForm form)
{
    const ReplicationJob job = JobOf(parameters, separator, seed, request);
    const std::optional<SweepParameter> swept =
        job.parameterSweep && job.parameterSweep->parameter != SweepParameter::Channels
            ? std::optional<SweepParameter>(job.parameterSweep->parameter)
            : std::nullopt;

    OutBuffer out(stdout);
    ReplicationControl control;
    if (form == OutputForm::Csv) {
        // The captions only once the texts have converted and the first count is done.
        control.finished = [&, header = true](const ReplicationSummary& summary,
                                              std::span<const RunFigures> runs) mutable {
            if (std::exchange(header, false)) {
                if (swept)
                    WriteReplicationCsvHeader(*swept, out);
                else
                    WriteReplicationCsvHeader(out);
            }
            if (swept && summary.sweptValue)
                WriteReplicationCsvRuns(*summary.sweptValue, summary.channels, job.firstSeed, runs,
                                        out);
            else
                WriteReplicationCsvRuns(summary.channels, job.firstSeed, runs, out);
        };
    }
    ReplicationOutcome outcome;
    try {
        outcome = RunReplications(job, control);
    } catch (const Exception& error) {
        PrintError(ErrorBoxText(error.Message()));
        return kExitRunError;
    }
    const ReplicationHeading heading = HeadingOf(seed, request, separator, outcome);
    if (form == OutputForm::Json)
        WriteReplicationJson(heading, outcome.summaries, out);
    else if (form == OutputForm::Text)
        WriteReplicationText(heading, outcome.summaries, out);
    out.Flush();
    if (!out.Ok()) {
        PrintError("the output could not be written");
        return kExitRunError;
    }
    return kExitOk;
}

}  // namespace

int RunReplicationCommand(const RunParameters& parameters, char separator, std::int64_t seed,
                          ReplicationRequest request, OutputForm form)
{
    if (request.warmUpText && *request.warmUpText != "auto") {
        request.warmUp = OptionNumber(*request.warmUpText);
        // W < T once T converts; a T that does not convert ends the job with its error.
        try {
            // Below the shortest total time of a sweep of it.
            const bool timeSwept =
                request.parameterSweep && request.parameterSweep->parameter == SweepParameter::Time;
            const double totalTime =
                timeSwept ? SweptValueAsRead(SweepParameter::Time,
                                             request.parameterSweep->points.front(), separator)
                          : StrToFloat(parameters.totalTimeOfService, separator);
            if (!(*request.warmUp < totalTime)) {
                PrintError("the warm-up " + *request.warmUpText + " is not below the total time " +
                           FloatToStr(totalTime, separator));
                return kExitRefused;
            }
        } catch (const Exception&) {
        }
    }
    return RunReplicationJob(parameters, separator, seed, request, form);
}

namespace {

// The figure of a target as the runs estimate it, with its interval; k / N from k.
std::pair<std::optional<double>, std::optional<ConfidenceInterval>> Estimated(
    const ReplicationSummary& summary, Metric metric)
{
    auto of = [](const RatioStatistics& statistics) {
        return std::make_pair(statistics.estimate, statistics.ci95);
    };
    switch (metric) {
    case Metric::RefusalProbability: return of(summary.refusalProbability);
    case Metric::RelativeThroughput: return of(summary.relativeThroughput);
    case Metric::AbsoluteThroughput: return of(summary.absoluteThroughput);
    case Metric::MeanBusyChannels: return of(summary.meanBusyChannels);
    case Metric::LoadPerChannel: break;
    }
    auto [estimate, interval] = of(summary.meanBusyChannels);
    const double n = summary.channels;
    if (estimate)
        *estimate /= n;
    if (interval)
        interval = ConfidenceInterval{interval->low / n, interval->high / n};
    return {estimate, interval};
}

// Whether the interval of the target's figure holds the theory at every count simulated.
bool SimulationAgrees(const std::vector<ReplicationSummary>& summaries, Metric metric)
{
    for (const ReplicationSummary& summary : summaries) {
        const double theory = MetricOf(summary.theory, summary.channels, metric);
        const auto interval = Estimated(summary, metric).second;
        if (!interval || !(interval->low <= theory && theory <= interval->high))
            return false;
    }
    return true;
}

std::string NumberJson(double value)
{
    char text[kShortestCapacity];
    return std::string(text, ShortestTo(text, value));
}

}  // namespace

int RunChannelsForCommand(const RunParameters& parameters, char separator, std::int64_t seed,
                          const ChannelsForRequest& request, OutputForm form)
{
    ReplicationSettings settings;
    try {
        settings = ConvertReplicationSettings(parameters, separator);
    } catch (const Exception& error) {
        PrintError(ErrorBoxText(error.Message()));
        return kExitRunError;
    }
    LossSystem system;
    system.arrivalRate = settings.arrivalRate;
    system.fixedService = settings.fixedService;
    system.serviceRate = settings.serviceRate;
    system.serviceTime = settings.serviceTime;
    if (request.serviceLaw && request.serviceLaw->kind == ServiceLawKind::Uniform) {
        // The uniform law brings its own mean; the formula sees nothing else of it.
        system.fixedService = true;
        system.serviceTime = ServiceMean(*request.serviceLaw, 0);
    }
    const ChannelsAnswer answer = ChannelsNeeded(system, request.target);

    // The job at N - 1 and N, where there is an answer and replications are asked for.
    std::optional<ReplicationOutcome> outcome;
    std::optional<ReplicationRequest> replications = request.replications;
    if (replications && answer.channels) {
        Sweep counts;
        counts.parameter = SweepParameter::Channels;
        counts.from = std::max(1, *answer.channels - 1);
        counts.to = *answer.channels;
        for (int n = static_cast<int>(counts.from); n <= *answer.channels; ++n)
            counts.points.push_back(n);
        replications->parameterSweep = counts;
        replications->serviceLaw = request.serviceLaw;
        if (replications->warmUpText && *replications->warmUpText != "auto") {
            replications->warmUp = OptionNumber(*replications->warmUpText);
            if (!(*replications->warmUp < settings.totalTime)) {
                PrintError("the warm-up " + *replications->warmUpText +
                           " is not below the total time " +
                           FloatToStr(settings.totalTime, separator));
                return kExitRefused;
            }
        }
        RunParameters texts = parameters;
        texts.numberOfChannel = IntToStr(*answer.channels);
        try {
            outcome = RunReplications(JobOf(texts, separator, seed, *replications));
        } catch (const Exception& error) {
            PrintError(ErrorBoxText(error.Message()));
            return kExitRunError;
        }
    }

    OutBuffer out(stdout);
    if (form == OutputForm::Json) {
        std::string simulation = "null";
        if (outcome) {
            ReplicationHeading heading = HeadingOf(seed, *replications, separator, *outcome);
            heading.sweep.reset();
            simulation =
                "{\"seed\":" + std::to_string(seed) +
                ",\"replications\":" + std::to_string(replications->replications) +
                ",\"warm_up\":" + NumberJson(outcome->settings.warmUp) + ",\"agrees\":" +
                (SimulationAgrees(outcome->summaries, request.target.metric) ? "true" : "false") +
                ",\"results\":" + ReplicationResultsJson(heading, outcome->summaries) + "}";
        }
        WriteChannelsForJson(request.target, system, answer, simulation, out);
    } else {
        WriteChannelsForText(request.target, system, answer, separator, out);
        if (outcome) {
            ReplicationHeading heading = HeadingOf(seed, *replications, separator, *outcome);
            heading.sweep.reset();
            heading.stateTable = false;
            out.Append(outcome->summaries.size() > 1 ? "\nМоделирование при N − 1 и N\n"
                                                     : "\nМоделирование при N\n");
            WriteReplicationText(heading, outcome->summaries, out);
            out.Append("\n");
            const std::string symbol(MetricSymbol(request.target.metric));
            for (const ReplicationSummary& summary : outcome->summaries) {
                const auto [estimate, interval] = Estimated(summary, request.target.metric);
                out.Append(
                    "N = " + IntToStr(summary.channels) + ": " + symbol + " = " +
                    (estimate ? FormatFloat(*estimate, separator) : "—") + " " +
                    (interval ? "[" + FormatFloat(interval->low, separator) + "; " +
                                    FormatFloat(interval->high, separator) + "]"
                              : "—") +
                    ", теория " +
                    FormatFloat(MetricOf(summary.theory, summary.channels, request.target.metric),
                                separator) +
                    "\n");
            }
            out.Append(SimulationAgrees(outcome->summaries, request.target.metric)
                           ? "Моделирование согласуется с теорией: интервалы содержат её\n"
                           : "Моделирование не согласуется с теорией: интервал не содержит её\n");
        }
    }
    out.Flush();
    if (!out.Ok()) {
        PrintError("the output could not be written");
        return kExitRunError;
    }
    return kExitOk;
}
