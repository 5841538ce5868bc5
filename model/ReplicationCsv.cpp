// The replications' CSV lines. Numbers come from std::to_chars, whose shortest form is exact.
#include "ReplicationCsv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "Replications.h"

namespace {

// Turns runs into CSV text by appending to a string the caller owns, so earlier contents stay.
// AppendReplicationCsvRuns builds the start common to its lines once, then adds each run's fields
// through PutInteger and PutShortest. ShortestTo alone turns a double into text, so Shortest and
// the CSV agree.
constexpr std::string_view kCsvLineEnd = "\r\n";

void PutInteger(std::int64_t value, std::string& out)
{
    // A 64-bit integer takes at most 20 characters with its sign, so the conversion cannot run out
    // of room.
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

void PutShortest(double value, std::string& out)
{
    char text[kShortestCapacity];
    out.append(text, ShortestTo(text, value));
}

}  // namespace

// `out` needs room for kShortestCapacity characters; no terminating zero is written, so only the
// returned length marks the end.
std::size_t ShortestTo(char* out, double value)
{
    if (!std::isfinite(value)) {
        constexpr std::string_view null = "null";
        std::copy(null.begin(), null.end(), out);
        return null.size();
    }
    return static_cast<std::size_t>(std::to_chars(out, out + kShortestCapacity, value).ptr - out);
}

std::string Shortest(double value)
{
    char text[kShortestCapacity];
    return std::string(text, ShortestTo(text, value));
}

void AppendReplicationCsvRuns(int channels, std::int64_t firstSeed,
                              std::span<const RunFigures> runs, std::string& out,
                              std::int64_t firstIndex, std::string_view linePrefix)
{
    std::string lineStart(linePrefix);
    PutInteger(channels, lineStart);
    lineStart += ',';
    for (std::size_t j = 0; j < runs.size(); ++j) {
        const RunFigures& run = runs[j];
        // The seed follows the index in the whole job, not in this span: with firstIndex 100, j =
        // 3 is run 103.
        const std::int64_t index = firstIndex + static_cast<std::int64_t>(j);
        out += lineStart;
        PutInteger(index, out);
        out += ',';
        PutInteger(ReplicationSeed(firstSeed, index), out);
        if (run.HasFigures()) {
            for (const std::int64_t count : {run.arrivals, run.served, run.refused}) {
                out += ',';
                PutInteger(count, out);
            }
            out += ',';
            PutShortest(run.observedTime, out);
            out += ',';
            PutShortest(run.busyTime, out);
            for (const std::optional<double>& figure :
                 {run.RefusalProbability(), run.AbsoluteThroughput(), run.MeanBusyChannels()}) {
                out += ',';
                // A missing figure still has its comma, which keeps later columns in place.
                if (figure)
                    PutShortest(*figure, out);
            }
        } else {
            // Eight empty fields: three counts, two times, three rates. A column added above needs
            // its comma here too.
            out += ",,,,,,,,";
        }
        out += ',';
        out += run.cut ? '1' : '0';
        out += kCsvLineEnd;
    }
}
