// Replications as smo-cli runs them: what the command line asks for, the job and its output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ChannelsNeeded.h"
#include "OneRun.h"
#include "Replications.h"
#include "RunParameters.h"

// Replications as the command line asks for them.
struct ReplicationRequest {
    // K, J, the sweeps, W (absent: automatic), H, the transient and the law; the texts, the
    // separator and the seed are the command's.
    ReplicationJob job;
    std::optional<std::string> warmUpText;  // W as given, for the message that refuses it
};

// The channel count needed for a target (--channels-for), by the formula; with replications
// (K > 0) also simulated at N - 1 and N.
struct ChannelsForRequest {
    ChannelTarget target;
    std::optional<ServiceLaw> serviceLaw;
    std::optional<ReplicationRequest> replications;
};

// The warm-up checked against the total time, then the job in the form asked for (text, CSV
// or JSON); gives the exit status.
int RunReplicationCommand(const RunParameters& parameters, char separator, std::int64_t seed,
                          const ReplicationRequest& request, OutputForm form);

// The answer by the formula, then, with replications, the job at N - 1 and N; text or JSON.
int RunChannelsForCommand(const RunParameters& parameters, char separator, std::int64_t seed,
                          const ChannelsForRequest& request, OutputForm form);
