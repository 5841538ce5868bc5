// The three forms of replications' output: the text tables in Russian, the CSV lines of the
// runs, and the JSON object, whose pieces (JsonPieces.h) the channel target's answer shares.
#include "ReplicationOutput.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "Cp1251.h"
#include "JsonPieces.h"
#include "NumberText.h"

namespace {

constexpr std::string_view kLineEnd = "\n";
constexpr std::string_view kColumnGap = "  ";
// Stands for a figure or interval that is absent. The dash takes three bytes in UTF-8 but is one
// character, so tables line up only because WriteAligned counts characters.
constexpr std::string_view kNone = "—";

// The four figures the runs estimate, in the order of every table of them.
constexpr Metric kEstimatedMetrics[] = {Metric::RefusalProbability, Metric::RelativeThroughput,
                                        Metric::AbsoluteThroughput, Metric::MeanBusyChannels};

// A line of a text table: its first cell, the figures in four decimals, then the interval.
std::vector<std::string> Cells(std::string first,
                               std::initializer_list<std::optional<double>> figures,
                               const std::optional<ConfidenceInterval>& interval, char separator)
{
    // An absent figure still takes a cell, so a line's length depends only on how many figures are
    // passed: three give five cells, two give four. The captions above the lines must have the
    // same count.
    std::vector<std::string> cells;
    cells.reserve(figures.size() + 2);
    cells.push_back(std::move(first));
    for (const std::optional<double>& figure : figures)
        cells.push_back(DecimalsText(figure, separator));
    cells.push_back(IntervalText(interval, separator));
    return cells;
}

// Padding is put out character by character, so no string is made for it; a count of 0 writes
// nothing.
void PutSpaces(std::size_t count, OutBuffer& out)
{
    for (std::size_t i = 0; i < count; ++i)
        out.Put(' ');
}

// The captions of the parameters in the text form.
std::string_view ParameterCaption(SweepParameter parameter)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a parameter is added. The empty text after the switch is for a value outside the
    // cases.
    switch (parameter) {
    case SweepParameter::Channels: return "Количество каналов";
    case SweepParameter::ArrivalRate: return "Интенсивность входящего потока";
    case SweepParameter::ServiceRate: return "Интенсивность обслуживания";
    case SweepParameter::ServiceTime: return "Время обслуживания заявки";
    case SweepParameter::Time: return "Общее время обслуживания";
    }
    return "";
}

// The mark of an interval built on too few events, and its note under the block.
constexpr std::string_view kFewEventsMark = " *";
constexpr std::string_view kFewEventsNote =
    "* меньше 10 отказов или обслуженных заявок: интервал ненадёжен\n";

// The job's lines above the blocks: the runs, the precision, the parameters (the swept one with
// its range), the law, and, where every block has the same, the load and the warm-up.
void WriteHeadingText(const ReplicationHeading& heading, OutBuffer& out)
{
    const char separator = heading.job.decimalSeparator;
    const ReplicationSettings& settings = heading.settings;
    // With a precision set, the number of replications is only an upper limit, and the wording
    // says so. The parentheses are needed: the choice between the two literals must be made before
    // the number's string is joined to it.
    out.Append((heading.job.precision ? "Прогонов: не больше " : "Прогонов: ") +
               std::to_string(heading.job.replications) + " (зерно S = " +
               std::to_string(heading.job.firstSeed) + ", прогон i — с зерном mix(S + i))\n");
    if (heading.job.precision)
        out.Append("Точность: полуширина интервала вероятности отказа не больше " +
                   FloatToStr(*heading.job.precision, separator) + "\n");
    // Left empty when no parameter is swept. An empty optional compares unequal to every
    // parameter, so the comparisons below need no separate test for it.
    const std::optional<SweepParameter> swept =
        heading.job.parameterSweep
            ? std::optional<SweepParameter>(heading.job.parameterSweep->parameter)
            : std::nullopt;
    // One line for a parameter: its range and number of points if it is the swept one, else the
    // given value. The first and last points are told as the ends of the range, so the points must
    // be in order and there must be at least one.
    auto parameterLine = [&](SweepParameter parameter, double value) {
        std::string text(ParameterCaption(parameter));
        text += ": ";
        if (swept == parameter) {
            text += "от " + FloatToStr(heading.job.parameterSweep->points.front(), separator) +
                    " до " + FloatToStr(heading.job.parameterSweep->points.back(), separator) +
                    ", точек: " + std::to_string(heading.job.parameterSweep->points.size());
        } else {
            text += FloatToStr(value, separator);
        }
        out.Append(text + "\n");
    };
    // The 0 is never printed: the lambda takes the range of a swept parameter from its points and
    // ignores the value. Without such a sweep there is no line here, as each block names its own
    // channel count.
    if (swept == SweepParameter::Channels)
        parameterLine(SweepParameter::Channels, 0);
    parameterLine(SweepParameter::Time, settings.totalTime);
    parameterLine(SweepParameter::ArrivalRate, settings.arrivalRate);
    // A swept service time or rate gets its range line in place of the settings' single value, so
    // exactly one service line is written. Reading *swept is valid here because either comparison
    // holds only for a filled optional.
    if (swept == SweepParameter::ServiceTime || swept == SweepParameter::ServiceRate)
        parameterLine(*swept, 0);
    else if (settings.fixedService)
        parameterLine(SweepParameter::ServiceTime, settings.serviceTime);
    else
        parameterLine(SweepParameter::ServiceRate, settings.serviceRate);
    if (heading.job.serviceLaw)
        out.Append("Закон обслуживания: " + ServiceLawText(*heading.job.serviceLaw) + "\n");
    // A sweep of the arrival rate, the service or the time gives each point its own load and
    // warm-up; WriteSummaryText then prints them in the blocks instead.
    if (!swept || *swept == SweepParameter::Channels) {
        out.Append("Нагрузка, Эрл: " + FloatToStr(settings.load, separator) + "\n");
        out.Append("Разогрев: " + FloatToStr(settings.warmUp, separator) +
                   " (каждый прогон наблюдается с этого времени)\n");
    }
}

// The block of one channel count (of one point of a sweep of another parameter).
void WriteSummaryText(const ReplicationHeading& heading, const ReplicationSummary& summary,
                      bool perPoint, OutBuffer& out)
{
    const char separator = heading.job.decimalSeparator;
    // The empty line parts this block from the heading or from the block before it.
    out.Append(kLineEnd);
    // perPoint is true only when the job has a parameter sweep, which is what allows
    // parameterSweep to be dereferenced here. A caller must keep that.
    if (perPoint && summary.sweptValue)
        out.Append(std::string(ParameterCaption(heading.job.parameterSweep->parameter)) + ": " +
                   FloatToStr(*summary.sweptValue, separator) + "\n");
    out.Append("Количество каналов: " + std::to_string(summary.channels) + "\n");
    if (perPoint) {
        out.Append("Нагрузка, Эрл: " + FloatToStr(summary.theory.load, separator) + "\n");
        out.Append("Разогрев: " + FloatToStr(summary.warmUp, separator) + "\n");
    }
    // The first row holds the captions, and its five cells match what Cells makes of three
    // figures. The same vector serves the tables of states and of the transient further down.
    std::vector<std::vector<std::string>> lines = {{"Показатель", "Теория, установившийся режим",
                                                    "Оценка по прогонам", "Ст. ошибка",
                                                    "Интервал 95 %"}};
    for (const Metric metric : kEstimatedMetrics) {
        const RatioStatistics estimate = SimulatedMetric(summary, metric);
        lines.push_back(Cells(std::string(MetricCaption(metric)),
                              {MetricOf(summary.theory, summary.channels, metric),
                               estimate.estimate, estimate.standardError},
                              estimate.ci95, separator));
        // The mark joins the interval's cell, the last of the line, before WriteAligned measures
        // the table, so the column is made wide enough for it.
        if (estimate.fewEvents)
            lines.back().back() += kFewEventsMark;
    }
    WriteAligned(lines, out);
    if (summary.refusalProbability.fewEvents)
        out.Append(kFewEventsNote);
    const SampleStatistics& requests = summary.requests;
    out.Append("Заявок за прогон после разогрева: среднее " +
               DecimalsText(requests.mean, separator) + ", ст. откл. " +
               DecimalsText(requests.stddev, separator) + ", интервал 95 % " +
               IntervalText(requests.ci95, separator) + "\n");
    out.Append("Прогонов использовано: " + std::to_string(summary.runs) +
               ", с показателями: " + std::to_string(summary.runsWithFigures) +
               ", прерванных числом 0: " + std::to_string(summary.cutRuns) + "\n");
    // Only the text form depends on this flag; the JSON form writes the states for every summary.
    if (heading.stateTable) {
        out.Append("Доли времени с k занятыми каналами\n");
        // Cutting the table to one row drops the figures but keeps their captions; only the first
        // caption is then changed to k.
        lines.resize(1);  // the columns of the figures above, of the states
        lines.front().front() = "k";
        // The theory sets the number of rows. A state without a simulated share shows dashes for
        // the estimate, the error and the interval: with four theoretical shares and no simulated
        // ones, the table has four rows of theory alone.
        for (std::size_t k = 0; k < summary.stateTheory.size(); ++k) {
            const double theory = summary.stateTheory[k];
            if (k < summary.states.size()) {
                const RatioEstimate& share = summary.states[k];
                lines.push_back(Cells(std::to_string(k), {theory, share.estimate, share.stderror},
                                      share.ci95, separator));
            } else {
                lines.push_back(Cells(std::to_string(k), {theory, std::nullopt, std::nullopt},
                                      std::nullopt, separator));
            }
        }
        WriteAligned(lines, out);
    }
    // The transient table is the last part of the block, so nothing that must be printed for every
    // summary may be added after this return.
    if (summary.transient.empty())
        return;
    out.Append("Переходный режим: доля прогонов, в которых заняты все каналы\n");
    // Assigning the list replaces all earlier rows. This table has no column of standard errors,
    // so two figures per point give the four cells that the captions need.
    lines = {{"Время", "Теория, из начального состояния", "Оценка по прогонам", "Интервал 95 %"}};
    for (const TransientPoint& point : summary.transient)
        lines.push_back(Cells(FloatToStr(point.time, separator), {point.theory, point.fraction},
                              point.ci95, separator));
    WriteAligned(lines, out);
}

// Writes one value, as its caller has already put the key: null without points, else an object of
// parallel arrays. Entry i of times, theory, simulation and ci95 belongs to the same point.
void PutTransient(JsonWriter& writer, const std::vector<TransientPoint>& transient)
{
    if (transient.empty()) {
        writer.Null();
        return;
    }
    writer.StartObject();
    PutKey(writer, "times");
    PutArray(writer, transient, &TransientPoint::time);
    PutKey(writer, "theory");
    // The first point decides for the whole array, so either all points carry a theoretical value
    // or the key gets null. The early return above guarantees that there is a first point.
    if (transient.front().theory)
        PutArray(writer, transient, &TransientPoint::theory);
    else
        writer.Null();
    PutKey(writer, "simulation");
    PutArray(writer, transient, &TransientPoint::fraction);
    PutKey(writer, "ci95");
    PutArray(writer, transient, &TransientPoint::ci95);
    writer.EndObject();
}

// Both branches write the same keys, so a reader finds theory, simulation and ci95 whether or not
// states were simulated; without them the last two are null.
void PutStates(JsonWriter& writer, const ReplicationSummary& summary)
{
    writer.StartObject();
    PutKey(writer, "theory");
    PutArray(writer, summary.stateTheory);
    PutKey(writer, "simulation");
    if (summary.states.empty()) {
        writer.Null();
        PutKey(writer, "ci95");
        writer.Null();
    } else {
        PutArray(writer, summary.states, &RatioEstimate::estimate);
        PutKey(writer, "ci95");
        PutArray(writer, summary.states, &RatioEstimate::ci95);
    }
    writer.EndObject();
}

// The simulation's figures: the ratios (P and Q with their mark of few events), then the plain
// statistics of the requests per run.
void PutSimulation(JsonWriter& writer, const ReplicationSummary& summary)
{
    writer.StartObject();
    for (const Metric metric : kEstimatedMetrics) {
        const RatioStatistics estimate = SimulatedMetric(summary, metric);
        PutKey(writer, MetricKey(metric));
        writer.StartObject();
        PutField(writer, "estimate", estimate.estimate);
        PutField(writer, "stderr", estimate.standardError);
        PutField(writer, "ci95", estimate.ci95);
        // The other two figures get no few_events key at all, rather than a false one.
        if (metric == Metric::RefusalProbability || metric == Metric::RelativeThroughput)
            PutField(writer, "few_events", estimate.fewEvents);
        writer.EndObject();
    }
    PutKey(writer, "requests");
    writer.StartObject();
    PutField(writer, "mean", summary.requests.mean);
    PutField(writer, "stddev", summary.requests.stddev);
    PutField(writer, "ci95", summary.requests.ci95);
    writer.EndObject();
    writer.EndObject();
}

void PutResult(JsonWriter& writer, const ReplicationHeading& heading,
               const ReplicationSummary& summary)
{
    writer.StartObject();
    // A swept point is named by the parameter's own key. Its warm-up goes with it, since the head
    // of the object holds only the warm-up of the settings.
    if (heading.job.parameterSweep && summary.sweptValue) {
        PutField(writer, SweepParameterKey(heading.job.parameterSweep->parameter),
                 *summary.sweptValue);
        PutField(writer, "warm_up", summary.warmUp);
    }
    PutField(writer, "channels", summary.channels);
    PutField(writer, "runs", summary.runs);
    PutField(writer, "runs_with_figures", summary.runsWithFigures);
    PutField(writer, "cut_runs", summary.cutRuns);
    PutKey(writer, "theory");
    PutTheory(writer, summary.theory, summary.channels, kEstimatedMetrics);
    PutKey(writer, "simulation");
    PutSimulation(writer, summary);
    PutKey(writer, "transient");
    PutTransient(writer, summary.transient);
    PutKey(writer, "states");
    PutStates(writer, summary);
    writer.EndObject();
}

}  // namespace

// The shared rule of the text tables for a figure that may be missing: a dash, so that it can't be
// taken for a zero.
std::string DecimalsText(const std::optional<double>& value, char separator)
{
    return value ? FormatFloat(*value, separator) : std::string(kNone);
}

// The bounds are parted by a semicolon, which stays readable when the decimal separator is a
// comma: [0,1234; 0,2000].
std::string IntervalText(const std::optional<ConfidenceInterval>& interval, char separator)
{
    if (!interval)
        return std::string(kNone);
    char low[kNumberTextCapacity];
    char high[kNumberTextCapacity];
    // FormatFloatTo gives the length that bounds the view. The views own nothing, so the two
    // arrays must live until the text is put together.
    const std::string_view lowText(low, FormatFloatTo(low, interval->low, separator));
    const std::string_view highText(high, FormatFloatTo(high, interval->high, separator));
    std::string text;
    // The 4 counts the brackets and the two characters between the bounds. Two bounds of 6 bytes
    // make a text of 16.
    text.reserve(lowText.size() + highText.size() + 4);
    text += '[';
    text += lowText;
    text += "; ";
    text += highText;
    text += ']';
    return text;
}

// Covers a metric that kEstimatedMetrics leaves out, the load per channel, so the captions can
// serve other tables too.
std::string_view MetricCaption(Metric metric)
{
    switch (metric) {
    case Metric::RefusalProbability: return "Вероятность отказа";
    case Metric::RelativeThroughput: return "Относительная пропускная способность";
    case Metric::AbsoluteThroughput: return "Абсолютная пропускная способность";
    case Metric::MeanBusyChannels: return "Среднее число занятых каналов";
    case Metric::LoadPerChannel: return "Загрузка канала";
    }
    return "";
}

void WriteAligned(const std::vector<std::vector<std::string>>& lines, OutBuffer& out)
{
    // Each cell's characters counted once, line after line.
    std::vector<std::size_t> counts;
    // Lines may differ in length: the widths grow to the longest line, never shrink, and a new
    // column starts at 0.
    std::vector<std::size_t> widths;
    for (const auto& line : lines) {
        widths.resize(std::max(widths.size(), line.size()));
        for (std::size_t c = 0; c < line.size(); ++c) {
            counts.push_back(Utf8CharacterCount(line[c]));
            widths[c] = std::max(widths[c], counts.back());
        }
    }
    // Walks the flat list of counts in the order in which the first pass filled it. It must
    // advance once for every cell, or all later padding comes from the wrong cell.
    std::size_t cell = 0;
    for (const auto& line : lines) {
        for (std::size_t c = 0; c < line.size(); ++c) {
            // Cannot wrap below zero, as the width is the largest count of its column. With the
            // rows "k", "Теория" and "10", "—" the widths are 2 and 6, so "k" gets one space after
            // it and the dash five before it, besides the gap.
            const std::size_t pad = widths[c] - counts[cell++];
            if (c > 0) {
                out.Append(kColumnGap);
                PutSpaces(pad, out);
            }
            out.Append(line[c]);
            // The first column is aligned to the left, the others to the right. A line of a single
            // cell gets no trailing spaces.
            if (c == 0 && line.size() > 1)
                PutSpaces(pad, out);
        }
        out.Append(kLineEnd);
    }
}

// The extra first column must go with a swept value passed to WriteReplicationCsvRuns, or the
// fields shift against their names. RunReplicationCommand decides both by one flag. No line end is
// added here, so the constant has to bring its own.
void WriteReplicationCsvHeader(std::optional<SweepParameter> swept, OutBuffer& out)
{
    if (swept) {
        out.Append(SweepParameterKey(*swept));
        out.Put(',');
    }
    out.Append(kReplicationCsvHeader);
}

void WriteReplicationCsvRuns(std::optional<double> sweptValue, int channels, std::int64_t firstSeed,
                             std::span<const RunFigures> runs, OutBuffer& out)
{
    const std::string prefix = sweptValue ? Shortest(*sweptValue) + "," : std::string();
    // A block of lines at a time, so that a million runs never stand in memory as text; a
    // small one, which a job that left little memory can still have.
    constexpr std::size_t kRunsPerBlock = 64;
    // Kept outside the loop so that each block can reuse the memory of the one before.
    std::string lines;
    for (std::size_t begin = 0; begin < runs.size(); begin += kRunsPerBlock) {
        // The last block may be short: 150 runs go out as 64, 64 and 22. The limit also keeps
        // subspan within the runs.
        const std::size_t count = std::min(kRunsPerBlock, runs.size() - begin);
        lines.clear();
        // The block's offset (0, 64, 128) goes along, because the subspan alone no longer tells
        // where its runs stand among all of them.
        AppendReplicationCsvRuns(channels, firstSeed, runs.subspan(begin, count), lines,
                                 static_cast<std::int64_t>(begin), prefix);
        out.Append(lines);
    }
}

void WriteReplicationText(const ReplicationHeading& heading,
                          const std::vector<ReplicationSummary>& summaries, OutBuffer& out)
{
    WriteHeadingText(heading, out);
    // A sweep of a parameter other than the channels heads every block with its point.
    const bool perPoint = heading.job.parameterSweep &&
                          heading.job.parameterSweep->parameter != SweepParameter::Channels;
    // The blocks follow the order of the summaries; with none, only the heading is printed.
    for (const ReplicationSummary& summary : summaries)
        WriteSummaryText(heading, summary, perPoint, out);
}

void WriteReplicationJson(const ReplicationHeading& heading,
                          const std::vector<ReplicationSummary>& summaries, OutBuffer& out)
{
    const ReplicationSettings& settings = heading.settings;
    JsonWriter writer(out);
    writer.StartObject();
    PutField(writer, "seed", heading.job.firstSeed);
    PutField(writer, "replications", heading.job.replications);
    PutField(writer, "precision", heading.job.precision);
    PutField(writer, "warm_up", settings.warmUp);
    PutField(writer, "jobs", heading.job.jobs);
    PutField(writer, "arrival_rate", settings.arrivalRate);
    PutKey(writer, "service");
    PutService(writer, settings.fixedService, settings.serviceTime, settings.serviceRate);
    PutField(writer, "time", settings.totalTime);
    // The law and the swept parameter have no key when they are absent, unlike the precision
    // above, which is passed on as an optional whether set or not.
    if (heading.job.serviceLaw)
        PutField(writer, "service_law", ServiceLawText(*heading.job.serviceLaw));
    if (heading.job.parameterSweep)
        PutField(writer, "sweep", SweepParameterKey(heading.job.parameterSweep->parameter));
    PutKey(writer, "results");
    PutReplicationResults(writer, heading, summaries);
    writer.EndObject();
    // Put after the root object is closed, so that the output ends with a whole line.
    out.Put('\n');
}

// Writes only the array, so the caller must have put a key, or be at a place where a value may
// stand. No summaries give an empty array.
void PutReplicationResults(JsonWriter& writer, const ReplicationHeading& heading,
                           const std::vector<ReplicationSummary>& summaries)
{
    writer.StartArray();
    for (const ReplicationSummary& summary : summaries)
        PutResult(writer, heading, summary);
    writer.EndArray();
}
