// Replications from the command line: the warm-up's check, the job, and its output, which goes
// out once the job is done, but the CSV lines of each channel count as soon as that count is.
#include "ReplicationJob.h"

#include <algorithm>
#include <span>
#include <utility>

#include "ChannelsForOutput.h"
#include "Errors.h"
#include "NumberText.h"
#include "Output.h"
#include "ReplicationOutput.h"

namespace {

// The job as the request asks for it, of the command's texts and seed.
ReplicationJob JobOf(const RunParameters& parameters, char separator, std::int64_t seed,
                     const ReplicationRequest& request)
{
    ReplicationJob job = request.job;
    job.parameters = parameters;
    job.decimalSeparator = separator;
    job.firstSeed = seed;
    return job;
}

// A fixed warm-up W must be below the total time T; refused (told here) where it is not.
bool WarmUpBelowTime(const ReplicationRequest& request, double totalTime, char separator)
{
    if (!request.job.warmUp || *request.job.warmUp < totalTime)
        return true;
    PrintError("the warm-up " + *request.warmUpText + " is not below the total time " +
               FloatToStr(totalTime, separator));
    return false;
}

// The job run; a run's error ends it and is told (false).
bool RunJob(const ReplicationJob& job, ReplicationControl& control, ReplicationOutcome& outcome)
{
    try {
        outcome = RunReplications(job, control);
        return true;
    } catch (const Exception& error) {
        PrintError(ErrorBoxText(error.Message()));
        return false;
    }
}

}  // namespace

int RunReplicationCommand(const RunParameters& parameters, char separator, std::int64_t seed,
                          const ReplicationRequest& request, OutputForm form)
{
    const ReplicationJob job = JobOf(parameters, separator, seed, request);
    const std::optional<SweepParameter> swept =
        job.parameterSweep ? std::optional<SweepParameter>(job.parameterSweep->parameter)
                           : std::nullopt;
    // W < T once T converts (the shortest T of a sweep of it); a T that does not convert ends
    // the job with its error.
    if (job.warmUp) {
        try {
            const double totalTime =
                swept == SweepParameter::Time
                    ? SweptValueAsRead(SweepParameter::Time, job.parameterSweep->points.front(),
                                       separator)
                    : StrToFloat(parameters.totalTimeOfService, separator);
            if (!WarmUpBelowTime(request, totalTime, separator))
                return kExitRefused;
        } catch (const Exception&) {
        }
    }

    OutBuffer out(stdout);
    ReplicationControl control;
    if (form == OutputForm::Csv) {
        // The captions only once the texts have converted and the first count is done; a sweep
        // of the channels names its points by the channels alone.
        const bool perPoint = swept && *swept != SweepParameter::Channels;
        control.finished = [&, perPoint, header = true](const ReplicationSummary& summary,
                                                        std::span<const RunFigures> runs) mutable {
            if (std::exchange(header, false))
                WriteReplicationCsvHeader(perPoint ? swept : std::nullopt, out);
            WriteReplicationCsvRuns(perPoint ? summary.sweptValue : std::nullopt, summary.channels,
                                    job.firstSeed, runs, out);
        };
    }
    ReplicationOutcome outcome;
    if (!RunJob(job, control, outcome))
        return kExitRunError;
    const ReplicationHeading heading{job, outcome.settings, job.parameterSweep || job.serviceLaw};
    if (form == OutputForm::Json)
        WriteReplicationJson(heading, outcome.summaries, out);
    else if (form == OutputForm::Text)
        WriteReplicationText(heading, outcome.summaries, out);
    return Sent(out);
}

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
    const LossSystem system = SystemUnderLaw({1, settings.arrivalRate, settings.fixedService,
                                              settings.serviceRate, settings.serviceTime},
                                             request.serviceLaw);
    const ChannelsAnswer answer = ChannelsNeeded(system, request.target);

    // The job at N - 1 and N, where there is an answer and replications are asked for.
    std::optional<ChannelsForSimulation> simulation;
    if (request.replications && answer.channels) {
        if (!WarmUpBelowTime(*request.replications, settings.totalTime, separator))
            return kExitRefused;
        RunParameters texts = parameters;
        texts.numberOfChannel = IntToStr(*answer.channels);
        ReplicationJob job = JobOf(texts, separator, seed, *request.replications);
        job.sweep = ChannelRange{std::max(1, *answer.channels - 1), *answer.channels};
        job.serviceLaw = request.serviceLaw;
        ReplicationControl control;
        ReplicationOutcome outcome;
        if (!RunJob(job, control, outcome))
            return kExitRunError;
        simulation = ChannelsForSimulation{{job, outcome.settings}, std::move(outcome.summaries)};
    }

    OutBuffer out(stdout);
    if (form == OutputForm::Json) {
        WriteChannelsForJson(request.target, system, answer, simulation ? &*simulation : nullptr,
                             out);
    } else {
        WriteChannelsForText(request.target, system, answer, simulation ? &*simulation : nullptr,
                             separator, out);
    }
    return Sent(out);
}
