// What smo-cli prints for a channel target (`--channels-for 'P<=0.2'`) by the formula: the
// channel count needed and the steady-state figures at N and N - 1, as a table in Russian or
// as one JSON object.
#pragma once

#include <string>

#include "ChannelsNeeded.h"
#include "Output.h"

// The target, the system's rates and load, the answer (or why there is none in Russian),
// and the five figures at N - 1 and N side by side; with no answer, at 1 channel when the
// figure moves away from the target, else at 100.
void WriteChannelsForText(const ChannelTarget& target, const LossSystem& system,
                          const ChannelsAnswer& answer, char separator, OutBuffer& out);

// {"target": "P<=0.2", "arrival_rate": 1.5, "service": {"fixed": false, "rate": 0.5},
//  "load": 3, "channels": 5, "theory": {...}, "theory_below": {...} or null,
//  "reason": null}; each theory has load, refusal_probability, relative_throughput,
// absolute_throughput, mean_busy_channels and load_per_channel. With no answer "channels",
// "theory" and "theory_below" are null and "reason" tells why (in English).
void WriteChannelsForJson(const ChannelTarget& target, const LossSystem& system,
                          const ChannelsAnswer& answer, OutBuffer& out);
// The same with a last key "simulation" of the given JSON text (smo-cli's "null" without
// replications).
void WriteChannelsForJson(const ChannelTarget& target, const LossSystem& system,
                          const ChannelsAnswer& answer, const std::string& simulation,
                          OutBuffer& out);
