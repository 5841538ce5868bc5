// What smo-cli prints of replications: a table in Russian with the theory beside the
// simulation, one CSV line per run, or one JSON object; numbers for scripts in the shortest
// form that reads back to the same double.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Output.h"
#include "Replications.h"

// What the output tells of the job besides its summaries.
struct ReplicationHeading {
    std::int64_t seed = 0;          // S
    std::int64_t replications = 0;  // K
    int jobs = 0;                   // J as asked
    char separator = ',';           // of the text form
    ReplicationSettings settings;
};

// Room for any text of ShortestTo.
inline constexpr std::size_t kShortestCapacity = 32;
// The shortest text with a point that reads back to exactly `value` ("0.1", "30", "1e-05");
// "null" for a value that is not finite, which neither JSON nor a spreadsheet reads.
std::size_t ShortestTo(char* out, double value);
std::string Shortest(double value);

// The CSV captions' line (CR LF at its end, as every CSV line of smo-cli).
void WriteReplicationCsvHeader(OutBuffer& out);
// One line per run of one channel count, run i seeded with firstSeed + i; a run without
// figures leaves its refusal probability, throughput and busy channels empty.
void WriteReplicationCsvRuns(int channels, std::int64_t firstSeed,
                             std::span<const RunFigures> runs, OutBuffer& out);

// The job in a few lines, then a block per channel count: the theory, the mean, the standard
// deviation and the 95 % interval of each figure, and the runs that were cut.
void WriteReplicationText(const ReplicationHeading& heading,
                          const std::vector<ReplicationSummary>& summaries, OutBuffer& out);

// One JSON object: seed, replications, jobs, arrival_rate, service, time, and a result per
// channel count with its theory, its simulation statistics and cut_runs.
void WriteReplicationJson(const ReplicationHeading& heading,
                          const std::vector<ReplicationSummary>& summaries, OutBuffer& out);
