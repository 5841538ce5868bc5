// The replications' CSV lines. Numbers come from std::to_chars, whose shortest form is exact.
#include "ReplicationCsv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

constexpr std::string_view kCsvLineEnd = "\r\n";

void PutInteger(std::int64_t value, std::string& out)
{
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
                              std::span<const RunFigures> runs, std::string& out)
{
    std::string channelsText;
    PutInteger(channels, channelsText);
    channelsText += ',';
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const RunFigures& run = runs[i];
        out += channelsText;
        PutInteger(firstSeed + static_cast<std::int64_t>(i), out);
        out += ',';
        PutInteger(run.served, out);
        out += ',';
        PutInteger(run.refused, out);
        out += ',';
        PutShortest(run.observedTime, out);
        for (const std::optional<double>& figure :
             {run.RefusalProbability(), run.AbsoluteThroughput(), run.MeanBusyChannels()}) {
            out += ',';
            if (figure)
                PutShortest(*figure, out);
        }
        out += ',';
        out += run.cut ? '1' : '0';
        out += kCsvLineEnd;
    }
}
