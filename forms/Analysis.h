// The analysis window: the refusal probability that Erlang's formula gives beside the one that
// many generated runs give, for a range of channel counts, as a table and a chart. Opened, not
// modally, from the parameters window's "&Анализ" menu with the fields' texts; the job's own
// fields are kept from one window to the next while the program runs.
#pragma once

#include <QDialog>
#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AnalysisWork.h"
#include "ChannelsNeeded.h"
#include "LossTheory.h"
#include "RunFigures.h"
#include "RunParameters.h"
#include "ServiceLaw.h"
#include "Sweep.h"

class QAction;
class QAreaSeries;
class QChart;
class QCheckBox;
class QComboBox;
class QChartView;
class QLabel;
class QLineEdit;
class QLineSeries;
class QProgressBar;
class QScatterSeries;
class QTabWidget;
class QTableWidget;
class QValueAxis;
class TBitBtn;
struct ReportData;

namespace Ui {
class TAnalysisForm;
}

class TAnalysisForm : public QDialog {
    Q_OBJECT
public:
    // The captions of the table's columns, as "Копировать" gives them.
    static const std::vector<QString>& ColumnCaptions();
    // Forgets the job's fields kept from the windows before (as a new start of the program).
    static void ForgetChoices();

    // The parameters as the parameters window holds them; the texts must convert (the error of
    // the first that does not is thrown, before the window is built).
    TAnalysisForm(const RunParameters& parameters, char decimalSeparator,
                  QWidget* parent = nullptr);
    ~TAnalysisForm() override;

    // The controls, named as in the layout.
    QLineEdit* NOfChannels = nullptr;
    QLineEdit* TotalTime = nullptr;
    QLineEdit* ArrivalRate = nullptr;
    QLabel* Label4 = nullptr;  // the service row's caption: rate or fixed time
    QLineEdit* Service = nullptr;
    QLineEdit* Load = nullptr;
    QLineEdit* Runs = nullptr;
    QLineEdit* FirstChannels = nullptr;
    QLineEdit* LastChannels = nullptr;
    QLineEdit* WarmUp = nullptr;   // W, the automatic value at first
    QLabel* WarmUpNote = nullptr;  // how the automatic value is made
    QCheckBox* PrecisionOn = nullptr;
    QLineEdit* Precision = nullptr;    // the half-width of P's interval to reach
    QLineEdit* MaxRuns = nullptr;      // the most runs per channel count with a precision
    QComboBox* SweepChoice = nullptr;  // what is swept: the channels, λ, μ, s or T
    QLineEdit* SweepRange = nullptr;   // its range "A:B", "A:B:STEP" or "A:B#POINTS"
    TBitBtn* StartButton = nullptr;
    TBitBtn* StopButton = nullptr;
    QProgressBar* Progress = nullptr;
    QTableWidget* Table = nullptr;
    QLabel* SeedLabel = nullptr;
    QComboBox* MetricChoice = nullptr;  // the figure of the first chart: P, Q, A, k or k/N
    QLineEdit* Target = nullptr;        // a target such as "P <= 0,2"
    QLabel* TargetAnswer = nullptr;     // the channels it needs by the formula, or what is wrong
    // "Проверить прогонами" of the target's and the answer's context menus: the runs at N - 1
    // and N alone, whatever the sweep.
    QAction* CheckTarget = nullptr;
    QLineEdit* ServiceLaw = nullptr;  // the law of the replications; empty: the fields' own
    QTabWidget* Charts = nullptr;
    QChartView* Chart = nullptr;           // the refusal probability by channel count
    QChartView* TransientChart = nullptr;  // all channels busy against time, for one count
    QChartView* StateChart = nullptr;      // p_0 ... p_N of the same count
    QTableWidget* StateTable = nullptr;    // the same figures, one state per line

    // The seeds of a press are the value fixed in the seed dialog, or else the calendar seconds
    // at that moment (unless replaced); the threads are the processors' unless replaced (tests
    // and benchmarks put their own in).
    void SetClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
    void SetThreads(int threads) { threads_ = threads; }

    // Handlers.
    void StartButtonClick();
    void StopButtonClick();
    // The window's job (runs, warm-up, law, precision, seed) at the answer's N - 1 and N only;
    // its verdict joins the answer. Not while a job runs.
    void CheckTargetClick();
    // The table's context menu.
    void CopyTable();
    void SaveTableCsv();
    void SaveRunsCsv();
    // The charts' context menu: the chart on view.
    void SaveChart();
    // The name the save dialogs offer, with the given extension.
    QString ProposedName(const QString& what, const QString& extension) const;
    // The transient chart's context menu: its figures for the count shown.
    void CopyTransient();
    void SaveTransientCsv();
    // The transient of the count shown as "Копировать" puts it (captions, then a line per time,
    // one number per cell, empty where there is none) and as its CSV is written (names for
    // scripts, numbers with a point); only the captions before the count has finished.
    QString TransientText() const;
    std::string TransientCsv() const;
    // The first chart's figures as its "Копировать" gives them (captions, then a line per
    // point: the swept value, the formula, the runs' estimate and its interval) and as its CSV
    // is written (names for scripts, numbers with a point).
    QString ChartText() const;
    std::string ChartCsv() const;
    void CopyChart();
    void SaveChartCsv();
    // The states' table as "Копировать" gives it: captions, then a line per state.
    QString StatesText() const;
    void CopyStates();
    // The state chart of the count shown, at print size under its title.
    QImage StatesPicture();
    QString StatesTitle() const;

    // The report of the window: "Печать..." and "Сохранить как PDF..." of the context menus.
    void PrintReportClick();
    void SaveReportPdfClick();
    // The report as it would be printed now: the parameters, the seed and the smo-cli command
    // of the last press, the table, both charts at print size and today's date.
    ReportData Report();
    // The smo-cli command that repeats the last press (or the press the fields would make).
    QString CliCommand() const;

    // The figure the first chart shows.
    Metric ChartMetric() const;
    // The target's answer as shown: empty for an empty target.
    QString TargetAnswerText() const;

    bool Running() const { return running_; }
    // The seed of the last press.
    std::optional<std::int64_t> Seed() const { return seed_; }
    // The table as "Копировать" puts it on the clipboard: captions, then a line per channel
    // count, one number per cell (empty where there is none), cells apart by tabs.
    QString TableText() const;
    // The table as "Сохранить таблицу как CSV" writes it: the same columns with names for
    // scripts, numbers with a point in their shortest exact form, CR LF line ends.
    std::string TableCsv() const;
    // A chart as "Сохранить рисунок" saves it (the refusal probability's, or the transient's):
    // at print size, under a title that names the parameters and the job.
    QImage ChartPicture(bool transient = false);
    QString ChartTitle(bool transient = false) const;
    // The warm-up of the last press, or the automatic one before any press.
    double WarmUpShown() const;
    // The warm-up that a press takes when its field is left as shown: 3 mean service times, at
    // most T / 2.
    // Under a service law of the field, 3 times its pace (ServiceSampler::WarmUpScale).
    double AutomaticWarmUp() const;
    // The law of the field as a press takes it: nothing for an empty field or one that does not
    // read (the press tells why).
    std::optional<::ServiceLaw> ChosenLaw() const;
    // The channel count whose start the transient chart shows.
    int TransientChannels() const { return transientChannels_; }
    // The figures of the channel counts finished, in order.
    const std::vector<ReplicationSummary>& Summaries() const { return summaries_; }

signals:
    // A press's job has ended (done, stopped or failed) and the window shows its end.
    void WorkEnded();

protected:
    // Closing stops the work and waits for its threads before the window goes.
    void done(int result) override;
    // A chart's view resized: its legend shown only where the plot keeps room beside it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowParameters();
    void AnswerTarget();
    // The runs' verdict on N and N - 1, where the last check or the last press ran both: empty
    // otherwise.
    QString SimulationCheck(const ChannelTarget& target, int channels) const;
    // The channels the target needs by the formula: nothing for no target or no answer.
    std::optional<int> TargetChannels() const;
    void OnCheckEnded(const std::optional<std::string>& error);
    void OnServiceLawEdited();
    void SetChartMetric(Metric metric);
    // The fields of a press, checked: the first bad one is told and focused, and nothing is
    // returned. Without the range, the sweep's fields are not read (nor the channels').
    std::optional<AnalysisJob> ReadJob(bool withRange = true);
    void PrepareChart();
    void PrepareTransientChart();
    void ShowTransient(int channels);
    // The states of the count: the formula's alone before its runs have finished.
    void ShowStates(int channels);
    const ReplicationSummary* SummaryOf(int channels) const;
    void SetPrecisionOn(bool on);
    // The fields of the range that the sweep's choice reads.
    void OnSweepChosen();
    std::optional<SweepParameter> SweptParameter() const;  // nothing for the channels
    void ResetChart(int first, int last);
    void AddSummary(const ReplicationSummary& summary);
    void AddTableRow(const ReplicationSummary& summary);
    // A figure of the table as shown and copied; the flag of few events as a word.
    QString CellText(int column, const std::optional<double>& figure) const;
    void AddChartPoint(const ReplicationSummary& summary);
    void FitValueAxis();
    void PlaceErrorBars();
    void KeepChoices() const;
    void OnProgress(std::int64_t done, std::int64_t total);
    void OnEnded(const std::optional<std::string>& error, bool stopped);
    void SetRunning(bool running);
    QString Decimals(double value) const;

    std::unique_ptr<Ui::TAnalysisForm> ui;
    RunParameters parameters_;
    char separator_;
    AnalysisSettings settings_;
    std::function<std::int64_t()> clock_;
    int threads_;
    std::optional<std::int64_t> seed_;
    std::optional<AnalysisJob> lastJob_;  // of the last press
    // The system of the theory: the fields', with the mean of the uniform law of the last
    // press where it brings its own.
    LossSystem TheorySystem() const;
    std::vector<ReplicationSummary> summaries_;
    std::vector<ReplicationSummary> checked_;  // of the last check, at N - 1 and N
    bool running_ = false;
    bool csvReady_ = false;

    QChart* chart_ = nullptr;
    QLineSeries* theory_ = nullptr;
    QScatterSeries* simulation_ = nullptr;
    QScatterSeries* fewEvents_ = nullptr;  // the points whose interval rests on too few events
    QLineSeries* currentChannels_ = nullptr;
    // An interval's bar: its series, drawn again when the plot area changes, so that the ends
    // keep their width in pixels.
    struct ErrorBar {
        QLineSeries* series;
        double x;
        double low;
        double high;
    };
    std::vector<ErrorBar> errorBars_;
    QValueAxis* channelAxis_ = nullptr;
    QValueAxis* probabilityAxis_ = nullptr;
    double highestProbability_ = 0;  // the highest value of the chart's figure
    Metric metric_ = Metric::RefusalProbability;
    int shownFirst_ = 1;  // the range of channel counts the chart shows
    int shownLast_ = 1;
    bool fitting_ = false;  // the axis is being fitted: its own change of the plot area waits

    QChart* transient_ = nullptr;
    QValueAxis* timeAxis_ = nullptr;
    QValueAxis* busyAxis_ = nullptr;
    QLineSeries* transientTheory_ = nullptr;
    QScatterSeries* transientSimulation_ = nullptr;
    QAreaSeries* transientInterval_ = nullptr;
    QLineSeries* steadyLevel_ = nullptr;
    QAreaSeries* warmUpBand_ = nullptr;
    int transientChannels_ = 1;
    bool drawingTransient_ = false;  // as fitting_, for the transient chart
    int stateChannels_ = 1;          // the count whose states are shown
    // The sweep the chart shows, other than of the channels; the row picked in the table.
    std::optional<Sweep> shownSweep_;
    int chosenRow_ = -1;
    QString pressedSweepRange_;     // the range's text at the last press
    double currentX_ = 1;           // where the dashed line of the window's own value stands
    QString automaticWarmUpShown_;  // the automatic warm-up's text as the field shows it

    // Last, so that it goes first: its threads end before anything they report to.
    AnalysisWork work_;
    // The check's own: the runs of the press stay to be saved.
    AnalysisWork checkWork_;
};
