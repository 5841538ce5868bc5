// The results window: hosts one run of the model, shows its table under a header that captions
// every column, and the counts of served and refused requests. Showing it starts the run.
#pragma once

#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "Random.h"
#include "Records.h"
#include "Run.h"
#include "RunEnding.h"
#include "StringGrid.h"

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QLineEdit;
class QShowEvent;
class TChannelDiagram;
class TPanel;
class TScrollBox;

namespace Ui {
class TCountingForm;
}

// The number of the start message that the window posts to itself when it is shown (the first
// message number free for a program's own use).
inline constexpr int kStartMessage = 1024;

// A message posted to a window's own queue: its number and its two parameters.
class TWindowMessage : public QEvent {
public:
    static const QEvent::Type kType;
    explicit TWindowMessage(int msg, std::intptr_t wParam = 0, std::intptr_t lParam = 0)
        : QEvent(kType), Msg(msg), WParam(wParam), LParam(lParam)
    {
    }
    int Msg;
    std::intptr_t WParam;
    std::intptr_t LParam;
};

// The results table as the string grid reads it: the text of a cell is made from its record
// when the grid paints it, and read before the next one is asked for.
class RecordCells final : public GridCells {
public:
    explicit RecordCells(const RunRecords& records) : records_(records) {}
    int ColumnCount() const override { return records_.ColumnCount(); }
    int RowCount() const override { return records_.RowCount(); }
    std::string_view CellText(int column, int row) const override
    {
        return records_.Cell(column, row, buffer_);
    }

private:
    const RunRecords& records_;
    mutable CellBuffer buffer_;
};

class TCountingForm : public QDialog, private RunFrame {
    Q_OBJECT
public:
    // The captions the header can hold: one per channel the run has room for.
    static constexpr int kChannelCaptions = kMaxChannels;

    explicit TCountingForm(QWidget* parent = nullptr);
    ~TCountingForm() override;

    // The published controls, named as in the layout.
    TPanel* Panel1;
    QLabel* Label1;
    QLineEdit* FTOS;
    QLabel* Label2;
    QLineEdit* NOC;
    TPanel* Panel2;
    QLabel* Label3;
    QLineEdit* DD;
    QLabel* Label4;
    QLineEdit* DF;
    TScrollBox* SB1;
    TPanel* Panel;  // the header strip
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    QLabel* Lrnd;
    QLabel* Llrnd;
    QLabel* Ltd;
    QLabel* Leos;
    QLabel* Ldd;
    QLabel* Ldf;
    TScrollBox* SB2;
    TStringGrid* SG;

    // The table's context menu; its items also answer their keys anywhere in the window.
    QMenu* TableMenu;
    QAction* CopyItem;     // "Копировать", Ctrl+C
    QAction* SaveItem;     // "Сохранить как CSV...", Ctrl+S
    QAction* DiagramItem;  // "Диаграмма занятости каналов...", Ctrl+D
    QAction* RunInfoItem;  // "Сведения о прогоне..."

    // Where a run takes its parameters, its numbers given by hand and its seed. Left empty, they
    // are the parameters window, the manual dialog and the calendar clock; tests and benchmarks
    // put their own in.
    struct RunSources {
        std::function<RunParameters()> parameters;
        NumberSource* manual = nullptr;
        std::function<std::int64_t()> clock;
    };
    void SetRunSources(RunSources sources) { sources_ = std::move(sources); }

    // The handler of the start message: one run of the model, its errors left to the caller.
    void RunModel();

    // The run's records, the rows of the table.
    const RunRecords& Table() const { return records_; }
    // The calendar seconds the last run seeded the generator with; 0 before any run seeded it.
    std::int64_t Seed() const { return seed_; }
    bool Running() const { return running_; }
    int ChannelCaptionCount() const;

    // The window's own handlers.
    void FormShow();
    void FormClose();

    // What the window knows of the run whose table it shows: a run that failed before its table
    // was laid out leaves the previous one in view, and the previous one's facts with it.
    struct ShownRun {
        bool laidOut = false;  // some run has laid out the table
        RunParameters parameters;
        std::int64_t seed = 0;   // the calendar seconds that seeded the generator
        bool fixedSeed = false;  // chosen in the seed dialog rather than read from the clock
        char separator = ',';    // the decimal separator at the start of the run
        std::vector<double> manualNumbers;  // the numbers given by hand, in order
        bool finished = false;              // the run reached its end steps
        RunEnd end = RunEnd::Stop;          // how it reached them
        int served = 0;
        int refused = 0;
    };
    const ShownRun& LastRun() const { return shownRun_; }

    // The context menu's items.
    void CopyClick();
    void SaveClick();
    // The name the save dialog offers: "smo-N3-T30-s1700000000.csv" from the shown run.
    QString ProposedCsvName() const;
    void DiagramClick();
    void RunInfoClick();
    // The table as smo-cli's CSV into a file; a failure is told in a box. True when saved.
    bool SaveCsv(const QString& fileName);
    // The time diagram opened from the menu, while it is open.
    TChannelDiagram* Diagram() const;
    // The text that "Сведения о прогоне..." shows, and the command in it on one line.
    QString RunInfoText() const;
    QString RunCommandText() const;
    // How and when the run on view ended; meaningful once it reached its end steps.
    RunEnding Ending() const;
    // T of the run on view.
    double TotalTime() const;
    // The captions of the table's columns, as the clipboard and the CSV carry them.
    std::vector<std::string> ColumnCaptionsShown() const;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    // The message dispatch: the start message runs the model, any other goes on as usual.
    void Dispatch(TWindowMessage& message);

    // The frame of a run.
    void EchoChannelCount(const std::string& text) override;
    void EchoTotalTime(const std::string& text) override;
    void PrepareTable(int channelCount, bool randomService) override;
    void FinishRun(int served, int refused) override;
    void LayoutHeader();
    void LayoutScrollAreas();
    // The run hands control to the event loop (a wait for a number, a message box): the grid
    // is told once that rows may have come.
    void ShowProgress();
    // The context menu's items are there for a table that no run is writing.
    void EnableTableItems();

    Ui::TCountingForm* ui;
    std::array<QLabel*, kChannelCaptions + 1> ChannelLabels{};  // entry 0 stays empty
    bool RandomService = false;
    int ChannelCount = 0;

    RunRecords records_;
    RecordCells cells_{records_};
    std::int64_t seed_ = 0;
    RunSources sources_;
    ShownRun pendingRun_;  // the run under way, until it lays out its table
    ShownRun shownRun_;
    QPointer<TChannelDiagram> diagram_;  // closes with the window
    bool startPending_ = false;
    bool running_ = false;
    bool closePending_ = false;
};

extern TCountingForm* CountingForm;

// The program's generator: one state for the whole program, seeded again at every run.
Generator& ProgramGenerator();
