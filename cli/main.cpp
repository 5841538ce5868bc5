// smo-cli: one run of the model from the command line, exactly as the start button and one
// showing of the results window do it, printed as aligned text, CSV, one JSON object or typed
// records; or replications of it with statistics beside the theory.
#include <cerrno>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <variant>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "CommandLine.h"
#include "ManualFile.h"
#include "NumberText.h"
#include "OneRun.h"
#include "ParameterCheck.h"
#include "Random.h"
#include "ReplicationJob.h"

namespace {

// A standard stream that the caller closed: the next file the program opens would take its
// number, and the output would go into that file, or the input come from it.
bool IsClosed(int descriptor) { return fcntl(descriptor, F_GETFD) == -1 && errno == EBADF; }

// The command: its options read, the numbers by hand opened, the five fields checked in the
// window's order, then the replications or the one run.
int RunCommandLine(int argc, char** argv, bool inputClosed)
{
    std::variant<CommandLine, int> parsed = ParseCommandLine(argc, argv);
    if (const int* status = std::get_if<int>(&parsed))
        return *status;
    CommandLine& line = std::get<CommandLine>(parsed);

    if (line.manualPath && *line.manualPath == "-" && inputClosed) {
        PrintError("standard input is closed: --manual - has no numbers to read");
        return kExitRefused;
    }
    std::optional<ManualFile> manual;
    if (line.manualPath) {
        try {
            manual.emplace(*line.manualPath, &line.separator);
        } catch (const ManualFileError& error) {
            PrintError(error.what());
            return kExitRefused;
        }
    }

    // With a sweep the channel field is not read: its check passes on the sweep's first count.
    if (line.replications && line.replications->job.sweep)
        line.parameters.numberOfChannel = IntToStr(line.replications->job.sweep->first);
    if (line.replications && line.replications->job.parameterSweep &&
        line.replications->job.parameterSweep->parameter == SweepParameter::Channels)
        line.parameters.numberOfChannel =
            IntToStr(static_cast<int>(line.replications->job.parameterSweep->points.front()));
    if (line.channelsFor)
        line.parameters.numberOfChannel = "1";
    if (const std::optional<std::string> refusal =
            CheckParameters(line.parameters, line.separator)) {
        PrintError(*refusal);
        return kExitRefused;
    }

    const std::int64_t seed = line.seed ? *line.seed : CalendarSeconds();
    if (line.channelsFor)
        return RunChannelsForCommand(line.parameters, line.separator, seed, *line.channelsFor,
                                     line.form);
    if (line.replications)
        return RunReplicationCommand(line.parameters, line.separator, seed, *line.replications,
                                     line.form);
    OneRunRequest run;
    run.parameters = line.parameters;
    run.separator = line.separator;
    run.seed = seed;
    run.maxRequests = line.maxRequests;
    run.manualPath = line.manualPath;
    run.manual = manual ? &*manual : nullptr;
    run.form = line.form;
    return RunOnce(run);
}

// The threads of smo-cli format rows, read lines and make runs, none of them deep: a stack of
// 1 MiB each instead of the system's 8 keeps them from taking up a small address space
// (ulimit -v) that the table needs.
void UseSmallThreadStacks()
{
    constexpr std::size_t kThreadStackBytes = std::size_t{1} << 20;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return;
    if (pthread_attr_setstacksize(&attributes, kThreadStackBytes) == 0)
        pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
}

}  // namespace

int main(int argc, char** argv)
{
    UseSmallThreadStacks();
    // Before anything opens a file, which would take the number of a closed stream.
    const bool inputClosed = IsClosed(STDIN_FILENO);
    if (IsClosed(STDOUT_FILENO)) {
        PrintError("standard output is closed: the results have nowhere to go");
        return kExitRefused;
    }
    try {
        return RunCommandLine(argc, argv, inputClosed);
    } catch (const std::exception& error) {
        // Out of memory and the like: told on the error stream, never taken for success.
        std::fprintf(stderr, "smo-cli: %s\n", error.what());
        return kExitRunError;
    }
}
