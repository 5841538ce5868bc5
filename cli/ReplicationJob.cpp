// Replications from the command line: the warm-up's check, the job, and its output, which goes
// out once the job is done, but the CSV lines of each channel count as soon as that count is.
#include "ReplicationJob.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <span>
#include <utility>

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

// A run's error ends the job with it (exit 1).
int RunReplicationJob(const RunParameters& parameters, char separator, std::int64_t seed,
                      const ReplicationRequest& request, OutputForm form)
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

    OutBuffer out(stdout);
    ReplicationControl control;
    if (form == OutputForm::Csv) {
        // The captions only once the texts have converted and the first count is done.
        control.finished = [&, header = true](const ReplicationSummary& summary,
                                              std::span<const RunFigures> runs) mutable {
            if (std::exchange(header, false))
                WriteReplicationCsvHeader(out);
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
    ReplicationHeading heading;
    heading.seed = seed;
    heading.replications = request.replications;
    heading.precision = request.precision;
    heading.jobs = request.jobs;
    heading.separator = separator;
    heading.settings = outcome.settings;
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
            const double totalTime = StrToFloat(parameters.totalTimeOfService, separator);
            if (!(*request.warmUp < totalTime)) {
                PrintError("the warm-up " + *request.warmUpText +
                           " is not below the total time " + FloatToStr(totalTime, separator));
                return kExitRefused;
            }
        } catch (const Exception&) {
        }
    }
    return RunReplicationJob(parameters, separator, seed, request, form);
}
