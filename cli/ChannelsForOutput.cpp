// The channel target's answer in smo-cli's text and JSON forms; JSON numbers in the shortest
// form that reads back to the same double, as in every output of smo-cli.
#include "ChannelsForOutput.h"

#include <string>
#include <vector>

#include "JsonPieces.h"
#include "NumberText.h"

namespace {

// Why nothing meets the target, in the words of the text form.
std::string NoAnswerText(const ChannelTarget& target, const LossSystem& system,
                         const ChannelsAnswer& answer, char separator)
{
    const std::string symbol(MetricSymbol(target.metric));
    // The reason is read without a check, so this may be called only for an answer that carries
    // one; WriteChannelsForText does so when no channel count was found.
    switch (*answer.why) {
    case NoAnswer::WrongWay: {
        // Works on a copy, so the caller's system keeps its own channel count while the figure is
        // computed for one channel.
        LossSystem one = system;
        one.channels = 1;
        // Refusals and the load of each channel fall as channels are added; the other figures
        // grow. This picks the verb of the sentence.
        const bool falls =
            target.metric == Metric::RefusalProbability || target.metric == Metric::LoadPerChannel;
        return "показатель " + symbol + (falls ? " убывает" : " растёт") +
               " с ростом числа каналов, а при одном канале равен " +
               FloatToStr(TheoryMetric(one, target.metric), separator);
    }
    // Each growing figure has its own ceiling: A cannot pass the arrival rate, k cannot pass the
    // load, and the rest cannot pass 1. With arrivals at 1.5 and a service rate of 0.5 the load is
    // 3, so k stays within 3 whatever the count.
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
    // Here answer.theory is read as the figures at kMaxChannels. The sentence spells that count
    // out as 100, so a change of the constant must change the text too.
    case NoAnswer::BeyondRoom:
        return "при 100 каналах показатель " + symbol + " равен " +
               FloatToStr(MetricOf(answer.theory, kMaxChannels, target.metric), separator);
    }
    return {};
}

// Whether the interval of the target's figure holds the theory at every count simulated.
bool SimulationAgrees(const std::vector<ReplicationSummary>& summaries, Metric metric)
{
    // One miss is enough for a "no". The ends of the interval belong to it, a missing interval
    // counts as a miss, and an empty list agrees. For example, theory 0.2 agrees with 0.19 to 0.2
    // but not with 0.21 to 0.23.
    for (const ReplicationSummary& summary : summaries) {
        const double theory = MetricOf(summary.theory, summary.channels, metric);
        const std::optional<ConfidenceInterval> interval = SimulatedMetric(summary, metric).ci95;
        if (!interval || !(interval->low <= theory && theory <= interval->high))
            return false;
    }
    return true;
}

void PutTheory(JsonWriter& writer, const std::optional<TheoryFigures>& theory, int channels)
{
    // Without figures the value is null and `channels` is not used, so a caller may then pass a
    // meaningless count.
    if (theory)
        PutTheory(writer, *theory, channels, kMetrics);
    else
        writer.Null();
}

// The object of the key "simulation".
void PutSimulation(JsonWriter& writer, const ChannelTarget& target,
                   const ChannelsForSimulation& simulation)
{
    const ReplicationHeading& heading = simulation.heading;
    // The caller has already written the key; this writes just its value.
    writer.StartObject();
    PutField(writer, "seed", heading.job.firstSeed);
    PutField(writer, "replications", heading.job.replications);
    PutField(writer, "warm_up", heading.settings.warmUp);
    PutField(writer, "agrees", SimulationAgrees(simulation.summaries, target.metric));
    PutKey(writer, "results");
    PutReplicationResults(writer, heading, simulation.summaries);
    writer.EndObject();
}

// What the text tells of the job at N - 1 and N.
void WriteSimulationText(const ChannelTarget& target, const ChannelsForSimulation& simulation,
                         OutBuffer& out)
{
    const std::vector<ReplicationSummary>& summaries = simulation.summaries;
    // This part takes its decimal sign from the job, while the rest of the text uses the separator
    // passed to WriteChannelsForText; the two must match for the output to be uniform.
    const char separator = simulation.heading.job.decimalSeparator;
    // Two summaries stand for N - 1 and N, a single one for N alone.
    out.Append(summaries.size() > 1 ? "\nМоделирование при N − 1 и N\n"
                                    : "\nМоделирование при N\n");
    WriteReplicationText(simulation.heading, summaries, out);
    out.Append("\n");
    const std::string symbol(MetricSymbol(target.metric));
    for (const ReplicationSummary& summary : summaries) {
        const RatioStatistics estimate = SimulatedMetric(summary, target.metric);
        out.Append(
            "N = " + IntToStr(summary.channels) + ": " + symbol + " = " +
            DecimalsText(estimate.estimate, separator) + " " +
            IntervalText(estimate.ci95, separator) + ", теория " +
            FormatFloat(MetricOf(summary.theory, summary.channels, target.metric), separator) +
            "\n");
    }
    out.Append(SimulationAgrees(summaries, target.metric)
                   ? "Моделирование согласуется с теорией: интервалы содержат её\n"
                   : "Моделирование не согласуется с теорией: интервал не содержит её\n");
}

}  // namespace

void WriteChannelsForText(const ChannelTarget& target, const LossSystem& system,
                          const ChannelsAnswer& answer, const ChannelsForSimulation* simulation,
                          char separator, OutBuffer& out)
{
    out.Append("Цель: " + ChannelTargetText(target) + "\n");
    out.Append("Интенсивность входящего потока: " + FloatToStr(system.arrivalRate, separator) +
               "\n");
    // Fixed service is described by its time, the other kind by its rate, so only the value that
    // applies is printed.
    if (system.fixedService)
        out.Append("Время обслуживания заявки: " + FloatToStr(system.serviceTime, separator) +
                   "\n");
    else
        out.Append("Интенсивность обслуживания: " + FloatToStr(system.serviceRate, separator) +
                   "\n");
    out.Append("Нагрузка, Эрл: " + FloatToStr(system.Load(), separator) + "\n");

    // The columns: N - 1 and N, or the one count that shows why there is no answer.
    struct Column {
        // The count is kept beside the figures because MetricOf needs both.
        int channels;
        TheoryFigures theory;
    };
    std::vector<Column> columns;
    if (answer.channels) {
        out.Append("Нужно каналов: " + IntToStr(*answer.channels) + "\n");
        // An answer of 5 gives the columns 4 and 5, smaller count first; when there are no figures
        // below the answer, its own column stands alone.
        if (answer.theoryBelow)
            columns.push_back({*answer.channels - 1, *answer.theoryBelow});
        columns.push_back({*answer.channels, answer.theory});
    } else {
        out.Append("Ни одно число каналов от 1 до 100 не достигает цели: " +
                   NoAnswerText(target, system, answer, separator) + "\n");
        LossSystem shown = system;
        // A figure that moves away from the target is shown at 1 channel, its nearest point to it;
        // for the other reasons the largest count shows how far the figure gets.
        shown.channels = answer.why == NoAnswer::WrongWay ? 1 : kMaxChannels;
        columns.push_back({shown.channels, TheoryOf(shown)});
    }

    // The first line holds the captions, and each later one a figure followed by its value in
    // every column. All lines get the same number of cells: with columns 4 and 5, three each.
    std::vector<std::vector<std::string>> lines;
    lines.push_back({"Показатель, установившийся режим"});
    for (const Column& column : columns)
        lines.front().push_back("N = " + IntToStr(column.channels));
    for (const Metric metric : kMetrics) {
        lines.push_back({std::string(MetricCaption(metric))});
        for (const Column& column : columns)
            lines.back().push_back(
                FormatFloat(MetricOf(column.theory, column.channels, metric), separator));
    }
    WriteAligned(lines, out);
    if (simulation)
        WriteSimulationText(target, *simulation, out);
}

void WriteChannelsForJson(const ChannelTarget& target, const LossSystem& system,
                          const ChannelsAnswer& answer, const ChannelsForSimulation* simulation,
                          OutBuffer& out)
{
    JsonWriter writer(out);
    writer.StartObject();
    PutField(writer, "target", ChannelTargetText(target));
    PutField(writer, "arrival_rate", system.arrivalRate);
    PutKey(writer, "service");
    PutService(writer, system.fixedService, system.serviceTime, system.serviceRate);
    PutField(writer, "load", system.Load());
    PutField(writer, "channels", answer.channels);
    // With no answer n is 0 and the count below it -1; neither reaches the output as long as both
    // theories are null.
    const int n = answer.channels.value_or(0);
    PutKey(writer, "theory");
    // The answer holds figures even when no count was found, so they are wrapped by whether
    // `channels` is set; otherwise they would pass for the figures of an answer.
    PutTheory(writer, answer.channels ? std::optional<TheoryFigures>(answer.theory) : std::nullopt,
              n);
    PutKey(writer, "theory_below");
    PutTheory(writer, answer.theoryBelow, n - 1);
    // Exactly one of "channels" and "reason" is null, so a reader can test either.
    PutField(writer, "reason",
             answer.channels ? std::nullopt : std::optional<std::string>(answer.reason));
    PutKey(writer, "simulation");
    // The key is written in both cases, so the object has the same set of keys with and without
    // replications.
    if (simulation)
        PutSimulation(writer, target, *simulation);
    else
        writer.Null();
    writer.EndObject();
    // The line break comes after the object is closed and goes straight to the buffer, past the
    // JSON writer.
    out.Put('\n');
}
