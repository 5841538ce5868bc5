// The CSV of replications, one line per run, shared by smo-cli and the analysis window so that
// both write the same bytes; numbers in the shortest form that reads back to the same double.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "RunFigures.h"

// Room for any text of ShortestTo.
inline constexpr std::size_t kShortestCapacity = 32;
// The shortest text with a point that reads back to exactly `value` ("0.1", "30", "1e-05");
// "null" for a value that is not finite, which neither JSON nor a spreadsheet reads.
std::size_t ShortestTo(char* out, double value);
std::string Shortest(double value);

// The captions' line, CR LF at its end as at the end of every line.
inline constexpr std::string_view kReplicationCsvHeader =
    "channels,run,seed,arrivals,served,refused,observed_time,busy_time,refusal_probability,"
    "absolute_throughput,mean_busy_channels,cut\r\n";

// Appends one line per run of one channel count: runs[j] is run firstIndex + j of the job
// whose first seed is S = firstSeed, named with its seed ReplicationSeed(S, i). A run without
// figures leaves its counts, times and rates empty; one without arrivals its refusal
// probability. Every line begins with `linePrefix` (the point of a sweep and its comma).
void AppendReplicationCsvRuns(int channels, std::int64_t firstSeed,
                              std::span<const RunFigures> runs, std::string& out,
                              std::int64_t firstIndex = 0, std::string_view linePrefix = {});
