// The analysis window: the refusal probability that Erlang's formula gives beside the one that
// many generated runs give, for a range of channel counts, as a table and a chart. Opened
// modally from the parameters window's "&Анализ" menu with the fields' texts.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AnalysisWork.h"
#include "RunFigures.h"
#include "RunParameters.h"

class QChart;
class QChartView;
class QLabel;
class QLineEdit;
class QLineSeries;
class QProgressBar;
class QScatterSeries;
class QTableWidget;
class QValueAxis;
class TBitBtn;

namespace Ui {
class TAnalysisForm;
}

class TAnalysisForm : public QDialog {
    Q_OBJECT
public:
    // The captions of the table's columns, as "Копировать" gives them.
    static const std::vector<QString>& ColumnCaptions();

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
    TBitBtn* StartButton = nullptr;
    TBitBtn* StopButton = nullptr;
    QProgressBar* Progress = nullptr;
    QTableWidget* Table = nullptr;
    QLabel* SeedLabel = nullptr;
    QChartView* Chart = nullptr;

    // The seeds of a press are the calendar seconds at that moment unless replaced; the threads
    // are the processors' unless replaced (tests and benchmarks put their own in).
    void SetClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
    void SetThreads(int threads) { threads_ = threads; }

    // Handlers.
    void StartButtonClick();
    void StopButtonClick();
    // The table's context menu.
    void CopyTable();
    void SaveCsv();
    // The chart's context menu.
    void SaveChart();
    // The name the save dialogs offer, with the given extension.
    QString ProposedName(const QString& extension) const;

    bool Running() const { return running_; }
    // The seed of the last press.
    std::optional<std::int64_t> Seed() const { return seed_; }
    // The table as "Копировать" puts it on the clipboard: captions, then a line per channel
    // count, cells apart by tabs.
    QString TableText() const;
    // The figures of the channel counts finished, in order.
    const std::vector<ReplicationSummary>& Summaries() const { return summaries_; }

signals:
    // A press's job has ended (done, stopped or failed) and the window shows its end.
    void WorkEnded();

protected:
    // Closing stops the work and waits for its threads before the window goes.
    void done(int result) override;

private:
    void ShowParameters();
    // The fields of a press, checked: the first bad one is told and focused, and nothing is
    // returned.
    std::optional<AnalysisJob> ReadJob();
    void PrepareChart();
    void ResetChart(int first, int last);
    void AddSummary(const ReplicationSummary& summary);
    void AddTableRow(const ReplicationSummary& summary);
    void AddChartPoint(const ReplicationSummary& summary);
    void FitValueAxis();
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
    std::vector<ReplicationSummary> summaries_;
    bool running_ = false;
    bool csvReady_ = false;

    QChart* chart_ = nullptr;
    QLineSeries* theory_ = nullptr;
    QScatterSeries* simulation_ = nullptr;
    QLineSeries* currentChannels_ = nullptr;
    std::vector<QLineSeries*> errorBars_;
    QValueAxis* channelAxis_ = nullptr;
    QValueAxis* probabilityAxis_ = nullptr;
    double highestProbability_ = 0;

    // Last, so that it goes first: its threads end before anything they report to.
    AnalysisWork work_;
};
