// What smo-cli prints of replications: a table in Russian with the theory beside the
// simulation, one CSV line per run, or one JSON object; numbers for scripts in the shortest
// form that reads back to the same double.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Output.h"
#include "ReplicationCsv.h"
#include "Replications.h"

// What the output tells of the job besides its summaries.
struct ReplicationHeading {
    std::int64_t seed = 0;            // S
    std::int64_t replications = 0;    // K, the most runs with a precision
    std::optional<double> precision;  // H
    int jobs = 0;                     // J as asked
    char separator = ',';             // of the text form
    ReplicationSettings settings;     // with the warm-up used (of the first point of a sweep)
    // --sweep of a parameter (named in every result), with its range for the text form.
    std::optional<Sweep> sweep;
    std::optional<ServiceLaw> law;  // --service-law
    bool stateTable = false;        // the text form's table of the states in every block
};

// The CSV captions' line (CR LF at its end, as every CSV line of smo-cli).
void WriteReplicationCsvHeader(OutBuffer& out);
// One line per run used of one channel count, run i named with its seed; a run without
// figures leaves its counts and rates empty. The lines are the model's (ReplicationCsv.h),
// which the analysis window saves too.
void WriteReplicationCsvRuns(int channels, std::int64_t firstSeed, std::span<const RunFigures> runs,
                             OutBuffer& out);
// With a sweep of a parameter other than the channels: its name first (arrival_rate, ...),
// then the captions; each line of runs begins with the point's value.
void WriteReplicationCsvHeader(SweepParameter parameter, OutBuffer& out);
void WriteReplicationCsvRuns(double sweptValue, int channels, std::int64_t firstSeed,
                             std::span<const RunFigures> runs, OutBuffer& out);

// The results array of the JSON form alone, as one JSON text (for --channels-for).
std::string ReplicationResultsJson(const ReplicationHeading& heading,
                                   const std::vector<ReplicationSummary>& summaries);

// The job in a few lines with the warm-up, then a block per channel count: the steady-state
// theory beside each estimate, its standard error and 95 % interval, the requests per run, the
// runs used, with figures and cut, and the transient where it was asked for.
void WriteReplicationText(const ReplicationHeading& heading,
                          const std::vector<ReplicationSummary>& summaries, OutBuffer& out);

// One JSON object: seed, replications, precision, warm_up, jobs, arrival_rate, service, time,
// and a result per channel count with its runs, theory, simulation and transient.
void WriteReplicationJson(const ReplicationHeading& heading,
                          const std::vector<ReplicationSummary>& summaries, OutBuffer& out);
