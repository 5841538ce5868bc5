// What smo-cli prints of replications: a table in Russian with the theory beside the
// simulation, one CSV line per run, or one JSON object; numbers for scripts in the shortest
// form that reads back to the same double.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "LossTheory.h"
#include "Output.h"
#include "ReplicationCsv.h"
#include "Replications.h"

class JsonWriter;

// What the output tells of the job besides its summaries: the job as asked (its --sweep of a
// parameter named in every result, the separator that of the text form).
struct ReplicationHeading {
    ReplicationJob job;
    ReplicationSettings settings;  // with the warm-up used (of the first point of a sweep)
    bool stateTable = false;       // the text form's table of the states in every block
};

// A metric's caption in the text tables ("Вероятность отказа", ..., "Загрузка канала").
std::string_view MetricCaption(Metric metric);

// The text form's numbers: the exercise's four decimals with the separator, an interval as
// "[low; high]"; "—" for what is absent.
std::string DecimalsText(const std::optional<double>& value, char separator);
std::string IntervalText(const std::optional<ConfidenceInterval>& interval, char separator);
// Lines of cells in columns two blanks apart, under the widest cell of each column in
// characters: the first column to the left, the others to the right.
void WriteAligned(const std::vector<std::vector<std::string>>& lines, OutBuffer& out);

// The CSV captions' line (CR LF at its end, as every CSV line of smo-cli); with a sweep of a
// parameter other than the channels, its name first (arrival_rate, ...).
void WriteReplicationCsvHeader(std::optional<SweepParameter> swept, OutBuffer& out);
// One line per run used of one channel count, run i named with its seed; a run without
// figures leaves its counts and rates empty. The lines are the model's (ReplicationCsv.h),
// which the analysis window saves too; with the value of a point of a sweep, each begins
// with it.
void WriteReplicationCsvRuns(std::optional<double> sweptValue, int channels, std::int64_t firstSeed,
                             std::span<const RunFigures> runs, OutBuffer& out);

// The results array of the JSON form alone (for --channels-for).
void PutReplicationResults(JsonWriter& writer, const ReplicationHeading& heading,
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
