// The channel target's answer in smo-cli's text and JSON forms; JSON numbers in the shortest
// form that reads back to the same double, as in every output of smo-cli.
#include "ChannelsForOutput.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/writer.h>

#include "NumberText.h"
#include "ReplicationCsv.h"

namespace {

struct Row {
    const char* caption;
    Metric metric;
};
constexpr Row kRows[] = {
    {"Вероятность отказа", Metric::RefusalProbability},
    {"Относительная пропускная способность", Metric::RelativeThroughput},
    {"Абсолютная пропускная способность", Metric::AbsoluteThroughput},
    {"Среднее число занятых каналов", Metric::MeanBusyChannels},
    {"Загрузка канала", Metric::LoadPerChannel},
};

void PutPadded(std::string_view text, std::size_t width, bool right, OutBuffer& out)
{
    const std::size_t pad = width - std::min(width, CharacterCount(text));
    if (!right)
        out.Append(text);
    for (std::size_t i = 0; i < pad; ++i)
        out.Put(' ');
    if (right)
        out.Append(text);
}

// Why nothing meets the target, in the words of the text form.
std::string NoAnswerText(const ChannelTarget& target, const LossSystem& system,
                         const ChannelsAnswer& answer, char separator)
{
    const std::string symbol(MetricSymbol(target.metric));
    switch (*answer.why) {
    case NoAnswer::WrongWay: {
        LossSystem one = system;
        one.channels = 1;
        const bool falls =
            target.metric == Metric::RefusalProbability || target.metric == Metric::LoadPerChannel;
        return "показатель " + symbol + (falls ? " убывает" : " растёт") +
               " с ростом числа каналов, а при одном канале равен " +
               FloatToStr(TheoryMetric(one, target.metric), separator);
    }
    case NoAnswer::BeyondLimit:
        switch (target.metric) {
        case Metric::AbsoluteThroughput:
            return "показатель A не превышает интенсивности входящего потока " +
                   FloatToStr(system.arrivalRate, separator) + " ни при каком числе каналов";
        case Metric::MeanBusyChannels:
            return "показатель k не превышает нагрузки " + FloatToStr(system.Load(), separator) +
                   " ни при каком числе каналов";
        default: return "показатель " + symbol + " не превышает 1 ни при каком числе каналов";
        }
    case NoAnswer::BeyondRoom:
        return "при 100 каналах показатель " + symbol + " равен " +
               FloatToStr(MetricOf(answer.theory, kMaxChannels, target.metric), separator);
    }
    return {};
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
void PutString(Writer& writer, std::string_view text)
{
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

template <typename Writer>
void PutTheory(Writer& writer, std::string_view key, const std::optional<TheoryFigures>& theory,
               int channels)
{
    PutKey(writer, key);
    if (!theory) {
        writer.Null();
        return;
    }
    writer.StartObject();
    PutKey(writer, "load");
    PutNumber(writer, theory->load);
    for (const Row& row : kRows) {
        PutKey(writer, MetricKey(row.metric));
        PutNumber(writer, MetricOf(*theory, channels, row.metric));
    }
    writer.EndObject();
}

}  // namespace

void WriteChannelsForText(const ChannelTarget& target, const LossSystem& system,
                          const ChannelsAnswer& answer, char separator, OutBuffer& out)
{
    out.Append("Цель: " + ChannelTargetText(target) + "\n");
    out.Append("Интенсивность входящего потока: " + FloatToStr(system.arrivalRate, separator) +
               "\n");
    if (system.fixedService)
        out.Append("Время обслуживания заявки: " + FloatToStr(system.serviceTime, separator) +
                   "\n");
    else
        out.Append("Интенсивность обслуживания: " + FloatToStr(system.serviceRate, separator) +
                   "\n");
    out.Append("Нагрузка, Эрл: " + FloatToStr(system.Load(), separator) + "\n");

    // The columns: N - 1 and N, or the one count that shows why there is no answer.
    struct Column {
        int channels;
        TheoryFigures theory;
    };
    std::vector<Column> columns;
    if (answer.channels) {
        out.Append("Нужно каналов: " + IntToStr(*answer.channels) + "\n");
        if (answer.theoryBelow)
            columns.push_back({*answer.channels - 1, *answer.theoryBelow});
        columns.push_back({*answer.channels, answer.theory});
    } else {
        out.Append("Ни одно число каналов от 1 до 100 не достигает цели: " +
                   NoAnswerText(target, system, answer, separator) + "\n");
        LossSystem shown = system;
        shown.channels = answer.why == NoAnswer::WrongWay ? 1 : kMaxChannels;
        columns.push_back({shown.channels, TheoryOf(shown)});
    }

    std::vector<std::vector<std::string>> lines;
    lines.push_back({"Показатель, установившийся режим"});
    for (const Column& column : columns)
        lines.front().push_back("N = " + IntToStr(column.channels));
    for (const Row& row : kRows) {
        lines.push_back({row.caption});
        for (const Column& column : columns)
            lines.back().push_back(
                FormatFloat(MetricOf(column.theory, column.channels, row.metric), separator));
    }
    std::vector<std::size_t> widths(lines.front().size(), 0);
    for (const auto& line : lines)
        for (std::size_t c = 0; c < line.size(); ++c)
            widths[c] = std::max(widths[c], CharacterCount(line[c]));
    for (const auto& line : lines) {
        for (std::size_t c = 0; c < line.size(); ++c) {
            if (c > 0)
                out.Append("  ");
            PutPadded(line[c], widths[c], c > 0, out);
        }
        out.Append("\n");
    }
}

void WriteChannelsForJson(const ChannelTarget& target, const LossSystem& system,
                          const ChannelsAnswer& answer, OutBuffer& out)
{
    WriteChannelsForJson(target, system, answer, std::string(), out);
}

void WriteChannelsForJson(const ChannelTarget& target, const LossSystem& system,
                          const ChannelsAnswer& answer, const std::string& simulation,
                          OutBuffer& out)
{
    rapidjson::Writer<OutBuffer> writer(out);
    writer.StartObject();
    PutKey(writer, "target");
    PutString(writer, ChannelTargetText(target));
    PutKey(writer, "arrival_rate");
    PutNumber(writer, system.arrivalRate);
    PutKey(writer, "service");
    writer.StartObject();
    PutKey(writer, "fixed");
    writer.Bool(system.fixedService);
    PutKey(writer, system.fixedService ? "time" : "rate");
    PutNumber(writer, system.fixedService ? system.serviceTime : system.serviceRate);
    writer.EndObject();
    PutKey(writer, "load");
    PutNumber(writer, system.Load());
    PutKey(writer, "channels");
    if (answer.channels)
        writer.Int(*answer.channels);
    else
        writer.Null();
    const int n = answer.channels.value_or(0);
    PutTheory(writer, "theory",
              answer.channels ? std::optional<TheoryFigures>(answer.theory) : std::nullopt, n);
    PutTheory(writer, "theory_below", answer.theoryBelow, n - 1);
    PutKey(writer, "reason");
    if (answer.channels)
        writer.Null();
    else
        PutString(writer, answer.reason);
    if (!simulation.empty()) {
        PutKey(writer, "simulation");
        writer.RawValue(simulation.data(), static_cast<rapidjson::SizeType>(simulation.size()),
                        rapidjson::kObjectType);
    }
    writer.EndObject();
    out.Put('\n');
}
