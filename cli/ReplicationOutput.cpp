// The three forms of replications' output. Numbers for scripts come from std::to_chars, whose
// shortest form is exact: RapidJSON's own Double (Grisu2) gives a digit more for about one
// double in two thousand, so the JSON numbers are written raw.
#include "ReplicationOutput.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include <rapidjson/writer.h>

#include "NumberText.h"

namespace {

constexpr std::string_view kLineEnd = "\n";
constexpr std::string_view kCsvLineEnd = "\r\n";
constexpr std::string_view kColumnGap = "  ";
constexpr std::string_view kNone = "—";

constexpr std::string_view kCsvHeader =
    "channels,seed,served,refused,observed_time,refusal_probability,absolute_throughput,"
    "mean_busy_channels,cut";

std::string Int64Text(std::int64_t value)
{
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

void PutShortest(double value, OutBuffer& out)
{
    char text[kShortestCapacity];
    out.Append(std::string_view(text, ShortestTo(text, value)));
}

// The text form's numbers: the exercise's four decimals, with the separator.
std::string Decimals(const std::optional<double>& value, char separator)
{
    return value ? FormatFloat(*value, separator) : std::string(kNone);
}

std::string Interval(const std::optional<ConfidenceInterval>& interval, char separator)
{
    if (!interval)
        return std::string(kNone);
    // Appended piece by piece: GCC 12 warns falsely of "text" + std::string&& (-Wrestrict).
    std::string text = "[";
    text += FormatFloat(interval->low, separator);
    text += "; ";
    text += FormatFloat(interval->high, separator);
    text += "]";
    return text;
}

void PutSpaces(std::size_t count, OutBuffer& out)
{
    for (std::size_t i = 0; i < count; ++i)
        out.Put(' ');
}

// Lines of cells: the first column to the left, the others to the right, under their widths.
void WriteAligned(const std::vector<std::vector<std::string>>& lines, OutBuffer& out)
{
    std::vector<std::size_t> widths;
    for (const auto& line : lines) {
        widths.resize(std::max(widths.size(), line.size()));
        for (std::size_t c = 0; c < line.size(); ++c)
            widths[c] = std::max(widths[c], CharacterCount(line[c]));
    }
    for (const auto& line : lines) {
        for (std::size_t c = 0; c < line.size(); ++c) {
            const std::size_t pad = widths[c] - CharacterCount(line[c]);
            if (c > 0) {
                out.Append(kColumnGap);
                PutSpaces(pad, out);
            }
            out.Append(line[c]);
            if (c == 0 && line.size() > 1)
                PutSpaces(pad, out);
        }
        out.Append(kLineEnd);
    }
}

template <typename Writer>
void PutKey(Writer& writer, std::string_view key)
{
    writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
}

template <typename Writer>
void PutNumber(Writer& writer, double value)
{
    char text[kShortestCapacity];
    const std::size_t size = ShortestTo(text, value);
    writer.RawValue(text, size, std::isfinite(value) ? rapidjson::kNumberType : rapidjson::kNullType);
}

template <typename Writer>
void PutNumber(Writer& writer, const std::optional<double>& value)
{
    if (value)
        PutNumber(writer, *value);
    else
        writer.Null();
}

template <typename Writer>
void PutStatistics(Writer& writer, std::string_view key, const SampleStatistics& statistics)
{
    PutKey(writer, key);
    writer.StartObject();
    PutKey(writer, "mean");
    PutNumber(writer, statistics.mean);
    PutKey(writer, "stddev");
    PutNumber(writer, statistics.stddev);
    PutKey(writer, "ci95");
    if (statistics.ci95) {
        writer.StartArray();
        PutNumber(writer, statistics.ci95->low);
        PutNumber(writer, statistics.ci95->high);
        writer.EndArray();
    } else {
        writer.Null();
    }
    writer.EndObject();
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

void WriteReplicationCsvHeader(OutBuffer& out)
{
    out.Append(kCsvHeader);
    out.Append(kCsvLineEnd);
}

void WriteReplicationCsvRuns(int channels, std::int64_t firstSeed,
                             std::span<const RunFigures> runs, OutBuffer& out)
{
    const std::string channelsText = Int64Text(channels) + ",";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const RunFigures& run = runs[i];
        out.Append(channelsText);
        out.Append(Int64Text(firstSeed + static_cast<std::int64_t>(i)));
        out.Put(',');
        out.Append(Int64Text(run.served));
        out.Put(',');
        out.Append(Int64Text(run.refused));
        out.Put(',');
        PutShortest(run.observedTime, out);
        for (const std::optional<double>& figure :
             {run.RefusalProbability(), run.AbsoluteThroughput(), run.MeanBusyChannels()}) {
            out.Put(',');
            if (figure)
                PutShortest(*figure, out);
        }
        out.Put(',');
        out.Put(run.cut ? '1' : '0');
        out.Append(kCsvLineEnd);
    }
}

void WriteReplicationText(const ReplicationHeading& heading,
                          const std::vector<ReplicationSummary>& summaries, OutBuffer& out)
{
    const char separator = heading.separator;
    const ReplicationSettings& settings = heading.settings;
    out.Append("Прогонов: " + Int64Text(heading.replications) + " (зёрна от " +
               Int64Text(heading.seed) + " до " +
               Int64Text(heading.seed + heading.replications - 1) + ")\n");
    out.Append("Общее время обслуживания: " + FloatToStr(settings.totalTime, separator) + "\n");
    out.Append("Интенсивность входящего потока: " + FloatToStr(settings.arrivalRate, separator) +
               "\n");
    if (settings.fixedService)
        out.Append("Время обслуживания заявки: " + FloatToStr(settings.serviceTime, separator) +
                   "\n");
    else
        out.Append("Интенсивность обслуживания: " + FloatToStr(settings.serviceRate, separator) +
                   "\n");
    out.Append("Нагрузка, Эрл: " + FloatToStr(settings.load, separator) + "\n");

    for (const ReplicationSummary& summary : summaries) {
        out.Append(kLineEnd);
        out.Append("Количество каналов: " + Int64Text(summary.channels) + "\n");
        const TheoryFigures& theory = summary.theory;
        auto line = [&](std::string caption, std::optional<double> expected,
                        const SampleStatistics& statistics) {
            return std::vector<std::string>{std::move(caption), Decimals(expected, separator),
                                            Decimals(statistics.mean, separator),
                                            Decimals(statistics.stddev, separator),
                                            Interval(statistics.ci95, separator)};
        };
        WriteAligned(
            {
                {"Показатель", "Теория", "Среднее", "Ст. откл.", "Интервал 95 %"},
                line("Вероятность отказа", theory.refusalProbability,
                     summary.refusalProbability),
                line("Относительная пропускная способность", theory.relativeThroughput,
                     summary.relativeThroughput),
                line("Абсолютная пропускная способность", theory.absoluteThroughput,
                     summary.absoluteThroughput),
                line("Среднее число занятых каналов", theory.meanBusyChannels,
                     summary.meanBusyChannels),
                line("Заявок за прогон", std::nullopt, summary.requests),
            },
            out);
        out.Append("Прогонов с показателями: " + Int64Text(summary.refusalProbability.count) +
                   " из " + Int64Text(summary.runs) + ", прерванных числом 0: " +
                   Int64Text(summary.cutRuns) + "\n");
    }
}

void WriteReplicationJson(const ReplicationHeading& heading,
                          const std::vector<ReplicationSummary>& summaries, OutBuffer& out)
{
    const ReplicationSettings& settings = heading.settings;
    rapidjson::Writer<OutBuffer> writer(out);
    writer.StartObject();
    PutKey(writer, "seed");
    writer.Int64(heading.seed);
    PutKey(writer, "replications");
    writer.Int64(heading.replications);
    PutKey(writer, "jobs");
    writer.Int(heading.jobs);
    PutKey(writer, "arrival_rate");
    PutNumber(writer, settings.arrivalRate);
    PutKey(writer, "service");
    writer.StartObject();
    PutKey(writer, "fixed");
    writer.Bool(settings.fixedService);
    PutKey(writer, settings.fixedService ? "time" : "rate");
    PutNumber(writer, settings.fixedService ? settings.serviceTime : settings.serviceRate);
    writer.EndObject();
    PutKey(writer, "time");
    PutNumber(writer, settings.totalTime);

    PutKey(writer, "results");
    writer.StartArray();
    for (const ReplicationSummary& summary : summaries) {
        writer.StartObject();
        PutKey(writer, "channels");
        writer.Int(summary.channels);

        const TheoryFigures& theory = summary.theory;
        PutKey(writer, "theory");
        writer.StartObject();
        PutKey(writer, "load");
        PutNumber(writer, theory.load);
        PutKey(writer, "refusal_probability");
        PutNumber(writer, theory.refusalProbability);
        PutKey(writer, "relative_throughput");
        PutNumber(writer, theory.relativeThroughput);
        PutKey(writer, "absolute_throughput");
        PutNumber(writer, theory.absoluteThroughput);
        PutKey(writer, "mean_busy_channels");
        PutNumber(writer, theory.meanBusyChannels);
        writer.EndObject();

        PutKey(writer, "simulation");
        writer.StartObject();
        PutStatistics(writer, "refusal_probability", summary.refusalProbability);
        PutStatistics(writer, "relative_throughput", summary.relativeThroughput);
        PutStatistics(writer, "absolute_throughput", summary.absoluteThroughput);
        PutStatistics(writer, "mean_busy_channels", summary.meanBusyChannels);
        PutStatistics(writer, "requests", summary.requests);
        writer.EndObject();

        PutKey(writer, "cut_runs");
        writer.Int64(summary.cutRuns);
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    out.Put('\n');
}
