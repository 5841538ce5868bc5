// The three forms of replications' output. Numbers for scripts come from std::to_chars, whose
// shortest form is exact: RapidJSON's own Double (Grisu2) gives a digit more for about one
// double in two thousand, so the JSON numbers are written raw.
#include "ReplicationOutput.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "NumberText.h"

namespace {

constexpr std::string_view kLineEnd = "\n";
constexpr std::string_view kColumnGap = "  ";
constexpr std::string_view kNone = "—";

std::string Int64Text(std::int64_t value)
{
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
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
    writer.RawValue(text, size,
                    std::isfinite(value) ? rapidjson::kNumberType : rapidjson::kNullType);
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
void PutInterval(Writer& writer, const std::optional<ConfidenceInterval>& interval)
{
    if (interval) {
        writer.StartArray();
        PutNumber(writer, interval->low);
        PutNumber(writer, interval->high);
        writer.EndArray();
    } else {
        writer.Null();
    }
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
    PutInterval(writer, statistics.ci95);
    writer.EndObject();
}

template <typename Writer>
void PutRatio(Writer& writer, std::string_view key, const RatioStatistics& statistics,
              bool withFewEvents)
{
    PutKey(writer, key);
    writer.StartObject();
    PutKey(writer, "estimate");
    PutNumber(writer, statistics.estimate);
    PutKey(writer, "stderr");
    PutNumber(writer, statistics.standardError);
    PutKey(writer, "ci95");
    PutInterval(writer, statistics.ci95);
    if (withFewEvents) {
        PutKey(writer, "few_events");
        writer.Bool(statistics.fewEvents);
    }
    writer.EndObject();
}

template <typename Writer>
void PutTransient(Writer& writer, const std::vector<TransientPoint>& transient)
{
    PutKey(writer, "transient");
    if (transient.empty()) {
        writer.Null();
        return;
    }
    writer.StartObject();
    PutKey(writer, "times");
    writer.StartArray();
    for (const TransientPoint& point : transient)
        PutNumber(writer, point.time);
    writer.EndArray();
    PutKey(writer, "theory");
    if (transient.front().theory) {
        writer.StartArray();
        for (const TransientPoint& point : transient)
            PutNumber(writer, point.theory);
        writer.EndArray();
    } else {
        writer.Null();
    }
    PutKey(writer, "simulation");
    writer.StartArray();
    for (const TransientPoint& point : transient)
        PutNumber(writer, point.fraction);
    writer.EndArray();
    PutKey(writer, "ci95");
    writer.StartArray();
    for (const TransientPoint& point : transient)
        PutInterval(writer, point.ci95);
    writer.EndArray();
    writer.EndObject();
}

template <typename Writer>
void PutStates(Writer& writer, const ReplicationSummary& summary)
{
    PutKey(writer, "states");
    writer.StartObject();
    PutKey(writer, "theory");
    writer.StartArray();
    for (const double p : summary.stateTheory)
        PutNumber(writer, p);
    writer.EndArray();
    PutKey(writer, "simulation");
    if (summary.states.empty()) {
        writer.Null();
        PutKey(writer, "ci95");
        writer.Null();
    } else {
        writer.StartArray();
        for (const RatioEstimate& share : summary.states)
            PutNumber(writer, share.estimate);
        writer.EndArray();
        PutKey(writer, "ci95");
        writer.StartArray();
        for (const RatioEstimate& share : summary.states)
            PutInterval(writer, std::optional<ConfidenceInterval>(share.ci95));
        writer.EndArray();
    }
    writer.EndObject();
}

template <typename Writer>
void PutResult(Writer& writer, const ReplicationHeading& heading, const ReplicationSummary& summary)
{
    writer.StartObject();
    if (heading.sweep && summary.sweptValue) {
        PutKey(writer, SweepParameterKey(heading.sweep->parameter));
        PutNumber(writer, *summary.sweptValue);
        PutKey(writer, "warm_up");
        PutNumber(writer, summary.warmUp);
    }
    PutKey(writer, "channels");
    writer.Int(summary.channels);
    PutKey(writer, "runs");
    writer.Int64(summary.runs);
    PutKey(writer, "runs_with_figures");
    writer.Int64(summary.runsWithFigures);
    PutKey(writer, "cut_runs");
    writer.Int64(summary.cutRuns);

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
    PutRatio(writer, "refusal_probability", summary.refusalProbability, true);
    PutRatio(writer, "relative_throughput", summary.relativeThroughput, true);
    PutRatio(writer, "absolute_throughput", summary.absoluteThroughput, false);
    PutRatio(writer, "mean_busy_channels", summary.meanBusyChannels, false);
    PutStatistics(writer, "requests", summary.requests);
    writer.EndObject();

    PutTransient(writer, summary.transient);
    PutStates(writer, summary);
    writer.EndObject();
}

// The captions of the parameters in the text form.
std::string_view ParameterCaption(SweepParameter parameter)
{
    switch (parameter) {
    case SweepParameter::Channels: return "Количество каналов";
    case SweepParameter::ArrivalRate: return "Интенсивность входящего потока";
    case SweepParameter::ServiceRate: return "Интенсивность обслуживания";
    case SweepParameter::ServiceTime: return "Время обслуживания заявки";
    case SweepParameter::Time: return "Общее время обслуживания";
    }
    return "";
}

// The value of a point of a sweep as a CSV field: the shortest form, with a point.
std::string ShortestText(double value)
{
    char text[kShortestCapacity];
    return std::string(text, ShortestTo(text, value));
}

// The mark of an interval built on too few events, and its note under the block.
constexpr std::string_view kFewEventsMark = " *";
constexpr std::string_view kFewEventsNote =
    "* меньше 10 отказов или обслуженных заявок: интервал ненадёжен\n";

}  // namespace

void WriteReplicationCsvHeader(OutBuffer& out) { out.Append(kReplicationCsvHeader); }

void WriteReplicationCsvRuns(int channels, std::int64_t firstSeed, std::span<const RunFigures> runs,
                             OutBuffer& out)
{
    // A block of lines at a time, so that a million runs never stand in memory as text; a
    // small one, which a job that left little memory can still have.
    constexpr std::size_t kRunsPerBlock = 64;
    std::string lines;
    for (std::size_t begin = 0; begin < runs.size(); begin += kRunsPerBlock) {
        const std::size_t count = std::min(kRunsPerBlock, runs.size() - begin);
        lines.clear();
        AppendReplicationCsvRuns(channels, firstSeed, runs.subspan(begin, count), lines,
                                 static_cast<std::int64_t>(begin));
        out.Append(lines);
    }
}

void WriteReplicationText(const ReplicationHeading& heading,
                          const std::vector<ReplicationSummary>& summaries, OutBuffer& out)
{
    const char separator = heading.separator;
    const ReplicationSettings& settings = heading.settings;
    out.Append((heading.precision ? "Прогонов: не больше " : "Прогонов: ") +
               Int64Text(heading.replications) + " (зерно S = " + Int64Text(heading.seed) +
               ", прогон i — с зерном mix(S + i))\n");
    if (heading.precision)
        out.Append("Точность: полуширина интервала вероятности отказа не больше " +
                   FloatToStr(*heading.precision, separator) + "\n");
    // The swept parameter's line gives its range; its values head the blocks.
    const std::optional<SweepParameter> swept =
        heading.sweep ? std::optional<SweepParameter>(heading.sweep->parameter) : std::nullopt;
    const bool perPoint = swept && *swept != SweepParameter::Channels;
    auto parameterLine = [&](SweepParameter parameter, double value) {
        std::string text(ParameterCaption(parameter));
        text += ": ";
        if (swept == parameter) {
            text += "от " + FloatToStr(heading.sweep->points.front(), separator) + " до " +
                    FloatToStr(heading.sweep->points.back(), separator) + ", точек: " +
                    Int64Text(static_cast<std::int64_t>(heading.sweep->points.size()));
        } else {
            text += FloatToStr(value, separator);
        }
        out.Append(text + "\n");
    };
    if (swept == SweepParameter::Channels)
        parameterLine(SweepParameter::Channels, 0);
    parameterLine(SweepParameter::Time, settings.totalTime);
    parameterLine(SweepParameter::ArrivalRate, settings.arrivalRate);
    if (swept == SweepParameter::ServiceTime || swept == SweepParameter::ServiceRate)
        parameterLine(*swept, 0);
    else if (settings.fixedService)
        parameterLine(SweepParameter::ServiceTime, settings.serviceTime);
    else
        parameterLine(SweepParameter::ServiceRate, settings.serviceRate);
    if (heading.law)
        out.Append("Закон обслуживания: " + ServiceLawText(*heading.law) + "\n");
    if (!perPoint) {
        out.Append("Нагрузка, Эрл: " + FloatToStr(settings.load, separator) + "\n");
        out.Append("Разогрев: " + FloatToStr(settings.warmUp, separator) +
                   " (каждый прогон наблюдается с этого времени)\n");
    }

    for (const ReplicationSummary& summary : summaries) {
        out.Append(kLineEnd);
        if (perPoint && summary.sweptValue)
            out.Append(std::string(ParameterCaption(*swept)) + ": " +
                       FloatToStr(*summary.sweptValue, separator) + "\n");
        out.Append("Количество каналов: " + Int64Text(summary.channels) + "\n");
        if (perPoint) {
            out.Append("Нагрузка, Эрл: " + FloatToStr(summary.theory.load, separator) + "\n");
            out.Append("Разогрев: " + FloatToStr(summary.warmUp, separator) + "\n");
        }
        const TheoryFigures& theory = summary.theory;
        auto line = [&](std::string caption, double expected, const RatioStatistics& statistics) {
            std::string interval = Interval(statistics.ci95, separator);
            if (statistics.fewEvents)
                interval += kFewEventsMark;
            return std::vector<std::string>{std::move(caption), Decimals(expected, separator),
                                            Decimals(statistics.estimate, separator),
                                            Decimals(statistics.standardError, separator),
                                            std::move(interval)};
        };
        WriteAligned(
            {
                {"Показатель", "Теория, установившийся режим", "Оценка по прогонам", "Ст. ошибка",
                 "Интервал 95 %"},
                line("Вероятность отказа", theory.refusalProbability, summary.refusalProbability),
                line("Относительная пропускная способность", theory.relativeThroughput,
                     summary.relativeThroughput),
                line("Абсолютная пропускная способность", theory.absoluteThroughput,
                     summary.absoluteThroughput),
                line("Среднее число занятых каналов", theory.meanBusyChannels,
                     summary.meanBusyChannels),
            },
            out);
        if (summary.refusalProbability.fewEvents)
            out.Append(kFewEventsNote);
        const SampleStatistics& requests = summary.requests;
        out.Append("Заявок за прогон после разогрева: среднее " +
                   Decimals(requests.mean, separator) + ", ст. откл. " +
                   Decimals(requests.stddev, separator) + ", интервал 95 % " +
                   Interval(requests.ci95, separator) + "\n");
        out.Append("Прогонов использовано: " + Int64Text(summary.runs) +
                   ", с показателями: " + Int64Text(summary.runsWithFigures) +
                   ", прерванных числом 0: " + Int64Text(summary.cutRuns) + "\n");
        if (heading.stateTable) {
            out.Append("Доли времени с k занятыми каналами\n");
            std::vector<std::vector<std::string>> lines = {{"k", "Теория, установившийся режим",
                                                            "Оценка по прогонам", "Ст. ошибка",
                                                            "Интервал 95 %"}};
            for (std::size_t k = 0; k < summary.stateTheory.size(); ++k) {
                const bool observed = k < summary.states.size();
                const RatioEstimate* share = observed ? &summary.states[k] : nullptr;
                lines.push_back(
                    {Int64Text(static_cast<std::int64_t>(k)),
                     Decimals(summary.stateTheory[k], separator),
                     Decimals(share ? std::optional<double>(share->estimate) : std::nullopt,
                              separator),
                     Decimals(share ? std::optional<double>(share->stderror) : std::nullopt,
                              separator),
                     Interval(share ? std::optional<ConfidenceInterval>(share->ci95) : std::nullopt,
                              separator)});
            }
            WriteAligned(lines, out);
        }
        if (summary.transient.empty())
            continue;
        out.Append("Переходный режим: доля прогонов, в которых заняты все каналы\n");
        std::vector<std::vector<std::string>> lines = {
            {"Время", "Теория, из начального состояния", "Оценка по прогонам", "Интервал 95 %"}};
        for (const TransientPoint& point : summary.transient)
            lines.push_back({FloatToStr(point.time, separator), Decimals(point.theory, separator),
                             Decimals(point.fraction, separator), Interval(point.ci95, separator)});
        WriteAligned(lines, out);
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
    PutKey(writer, "precision");
    PutNumber(writer, heading.precision);
    PutKey(writer, "warm_up");
    PutNumber(writer, settings.warmUp);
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
    if (heading.law) {
        PutKey(writer, "service_law");
        const std::string law = ServiceLawText(*heading.law);
        writer.String(law.data(), static_cast<rapidjson::SizeType>(law.size()));
    }
    if (heading.sweep) {
        PutKey(writer, "sweep");
        const std::string_view key = SweepParameterKey(heading.sweep->parameter);
        writer.String(key.data(), static_cast<rapidjson::SizeType>(key.size()));
    }

    PutKey(writer, "results");
    writer.StartArray();
    for (const ReplicationSummary& summary : summaries)
        PutResult(writer, heading, summary);
    writer.EndArray();
    writer.EndObject();
    out.Put('\n');
}

std::string ReplicationResultsJson(const ReplicationHeading& heading,
                                   const std::vector<ReplicationSummary>& summaries)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartArray();
    for (const ReplicationSummary& summary : summaries)
        PutResult(writer, heading, summary);
    writer.EndArray();
    return std::string(buffer.GetString(), buffer.GetSize());
}

void WriteReplicationCsvHeader(SweepParameter parameter, OutBuffer& out)
{
    out.Append(SweepParameterKey(parameter));
    out.Put(',');
    out.Append(kReplicationCsvHeader);
}

void WriteReplicationCsvRuns(double sweptValue, int channels, std::int64_t firstSeed,
                             std::span<const RunFigures> runs, OutBuffer& out)
{
    constexpr std::size_t kRunsPerBlock = 64;
    const std::string field = ShortestText(sweptValue) + ",";
    std::string lines;
    for (std::size_t begin = 0; begin < runs.size(); begin += kRunsPerBlock) {
        const std::size_t count = std::min(kRunsPerBlock, runs.size() - begin);
        lines.clear();
        AppendReplicationCsvRuns(channels, firstSeed, runs.subspan(begin, count), lines,
                                 static_cast<std::int64_t>(begin));
        // Every line, CR LF at its end, gets the point's value in front.
        for (std::size_t at = 0; at < lines.size();) {
            const std::size_t end = lines.find('\n', at);
            out.Append(field);
            out.Append(std::string_view(lines).substr(at, end + 1 - at));
            at = end + 1;
        }
    }
}
