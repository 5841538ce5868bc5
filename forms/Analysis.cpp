// The analysis window: the fields of a press checked, the job handed to its own thread, its
// news brought back to the window's thread by queued calls, the table and the chart filled
// as each channel count finishes, and the copies and files made of them.
#include "Analysis.h"

#include <QAction>
#include <QAreaSeries>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QElapsedTimer>
#include <QPrintDialog>
#include <QPageSize>
#include <QPrinter>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QProgressBar>
#include <QScatterSeries>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QValueAxis>
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "Application.h"
#include "BitBtn.h"
#include "ChartStyle.h"
#include "Dialogs.h"
#include "Erlang.h"
#include "Errors.h"
#include "FileSave.h"
#include "Glyphs.h"
#include "MaskEdit.h"
#include "NumberText.h"
#include "Random.h"
#include "Report.h"
#include "StateChart.h"
#include "Sweep.h"
#include "ReplicationCsv.h"
#include "ScreenPlace.h"
#include "SeedDialog.h"
#include "Threads.h"
#include "ui_Analysis.h"

namespace {

// A window of its own beside the parameters window, which stays usable: it can be resized,
// maximised and minimised, and the chart takes the room it is given.
constexpr Qt::WindowFlags kFrame = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                                   Qt::WindowCloseButtonHint;
// The size at its opening, made smaller where the screen has not the room.
constexpr QSize kClientSize(940, 720);
// Passed to move() once the opening size is settled. The application's event filter, installed
// right after, is what keeps the window on the screen where this place would not suit.
constexpr QPoint kScreenPlace(120, 30);
// The least room of the table and of the chart, so that the window still fits a screen of
// 500 logical pixels (1000 pixels at a scale of 2).
constexpr int kTableMinimumHeight = 56;
// Set on the tab widget as a whole and not on one view, so the row of tabs is taken out of these
// 150 pixels as well.
constexpr QSize kChartMinimumSize(320, 150);
// A chart lower than this shows no legend: the plot keeps the room.
constexpr int kLegendLeastHeight = 230;
// The print size of the saved picture: the chart laid out at this logical size and drawn at
// twice its pixels, with the window's fonts.
constexpr QSizeF kPictureSize(900, 540);
// Multiplies pixels, not layout: the chart is laid out at 900 by 540 and painted into an image of
// 1800 by 1080. Another value changes the sharpness of the saved picture, while the proportions of
// text and plot stay the same.
constexpr qreal kPictureScale = 2;

// The run count offered at first. It must lie within kMinRuns and kMaxRuns, or ReadJob would
// refuse the window's own default.
constexpr std::int64_t kDefaultRuns = 200;
// Both limits are inclusive and serve the run count as well as the most runs of a precision job.
// ReadJob's messages spell them out as 2 and 1 000 000 in plain text, so a change here needs the
// same change there.
constexpr std::int64_t kMinRuns = 2;
constexpr std::int64_t kMaxRuns = 1000000;
// The steps of the progress bar at most: a job of more runs moves it by parts of a step.
constexpr std::int64_t kProgressSteps = 1000000;
// The default range reaches a few channels past N, and at least to 8.
constexpr int kChannelsBeyondN = 4;
// The lower limit of the default end of the range: with N = 2 the range ends at max(2 + 4, 8) = 8,
// with N = 10 at 14.
constexpr int kDefaultLastChannels = 8;

// Stands in a table cell for a figure the runs did not give. Copies replace it by an empty cell;
// StatesText finds it by comparing the cell's text with this constant, so no real figure may be
// printed the same way.
const QString kNone = QStringLiteral("—");
const QString kFewEventsTip =
    QStringLiteral("Меньше 10 отказов или 10 обслуженных заявок: интервалу P доверять нельзя");

// The table's columns: one number in each cell, so that a spreadsheet can compute with a copy.
enum Column {
    // The order here is shared by kShownCaptions, kCsvColumns and RowFigures, which are all
    // indexed by these values: a column added or moved must be added or moved in each of them.
    // kColumnCount stays last, since it sizes those arrays and the table.
    kChannelsColumn,
    kLoadColumn,
    kTheoryColumn,
    kSimulationColumn,
    kLowColumn,
    kHighColumn,
    kFewEventsColumn,
    kBusyTheoryColumn,
    kBusySimulationColumn,
    kRunsColumn,
    kCutColumn,
    kColumnCount
};

// A caption shown on two lines where it is long: the line break replaces a blank.
const char* const kShownCaptions[kColumnCount] = {
    "Каналы",
    "Нагрузка ρ",
    "P отказа, теория\n(установившийся режим)",
    "P отказа, оценка\nпо прогонам",
    "P отказа, 95 %\nинтервал: от",
    "P отказа, 95 %\nинтервал: до",
    "Мало\nсобытий",
    "Занятых каналов, теория\n(установившийся режим)",
    "Занятых каналов,\nоценка по прогонам",
    "Прогонов\nиспользовано",
    "Прерванных\nпрогонов",
};

// The same columns in the table's CSV, named for scripts as smo-cli names its figures.
const char* const kCsvColumns[kColumnCount] = {
    "channels",
    "load",
    "theory_refusal_probability",
    "refusal_probability",
    "refusal_probability_ci95_low",
    "refusal_probability_ci95_high",
    "few_events",
    "theory_mean_busy_channels",
    "mean_busy_channels",
    "runs",
    "cut_runs",
};

// The error bars: the half width of their ends, in pixels, a little wider than the point's
// marker so that a bar shorter than the marker still shows its two ends.
constexpr double kBarEndHalfWidth = 7;
// Half of it is 4.5 pixels, less than the 7 of kBarEndHalfWidth, which is what lets a bar's ends
// stick out on both sides of the ring.
constexpr double kMarkerSize = 9;
// The value axis: numbered at multiples of the first of these steps whose labels have the
// room of one and a half lines each; a margin of pixels beyond 0 and the top, so that the
// marker of a point there is not cut by the frame.
constexpr double kProbabilitySteps[] = {0.05, 0.1, 0.2, 0.25, 0.5, 1};
// In lines of the label font: with lines of 24 pixels, two neighbouring numbers must be at least
// 36 pixels apart for a step to be taken.
constexpr double kLabelRoom = 1.5;
// Turned into axis units by the two fitting functions below, since an axis' range can be given in
// values but not in pixels.
constexpr double kAxisMarginPixels = 8;

const QColor kTheoryColour(0, 0, 128);
const QColor kSimulationColour(128, 0, 0);
const QColor kCurrentColour(0, 128, 0);
// The fourth number is the opacity out of 255, so the plot shows through the band. The legend's
// marker for it gets an opaque colour of its own in PrepareTransientChart.
const QColor kWarmUpColour(128, 128, 128, 48);
const QColor kSteadyColour(0, 0, 0);
const QColor kIntervalColour(128, 0, 0, 56);

// Texts of the model are taken as UTF-8. The length is passed along, so the conversion does not
// depend on a terminating zero.
QString ToQt(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string ToModel(const QString& text) { return text.toStdString(); }

// QString::number ignores the locale and writes no group separators, so the same text serves the
// screen, the copies and the command line.
QString Integer(std::int64_t value) { return QString::number(value); }

int ProcessorThreads() { return ProcessorCount(); }

// The job's own fields as the last window left them: kept while the program runs.
struct Choices {
    // Texts are kept raw, even unreadable ones: they come back as they were typed and are judged
    // at the next press. KeepChoices fills this struct by position, so the order of the fields
    // must match the list there.
    QString runs;
    QString firstChannels;
    QString lastChannels;
    std::optional<QString> warmUp;  // absent: the automatic value of the window's parameters
    bool precisionOn = false;
    QString precision;
    QString maxRuns;
    // An index into kMetrics, in whose order the list is filled. The constructor checks it against
    // the number of figures before it is used.
    int metric = 0;  // the index of the chart's figure
    QString target;
    QString serviceLaw;
    // An index into kSweepChoices, where 0 is the channel count. It is checked against the array's
    // size when a window takes it over.
    int sweep = 0;  // the index of what is swept
    QString sweepRange;
};
// One slot for the whole program, shared by every analysis window and made at the first call. It
// is empty until a window first keeps its choices, and again after ForgetChoices; an empty slot
// means that the defaults apply.
std::optional<Choices>& KeptChoices()
{
    static std::optional<Choices> choices;
    return choices;
}

// Written with a comma and given the window's own separator when it is put into the field, so that
// RealNumber can read it back there.
const char* const kDefaultPrecision = "0,01";
constexpr std::int64_t kDefaultMaxRuns = kPrecisionRuns;

// A number of the field as StrToFloat reads it with the window's separator; nothing for a
// text that is not a finite number.
std::optional<double> RealNumber(const QString& text, char separator)
{
    // Two ways to fail end alike: a text StrToFloat throws on, and one that it reads as infinite
    // or not a number. The callers compare the value with limits, and a NaN would pass tests such
    // as "less than 0" or "at least T" unnoticed.
    try {
        const double value = StrToFloat(ToModel(text), separator);
        if (!std::isfinite(value))
            return std::nullopt;
        return value;
    } catch (const Exception&) {
        return std::nullopt;
    }
}

// A whole number of the field within [low, high], as StrToInt reads it.
std::optional<std::int64_t> WholeNumber(const QString& text, std::int64_t low, std::int64_t high)
{
    // A text that is no number and a number outside the limits both give nothing, so one message
    // of the caller has to cover both. The limits are inclusive: for 1 to 100, "0" gives nothing
    // and "100" gives 100.
    try {
        const std::int64_t value = StrToInt(ToModel(text));
        if (value < low || value > high)
            return std::nullopt;
        return value;
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

// What is wrong with a service law, in the window's words (with the laws, below).
QString ServiceLawMessage(const InputError& error);

// What may be swept, as the list offers it, and the symbol of its axis and column.
constexpr SweepParameter kSweepChoices[] = {SweepParameter::Channels, SweepParameter::ArrivalRate,
                                            SweepParameter::ServiceRate,
                                            SweepParameter::ServiceTime, SweepParameter::Time};

QString SweepChoiceText(SweepParameter parameter)
{
    // No default label, so that a compiler with switch warnings on points here when a
    // SweepParameter is added. The empty text after the switch is for a value outside the
    // enumeration.
    switch (parameter) {
    case SweepParameter::Channels: return QStringLiteral("число каналов");
    case SweepParameter::ArrivalRate: return QStringLiteral("λ — интенсивность потока");
    case SweepParameter::ServiceRate: return QStringLiteral("μ — интенсивность обслуживания");
    case SweepParameter::ServiceTime: return QStringLiteral("s — постоянное время обслуживания");
    case SweepParameter::Time: return QStringLiteral("T — общее время");
    }
    return {};
}

// Used where room is short: the head of the table's first column, the name of the dashed line,
// titles and messages. The channel count has no letter here but the column's own caption.
QString SweepSymbol(SweepParameter parameter)
{
    switch (parameter) {
    case SweepParameter::Channels: return QStringLiteral("Каналы");
    case SweepParameter::ArrivalRate: return QStringLiteral("λ");
    case SweepParameter::ServiceRate: return QStringLiteral("μ");
    case SweepParameter::ServiceTime: return QStringLiteral("s");
    case SweepParameter::Time: return QStringLiteral("T");
    }
    return {};
}

QString SweepAxisTitle(SweepParameter parameter)
{
    switch (parameter) {
    case SweepParameter::Channels: return QStringLiteral("Число каналов");
    case SweepParameter::ArrivalRate: return QStringLiteral("Интенсивность входящего потока λ");
    case SweepParameter::ServiceRate: return QStringLiteral("Интенсивность обслуживания μ");
    case SweepParameter::ServiceTime: return QStringLiteral("Время обслуживания s");
    case SweepParameter::Time: return QStringLiteral("Общее время T");
    }
    return {};
}

// What is wrong with a sweep's range, naming the field.
QString SweepMessage(const InputError& error)
{
    // Each message begins with the field's name, because it is shown in a box of its own, away
    // from the field.
    const QString field = QStringLiteral("Перебор: ");
    switch (error.Problem()) {
    case InputProblem::EmptyRange:
        return field + QStringLiteral("диапазон пуст — начало A равно концу B");
    case InputProblem::ReversedRange:
        return field + QStringLiteral("начало A больше конца B — диапазон задан наоборот");
    case InputProblem::ZeroStep: return field + QStringLiteral("шаг не может быть равен 0");
    case InputProblem::NegativeStep: return field + QStringLiteral("шаг должен быть больше 0");
    case InputProblem::TooManyPoints:
        return field + QStringLiteral(
                           "больше 1000 точек — увеличьте шаг или уменьшите число "
                           "точек");
    // One kind of problem with two causes, told apart by the part at fault: a number of points
    // outside 2 to 1000, or else a value of the range that is not above 0.
    case InputProblem::OutOfRange:
        if (error.Field() == "POINTS")
            return field + QStringLiteral("число точек — целое от 2 до 1000");
        return field + QStringLiteral("значения должны быть больше 0");
    // Whatever is left is taken as a matter of form, so the message shows the three ways to write
    // a range. A bad number of points still gets its own text.
    default:
        if (error.Field() == "POINTS")
            return field + QStringLiteral("число точек — целое от 2 до 1000");
        return field + QStringLiteral(
                           "введите диапазон A:B, A:B:шаг или A:B#точек, "
                           "например 0,5:5#20");
    }
}

// About ten numbered ticks at a round step: 1, 2 or 5 times a power of ten; its decimals.
std::pair<double, int> RoundStep(double range)
{
    // A tenth of the range is the least step wanted. The floor of 1e-12 keeps the logarithm below
    // away from zero. For a range of 4.5: rough 0.45, power 0.1, and of 0.1, 0.2 and 0.5 the last
    // is the first to reach 0.45.
    const double rough = std::max(range, 1e-12) / 10;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // The step when even 5 times the power is too small: for a range of 7, rough is 0.7 and power
    // 0.1, so 0.5 does not reach it and the step becomes 1.
    double step = 10 * power;
    for (double factor : {1.0, 2.0, 5.0})
        if (factor * power >= rough) {
            step = factor * power;
            break;
        }
    // The decimals come from the step's power of ten: 0.5 gives 1, 0.02 gives 2, and 1 or more
    // gives 0. The 1e-9 is there because the logarithm of a step such as 0.001 may come out a hair
    // below -3, and floor would then ask for a digit too many.
    return {step, std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)))};
}

// The figures the first chart may show, as the list offers them and as the axis names them
// (the refusal probability's as it always was).
QString MetricChoiceText(Metric metric)
{
    switch (metric) {
    case Metric::RefusalProbability: return QStringLiteral("P — вероятность отказа");
    case Metric::RelativeThroughput:
        return QStringLiteral("Q — относительная пропускная способность");
    case Metric::AbsoluteThroughput: return QStringLiteral("A — абсолютная пропускная способность");
    case Metric::MeanBusyChannels: return QStringLiteral("k — среднее число занятых каналов");
    case Metric::LoadPerChannel: return QStringLiteral("k/N — загрузка одного канала");
    }
    return {};
}

// The long name, for the value axis, the tab and the titles; MetricChoiceText puts the symbol
// first instead, since the closed list shows only the start of an item.
QString MetricName(Metric metric)
{
    switch (metric) {
    case Metric::RefusalProbability: return QStringLiteral("Вероятность отказа");
    case Metric::RelativeThroughput:
        return QStringLiteral("Относительная пропускная способность Q");
    case Metric::AbsoluteThroughput: return QStringLiteral("Абсолютная пропускная способность A");
    case Metric::MeanBusyChannels: return QStringLiteral("Среднее число занятых каналов k");
    case Metric::LoadPerChannel: return QStringLiteral("Загрузка одного канала k/N");
    }
    return {};
}

QString MetricSymbolText(Metric metric)
{
    // The view's own length is used, since a string_view need not end in a zero.
    const std::string_view symbol = MetricSymbol(metric);
    return QString::fromUtf8(symbol.data(), qsizetype(symbol.size()));
}

// P, Q and k/N are shares of 0 to 1; A and k are not.
bool IsShareMetric(Metric metric)
{
    // Told by exclusion: a figure added to Metric would count as a share, with its interval
    // clipped to [0, 1] and its axis ending at 1, until it is named here.
    return metric != Metric::AbsoluteThroughput && metric != Metric::MeanBusyChannels;
}

// One figure of a channel count from its runs.
struct MetricEstimate {
    // The two parts can be absent separately. Without an estimate AddChartPoint draws nothing;
    // with an estimate but no interval it draws the ring without a bar.
    std::optional<double> estimate;
    std::optional<ConfidenceInterval> ci95;  // clipped to [0, 1] for a share
    bool fewEvents = false;
};

MetricEstimate EstimateOf(const ReplicationSummary& summary, Metric metric)
{
    const RatioStatistics figure = SimulatedMetric(summary, metric);
    MetricEstimate estimate{figure.estimate, figure.ci95, figure.fewEvents};
    // An interval computed around a small share can reach below 0: -0.02 to 0.11 is shown as 0 to
    // 0.11. The estimate itself is left as it came, and so are the intervals of A and k, which are
    // not bounded by 1.
    if (estimate.ci95 && IsShareMetric(metric)) {
        estimate.ci95->low = std::clamp(estimate.ci95->low, 0.0, 1.0);
        estimate.ci95->high = std::clamp(estimate.ci95->high, 0.0, 1.0);
    }
    return estimate;
}

LossSystem SystemOf(const AnalysisSettings& settings)
{
    // Both service figures are copied together with the flag that tells them apart. This is the
    // system of the window's parameters alone; a law typed in the window is laid over it by
    // TheorySystem.
    LossSystem system;
    system.channels = settings.channels;
    system.arrivalRate = settings.arrivalRate;
    system.fixedService = settings.fixedService;
    system.serviceRate = settings.serviceRate;
    system.serviceTime = settings.serviceTime;
    return system;
}

// A command line's argument, in single quotes where a shell would read it otherwise.
QString ShellWord(const QString& text)
{
    // An empty value starts as not plain and so becomes a pair of quotes; left bare it would
    // vanish from the command and the next option would be read as its value.
    bool plain = !text.isEmpty();
    for (QChar c : text)
        plain = plain && (c.isLetterOrNumber() || QStringLiteral(",._:/=+-").contains(c));
    if (plain)
        return text;
    QString quoted = text;
    // Inside single quotes a shell knows no escape, so each quote of the text closes the quoting,
    // adds an escaped quote and opens it again. A text such as uniform:1;3 has no quote but is
    // wrapped as well, because of the semicolon.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

}  // namespace

const std::vector<QString>& TAnalysisForm::ColumnCaptions()
{
    // Made at the first call and kept, so the reference given out stays valid. A line break
    // becomes a blank: in a copied table it would split the line of captions in two.
    static const std::vector<QString> captions = [] {
        std::vector<QString> texts;
        for (const char* caption : kShownCaptions)
            texts.push_back(QString::fromUtf8(caption).replace(u'\n', u' '));
        return texts;
    }();
    return captions;
}

// A window that is open keeps what its fields hold and may store it again later; the next one
// opened finds the slot empty and starts from the defaults.
void TAnalysisForm::ForgetChoices() { KeptChoices().reset(); }

// The parameters are held twice: as texts for the job and the command line, and converted for the
// formulas and labels. The body then goes in a fixed order: defaults, the choices kept from an
// earlier window, most signals after the values they watch, the charts, and at the end the idle
// state. Moving a connect above its first setting would run handlers on half-made charts.
TAnalysisForm::TAnalysisForm(const RunParameters& parameters, char decimalSeparator,
                             QWidget* parent)
    : QDialog(parent, kFrame),
      parameters_(parameters),
      separator_(decimalSeparator),
      settings_(ConvertAnalysisSettings(parameters, decimalSeparator)),
      clock_(CalendarSeconds),
      threads_(ProcessorThreads())
{
    ui = std::make_unique<Ui::TAnalysisForm>();
    ui->setupUi(this);
    // From here on, short names for widgets that the form has created as children of this window.
    // They go with the window, and nothing in this file deletes them.
    NOfChannels = ui->NOfChannels;
    TotalTime = ui->TotalTime;
    ArrivalRate = ui->ArrivalRate;
    Label4 = ui->Label4;
    Service = ui->Service;
    Load = ui->Load;
    Runs = ui->Runs;
    FirstChannels = ui->FirstChannels;
    LastChannels = ui->LastChannels;
    WarmUp = ui->WarmUp;
    WarmUpNote = ui->WarmUpNote;
    PrecisionOn = ui->PrecisionOn;
    Precision = ui->Precision;
    MaxRuns = ui->MaxRuns;
    StartButton = ui->StartButton;
    StopButton = ui->StopButton;
    Progress = ui->Progress;
    Table = ui->Table;
    SeedLabel = ui->SeedLabel;
    SweepChoice = ui->SweepChoice;
    SweepRange = ui->SweepRange;
    MetricChoice = ui->MetricChoice;
    Target = ui->Target;
    TargetAnswer = ui->TargetAnswer;
    ServiceLaw = ui->ServiceLaw;
    Charts = ui->Charts;
    Chart = ui->Chart;
    TransientChart = ui->TransientChart;
    StateChart = ui->StateChart;
    StateTable = ui->StateTable;

    // The opening size, within the screen's room (the frame taken to be the main window's).
    QSize room = kClientSize;
    // Without a screen the designed size stands. With one, the frame is subtracted first, because
    // resize() sets the size inside the frame; the margins of the main window are used as this
    // window has not been shown yet.
    if (QScreen* shown = screen()) {
        const QWidget* main = Application ? Application->MainWindow() : nullptr;
        const QMargins frame = main ? KnownFrameMargins(main) : QMargins();
        room = room.boundedTo(shown->availableGeometry().size().shrunkBy(frame));
    }
    // The chart's figure is chosen beside the tabs, on the tab bar's row.
    Charts->removeTab(Charts->indexOf(ui->MetricBox));
    // removeTab takes the page out of the tabs without destroying it, so the same widget can be
    // put into the corner. Until then it is an ordinary page of the form.
    Charts->setCornerWidget(ui->MetricBox, Qt::TopRightCorner);
    // No taller than the tabs, so that the charts keep their room.
    const int tabHeight = Charts->tabBar()->sizeHint().height();
    MetricChoice->setMaximumHeight(tabHeight);
    ui->MetricBox->setMaximumHeight(tabHeight);
    // Shown by hand, since a tab widget hides the pages that are not current and the box was one
    // of its pages.
    ui->MetricBox->show();
    Table->setMinimumHeight(kTableMinimumHeight);
    Charts->setMinimumSize(kChartMinimumSize);
    // When the window grows, the charts below are given the larger part of the new height.
    ui->Splitter->setStretchFactor(0, 1);
    ui->Splitter->setStretchFactor(1, 2);
    // Comes after the minimum sizes above, which minimumSizeHint takes into account; a small
    // screen therefore cannot shrink the window below what its parts need.
    resize(room.expandedTo(minimumSizeHint()));
    // The table with the room of its eight rows at first, the charts with the rest.
    layout()->activate();
    // The splitter's height is that of the new size only because the layout was activated just
    // before; without that it would still be the height from the form.
    const int shared = ui->Splitter->height();
    // Eight rows of the height set for the table further down, plus 48 pixels for the head, but at
    // most half. With a font of 16 pixels that is 8 * 22 + 48 = 224: of 560 pixels the table gets
    // 224, of 300 only 150.
    const int tableRoom = std::min(shared / 2, 8 * (fontMetrics().height() + 6) + 48);
    ui->Splitter->setSizes({tableRoom, std::max(0, shared - tableRoom)});
    move(kScreenPlace);
    // Kept on the screen at every showing, as the windows the application creates are.
    if (Application)
        installEventFilter(Application);
    // A box must never count as the last window whose closing ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Plain text, so that a sign such as "<" in a label is shown and not taken for markup.
    for (QLabel* label : findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->adjustSize();
    }

    ShowParameters();
    // "до" alone would tell a screen reader little.
    LastChannels->setAccessibleName(QStringLiteral("Каналы до"));
    PrecisionOn->setAccessibleName(QStringLiteral("Точность: полуширина интервала P"));
    Precision->setAccessibleName(QStringLiteral("Полуширина интервала P"));
    MaxRuns->setAccessibleName(QStringLiteral("Прогонов не более"));
    PrecisionOn->setToolTip(QStringLiteral(
        "Прогоны идут сотнями, пока 95 % интервал P не станет не шире ± этого числа"));
    TransientChart->setAccessibleName(
        QStringLiteral("Вероятность занятости всех каналов по времени"));
    Table->setAccessibleName(QStringLiteral("Сравнение по числу каналов"));
    Chart->setAccessibleName(QStringLiteral("Вероятность отказа по числу каналов"));
    Runs->setText(Integer(kDefaultRuns));
    FirstChannels->setText(Integer(1));
    // The range ends kChannelsBeyondN past N, at no less than kDefaultLastChannels and at no more
    // than kMaxChannels, so the default passes ReadJob's check for any N that itself lies within
    // the limit.
    const int defaultLast = std::min(
        kMaxChannels, std::max(settings_.channels + kChannelsBeyondN, kDefaultLastChannels));
    LastChannels->setText(Integer(defaultLast));
    // The leading colons pick the free function, which knows nothing of a service law. The member
    // of the same name asks the law's field, and that is filled only further down.
    WarmUp->setText(Decimals(::AutomaticWarmUp(settings_)));
    WarmUpNote->setText(settings_.fixedService ? QStringLiteral("авто: 3·s, не более T/2")
                                               : QStringLiteral("авто: 3/μ, не более T/2"));
    Precision->setText(QString::fromUtf8(kDefaultPrecision).replace(u',', QChar(separator_)));
    MaxRuns->setText(Integer(kDefaultMaxRuns));
    bool precisionOn = false;
    int keptMetric = 0;
    int keptSweep = 0;
    // Items go in by the array's order, because SweptParameter turns the chosen index straight
    // back into an element of kSweepChoices.
    for (SweepParameter parameter : kSweepChoices)
        SweepChoice->addItem(SweepChoiceText(parameter));
    SweepChoice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    SweepChoice->setMinimumContentsLength(10);
    SweepChoice->setAccessibleName(QStringLiteral("Перебирать"));
    SweepRange->setAccessibleName(QStringLiteral("Диапазон перебора"));
    SweepRange->setPlaceholderText(QStringLiteral("A:B, A:B:шаг или A:B#точек"));
    SweepRange->setToolTip(QStringLiteral(
        "От A до B с шагом (0,5:5:0,5) или числом точек (0,5:5#20); без них — 11 точек"));
    // Filled in the order of kMetrics, by whose index the choice is read back and kept.
    for (Metric metric : kMetrics)
        MetricChoice->addItem(MetricChoiceText(metric));
    // The list as narrow as a short name, its items whole when it opens.
    MetricChoice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    MetricChoice->setMinimumContentsLength(14);
    MetricChoice->setAccessibleName(QStringLiteral("Показатель на графике"));
    Target->setAccessibleName(QStringLiteral("Цель: нужное число каналов"));
    // The field's own caption is its grey text: the row has no room for a label.
    Target->setPlaceholderText(QStringLiteral("цель: P <= 0") + QChar(separator_) +
                               QStringLiteral("2"));
    Target->setToolTip(QStringLiteral(
        "Например «P <= 0,2», «Q >= 0,9», «A >= 1,2», «k/N <= 0,5»: наименьшее число каналов "
        "по формуле Эрланга"));
    TargetAnswer->setAccessibleName(QStringLiteral("Нужное число каналов"));
    // The check from the target's own menu (after its editing items) and from the answer's.
    CheckTarget = new QAction(QStringLiteral("Проверить прогонами"), this);
    CheckTarget->setToolTip(
        QStringLiteral("Прогоны только при N − 1 и N ответа, с числом "
                       "прогонов, разогревом и законом окна"));
    connect(CheckTarget, &QAction::triggered, this,
            [this] { Guard([this] { CheckTargetClick(); }); });
    TargetAnswer->setContextMenuPolicy(Qt::ActionsContextMenu);
    TargetAnswer->addAction(CheckTarget);
    Target->setContextMenuPolicy(Qt::CustomContextMenu);
    // Made anew for each request: the caller owns the menu that createStandardContextMenu returns,
    // and the unique_ptr deletes it once exec has returned. The check survives that, since adding
    // an action to a menu does not hand it over.
    connect(Target, &QWidget::customContextMenuRequested, this, [this](const QPoint& where) {
        std::unique_ptr<QMenu> menu(Target->createStandardContextMenu());
        menu->addSeparator();
        menu->addAction(CheckTarget);
        menu->exec(Target->mapToGlobal(where));
    });
    ServiceLaw->setAccessibleName(QStringLiteral("Закон обслуживания в прогонах"));
    ServiceLaw->setPlaceholderText(settings_.fixedService ? QStringLiteral("fixed")
                                                          : QStringLiteral("exp"));
    ServiceLaw->setToolTip(QStringLiteral(
        "Закон времени обслуживания в повторных прогонах: exp, fixed, uniform:A;B, erlang:K, "
        "hyper:CV; пусто — как в окне параметров. Формула Эрланга от закона не зависит, "
        "только от среднего времени обслуживания"));
    // Laid over the defaults set above. The kept texts are not checked here; the two indexes are,
    // further down, before anything is looked up by them.
    if (const std::optional<Choices>& kept = KeptChoices()) {
        Runs->setText(kept->runs);
        FirstChannels->setText(kept->firstChannels);
        LastChannels->setText(kept->lastChannels);
        // Without a warm-up of its own, the field keeps the automatic value of these parameters,
        // which may differ from those of the window that kept the choices.
        if (kept->warmUp)
            WarmUp->setText(*kept->warmUp);
        precisionOn = kept->precisionOn;
        Precision->setText(kept->precision);
        MaxRuns->setText(kept->maxRuns);
        keptMetric = kept->metric;
        Target->setText(kept->target);
        ServiceLaw->setText(kept->serviceLaw);
        keptSweep = kept->sweep;
        SweepRange->setText(kept->sweepRange);
    }
    // Set before the signal is connected, and followed by a direct call: toggled is not sent when
    // the box already has the state asked for, and the fields would then not be opened and closed
    // to match it.
    PrecisionOn->setChecked(precisionOn);
    connect(PrecisionOn, &QCheckBox::toggled, this, [this](bool on) { SetPrecisionOn(on); });
    SetPrecisionOn(precisionOn);
    // The chart shows the range of the fields where they read as one.
    int shownFirst = 1;
    int shownLast = defaultLast;
    const auto keptFirst = WholeNumber(FirstChannels->text(), 1, kMaxChannels);
    const auto keptLast = WholeNumber(LastChannels->text(), 1, kMaxChannels);
    // Kept texts may be unreadable or the wrong way round. The chart then shows the default range,
    // while the fields keep what was typed for the user to put right.
    if (keptFirst && keptLast && *keptFirst <= *keptLast) {
        shownFirst = static_cast<int>(*keptFirst);
        shownLast = static_cast<int>(*keptLast);
    }

    StartButton->SetGlyph(CogwheelsGlyph());
    // In a QDialog, Enter pressed in a field goes to an auto-default button. With that switched
    // off, finishing a number with Enter does not start a job.
    for (TBitBtn* button : {StartButton, StopButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // A range of one step and not of none: a bar from 0 to 0 is drawn by Qt as a running busy
    // sign.
    Progress->setRange(0, 1);
    Progress->setValue(0);
    Progress->setFormat(QString());

    Table->setColumnCount(kColumnCount);
    Table->setRowCount(0);
    for (int column = 0; column < kColumnCount; ++column)
        Table->setHorizontalHeaderItem(
            column, new QTableWidgetItem(QString::fromUtf8(kShownCaptions[column])));
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->horizontalHeader()->setSectionsClickable(false);
    Table->verticalHeader()->hide();
    // The same 6 pixels over the font's height that the opening size of the table was reckoned
    // with.
    Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 6);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setWordWrap(false);
    // The context menu is made of the widget's own actions, in the order they are added, so the
    // addAction calls here and below fix the menus' order.
    Table->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(QStringLiteral("Копировать"), Table);
    copy->setShortcut(QKeySequence::Copy);
    // The views each have a Copy action on the same keys. Limited to the widget that has the
    // focus, they do not compete; with the default context of the whole window Qt would find the
    // keys ambiguous and run none of them.
    copy->setShortcutContext(Qt::WidgetShortcut);
    auto* saveTable = new QAction(QStringLiteral("Сохранить таблицу как CSV..."), Table);
    auto* saveRuns = new QAction(QStringLiteral("Сохранить прогоны как CSV..."), Table);
    Table->addAction(copy);
    Table->addAction(saveTable);
    Table->addAction(saveRuns);
    connect(copy, &QAction::triggered, this, [this] { Guard([this] { CopyTable(); }); });
    connect(saveTable, &QAction::triggered, this, [this] { Guard([this] { SaveTableCsv(); }); });
    connect(saveRuns, &QAction::triggered, this, [this] { Guard([this] { SaveRunsCsv(); }); });

    // Both entries call the same method, which looks at the tab in front to tell which chart is
    // meant.
    for (QChartView* view : {Chart, TransientChart}) {
        view->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto* saveChart = new QAction(QStringLiteral("Сохранить рисунок..."), view);
        view->addAction(saveChart);
        connect(saveChart, &QAction::triggered, this, [this] { Guard([this] { SaveChart(); }); });
    }
    auto* copyChart = new QAction(QStringLiteral("Копировать"), Chart);
    copyChart->setShortcut(QKeySequence::Copy);
    copyChart->setShortcutContext(Qt::WidgetShortcut);
    auto* saveChartCsv = new QAction(QStringLiteral("Сохранить как CSV..."), Chart);
    Chart->addAction(copyChart);
    Chart->addAction(saveChartCsv);
    connect(copyChart, &QAction::triggered, this, [this] { Guard([this] { CopyChart(); }); });
    connect(saveChartCsv, &QAction::triggered, this, [this] { Guard([this] { SaveChartCsv(); }); });
    auto* copyTransient = new QAction(QStringLiteral("Копировать"), TransientChart);
    copyTransient->setShortcut(QKeySequence::Copy);
    copyTransient->setShortcutContext(Qt::WidgetShortcut);
    auto* saveTransient = new QAction(QStringLiteral("Сохранить как CSV..."), TransientChart);
    TransientChart->addAction(copyTransient);
    TransientChart->addAction(saveTransient);
    connect(copyTransient, &QAction::triggered, this,
            [this] { Guard([this] { CopyTransient(); }); });
    connect(saveTransient, &QAction::triggered, this,
            [this] { Guard([this] { SaveTransientCsv(); }); });
    // The states: the picture from the chart, the copy from either.
    StateChart->setContextMenuPolicy(Qt::ActionsContextMenu);
    StateTable->setContextMenuPolicy(Qt::ActionsContextMenu);
    {
        auto* saveStates = new QAction(QStringLiteral("Сохранить рисунок..."), StateChart);
        StateChart->addAction(saveStates);
        connect(saveStates, &QAction::triggered, this, [this] { Guard([this] { SaveChart(); }); });
        // Both copies give the same text, as StatesText reads the table whichever view was asked.
        for (QWidget* view : std::initializer_list<QWidget*>{StateChart, StateTable}) {
            auto* copyStates = new QAction(QStringLiteral("Копировать"), view);
            copyStates->setShortcut(QKeySequence::Copy);
            copyStates->setShortcutContext(Qt::WidgetShortcut);
            view->addAction(copyStates);
            connect(copyStates, &QAction::triggered, this,
                    [this] { Guard([this] { CopyStates(); }); });
        }
    }
    StateChart->setRenderHint(QPainter::Antialiasing);
    StateChart->setFrameShape(QFrame::StyledPanel);
    StateChart->setAccessibleName(QStringLiteral("Вероятности состояний"));
    StateTable->setAccessibleName(QStringLiteral("Вероятности состояний по числу занятых каналов"));
    StateTable->setColumnCount(5);
    StateTable->setHorizontalHeaderLabels({QStringLiteral("k"),
                                           QStringLiteral("p_k, теория\n(установившийся режим)"),
                                           QStringLiteral("Оценка\nпо прогонам"),
                                           QStringLiteral("95 %\nот"), QStringLiteral("95 %\nдо")});
    StateTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    StateTable->horizontalHeader()->setSectionsClickable(false);
    StateTable->verticalHeader()->hide();
    StateTable->verticalHeader()->setDefaultSectionSize(StateTable->fontMetrics().height() + 6);
    StateTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With the Maximum width below, the table takes the width of its columns and leaves the rest
    // of the page to the chart.
    StateTable->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    StateTable->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Expanding);

    // The report from every view's menu, and Ctrl+P from anywhere in the window.
    for (QWidget* view :
         std::initializer_list<QWidget*>{Table, Chart, TransientChart, StateChart, StateTable}) {
        auto* print = new QAction(QStringLiteral("Печать..."), view);
        auto* pdf = new QAction(QStringLiteral("Сохранить как PDF..."), view);
        view->addAction(print);
        view->addAction(pdf);
        connect(print, &QAction::triggered, this,
                [this] { Guard([this] { PrintReportClick(); }); });
        connect(pdf, &QAction::triggered, this,
                [this] { Guard([this] { SaveReportPdfClick(); }); });
    }
    // The keys hang on one action of the window. The print entries of the views carry no shortcut,
    // so there is nothing for the keys to clash with.
    auto* printKey = new QAction(this);
    printKey->setShortcut(QKeySequence::Print);
    addAction(printKey);
    connect(printKey, &QAction::triggered, this, [this] { Guard([this] { PrintReportClick(); }); });

    // The index comes from outside this window and is used to look up an array, so a value outside
    // the list falls back to the channel count.
    if (keptSweep < 0 || keptSweep >= static_cast<int>(std::size(kSweepChoices)))
        keptSweep = 0;
    SweepChoice->setCurrentIndex(keptSweep);
    connect(SweepChoice, &QComboBox::currentIndexChanged, this, [this] { OnSweepChosen(); });
    // Called directly, because the list's signal was connected after the index was set and has not
    // been sent for it.
    OnSweepChosen();
    if (keptMetric < 0 || keptMetric >= static_cast<int>(kMetrics.size()))
        keptMetric = 0;
    // Must be set before the charts are prepared: ResetChart draws the curve and names the axis
    // and the tab by it.
    metric_ = kMetrics[static_cast<std::size_t>(keptMetric)];
    MetricChoice->setCurrentIndex(keptMetric);
    // Both charts have to exist before ResetChart, which fills the first and then shows the
    // transient and the states for one channel count.
    PrepareChart();
    PrepareTransientChart();
    // The formula's line for the range offered, before any press.
    ResetChart(shownFirst, shownLast);
    // Connected after the index is set, so that restoring the choice does not draw everything
    // twice. The index can be -1 when the list has no choice, hence the check.
    connect(MetricChoice, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(kMetrics.size()))
            SetChartMetric(kMetrics[static_cast<std::size_t>(index)]);
    });
    // The formula answers at once, as the target is typed.
    connect(Target, &QLineEdit::textChanged, this, [this] { AnswerTarget(); });
    // The kept target was put into the field before the signal was connected, so its answer is
    // asked for once by hand.
    AnswerTarget();
    // Remembers the automatic value as text. A field that still shows exactly this text counts as
    // untouched, and only then is it brought in line with the law just restored; a warm-up the
    // user typed stays.
    automaticWarmUpShown_ = Decimals(::AutomaticWarmUp(settings_));
    if (WarmUp->text() == automaticWarmUpShown_)
        OnServiceLawEdited();
    connect(ServiceLaw, &QLineEdit::textChanged, this, [this] { OnServiceLawEdited(); });
    // A row picked in the table shows its count's start.
    connect(Table, &QTableWidget::itemSelectionChanged, this, [this] {
        // Whole rows are selected, so the first cell picked tells the row. Emptying the table also
        // ends up here, with nothing picked.
        const QList<QTableWidgetItem*> picked = Table->selectedItems();
        if (picked.isEmpty())
            return;
        const auto row = static_cast<std::size_t>(picked.front()->row());
        // Row i of the table is element i of summaries_, as both are filled by AddSummary and
        // emptied together at a press. The row is stored before the two calls, because SummaryOf
        // prefers it and a sweep's points all have the same channel count.
        if (row < summaries_.size()) {
            chosenRow_ = static_cast<int>(row);
            ShowTransient(summaries_[row].channels);
            ShowStates(summaries_[row].channels);
        }
    });

    // For the resize events, by which the legend is shown or hidden.
    for (QChartView* view : {Chart, TransientChart})
        view->installEventFilter(this);

    connect(StartButton, &QPushButton::clicked, this,
            [this] { Guard([this] { StartButtonClick(); }); });
    connect(StopButton, &QPushButton::clicked, this,
            [this] { Guard([this] { StopButtonClick(); }); });
    // Puts the buttons and fields into the idle state through the same code that a job's end uses.
    SetRunning(false);
    Runs->setFocus();
    Runs->selectAll();
}

TAnalysisForm::~TAnalysisForm()
{
    // Before any widget goes: no thread is left to report to this window.
    checkWork_.Stop();
    work_.Stop();
}

// Also the yardstick for the warm-up: the field is recognised as automatic by comparing its text
// with what this gives. Both sides must therefore come from here; a value formatted by FloatToStr
// could differ in its digits and be taken for one the user typed.
QString TAnalysisForm::Decimals(double value) const { return ToQt(FormatFloat(value, separator_)); }

void TAnalysisForm::ShowParameters()
{
    NOfChannels->setText(ToQt(IntToStr(settings_.channels)));
    TotalTime->setText(ToQt(FloatToStr(settings_.totalTime, separator_)));
    ArrivalRate->setText(ToQt(FloatToStr(settings_.arrivalRate, separator_)));
    // One pair of label and field serves both kinds of service. Only the constant time needs
    // another caption; for the rate the form's own text stands.
    if (settings_.fixedService) {
        Label4->setText(QStringLiteral("Время обслуживания каждой заявки"));
        Service->setText(ToQt(FloatToStr(settings_.serviceTime, separator_)));
    } else {
        Service->setText(ToQt(FloatToStr(settings_.serviceRate, separator_)));
    }
    Label4->adjustSize();
    Load->setText(Decimals(settings_.load));
    // The parameters belong to the parameters window, which checks them: here they are shown
    // plainly as texts, without the frame and the white of a field one types in, yet they can
    // still be selected and copied.
    for (QLineEdit* field : {NOfChannels, TotalTime, ArrivalRate, Service, Load}) {
        field->setReadOnly(true);
        // Focus by a click only: Tab passes over these fields and goes through the ones to be
        // filled in, yet their text can be picked with the mouse.
        field->setFocusPolicy(Qt::ClickFocus);
        field->setFrame(false);
        QPalette colours = field->palette();
        colours.setColor(QPalette::Base, colours.color(QPalette::Window));
        field->setPalette(colours);
        field->setToolTip(QStringLiteral("Изменяется в окне параметров"));
    }
}

void TAnalysisForm::KeepChoices() const
{
    // Filled by position, in the order of Choices. The nullopt in the fourth place is the warm-up,
    // which is added below only when it differs from both automatic values, the one under the law
    // and the one without.
    Choices choices{Runs->text(),       FirstChannels->text(),        LastChannels->text(),
                    std::nullopt,       PrecisionOn->isChecked(),     Precision->text(),
                    MaxRuns->text(),    MetricChoice->currentIndex(), Target->text(),
                    ServiceLaw->text(), SweepChoice->currentIndex(),  SweepRange->text()};
    // The warm-up as shown is the automatic one, made again for the next window's parameters.
    if (WarmUp->text() != Decimals(AutomaticWarmUp()) &&
        WarmUp->text() != Decimals(::AutomaticWarmUp(settings_)))
        choices.warmUp = WarmUp->text();
    KeptChoices() = std::move(choices);
}

void TAnalysisForm::SetPrecisionOn(bool on)
{
    // With a precision the runs are made until it is reached, up to the most runs.
    Runs->setEnabled(!on);
    // A field that is closed keeps its text. With the box checked, ReadJob takes the limit from
    // MaxRuns and does not mind what Runs holds.
    Precision->setEnabled(on);
    MaxRuns->setEnabled(on);
}

// ---------------------------------------------------------------------------------------------
// A press

std::optional<AnalysisJob> TAnalysisForm::ReadJob(bool withRange)
{
    // Tells the reason, puts the cursor into the field with its text selected, and gives back
    // nullopt, so that each check can refuse in one return statement. The checks stop at the first
    // fault: one message per press.
    auto refuse = [](QLineEdit* field, const char* message) {
        ShowMessage(QString::fromUtf8(message));
        FocusWithTextSelected(field);
        return std::nullopt;
    };
    const bool precisionOn = PrecisionOn->isChecked();
    const auto runs = WholeNumber(Runs->text(), kMinRuns, kMaxRuns);
    // With a precision the run count is not used, so an unreadable text in that closed field must
    // not block the press.
    if (!runs && !precisionOn)
        return refuse(Runs, "Число прогонов: введите целое число от 2 до 1 000 000");
    const std::optional<SweepParameter> swept = SweptParameter();
    // Both ends start at N. A sweep of another parameter leaves them so, which makes every one of
    // its points run with the window's own channel count; CheckTargetClick overwrites them.
    std::optional<std::int64_t> first = settings_.channels;
    std::optional<std::int64_t> last = settings_.channels;
    std::optional<Sweep> sweep;
    if (!withRange) {
        // The counts are the caller's.
    } else if (!swept) {
        first = WholeNumber(FirstChannels->text(), 1, kMaxChannels);
        if (!first)
            return refuse(FirstChannels, "Каналы от: введите целое число от 1 до 100");
        last = WholeNumber(LastChannels->text(), 1, kMaxChannels);
        if (!last)
            return refuse(LastChannels, "Каналы до: введите целое число от 1 до 100");
        // Equal ends are allowed and give a job of a single channel count.
        if (*last < *first)
            return refuse(LastChannels, "Каналы до: число не может быть меньше, чем в поле «от»");
    } else {
        try {
            // The name and an equals sign are put before the typed range, the same form that
            // CliCommand writes after --sweep. The parser then sees the whole and reports the part
            // at fault.
            sweep = ParseSweep(std::string(SweepParameterName(*swept)) + "=" +
                               ToModel(SweepRange->text()));
        } catch (const InputError& error) {
            ShowMessage(SweepMessage(error));
            FocusWithTextSelected(SweepRange);
            return std::nullopt;
        }
        // A sweep varies a value that the parameters have: s exists only with a constant service
        // time, and μ, just below, only with a random one. The messages name the parameter to
        // sweep instead.
        if (*swept == SweepParameter::ServiceTime && !settings_.fixedService) {
            ShowMessage(
                QStringLiteral("Перебор: s — постоянное время обслуживания; в окне "
                               "параметров оно не задано, перебирайте μ"));
            FocusWithTextSelected(SweepRange);
            return std::nullopt;
        }
        if (*swept == SweepParameter::ServiceRate && settings_.fixedService) {
            ShowMessage(
                QStringLiteral("Перебор: в окне параметров задано постоянное время "
                               "обслуживания, перебирайте s"));
            FocusWithTextSelected(SweepRange);
            return std::nullopt;
        }
    }
    // The warm-up as smo-cli takes it: from 0, less than T.
    const auto warmUp = RealNumber(WarmUp->text(), separator_);
    // A warm-up of its own must be shorter than every total time swept.
    const double shortest = sweep && sweep->parameter == SweepParameter::Time &&
                                    WarmUp->text() != Decimals(AutomaticWarmUp())
                                ? sweep->points.front()
                                : settings_.totalTime;
    // From 0 up to, but not including, the shortest time. For a sweep of T from 50 to 200, a
    // warm-up of 60 typed by hand is refused, since the run with T = 50 would end before it; the
    // first point is the smallest, as ranges run upwards. A field left automatic is measured
    // against the window's T.
    if (!warmUp || *warmUp < 0 || *warmUp >= shortest) {
        ShowMessage(QStringLiteral("Разогрев W: введите число не меньше 0 и меньше общего "
                                   "времени (") +
                    ToQt(FloatToStr(shortest, separator_)) + QStringLiteral(")"));
        FocusWithTextSelected(WarmUp);
        return std::nullopt;
    }
    std::optional<double> precision;
    std::optional<std::int64_t> maxRuns;
    if (precisionOn) {
        precision = RealNumber(Precision->text(), separator_);
        // Strictly between 0 and 1. With 0 the runs could not reach the target, and half a width
        // of 1 or more would say nothing about a probability.
        if (!precision || *precision <= 0 || *precision >= 1)
            return refuse(Precision, "Точность: введите число больше 0 и меньше 1");
        maxRuns = WholeNumber(MaxRuns->text(), kMinRuns, kMaxRuns);
        if (!maxRuns)
            return refuse(MaxRuns, "Прогонов не более: введите целое число от 2 до 1 000 000");
    }

    // The colons name the type: within this class plain ServiceLaw is the text field. The value
    // stays absent for a blank field, and the runs then follow the parameters window.
    std::optional<::ServiceLaw> law;
    if (!ServiceLaw->text().trimmed().isEmpty()) {
        try {
            law = ParseServiceLaw(ToModel(ServiceLaw->text()));
        } catch (const InputError& error) {
            ShowMessage(ServiceLawMessage(error));
            FocusWithTextSelected(ServiceLaw);
            return std::nullopt;
        }
        // A law must fit what the parameters give. For exp a rate is needed, but here only a
        // constant time is known; the check for fixed below is its mirror image.
        if (law->kind == ServiceLawKind::Exponential && settings_.fixedService) {
            ShowMessage(QStringLiteral(
                "Закон обслуживания: exp — случайное время с интенсивностью μ, а в окне "
                "параметров задано постоянное время; оставьте поле пустым или введите "
                "uniform, erlang или hyper"));
            FocusWithTextSelected(ServiceLaw);
            return std::nullopt;
        }
        if (law->kind == ServiceLawKind::Fixed && !settings_.fixedService) {
            ShowMessage(QStringLiteral(
                "Закон обслуживания: fixed — постоянное время, а в окне параметров оно не "
                "задано; оставьте поле пустым или введите uniform, erlang или hyper"));
            FocusWithTextSelected(ServiceLaw);
            return std::nullopt;
        }
    }

    // All checks have passed, so the dereferences below hold: without a precision runs was read,
    // and with one maxRuns was. The first seed is not set here; each of the two callers gives its
    // own.
    AnalysisJob job;
    job.serviceLaw = law;
    job.parameterSweep = sweep;
    job.parameters = parameters_;
    job.decimalSeparator = separator_;
    // With a precision this is the most runs that may be made, not the number that will be.
    job.runs = precisionOn ? *maxRuns : *runs;
    // The field left as shown gives the automatic warm-up, made exactly by the runs.
    if (WarmUp->text() != Decimals(AutomaticWarmUp()))
        job.warmUp = *warmUp;
    job.precision = precision;
    // The cast loses nothing, as both ends lie between 1 and kMaxChannels.
    job.firstChannels = static_cast<int>(*first);
    job.lastChannels = static_cast<int>(*last);
    job.threads = threads_;
    return job;
}

void TAnalysisForm::StartButtonClick()
{
    // Besides the disabled button, this keeps a second job from being started over the shared
    // results.
    if (running_)
        return;
    // Read before anything is cleared: a refused press leaves the table, the chart and the seed of
    // the last one as they were.
    std::optional<AnalysisJob> job = ReadJob();
    if (!job)
        return;
    KeepChoices();
    // The seeds: the value fixed in the seed dialog, or else the clock's at this press; told,
    // so that smo-cli gives the same figures.
    const std::optional<std::int64_t>& fixed = ChosenSeed();
    // Reading the clock happens only without a fixed seed. The result is kept in seed_ and in the
    // job's copy, so file names, titles and the command line all tell the same number.
    job->firstSeed = fixed ? *fixed : clock_();
    seed_ = job->firstSeed;
    // A copy of what was pressed, seed included. Titles, the report and the command line read this
    // and not the fields, which the user may change once the job is over.
    lastJob_ = *job;
    SeedLabel->setText(QStringLiteral("Начальное значение: ") + Integer(*seed_) +
                       (fixed ? QStringLiteral(" (задано в меню «Файл»)") : QString()));

    // Everything of the last press goes before the target is answered again, so that the answer no
    // longer quotes runs that have left the table.
    summaries_.clear();
    chosenRow_ = -1;
    checked_.clear();  // of another seed, perhaps
    AnswerTarget();
    Table->setRowCount(0);
    // Has to be set before the column's head and ResetChart, which both go by it.
    shownSweep_ = job->parameterSweep;
    // Under a law of its own the runs say so: their points fall on the same formula.
    simulation_->setName(job->serviceLaw ? QStringLiteral("Оценка по прогонам (") +
                                               ToQt(ServiceLawText(*job->serviceLaw)) +
                                               QStringLiteral("), 95 % интервал")
                                         : QStringLiteral("Оценка по прогонам, 95 % интервал"));
    // The range as typed, for the report and the command line. The parsed sweep is in the job, but
    // the field itself can be edited after the run.
    pressedSweepRange_ = SweepRange->text().trimmed();
    Table->horizontalHeaderItem(kChannelsColumn)
        ->setText(shownSweep_ ? SweepSymbol(shownSweep_->parameter)
                              : QString::fromUtf8(kShownCaptions[kChannelsColumn]));
    ResetChart(job->firstChannels, job->lastChannels);
    // Up to kProgressSteps runs the bar moves run by run: 1600 runs give 0 to 1600. A job of 20
    // million runs gets 0 to 1 000 000, which also keeps the number within the int that the bar
    // takes.
    const std::int64_t total = AnalysisWork::TotalRuns(*job);
    // The bar counts in runs, or in parts of the job when it has more runs than steps; its
    // text always tells the runs.
    Progress->setRange(0, static_cast<int>(std::min(total, kProgressSteps)));
    Progress->setValue(0);
    Progress->setFormat(QStringLiteral("0 из ") + Integer(total));
    SetRunning(true);

    // Each piece of news comes back to the window's thread as a queued call; the window outlives
    // the work (its destructor waits for it), so the calls never find it gone.
    AnalysisNews news;
    // These functions are called from the work's side, so they touch no widget and only post a
    // call. Their arguments are captured by value, because the posted call runs after the function
    // has returned.
    news.progress = [this](std::int64_t done, std::int64_t total) {
        QMetaObject::invokeMethod(
            this, [this, done, total] { OnProgress(done, total); }, Qt::QueuedConnection);
    };
    // The summary comes by reference and is copied into the queued call; the reference need not
    // live until the window gets round to it.
    news.finished = [this](const ReplicationSummary& summary) {
        QMetaObject::invokeMethod(
            this, [this, summary] { AddSummary(summary); }, Qt::QueuedConnection);
    };
    news.ended = [this](std::optional<std::string> error, bool stopped) {
        QMetaObject::invokeMethod(
            this, [this, error = std::move(error), stopped] { OnEnded(error, stopped); },
            Qt::QueuedConnection);
    };
    // Reset before the start, so that the runs cannot be saved as CSV while they are being made.
    // OnEnded sets it again.
    csvReady_ = false;
    // Last of all: the table, the chart and the bar are ready for the first news. The queued calls
    // run only after this method has returned to the event loop.
    work_.Start(*job, std::move(news));
}

void TAnalysisForm::StopButtonClick()
{
    // Only asks for the stop. The buttons change when the end is reported through OnEnded or
    // OnCheckEnded. Both works are asked, since the button does not know which of them is under
    // way.
    work_.RequestStop();
    checkWork_.RequestStop();
}

void TAnalysisForm::CheckTargetClick()
{
    if (running_)
        return;
    // Asked again from the text as it is now; without a number of channels there is nothing to
    // check.
    const std::optional<int> channels = TargetChannels();
    if (!channels)
        return;
    // The range and sweep fields are left unread, so what they hold cannot block a check. The
    // other fields are judged as for a press.
    std::optional<AnalysisJob> job = ReadJob(false);
    if (!job)
        return;
    KeepChoices();
    // The seed of the last press, so that one seed tells both; before any press, a press's.
    if (!seed_) {
        const std::optional<std::int64_t>& fixed = ChosenSeed();
        seed_ = fixed ? *fixed : clock_();
        SeedLabel->setText(QStringLiteral("Начальное значение: ") + Integer(*seed_) +
                           (fixed ? QStringLiteral(" (задано в меню «Файл»)") : QString()));
    }
    // lastJob_ is left alone: the table and the chart still show the last press, and their titles
    // and command line must go on describing it.
    job->firstSeed = *seed_;
    // An answer of 5 is run with 4 and 5 channels. For an answer of 1 there is no smaller count,
    // so the job has the single count 1.
    job->firstChannels = std::max(1, *channels - 1);
    job->lastChannels = *channels;
    // The old verdict goes at once, and AnswerTarget writes the answer without it until the new
    // runs are in.
    checked_.clear();
    AnswerTarget();
    const std::int64_t total = AnalysisWork::TotalRuns(*job);
    Progress->setRange(0, static_cast<int>(std::min(total, kProgressSteps)));
    Progress->setValue(0);
    Progress->setFormat(QStringLiteral("0 из ") + Integer(total));
    SetRunning(true);

    // As a press's news: queued back to the window, which outlives the work.
    AnalysisNews news;
    news.progress = [this](std::int64_t done, std::int64_t total) {
        QMetaObject::invokeMethod(
            this, [this, done, total] { OnProgress(done, total); }, Qt::QueuedConnection);
    };
    // Results go into checked_ only, not into the table or the chart. The target's answer is made
    // again once, at the end, when both counts can be there.
    news.finished = [this](const ReplicationSummary& summary) {
        QMetaObject::invokeMethod(
            this, [this, summary] { checked_.push_back(summary); }, Qt::QueuedConnection);
    };
    news.ended = [this](std::optional<std::string> error, bool stopped) {
        QMetaObject::invokeMethod(
            this,
            [this, error = std::move(error), stopped] {
                if (!stopped && !error)
                    Progress->setValue(Progress->maximum());
                OnCheckEnded(error);
            },
            Qt::QueuedConnection);
    };
    checkWork_.Start(*job, std::move(news));
}

void TAnalysisForm::OnCheckEnded(const std::optional<std::string>& error)
{
    // First of all, since AnswerTarget enables the check only while nothing runs. The signal is
    // sent last, after an error has been shown, so a listener finds the window idle.
    SetRunning(false);
    AnswerTarget();
    if (error)
        Application->ShowException(std::runtime_error(*error));
    emit WorkEnded();
}

void TAnalysisForm::SetRunning(bool running)
{
    running_ = running;
    StartButton->setEnabled(!running);
    StopButton->setEnabled(running);
    // Read-only and not disabled: the values of the running job stay easy to read and can be
    // copied. The target and the chart's figure are not in the list, as they only change how
    // results are shown.
    for (QLineEdit* field :
         {Runs, FirstChannels, LastChannels, WarmUp, Precision, MaxRuns, ServiceLaw, SweepRange})
        field->setReadOnly(running);
    // A check box and a combo box have no read-only state, so these two are disabled.
    PrecisionOn->setEnabled(!running);
    SweepChoice->setEnabled(!running);
    CheckTarget->setEnabled(!running && TargetChannels().has_value());
}

void TAnalysisForm::OnProgress(std::int64_t done, std::int64_t total)
{
    // A total of zero would be a division by zero in the next step.
    if (total <= 0)
        return;
    // As a share, because the bar may have fewer steps than there are runs: 1 000 000 of 4 000 000
    // runs on a bar of 1 000 000 steps is 0.25, so the bar stands at 250 000 while the text tells
    // the runs themselves.
    const double part = static_cast<double>(done) / static_cast<double>(total);
    Progress->setValue(static_cast<int>(std::lround(part * Progress->maximum())));
    Progress->setFormat(Integer(done) + QStringLiteral(" из ") + Integer(total));
}

void TAnalysisForm::OnEnded(const std::optional<std::string>& error, bool stopped)
{
    SetRunning(false);
    // Also after a stop or an error: what has been finished until then can be saved, as long as
    // there is at least one summary.
    csvReady_ = !summaries_.empty();
    // With a precision a job can be complete before the most runs are made, and the bar would stop
    // short. A stopped or failed job leaves it where it was.
    if (!stopped && !error)
        Progress->setValue(Progress->maximum());
    if (error)
        Application->ShowException(std::runtime_error(*error));
    emit WorkEnded();
}

bool TAnalysisForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only looks on: the event is passed to the base class in any case, so the view still handles
    // its own resize. The states' chart is not watched and keeps its legend as made.
    if (event->type() == QEvent::Resize) {
        for (QChartView* view : {Chart, TransientChart})
            if (watched == view && view->chart())
                view->chart()->legend()->setVisible(view->height() >= kLegendLeastHeight);
    }
    return QDialog::eventFilter(watched, event);
}

void TAnalysisForm::done(int result)
{
    // The window goes only once its threads have ended; the news they left is of no use.
    checkWork_.Stop();
    // Both works are stopped before the base class hides or deletes the window, since their news
    // is addressed to it.
    work_.Stop();
    // What was typed and not yet pressed is kept as well; untouched fields are not, so that
    // the default range still follows N.
    bool typed = false;
    // QLineEdit clears its modified flag whenever setText is called, so texts filled in by the
    // constructor do not count here; only typing does.
    for (QLineEdit* field : {Runs, FirstChannels, LastChannels, WarmUp, Precision, MaxRuns, Target,
                             ServiceLaw, SweepRange})
        typed = typed || field->isModified();
    // With nothing kept yet, the comparison is made with the defaults of Choices: no precision,
    // the first figure, the channel count.
    const Choices kept = KeptChoices().value_or(Choices{});
    if (typed || PrecisionOn->isChecked() != kept.precisionOn ||
        MetricChoice->currentIndex() != kept.metric || SweepChoice->currentIndex() != kept.sweep)
        KeepChoices();
    QDialog::done(result);
}

// ---------------------------------------------------------------------------------------------
// The table

void TAnalysisForm::AddSummary(const ReplicationSummary& summary)
{
    // Stored first, because AnswerTarget and SummaryOf below look the summary up in the list, and
    // the row added next must have the same index.
    summaries_.push_back(summary);
    AddTableRow(summary);
    AnswerTarget();
    AddChartPoint(summary);
    // Drawn again only for the point they show: the points of a sweep share their count.
    const bool shown = SummaryOf(summary.channels) == &summaries_.back();
    // Refreshed only when the count just finished is the one on view; for any other count the
    // pictures would not change.
    if (shown && summary.channels == transientChannels_)
        ShowTransient(summary.channels);
    if (shown && summary.channels == stateChannels_)
        ShowStates(summary.channels);
}

namespace {

// The figures of a row, one per column, absent where the runs give none.
std::array<std::optional<double>, kColumnCount> RowFigures(const ReplicationSummary& summary)
{
    const RatioStatistics& refusal = summary.refusalProbability;
    const RatioStatistics& busy = summary.meanBusyChannels;
    std::array<std::optional<double>, kColumnCount> figures;
    // The first column holds what is swept: the parameter's value where there is one, else the
    // channel count.
    figures[kChannelsColumn] = summary.sweptValue.value_or(summary.channels);
    figures[kLoadColumn] = summary.theory.load;
    figures[kTheoryColumn] = summary.theory.refusalProbability;
    figures[kSimulationColumn] = refusal.estimate;
    if (refusal.ci95) {
        // A probability's interval never leaves [0, 1].
        figures[kLowColumn] = std::clamp(refusal.ci95->low, 0.0, 1.0);
        figures[kHighColumn] = std::clamp(refusal.ci95->high, 0.0, 1.0);
    }
    // A flag kept as a number so that all columns have one type. CellText shows it as a word,
    // while the CSV writes 1 or 0.
    figures[kFewEventsColumn] = refusal.fewEvents ? 1 : 0;
    figures[kBusyTheoryColumn] = summary.theory.meanBusyChannels;
    figures[kBusySimulationColumn] = busy.estimate;
    // Counts of this size are exact in a double: a run count is at most a million here, far below
    // 2^53.
    figures[kRunsColumn] = static_cast<double>(summary.runs);
    figures[kCutColumn] = static_cast<double>(summary.cutRuns);
    return figures;
}

bool IsCount(int column)
{
    // These are shown without decimals. The first column is a count only for a channel sweep, so
    // CellText deals with other parameters before it asks this.
    return column == kChannelsColumn || column == kRunsColumn || column == kCutColumn;
}

// The columns of P's interval, marked where it rests on too few events.
bool IsInterval(int column)
{
    // The estimate is marked along with the two ends, as it rests on the same few events.
    return column == kSimulationColumn || column == kLowColumn || column == kHighColumn;
}

const QColor kFewEventsColour(255, 224, 160);
const QColor kFewEventsPointColour(230, 120, 0);

}  // namespace

QString TAnalysisForm::CellText(int column, const std::optional<double>& figure) const
{
    // Absent is not zero: a dash says that the runs gave no such figure.
    if (!figure)
        return kNone;
    if (column == kFewEventsColumn)
        return *figure != 0 ? QStringLiteral("да") : QStringLiteral("нет");
    // A swept value as its field would show it.
    if (column == kChannelsColumn && shownSweep_ &&
        shownSweep_->parameter != SweepParameter::Channels)
        return ToQt(FloatToStr(*figure, separator_));
    // The counts travelled as doubles and are rounded back to whole numbers; everything else gets
    // the window's fixed decimals.
    return IsCount(column) ? Integer(std::llround(*figure)) : Decimals(*figure);
}

void TAnalysisForm::AddTableRow(const ReplicationSummary& summary)
{
    const auto figures = RowFigures(summary);
    // The new row goes to the end, so that its number equals the summary's index. The selection
    // handler relies on this, and sorting the table would break it.
    const int row = Table->rowCount();
    Table->setRowCount(row + 1);
    // The window's own N in bold; the points of another sweep all have it.
    const bool current = summary.channels == settings_.channels && !shownSweep_;
    const bool fewEvents = summary.refusalProbability.fewEvents;
    for (int column = 0; column < kColumnCount; ++column) {
        const std::optional<double>& figure = figures[static_cast<std::size_t>(column)];
        auto* item = new QTableWidgetItem(CellText(column, figure));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The colour and the hint go together, on the interval's columns and on the flag, so that
        // the reason can be read wherever the colour is seen.
        if (fewEvents && (IsInterval(column) || column == kFewEventsColumn)) {
            item->setBackground(kFewEventsColour);
            item->setToolTip(kFewEventsTip);
        }
        if (current) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
        }
        // The table owns the item from here on and deletes it when its rows are removed.
        Table->setItem(row, column, item);
    }
    Table->scrollToItem(Table->item(row, 0));
}

QString TAnalysisForm::TableText() const
{
    QStringList lines;
    QStringList captions;
    for (const QString& caption : ColumnCaptions())
        captions << caption;
    // The captions shown are replaced for the first column only; the rest of the columns mean the
    // same in every sweep.
    if (shownSweep_)
        captions[kChannelsColumn] = SweepSymbol(shownSweep_->parameter);
    lines << captions.join(u'\t');
    for (const ReplicationSummary& summary : summaries_) {
        const auto figures = RowFigures(summary);
        QStringList cells;
        for (int column = 0; column < kColumnCount; ++column) {
            const std::optional<double>& figure = figures[static_cast<std::size_t>(column)];
            // An absent figure is copied as an empty cell and not as the dash of the screen, so
            // that a spreadsheet does not get a text among its numbers.
            cells << (figure ? CellText(column, figure) : QString());
        }
        lines << cells.join(u'\t');
    }
    return lines.join(u'\n') + u'\n';
}

std::string TAnalysisForm::TableCsv() const
{
    std::string text;
    for (int column = 0; column < kColumnCount; ++column) {
        if (column > 0)
            text += ',';
        // The first column's name follows the sweep, so a script can tell from the head which
        // parameter varies.
        text += column == kChannelsColumn && shownSweep_
                    ? std::string(SweepParameterKey(shownSweep_->parameter))
                    : std::string(kCsvColumns[column]);
    }
    text += "\r\n";
    for (const ReplicationSummary& summary : summaries_) {
        const auto figures = RowFigures(summary);
        for (int column = 0; column < kColumnCount; ++column) {
            if (column > 0)
                text += ',';
            // The comma is written before this test, so a missing figure leaves an empty field and
            // the later ones keep their places.
            if (const std::optional<double>& figure = figures[static_cast<std::size_t>(column)])
                text += Shortest(*figure);
        }
        text += "\r\n";
    }
    return text;
}

void TAnalysisForm::CopyTable() { QApplication::clipboard()->setText(TableText()); }

namespace {

void TellNotWritten(const QString& path, const QString& reason)
{
    ShowMessage(QStringLiteral("Не удалось записать файл «") + path + QStringLiteral("»: ") +
                reason);
}

// Writes a text made whole beforehand; a failure is told.
void SaveText(const QString& path, const std::string& text)
{
    // SaveWhole gives back a failure text that is empty on success. The function passed to it has
    // to say whether every byte was taken; a short write would otherwise pass for a finished file.
    const QString failure = SaveWhole(path, [&text](QIODevice& file) {
        return file.write(text.data(), static_cast<qint64>(text.size())) ==
               static_cast<qint64>(text.size());
    });
    if (!failure.isEmpty())
        TellNotWritten(path, failure);
}

void TellNothingToSave()
{
    ShowMessage(
        QStringLiteral("Сохранять пока нечего: нажмите «Моделировать» и дождитесь "
                       "конца прогонов"));
}

}  // namespace

// Before any press there is no seed, and the name then carries s0; this can happen with the charts
// and the report, which may be saved without runs.
QString TAnalysisForm::ProposedName(const QString& what, const QString& extension) const
{
    // The time of the runs, the seed of the press and what is saved:
    // "smo-analysis-T100-s1700000000-runs.csv".
    return QStringLiteral("smo-analysis-T%1-s%2-%3.%4")
        .arg(FileNamePart(QString::fromStdString(parameters_.totalTimeOfService)))
        .arg(seed_.value_or(0))
        .arg(what, extension);
}

void TAnalysisForm::SaveTableCsv()
{
    // A table still growing is not saved, as the file would hold only the points finished so far
    // without saying so.
    if (running_ || summaries_.empty()) {
        TellNothingToSave();
        return;
    }
    const QString path = AskSaveFileName(
        {QStringLiteral("Сохранить таблицу как CSV"), QStringLiteral("Файлы CSV (*.csv)"),
         ProposedName(QStringLiteral("table"), QStringLiteral("csv"))});
    // An empty path means that the dialog was cancelled, which needs no message.
    if (path.isEmpty())
        return;
    SaveText(path, TableCsv());
}

void TAnalysisForm::SaveRunsCsv()
{
    if (running_ || !csvReady_) {
        TellNothingToSave();
        return;
    }
    if (shownSweep_) {
        // Its lines name the channel count alone, the same at every point.
        ShowMessage(QStringLiteral("Прогоны сохраняются как CSV при переборе числа каналов; "
                                   "для перебора ") +
                    SweepSymbol(shownSweep_->parameter) + QStringLiteral(" сохраните таблицу"));
        return;
    }
    const QString path = AskSaveFileName(
        {QStringLiteral("Сохранить прогоны как CSV"), QStringLiteral("Файлы CSV (*.csv)"),
         ProposedName(QStringLiteral("runs"), QStringLiteral("csv"))});
    if (path.isEmpty())
        return;
    // The runs are not built into one text first: WriteCsv hands over piece after piece, and each
    // piece must be written in full. The false of a failed write goes back through WriteCsv to
    // SaveWhole.
    const QString failure = SaveWhole(path, [this](QIODevice& file) {
        return work_.WriteCsv([&file](const char* data, std::size_t size) {
            return file.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
        });
    });
    if (!failure.isEmpty())
        TellNotWritten(path, failure);
}

// ---------------------------------------------------------------------------------------------
// The chart

namespace {

// A chart of this window: the shared frame, a bold title, the window's own background.
QChart* NewWindowChart(const QWidget& window, char separator)
{
    // The chart comes without an owner; the view that it is set on takes it over.
    QChart* chart = NewStyledChart(window.font(), separator);
    QFont titleFont = window.font();
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    chart->setBackgroundBrush(window.palette().brush(QPalette::Window));
    return chart;
}

// The two axes put on the chart, their titles and numbers in the window's font.
void AddAxes(QChart& chart, QValueAxis& bottom, QValueAxis& left, const QFont& font)
{
    for (QValueAxis* axis : {&bottom, &left}) {
        axis->setTitleFont(font);
        axis->setLabelsFont(font);
    }
    // Series can be attached to an axis only once it belongs to the chart, so both are added here,
    // before any series. The chart owns them afterwards.
    chart.addAxis(&bottom, Qt::AlignBottom);
    chart.addAxis(&left, Qt::AlignLeft);
}

}  // namespace

void TAnalysisForm::PrepareChart()
{
    // Makes every part once, still empty. ResetChart and AddChartPoint then change the points and
    // the axes, and only the error bars come and go.
    chart_ = NewWindowChart(*this, separator_);

    channelAxis_ = new QValueAxis(chart_);
    channelAxis_->setTitleText(QStringLiteral("Число каналов"));
    channelAxis_->setLabelFormat(QStringLiteral("%.0f"));
    // Dynamic ticks stand at multiples of an interval from an anchor. The other kind divides the
    // range evenly, which would put odd numbers on an axis whose range has margins at its ends.
    channelAxis_->setTickType(QValueAxis::TicksDynamic);
    channelAxis_->setMinorTickCount(0);
    probabilityAxis_ = new QValueAxis(chart_);
    probabilityAxis_->setTitleText(QStringLiteral("Вероятность отказа"));
    probabilityAxis_->setLabelFormat(QStringLiteral("%.2f"));
    probabilityAxis_->setTickType(QValueAxis::TicksDynamic);
    probabilityAxis_->setTickAnchor(0);
    AddAxes(*chart_, *channelAxis_, *probabilityAxis_, font());

    theory_ = new QLineSeries(chart_);
    theory_->setName(QStringLiteral("Теория, установившийся режим"));
    theory_->setPointsVisible(true);
    theory_->setPen(QPen(kTheoryColour, 2));
    simulation_ = new QScatterSeries(chart_);
    simulation_->setName(QStringLiteral("Оценка по прогонам, 95 % интервал"));
    // A ring, so that an interval shorter than the marker shows through it.
    simulation_->setMarkerSize(kMarkerSize);
    simulation_->setColor(Qt::transparent);
    simulation_->setBorderColor(kSimulationColour);
    simulation_->setPen(QPen(kSimulationColour, 2));
    fewEvents_ = new QScatterSeries(chart_);
    fewEvents_->setName(QStringLiteral("Мало событий"));
    fewEvents_->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    // Four pixels larger than the ring, so that the square frames the ring of the same point and
    // does not cover it.
    fewEvents_->setMarkerSize(kMarkerSize + 4);
    fewEvents_->setColor(Qt::transparent);
    fewEvents_->setBorderColor(kFewEventsPointColour);
    fewEvents_->setPen(QPen(kFewEventsPointColour, 2));
    currentChannels_ = new QLineSeries(chart_);
    currentChannels_->setPen(QPen(kCurrentColour, 1, Qt::DashLine));
    // This is also the order of drawing, later ones on top: the formula, the line of the present
    // value, the rings, and the frames around them.
    for (QAbstractSeries* series : std::initializer_list<QAbstractSeries*>{
             theory_, currentChannels_, simulation_, fewEvents_}) {
        chart_->addSeries(series);
        series->attachAxis(channelAxis_);
        series->attachAxis(probabilityAxis_);
    }
    // The ring's marker in the legend, filled, where the ring's own fill is transparent.
    for (QLegendMarker* marker : chart_->legend()->markers(simulation_))
        marker->setBrush(kSimulationColour);
    // Hidden until a point with few events comes, so that the legend explains no mark that the
    // chart does not have.
    for (QLegendMarker* marker : chart_->legend()->markers(fewEvents_)) {
        marker->setBrush(kFewEventsPointColour);
        marker->setVisible(false);
    }
    // The axis' steps and the bars' ends follow the plot's size in pixels.
    connect(chart_, &QChart::plotAreaChanged, this, [this] {
        // Called for every new plot size: first the steps, which need the height, then the ends of
        // the bars, which need the width.
        FitValueAxis();
        PlaceErrorBars();
    });
    // The view takes the chart over; it is deleted with the view.
    Chart->setChart(chart_);
    Chart->setRenderHint(QPainter::Antialiasing);
    Chart->setFrameShape(QFrame::StyledPanel);
}

void TAnalysisForm::ResetChart(int first, int last)
{
    // Each bar is a series of its own. removeSeries gives the ownership back, so it has to be
    // deleted here; clearing the list alone would leave it allocated until the chart goes.
    for (const ErrorBar& bar : errorBars_) {
        chart_->removeSeries(bar.series);
        delete bar.series;
    }
    errorBars_.clear();
    simulation_->clear();
    fewEvents_->clear();
    for (QLegendMarker* marker : chart_->legend()->markers(fewEvents_))
        marker->setVisible(false);

    // The formula for every count of the range at once: it costs nothing beside the runs.
    shownFirst_ = first;
    // Remembered together with the first count so that the same range can be drawn again when the
    // figure or the law changes.
    shownLast_ = last;
    const SweepParameter parameter =
        shownSweep_ ? shownSweep_->parameter : SweepParameter::Channels;
    const double from = shownSweep_ ? shownSweep_->from : first;
    const double to = shownSweep_ ? shownSweep_->to : last;
    QList<QPointF> theory;
    // Starts again from zero and is then raised by the curve, the estimates and the ends of their
    // intervals. In spite of its name it holds the highest value of whichever figure is shown, and
    // the value axis is fitted to it.
    highestProbability_ = 0;
    // Over a continuous range a smooth line of many samples, over the channels a point each.
    for (const CurvePoint& point : TheoryCurve(TheorySystem(), parameter, from, to, metric_)) {
        theory.append(QPointF(point.x, point.y));
        highestProbability_ = std::max(highestProbability_, point.y);
    }
    // One replace instead of many appends, so the chart is updated once for the whole curve.
    theory_->replace(theory);
    theory_->setPointsVisible(!shownSweep_);
    probabilityAxis_->setTitleText(MetricName(metric_));
    Charts->setTabText(Charts->indexOf(ui->RefusalPage), MetricName(metric_));
    channelAxis_->setTitleText(SweepAxisTitle(parameter));

    if (shownSweep_) {
        // A margin of a fiftieth of the range at either end, for the markers there.
        const double margin = (to - from) / 50;
        // For 0.5 to 5 the margin is 0.09 and the step 0.5 with one decimal: the axis runs from
        // 0.41 to 5.09 and is numbered at 0.5, 1.0 and so on, because the ticks are anchored at 0
        // and not at the start.
        const auto [step, decimals] = RoundStep(to - from);
        channelAxis_->setRange(from - margin, to + margin);
        channelAxis_->setTickAnchor(0);
        channelAxis_->setTickInterval(step);
        channelAxis_->setLabelFormat(QStringLiteral("%.") + Integer(decimals) +
                                     QStringLiteral("f"));
    } else {
        // The half channels on either side leave room for the markers: 1 to 8 is drawn from 0.5 to
        // 8.5. The interval is a whole number, (8 + 19) / 20 = 1 for 8 counts and 119 / 20 = 5 for
        // 100.
        const int counts = last - first + 1;
        channelAxis_->setRange(first - 0.5, last + 0.5);
        channelAxis_->setTickAnchor(first);
        // At most about twenty numbered ticks.
        channelAxis_->setTickInterval(std::max(1, (counts + 19) / 20));
        channelAxis_->setLabelFormat(QStringLiteral("%.0f"));
    }

    // The start of N's runs where N is in the range, else of the range's first count.
    const int shown =
        settings_.channels >= first && settings_.channels <= last ? settings_.channels : first;
    // Drawn here even without runs: both then show what the formula gives for this count.
    ShowTransient(shown);
    ShowStates(shown);

    currentChannels_->clear();
    // The window's own value of the swept parameter, where the range holds it.
    double current = settings_.channels;
    QString currentName = QStringLiteral("N = ") + Integer(settings_.channels);
    switch (parameter) {
    case SweepParameter::Channels: break;
    case SweepParameter::ArrivalRate: current = settings_.arrivalRate; break;
    case SweepParameter::ServiceRate: current = settings_.serviceRate; break;
    case SweepParameter::ServiceTime: current = settings_.serviceTime; break;
    case SweepParameter::Time: current = settings_.totalTime; break;
    }
    if (shownSweep_)
        currentName =
            SweepSymbol(parameter) + QStringLiteral(" = ") + ToQt(FloatToStr(current, separator_));
    // Kept because the line's ends depend on the value axis: FitValueAxis places them again at
    // each new scale, and so must come after this.
    currentX_ = current;
    // Short, so that the legend's four names fit one line of a window of 700 pixels.
    currentChannels_->setName(currentName);
    // Outside the range the line and its legend entry are hidden together; the axis is not
    // stretched to reach it.
    const bool inRange = current >= from && current <= to;
    currentChannels_->setVisible(inRange);
    for (QLegendMarker* marker : chart_->legend()->markers(currentChannels_))
        marker->setVisible(inRange);
    // Last, when the highest value of the new curve and the place of the dashed line are both
    // known.
    FitValueAxis();
}

namespace {

// Numbers a probability axis from 0 to the first step at or above the highest value, with the
// first step whose numbers have the room of their lines, and a margin of pixels beyond both
// ends; gives the axis' range.
std::pair<double, double> FitFigureAxis(const QChart& chart, QValueAxis& axis, double highest);

std::pair<double, double> FitProbabilityAxis(const QChart& chart, QValueAxis& axis, double highest)
{
    // At least one pixel, since the plot has no size before its first layout and the height is a
    // divisor below.
    const double plotHeight = std::max(1.0, chart.plotArea().height());
    // A label's line, with the margins of the text item it is drawn in.
    const double lineHeight = QFontMetricsF(axis.labelsFont()).height() + 8;
    highest = std::clamp(highest, 0.0, 1.0);
    // Starts as the coarsest step, which the test in the loop also uses to know the last
    // candidate: that one is taken even when its labels are tight.
    double step = kProbabilitySteps[std::size(kProbabilitySteps) - 1];
    double top = 1;
    for (double candidate : kProbabilitySteps) {
        // The top is the next multiple of the step, and at least one step when the highest value
        // is 0. Taking off 1e-9 keeps a quotient that rounding put just above a whole number from
        // adding an empty step.
        const double candidateTop =
            std::max(candidate, std::ceil(highest / candidate - 1e-9) * candidate);
        const double room = plotHeight * candidate / candidateTop;
        // With a plot of 200 pixels, lines of 24 and a highest value of 0.3, a label needs 36
        // pixels. Steps of 0.05 get 200 * 0.05 / 0.3 = 33 and are passed over; steps of 0.1 get 67
        // and are taken, with the top at 0.3.
        if (room >= kLabelRoom * lineHeight || candidate == step) {
            step = candidate;
            top = std::min(1.0, candidateTop);
            break;
        }
    }
    // Solved so that the margin is 8 pixels of the finished axis, which is itself longer by both
    // margins; hence the division by the height less 16. For a top of 0.3 on 200 pixels that is
    // 0.3 * 8 / 184, about 0.013.
    const double margin =
        top * kAxisMarginPixels / std::max(1.0, plotHeight - 2 * kAxisMarginPixels);
    axis.setTickInterval(step);
    axis.setRange(-margin, top + margin);
    return {-margin, top + margin};
}

// An axis of a figure that is no share (A, k): from 0 to the first multiple of a step of 1,
// 2, 2.5 or 5 times a power of ten at or above the highest value, the steps chosen as for a
// probability, with as many decimals as the step needs.
std::pair<double, double> FitFigureAxis(const QChart& chart, QValueAxis& axis, double highest)
{
    const double plotHeight = std::max(1.0, chart.plotArea().height());
    const double lineHeight = QFontMetricsF(axis.labelsFont()).height() + 8;
    // Keeps the logarithm in the next line defined when all values are 0.
    highest = std::max(highest, 1e-9);
    // The search begins two powers of ten below the highest value, where steps are sure to be too
    // dense on an ordinary plot, and goes up from there.
    const int lowestPower = static_cast<int>(std::floor(std::log10(highest))) - 2;
    double step = 1;
    double top = 1;
    int decimals = 0;
    bool found = false;
    // Six powers of ten are tried from the finest up, and the first step with enough room ends
    // both loops. On a plot of 200 pixels with lines of 24, a highest value of 1.7 passes 0.25
    // (28.6 pixels, 36 needed) and takes 0.5 with the top at 2. If none fits, the last and
    // coarsest one stands.
    for (int power = lowestPower; power < lowestPower + 6 && !found; ++power) {
        for (double factor : {1.0, 2.0, 2.5, 5.0}) {
            step = factor * std::pow(10.0, power);
            top = std::max(step, std::ceil(highest / step - 1e-9) * step);
            // As many digits as the power of ten needs, and one more for 2.5: 0.5 gets 1, 0.25
            // gets 2, 2.5 gets 1 and 25 gets none.
            decimals = std::max(0, -power) + (factor == 2.5 && power <= 0 ? 1 : 0);
            if (plotHeight * step / top >= kLabelRoom * lineHeight) {
                found = true;
                break;
            }
        }
    }
    axis.setLabelFormat(QStringLiteral("%.") + QString::number(decimals) + QStringLiteral("f"));
    const double margin =
        top * kAxisMarginPixels / std::max(1.0, plotHeight - 2 * kAxisMarginPixels);
    axis.setTickInterval(step);
    axis.setRange(-margin, top + margin);
    return {-margin, top + margin};
}

}  // namespace

void TAnalysisForm::FitValueAxis()
{
    // A new range can change the labels' width and with it the plot area, whose signal calls this
    // method again. The flag ends that circle after one round.
    if (fitting_)
        return;
    fitting_ = true;
    if (IsShareMetric(metric_))
        probabilityAxis_->setLabelFormat(QStringLiteral("%.2f"));
    const auto [low, high] =
        IsShareMetric(metric_) ? FitProbabilityAxis(*chart_, *probabilityAxis_, highestProbability_)
                               : FitFigureAxis(*chart_, *probabilityAxis_, highestProbability_);
    // The dashed line spans the whole axis, margins included, so it has to be set again after each
    // change of the range.
    currentChannels_->replace({QPointF(currentX_, low), QPointF(currentX_, high)});
    fitting_ = false;
}

void TAnalysisForm::PlaceErrorBars()
{
    // The bars' ends are as wide in pixels at every range of channels and every size.
    const double plotWidth = std::max(1.0, chart_->plotArea().width());
    // Seven pixels expressed in units of the axis: over a range of 8 on a plot 560 pixels wide
    // that is 7 * 8 / 560 = 0.1 to each side.
    const double half = kBarEndHalfWidth * (channelAxis_->max() - channelAxis_->min()) / plotWidth;
    for (const ErrorBar& bar : errorBars_) {
        // One line: the lower end, up the bar, the upper end.
        bar.series->replace({QPointF(bar.x - half, bar.low), QPointF(bar.x + half, bar.low),
                             QPointF(bar.x, bar.low), QPointF(bar.x, bar.high),
                             QPointF(bar.x - half, bar.high), QPointF(bar.x + half, bar.high)});
    }
}

void TAnalysisForm::AddChartPoint(const ReplicationSummary& summary)
{
    const MetricEstimate refusal = EstimateOf(summary, metric_);
    // A point without an estimate is missing from the chart only; its row is already in the table.
    if (!refusal.estimate)
        return;
    const double x = summary.sweptValue.value_or(summary.channels);
    simulation_->append(x, *refusal.estimate);
    // The point is drawn twice, as a ring and as the frame around it, and the legend's entry for
    // the frame is shown from the first such point on.
    if (refusal.fewEvents) {
        fewEvents_->append(x, *refusal.estimate);
        for (QLegendMarker* marker : chart_->legend()->markers(fewEvents_))
            marker->setVisible(true);
    }
    highestProbability_ = std::max(highestProbability_, *refusal.estimate);
    if (refusal.ci95) {
        const double low = refusal.ci95->low;
        const double high = refusal.ci95->high;
        auto* bar = new QLineSeries(chart_);
        bar->setPen(QPen(kSimulationColour, 2));
        chart_->addSeries(bar);
        bar->attachAxis(channelAxis_);
        bar->attachAxis(probabilityAxis_);
        // Every new series gets an entry in the legend; hidden, since the entry of the estimates
        // already names the interval.
        for (QLegendMarker* marker : chart_->legend()->markers(bar))
            marker->setVisible(false);
        // The values are kept beside the series because the series itself holds six points in axis
        // units, which PlaceErrorBars works out again at every change of size.
        errorBars_.push_back({bar, x, low, high});
        highestProbability_ = std::max(highestProbability_, high);
    }
    // The axis first: new numbers on it can change the width of the plot, from which the ends of
    // the bars are measured.
    FitValueAxis();
    PlaceErrorBars();
}

// ---------------------------------------------------------------------------------------------
// The transient chart

void TAnalysisForm::PrepareTransientChart()
{
    transient_ = NewWindowChart(*this, separator_);

    timeAxis_ = new QValueAxis(transient_);
    timeAxis_->setTitleText(QStringLiteral("Время от начала прогона"));
    // Together with the anchor at 0 this puts the numbers at round times, whatever total time ends
    // the axis.
    timeAxis_->setTickType(QValueAxis::TicksDynamic);
    timeAxis_->setTickAnchor(0);
    busyAxis_ = new QValueAxis(transient_);
    busyAxis_->setTitleText(QStringLiteral("P (заняты все каналы)"));
    busyAxis_->setLabelFormat(QStringLiteral("%.2f"));
    busyAxis_->setTickType(QValueAxis::TicksDynamic);
    busyAxis_->setTickAnchor(0);
    AddAxes(*transient_, *timeAxis_, *busyAxis_, font());

    // The warm-up's band behind everything, the interval's band behind the lines.
    warmUpBand_ = new QAreaSeries(new QLineSeries(transient_), new QLineSeries(transient_));
    // The band is the area between two line series, both children of the chart. ShowTransient
    // gives them their points once it knows the height of the axis.
    warmUpBand_->setBrush(kWarmUpColour);
    warmUpBand_->setPen(Qt::NoPen);
    transientInterval_ = new QAreaSeries(new QLineSeries(transient_), new QLineSeries(transient_));
    transientInterval_->setName(QStringLiteral("95 % интервал"));
    transientInterval_->setBrush(kIntervalColour);
    transientInterval_->setPen(Qt::NoPen);
    steadyLevel_ = new QLineSeries(transient_);
    steadyLevel_->setPen(QPen(kSteadyColour, 1.5, Qt::DashLine));
    transientTheory_ = new QLineSeries(transient_);
    transientTheory_->setName(QStringLiteral("Теория из начального состояния"));
    transientTheory_->setPen(QPen(kTheoryColour, 2));
    transientSimulation_ = new QScatterSeries(transient_);
    transientSimulation_->setName(QStringLiteral("Оценка по прогонам"));
    transientSimulation_->setMarkerSize(5);
    transientSimulation_->setColor(kSimulationColour);
    transientSimulation_->setBorderColor(kSimulationColour);
    // Added from back to front. The two bands come first so that the lines and points stay visible
    // over them, and each series is added before it is attached to the axes.
    for (QAbstractSeries* series :
         std::initializer_list<QAbstractSeries*>{warmUpBand_, transientInterval_, steadyLevel_,
                                                 transientTheory_, transientSimulation_}) {
        transient_->addSeries(series);
        series->attachAxis(timeAxis_);
        series->attachAxis(busyAxis_);
    }
    // The bands' legend markers in colours that show on white, where the bands are see-through.
    for (QLegendMarker* marker : transient_->legend()->markers(warmUpBand_))
        marker->setBrush(QColor(190, 190, 190));
    for (QLegendMarker* marker : transient_->legend()->markers(transientInterval_))
        marker->setBrush(QColor(225, 175, 175));
    // The numbering of the probability axis depends on the plot's height, so the same count is
    // drawn again when that changes.
    connect(transient_, &QChart::plotAreaChanged, this,
            [this] { ShowTransient(transientChannels_); });
    TransientChart->setChart(transient_);
    TransientChart->setRenderHint(QPainter::Antialiasing);
    TransientChart->setFrameShape(QFrame::StyledPanel);
}

const ReplicationSummary* TAnalysisForm::SummaryOf(int channels) const
{
    // The row picked, where it is of the count: the points of a sweep share one.
    if (chosenRow_ >= 0 && chosenRow_ < static_cast<int>(summaries_.size()) &&
        summaries_[static_cast<std::size_t>(chosenRow_)].channels == channels)
        return &summaries_[static_cast<std::size_t>(chosenRow_)];
    // Otherwise the first point with this count. In a channel sweep it is the only one, as each
    // count is run once.
    for (const ReplicationSummary& summary : summaries_)
        if (summary.channels == channels)
            return &summary;
    // Nothing before the first point of a press is finished. The pointers given out lead into
    // summaries_ and must not be held across a press or an added summary.
    return nullptr;
}

void TAnalysisForm::ShowTransient(int channels)
{
    // Setting the axes below can change the plot area, and its signal calls this method; the flag
    // makes that inner call return at once.
    if (drawingTransient_)
        return;
    drawingTransient_ = true;
    transientChannels_ = channels;
    // May be null: then the chart shows the steady level and the warm-up that the window's fields
    // give, without curve or points.
    const ReplicationSummary* shown = SummaryOf(channels);
    // A point of a sweep has its own time, warm-up and steady state.
    const double total =
        shown && !shown->transient.empty() ? shown->transient.back().time : settings_.totalTime;
    const double warmUp = shown ? shown->warmUp : WarmUpShown();
    const double steady =
        shown ? shown->theory.refusalProbability : ErlangLoss(channels, TheorySystem().Load());
    // The steady level counts as well, so that its dashed line lies within the axis even when the
    // curve stays below it.
    double highest = steady;

    QList<QPointF> theory;
    QList<QPointF> simulation;
    QList<QPointF> low;
    QList<QPointF> high;
    if (const ReplicationSummary* summary = SummaryOf(channels)) {
        for (const TransientPoint& point : summary->transient) {
            // Each part of a point may be missing by itself. A point without the formula's value
            // is left out of the curve, not drawn as zero.
            if (point.theory) {
                theory.append(QPointF(point.time, *point.theory));
                highest = std::max(highest, *point.theory);
            }
            // The estimate and its interval are taken together, which keeps the band's two edges
            // at the same number of points as the marks.
            if (point.fraction && point.ci95) {
                simulation.append(QPointF(point.time, *point.fraction));
                low.append(QPointF(point.time, point.ci95->low));
                high.append(QPointF(point.time, point.ci95->high));
                highest = std::max(highest, point.ci95->high);
            }
        }
    }
    transientTheory_->replace(theory);
    transientSimulation_->replace(simulation);
    transientInterval_->lowerSeries()->replace(low);
    transientInterval_->upperSeries()->replace(high);

    // About ten numbered times at a round step: 1, 2 or 5 times a power of ten.
    const double rough = total / 10;
    // For a total of 30 rough is 3 and power 1: of 1, 2 and 5 the last is the first to reach 3, so
    // the numbers stand at every 5. For a total of 100 rough is exactly 10, and the step is 10.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10 * power;
    for (double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= rough) {
            step = factor * power;
            break;
        }
    }
    // A total of 2 gives a step of 0.2 and one decimal; a step of 1 or more gives none.
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    timeAxis_->setLabelFormat(QStringLiteral("%.") + Integer(decimals) + QStringLiteral("f"));
    timeAxis_->setTickInterval(step);
    timeAxis_->setRange(0, total);
    // Fitted before the warm-up's band is placed, as that band reaches from the bottom of the axis
    // to its top, margins included.
    const auto [bottom, top] = FitProbabilityAxis(*transient_, *busyAxis_, highest);
    steadyLevel_->setName(QStringLiteral("Установившийся режим: ") + Decimals(steady));
    steadyLevel_->replace({QPointF(0, steady), QPointF(total, steady)});
    warmUpBand_->setName(QStringLiteral("Разогрев W = ") + ToQt(FloatToStr(warmUp, separator_)));
    warmUpBand_->lowerSeries()->replace({QPointF(0, bottom), QPointF(warmUp, bottom)});
    warmUpBand_->upperSeries()->replace({QPointF(0, top), QPointF(warmUp, top)});
    Charts->setTabText(Charts->indexOf(ui->TransientPage),
                       QStringLiteral("Переходный режим, N = ") + Integer(channels));
    // Cleared only after the last change that can move the plot area.
    drawingTransient_ = false;
}

namespace {

// The transient's columns, as copied and as written in its CSV.
const char* const kTransientCaptions[] = {
    "Время",
    "Заняты все каналы: теория из начального состояния",
    "Заняты все каналы: оценка по прогонам",
    "95 % интервал: от",
    "95 % интервал: до",
    "Прогонов наблюдалось",
    "Из них заняты все каналы",
};
// Kept in step with the captions above and with TransientFigures: the three lists describe the
// same columns by position.
const char* const kTransientCsvColumns[] = {
    "time", "theory", "fraction", "ci95_low", "ci95_high", "observed", "all_busy",
};

std::array<std::optional<double>, std::size(kTransientCaptions)> TransientFigures(
    const TransientPoint& point)
{
    // The order is that of the two lists of names; the counts stand last, which IsTransientCount
    // relies on when it takes every column from the sixth on as whole.
    return {point.time,
            point.theory,
            point.fraction,
            point.ci95 ? std::optional<double>(point.ci95->low) : std::nullopt,
            point.ci95 ? std::optional<double>(point.ci95->high) : std::nullopt,
            static_cast<double>(point.observed),
            static_cast<double>(point.allBusy)};
}

// The counts among the transient's columns.
bool IsTransientCount(std::size_t column) { return column >= 5; }

}  // namespace

QString TAnalysisForm::TransientText() const
{
    QStringList captions;
    for (const char* caption : kTransientCaptions)
        captions << QString::fromUtf8(caption);
    QStringList lines{captions.join(u'\t')};
    // Without runs for this count the text is the line of captions alone.
    if (const ReplicationSummary* summary = SummaryOf(transientChannels_)) {
        for (const TransientPoint& point : summary->transient) {
            QStringList cells;
            const auto figures = TransientFigures(point);
            for (std::size_t column = 0; column < figures.size(); ++column) {
                const std::optional<double>& figure = figures[column];
                // Empty for what the runs did not give, whole numbers for the counts, and the
                // window's separator for the rest.
                if (!figure)
                    cells << QString();
                else if (IsTransientCount(column))
                    cells << Integer(std::llround(*figure));
                else
                    cells << ToQt(FloatToStr(*figure, separator_));
            }
            lines << cells.join(u'\t');
        }
    }
    return lines.join(u'\n') + u'\n';
}

std::string TAnalysisForm::TransientCsv() const
{
    std::string text;
    for (const char* column : kTransientCsvColumns) {
        // Compares the pointers, not the texts: it is true for each name but the first, so the
        // commas stand between the names only.
        if (column != kTransientCsvColumns[0])
            text += ',';
        text += column;
    }
    text += "\r\n";
    if (const ReplicationSummary* summary = SummaryOf(transientChannels_)) {
        for (const TransientPoint& point : summary->transient) {
            const auto figures = TransientFigures(point);
            for (std::size_t column = 0; column < figures.size(); ++column) {
                if (column > 0)
                    text += ',';
                // A missing value leaves its field empty between two commas, so every line has the
                // same number of fields.
                if (figures[column])
                    text += Shortest(*figures[column]);
            }
            text += "\r\n";
        }
    }
    return text;
}

void TAnalysisForm::CopyTransient() { QApplication::clipboard()->setText(TransientText()); }

void TAnalysisForm::SaveTransientCsv()
{
    const ReplicationSummary* summary = SummaryOf(transientChannels_);
    // Without runs the chart still shows the steady level, but there are no points to write.
    if (running_ || !summary || summary->transient.empty()) {
        TellNothingToSave();
        return;
    }
    const QString path = AskSaveFileName(
        {QStringLiteral("Сохранить переходный режим как CSV"), QStringLiteral("Файлы CSV (*.csv)"),
         QStringLiteral("transient-") + Integer(transientChannels_) + QStringLiteral(".csv")});
    if (path.isEmpty())
        return;
    SaveText(path, TransientCsv());
}

QString TAnalysisForm::ChartTitle(bool transient) const
{
    QString title = transient ? QStringLiteral("Вероятность занятости всех каналов, N = ") +
                                    Integer(transientChannels_) + QStringLiteral(": λ = ")
                              : MetricName(metric_) + QStringLiteral(" по числу каналов: λ = ");
    // The swept parameter's own value is the axis: the title names the others.
    const std::optional<SweepParameter> swept =
        shownSweep_ && !transient ? std::optional(shownSweep_->parameter) : std::nullopt;
    // Starts the title afresh with the swept parameter's name. The channel count is the same at
    // all points then, so it is named among the fixed values.
    if (swept)
        title = MetricName(metric_) + QStringLiteral(" по ") + SweepSymbol(*swept) +
                QStringLiteral(": N = ") + Integer(settings_.channels);
    // Adds one value, unless it is the one swept. A title that still ends in "λ = " takes the
    // number straight on; otherwise a comma and the name come first. With λ = 2, μ = 1 and T = 100
    // this gives "λ = 2, μ = 1, T = 100"; when λ is swept, the list goes on from N with μ.
    const auto add = [&](SweepParameter parameter, const QString& name, double value) {
        if (swept == parameter)
            return;
        if (!title.endsWith(QStringLiteral(": λ = ")))
            title += QStringLiteral(", ") + name + QStringLiteral(" = ");
        title += ToQt(FloatToStr(value, separator_));
    };
    add(SweepParameter::ArrivalRate, QStringLiteral("λ"), settings_.arrivalRate);
    if (settings_.fixedService)
        add(SweepParameter::ServiceTime, QStringLiteral("s"), settings_.serviceTime);
    else
        add(SweepParameter::ServiceRate, QStringLiteral("μ"), settings_.serviceRate);
    add(SweepParameter::Time, QStringLiteral("T"), settings_.totalTime);
    title += QStringLiteral(", W = ") + ToQt(FloatToStr(WarmUpShown(), separator_));
    if (lastJob_) {
        const ReplicationSummary* summary = transient ? SummaryOf(transientChannels_) : nullptr;
        // With a precision the number of runs can differ from count to count. The transient shows
        // one count and can tell its own number; the other chart covers them all, so it names the
        // limit.
        if (lastJob_->precision) {
            title += QStringLiteral(", до ± ") + ToQt(FloatToStr(*lastJob_->precision, separator_));
            title += summary ? QStringLiteral(", ") + Integer(summary->runs) +
                                   QStringLiteral(" прогонов")
                             : QStringLiteral(", не более ") + Integer(lastJob_->runs) +
                                   QStringLiteral(" прогонов");
        } else {
            title += QStringLiteral(", ") + Integer(lastJob_->runs) + QStringLiteral(" прогонов");
        }
        title += QStringLiteral(", начальное значение ") + Integer(lastJob_->firstSeed);
    }
    return title;
}

double TAnalysisForm::WarmUpShown() const
{
    // The press's own, or the one that a press would take now.
    if (lastJob_ && lastJob_->warmUp)
        return *lastJob_->warmUp;
    // The runs' own automatic one, which their law made.
    if (lastJob_ && !summaries_.empty())
        return summaries_.front().warmUp;
    // Before any run has finished: what the fields as they stand would give.
    return AutomaticWarmUp();
}

QImage TAnalysisForm::ChartPicture(bool transient)
{
    // The chart is laid out again at the print size under its title, drawn, and given back
    // its place in the window; the window is not painted meanwhile.
    QChart* chart = transient ? transient_ : chart_;
    // The size on view, put back at the end. In between, the resize sends the plot's signal, so
    // the steps and bars are fitted to the print size and afterwards to the window again.
    const QSizeF shown = chart->size();
    chart->setTitle(ChartTitle(transient));
    // Shown in the picture even where the window is too low for it, since the print size has the
    // room.
    chart->legend()->setVisible(true);
    chart->resize(kPictureSize);
    // Lays the chart out at once. Left to itself the layout would be done by the event loop, after
    // the picture has been drawn.
    chart->layout()->invalidate();
    chart->layout()->activate();
    QImage picture((kPictureSize * kPictureScale).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(palette().color(QPalette::Window));
    {
        // The painter lives in a block of its own, so that it has finished with the image before
        // the image is handed on.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The source is 900 by 540 logical units and the target 1800 by 1080 pixels, so text and
        // lines are drawn at twice the size instead of an image being enlarged.
        chart->scene()->render(&painter, QRectF(QPointF(), kPictureSize * kPictureScale),
                               QRectF(chart->pos(), kPictureSize));
    }
    // On view the charts have no title: the tab and the axes name them there.
    chart->setTitle(QString());
    QChartView* view = transient ? TransientChart : Chart;
    // The same rule as in eventFilter, which is not run here because the view itself was not
    // resized.
    chart->legend()->setVisible(view->height() >= kLegendLeastHeight);
    chart->resize(shown);
    chart->layout()->invalidate();
    chart->layout()->activate();
    return picture;
}

void TAnalysisForm::SaveChart()
{
    // The chart on view.
    if (Charts->currentWidget() == ui->StatesPage) {
        const QString path = AskSaveFileName(
            {QStringLiteral("Сохранить рисунок"), QStringLiteral("Рисунки PNG (*.png)"),
             ProposedName(QStringLiteral("states"), QStringLiteral("png"))});
        if (path.isEmpty())
            return;
        // Made after the name is chosen, so a cancelled dialog costs no drawing.
        const QImage picture = StatesPicture();
        const QString failure =
            SaveWhole(path, [&picture](QIODevice& file) { return picture.save(&file, "PNG"); });
        if (!failure.isEmpty())
            TellNotWritten(path, failure);
        return;
    }
    const bool transient = Charts->currentWidget() == ui->TransientPage;
    const QString path = AskSaveFileName(
        {QStringLiteral("Сохранить рисунок"), QStringLiteral("Рисунки PNG (*.png)"),
         ProposedName(transient ? QStringLiteral("transient") : QStringLiteral("chart"),
                      QStringLiteral("png"))});
    if (path.isEmpty())
        return;
    const QImage picture = ChartPicture(transient);
    const QString failure =
        SaveWhole(path, [&picture](QIODevice& file) { return picture.save(&file, "PNG"); });
    if (!failure.isEmpty())
        TellNotWritten(path, failure);
}

// ---------------------------------------------------------------------------------------------
// The chart's figure and the channels a target needs

Metric TAnalysisForm::ChartMetric() const { return metric_; }

void TAnalysisForm::SetChartMetric(Metric metric)
{
    // Choosing the same figure again would clear and redraw everything for nothing.
    if (metric == metric_)
        return;
    metric_ = metric;
    // The same counts and runs drawn again in the new figure; the transient keeps its count.
    const int transientChannels = transientChannels_;
    // The range, curve and axes are made again under the new figure and all points are dropped;
    // the loop below puts them back from the stored summaries, so nothing is run again.
    ResetChart(shownFirst_, shownLast_);
    for (const ReplicationSummary& summary : summaries_)
        AddChartPoint(summary);
    ShowTransient(transientChannels);
}

namespace {

// What is wrong with a target, in the words of the window: the field named first.
QString TargetMessage(const InputError& error)
{
    const QString field = QStringLiteral("Цель: ");
    const QString symbol = QString::fromStdString(error.Field());
    switch (error.Problem()) {
    case InputProblem::UnknownName:
        return field + QStringLiteral(
                           "начните с показателя P, Q, A, k или k/N, например "
                           "«P <= 0,2»");
    case InputProblem::Syntax:
        return field + QStringLiteral("после показателя нужен знак сравнения: <=, >=, < или >");
    case InputProblem::BadNumber:
        return field + QStringLiteral("после знака сравнения введите число для ") + symbol;
    case InputProblem::OutOfRange:
        // A and k may exceed 1, so only the lower limit is told; for the shares the message gives
        // both limits.
        return symbol == QStringLiteral("A") || symbol == QStringLiteral("k")
                   ? field + QStringLiteral("введите для ") + symbol +
                         QStringLiteral(" число больше 0")
                   : field + symbol + QStringLiteral(" — доля, введите число больше 0 и меньше 1");
    // For a problem without words of its own here, the error's own text is shown.
    default: return field + QString::fromStdString(error.what());
    }
}

}  // namespace

void TAnalysisForm::AnswerTarget()
{
    const QString text = Target->text().trimmed();
    // The red of an earlier refusal is taken back first; the two failing branches set it again.
    TargetAnswer->setStyleSheet(QString());
    if (CheckTarget)
        CheckTarget->setEnabled(!running_ && TargetChannels().has_value());
    // An empty field is no mistake: the answer is simply blank.
    if (text.isEmpty()) {
        TargetAnswer->clear();
        TargetAnswer->setToolTip(QString());
        return;
    }
    ChannelTarget target;
    // This runs at every key, so a half-typed target is told in the answer's own line and not in a
    // message box.
    try {
        target = ParseChannelTarget(ToModel(text));
    } catch (const InputError& error) {
        TargetAnswer->setStyleSheet(QStringLiteral("color: #a00000"));
        TargetAnswer->setText(TargetMessage(error));
        TargetAnswer->setToolTip(TargetAnswer->text());
        return;
    }
    // The answer comes from the formula under the law now in the field, not from runs; those are
    // added at the end as a check.
    const ChannelsAnswer answer = ChannelsNeeded(TheorySystem(), target);
    const QString symbol = MetricSymbolText(target.metric);
    const auto figure = [&](const TheoryFigures& theory, int channels) {
        return symbol + QStringLiteral(" = ") + Decimals(MetricOf(theory, channels, target.metric));
    };
    if (!answer.channels) {
        TargetAnswer->setStyleSheet(QStringLiteral("color: #a00000"));
        QString why;
        switch (answer.why.value_or(NoAnswer::BeyondRoom)) {
        // P falls as channels are added. A target such as P >= 0,5 that one channel does not meet
        // is therefore not met by more channels either.
        case NoAnswer::WrongWay:
            why = QStringLiteral("с ростом числа каналов ") + symbol +
                  QStringLiteral(" уходит от цели, а при N = 1 она не выполнена");
            break;
        // Limits that no number of channels can pass: the carried flow stays below what arrives,
        // the mean of busy channels below the load, and the share served below 1.
        case NoAnswer::BeyondLimit:
            why = target.metric == Metric::AbsoluteThroughput
                      ? QStringLiteral("A не бывает больше λ = ") +
                            ToQt(FloatToStr(settings_.arrivalRate, separator_))
                  : target.metric == Metric::MeanBusyChannels
                      ? QStringLiteral("k не бывает больше ρ = ") + Decimals(TheorySystem().Load())
                      : QStringLiteral("Q не бывает больше 1");
            break;
        // The target can be met in principle, but not within kMaxChannels. The figure at that
        // count shows how far off it is.
        case NoAnswer::BeyondRoom:
            why = QStringLiteral("не выполнена и при ") + Integer(kMaxChannels) +
                  QStringLiteral(" каналах: ") + figure(answer.theory, kMaxChannels);
            break;
        }
        TargetAnswer->setText(QStringLiteral("Цель недостижима: ") + why);
        TargetAnswer->setToolTip(TargetAnswer->text());
        return;
    }
    const int n = *answer.channels;
    QString shown = QStringLiteral("Нужно каналов по формуле: N = ") + Integer(n) +
                    QStringLiteral(", ") + figure(answer.theory, n);
    // The figure one channel below shows that N is the least: it misses the target there. With N =
    // 1 there is no such count and the part is left out.
    if (answer.theoryBelow)
        shown += QStringLiteral("; при N = ") + Integer(n - 1) + QStringLiteral(": ") +
                 figure(*answer.theoryBelow, n - 1);
    // Adds nothing where no suitable runs are at hand.
    shown += SimulationCheck(target, n);
    TargetAnswer->setText(shown);
    TargetAnswer->setToolTip(shown);
}

std::optional<int> TAnalysisForm::TargetChannels() const
{
    const QString text = Target->text().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Reads the field as AnswerTarget does, but silently: an unreadable target gives the same
    // nothing as one that cannot be reached, and the check is then closed.
    try {
        return ChannelsNeeded(TheorySystem(), ParseChannelTarget(ToModel(text))).channels;
    } catch (const InputError&) {
        return std::nullopt;
    }
}

QString TAnalysisForm::SimulationCheck(const ChannelTarget& target, int channels) const
{
    // The runs of the last check, or else of a channel sweep, that hold N (and N - 1 where
    // there is one).
    const ReplicationSummary* at = nullptr;
    const ReplicationSummary* below = nullptr;
    // Both pointers are cleared for each list, so the pair always comes from one and the same job.
    // It is complete with N and N - 1, or with N alone when N is 1.
    const auto find = [&](const std::vector<ReplicationSummary>& summaries) {
        at = below = nullptr;
        for (const ReplicationSummary& summary : summaries) {
            if (summary.channels == channels)
                at = &summary;
            if (summary.channels == channels - 1)
                below = &summary;
        }
        return at && (channels == 1 || below);
    };
    // The runs of a check come first. The table's runs serve only in a channel sweep: in another
    // sweep all points have the same count but other parameters than the target is asked for.
    if (!find(checked_) && (shownSweep_ || !find(summaries_)))
        return {};
    const QString symbol = MetricSymbolText(target.metric);
    // A verdict of the runs: met, not met, or the target inside the interval.
    enum class Verdict { Met, NotMet, Undecided, None };
    // Tests the two ends of the interval against the target. For P <= 0,2 an interval of 0.15 to
    // 0.19 meets it and one of 0.21 to 0.26 does not, while 0.18 to 0.23 leaves it open. Two ends
    // are enough, because a target is a comparison with one bound.
    const auto verdict = [&](const ReplicationSummary& summary, QString& text) {
        const MetricEstimate figure = EstimateOf(summary, target.metric);
        if (!figure.estimate || !figure.ci95)
            return Verdict::None;
        text = QStringLiteral("N = ") + Integer(summary.channels) + QStringLiteral(": ") +
               Decimals(*figure.estimate) + QStringLiteral(" [") + Decimals(figure.ci95->low) +
               QStringLiteral("; ") + Decimals(figure.ci95->high) + QStringLiteral("]");
        const bool low = target.MetBy(figure.ci95->low);
        const bool high = target.MetBy(figure.ci95->high);
        return low && high ? Verdict::Met : !low && !high ? Verdict::NotMet : Verdict::Undecided;
    };
    QString atText, belowText;
    const Verdict atVerdict = verdict(*at, atText);
    // Below one channel there is nothing to run, and the missing count is taken as not meeting the
    // target, which leaves the verdict to N alone.
    const Verdict belowVerdict = below ? verdict(*below, belowText) : Verdict::NotMet;
    if (atVerdict == Verdict::None || belowVerdict == Verdict::None)
        return {};
    QString text =
        QStringLiteral(". Прогоны, ") + symbol + QStringLiteral(" и 95 % интервал: ") + atText;
    if (below)
        text += QStringLiteral(", ") + belowText;
    // The formula claims two things: N is enough and N - 1 is not. Agreement needs both of them
    // shown by the runs, but one clear contradiction is enough for the opposite verdict.
    if (atVerdict == Verdict::Met && belowVerdict == Verdict::NotMet)
        return text + QStringLiteral(" — моделирование согласуется с формулой");
    if (atVerdict == Verdict::NotMet || belowVerdict == Verdict::Met)
        return text + QStringLiteral(" — моделирование не согласуется с формулой");
    return text + QStringLiteral(" — цель в пределах интервала: прогонов мало, чтобы решить");
}

QString TAnalysisForm::TargetAnswerText() const { return TargetAnswer->text(); }

// ---------------------------------------------------------------------------------------------
// The report

QString TAnalysisForm::CliCommand() const
{
    QStringList words{QStringLiteral("smo-cli")};
    // The option names are written as they are, and every value goes through ShellWord.
    const auto option = [&words](const char* name, const QString& value) {
        words << QString::fromUtf8(name) << ShellWord(value);
    };
    // These are the texts of the parameters window, not the converted numbers, so no digit is
    // lost. They go with the separator given below.
    option("--channels", QString::fromStdString(parameters_.numberOfChannel));
    option("--time", QString::fromStdString(parameters_.totalTimeOfService));
    option("--arrival-rate", QString::fromStdString(parameters_.lambdaOfComing));
    if (parameters_.ted)
        option("--service-time", QString::fromStdString(parameters_.timeOfServicingEachDemand));
    else
        option("--service-rate", QString::fromStdString(parameters_.lambdaOfServicing));
    option("--separator", QString(QChar(separator_)));
    // After a press the command repeats that press, even if the fields have been changed since.
    // Before one it is put together from the fields as they stand.
    if (lastJob_) {
        option("--replications", Integer(lastJob_->runs));
        option("--seed", Integer(lastJob_->firstSeed));
        // A job has one sweep only: the parameter with its range as typed, or the range of channel
        // counts.
        if (lastJob_->parameterSweep)
            option("--sweep", QString::fromUtf8(
                                  SweepParameterName(lastJob_->parameterSweep->parameter).data()) +
                                  u'=' + pressedSweepRange_);
        else
            option("--sweep-channels",
                   Integer(lastJob_->firstChannels) + u':' + Integer(lastJob_->lastChannels));
        if (lastJob_->warmUp)
            option("--warm-up", ToQt(Shortest(*lastJob_->warmUp)));
        if (lastJob_->precision)
            option("--precision", ToQt(Shortest(*lastJob_->precision)));
    } else {
        option("--replications", Runs->text());
        // Without a fixed seed the option is left out, since the seed would come from the clock at
        // the time of the press.
        if (const std::optional<std::int64_t>& fixed = ChosenSeed())
            option("--seed", Integer(*fixed));
        option("--sweep-channels", FirstChannels->text() + u':' + LastChannels->text());
    }
    const std::optional<::ServiceLaw> law = lastJob_ ? lastJob_->serviceLaw : ChosenLaw();
    if (law)
        option("--service-law", ToQt(ServiceLawText(*law)));
    words << QStringLiteral("--transient");
    return words.join(u' ');
}

// Not const, because ChartPicture lays the charts on view out at the print size and back again. It
// works before any press as well: the table is then empty and the charts show the formula.
ReportData TAnalysisForm::Report()
{
    ReportData data;
    data.title = QStringLiteral("Система массового обслуживания с отказами: сравнение с теорией");
    // The texts are taken from the fields on view, so the report prints the parameters exactly as
    // the window shows them.
    data.parameters = {
        {QStringLiteral("Количество каналов N"), NOfChannels->text()},
        {QStringLiteral("Общее время обслуживания T"), TotalTime->text()},
        {QStringLiteral("Интенсивность входящего потока λ"), ArrivalRate->text()},
        {Label4->text(), Service->text()},
        {QStringLiteral("Нагрузка ρ"), Load->text()},
        {QStringLiteral("Разогрев W"), ToQt(FloatToStr(WarmUpShown(), separator_))},
    };
    if (const std::optional<::ServiceLaw> law = lastJob_ ? lastJob_->serviceLaw : ChosenLaw())
        data.parameters.append(
            {QStringLiteral("Закон обслуживания в прогонах"), ToQt(ServiceLawText(*law))});
    if (lastJob_) {
        data.parameters.append({QStringLiteral("Прогонов"),
                                lastJob_->precision
                                    ? QStringLiteral("до точности ± ") +
                                          ToQt(FloatToStr(*lastJob_->precision, separator_)) +
                                          QStringLiteral(", не более ") + Integer(lastJob_->runs)
                                    : Integer(lastJob_->runs)});
        if (lastJob_->parameterSweep)
            data.parameters.append(
                {QStringLiteral("Перебор ") + SweepSymbol(lastJob_->parameterSweep->parameter),
                 pressedSweepRange_});
        else
            data.parameters.append({QStringLiteral("Число каналов"),
                                    QStringLiteral("от ") + Integer(lastJob_->firstChannels) +
                                        QStringLiteral(" до ") + Integer(lastJob_->lastChannels)});
    }
    // The target is reported with its answer as it now reads, including the verdict of runs where
    // there is one.
    if (!Target->text().trimmed().isEmpty())
        data.parameters.append(
            {QStringLiteral("Цель: ") + Target->text().trimmed(), TargetAnswer->text()});
    data.seed = seed_ ? Integer(*seed_) : QStringLiteral("— (прогонов ещё не было)");
    data.command = CliCommand();
    for (const char* caption : kShownCaptions)
        data.tableCaptions << QString::fromUtf8(caption).replace(u'\n', u' ');
    // The cells are formatted as on the screen, with a dash for an absent figure; the empty cells
    // of the copies are meant for a spreadsheet.
    for (const ReplicationSummary& summary : summaries_) {
        const auto figures = RowFigures(summary);
        QStringList cells;
        for (int column = 0; column < kColumnCount; ++column)
            cells << CellText(column, figures[static_cast<std::size_t>(column)]);
        data.tableRows << cells;
    }
    // The numbers of the figures are part of their captions, so the order here and in the append
    // below must follow them.
    data.charts = {
        {QStringLiteral("Рисунок 1. ") + MetricName(metric_) +
             (shownSweep_ ? QStringLiteral(" по ") + SweepSymbol(shownSweep_->parameter)
                          : QStringLiteral(" по числу каналов")),
         ChartPicture(false)},
        {QStringLiteral("Рисунок 2. Переходный режим, N = ") + Integer(transientChannels_),
         ChartPicture(true)}};
    data.charts.append(
        {QStringLiteral("Рисунок 3. Вероятности состояний, N = ") + Integer(stateChannels_),
         StatesPicture()});
    data.date = QDate::currentDate();
    return data;
}

void TAnalysisForm::SaveReportPdfClick()
{
    const QString path = AskSaveFileName(
        {QStringLiteral("Сохранить как PDF"), QStringLiteral("Документы PDF (*.pdf)"),
         ProposedName(QStringLiteral("report"), QStringLiteral("pdf"))});
    if (path.isEmpty())
        return;
    // The report is made only once the name is known. An empty text from SaveReportPdf means
    // success.
    const QString failure = SaveReportPdf(Report(), path);
    if (!failure.isEmpty())
        TellNotWritten(path, failure);
}

void TAnalysisForm::PrintReportClick()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Печать"));
    // The dialog works on the printer object itself, so the user's choices are already in it when
    // the report is printed. Cancelling leaves before any picture is drawn.
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrintReport(Report(), printer);
}

// ---------------------------------------------------------------------------------------------
// The states of the busy channels

void TAnalysisForm::ShowStates(int channels)
{
    // Remembered for the report, the picture and later refreshes, which all ask for the states of
    // this same count.
    stateChannels_ = channels;
    const ReplicationSummary* summary = SummaryOf(channels);
    const std::vector<double> theory = summary && !summary->stateTheory.empty()
                                           ? summary->stateTheory
                                           : StateProbabilities(channels, TheorySystem().Load());
    // A vector with a name, so that the reference below has something that outlives it when there
    // are no runs.
    const std::vector<RatioEstimate> none;
    const std::vector<RatioEstimate>& shares = summary ? summary->states : none;
    QChart* chart = MakeStateChart({theory, shares}, font(), separator_);
    chart->setBackgroundBrush(palette().brush(QPalette::Window));
    // setChart takes over the new chart and releases the former one to the caller. The old pointer
    // is therefore fetched before and deleted after the change; deleting it earlier would take the
    // chart away from under the view.
    QChart* old = StateChart->chart();
    StateChart->setChart(chart);
    delete old;
    Charts->setTabText(Charts->indexOf(ui->StatesPage),
                       QStringLiteral("Вероятности состояний, N = ") + Integer(channels));

    // One row for each probability of the formula, k counting the busy channels from 0. The former
    // items of these rows are replaced below.
    StateTable->setRowCount(static_cast<int>(theory.size()));
    for (int k = 0; k < static_cast<int>(theory.size()); ++k) {
        const auto index = static_cast<std::size_t>(k);
        // Without runs the list of shares is empty, and the columns of the estimate and its
        // interval show a dash.
        const bool measured = index < shares.size();
        const QString cells[5] = {Integer(k), Decimals(theory[index]),
                                  measured ? Decimals(shares[index].estimate) : kNone,
                                  measured ? Decimals(shares[index].ci95.low) : kNone,
                                  measured ? Decimals(shares[index].ci95.high) : kNone};
        for (int column = 0; column < 5; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            StateTable->setItem(k, column, item);
        }
    }
}

QString TAnalysisForm::StatesText() const
{
    QStringList lines;
    QStringList captions;
    for (int column = 0; column < StateTable->columnCount(); ++column)
        captions << StateTable->horizontalHeaderItem(column)->text().replace(u'\n', u' ');
    lines << captions.join(u'\t');
    for (int row = 0; row < StateTable->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < StateTable->columnCount(); ++column) {
            // Read from the table and not from the summaries, so the copy is exactly what is
            // shown, apart from the dashes, which become empty cells.
            const QString text = StateTable->item(row, column)->text();
            cells << (text == kNone ? QString() : text);
        }
        lines << cells.join(u'\t');
    }
    return lines.join(u'\n') + u'\n';
}

void TAnalysisForm::CopyStates() { QApplication::clipboard()->setText(StatesText()); }

QString TAnalysisForm::StatesTitle() const
{
    QString title = QStringLiteral("Вероятности состояний, N = ") + Integer(stateChannels_) +
                    QStringLiteral(": λ = ") + ToQt(FloatToStr(settings_.arrivalRate, separator_));
    if (settings_.fixedService)
        title += QStringLiteral(", s = ") + ToQt(FloatToStr(settings_.serviceTime, separator_));
    else
        title += QStringLiteral(", μ = ") + ToQt(FloatToStr(settings_.serviceRate, separator_));
    title += QStringLiteral(", T = ") + ToQt(FloatToStr(settings_.totalTime, separator_));
    title += QStringLiteral(", W = ") + ToQt(FloatToStr(WarmUpShown(), separator_));
    if (lastJob_)
        title += QStringLiteral(", начальное значение ") + Integer(lastJob_->firstSeed);
    return title;
}

QImage TAnalysisForm::StatesPicture()
{
    // A chart of its own in a scene of its own, laid out at the print size: the one on view
    // keeps its size.
    const ReplicationSummary* summary = SummaryOf(stateChannels_);
    // The same choice as in ShowStates: the formula's values stored with the runs where there are
    // some, else computed from the fields.
    const std::vector<double> theory =
        summary && !summary->stateTheory.empty()
            ? summary->stateTheory
            : StateProbabilities(stateChannels_, TheorySystem().Load());
    const std::vector<RatioEstimate> none;
    // The scene owns the chart added to it and deletes it when this method returns, which is why
    // nothing is deleted by hand here.
    QGraphicsScene scene;
    QChart* chart = MakeStateChart({theory, summary ? summary->states : none}, font(), separator_);
    scene.addItem(chart);
    QFont titleFont = font();
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    chart->setTitle(StatesTitle());
    chart->setBackgroundBrush(palette().brush(QPalette::Window));
    chart->resize(kPictureSize);
    // No event loop runs between here and the drawing, so the layout has to be asked for.
    chart->layout()->activate();
    QImage picture((kPictureSize * kPictureScale).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(palette().color(QPalette::Window));
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        scene.render(&painter, QRectF(QPointF(), kPictureSize * kPictureScale),
                     QRectF(QPointF(), kPictureSize));
    }
    return picture;
}

// ---------------------------------------------------------------------------------------------
// The service law of the replications

namespace {

// What is wrong with a law, naming the field and the part of it at fault.
QString ServiceLawMessage(const InputError& error)
{
    const QString field = QStringLiteral("Закон обслуживания: ");
    const std::string& part = error.Field();
    // An unknown name and a fault in the law as a whole get the full list of forms; the branches
    // below deal with one parameter of a known law each.
    if (error.Problem() == InputProblem::UnknownName || part == "law")
        return field + QStringLiteral("введите exp, fixed, uniform:A;B, erlang:K или hyper:CV");
    if (part == "A" || part == "B")
        return field + QStringLiteral(
                           "для uniform:A;B нужны два времени 0 ≤ A < B, "
                           "например uniform:1;3");
    if (part == "K")
        return field + QStringLiteral("для erlang:K нужно целое K от 1 до 100");
    if (part == "CV")
        return field + QStringLiteral("для hyper:CV нужен коэффициент вариации от 1 до 10");
    return field + QString::fromStdString(error.what());
}

}  // namespace

std::optional<::ServiceLaw> TAnalysisForm::ChosenLaw() const
{
    // A blank field and a law that cannot be read both come back as nothing. This is asked on
    // every key, so half-typed text must neither throw nor show a message; ReadJob parses the
    // field again and does tell.
    if (ServiceLaw->text().trimmed().isEmpty())
        return std::nullopt;
    try {
        return ParseServiceLaw(ToModel(ServiceLaw->text()));
    } catch (const InputError&) {
        return std::nullopt;
    }
}

double TAnalysisForm::AutomaticWarmUp() const
{
    // A law that contradicts the kind of service is passed over here, as ReadJob would refuse it.
    // The warm-up then stays that of the parameters alone until the text becomes usable.
    const std::optional<::ServiceLaw> law = ChosenLaw();
    if (!law || (law->kind == ServiceLawKind::Exponential && settings_.fixedService) ||
        (law->kind == ServiceLawKind::Fixed && !settings_.fixedService))
        return ::AutomaticWarmUp(settings_);
    return ::AutomaticWarmUp(settings_, *law);
}

LossSystem TAnalysisForm::TheorySystem() const
{
    // Built anew at each call, so every formula on view goes by the law in the field at that
    // moment.
    return SystemUnderLaw(SystemOf(settings_), ChosenLaw());
}

void TAnalysisForm::OnServiceLawEdited()
{
    const std::optional<::ServiceLaw> law = ChosenLaw();
    // exp and fixed are the two kinds of service that the parameters window itself offers; for
    // them the usual notes with μ or s hold. Any other law gets a note of its own.
    const bool ownPace =
        law && law->kind != ServiceLawKind::Exponential && law->kind != ServiceLawKind::Fixed;
    WarmUpNote->setText(ownPace ? QStringLiteral("авто: 3 × время забывания закона, не более T/2")
                        : settings_.fixedService ? QStringLiteral("авто: 3·s, не более T/2")
                                                 : QStringLiteral("авто: 3/μ, не более T/2"));
    // A warm-up left automatic follows the law's pace.
    if (WarmUp->text() == automaticWarmUpShown_) {
        // Both the field and the remembered text move to the new value, so the next edit still
        // finds them equal and goes on following. Once the user types another warm-up they differ,
        // and the law no longer touches it.
        automaticWarmUpShown_ = Decimals(AutomaticWarmUp());
        WarmUp->setText(automaticWarmUpShown_);
    }
    AnswerTarget();
    // With runs in the table the curve stays as it was drawn for them; before any runs it follows
    // the law as it is typed.
    if (!running_ && summaries_.empty()) {
        ResetChart(shownFirst_, shownLast_);
    }
}

// ---------------------------------------------------------------------------------------------
// What is swept

std::optional<SweepParameter> TAnalysisForm::SweptParameter() const
{
    // Index 0 is the channel count, which has fields of its own, and -1 is a list without a
    // choice: both mean that no other parameter is swept.
    const int index = SweepChoice->currentIndex();
    if (index <= 0 || index >= static_cast<int>(std::size(kSweepChoices)))
        return std::nullopt;
    return kSweepChoices[index];
}

void TAnalysisForm::OnSweepChosen()
{
    // The channels' range, or the range of the parameter: only the fields read are open.
    const bool channels = !SweptParameter();
    // The closed fields keep their texts, so switching back and forth loses nothing.
    FirstChannels->setEnabled(channels);
    LastChannels->setEnabled(channels);
    SweepRange->setEnabled(!channels);
}

// ---------------------------------------------------------------------------------------------
// The first chart's figures

namespace {

// The chart's figures of a point: x, the formula, the runs' estimate, its interval.
std::array<std::optional<double>, 5> ChartFigures(const ReplicationSummary& summary, Metric metric)
{
    const MetricEstimate estimate = EstimateOf(summary, metric);
    // All five start out absent. The first two can be given for any finished point; the other
    // three depend on what its runs allow.
    std::array<std::optional<double>, 5> figures;
    figures[0] = summary.sweptValue.value_or(summary.channels);
    // Computed from the theory stored with the summary, so it belongs to the parameters of that
    // point even when the fields have changed.
    figures[1] = MetricOf(summary.theory, summary.channels, metric);
    figures[2] = estimate.estimate;
    if (estimate.ci95) {
        figures[3] = estimate.ci95->low;
        figures[4] = estimate.ci95->high;
    }
    return figures;
}

}  // namespace

QString TAnalysisForm::ChartText() const
{
    const QString symbol = MetricSymbolText(metric_);
    QStringList lines;
    lines << QStringList{shownSweep_ ? SweepSymbol(shownSweep_->parameter)
                                     : QStringLiteral("Каналы"),
                         symbol + QStringLiteral(", теория (установившийся режим)"),
                         symbol + QStringLiteral(", оценка по прогонам"),
                         symbol + QStringLiteral(", 95 % интервал: от"),
                         symbol + QStringLiteral(", 95 % интервал: до")}
                 .join(u'\t');
    for (const ReplicationSummary& summary : summaries_) {
        const auto figures = ChartFigures(summary, metric_);
        QStringList cells;
        // A swept value is written in full, as its field would show it; a channel count needs no
        // decimals.
        cells << (shownSweep_ ? ToQt(FloatToStr(*figures[0], separator_))
                              : Integer(summary.channels));
        // Starts at 1, as the first cell has been written above in its own format.
        for (std::size_t i = 1; i < figures.size(); ++i)
            cells << (figures[i] ? Decimals(*figures[i]) : QString());
        lines << cells.join(u'\t');
    }
    return lines.join(u'\n') + u'\n';
}

std::string TAnalysisForm::ChartCsv() const
{
    // The figure's key is used four times in the head: with a prefix for the formula, bare for the
    // estimate, and with two endings for the interval. Files of different figures can thus be
    // joined without two columns of one name.
    const std::string key(MetricKey(metric_));
    std::string text = std::string(shownSweep_ ? SweepParameterKey(shownSweep_->parameter)
                                               : SweepParameterKey(SweepParameter::Channels)) +
                       ",theory_" + key + "," + key + "," + key + "_ci95_low," + key +
                       "_ci95_high\r\n";
    for (const ReplicationSummary& summary : summaries_) {
        const auto figures = ChartFigures(summary, metric_);
        for (std::size_t i = 0; i < figures.size(); ++i) {
            if (i > 0)
                text += ',';
            // The separator is already written, so an absent value leaves an empty field.
            if (figures[i])
                text += Shortest(*figures[i]);
        }
        text += "\r\n";
    }
    return text;
}

void TAnalysisForm::CopyChart() { QApplication::clipboard()->setText(ChartText()); }

void TAnalysisForm::SaveChartCsv()
{
    // The curve of the formula is there before any press, but the file holds finished points only,
    // so without them there is nothing to write.
    if (running_ || summaries_.empty()) {
        TellNothingToSave();
        return;
    }
    const QString path = AskSaveFileName(
        {QStringLiteral("Сохранить как CSV"), QStringLiteral("Файлы CSV (*.csv)"),
         ProposedName(QString::fromUtf8(MetricKey(metric_).data()), QStringLiteral("csv"))});
    if (path.isEmpty())
        return;
    // The text is made whole before the file is opened, so its length is known and the write can
    // be checked against it.
    const std::string text = ChartCsv();
    const QString failure = SaveWhole(path, [&text](QIODevice& file) {
        return file.write(text.data(), static_cast<qint64>(text.size())) ==
               static_cast<qint64>(text.size());
    });
    if (!failure.isEmpty())
        TellNotWritten(path, failure);
}
