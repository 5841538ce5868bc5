// The analysis window: the fields of a press checked, the job handed to its own thread, its
// news brought back to the window's thread by queued calls, the table and the chart filled
// as each channel count finishes, and the copies and files made of them.
#include "Analysis.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QPixmap>
#include <QProgressBar>
#include <QScatterSeries>
#include <QTableWidget>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "Application.h"
#include "BitBtn.h"
#include "Dialogs.h"
#include "Erlang.h"
#include "Errors.h"
#include "FileSave.h"
#include "Glyphs.h"
#include "MaskEdit.h"
#include "NumberText.h"
#include "Random.h"
#include "Threads.h"
#include "ui_Analysis.h"

namespace {

// A dialog frame of fixed size whose only title-bar button is the close box.
constexpr Qt::WindowFlags kFrame = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
constexpr QSize kClientSize(780, 700);
constexpr QPoint kScreenPlace(120, 30);

constexpr std::int64_t kDefaultRuns = 200;
constexpr std::int64_t kMinRuns = 2;
constexpr std::int64_t kMaxRuns = 1000000;
// The steps of the progress bar at most: a job of more runs moves it by parts of a step.
constexpr std::int64_t kProgressSteps = 1000000;
// The default range reaches a few channels past N, and at least to 8.
constexpr int kChannelsBeyondN = 4;
constexpr int kDefaultLastChannels = 8;

const QString kNone = QStringLiteral("—");

// The table's columns.
enum Column {
    kChannelsColumn,
    kLoadColumn,
    kTheoryColumn,
    kSimulationColumn,
    kIntervalColumn,
    kBusyColumn,
    kCutColumn,
    kColumnCount
};
// The widths of the columns as they are shown, in pixels; the last one takes what is left.
constexpr int kColumnWidths[kColumnCount] = {52, 72, 84, 112, 132, 196, 90};

// A caption shown on two lines where it is long: the line break replaces a blank.
const char* const kShownCaptions[kColumnCount] = {
    "Каналы",
    "Нагрузка ρ",
    "P отказа\n(теория)",
    "P отказа\n(моделирование)",
    "95 % интервал",
    "Ср. число занятых каналов\n(теория / моделирование)",
    "Прерванных\nпрогонов",
};

// The error bars: the half width of their ends, in channels.
constexpr double kBarEndHalfWidth = 0.15;
// The value axis ends at the next tenth above the highest value drawn.
constexpr double kProbabilityStep = 0.1;

const QColor kTheoryColour(0, 0, 128);
const QColor kSimulationColour(128, 0, 0);
const QColor kCurrentColour(0, 128, 0);

QString ToQt(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string ToModel(const QString& text)
{
    return text.toStdString();
}

QString Integer(std::int64_t value)
{
    return QString::number(value);
}

int ProcessorThreads()
{
    return ProcessorCount();
}

// A whole number of the field within [low, high], as StrToInt reads it.
std::optional<std::int64_t> WholeNumber(const QString& text, std::int64_t low, std::int64_t high)
{
    try {
        const std::int64_t value = StrToInt(ToModel(text));
        if (value < low || value > high)
            return std::nullopt;
        return value;
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

}  // namespace

const std::vector<QString>& TAnalysisForm::ColumnCaptions()
{
    static const std::vector<QString> captions = [] {
        std::vector<QString> texts;
        for (const char* caption : kShownCaptions)
            texts.push_back(QString::fromUtf8(caption).replace(u'\n', u' '));
        return texts;
    }();
    return captions;
}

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
    NOfChannels = ui->NOfChannels;
    TotalTime = ui->TotalTime;
    ArrivalRate = ui->ArrivalRate;
    Label4 = ui->Label4;
    Service = ui->Service;
    Load = ui->Load;
    Runs = ui->Runs;
    FirstChannels = ui->FirstChannels;
    LastChannels = ui->LastChannels;
    StartButton = ui->StartButton;
    StopButton = ui->StopButton;
    Progress = ui->Progress;
    Table = ui->Table;
    SeedLabel = ui->SeedLabel;
    Chart = ui->Chart;

    setFixedSize(kClientSize);
    move(kScreenPlace);
    // Kept on the screen at every showing, as the windows the application creates are.
    if (Application)
        installEventFilter(Application);
    // A box must never count as the last window whose closing ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    for (QLabel* label : findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->adjustSize();
    }

    ShowParameters();
    // "до" alone would tell a screen reader little.
    LastChannels->setAccessibleName(QStringLiteral("Каналы до"));
    Table->setAccessibleName(QStringLiteral("Сравнение по числу каналов"));
    Chart->setAccessibleName(QStringLiteral("Вероятность отказа по числу каналов"));
    Runs->setText(Integer(kDefaultRuns));
    FirstChannels->setText(Integer(1));
    const int defaultLast =
        std::min(kMaxChannels, std::max(settings_.channels + kChannelsBeyondN, kDefaultLastChannels));
    LastChannels->setText(Integer(defaultLast));

    StartButton->SetGlyph(CogwheelsGlyph());
    for (TBitBtn* button : {StartButton, StopButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    Progress->setRange(0, 1);
    Progress->setValue(0);
    Progress->setFormat(QString());

    Table->setColumnCount(kColumnCount);
    Table->setRowCount(0);
    for (int column = 0; column < kColumnCount; ++column) {
        Table->setHorizontalHeaderItem(column,
                                       new QTableWidgetItem(QString::fromUtf8(kShownCaptions[column])));
        Table->setColumnWidth(column, kColumnWidths[column]);
    }
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->horizontalHeader()->setSectionsClickable(false);
    Table->verticalHeader()->hide();
    Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 6);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setWordWrap(false);
    Table->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(QStringLiteral("Копировать"), Table);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    auto* saveCsv = new QAction(QStringLiteral("Сохранить как CSV..."), Table);
    Table->addAction(copy);
    Table->addAction(saveCsv);
    connect(copy, &QAction::triggered, this, [this] { Guard([this] { CopyTable(); }); });
    connect(saveCsv, &QAction::triggered, this, [this] { Guard([this] { SaveCsv(); }); });

    Chart->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* saveChart = new QAction(QStringLiteral("Сохранить рисунок..."), Chart);
    Chart->addAction(saveChart);
    connect(saveChart, &QAction::triggered, this, [this] { Guard([this] { SaveChart(); }); });
    PrepareChart();
    // The formula's line for the range offered, before any press.
    ResetChart(1, defaultLast);

    connect(StartButton, &QPushButton::clicked, this, [this] { Guard([this] { StartButtonClick(); }); });
    connect(StopButton, &QPushButton::clicked, this, [this] { Guard([this] { StopButtonClick(); }); });
    SetRunning(false);
    Runs->setFocus();
    Runs->selectAll();
}

TAnalysisForm::~TAnalysisForm()
{
    // Before any widget goes: no thread is left to report to this window.
    work_.Stop();
}

QString TAnalysisForm::Decimals(double value) const
{
    return ToQt(FormatFloat(value, separator_));
}

void TAnalysisForm::ShowParameters()
{
    NOfChannels->setText(ToQt(IntToStr(settings_.channels)));
    TotalTime->setText(ToQt(FloatToStr(settings_.totalTime, separator_)));
    ArrivalRate->setText(ToQt(FloatToStr(settings_.arrivalRate, separator_)));
    if (settings_.fixedService) {
        Label4->setText(QStringLiteral("Время обслуживания каждой заявки"));
        Service->setText(ToQt(FloatToStr(settings_.serviceTime, separator_)));
    } else {
        Service->setText(ToQt(FloatToStr(settings_.serviceRate, separator_)));
    }
    Label4->adjustSize();
    Load->setText(Decimals(settings_.load));
    for (QLineEdit* field : {NOfChannels, TotalTime, ArrivalRate, Service, Load}) {
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::ClickFocus);
    }
}

// ---------------------------------------------------------------------------------------------
// A press

std::optional<AnalysisJob> TAnalysisForm::ReadJob()
{
    auto refuse = [](QLineEdit* field, const char* message) {
        ShowMessage(QString::fromUtf8(message));
        FocusWithTextSelected(field);
        return std::nullopt;
    };
    const auto runs = WholeNumber(Runs->text(), kMinRuns, kMaxRuns);
    if (!runs)
        return refuse(Runs, "Число прогонов: введите целое число от 2 до 1 000 000");
    const auto first = WholeNumber(FirstChannels->text(), 1, kMaxChannels);
    if (!first)
        return refuse(FirstChannels, "Каналы от: введите целое число от 1 до 100");
    const auto last = WholeNumber(LastChannels->text(), 1, kMaxChannels);
    if (!last)
        return refuse(LastChannels, "Каналы до: введите целое число от 1 до 100");
    if (*last < *first)
        return refuse(LastChannels, "Каналы до: число не может быть меньше, чем в поле «от»");

    AnalysisJob job;
    job.parameters = parameters_;
    job.decimalSeparator = separator_;
    job.runs = *runs;
    job.firstChannels = static_cast<int>(*first);
    job.lastChannels = static_cast<int>(*last);
    job.threads = threads_;
    return job;
}

void TAnalysisForm::StartButtonClick()
{
    if (running_)
        return;
    std::optional<AnalysisJob> job = ReadJob();
    if (!job)
        return;
    // The seeds: the clock's at this press, told so that smo-cli gives the same figures.
    job->firstSeed = clock_();
    seed_ = job->firstSeed;
    SeedLabel->setText(QStringLiteral("Начальное значение: ") + Integer(*seed_));
    SeedLabel->adjustSize();

    summaries_.clear();
    Table->setRowCount(0);
    ResetChart(job->firstChannels, job->lastChannels);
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
    news.progress = [this](std::int64_t done, std::int64_t total) {
        QMetaObject::invokeMethod(this, [this, done, total] { OnProgress(done, total); },
                                  Qt::QueuedConnection);
    };
    news.finished = [this](const ReplicationSummary& summary) {
        QMetaObject::invokeMethod(this, [this, summary] { AddSummary(summary); },
                                  Qt::QueuedConnection);
    };
    news.ended = [this](std::optional<std::string> error, bool stopped) {
        QMetaObject::invokeMethod(
            this, [this, error = std::move(error), stopped] { OnEnded(error, stopped); },
            Qt::QueuedConnection);
    };
    csvReady_ = false;
    work_.Start(*job, std::move(news));
}

void TAnalysisForm::StopButtonClick()
{
    work_.RequestStop();
}

void TAnalysisForm::SetRunning(bool running)
{
    running_ = running;
    StartButton->setEnabled(!running);
    StopButton->setEnabled(running);
    for (QLineEdit* field : {Runs, FirstChannels, LastChannels})
        field->setReadOnly(running);
}

void TAnalysisForm::OnProgress(std::int64_t done, std::int64_t total)
{
    if (total <= 0)
        return;
    const double part = static_cast<double>(done) / static_cast<double>(total);
    Progress->setValue(static_cast<int>(std::lround(part * Progress->maximum())));
    Progress->setFormat(Integer(done) + QStringLiteral(" из ") + Integer(total));
}

void TAnalysisForm::OnEnded(const std::optional<std::string>& error, bool stopped)
{
    SetRunning(false);
    csvReady_ = !summaries_.empty();
    if (!stopped && !error)
        Progress->setValue(Progress->maximum());
    if (error)
        Application->ShowException(std::runtime_error(*error));
    emit WorkEnded();
}

void TAnalysisForm::done(int result)
{
    // The window goes only once its threads have ended; the news they left is of no use.
    work_.Stop();
    QDialog::done(result);
}

// ---------------------------------------------------------------------------------------------
// The table

void TAnalysisForm::AddSummary(const ReplicationSummary& summary)
{
    summaries_.push_back(summary);
    AddTableRow(summary);
    AddChartPoint(summary);
}

void TAnalysisForm::AddTableRow(const ReplicationSummary& summary)
{
    const SampleStatistics& refusal = summary.refusalProbability;
    const SampleStatistics& busy = summary.meanBusyChannels;
    QString interval = kNone;
    if (refusal.ci95)
        interval = QStringLiteral("[") + Decimals(refusal.ci95->low) + QStringLiteral("; ") +
                   Decimals(refusal.ci95->high) + QStringLiteral("]");
    const QString cells[kColumnCount] = {
        Integer(summary.channels),
        Decimals(summary.theory.load),
        Decimals(summary.theory.refusalProbability),
        refusal.mean ? Decimals(*refusal.mean) : kNone,
        interval,
        Decimals(summary.theory.meanBusyChannels) + QStringLiteral(" / ") +
            (busy.mean ? Decimals(*busy.mean) : kNone),
        Integer(summary.cutRuns),
    };
    const int row = Table->rowCount();
    Table->setRowCount(row + 1);
    const bool current = summary.channels == settings_.channels;
    for (int column = 0; column < kColumnCount; ++column) {
        auto* item = new QTableWidgetItem(cells[column]);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (current) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
        }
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
    lines << captions.join(u'\t');
    for (int row = 0; row < Table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < kColumnCount; ++column)
            cells << Table->item(row, column)->text();
        lines << cells.join(u'\t');
    }
    return lines.join(u'\n') + u'\n';
}

void TAnalysisForm::CopyTable()
{
    QApplication::clipboard()->setText(TableText());
}

namespace {

void TellNotWritten(const QString& path, const QString& reason)
{
    ShowMessage(QStringLiteral("Не удалось записать файл «") + path + QStringLiteral("»: ") +
                reason);
}

}  // namespace

QString TAnalysisForm::ProposedName(const QString& extension) const
{
    // The time of the runs and the seed of the press: "smo-analysis-T100-s1700000000.csv".
    return QStringLiteral("smo-analysis-T%1-s%2.%3")
        .arg(FileNamePart(QString::fromStdString(parameters_.totalTimeOfService)))
        .arg(seed_.value_or(0))
        .arg(extension);
}

void TAnalysisForm::SaveCsv()
{
    if (running_ || !csvReady_) {
        ShowMessage(QStringLiteral("Сохранять пока нечего: нажмите «Моделировать» и дождитесь "
                                   "конца прогонов"));
        return;
    }
    const QString path = AskSaveFileName({QStringLiteral("Сохранить как CSV"),
                                          QStringLiteral("Файлы CSV (*.csv)"),
                                          ProposedName(QStringLiteral("csv"))});
    if (path.isEmpty())
        return;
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

void TAnalysisForm::PrepareChart()
{
    chart_ = new QChart();
    chart_->setFont(font());
    chart_->setTitleFont(font());
    chart_->legend()->setFont(font());
    chart_->legend()->setAlignment(Qt::AlignBottom);
    chart_->setBackgroundBrush(palette().brush(QPalette::Window));
    chart_->setBackgroundRoundness(0);
    chart_->setPlotAreaBackgroundBrush(Qt::white);
    chart_->setPlotAreaBackgroundVisible(true);
    chart_->setMargins(QMargins(4, 4, 4, 4));
    // The axes' numbers with the separator of the other numbers.
    chart_->setLocalizeNumbers(true);
    QLocale locale = separator_ == ',' ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    chart_->setLocale(locale);

    channelAxis_ = new QValueAxis(chart_);
    channelAxis_->setTitleText(QStringLiteral("Число каналов"));
    channelAxis_->setLabelFormat(QStringLiteral("%.0f"));
    channelAxis_->setTickType(QValueAxis::TicksDynamic);
    channelAxis_->setMinorTickCount(0);
    probabilityAxis_ = new QValueAxis(chart_);
    probabilityAxis_->setTitleText(QStringLiteral("Вероятность отказа"));
    probabilityAxis_->setLabelFormat(QStringLiteral("%.2f"));
    for (QValueAxis* axis : {channelAxis_, probabilityAxis_}) {
        axis->setTitleFont(font());
        axis->setLabelsFont(font());
    }
    chart_->addAxis(channelAxis_, Qt::AlignBottom);
    chart_->addAxis(probabilityAxis_, Qt::AlignLeft);

    theory_ = new QLineSeries(chart_);
    theory_->setName(QStringLiteral("Теория (формула Эрланга)"));
    theory_->setPointsVisible(true);
    theory_->setPen(QPen(kTheoryColour, 2));
    simulation_ = new QScatterSeries(chart_);
    simulation_->setName(QStringLiteral("Моделирование: среднее и 95 % интервал"));
    simulation_->setMarkerSize(8);
    simulation_->setColor(kSimulationColour);
    simulation_->setBorderColor(kSimulationColour);
    currentChannels_ = new QLineSeries(chart_);
    currentChannels_->setPen(QPen(kCurrentColour, 1, Qt::DashLine));
    for (QAbstractSeries* series : std::initializer_list<QAbstractSeries*>{theory_, currentChannels_, simulation_}) {
        chart_->addSeries(series);
        series->attachAxis(channelAxis_);
        series->attachAxis(probabilityAxis_);
    }
    Chart->setChart(chart_);
    Chart->setRenderHint(QPainter::Antialiasing);
    Chart->setFrameShape(QFrame::StyledPanel);
}

void TAnalysisForm::ResetChart(int first, int last)
{
    for (QLineSeries* bar : errorBars_) {
        chart_->removeSeries(bar);
        delete bar;
    }
    errorBars_.clear();
    simulation_->clear();

    // The formula for every count of the range at once: it costs nothing beside the runs.
    QList<QPointF> theory;
    highestProbability_ = 0;
    for (int channels = first; channels <= last; ++channels) {
        const double probability = ErlangLoss(channels, settings_.load);
        theory.append(QPointF(channels, probability));
        highestProbability_ = std::max(highestProbability_, probability);
    }
    theory_->replace(theory);

    const int counts = last - first + 1;
    channelAxis_->setRange(first - 0.5, last + 0.5);
    channelAxis_->setTickAnchor(first);
    // At most about twenty numbered ticks.
    channelAxis_->setTickInterval(std::max(1, (counts + 19) / 20));

    currentChannels_->clear();
    const int n = settings_.channels;
    currentChannels_->setName(QStringLiteral("N = ") + Integer(n) +
                              QStringLiteral(" (окно параметров)"));
    const bool inRange = n >= first && n <= last;
    currentChannels_->setVisible(inRange);
    for (QLegendMarker* marker : chart_->legend()->markers(currentChannels_))
        marker->setVisible(inRange);
    FitValueAxis();
}

void TAnalysisForm::FitValueAxis()
{
    // The next tenth above the highest point, never the empty range.
    const double top = std::max(kProbabilityStep,
                                std::ceil(highestProbability_ / kProbabilityStep - 1e-9) *
                                    kProbabilityStep);
    probabilityAxis_->setRange(0, std::min(1.0, top));
    probabilityAxis_->setTickCount(static_cast<int>(std::lround(std::min(1.0, top) / kProbabilityStep)) + 1);
    const int n = settings_.channels;
    currentChannels_->replace({QPointF(n, 0), QPointF(n, std::min(1.0, top))});
}

void TAnalysisForm::AddChartPoint(const ReplicationSummary& summary)
{
    const SampleStatistics& refusal = summary.refusalProbability;
    if (!refusal.mean)
        return;
    const double x = summary.channels;
    simulation_->append(x, *refusal.mean);
    highestProbability_ = std::max(highestProbability_, *refusal.mean);
    if (refusal.ci95) {
        // One line: the lower end, up the bar, the upper end.
        const double low = std::max(0.0, refusal.ci95->low);
        const double high = std::min(1.0, refusal.ci95->high);
        auto* bar = new QLineSeries(chart_);
        bar->append({QPointF(x - kBarEndHalfWidth, low), QPointF(x + kBarEndHalfWidth, low),
                     QPointF(x, low), QPointF(x, high), QPointF(x - kBarEndHalfWidth, high),
                     QPointF(x + kBarEndHalfWidth, high)});
        bar->setPen(QPen(kSimulationColour, 1));
        chart_->addSeries(bar);
        bar->attachAxis(channelAxis_);
        bar->attachAxis(probabilityAxis_);
        for (QLegendMarker* marker : chart_->legend()->markers(bar))
            marker->setVisible(false);
        errorBars_.push_back(bar);
        highestProbability_ = std::max(highestProbability_, high);
    }
    FitValueAxis();
}

void TAnalysisForm::SaveChart()
{
    const QString path = AskSaveFileName({QStringLiteral("Сохранить рисунок"),
                                          QStringLiteral("Рисунки PNG (*.png)"),
                                          ProposedName(QStringLiteral("png"))});
    if (path.isEmpty())
        return;
    const QPixmap picture = Chart->grab();
    const QString failure = SaveWhole(path, [&picture](QIODevice& file) {
        return picture.save(&file, "PNG");
    });
    if (!failure.isEmpty())
        TellNotWritten(path, failure);
}
