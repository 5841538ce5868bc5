// What smo-cli prints for a channel target (`--channels-for 'P<=0.2'`) by the formula: the
// channel count needed and the steady-state figures at N and N - 1, as a table in Russian or
// as one JSON object; with replications, their check of the answer.
#pragma once

#include <vector>

#include "ChannelsNeeded.h"
#include "Output.h"
#include "ReplicationOutput.h"

// The job at N - 1 and N that checks the answer by simulation.
struct ChannelsForSimulation {
    ReplicationHeading heading;  // of the job, without its sweep of the two counts
    std::vector<ReplicationSummary> summaries;
};

// The target, the system's rates and load, the answer (or why there is none in Russian),
// and the five figures at N - 1 and N side by side; with no answer, at 1 channel when the
// figure moves away from the target, else at 100. With replications then the job's text, the
// target's figure as the runs estimate it at each count beside the theory, and whether every
// interval holds the theory.
void WriteChannelsForText(const ChannelTarget& target, const LossSystem& system,
                          const ChannelsAnswer& answer, const ChannelsForSimulation* simulation,
                          char separator, OutBuffer& out);

// {"target": "P<=0.2", "arrival_rate": 1.5, "service": {"fixed": false, "rate": 0.5},
//  "load": 3, "channels": 5, "theory": {...}, "theory_below": {...} or null,
//  "reason": null, "simulation": null}; each theory has load, refusal_probability,
// relative_throughput, absolute_throughput, mean_busy_channels and load_per_channel. With no
// answer "channels", "theory" and "theory_below" are null and "reason" tells why (in English).
// Last, "simulation": null without replications, else the job's seed, replications, warm_up,
// whether it "agrees" with the theory, and its results.
void WriteChannelsForJson(const ChannelTarget& target, const LossSystem& system,
                          const ChannelsAnswer& answer, const ChannelsForSimulation* simulation,
                          OutBuffer& out);
