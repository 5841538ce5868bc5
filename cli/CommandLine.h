// The command line of smo-cli read into what it asks for: the field texts of one run and its
// output form, or replications with their options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "OneRun.h"
#include "ReplicationJob.h"
#include "RunParameters.h"

struct CommandLine {
    RunParameters parameters;  // the fields' texts, the window's defaults where none is given
    char separator = '.';
    std::optional<std::int64_t> seed;
    std::optional<std::int64_t> maxRequests;
    std::optional<std::string> manualPath;  // "-": standard input
    OutputForm form = OutputForm::Text;
    // Asked for by --replications, or by --precision alone.
    std::optional<ReplicationRequest> replications;
    // Asked for by --channels-for; its replications are those above, if any.
    std::optional<ChannelsForRequest> channelsFor;
};

// The command line read; or, where the command ends with the options, its exit status: the
// help or the version printed (0, or 1 when they cannot be written), a usage error told on
// the error stream (2).
std::variant<CommandLine, int> ParseCommandLine(int argc, char** argv);
