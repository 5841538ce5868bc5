// The analysis window: its menu item behind the start button's checks, the fields of a press,
// the work on its threads (progress, stop, closing while it runs), the table's texts, the copy,
// the CSV that smo-cli writes for the same job, and the chart.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAreaSeries>
#include <QTabWidget>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLegendMarker>
#include <QLineSeries>
#include <QProcess>
#include <QPointer>
#include <QProgressBar>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QTableWidget>
#include <QValueAxis>
#include <QScreen>
#include <QtTest/QTest>
#include <QBarSeries>
#include <QBarSet>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <memory>

#include "Report.h"

#include "Analysis.h"
#include "../platform/QtPrinters.h"
#include "BitBtn.h"
#include "SeedDialog.h"
#include "StartedProgram.h"

namespace {

// Drives the analysis window from its menu item to its files and charts, and holds its figures
// against formulas and against smo-cli run on the same job. Tests on AnalysisWindow call Start,
// then Open, fill the fields, and use RunToEnd, which presses the button and waits for WorkEnded;
// after that the table, the charts and the texts are compared with form->Summaries(). The answers
// to file dialogs are queued in boxes.fileAnswers beforehand, and the boxes shown are read from
// boxes.shown. This constant is the clock's answer, so it seeds each press that has no chosen
// seed.
constexpr std::int64_t kSeed = 1700000000;

// Lets events run until the condition holds, for at most the given time.
template <class Condition>
bool WaitUntil(Condition condition, int milliseconds = 20000)
{
    // qWaitFor keeps handling events between its checks, which the progress, the layout and
    // deferred deletions need; a sleeping loop would never see the condition come true. It returns
    // as soon as the condition holds, so a generous limit costs time only in a failing test.
    return QTest::qWaitFor(condition, milliseconds);
}

// Builds the texts a window is opened with. The service text goes into one of two fields, chosen
// by fixed, and the other keeps the default of RunParameters. The texts are passed as typed,
// trailing blank included: "0,5 " later appears as '0,5 ' in the command that CliCommand gives.
RunParameters Parameters(const char* channels, const char* time, const char* arrival,
                         const char* service, bool fixed = false)
{
    RunParameters parameters;
    parameters.numberOfChannel = channels;
    parameters.totalTimeOfService = time;
    parameters.lambdaOfComing = arrival;
    parameters.ted = fixed;
    if (fixed)
        parameters.timeOfServicingEachDemand = service;
    else
        parameters.lambdaOfServicing = service;
    return parameters;
}

// A window opened on its own, with the seeds of a fixed clock and two threads.
class AnalysisWindow : public StartedProgram {
protected:
    // Replaces the window of an earlier call. The new window is built before the assignment
    // destroys the old one, so a test that wants the old window's choices carried over closes it
    // before calling this again.
    void Open(const RunParameters& parameters, char separator = ',')
    {
        form = std::make_unique<TAnalysisForm>(parameters, separator);
        // The clock and the thread count are set before any press. The fixed clock makes the runs
        // repeatable, so exact figures can be expected, and two threads keep the work parallel
        // without depending on the machine.
        form->SetClock([] { return kSeed; });
        form->SetThreads(2);
        form->show();
        // Lets the show and layout events through, so that sizes, charts and focus can be read as
        // soon as Open returns.
        QApplication::processEvents();
    }

    // Sets these three texts and nothing else: warm-up, precision, law and sweep stay as the
    // window shows them. The texts go in unchecked, which lets the tests of bad entries use it
    // too.
    void SetJob(const char* runs, const char* first, const char* last)
    {
        form->Runs->setText(QString::fromUtf8(runs));
        form->FirstChannels->setText(QString::fromUtf8(first));
        form->LastChannels->setText(QString::fromUtf8(last));
    }

    // Presses "Моделировать" and waits until the job has ended.
    bool RunToEnd()
    {
        // The spy is attached before the click, so that no end of work can go unrecorded between
        // the press and the wait. The result is false when a minute passes without the signal, and
        // callers assert on it because the summaries would otherwise be empty or partial.
        QSignalSpy ended(form.get(), &TAnalysisForm::WorkEnded);
        form->StartButton->click();
        return ended.wait(60000);
    }

    // The texts of one table row from left to right. Each cell must already hold an item, so the
    // row has to belong to a finished channel count.
    std::vector<QString> Row(int row) const
    {
        std::vector<QString> cells;
        for (int column = 0; column < form->Table->columnCount(); ++column)
            cells.push_back(form->Table->item(row, column)->text());
        return cells;
    }

    // Owned by the fixture, unlike the windows opened from the menu, which are children of
    // MainForm. A test may reset it early to see the window destroyed while it works.
    std::unique_ptr<TAnalysisForm> form;
};

// ---------------------------------------------------------------------------------------------
// The menu item

TEST_F(StartedProgram, AnalysisMenuStandsBetweenFileAndHelp)
{
    Start();
    EXPECT_EQ(MainForm->AnalysisMenu->title(), "&Анализ");
    EXPECT_EQ(MainForm->AnalysisMenu->actions(), QList<QAction*>{MainForm->CompareWithTheory});
    EXPECT_EQ(MainForm->CompareWithTheory->text(), "&Сравнение с теорией...");
    EXPECT_EQ(MainForm->CompareWithTheory->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    const QList<QAction*> bar = MainForm->MainMenu1->actions();
    // Asserted rather than expected, because the three lines below index into the list.
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(bar[0], MainForm->N1->menuAction());
    EXPECT_EQ(bar[1], MainForm->AnalysisMenu->menuAction());
    EXPECT_EQ(bar[2], MainForm->N2->menuAction());
    // The window keeps its size: the menu bar was there before.
    EXPECT_EQ(MainForm->centralWidget()->size(), QSize(402, 319));
}

// The five field texts of the parameters window and the outcome. A case may hold more than one bad
// text, and its message then tells which check comes first.
struct MenuCheckCase {
    const char* name;
    const char* channels;
    const char* totalTime;
    const char* arrivalRate;
    const char* fixedTime;
    const char* serviceRate;
    const char* message;  // nullptr: the analysis window opens
};

void PrintTo(const MenuCheckCase& c, std::ostream* out) { *out << c.name; }

// ChannelZero also has a blank arrival rate, yet its message ends in NOC, so the channel count is
// judged before the rates. DisabledFixedTimeEmpty shows that the fixed time is checked even though
// the service is random, and ChannelsBeyondTheRunsRoom that 101 is past the limit of 100. The
// endings NOC, TTOS, LOC, TOSED and LOS tell the field.
const MenuCheckCase kMenuCheckCases[] = {
    {"ChannelZero", "0", "30", " ,  ", "0,5 ", "0,5 ", "Попробуйте ввести число больше ноля NOC"},
    {"TotalTimeBlankFirst", "1", " 5", "0,5 ", "0,5 ", "0,5 ",
     "Попробуйте ввести число больше ноля TTOS"},
    {"ArrivalRateZero", "1", "30", "0,00", "0,5 ", "0,5 ",
     "Попробуйте ввести число больше ноля LOC"},
    {"DisabledFixedTimeEmpty", "1", "30", "0,5 ", " ,  ", "0,5 ",
     "Попробуйте ввести число больше ноля TOSED"},
    {"ServiceRateBlankInside", "1", "30", "0,5 ", "0,5 ", "0, 5",
     "Попробуйте ввести число больше ноля LOS"},
    {"ChannelsBeyondTheRunsRoom", "101", "30", "0,5 ", "0,5 ", "0,5 ",
     "Попробуйте ввести число не больше 100 NOC"},
    {"Defaults", "1", "30", "0,5 ", "0,5 ", "0,5 ", nullptr},
};

class AnalysisMenuChecks : public StartedProgram,
                           public ::testing::WithParamInterface<MenuCheckCase> {};

// The menu item refuses what the start button refuses, with the same box; otherwise it opens
// the analysis window beside the parameters window, not modally, the fields untouched.
TEST_P(AnalysisMenuChecks, RefuseAsTheStartButtonDoes)
{
    const MenuCheckCase& c = GetParam();
    Start();
    ShowMain();
    // The two plain edits take setText, the three rate fields their own SetText. The texts go in
    // before either command is used, so that both judge the same entries.
    MainForm->NumberOfChannel->setText(QString::fromUtf8(c.channels));
    MainForm->TotalTimeOfService->setText(QString::fromUtf8(c.totalTime));
    MainForm->LambdaOfComing->SetText(QString::fromUtf8(c.arrivalRate));
    MainForm->TimeOfServicingEachDemand->SetText(QString::fromUtf8(c.fixedTime));
    MainForm->LambdaOfServicing->SetText(QString::fromUtf8(c.serviceRate));

    if (c.message != nullptr) {
        // The start button goes first with the same bad texts and its box becomes the pattern. The
        // menu item must then add exactly one more box with the same icon, caption and text, which
        // keeps the two sets of checks from drifting apart.
        MainForm->BitBtn1->click();
        ASSERT_EQ(boxes.shown.size(), 1u);
        // Copied, since the next command adds to the list that this element lives in.
        const ShownBox startBox = boxes.shown[0];
        MainForm->CompareWithTheory->trigger();
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].icon, startBox.icon);
        EXPECT_EQ(boxes.shown[1].caption, startBox.caption);
        EXPECT_EQ(boxes.shown[1].text, QString::fromUtf8(c.message));
        EXPECT_EQ(startBox.text, QString::fromUtf8(c.message));
        // A refused press must leave no window behind, not even a hidden one: findChild would find
        // that too.
        EXPECT_EQ(MainForm->findChild<TAnalysisForm*>(), nullptr);
        return;
    }
    MainForm->CompareWithTheory->trigger();
    // The window is found as a child of MainForm, which therefore owns it;
    // ClosingTheAnalysisWindowWhileItRunsStopsAndJoins relies on this when it deletes MainForm.
    auto* analysis = MainForm->findChild<TAnalysisForm*>();
    ASSERT_NE(analysis, nullptr);
    EXPECT_TRUE(analysis->isVisible());
    EXPECT_TRUE(analysis->isWindow());
    EXPECT_FALSE(analysis->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(analysis->windowTitle(), "Сравнение с теорией");
    // The parameters window still takes its clicks.
    EXPECT_TRUE(MainForm->isEnabled());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(MainForm->NumberOfChannel->text(), QString::fromUtf8(c.channels));
}

INSTANTIATE_TEST_SUITE_P(Cases, AnalysisMenuChecks, ::testing::ValuesIn(kMenuCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartedProgram, CtrlTOpensTheAnalysisWindowWithTheFieldsTexts)
{
    Start();
    ShowMain();
    MainForm->NumberOfChannel->setText("3");
    MainForm->TotalTimeOfService->setText("100");
    MainForm->LambdaOfComing->SetText("2,5 ");
    // The click switches to the fixed service time, so the fourth label and the service text of
    // the analysis window have to come from that field and not from the service rate.
    MainForm->TED->click();
    MainForm->TimeOfServicingEachDemand->SetText("1,25");
    QTest::keyClick(MainForm, Qt::Key_T, Qt::ControlModifier);
    auto* analysis = MainForm->findChild<TAnalysisForm*>();
    ASSERT_NE(analysis, nullptr);
    const std::vector<QString> shown = {
        analysis->NOfChannels->text(), analysis->TotalTime->text(),
        analysis->ArrivalRate->text(), analysis->Label4->text(),
        analysis->Service->text(),     analysis->Load->text(),
        analysis->Runs->text(),        analysis->FirstChannels->text(),
        analysis->LastChannels->text()};
    EXPECT_TRUE(analysis->NOfChannels->isReadOnly());
    EXPECT_TRUE(analysis->Service->isReadOnly());
    // With a fixed time the load is the arrival rate times that time: 2,5 × 1,25 = 3,1250. The
    // last channel count is 8 because N + 4 = 7 lies below the least default of 8. The blank typed
    // after 2,5 is not shown.
    EXPECT_EQ(shown, (std::vector<QString>{"3", "100", "2,5", "Время обслуживания каждой заявки",
                                           "1,25", "3,1250", "200", "1", "8"}));
}

// A text that passes the checks but does not convert ends the handler with the run's own
// error, before any window opens.
TEST_F(StartedProgram, AChannelTextThatDoesNotConvertOpensNoAnalysisWindow)
{
    Start();
    ShowMain();
    MainForm->NumberOfChannel->setText("abc");
    MainForm->CompareWithTheory->trigger();
    QApplication::processEvents();
    EXPECT_EQ(MainForm->findChild<TAnalysisForm*>(), nullptr);
    // One box with the conversion error and nothing else: the text is not zero or blank, so the
    // checks let it pass, and the failure comes from turning it into a number.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Stop);
    EXPECT_EQ(boxes.shown[0].text, "'abc' is not a valid integer value.");
}

// ---------------------------------------------------------------------------------------------
// The window and the fields of a press

// The window can be resized and maximised, opens within the screen's room, and still fits a
// screen of 500 logical pixels (1000 pixels at a scale of 2); the chart takes the room.
TEST_F(AnalysisWindow, ResizableFrameThatFitsTheScreen)
{
    Start();
    Open(Parameters("1", "30", "0,5 ", "0,5 "));
    EXPECT_EQ(form->windowTitle(), "Сравнение с теорией");
    // Different least and greatest sizes are what lets the user resize the frame; the About box,
    // by contrast, has them equal.
    EXPECT_NE(form->minimumSize(), form->maximumSize());
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    const QRect room = form->screen()->availableGeometry();
    EXPECT_LE(form->width(), room.width());
    EXPECT_LE(form->height(), room.height());
    const QSize least = form->minimumSizeHint();
    // Both limits stay under 500, which leaves a few pixels for the frame on the smallest screen
    // this window is meant for.
    EXPECT_LE(least.width(), 490);
    EXPECT_LE(least.height(), 470);
    form->resize(least);
    QApplication::processEvents();
    // Taken at the least size, as the measure for the growth below. Of the extra space the chart
    // must receive more than 300 pixels of height and 400 of width, so a layout that gave the
    // space to the table would fail.
    const QSize small = form->Chart->size();
    form->resize(1400, 1100);
    QApplication::processEvents();
    EXPECT_GT(form->Chart->height(), small.height() + 300);
    EXPECT_GT(form->Chart->width(), small.width() + 400);
    EXPECT_GT(form->Chart->height(), form->Table->height());
    EXPECT_EQ(form->font(), MainForm->font());
    EXPECT_EQ(form->StartButton->text(), "Моделировать");
    EXPECT_EQ(form->StopButton->text(), "Остановить");
    EXPECT_TRUE(form->StartButton->isEnabled());
    EXPECT_FALSE(form->StopButton->isEnabled());
    // No seed before the first press.
    EXPECT_EQ(form->SeedLabel->text(), "");
}

TEST_F(AnalysisWindow, LastChannelsDefaultReachesFourPastNAndAtLeastEight)
{
    Start();
    // The default is the larger of 8 and N + 4, cut at 100. So 4 gives 8 and 5 gives 9, both sides
    // of the point where N + 4 takes over; 96 gives 100 exactly, and 100 would give 104 but stays
    // at 100.
    const std::pair<const char*, const char*> cases[] = {
        {"1", "8"}, {"4", "8"}, {"5", "9"}, {"20", "24"}, {"96", "100"}, {"100", "100"}};
    for (const auto& [channels, last] : cases) {
        Open(Parameters(channels, "30", "0,5 ", "0,5 "));
        EXPECT_EQ(form->LastChannels->text(), last) << channels;
        EXPECT_EQ(form->FirstChannels->text(), "1");
        EXPECT_EQ(form->Runs->text(), "200");
    }
}

// One bad entry, or several at once, with the message expected and the field that must receive the
// focus. The members with defaults belong to later additions to the job, so the older cases can
// leave them out.
struct JobFieldCase {
    const char* name;
    const char* runs;
    const char* first;
    const char* last;
    const char* message;
    // An index into the fields array of the test below; 7 stands there for the sweep's range.
    int field;  // 0 runs, 1 first, 2 last, 3 warm-up, 4 precision, 5 the most runs, 6 the law
    // A null pointer leaves the automatic text in place, while an empty string empties the field,
    // which is a bad entry of its own (WarmUpEmpty).
    const char* warmUp = nullptr;     // nullptr: as shown
    const char* precision = nullptr;  // nullptr: off
    // Put into the window only together with a precision; in the other cases its value has no
    // effect.
    const char* maxRuns = "100000";
    const char* law = "";
    int sweep = 0;  // the index of what is swept: 0 the channels, 1 lambda, 2 mu, 3 s, 4 T
    const char* sweepRange = "";
};

void PrintTo(const JobFieldCase& c, std::ostream* out) { *out << c.name; }

// Each message names its field and the range accepted, so both ends are part of the expected text:
// 2 and 1 000 000 for the runs, 1 and 100 for the channels.
const char* const kRunsMessage = "Число прогонов: введите целое число от 2 до 1 000 000";
const char* const kFirstMessage = "Каналы от: введите целое число от 1 до 100";
const char* const kLastMessage = "Каналы до: введите целое число от 1 до 100";
const char* const kOrderMessage = "Каналы до: число не может быть меньше, чем в поле «от»";
// T is 30 in these cases; the rules are smo-cli's: from 0, less than T; 0 < H < 1.
const char* const kWarmUpMessage =
    "Разогрев W: введите число не меньше 0 и меньше общего времени (30)";
const char* const kPrecisionMessage = "Точность: введите число больше 0 и меньше 1";
const char* const kMaxRunsMessage = "Прогонов не более: введите целое число от 2 до 1 000 000";
const char* const kReversedMessage = "Перебор: начало A больше конца B — диапазон задан наоборот";
const char* const kSweepSyntaxMessage =
    "Перебор: введите диапазон A:B, A:B:шаг или A:B#точек, например 0,5:5#20";
const char* const kLawNameMessage =
    "Закон обслуживания: введите exp, fixed, uniform:A;B, erlang:K или hyper:CV";
const char* const kUniformMessage =
    "Закон обслуживания: для uniform:A;B нужны два времени 0 ≤ A < B, например uniform:1;3";
const char* const kErlangMessage = "Закон обслуживания: для erlang:K нужно целое K от 1 до 100";
const char* const kHyperMessage =
    "Закон обслуживания: для hyper:CV нужен коэффициент вариации от 1 до 10";

// Cases with two faults fix the order of the checks. FirstBeyond100 has 101 in both channel fields
// and is told of the first; WarmUpBeforePrecision is told of the warm-up. Other cases show which
// fields are skipped: PrecisionLeavesTheRunsUnread has empty runs but hears of the channels, and
// SweepReversed has a first channel of 0 but hears of the range. SweepTimeBelowTheWarmUp holds W =
// 10 against 5, the shortest time of 5:50, so the limit is 5 and not the window's 30.
// WarmUpWithThePoint is refused because this window reads the comma.
const JobFieldCase kJobFieldCases[] = {
    {"RunsOne", "1", "1", "8", kRunsMessage, 0},
    {"RunsBeyondAMillion", "1000001", "1", "8", kRunsMessage, 0},
    {"RunsEmpty", "", "1", "8", kRunsMessage, 0},
    {"RunsNotANumber", "двести", "1", "8", kRunsMessage, 0},
    {"RunsFraction", "2,5", "1", "8", kRunsMessage, 0},
    {"FirstZero", "200", "0", "8", kFirstMessage, 1},
    {"FirstBeyond100", "200", "101", "101", kFirstMessage, 1},
    {"LastBeyond100", "200", "1", "101", kLastMessage, 2},
    {"LastEmpty", "200", "1", "", kLastMessage, 2},
    {"LastBeforeFirst", "200", "5", "4", kOrderMessage, 2},
    {"WarmUpNegative", "200", "1", "8", kWarmUpMessage, 3, "-1"},
    {"WarmUpAtTheTotalTime", "200", "1", "8", kWarmUpMessage, 3, "30"},
    {"WarmUpBeyondTheTotalTime", "200", "1", "8", kWarmUpMessage, 3, "45,5"},
    {"WarmUpNotANumber", "200", "1", "8", kWarmUpMessage, 3, "авто"},
    {"WarmUpEmpty", "200", "1", "8", kWarmUpMessage, 3, ""},
    {"WarmUpWithThePoint", "200", "1", "8", kWarmUpMessage, 3, "2.5"},
    {"PrecisionZero", "200", "1", "8", kPrecisionMessage, 4, nullptr, "0"},
    {"PrecisionNegative", "200", "1", "8", kPrecisionMessage, 4, nullptr, "-0,01"},
    {"PrecisionOne", "200", "1", "8", kPrecisionMessage, 4, nullptr, "1"},
    {"PrecisionNotANumber", "200", "1", "8", kPrecisionMessage, 4, nullptr, "1e"},
    {"MaxRunsOne", "200", "1", "8", kMaxRunsMessage, 5, nullptr, "0,01", "1"},
    {"MaxRunsEmpty", "200", "1", "8", kMaxRunsMessage, 5, nullptr, "0,01", ""},
    // With a precision the runs' own field is not read; the range still is, first.
    {"PrecisionLeavesTheRunsUnread", "", "0", "8", kFirstMessage, 1, nullptr, "0,01", "1"},
    {"WarmUpBeforePrecision", "200", "1", "8", kWarmUpMessage, 3, "-1", "0"},
    // The service law of the runs; the parameters window's service is random.
    {"LawUnknown", "200", "1", "8", kLawNameMessage, 6, nullptr, nullptr, "", "gamma:2"},
    {"LawUniformReversed", "200", "1", "8", kUniformMessage, 6, nullptr, nullptr, "",
     "uniform:3;1"},
    {"LawUniformEmpty", "200", "1", "8", kUniformMessage, 6, nullptr, nullptr, "", "uniform:2;2"},
    {"LawUniformOneNumber", "200", "1", "8", kUniformMessage, 6, nullptr, nullptr, "", "uniform:2"},
    {"LawErlangFraction", "200", "1", "8", kErlangMessage, 6, nullptr, nullptr, "", "erlang:2,5"},
    {"LawErlangBeyond100", "200", "1", "8", kErlangMessage, 6, nullptr, nullptr, "", "erlang:101"},
    {"LawHyperBelowOne", "200", "1", "8", kHyperMessage, 6, nullptr, nullptr, "", "hyper:0,5"},
    {"LawHyperNotANumber", "200", "1", "8", kHyperMessage, 6, nullptr, nullptr, "", "hyper:x"},
    // A sweep of another parameter reads its range, not the channels'.
    {"SweepReversed", "200", "0", "8", kReversedMessage, 7, nullptr, nullptr, "", "", 1, "5:1"},
    {"SweepEmpty", "200", "1", "8", "Перебор: диапазон пуст — начало A равно концу B", 7, nullptr,
     nullptr, "", "", 2, "1:1"},
    {"SweepStepZero", "200", "1", "8", "Перебор: шаг не может быть равен 0", 7, nullptr, nullptr,
     "", "", 1, "0,5:5:0"},
    {"SweepStepNegative", "200", "1", "8", "Перебор: шаг должен быть больше 0", 7, nullptr, nullptr,
     "", "", 1, "0,5:5:-1"},
    {"SweepBeyondAThousandPoints", "200", "1", "8",
     "Перебор: больше 1000 точек — увеличьте шаг или уменьшите число точек", 7, nullptr, nullptr,
     "", "", 4, "1:5000:1"},
    {"SweepOnePoint", "200", "1", "8", "Перебор: число точек — целое от 2 до 1000", 7, nullptr,
     nullptr, "", "", 1, "1:2#1"},
    {"SweepOfZero", "200", "1", "8", "Перебор: значения должны быть больше 0", 7, nullptr, nullptr,
     "", "", 1, "0:2"},
    {"SweepNotANumber", "200", "1", "8", kSweepSyntaxMessage, 7, nullptr, nullptr, "", "", 1,
     "от 1 до 2"},
    {"SweepEmptyField", "200", "1", "8", kSweepSyntaxMessage, 7, nullptr, nullptr, "", "", 1, ""},
    {"SweepFixedTimeOfARandomService", "200", "1", "8",
     "Перебор: s — постоянное время обслуживания; в окне параметров оно не задано, "
     "перебирайте μ",
     7, nullptr, nullptr, "", "", 3, "1:2"},
    {"SweepTimeBelowTheWarmUp", "200", "1", "8",
     "Разогрев W: введите число не меньше 0 и меньше общего времени (5)", 3, "10", nullptr, "", "",
     4, "5:50"},
    {"LawFixedWithARandomService", "200", "1", "8",
     "Закон обслуживания: fixed — постоянное время, а в окне параметров оно не задано; "
     "оставьте поле пустым или введите uniform, erlang или hyper",
     6, nullptr, nullptr, "", "fixed"},
};

class JobFields : public AnalysisWindow, public ::testing::WithParamInterface<JobFieldCase> {};

TEST_P(JobFields, BadEntryIsToldAndFocusedAndNothingRuns)
{
    const JobFieldCase& c = GetParam();
    Start();
    Open(Parameters("1", "30", "0,5 ", "0,5 "));
    // The focus widget belongs to the active window; without this the check of the focus could
    // find none, even though the right field had been chosen.
    QApplication::setActiveWindow(form.get());
    SetJob(c.runs, c.first, c.last);
    if (c.warmUp)
        form->WarmUp->setText(QString::fromUtf8(c.warmUp));
    if (c.precision) {
        // The tick turns the precision on; unticked, the two texts below would not be judged and
        // PrecisionZero would start a job.
        form->PrecisionOn->setChecked(true);
        form->Precision->setText(QString::fromUtf8(c.precision));
        form->MaxRuns->setText(QString::fromUtf8(c.maxRuns));
    }
    // These three are set in each case. An empty law and the first sweep choice are the plain job
    // over channels, so cases about other fields are not disturbed, and the empty range is not
    // read then.
    form->ServiceLaw->setText(QString::fromUtf8(c.law));
    form->SweepChoice->setCurrentIndex(c.sweep);
    form->SweepRange->setText(QString::fromUtf8(c.sweepRange));
    form->StartButton->click();
    // One box even where several entries are bad: the checks end at the first fault, and the rest
    // waits for the next press.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, BoxIcon::None);
    EXPECT_EQ(boxes.shown[0].caption, QString::fromUtf8(kProgramTitle));
    EXPECT_EQ(boxes.shown[0].text, QString::fromUtf8(c.message));
    // The order has to match the numbers in JobFieldCase::field.
    QLineEdit* const fields[] = {form->Runs,       form->FirstChannels, form->LastChannels,
                                 form->WarmUp,     form->Precision,     form->MaxRuns,
                                 form->ServiceLaw, form->SweepRange};
    EXPECT_EQ(QApplication::focusWidget(), fields[c.field]);
    EXPECT_FALSE(form->Running());
    // No seed either: the clock is not shown as read for a press that was refused, so the window
    // does not name a seed that produced nothing.
    EXPECT_FALSE(form->Seed().has_value());
    EXPECT_EQ(form->Table->rowCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, JobFields, ::testing::ValuesIn(kJobFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The model's parameters come from the parameters window and are shown as plain texts: no frame,
// no field's white, out of the Tab order; the job's fields look and act as fields.
TEST_F(AnalysisWindow, ParametersLookAsReadOnlyAsTheyAre)
{
    Start();
    Open(Parameters("2", "30", "0,5 ", "0,5 "));
    for (QLineEdit* shown :
         {form->NOfChannels, form->TotalTime, form->ArrivalRate, form->Service, form->Load}) {
        SCOPED_TRACE(shown->objectName().toStdString());
        EXPECT_TRUE(shown->isReadOnly());
        EXPECT_FALSE(shown->hasFrame());
        // The field's background colour equals the window's, which is what removes the white box;
        // below, for the fields that are typed in, the two must differ.
        EXPECT_EQ(shown->palette().color(QPalette::Base), shown->palette().color(QPalette::Window));
        // Out of the Tab order only. The tooltip is asked for as well, since a text without a
        // frame or focus has no other place to explain itself.
        EXPECT_FALSE(shown->focusPolicy() & Qt::TabFocus);
        EXPECT_FALSE(shown->toolTip().isEmpty());
    }
    for (QLineEdit* typed : {form->Runs, form->FirstChannels, form->LastChannels}) {
        SCOPED_TRACE(typed->objectName().toStdString());
        EXPECT_FALSE(typed->isReadOnly());
        EXPECT_TRUE(typed->hasFrame());
        EXPECT_NE(typed->palette().color(QPalette::Base), typed->palette().color(QPalette::Window));
        EXPECT_TRUE(typed->focusPolicy() & Qt::TabFocus);
    }
}

// What the user pressed with, or typed and closed, comes back in the next window while the
// program runs; untouched fields follow the new N.
TEST_F(AnalysisWindow, TheJobsFieldsAreKeptForTheNextWindow)
{
    Start();
    Open(Parameters("3", "30", "0,5 ", "0,5 "));
    // Each value differs from the defaults of the next window, which has N = 9 and would offer 200
    // runs and channels 1 to 13; a lost choice therefore cannot pass for a kept one.
    SetJob("30", "2", "5");
    ASSERT_TRUE(RunToEnd());
    form->close();
    Open(Parameters("9", "30", "0,5 ", "0,5 "));
    EXPECT_EQ(form->Runs->text(), "30");
    EXPECT_EQ(form->FirstChannels->text(), "2");
    EXPECT_EQ(form->LastChannels->text(), "5");
    // The chart offers the range kept.
    auto* theory = qobject_cast<QLineSeries*>(form->Chart->chart()->series().value(0));
    ASSERT_NE(theory, nullptr);
    // The curve of the formula is drawn before any press and follows the fields: 2 to 5 inclusive
    // makes four points.
    EXPECT_EQ(theory->count(), 4);

    // Typed without a press: kept when the window closes.
    form->Runs->clear();
    // Real key events, because QLineEdit emits textEdited for typing but not for setText, and this
    // step stands for a user who types and closes without pressing the button.
    QTest::keyClicks(form->Runs, "500");
    form->close();
    Open(Parameters("9", "30", "0,5 ", "0,5 "));
    EXPECT_EQ(form->Runs->text(), "500");
    EXPECT_EQ(form->LastChannels->text(), "5");

    // A new start of the program forgets them: the range follows N again.
    TAnalysisForm::ForgetChoices();
    Open(Parameters("9", "30", "0,5 ", "0,5 "));
    EXPECT_EQ(form->Runs->text(), "200");
    EXPECT_EQ(form->LastChannels->text(), "13");
}

// A seed fixed in the seed dialog seeds the press, as it seeds the table of one run.
TEST_F(AnalysisWindow, TheSeedFixedInTheFileMenuIsTaken)
{
    Start();
    Open(Parameters("2", "30", "0,5 ", "0,5 "));
    SetJob("5", "2", "2");
    // The chosen seed is kept outside the window, so it has to be set before the press, which
    // reads it.
    ChooseSeed(12345);
    const bool ended = RunToEnd();
    // Cleared before the assertion on the run, so that a failed run cannot leave the seed chosen
    // for the tests that follow.
    ChooseSeed(std::nullopt);
    ASSERT_TRUE(ended);
    EXPECT_EQ(form->Seed(), std::optional<std::int64_t>(12345));
    EXPECT_EQ(form->SeedLabel->text(), "Начальное значение: 12345 (задано в меню «Файл»)");
    // With no seed chosen the next press goes back to the clock, and the label drops the note
    // about the menu.
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(form->Seed(), std::optional<std::int64_t>(kSeed));
    EXPECT_EQ(form->SeedLabel->text(), "Начальное значение: 1700000000");
}

// The parameters a window is opened with, the warm-up text it must show, and the note that
// explains the rule.
struct WarmUpCase {
    const char* name;
    RunParameters parameters;
    const char* shown;
    const char* note;
};

void PrintTo(const WarmUpCase& c, std::ostream* out) { *out << c.name; }

class AutomaticWarmUp : public AnalysisWindow, public ::testing::WithParamInterface<WarmUpCase> {};

// The warm-up field shows the automatic value, 3 mean service times at most T / 2, and says how
// it is made; the precision is off at first, its fields unused beside the runs' own.
TEST_P(AutomaticWarmUp, IsShownAndTheFieldStaysEditable)
{
    const WarmUpCase& c = GetParam();
    Start();
    Open(c.parameters);
    EXPECT_EQ(form->WarmUp->text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(form->WarmUpNote->text(), QString::fromUtf8(c.note));
    EXPECT_FALSE(form->WarmUp->isReadOnly());
    EXPECT_FALSE(form->PrecisionOn->isChecked());
    // A disabled precision and enabled runs go together: exactly one of the two ways to say how
    // many runs to make is open at a time, and the click below swaps them.
    EXPECT_FALSE(form->Precision->isEnabled());
    EXPECT_FALSE(form->MaxRuns->isEnabled());
    EXPECT_TRUE(form->Runs->isEnabled());
    EXPECT_EQ(form->MaxRuns->text(), "100000");
    form->PrecisionOn->click();
    EXPECT_TRUE(form->Precision->isEnabled());
    EXPECT_TRUE(form->MaxRuns->isEnabled());
    EXPECT_FALSE(form->Runs->isEnabled());
}

// The value is the smaller of three mean service times and half the total time. With μ = 0,5 and T
// = 30 it is 3 / 0,5 = 6, below 15; with T = 10 the half, 5, is smaller. A fixed time of 0,75
// gives 3 × 0,75 = 2,25, and μ = 0,7 gives 4,2857, rounded to four places.
const WarmUpCase kWarmUpCases[] = {
    {"ThreeServiceTimes", Parameters("3", "30", "0,5 ", "0,5 "), "6,0000",
     "авто: 3/μ, не более T/2"},
    {"HalfTheTotalTime", Parameters("3", "10", "0,5 ", "0,5 "), "5,0000",
     "авто: 3/μ, не более T/2"},
    {"FixedServiceTime", Parameters("2", "50", "1,5 ", "0,75", true), "2,2500",
     "авто: 3·s, не более T/2"},
    {"NotAWholeNumber", Parameters("2", "100", "1,5 ", "0,7 "), "4,2857",
     "авто: 3/μ, не более T/2"},
};

INSTANTIATE_TEST_SUITE_P(Cases, AutomaticWarmUp, ::testing::ValuesIn(kWarmUpCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The warm-up left as shown is the automatic one of the next window's parameters; one typed,
// and the precision, are kept as typed.
TEST_F(AnalysisWindow, WarmUpAndPrecisionAreKeptForTheNextWindow)
{
    Start();
    Open(Parameters("3", "30", "0,5 ", "0,5 "));
    SetJob("10", "3", "3");
    // The press goes with the warm-up untouched. A press also stores the other fields, so this
    // checks that an untouched warm-up is not stored as if it were the user's own 6.
    ASSERT_TRUE(RunToEnd());
    form->close();
    Open(Parameters("3", "30", "0,5 ", "0,25"));
    // Worked out anew for the new rate: 3 / 0,25 = 12, still below T / 2 = 15. A stored text would
    // have shown 6,0000.
    EXPECT_EQ(form->WarmUp->text(), "12,0000");

    form->WarmUp->setText("1,5");
    form->PrecisionOn->setChecked(true);
    form->Precision->setText("0,02");
    form->MaxRuns->setText("5000");
    ASSERT_TRUE(RunToEnd());
    form->close();
    Open(Parameters("3", "30", "0,5 ", "0,5 "));
    // The automatic value would be 6,0000 here, so 1,5 can only be the text typed before.
    EXPECT_EQ(form->WarmUp->text(), "1,5");
    EXPECT_TRUE(form->PrecisionOn->isChecked());
    // The precision comes back with its effect as well: the runs' own field is disabled, not just
    // the box ticked.
    EXPECT_FALSE(form->Runs->isEnabled());
    EXPECT_EQ(form->Precision->text(), "0,02");
    EXPECT_EQ(form->MaxRuns->text(), "5000");
}

// ---------------------------------------------------------------------------------------------
// A job from the press to its end

TEST_F(AnalysisWindow, ProgressMovesToTheEndAndTheTableTellsEveryChannelCount)
{
    Start();
    Open(Parameters("3", "30", "0,5 ", "0,5 "));
    SetJob("20", "1", "5");
    std::vector<int> values;
    // Connected before the press, so that the values on the way are recorded and not only the last
    // one.
    QObject::connect(form->Progress, &QProgressBar::valueChanged,
                     [&](int value) { values.push_back(value); });
    ASSERT_TRUE(RunToEnd());

    EXPECT_FALSE(form->Running());
    EXPECT_TRUE(form->StartButton->isEnabled());
    EXPECT_FALSE(form->StopButton->isEnabled());
    // The bar counts runs over the whole job: 20 runs for each of 5 channel counts make 100, and
    // the counts end at 20, 40, 60, 80 and 100. The first four of these must be among the values
    // recorded.
    EXPECT_EQ(form->Progress->maximum(), 100);
    EXPECT_EQ(form->Progress->value(), 100);
    EXPECT_EQ(form->Progress->format(), "100 из 100");
    // The end of every channel count is told on the way.
    for (int quarter : {20, 40, 60, 80})
        EXPECT_NE(std::find(values.begin(), values.end(), quarter), values.end()) << quarter;
    EXPECT_EQ(form->SeedLabel->text(), "Начальное значение: 1700000000");

    ASSERT_EQ(form->Table->rowCount(), 5);
    std::vector<QString> header;
    // The headers are broken into lines to keep the columns narrow; the captions used for the copy
    // have blanks in those places, so the breaks are replaced before comparing.
    for (int column = 0; column < form->Table->columnCount(); ++column)
        header.push_back(form->Table->horizontalHeaderItem(column)->text().replace(u'\n', u' '));
    EXPECT_EQ(header, (std::vector<QString>{
                          "Каналы", "Нагрузка ρ", "P отказа, теория (установившийся режим)",
                          "P отказа, оценка по прогонам", "P отказа, 95 % интервал: от",
                          "P отказа, 95 % интервал: до", "Мало событий",
                          "Занятых каналов, теория (установившийся режим)",
                          "Занятых каналов, оценка по прогонам", "Прогонов использовано",
                          "Прерванных прогонов"}));
    EXPECT_EQ(header, TAnalysisForm::ColumnCaptions());
    // The row of N = 3 stands out.
    for (int row = 0; row < 5; ++row) {
        // Channel counts start at 1 here, so row r is r + 1 channels and the window's own N = 3 is
        // row 2, the only bold one.
        EXPECT_EQ(form->Table->item(row, 0)->text(), QString::number(row + 1));
        for (int column = 0; column < form->Table->columnCount(); ++column)
            EXPECT_EQ(form->Table->item(row, column)->font().bold(), row == 2) << row << column;
    }
    // Theory: B(3, 1) = 1/16; the simulation with the runs 0 to 19 of S = 1700000000, each
    // observed after the automatic warm-up of 6.
    EXPECT_EQ(Row(2), (std::vector<QString>{"3", "1,0000", "0,0625", "0,0508", "0,0133", "0,0884",
                                            "нет", "0,9375", "0,9788", "20", "0"}));
}

// A spreadsheet computes with the copy: one number per cell, under a caption per column.
TEST_F(AnalysisWindow, CopyGivesOneNumberPerCellUnderItsCaption)
{
    Start();
    Open(Parameters("2", "30", "0,5 ", "0,5 "));
    SetJob("5", "2", "3");
    ASSERT_TRUE(RunToEnd());
    form->CopyTable();
    const QString text = QApplication::clipboard()->text();
    // The clipboard and TableText must be the same text, which lets other tests check the copy
    // without touching the clipboard.
    EXPECT_EQ(text, form->TableText());
    const QStringList lines = text.split(u'\n');
    ASSERT_EQ(lines.size(), 4);  // captions, two counts, the empty text after the last line end
    QStringList captions;
    for (const QString& caption : TAnalysisForm::ColumnCaptions())
        captions << caption;
    EXPECT_EQ(lines[0], captions.join(u'\t'));
    // Parses with the decimal comma of the window, as a spreadsheet under the same settings does;
    // the default C locale would reject 1,0000.
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // The one column that holds words. It is looked up by caption so that the test goes on working
    // if columns move, and the assertion below guards against the -1 of a missing caption.
    const int flag = static_cast<int>(captions.indexOf("Мало событий"));
    ASSERT_GE(flag, 0);
    for (int row = 0; row < 2; ++row) {
        const QStringList cells = lines[row + 1].split(u'\t');
        ASSERT_EQ(cells.size(), captions.size());
        for (int column = 0; column < cells.size(); ++column) {
            const QString& cell = cells[column];
            if (column == flag) {
                EXPECT_TRUE(cell == "да" || cell == "нет") << cell.toStdString();
                continue;
            }
            bool number = false;
            russian.toDouble(cell, &number);
            EXPECT_TRUE(number) << cell.toStdString();
        }
        const std::vector<QString> shown = Row(row);
        // Number for number the rounded texts of the table, not the full precision that the CSV
        // has.
        EXPECT_EQ(cells.join(u'\t'), QStringList(shown.begin(), shown.end()).join(u'\t'));
    }
    // For two channels and a load of 1 the formula gives (1/2) / (1 + 1 + 1/2) = 0,2.
    EXPECT_TRUE(lines[1].startsWith("2\t1,0000\t0,2000\t"));
    EXPECT_EQ(lines[3], "");
}

// The figures of another press come from the clock of that press; nothing of the last stays.
TEST_F(AnalysisWindow, EveryPressStartsAfreshWithTheSeedsOfItsMoment)
{
    Start();
    Open(Parameters("1", "30", "0,5 ", "0,5 "));
    std::int64_t seconds = 1000;
    // Each reading moves the clock by one: the first press takes 1000, the second 1001. The label
    // below would show a later number if a press read the clock more than once. The lambda refers
    // to a local, so the window may read the clock only while this test runs.
    form->SetClock([&seconds] { return seconds++; });
    SetJob("4", "1", "3");
    ASSERT_TRUE(RunToEnd());
    const QString first = form->TableText();
    SetJob("4", "2", "3");
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(form->SeedLabel->text(), "Начальное значение: 1001");
    // Two rows and two summaries for channels 2 to 3: the three of the first press were removed,
    // not added to.
    EXPECT_EQ(form->Table->rowCount(), 2);
    EXPECT_EQ(form->Summaries().size(), 2u);
    EXPECT_EQ(form->Summaries()[0].channels, 2);
    EXPECT_NE(form->TableText(), first);
}

// Under the point every number of the window carries the point, the chart's axes too.
TEST_F(AnalysisWindow, NumbersCarryTheDecimalSeparatorOfTheWindow)
{
    // Set before Start, so that the program comes up under these settings; the separator is also
    // handed to the window itself.
    UseRegionalSettings(kAmericanSettings);
    Start();
    Open(Parameters("2", "30", "0.5 ", "0.5 "), '.');
    EXPECT_EQ(form->ArrivalRate->text(), "0.5");
    EXPECT_EQ(form->Load->text(), "1.0000");
    SetJob("5", "2", "2");
    ASSERT_TRUE(RunToEnd());
    const std::vector<QString> row = Row(0);
    EXPECT_EQ(row[1], "1.0000");
    // The refusal probability of two channels under a load of 1, written with a point.
    EXPECT_EQ(row[2], "0.2000");
    // Searches all cells, so a figure formatted by another path than the two checked above is
    // caught too.
    for (const QString& cell : row)
        EXPECT_FALSE(cell.contains(u',')) << cell.toStdString();
    EXPECT_TRUE(row[4].startsWith("0.")) << row[4].toStdString();
    // The axis labels are made by the chart from its own locale and not by the code that fills the
    // table, so the locale is checked separately.
    EXPECT_EQ(form->Chart->chart()->locale().decimalPoint(), ".");
}

TEST_F(AnalysisWindow, FieldsAreNamedForScreenReaders)
{
    Start();
    Open(Parameters("2", "30", "0,5 ", "0,5 "));
    // The names must carry the symbol where the label has one, such as λ, μ, ρ or W, and the
    // disabled precision fields are named too.
    const std::pair<QWidget*, const char*> named[] = {
        {form->NOfChannels, "Количество каналов"},
        {form->TotalTime, "Общее время обслуживания"},
        {form->ArrivalRate, "Интенсивность входящего потока λ"},
        {form->Service, "Интенсивность обслуживания μ"},
        {form->Load, "Нагрузка ρ"},
        {form->Runs, "Число прогонов"},
        {form->FirstChannels, "Каналы от"},
        {form->LastChannels, "Каналы до"},
        {form->WarmUp, "Разогрев W"},
        {form->PrecisionOn, "Точность: полуширина интервала P"},
        {form->Precision, "Полуширина интервала P"},
        {form->MaxRuns, "Прогонов не более"},
        {form->StartButton, "Моделировать"},
        {form->StopButton, "Остановить"},
    };
    for (const auto& [control, name] : named) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->text(QAccessible::Name), QString::fromUtf8(name))
            << control->objectName().toStdString();
    }
}

// ---------------------------------------------------------------------------------------------
// Stopping and closing while the work goes on

// A job far too long to end by itself in a test: a million runs for every count to 100.
void SetEndlessJob(TAnalysisForm& form)
{
    // A million runs for each of 100 counts is 100 million runs. Both values are the greatest that
    // the fields accept, so the press is not refused.
    form.Runs->setText("1000000");
    form.FirstChannels->setText("1");
    form.LastChannels->setText("100");
}

TEST_F(AnalysisWindow, StopEndsTheJobWithTheCountsFinishedBefore)
{
    Start();
    Open(Parameters("1", "10", "9,99", "0,5 "));
    SetEndlessJob(*form);
    // Listens from before the press, since this test presses and stops by itself instead of using
    // RunToEnd.
    QSignalSpy ended(form.get(), &TAnalysisForm::WorkEnded);
    form->StartButton->click();
    EXPECT_TRUE(form->Running());
    EXPECT_FALSE(form->StartButton->isEnabled());
    EXPECT_TRUE(form->StopButton->isEnabled());
    // The bar moves while the window answers.
    ASSERT_TRUE(WaitUntil([&] { return form->Progress->value() > 0; }));
    QElapsedTimer stopping;
    stopping.start();
    form->StopButton->click();
    // The click only asks for the stop; the window is idle again when WorkEnded arrives. That has
    // to come within seconds, which means the threads look for the request between runs and not
    // only at the end of a channel count.
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_LT(stopping.elapsed(), 5000);
    EXPECT_FALSE(form->Running());
    EXPECT_TRUE(form->StartButton->isEnabled());
    // Counts cut short get no row, so the table and the bar both stay short of the full job.
    EXPECT_LT(form->Table->rowCount(), 100);
    EXPECT_LT(form->Progress->value(), form->Progress->maximum());
    EXPECT_TRUE(boxes.shown.empty());
}

// Closed by its close box while the runs go on: the closing returns once the threads have
// ended, and the window goes with its work. Two windows at once run apart; the main window's
// going takes the one still open with it.
TEST_F(StartedProgram, ClosingTheAnalysisWindowWhileItRunsStopsAndJoins)
{
    Start();
    ShowMain();
    // A high arrival rate makes each run long, as the stop has to work inside a heavy job too.
    MainForm->LambdaOfComing->SetText("9,99");
    MainForm->CompareWithTheory->trigger();
    // The second trigger opens another window instead of raising the first, which is why two are
    // expected below.
    MainForm->CompareWithTheory->trigger();
    const QList<TAnalysisForm*> windows = MainForm->findChildren<TAnalysisForm*>();
    ASSERT_EQ(windows.size(), 2);
    // A QPointer turns null when its object is deleted, so the test can watch both windows go
    // without touching freed memory.
    QPointer<TAnalysisForm> closed = windows[0];
    QPointer<TAnalysisForm> left = windows[1];
    for (TAnalysisForm* analysis : windows) {
        SetEndlessJob(*analysis);
        analysis->StartButton->click();
    }
    ASSERT_TRUE(WaitUntil([&] { return closed->Progress->value() > 0; }));
    EXPECT_TRUE(closed->Running());
    EXPECT_TRUE(left->Running());
    QElapsedTimer closing;
    closing.start();
    // Closing blocks until the threads have ended. The time is measured around this call alone, to
    // show that it does not wait for the endless job.
    closed->close();
    EXPECT_LT(closing.elapsed(), 5000);
    // The deletion itself comes later, from the event loop, so events have to run before the
    // pointer turns null.
    ASSERT_TRUE(WaitUntil([&] { return closed.isNull(); }, 5000));
    // Stopping one window must not reach the other: the request to stop belongs to a window and is
    // not shared.
    EXPECT_TRUE(left->Running());
    EXPECT_TRUE(boxes.shown.empty());
    closing.restart();
    // Deleting the parent deletes the child window that is still running, whose destructor has to
    // stop and join its threads. No events are run before the check below, so this has to happen
    // within the delete.
    delete MainForm;
    // Set to null so that nothing after this uses or deletes the window again.
    MainForm = nullptr;
    EXPECT_TRUE(left.isNull());
    EXPECT_LT(closing.elapsed(), 5000);
}

TEST_F(AnalysisWindow, DestroyedWhileItRunsWaitsForItsThreads)
{
    Start();
    Open(Parameters("1", "10", "9,99", "0,5 "));
    SetEndlessJob(*form);
    form->StartButton->click();
    ASSERT_TRUE(WaitUntil([&] { return form->Progress->value() > 0; }));
    // Destroyed without a close, so the destructor alone has to stop the work. A thread that
    // outlived the window would write into freed memory.
    form.reset();
    // News the threads left behind finds no window and is dropped.
    QApplication::processEvents();
    // The test passes by getting here: a crash or a hang is the failure it looks for.
    SUCCEED();
}

// ---------------------------------------------------------------------------------------------
// Files

// smo-cli's CSV for the same job, or nothing where smo-cli is not to be had.
std::optional<QByteArray> CliCsv(const QStringList& arguments)
{
    // An unset variable means smo-cli is not part of this setup, and the callers skip or leave out
    // the comparison. Once it is set, a missing program or a failed run is recorded as a test
    // failure before nothing is returned.
    if (qEnvironmentVariableIsEmpty("SMO_BIN_DIR"))
        return std::nullopt;
    const QString cli = qEnvironmentVariable("SMO_BIN_DIR") + "/smo-cli";
    if (!QFileInfo(cli).isExecutable()) {
        ADD_FAILURE() << "smo-cli is not built: " << cli.toStdString();
        return std::nullopt;
    }
    QProcess process;
    process.start(cli, arguments);
    // A nonzero exit code counts as a failure, so a partial output is never compared with the
    // window's file.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "smo-cli failed: " << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

// Gives empty bytes for a file that cannot be opened, the same as for an empty file. The callers
// compare the content with something that is not empty, so a missing file still fails them.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The same job told twice, as texts for the window and as arguments for smo-cli. Runs, channel
// range, seed and separator are added by the test; the remaining arguments stand in cliArguments
// and must agree with parameters, warmUp and precision.
struct CsvCase {
    const char* name;
    RunParameters parameters;
    const char* runs;  // the most runs with a precision
    const char* first;
    const char* last;
    QStringList cliArguments;
    const char* warmUp = nullptr;     // the window's text; nullptr: the automatic value shown
    const char* precision = nullptr;  // the window's text; nullptr: off
};

void PrintTo(const CsvCase& c, std::ostream* out) { *out << c.name; }

class AnalysisCsv : public AnalysisWindow, public ::testing::WithParamInterface<CsvCase> {};

TEST_P(AnalysisCsv, IsTheCsvOfSmoCliByteForByte)
{
    const CsvCase& c = GetParam();
    Start();
    Open(c.parameters);
    SetJob(c.runs, c.first, c.last);
    if (c.warmUp)
        form->WarmUp->setText(QString::fromUtf8(c.warmUp));
    if (c.precision) {
        // With a precision, c.runs is the greatest number of runs, so it goes into MaxRuns and the
        // runs' own field gets a word. If that field were read, the press would be refused and
        // RunToEnd would fail.
        form->PrecisionOn->setChecked(true);
        form->Precision->setText(QString::fromUtf8(c.precision));
        form->MaxRuns->setText(QString::fromUtf8(c.runs));
        form->Runs->setText("двести");  // not read
    }
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(boxes.shown.empty());
    const QString path = QDir(workDir_.path()).filePath("runs.csv");
    // Queued before the command, because the file dialog is answered from this list the moment it
    // would open.
    boxes.fileAnswers.push_back(path);
    form->SaveRunsCsv();
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].caption, "Сохранить прогоны как CSV");
    EXPECT_EQ(boxes.asked[0].filter, "Файлы CSV (*.csv)");
    EXPECT_TRUE(boxes.shown.empty());
    const QByteArray saved = FileBytes(path);
    EXPECT_TRUE(saved.startsWith("channels,run,seed,arrivals,served,refused,observed_time,"));
    // smo-cli is given 3 jobs while the window has 2 threads, so equal bytes also show that the
    // result does not depend on how the runs are shared out.
    const auto cli = CliCsv(QStringList{"--replications", c.runs, "--seed", QString::number(kSeed),
                                        "--sweep-channels", QString(c.first) + ":" + c.last,
                                        "--separator", ",", "--format", "csv", "--jobs", "3"} +
                            c.cliArguments);
    // Only the comparison is left out; the checks of the dialog and of the first line of the file
    // have been made by now.
    if (!cli)
        GTEST_SKIP() << "smo-cli is not at hand";
    EXPECT_EQ(saved, *cli);
    if (c.precision) {
        // Rounds of 100, each count stopping on its own; the table tells the runs used.
        bool stoppedEarly = false;
        for (const ReplicationSummary& summary : form->Summaries()) {
            // The runs are added in rounds of 100 and the half-width is judged after a round, so
            // the number used is a multiple of 100.
            EXPECT_EQ(summary.runs % 100, 0);
            stoppedEarly = stoppedEarly || summary.runs < 2000;
        }
        EXPECT_TRUE(stoppedEarly);
        EXPECT_EQ(form->Table->item(0, 9)->text(), QString::number(form->Summaries()[0].runs));
    }

    // The figures of the table are smo-cli's for the same job: runs used, estimates, marks.
    const auto json = CliCsv(QStringList{"--replications", c.runs, "--seed", QString::number(kSeed),
                                         "--sweep-channels", QString(c.first) + ":" + c.last,
                                         "--separator", ",", "--format", "json"} +
                             c.cliArguments);
    // The CSV was made a moment ago, so smo-cli is there and an empty answer now is an error, not
    // a reason to skip.
    ASSERT_TRUE(json.has_value());
    const QJsonArray results = QJsonDocument::fromJson(*json).object()["results"].toArray();
    ASSERT_EQ(results.size(), static_cast<qsizetype>(form->Summaries().size()));
    // Both lists go up by channel count, so the same index is the same count.
    for (qsizetype i = 0; i < results.size(); ++i) {
        const QJsonObject cli = results[i].toObject();
        const ReplicationSummary& shown = form->Summaries()[static_cast<std::size_t>(i)];
        SCOPED_TRACE(shown.channels);
        EXPECT_EQ(cli["runs"].toInteger(), shown.runs);
        EXPECT_EQ(cli["cut_runs"].toInteger(), shown.cutRuns);
        const QJsonObject refusal = cli["simulation"].toObject()["refusal_probability"].toObject();
        // Compared for equality without a tolerance: the JSON has to carry enough digits to give
        // back the same double, and both programs have to reach it by the same arithmetic.
        EXPECT_EQ(refusal["estimate"].toDouble(), *shown.refusalProbability.estimate);
        EXPECT_EQ(refusal["few_events"].toBool(), shown.refusalProbability.fewEvents);
        EXPECT_EQ(refusal["ci95"].toArray()[1].toDouble(), shown.refusalProbability.ci95->high);
    }
}

// The fixed time is passed as --service-time and the random rates as --service-rate, each text as
// in the window. The rates keep the comma and blank of the window, while --warm-up and --precision
// are given with a point, as 2.5 for the window's 2,5. NoWarmUp sets 0, which must not be taken
// for an absent value and replaced by the automatic 6.
const CsvCase kCsvCases[] = {
    {"RandomService",
     Parameters("3", "30", "0,5 ", "0,5 "),
     "30",
     "1",
     "6",
     {"--time", "30", "--arrival-rate", "0,5 ", "--service-rate", "0,5 "}},
    {"FixedServiceTime",
     Parameters("2", "50", "1,5 ", "0,75", true),
     "12",
     "2",
     "4",
     {"--time", "50", "--arrival-rate", "1,5 ", "--service-time", "0,75"}},
    {"WarmUpTyped",
     Parameters("3", "30", "0,5 ", "0,5 "),
     "25",
     "2",
     "3",
     {"--time", "30", "--arrival-rate", "0,5 ", "--service-rate", "0,5 ", "--warm-up", "2.5"},
     "2,5"},
    {"NoWarmUp",
     Parameters("3", "30", "0,5 ", "0,5 "),
     "25",
     "2",
     "3",
     {"--time", "30", "--arrival-rate", "0,5 ", "--service-rate", "0,5 ", "--warm-up", "0"},
     "0"},
    // More runs than a block of lines: the blocks' run numbers and seeds go on.
    {"MoreRunsThanABlock",
     Parameters("2", "5", "0,5 ", "0,5 "),
     "5000",
     "2",
     "2",
     {"--time", "5", "--arrival-rate", "0,5 ", "--service-rate", "0,5 "}},
    // Rounds of 100 until the half-width of P is 0,03: each count stops on its own.
    {"Precision",
     Parameters("3", "100", "1,5 ", "0,5 "),
     "2000",
     "1",
     "5",
     {"--time", "100", "--arrival-rate", "1,5 ", "--service-rate", "0,5 ", "--precision", "0.03"},
     nullptr,
     "0,03"},
};

INSTANTIATE_TEST_SUITE_P(Jobs, AnalysisCsv, ::testing::ValuesIn(kCsvCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalysisWindow, FileThatCannotBeWrittenIsToldAndNothingIsLeft)
{
    Start();
    Open(Parameters("1", "30", "0,5 ", "0,5 "));
    SetJob("3", "1", "2");
    ASSERT_TRUE(RunToEnd());
    const QString missingFolder = QDir(workDir_.path()).filePath("no such folder");
    const QString csv = missingFolder + "/runs.csv";
    const QString png = missingFolder + "/chart.png";
    // Used in order, one for each command below: both CSV files and then the picture.
    boxes.fileAnswers = {csv, csv, png};
    form->SaveRunsCsv();
    form->SaveTableCsv();
    form->SaveChart();
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_TRUE(boxes.shown[0].text.startsWith("Не удалось записать файл «" + csv + "»: "))
        << boxes.shown[0].text.toStdString();
    // Equal to the first because the path and the cause are the same, so both CSV commands report
    // through the same words.
    EXPECT_EQ(boxes.shown[1].text, boxes.shown[0].text);
    EXPECT_TRUE(boxes.shown[2].text.startsWith("Не удалось записать файл «" + png + "»: "));
    // The missing folder must not be made on the way, and the check below finds only Lambda.txt,
    // so no temporary file stays behind either.
    EXPECT_FALSE(QFileInfo::exists(missingFolder));
    EXPECT_EQ(QDir(workDir_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
              QStringList{"Lambda.txt"});
}

TEST_F(AnalysisWindow, CancelledFileDialogWritesNothing)
{
    Start();
    Open(Parameters("1", "30", "0,5 ", "0,5 "));
    SetJob("3", "1", "2");
    ASSERT_TRUE(RunToEnd());
    // No answer is queued in this test, which the dialogs take as Cancel. Each of the three still
    // asks once, and none of them shows a box, since cancelling is no error.
    form->SaveRunsCsv();
    form->SaveTableCsv();
    form->SaveChart();
    EXPECT_EQ(boxes.asked.size(), 3u);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(QDir(workDir_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
              QStringList{"Lambda.txt"});
}

TEST_F(AnalysisWindow, CsvBeforeAnyCountHasFinishedIsRefused)
{
    Start();
    Open(Parameters("1", "30", "0,5 ", "0,5 "));
    form->SaveRunsCsv();
    form->SaveTableCsv();
    // The refusal comes before the dialog: the user is not asked for a file name that could not be
    // used.
    EXPECT_TRUE(boxes.asked.empty());
    ASSERT_EQ(boxes.shown.size(), 2u);
    for (const ShownBox& box : boxes.shown)
        EXPECT_EQ(box.text,
                  "Сохранять пока нечего: нажмите «Моделировать» и дождитесь конца прогонов");
}

// ---------------------------------------------------------------------------------------------
// The chart

TEST_F(AnalysisWindow, ChartDrawsTheFormulaAndThePointsWithTheirIntervals)
{
    Start();
    Open(Parameters("3", "30", "0,5 ", "0,5 "));
    SetJob("20", "1", "5");
    QChart* chart = form->Chart->chart();
    ASSERT_NE(chart, nullptr);
    // Taken before the press and used after it, so the window has to refill this series rather
    // than replace it. Code that held the old series would otherwise point at a deleted object.
    auto* theory = qobject_cast<QLineSeries*>(chart->series().value(0));
    ASSERT_NE(theory, nullptr);
    ASSERT_TRUE(RunToEnd());

    EXPECT_EQ(theory->name(), "Теория, установившийся режим");
    EXPECT_TRUE(theory->pointsVisible());
    ASSERT_EQ(theory->count(), 5);
    // One channel under a load of 1 refuses half: 1 / (1 + 1). The third point is N = 3 with (1/6)
    // / (1 + 1 + 1/2 + 1/6) = 1/16.
    EXPECT_EQ(theory->at(0), QPointF(1, 0.5));
    EXPECT_DOUBLE_EQ(theory->at(2).y(), 1.0 / 16);

    QScatterSeries* simulation = nullptr;
    int bars = 0;
    QLineSeries* current = nullptr;
    // Sorts the series by type and name: the scatter with the estimate's name, another scatter for
    // the mark of few events, which is passed over, and the line of the window's N. What is left
    // apart from the formula is counted as the bars of the intervals.
    for (QAbstractSeries* series : chart->series()) {
        auto* scatter = qobject_cast<QScatterSeries*>(series);
        if (scatter && series->name() == "Оценка по прогонам, 95 % интервал")
            simulation = scatter;
        else if (scatter)
            continue;
        else if (series->name().startsWith("N = "))
            current = qobject_cast<QLineSeries*>(series);
        else if (series != theory)
            ++bars;
    }
    ASSERT_NE(simulation, nullptr);
    ASSERT_EQ(simulation->count(), 5);
    for (int i = 0; i < 5; ++i) {
        const ReplicationSummary& summary = form->Summaries()[static_cast<std::size_t>(i)];
        // The point is placed at the channel count of its summary and not at the index, which
        // would be one too small here.
        EXPECT_EQ(simulation->at(i),
                  QPointF(summary.channels, *summary.refusalProbability.estimate));
    }
    // One bar for each of the five counts.
    EXPECT_EQ(bars, 5);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->name(), "N = 3");
    EXPECT_TRUE(current->isVisible());
    EXPECT_EQ(current->at(0).x(), 3);

    const auto axes = chart->axes();
    QStringList titles;
    for (QAbstractAxis* axis : axes)
        titles << axis->titleText();
    EXPECT_EQ(titles, (QStringList{"Число каналов", "Вероятность отказа"}));
    auto* probability = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    ASSERT_NE(probability, nullptr);
    // A little room below 0 and above the top, for the markers there.
    EXPECT_LT(probability->min(), 0);
    EXPECT_GT(probability->min(), -0.05);
    EXPECT_GT(probability->max(), 0.5);
    // The legend names the formula, the simulation and N, not the bars one by one (once laid
    // out: all its markers are hidden until then).
    const QList<QLegendMarker*> theoryMarkers = chart->legend()->markers(theory);
    ASSERT_EQ(theoryMarkers.size(), 1);
    EXPECT_TRUE(WaitUntil([&] { return theoryMarkers[0]->isVisible(); }, 5000));
    int hiddenMarkers = 0;
    for (QLegendMarker* marker : chart->legend()->markers())
        hiddenMarkers += !marker->isVisible();
    // The mark of few events is named only where a point has it.
    bool anyFew = false;
    for (const ReplicationSummary& summary : form->Summaries())
        anyFew = anyFew || summary.refusalProbability.fewEvents;
    // Four series with a meaning, the formula, the estimate, the mark of few events and the line
    // of N, and then the five bars.
    EXPECT_EQ(chart->legend()->markers().size(), 4 + 5);
    // The five bars are hidden in any case; the mark of few events is the sixth hidden one when no
    // point of this job has it.
    EXPECT_EQ(hiddenMarkers, anyFew ? 5 : 6);
}

// The texts that the chart's scene shows (axis numbers, titles, legend).
QStringList SceneTexts(QChartView* view)
{
    QStringList texts;
    // Items are no QObjects in general, so dynamic_cast is used here where the series take
    // qobject_cast.
    for (QGraphicsItem* item : view->scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item))
            texts << text->toPlainText();
    return texts;
}

// A load, a range of channels and a window size; between them they decide how high the curve goes
// and how little room the chart has.
struct AxisCase {
    const char* name;
    RunParameters parameters;
    const char* last;
    QSize window;
};

void PrintTo(const AxisCase& c, std::ostream* out) { *out << c.name; }

class ValueAxis : public AnalysisWindow, public ::testing::WithParamInterface<AxisCase> {};

// The value axis is numbered, never «...», however high the curve and small the window; the
// highest and the lowest point keep their markers inside the frame; an interval's bar keeps
// ends wider than the point's marker at any range of channels.
TEST_P(ValueAxis, NumbersPointsAndBarsStayVisible)
{
    const AxisCase& c = GetParam();
    Start();
    Open(c.parameters);
    // Resized before the press, so that the layout made for the results is already that of the
    // small window.
    form->resize(c.window);
    SetJob("20", "1", c.last);
    ASSERT_TRUE(RunToEnd());
    QChart* chart = form->Chart->chart();
    // The labels appear only when the chart has been laid out; the text of the zero on the axis is
    // the sign that this has happened.
    ASSERT_TRUE(WaitUntil([&] { return SceneTexts(form->Chart).contains("0,00"); }, 5000));
    QApplication::processEvents();
    const QStringList texts = SceneTexts(form->Chart);
    // In a window of some size no text is cut; in the smallest the legend may be, the numbers
    // never.
    const bool roomy = c.window.width() >= 700;
    for (const QString& text : texts) {
        const bool cut = text.contains("...") || text.contains(u'…');
        // A label cut down to dots no longer starts with a digit, so the dots count as a number
        // too; otherwise the very fault looked for would be passed over in the small window.
        const bool number = text.isEmpty() || text[0].isDigit() || text.startsWith("...");
        EXPECT_FALSE(cut && (roomy || number)) << text.toStdString();
    }
    auto* probability = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    ASSERT_NE(probability, nullptr);
    // Counts texts shaped like 0,50, four characters with a comma in second place, which is how
    // the value axis writes its numbers.
    int numbers = 0;
    for (const QString& text : texts)
        numbers += text.size() == 4 && text[1] == u',';
    EXPECT_GE(numbers, roomy ? 3 : 2);

    const QRectF plot = chart->plotArea();
    double highest = 0;
    QPointF top;
    for (QAbstractSeries* series : chart->series()) {
        auto* points = qobject_cast<QXYSeries*>(series);
        // The line of N is left out, because it marks a channel count and its ends are not values
        // to keep inside the frame.
        if (!points || series->name().startsWith("N = "))
            continue;
        for (const QPointF& point : points->points()) {
            const QPointF place = chart->mapToPosition(point, series);
            // Pixels grow downwards, so a high value has a small y. The 4 pixels at either edge
            // keep the marker itself inside the frame, not just its centre.
            EXPECT_GE(place.y(), plot.top() + 4) << point.y();
            EXPECT_LE(place.y(), plot.bottom() - 4) << point.y();
            if (point.y() > highest) {
                highest = point.y();
                top = point;
            }
        }
    }
    // In TopOnATenth the formula's own top is 0,5 exactly, so an estimate or the end of an
    // interval has to lie above it: the case tests room for more than the curve.
    EXPECT_GT(highest, 0.5);

    int bars = 0;
    for (QAbstractSeries* series : chart->series()) {
        auto* bar = qobject_cast<QLineSeries*>(series);
        // A bar is a line of six points, which tells it from the formula's 8 or 100 points. The
        // first two points are the ends of one cap, so their distance is its width.
        if (!bar || bar->count() != 6)
            continue;
        ++bars;
        const QPointF left = chart->mapToPosition(bar->at(0), series);
        const QPointF right = chart->mapToPosition(bar->at(1), series);
        // Measured in pixels after mapping. A width fixed in channels would shrink to a pixel or
        // two with 100 counts, and the cap would vanish behind the marker.
        EXPECT_GE(right.x() - left.x(), 10) << bar->at(2).x();
    }
    EXPECT_EQ(bars, form->Summaries().size());
}

// A rate of 5 against 0,5 is a load of 10, where one channel refuses 10/11 of all requests. The
// same load is used in a large and a small window and over 100 counts, so each case changes one
// thing.
const AxisCase kAxisCases[] = {
    // The curve reaches 1,00 at one channel.
    {"HighLoad", Parameters("3", "30", "5,00", "0,50"), "8", QSize(880, 700)},
    {"HighLoadSmallWindow", Parameters("3", "30", "5,00", "0,50"), "8", QSize(480, 460)},
    // The formula's highest point is the top of a tenth exactly: B(1, 1) = 0,5.
    {"TopOnATenth", Parameters("1", "30", "0,5 ", "0,5 "), "8", QSize(880, 700)},
    // Many channel counts: a channel is a pixel or two wide.
    {"ManyChannels", Parameters("3", "30", "5,00", "0,50"), "100", QSize(700, 600)},
};

INSTANTIATE_TEST_SUITE_P(Cases, ValueAxis, ::testing::ValuesIn(kAxisCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The table's CSV: the columns of the table named for scripts, the same figures to the last
// bit, a point for the decimals whatever the window's separator.
TEST_F(AnalysisWindow, TableCsvHasTheTablesFiguresExactly)
{
    Start();
    Open(Parameters("2", "30", "0,5 ", "0,5 "));
    SetJob("6", "1", "3");
    ASSERT_TRUE(RunToEnd());
    const QString path = QDir(workDir_.path()).filePath("table.csv");
    boxes.fileAnswers.push_back(path);
    form->SaveTableCsv();
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].caption, "Сохранить таблицу как CSV");
    EXPECT_EQ(boxes.asked[0].filter, "Файлы CSV (*.csv)");
    EXPECT_TRUE(boxes.shown.empty());
    const QByteArray saved = FileBytes(path);
    EXPECT_EQ(saved, QByteArray::fromStdString(form->TableCsv()));
    const QList<QByteArray> lines = saved.split('\n');
    // The lines end in CR LF and the split is at LF: captions, three counts and the empty piece
    // after the last line end. The CR stays on each line, hence the \r in the expected captions.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0],
              "channels,load,theory_refusal_probability,refusal_probability,"
              "refusal_probability_ci95_low,refusal_probability_ci95_high,few_events,"
              "theory_mean_busy_channels,mean_busy_channels,runs,cut_runs\r");
    for (int row = 0; row < 3; ++row) {
        const ReplicationSummary& summary = form->Summaries()[static_cast<std::size_t>(row)];
        // Takes the CR off before splitting; otherwise it would stick to the last number.
        const QList<QByteArray> cells = lines[row + 1].chopped(1).split(',');
        ASSERT_EQ(cells.size(), 11);
        EXPECT_EQ(cells[0].toInt(), summary.channels);
        // Read back and compared for equality, so the file must hold enough digits for the exact
        // double and not the four places of the table.
        EXPECT_EQ(cells[2].toDouble(), summary.theory.refusalProbability);
        EXPECT_EQ(cells[3].toDouble(), *summary.refusalProbability.estimate);
        // The interval is computed symmetrically and can leave the range of a probability. The
        // file has it cut to 0 and 1, so the summary's ends are cut here in the same way.
        EXPECT_EQ(cells[4].toDouble(), std::max(0.0, summary.refusalProbability.ci95->low));
        EXPECT_EQ(cells[5].toDouble(), std::min(1.0, summary.refusalProbability.ci95->high));
        // The flag is 1 or 0 for scripts, where the table has words.
        EXPECT_EQ(cells[6], summary.refusalProbability.fewEvents ? "1" : "0");
        EXPECT_EQ(cells[8].toDouble(), *summary.meanBusyChannels.estimate);
        EXPECT_EQ(cells[9].toLongLong(), summary.runs);
        EXPECT_EQ(cells[10].toLongLong(), summary.cutRuns);
    }
    EXPECT_EQ(lines[4], "");
}

// Where fewer than 10 refusals enter P, its cells, its flag and its point are marked.
TEST_F(AnalysisWindow, FewEventsAreMarkedInTheTableAndTheChart)
{
    Start();
    Open(Parameters("2", "30", "0,5 ", "0,5 "));
    // Wide enough to hold both kinds: with a load of 1 a single channel refuses often and six
    // hardly ever.
    SetJob("20", "1", "6");
    ASSERT_TRUE(RunToEnd());
    QScatterSeries* marks = nullptr;
    for (QAbstractSeries* series : form->Chart->chart()->series())
        if (series->name() == "Мало событий")
            marks = qobject_cast<QScatterSeries*>(series);
    ASSERT_NE(marks, nullptr);
    // Counts the marked rows so far and serves as the index into the marks, which hold only the
    // marked points, in the order of the table.
    int few = 0;
    for (int row = 0; row < form->Table->rowCount(); ++row) {
        const ReplicationSummary& summary = form->Summaries()[static_cast<std::size_t>(row)];
        const bool marked = summary.refusalProbability.fewEvents;
        SCOPED_TRACE(summary.channels);
        EXPECT_EQ(form->Table->item(row, 6)->text(), marked ? "да" : "нет");
        for (int column : {3, 4, 5, 6}) {
            // The four columns that depend on the refusals are coloured and given a tooltip
            // together, or not at all; a half-marked row would mislead.
            EXPECT_EQ(form->Table->item(row, column)->background().style() != Qt::NoBrush, marked);
            EXPECT_EQ(form->Table->item(row, column)->toolTip().isEmpty(), !marked);
        }
        if (marked) {
            ASSERT_LT(few, marks->count());
            EXPECT_EQ(marks->at(few),
                      QPointF(summary.channels, *summary.refusalProbability.estimate));
            ++few;
        }
    }
    // At 30 time units and 20 runs, N = 1 refuses often and N = 6 hardly ever.
    EXPECT_FALSE(form->Summaries().front().refusalProbability.fewEvents);
    EXPECT_TRUE(form->Summaries().back().refusalProbability.fewEvents);
    // No mark is left over: each point of the series has been matched with a row.
    EXPECT_EQ(marks->count(), few);
    const QList<QLegendMarker*> legend = form->Chart->chart()->legend()->markers(marks);
    ASSERT_EQ(legend.size(), 1);
    // Once laid out: the legend hides all its markers until then.
    EXPECT_TRUE(WaitUntil([&] { return legend[0]->isVisible(); }, 5000));
}

// The transient chart: for the chosen count, the exact curve from the start (one busy channel),
// the share of runs with all channels busy with its interval, the steady-state level and the
// warm-up's band; a row picked in the table shows its own count.
TEST_F(AnalysisWindow, TransientChartShowsTheStartOfTheChosenCount)
{
    Start();
    Open(Parameters("3", "30", "1,5 ", "0,5 "));
    SetJob("50", "1", "4");
    ASSERT_TRUE(RunToEnd());
    // Without a choice in the table the window shows its own N.
    EXPECT_EQ(form->TransientChannels(), 3);
    EXPECT_EQ(form->Charts->count(), 3);
    EXPECT_EQ(form->Charts->tabText(0), "Вероятность отказа");
    EXPECT_EQ(form->Charts->tabText(1), "Переходный режим, N = 3");
    QChart* chart = form->TransientChart->chart();
    // Finds a series by the start of its name, because some names end in a number such as the
    // steady level. It returns null when nothing matches; qobject_cast passes null on, and the
    // assertion below catches all five lookups at once.
    auto named = [chart](const QString& start) -> QAbstractSeries* {
        for (QAbstractSeries* series : chart->series())
            if (series->name().startsWith(start))
                return series;
        return nullptr;
    };
    auto* theory = qobject_cast<QLineSeries*>(named("Теория из начального состояния"));
    auto* simulation = qobject_cast<QScatterSeries*>(named("Оценка по прогонам"));
    auto* interval = qobject_cast<QAreaSeries*>(named("95 % интервал"));
    auto* steady = qobject_cast<QLineSeries*>(named("Установившийся режим: "));
    auto* warmUp = qobject_cast<QAreaSeries*>(named("Разогрев W = "));
    ASSERT_TRUE(theory && simulation && interval && steady && warmUp);
    // The load is 1,5 / 0,5 = 3, so this is (27/6) / (1 + 3 + 9/2 + 27/6) = 4,5 / 13.
    const double erlang = 0.346153846153846;  // B(3, 3)
    EXPECT_EQ(steady->name(), "Установившийся режим: 0,3462");
    EXPECT_NEAR(steady->at(0).y(), erlang, 1e-12);
    EXPECT_EQ(steady->at(1).x(), 30);
    EXPECT_EQ(warmUp->name(), "Разогрев W = 6");
    // The band ends at the automatic warm-up: 3 / 0,5 = 6, below T / 2 = 15.
    EXPECT_EQ(warmUp->upperSeries()->at(1).x(), 6);

    // From one busy channel of three: none all busy at 0, the steady level far from the start.
    ASSERT_EQ(theory->count(), 101);
    EXPECT_EQ(theory->at(0), QPointF(0, 0));
    EXPECT_EQ(theory->at(100).x(), 30);
    // By T = 30, fifteen mean service times, the start has faded to less than a millionth, while
    // after a tenth of the time the curve is still below the level.
    EXPECT_NEAR(theory->at(100).y(), erlang, 1e-6);
    EXPECT_LT(theory->at(10).y(), erlang);
    ASSERT_EQ(simulation->count(), 101);
    ASSERT_EQ(interval->lowerSeries()->count(), 101);
    // The sweep begins at one channel, so index 2 is N = 3.
    const ReplicationSummary& three = form->Summaries()[2];
    for (int m = 0; m < 101; ++m) {
        const TransientPoint& point = three.transient[static_cast<std::size_t>(m)];
        // The estimate and the interval are taken as they are from the summary; the chart neither
        // smooths nor rounds them.
        EXPECT_EQ(simulation->at(m), QPointF(point.time, *point.fraction));
        EXPECT_EQ(interval->lowerSeries()->at(m).y(), point.ci95->low);
        EXPECT_EQ(interval->upperSeries()->at(m).y(), point.ci95->high);
    }

    // Row 1 is N = 1: its curve starts with the channel busy.
    form->Table->selectRow(0);
    EXPECT_EQ(form->TransientChannels(), 1);
    EXPECT_EQ(form->Charts->tabText(1), "Переходный режим, N = 1");
    // One busy channel out of one means all are busy at time 0, so the curve starts at 1 and comes
    // down to 3 / (1 + 3) = 0,75.
    EXPECT_EQ(theory->at(0), QPointF(0, 1));
    EXPECT_EQ(steady->name(), "Установившийся режим: 0,7500");

    // Its figures copied, one number per cell, and saved for scripts.
    const QStringList lines = form->TransientText().split(u'\n');
    // Captions, 101 points and the empty piece after the last line end.
    ASSERT_EQ(lines.size(), 1 + 101 + 1);
    EXPECT_EQ(lines[0],
              "Время\tЗаняты все каналы: теория из начального состояния\t"
              "Заняты все каналы: оценка по прогонам\t95 % интервал: от\t"
              "95 % интервал: до\tПрогонов наблюдалось\tИз них заняты все каналы");
    EXPECT_TRUE(lines[1].startsWith("0\t1\t1\t")) << lines[1].toStdString();
    // All 50 runs were observed at time 0 and in all 50 the only channel was busy, which agrees
    // with the share of 1 at the start of the line.
    EXPECT_TRUE(lines[1].endsWith("\t50\t50")) << lines[1].toStdString();
    EXPECT_TRUE(lines[101].startsWith("30\t0,75")) << lines[101].toStdString();
    form->CopyTransient();
    EXPECT_EQ(QApplication::clipboard()->text(), form->TransientText());
    const QString csvPath = QDir(workDir_.path()).filePath("transient.csv");
    boxes.fileAnswers.push_back(csvPath);
    form->SaveTransientCsv();
    ASSERT_EQ(boxes.asked.size(), 1u);
    // The proposed name carries the count on view, here 1, so that files of different counts do
    // not replace one another.
    EXPECT_EQ(boxes.asked[0].proposedName, "transient-1.csv");
    const QByteArray csv = FileBytes(csvPath);
    EXPECT_EQ(csv, QByteArray::fromStdString(form->TransientCsv()));
    const QList<QByteArray> csvLines = csv.split('\n');
    ASSERT_EQ(csvLines.size(), 1 + 101 + 1);
    EXPECT_EQ(csvLines[0], "time,theory,fraction,ci95_low,ci95_high,observed,all_busy\r");
    const TransientPoint& last = form->Summaries()[0].transient.back();
    const QList<QByteArray> cells = csvLines[101].chopped(1).split(',');
    ASSERT_EQ(cells.size(), 7);
    EXPECT_EQ(cells[0], "30");
    EXPECT_EQ(cells[1].toDouble(), *last.theory);
    EXPECT_EQ(cells[2].toDouble(), *last.fraction);
    EXPECT_EQ(cells[3].toDouble(), last.ci95->low);
    EXPECT_EQ(cells[5].toLongLong(), last.observed);
    // Emptied so that the check below counts the picture's dialog alone.
    boxes.asked.clear();

    // The picture of the chart on view, under its own title.
    form->Charts->setCurrentIndex(1);
    const QString path = QDir(workDir_.path()).filePath("transient.png");
    boxes.fileAnswers.push_back(path);
    form->SaveChart();
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].proposedName,
              QStringLiteral("smo-analysis-T30-s%1-transient.png").arg(*form->Seed()));
    QImage picture;
    ASSERT_TRUE(picture.load(path, "PNG"));
    EXPECT_GE(picture.width(), 1600);
    // The title of the transient chart names N = 1, the row picked, and not the window's own 3.
    EXPECT_EQ(form->ChartTitle(true),
              "Вероятность занятости всех каналов, N = 1: λ = 1,5, μ = 0,5, T = 30, W = 6, "
              "50 прогонов, начальное значение 1700000000");
}

// With a fixed service time there is no exact curve; the steady level still stands.
TEST_F(AnalysisWindow, TransientChartWithAFixedServiceTimeHasNoCurve)
{
    Start();
    Open(Parameters("2", "20", "1,5 ", "0,75", true));
    SetJob("10", "2", "2");
    ASSERT_TRUE(RunToEnd());
    QChart* chart = form->TransientChart->chart();
    for (QAbstractSeries* series : chart->series()) {
        if (series->name() == "Теория из начального состояния") {
            // The series stays in the chart but empty, so the other code can go on holding it. The
            // runs' shares do not need the formula and still have their 101 points.
            EXPECT_EQ(qobject_cast<QLineSeries*>(series)->count(), 0);
        }
        if (series->name() == "Оценка по прогонам") {
            EXPECT_EQ(qobject_cast<QScatterSeries*>(series)->count(), 101);
        }
    }
}

TEST_F(AnalysisWindow, ChartPictureIsSavedAsPng)
{
    Start();
    Open(Parameters("3", "30", "0,5 ", "0,5 "));
    SetJob("10", "1", "4");
    ASSERT_TRUE(RunToEnd());
    // Kept to show afterwards that drawing at print size did not leave the chart on the screen
    // enlarged.
    const QSizeF shown = form->Chart->chart()->size();
    const QString path = QDir(workDir_.path()).filePath("chart.png");
    boxes.fileAnswers.push_back(path);
    form->SaveChart();
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].caption, "Сохранить рисунок");
    EXPECT_EQ(boxes.asked[0].filter, "Рисунки PNG (*.png)");
    ASSERT_TRUE(form->Seed().has_value());
    EXPECT_EQ(boxes.asked[0].proposedName,
              QStringLiteral("smo-analysis-T30-s%1-chart.png").arg(*form->Seed()));
    QImage picture;
    ASSERT_TRUE(picture.load(path, "PNG"));
    // At print size whatever the window's, under a title naming the parameters and the job;
    // the chart on the screen keeps its size and has no title.
    EXPECT_GE(picture.width(), 1600);
    EXPECT_GE(picture.height(), 900);
    EXPECT_EQ(form->ChartTitle(),
              "Вероятность отказа по числу каналов: λ = 0,5, μ = 0,5, "
              "T = 30, W = 6, 10 прогонов, начальное значение 1700000000");
    // The title is put on for the picture only; on the screen the fields around the chart already
    // tell the job.
    EXPECT_EQ(form->Chart->chart()->title(), "");
    EXPECT_EQ(form->Chart->chart()->size(), shown);
    // The picture has the chart's colours, not an empty page.
    int notBackground = 0;
    // A pixel near the corner stands for the background, since the drawing keeps its margins.
    const QRgb background = picture.pixel(2, 2);
    for (int y = 0; y < picture.height(); y += 16)
        for (int x = 0; x < picture.width(); x += 16)
            notBackground += picture.pixel(x, y) != background;
    // Every sixteenth pixel in both directions gives at least 5700 samples at the least size of
    // 1600 by 900. More than 1000 of another colour cannot come from a few stray lines on an empty
    // page.
    EXPECT_GT(notBackground, 1000);
}

TEST_F(AnalysisWindow, ChartTitleNamesTheFixedServiceTime)
{
    Start();
    Open(Parameters("2", "50", "1,5 ", "0,75", true));
    // Before a press the title leaves out the number of runs and the seed. The warm-up is there
    // already: 3 × 0,75 = 2,25.
    EXPECT_EQ(form->ChartTitle(),
              "Вероятность отказа по числу каналов: λ = 1,5, s = 0,75, T = 50, W = 2,25");
}

TEST_F(AnalysisWindow, ContextMenusOfferTheirItems)
{
    Start();
    Open(Parameters("1", "30", "0,5 ", "0,5 "));
    QStringList table;
    for (QAction* action : form->Table->actions())
        table << action->text();
    // The order of the actions is the order in the menu, since the policy checked below shows the
    // widget's own actions as they were added.
    EXPECT_EQ(table,
              (QStringList{"Копировать", "Сохранить таблицу как CSV...",
                           "Сохранить прогоны как CSV...", "Печать...", "Сохранить как PDF..."}));
    EXPECT_EQ(form->Table->contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList chart;
    for (QAction* action : form->Chart->actions())
        chart << action->text();
    EXPECT_EQ(chart, (QStringList{"Сохранить рисунок...", "Копировать", "Сохранить как CSV...",
                                  "Печать...", "Сохранить как PDF..."}));
    EXPECT_EQ(form->Chart->contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList transient;
    for (QAction* action : form->TransientChart->actions())
        transient << action->text();
    EXPECT_EQ(transient, (QStringList{"Сохранить рисунок...", "Копировать", "Сохранить как CSV...",
                                      "Печать...", "Сохранить как PDF..."}));
    // Nothing to save before a count has finished; the copy has its captions alone.
    form->SaveTransientCsv();
    EXPECT_TRUE(boxes.asked.empty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    // A single line end: the captions alone, with no line for a point.
    EXPECT_EQ(form->TransientText().count(u'\n'), 1);
}

// ---------------------------------------------------------------------------------------------
// The channel count a target needs, the chart's figure, the report

struct TargetCase {
    // The name also becomes part of the test's name, so it holds letters and digits only.
    const char* name;
    const char* target;
    const char* answer;  // as shown beside the seed
};

void PrintTo(const TargetCase& c, std::ostream* out) { *out << c.name; }

// N = 3, lambda = 1.5, mu = 0.5: rho = 3, B(4) = 0.2061, B(5) = 0.1101, B(6) = 0.0522.
const TargetCase kTargetCases[] = {
    {"RefusalAtMost", "P <= 0,2",
     "Нужно каналов по формуле: N = 5, P = 0,1101; при N = 4: P = 0,2061"},
    {"PointAndNoBlanks", "p<0.2",
     "Нужно каналов по формуле: N = 5, P = 0,1101; при N = 4: P = 0,2061"},
    {"ThroughputAtLeast", "A >= 1,4",
     "Нужно каналов по формуле: N = 6, A = 1,4218; при N = 5: A = 1,3349"},
    {"LoadPerChannel", "k/N <= 0,5",
     "Нужно каналов по формуле: N = 6, k/N = 0,4739; при N = 5: k/N = 0,5340"},
    {"MetAtOne", "Q >= 0,2", "Нужно каналов по формуле: N = 1, Q = 0,2500"},
    {"UnknownMetric", "x <= 0,2",
     "Цель: начните с показателя P, Q, A, k или k/N, например «P <= 0,2»"},
    {"NoComparison", "P = 0,2", "Цель: после показателя нужен знак сравнения: <=, >=, < или >"},
    {"NoNumber", "P <=", "Цель: после знака сравнения введите число для P"},
    {"ShareAboveOne", "P <= 1,5", "Цель: P — доля, введите число больше 0 и меньше 1"},
    {"ShareOfZero", "k/N <= 0", "Цель: k/N — доля, введите число больше 0 и меньше 1"},
    {"ThroughputOfZero", "A >= 0", "Цель: введите для A число больше 0"},
    {"BeyondTheFlow", "A >= 2", "Цель недостижима: A не бывает больше λ = 1,5"},
    {"WrongWay", "P >= 0,9",
     "Цель недостижима: с ростом числа каналов P уходит от цели, а при N = 1 она не "
     "выполнена"},
    {"BeyondHundred", "P <= 1e-200",
     "Цель недостижима: не выполнена и при 100 каналах: P = 0,0000"},
};

class ChannelTargets : public AnalysisWindow, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(ChannelTargets, AreAnsweredByTheFormulaAsTheyAreTyped)
{
    const TargetCase& c = GetParam();
    Start();
    Open(Parameters("3", "100", "1,5 ", "0,5 "));
    EXPECT_EQ(form->TargetAnswerText(), "");
    QElapsedTimer clock;
    clock.start();
    // Typed key by key, so the answer is worked out for each unfinished text as well, such as "P"
    // or "P <="; these must neither open a box nor fail.
    QTest::keyClicks(form->Target, QString::fromUtf8(c.target));
    // Every key is answered at once, within a frame.
    EXPECT_LT(clock.elapsed(), 16 * static_cast<qint64>(std::strlen(c.target)));
    EXPECT_EQ(form->TargetAnswerText(), QString::fromUtf8(c.answer));
    // Nothing was asked of the user, and nothing ran.
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(form->Running());
    form->Target->clear();
    // An emptied field takes its answer, or its error, with it.
    EXPECT_EQ(form->TargetAnswerText(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ChannelTargets, ::testing::ValuesIn(kTargetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalysisWindow, TargetAndFigureAreKeptForTheNextWindow)
{
    Start();
    Open(Parameters("3", "100", "1,5 ", "0,5 "));
    QTest::keyClicks(form->Target, "P<=0,2");
    form->MetricChoice->setCurrentIndex(2);
    // Closed before it is destroyed, since closing is what keeps the choices; there was no press
    // here.
    form->close();
    form.reset();
    Open(Parameters("3", "100", "1,5 ", "0,5 "));
    EXPECT_EQ(form->Target->text(), "P<=0,2");
    // Index 2 of the choice is A, and the answer to the kept target is worked out at once, without
    // a key being typed.
    EXPECT_EQ(form->ChartMetric(), Metric::AbsoluteThroughput);
    EXPECT_TRUE(form->TargetAnswerText().startsWith("Нужно каналов по формуле: N = 5"));
}

// The figures of the first chart: the formula beside the runs' estimates, the axis tall
// enough for the highest interval (A and k go past 1).
struct FigureCase {
    // Each case has its own formula and its own way to the estimate, so the test does not repeat
    // the window's code for the figure.
    const char* name;
    // Used twice: as the position in the window's list and as the index into kMetrics, which
    // therefore have to be in the same order.
    int index;
    const char* axisTitle;
    // The steady state at N from B(N, rho), lambda and rho.
    double (*theory)(int channels, double b, double lambda, double rho);
    // The runs' estimate of the figure at N.
    std::optional<double> (*estimate)(const ReplicationSummary& summary);
};

void PrintTo(const FigureCase& c, std::ostream* out) { *out << c.name; }

// All five follow from the refusal probability. With one channel and a load of 4 it is 4/5, so Q
// is 0,2, A is 2 × 0,2 = 0,4, and both k and k/N are 4 × 0,2 = 0,8.
const FigureCase kFigureCases[] = {
    {"Refusal", 0, "Вероятность отказа", [](int, double b, double, double) { return b; },
     [](const ReplicationSummary& s) { return s.refusalProbability.estimate; }},
    {"Relative", 1, "Относительная пропускная способность Q",
     [](int, double b, double, double) { return 1 - b; },
     [](const ReplicationSummary& s) { return s.relativeThroughput.estimate; }},
    {"Absolute", 2, "Абсолютная пропускная способность A",
     [](int, double b, double lambda, double) { return lambda * (1 - b); },
     [](const ReplicationSummary& s) { return s.absoluteThroughput.estimate; }},
    {"Busy", 3, "Среднее число занятых каналов k",
     [](int, double b, double, double rho) { return rho * (1 - b); },
     [](const ReplicationSummary& s) { return s.meanBusyChannels.estimate; }},
    {"PerChannel", 4, "Загрузка одного канала k/N",
     [](int n, double b, double, double rho) { return rho * (1 - b) / n; },
     [](const ReplicationSummary& s) -> std::optional<double> {
         // The load of one channel has no statistic of its own; it is the mean number of busy
         // channels divided by N, a constant for the count.
         return *s.meanBusyChannels.estimate / s.channels;
     }},
};

class ChartFigures : public AnalysisWindow, public ::testing::WithParamInterface<FigureCase> {};

TEST_P(ChartFigures, FormulaAndRunsOfTheFigureChosen)
{
    const FigureCase& c = GetParam();
    Start();
    Open(Parameters("3", "60", "2 ", "0,5 "));
    SetJob("40", "1", "8");
    ASSERT_TRUE(RunToEnd());
    // Chosen after the runs: the same runs are drawn again in the new figure.
    form->MetricChoice->setCurrentIndex(c.index);
    QApplication::processEvents();
    QChart* chart = form->Chart->chart();
    QLineSeries* theory = nullptr;
    QScatterSeries* simulation = nullptr;
    double highest = 0;
    for (QAbstractSeries* series : chart->series()) {
        if (series->name() == "Теория, установившийся режим")
            theory = qobject_cast<QLineSeries*>(series);
        if (series->name().startsWith("Оценка по прогонам"))
            simulation = qobject_cast<QScatterSeries*>(series);
        // Lines without a name are the bars of the intervals. Their points go into highest, so
        // that the axis is held to the top of the intervals and not only to the curve.
        if (auto* line = qobject_cast<QLineSeries*>(series); line && series->name().isEmpty())
            for (const QPointF& point : line->points())
                highest = std::max(highest, point.y());
    }
    ASSERT_NE(theory, nullptr);
    ASSERT_NE(simulation, nullptr);
    ASSERT_EQ(theory->count(), 8);
    ASSERT_EQ(simulation->count(), 8);
    // The arrival rate 2 over the service rate 0,5.
    const double rho = 4;
    for (int n = 1; n <= 8; ++n) {
        const QPointF point = theory->at(n - 1);
        EXPECT_EQ(point.x(), n);
        // Taken from ErlangLoss for each count and turned into the figure of the case; the small
        // tolerance allows for another order of the same arithmetic.
        EXPECT_NEAR(point.y(), c.theory(n, ErlangLoss(n, rho), 2, rho), 1e-12) << n;
        EXPECT_EQ(simulation->at(n - 1).y(), *c.estimate(form->Summaries()[n - 1])) << n;
        highest = std::max(highest, point.y());
    }
    auto* axis = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->titleText(), c.axisTitle);
    EXPECT_EQ(form->Charts->tabText(0), c.axisTitle);
    EXPECT_GE(axis->max(), highest);
    // The upper limit keeps the axis from being so tall that the curve lies flat at the bottom; a
    // fixed axis to 1 would fail the lower limit for A and k.
    EXPECT_LT(axis->max(), 1.6 * highest);
    EXPECT_LT(axis->min(), 0);
    EXPECT_TRUE(form->ChartTitle().startsWith(QString(c.axisTitle) + " по числу каналов: λ = 2"));
    // Its copy and CSV carry the same figures: a line per count, one number per cell.
    const QStringList lines = form->ChartText().split(u'\n', Qt::SkipEmptyParts);
    // The captions and eight counts; the empty piece after the last line end is skipped by the
    // split.
    ASSERT_EQ(lines.size(), 9);
    // The symbol, such as k/N, heads the columns of the copy, while the CSV below uses the key
    // made for scripts.
    const QString symbol = QString::fromUtf8(MetricSymbol(kMetrics[c.index]).data());
    EXPECT_EQ(lines[0], "Каналы\t" + symbol + ", теория (установившийся режим)\t" + symbol +
                            ", оценка по прогонам\t" + symbol + ", 95 % интервал: от\t" + symbol +
                            ", 95 % интервал: до");
    const std::string csv = form->ChartCsv();
    const std::string key(MetricKey(kMetrics[c.index]));
    EXPECT_TRUE(csv.starts_with("channels,theory_" + key + "," + key + "," + key + "_ci95_low," +
                                key + "_ci95_high\r\n"));
    const QStringList csvLines = QString::fromStdString(csv).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(csvLines.size(), 9);
    for (int n = 1; n <= 8; ++n) {
        const QStringList cells = csvLines[n].split(u',');
        ASSERT_EQ(cells.size(), 5);
        EXPECT_EQ(cells[0].toInt(), n);
        // Equal without a tolerance, so the CSV holds the estimate to its last bit.
        EXPECT_EQ(cells[2].toDouble(), simulation->at(n - 1).y());
        EXPECT_NEAR(cells[1].toDouble(), theory->at(n - 1).y(), 1e-15);
        // The estimate lies inside its own interval, which also shows that the two ends were not
        // exchanged.
        EXPECT_LE(cells[3].toDouble(), cells[2].toDouble());
        EXPECT_GE(cells[4].toDouble(), cells[2].toDouble());
        EXPECT_EQ(lines[n].split(u'\t').size(), 5);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChartFigures, ::testing::ValuesIn(kFigureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs a helper program and returns its standard output as UTF-8. A failure is recorded with the
// error stream but does not end the test, so the caller goes on with a text that may be empty.
QString ProcessOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The words of a command line as a shell splits them (blanks, and single quotes).
QStringList ShellWords(const QString& command)
{
    QStringList words;
    QString word;
    // any tells a word that has begun from a gap. With it, several blanks in a row make no empty
    // words, while a pair of quotes with nothing between them still makes one.
    bool quoted = false, any = false;
    for (QChar c : command) {
        if (c == u'\'') {
            quoted = !quoted;
            any = true;
        } else if (c == u' ' && !quoted) {
            if (any)
                words << word;
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    // The last word has no blank after it, so it is added here.
    if (any)
        words << word;
    return words;
}

TEST_F(AnalysisWindow, ReportIsAPdfOfOneOrTwoPagesWithTheJobAndItsFigures)
{
    Start();
    Open(Parameters("3", "100", "1,5 ", "0,5 "));
    SetJob("200", "1", "8");
    // The target is typed before the press, because the report quotes both the target and its
    // answer.
    QTest::keyClicks(form->Target, "P <= 0,2");
    ASSERT_TRUE(RunToEnd());
    const QString path = QDir(workDir_.path()).filePath("report.pdf");
    boxes.fileAnswers.push_back(path);
    // Times the whole command: three charts drawn at print size and the pages written, in less
    // than a second, as the window waits meanwhile.
    QElapsedTimer clock;
    clock.start();
    form->SaveReportPdfClick();
    const qint64 took = clock.elapsed();
    EXPECT_LT(took, 1000);
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].caption, "Сохранить как PDF");
    EXPECT_EQ(boxes.asked[0].filter, "Документы PDF (*.pdf)");
    EXPECT_EQ(boxes.asked[0].proposedName, "smo-analysis-T100-s1700000000-report.pdf");

    const QString info = ProcessOutput("pdfinfo", {path});
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // Asserted, since captured(1) of a failed match would be an empty text and read as 0 pages.
    ASSERT_TRUE(pages.hasMatch()) << info.toStdString();
    EXPECT_GE(pages.captured(1).toInt(), 1);
    EXPECT_LE(pages.captured(1).toInt(), 2);
    EXPECT_TRUE(info.contains("(A4)")) << info.toStdString();

    // simplified() turns line breaks and repeated blanks into single blanks, so a sentence or a
    // table row that the page breaks up can still be found as one piece.
    const QString text = ProcessOutput("pdftotext", {"-enc", "UTF-8", path, "-"}).simplified();
    const QString command = form->CliCommand();
    // Only texts with a blank are quoted: '1,5 ' and '0,5 ', but not 3 or 100. The separator is
    // named because the rates are written with a comma.
    EXPECT_EQ(command,
              "smo-cli --channels 3 --time 100 --arrival-rate '1,5 ' --service-rate "
              "'0,5 ' --separator , --replications 200 --seed 1700000000 "
              "--sweep-channels 1:8 --transient");
    const ReplicationSummary& three = form->Summaries()[2];
    // Each piece stands for a part of the report: title, date, seed, command, target with its
    // answer, parameters, the table and both captions. The table row begins with 3 channels, the
    // load 3,0000 and the formula's 0,3462.
    QStringList expected = {
        "Система массового обслуживания с отказами: сравнение с теорией",
        "Дата: " + QDate::currentDate().toString("dd.MM.yyyy"),
        "Начальное значение: 1700000000",
        command,
        "Цель: P <= 0,2",
        "Нужно каналов по формуле: N = 5, P = 0,1101; при N = 4: P = 0,2061",
        "Разогрев W 6",
        // The row of N = 3: the formula, then the runs' estimate and its interval.
        "3 3,0000 0,3462 " +
            QString::fromStdString(FormatFloat(*three.refusalProbability.estimate, ',')),
        "Рисунок 1. Вероятность отказа по числу каналов",
        "Рисунок 2. Переходный режим, N = 3",
    };
    for (const QString& piece : expected)
        EXPECT_TRUE(text.contains(piece)) << piece.toStdString() << "\nin\n" << text.toStdString();

    // The command of the report gives the runs' own figures.
    if (const auto json = CliCsv(ShellWords(command).mid(1) << "--format"
                                                            << "json")) {
        // The first word, the program's name, was dropped, because CliCsv starts the program
        // itself, and JSON was asked for in addition. The seed stands in the command, so the runs
        // are the same ones.
        const QJsonArray results = QJsonDocument::fromJson(*json).object()["results"].toArray();
        ASSERT_EQ(results.size(), 8);
        EXPECT_EQ(results[2]
                      .toObject()["simulation"]
                      .toObject()["refusal_probability"]
                      .toObject()["estimate"]
                      .toDouble(),
                  *three.refusalProbability.estimate);
    }
}

TEST_F(AnalysisWindow, ReportBeforeAnyPressHasTheFormulaAndTheFields)
{
    Start();
    Open(Parameters("2", "30", "0,5 ", "0,25 ", true));
    // Report can be built without a job: the seed has a note in its place, the table has captions
    // but no rows, and the charts show the formula.
    const ReportData report = form->Report();
    EXPECT_EQ(report.seed, "— (прогонов ещё не было)");
    EXPECT_TRUE(report.tableRows.isEmpty());
    EXPECT_EQ(report.tableCaptions.size(), form->Table->columnCount());
    // No --seed here, since none has been used yet; after a press it stands behind --replications.
    // A fixed service gives --service-time in place of --service-rate.
    EXPECT_EQ(form->CliCommand(),
              "smo-cli --channels 2 --time 30 --arrival-rate '0,5 ' "
              "--service-time '0,25 ' --separator , --replications 200 "
              "--sweep-channels 1:8 --transient");
    ASSERT_EQ(report.charts.size(), 3);
    // Charts on tabs that were never opened are drawn at full size too.
    for (const ReportChart& chart : report.charts)
        EXPECT_GE(chart.image.width(), 1600);
    // The report shows the time without the blank that the command keeps in quotes.
    EXPECT_TRUE(report.parameters.contains(
        std::pair<QString, QString>{"Время обслуживания каждой заявки", "0,25"}));
}

TEST_F(AnalysisWindow, StatesTabShowsTheTruncatedPoissonLawBesideTheRunsShares)
{
    Start();
    Open(Parameters("3", "100", "1,5 ", "0,5 "));
    SetJob("200", "1", "4");
    // Before any press: the formula alone, p_k = (3^k / k!) / 13 for k = 0 to 3.
    ASSERT_EQ(form->Charts->count(), 3);
    EXPECT_EQ(form->Charts->tabText(2), "Вероятности состояний, N = 3");
    // From none busy to all three busy: N + 1 states.
    ASSERT_EQ(form->StateTable->rowCount(), 4);
    // The sum below the fraction is 1 + 3 + 4,5 + 4,5 = 13. So the shares are 1/13, 3/13 and twice
    // 4,5/13; the last one, all channels busy, is also the refusal probability.
    const char* const theory[] = {"0,0769", "0,2308", "0,3462", "0,3462"};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(form->StateTable->item(k, 0)->text(), QString::number(k));
        EXPECT_EQ(form->StateTable->item(k, 1)->text(), theory[k]);
        EXPECT_EQ(form->StateTable->item(k, 2)->text(), "—");
    }
    ASSERT_TRUE(RunToEnd());
    const ReplicationSummary& three = form->Summaries()[2];
    // Asserted before the loop, which indexes the states from 0 to 3.
    ASSERT_EQ(three.states.size(), 4u);
    int covered = 0;
    for (int k = 0; k < 4; ++k) {
        const RatioEstimate& share = three.states[static_cast<std::size_t>(k)];
        EXPECT_EQ(form->StateTable->item(k, 1)->text(), theory[k]);
        EXPECT_EQ(form->StateTable->item(k, 2)->text(),
                  QString::fromStdString(FormatFloat(share.estimate, ',')));
        EXPECT_EQ(form->StateTable->item(k, 3)->text(),
                  QString::fromStdString(FormatFloat(share.ci95.low, ',')));
        EXPECT_EQ(form->StateTable->item(k, 4)->text(),
                  QString::fromStdString(FormatFloat(share.ci95.high, ',')));
        const double p = three.stateTheory[static_cast<std::size_t>(k)];
        // Counts the intervals that hold the formula's share.
        covered += share.ci95.low <= p && p <= share.ci95.high;
    }
    // Most states' intervals hold the law: the shares are no other figures.
    EXPECT_GE(covered, 3);
    // The chart: the law's bars, the shares' points.
    QChart* chart = form->StateChart->chart();
    QBarSet* bars = nullptr;
    QScatterSeries* points = nullptr;
    for (QAbstractSeries* series : chart->series()) {
        // The law and the shares are of different types, bars and points, so the type alone is
        // enough to tell them apart.
        if (auto* barSeries = qobject_cast<QBarSeries*>(series))
            bars = barSeries->barSets().value(0);
        if (auto* scatter = qobject_cast<QScatterSeries*>(series))
            points = scatter;
    }
    ASSERT_NE(bars, nullptr);
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(bars->count(), 4);
    ASSERT_EQ(points->count(), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(bars->at(k), three.stateTheory[static_cast<std::size_t>(k)], 1e-15);
        EXPECT_EQ(points->at(k).y(), three.states[static_cast<std::size_t>(k)].estimate);
    }
    // A row picked in the table shows its count's states; the copy has a line per state.
    form->Table->selectRow(1);
    EXPECT_EQ(form->Charts->tabText(2), "Вероятности состояний, N = 2");
    EXPECT_EQ(form->StateTable->rowCount(), 3);
    const QStringList lines = form->StatesText().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0],
              "k\tp_k, теория (установившийся режим)\tОценка по прогонам\t95 % от\t"
              "95 % до");
    // For two channels the sum is 1 + 3 + 4,5 = 8,5, and 1 / 8,5 = 0,1176.
    EXPECT_TRUE(lines[1].startsWith("0\t0,1176\t")) << lines[1].toStdString();
    EXPECT_EQ(lines[1].split(u'\t').size(), 5);
    // Its picture at print size, under a title of the job.
    const QImage picture = form->StatesPicture();
    EXPECT_GE(picture.width(), 1600);
    EXPECT_EQ(form->StatesTitle(),
              "Вероятности состояний, N = 2: λ = 1,5, μ = 0,5, T = 100, "
              "W = 6, начальное значение 1700000000");
}

// Under other laws of the same mean the runs stay on Erlang's curve: the formula does not
// depend on the law. The automatic warm-up follows the law's slowest phase.
struct LawCase {
    const char* name;
    const char* law;
    const char* warmUp;  // the automatic one, as the field shows it
    // The arrival rate times the law's mean. A law that has its own mean changes it, whatever rate
    // the parameters window gave.
    double load;         // of the theory
};

void PrintTo(const LawCase& c, std::ostream* out) { *out << c.name; }

// erlang and hyper keep the mean of 1 / 0,5 = 2, so the load stays 3. uniform:1;5 brings its own
// mean of 3 and a load of 1,5 × 3 = 4,5. Its warm-up of 15 is three times the longest time, 5, not
// three times the mean; hyper needs more than four times the usual 6, since its slow phase is far
// longer than the mean.
const LawCase kLawCases[] = {
    {"Erlang", "erlang:4", "6,0000", 3},
    {"Hyper", "hyper:2", "26,6193", 3},
    {"UniformOfItsOwnMean", "uniform:1;5", "15,0000", 4.5},
};

class ServiceLaws : public AnalysisWindow, public ::testing::WithParamInterface<LawCase> {};

TEST_P(ServiceLaws, KeepTheRefusalsOnTheFormulasCurve)
{
    const LawCase& c = GetParam();
    Start();
    Open(Parameters("3", "300", "1,5 ", "0,5 "));
    SetJob("200", "2", "4");
    // With no law the automatic value is that of the random service; it has to change as soon as
    // the law is typed, before any press.
    EXPECT_EQ(form->WarmUp->text(), "6,0000");
    form->ServiceLaw->setText(QString::fromUtf8(c.law));
    EXPECT_EQ(form->WarmUp->text(), c.warmUp);
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_EQ(form->Summaries().size(), 3u);
    int held = 0;
    for (const ReplicationSummary& summary : form->Summaries()) {
        const double b = ErlangLoss(summary.channels, c.load);
        EXPECT_NEAR(summary.theory.refusalProbability, b, 1e-12);
        const ConfidenceInterval ci = *summary.refusalProbability.ci95;
        // Counts the channel counts whose interval holds the formula.
        held += ci.low <= b && b <= ci.high;
        // A second measure beside the intervals: a wide interval could hold the formula even when
        // the estimate is far away.
        EXPECT_NEAR(*summary.refusalProbability.estimate, b, 0.03) << summary.channels;
    }
    // Two of the three counts are enough, for the same reason as with the states: an interval may
    // miss by chance.
    EXPECT_GE(held, 2);
    // The chart's formula is that of the law's mean.
    QLineSeries* theory = nullptr;
    for (QAbstractSeries* series : form->Chart->chart()->series())
        if (series->name() == "Теория, установившийся режим")
            theory = qobject_cast<QLineSeries*>(series);
    ASSERT_NE(theory, nullptr);
    // The first point is two channels, where the sweep begins. It uses the law's own load, so for
    // the uniform law the curve lies higher than the service rate alone would put it.
    EXPECT_NEAR(theory->at(0).y(), ErlangLoss(2, c.load), 1e-12);
    EXPECT_TRUE(form->CliCommand().contains(" --service-law ")) << form->CliCommand().toStdString();
    // The command repeats the runs under the law.
    if (const auto json = CliCsv(ShellWords(form->CliCommand()).mid(1) << "--format"
                                                                       << "json")) {
        const QJsonArray results = QJsonDocument::fromJson(*json).object()["results"].toArray();
        ASSERT_EQ(results.size(), 3);
        EXPECT_EQ(results[1]
                      .toObject()["simulation"]
                      .toObject()["refusal_probability"]
                      .toObject()["estimate"]
                      .toDouble(),
                  *form->Summaries()[1].refusalProbability.estimate);
    }
    // The runs' own warm-up, the law's, is the one the pictures name.
    EXPECT_EQ(form->WarmUpShown(), form->Summaries().front().warmUp);
    EXPECT_EQ(QString::fromStdString(FormatFloat(form->WarmUpShown(), ',')), c.warmUp);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServiceLaws, ::testing::ValuesIn(kLawCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sweep of the arrival rate: the x axis follows it, the formula is a smooth curve through
// the points, the table and its CSV name the swept value.
TEST_F(AnalysisWindow, ArrivalRateSweepDrawsTheFormulaAsASmoothCurve)
{
    Start();
    Open(Parameters("3", "100", "1,5 ", "0,5 "));
    SetJob("50", "1", "8");
    // Index 1 is the arrival rate. The channel fields are disabled with it, and the range of 1 to
    // 8 set above no longer counts: all runs have the window's N = 3.
    form->SweepChoice->setCurrentIndex(1);
    EXPECT_FALSE(form->FirstChannels->isEnabled());
    EXPECT_TRUE(form->SweepRange->isEnabled());
    // Ten points with both ends included, so the step is (5 − 0,5) / 9 = 0,5.
    form->SweepRange->setText("0,5:5#10");
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(boxes.shown.empty());
    const auto& summaries = form->Summaries();
    ASSERT_EQ(summaries.size(), 10u);
    for (std::size_t i = 0; i < summaries.size(); ++i) {
        EXPECT_EQ(summaries[i].channels, 3);
        EXPECT_DOUBLE_EQ(*summaries[i].sweptValue, 0.5 + 0.5 * static_cast<double>(i));
    }
    EXPECT_EQ(form->Table->horizontalHeaderItem(0)->text(), "λ");
    EXPECT_EQ(form->Table->item(0, 0)->text(), "0,5");
    // The swept values are written as short as they go, 5 and not 5,0000, unlike the other
    // columns.
    EXPECT_EQ(form->Table->item(9, 0)->text(), "5");
    EXPECT_TRUE(form->TableText().startsWith("λ\tНагрузка ρ\t"));
    EXPECT_TRUE(form->TableCsv().starts_with("arrival_rate,load,"));
    // The first line of data: a rate of 0.5 over a service rate of 0.5 is a load of 1. The CSV has
    // the point though the window has the comma.
    EXPECT_NE(form->TableCsv().find("\r\n0.5,1,"), std::string::npos);

    QChart* chart = form->Chart->chart();
    QLineSeries* theory = nullptr;
    QScatterSeries* simulation = nullptr;
    for (QAbstractSeries* series : chart->series()) {
        if (series->name() == "Теория, установившийся режим")
            theory = qobject_cast<QLineSeries*>(series);
        if (series->name().startsWith("Оценка по прогонам"))
            simulation = qobject_cast<QScatterSeries*>(series);
    }
    ASSERT_NE(theory, nullptr);
    ASSERT_NE(simulation, nullptr);
    // Far more points than the ten of the runs: a line through ten values would show corners where
    // the formula has none.
    ASSERT_GE(theory->count(), 100);
    EXPECT_EQ(theory->at(0).x(), 0.5);
    EXPECT_EQ(theory->at(theory->count() - 1).x(), 5);
    // Each point is checked at its own rate, so the curve is computed there and not drawn between
    // the ten swept values.
    for (const QPointF& point : theory->points())
        EXPECT_NEAR(point.y(), ErlangLoss(3, point.x() / 0.5), 1e-12) << point.x();
    ASSERT_EQ(simulation->count(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(simulation->at(i).x(), *summaries[static_cast<std::size_t>(i)].sweptValue);
    auto* x = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).value(0));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->titleText(), "Интенсивность входящего потока λ");
    // The axis goes a little past both ends, which leaves room for the markers of the first and
    // last points.
    EXPECT_LT(x->min(), 0.5);
    EXPECT_GT(x->max(), 5);
    // The command names the sweep; the runs' CSV, whose lines name no point, is not offered.
    EXPECT_TRUE(form->CliCommand().contains(" --sweep 'arrival-rate=0,5:5#10' "))
        << form->CliCommand().toStdString();
    EXPECT_FALSE(form->CliCommand().contains("--sweep-channels"));
    EXPECT_EQ(form->ChartTitle(),
              "Вероятность отказа по λ: N = 3, μ = 0,5, T = 100, W = 6, "
              "50 прогонов, начальное значение 1700000000");
    const ReportData report = form->Report();
    EXPECT_TRUE(report.parameters.contains(std::pair<QString, QString>{"Перебор λ", "0,5:5#10"}));
    EXPECT_EQ(report.charts[0].caption, "Рисунок 1. Вероятность отказа по λ");
    // The command repeats the sweep: the same estimate at every point.
    if (const auto json = CliCsv(ShellWords(form->CliCommand()).mid(1) << "--format"
                                                                       << "json")) {
        const QJsonArray results = QJsonDocument::fromJson(*json).object()["results"].toArray();
        ASSERT_EQ(results.size(), 10);
        for (int i = 0; i < 10; ++i) {
            const QJsonObject result = results[i].toObject();
            EXPECT_EQ(result["arrival_rate"].toDouble(),
                      *summaries[static_cast<std::size_t>(i)].sweptValue);
            EXPECT_EQ(result["simulation"]
                          .toObject()["refusal_probability"]
                          .toObject()["estimate"]
                          .toDouble(),
                      *summaries[static_cast<std::size_t>(i)].refusalProbability.estimate)
                << i;
        }
    }
    form->SaveRunsCsv();
    EXPECT_TRUE(boxes.asked.empty());
    // Refused before any file dialog, with a box that gives the reason. The CSV of the runs has a
    // column for the channels but none for the rate.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.startsWith("Прогоны сохраняются как CSV"));
}

// A sweep of the total time: the runs approach the steady state, which does not change.
TEST_F(AnalysisWindow, TimeSweepApproachesTheSteadyState)
{
    Start();
    Open(Parameters("3", "100", "1,5 ", "0,5 "));
    SetJob("200", "1", "8");
    // No warm-up, because this test wants the effect of the start to be seen; the automatic one
    // would remove most of it.
    form->WarmUp->setText("0");
    form->SweepChoice->setCurrentIndex(4);
    // Steps of 65 from 5: 5, 70, 135 and 200, four points with the end met exactly.
    form->SweepRange->setText("5:200:65");
    ASSERT_TRUE(RunToEnd());
    const auto& summaries = form->Summaries();
    ASSERT_EQ(summaries.size(), 4u);
    const double b = ErlangLoss(3, 3);
    for (const ReplicationSummary& summary : summaries)
        EXPECT_EQ(summary.theory.refusalProbability, b);
    // From the empty start without a warm-up: the shortest runs refuse the least.
    EXPECT_LT(*summaries.front().refusalProbability.estimate,
              *summaries.back().refusalProbability.estimate);
    // The shortest runs must lie below the level by a clear margin, so that the order checked
    // above is not just chance.
    EXPECT_LT(*summaries.front().refusalProbability.estimate, b - 0.02);
    EXPECT_NEAR(*summaries.back().refusalProbability.estimate, b, 0.02);
}

// The target's N and N - 1 checked by the runs of a channel sweep that holds both.
TEST_F(AnalysisWindow, TargetIsCheckedByTheRunsAtNAndNMinusOne)
{
    Start();
    Open(Parameters("3", "100", "1,5 ", "0,5 "));
    SetJob("200", "1", "8");
    QTest::keyClicks(form->Target, "P <= 0,2");
    ASSERT_TRUE(RunToEnd());
    // Builds the wording for one count from the runs' own figures. The sweep begins at one
    // channel, hence the index channels − 1.
    const auto interval = [this](int channels) {
        const RatioStatistics& p =
            form->Summaries()[static_cast<std::size_t>(channels - 1)].refusalProbability;
        return "N = " + QString::number(channels) + ": " +
               QString::fromStdString(FormatFloat(*p.estimate, ',')) + " [" +
               QString::fromStdString(FormatFloat(p.ci95->low, ',')) + "; " +
               QString::fromStdString(FormatFloat(p.ci95->high, ',')) + "]";
    };
    const QString formula = "Нужно каналов по формуле: N = 5, P = 0,1101; при N = 4: P = 0,2061";
    // N comes first and then N − 1. The verdict is that the runs agree: at five channels the
    // interval lies below the bound of 0,2, and at four it lies above.
    EXPECT_EQ(form->TargetAnswerText(), formula + ". Прогоны, P и 95 % интервал: " + interval(5) +
                                            ", " + interval(4) +
                                            " — моделирование согласуется с формулой");
    // A target inside N = 4's interval: the runs cannot tell.
    const ConfidenceInterval four = *form->Summaries()[3].refusalProbability.ci95;
    // The middle of the interval at four channels, a bound that is sure to have the interval on
    // both sides.
    const double inside = (four.low + four.high) / 2;
    // With the bound above 0,2061 the formula's answer is four channels, so the interval that
    // cannot decide is the one at N itself.
    ASSERT_GT(inside, ErlangLoss(4, 3));
    form->Target->setText("P <= " + QString::number(inside, 'f', 4).replace(u'.', u','));
    EXPECT_TRUE(form->TargetAnswerText().endsWith(
        "— цель в пределах интервала: прогонов мало, чтобы решить"))
        << form->TargetAnswerText().toStdString();
    // Without N - 1 among the runs there is no verdict.
    form->Target->setText("P <= 0,005");
    // The formula gives 0,0081 at eight channels and 0,0027 at nine, so this bound needs N = 9,
    // past the last count of the sweep. The answer is then the formula's alone.
    EXPECT_FALSE(form->TargetAnswerText().contains("Прогоны"))
        << form->TargetAnswerText().toStdString();
}

// "Проверить прогонами": the window's job at the answer's N - 1 and N alone, whatever the sweep
// shown, with smo-cli's figures for the same target, job and seed.
struct TargetCheckCase {
    const char* name;
    const char* target;  // as typed in the window
    const char* cliTarget;
    // The same number as in both texts, given once more as a double so that the test can judge the
    // intervals by itself.
    double bound;                  // of "P <= bound"
    int channels;                  // N by the formula
    const char* law = "";          // the window's law field
    const char* warmUp = nullptr;  // the window's text; nullptr: the automatic one
    QStringList cliArguments = {};
};

void PrintTo(const TargetCheckCase& c, std::ostream* out) { *out << c.name; }

class TargetCheck : public AnalysisWindow, public ::testing::WithParamInterface<TargetCheckCase> {};

TEST_P(TargetCheck, RunsNMinusOneAndNAsSmoCliDoes)
{
    const TargetCheckCase& c = GetParam();
    Start();
    Open(Parameters("3", "100", "1,5 ", "0,5 "));
    SetJob("200", "1", "8");
    form->ServiceLaw->setText(QString::fromUtf8(c.law));
    if (c.warmUp)
        form->WarmUp->setText(QString::fromUtf8(c.warmUp));
    // A sweep of λ: its points are no channel counts, so no verdict comes of them.
    form->SweepChoice->setCurrentIndex(1);
    form->SweepRange->setText("1:2");
    ASSERT_TRUE(RunToEnd());
    // A range without a step or a number of points is divided into 11 points, here from 1 to 2 by
    // 0,1.
    ASSERT_EQ(form->Summaries().size(), 11u);
    QTest::keyClicks(form->Target, QString::fromUtf8(c.target));
    // Kept as the part before the runs' words: the check must add to it and not change it.
    const QString formula = form->TargetAnswerText();
    ASSERT_TRUE(
        formula.startsWith("Нужно каналов по формуле: N = " + QString::number(c.channels) + ","))
        << formula.toStdString();
    EXPECT_FALSE(formula.contains("Прогоны"));
    ASSERT_TRUE(form->CheckTarget->isEnabled());

    QSignalSpy ended(form.get(), &TAnalysisForm::WorkEnded);
    form->CheckTarget->trigger();
    // One job at a time: neither the press nor a second check while it runs.
    EXPECT_TRUE(form->Running());
    EXPECT_FALSE(form->StartButton->isEnabled());
    EXPECT_FALSE(form->CheckTarget->isEnabled());
    // Called directly, past the disabled controls, so that the handlers themselves have to refuse
    // while a job runs. The count of one end below shows that neither call started another job.
    form->StartButtonClick();
    form->CheckTargetClick();
    ASSERT_TRUE(ended.wait(60000));
    EXPECT_EQ(ended.size(), 1);
    EXPECT_FALSE(form->Running());
    EXPECT_TRUE(form->CheckTarget->isEnabled());
    EXPECT_TRUE(boxes.shown.empty());
    // The sweep shown and its runs stay as they were.
    EXPECT_EQ(form->Summaries().size(), 11u);
    EXPECT_EQ(form->Table->rowCount(), 11);
    EXPECT_EQ(form->Seed(), kSeed);

    // The command has the same target, law, warm-up, runs and seed. The target is written with a
    // point and no blanks, while the rates keep their comma.
    const auto cli = CliCsv(QStringList{"--channels", "3", "--time", "100", "--arrival-rate",
                                        "1,5 ", "--service-rate", "0,5 ", "--separator", ",",
                                        "--channels-for", c.cliTarget, "--replications", "200",
                                        "--seed", QString::number(kSeed), "--format", "json"} +
                            c.cliArguments);
    if (!cli)
        GTEST_SKIP() << "smo-cli is not at hand";
    const QJsonObject answer = QJsonDocument::fromJson(*cli).object();
    ASSERT_EQ(answer["channels"].toInt(), c.channels);
    const QJsonArray results = answer["simulation"].toObject()["results"].toArray();
    // With one channel as the answer there is no smaller count to try, so a single result is
    // expected.
    ASSERT_EQ(results.size(), c.channels > 1 ? 2 : 1);
    // The window words the runs from N down; smo-cli lists them from N - 1 up.
    QString runs;
    bool met = true;
    bool notMet = false;
    // Backwards, because the window names N before N − 1.
    for (qsizetype i = results.size() - 1; i >= 0; --i) {
        const QJsonObject result = results[i].toObject();
        const QJsonObject p = result["simulation"].toObject()["refusal_probability"].toObject();
        const double low = p["ci95"].toArray()[0].toDouble();
        const double high = p["ci95"].toArray()[1].toDouble();
        runs += (runs.isEmpty() ? "" : ", ") + QStringLiteral("N = ") +
                QString::number(result["channels"].toInt()) + ": " +
                QString::fromStdString(FormatFloat(p["estimate"].toDouble(), ',')) + " [" +
                QString::fromStdString(FormatFloat(low, ',')) + "; " +
                QString::fromStdString(FormatFloat(high, ',')) + "]";
        const bool isN = result["channels"].toInt() == c.channels;
        // N must meet the bound with its whole interval, N - 1 must miss it with its whole.
        if (isN) {
            // For a bound of 0,2 and N = 5, the runs agree when the interval at five ends at or
            // below 0,2 and the one at four starts above it. They contradict the formula when
            // either interval lies wholly on the wrong side. Anything else leaves the question
            // open.
            met = met && high <= c.bound;
            notMet = notMet || low > c.bound;
        } else {
            met = met && low > c.bound;
            notMet = notMet || high <= c.bound;
        }
    }
    // met needs both counts to agree, and one contradiction is enough for notMet. With neither,
    // the bound is inside an interval and more runs are needed.
    const QString verdict = met ? " — моделирование согласуется с формулой"
                            : notMet ? " — моделирование не согласуется с формулой"
                                     : " — цель в пределах интервала: прогонов мало, чтобы решить";
    EXPECT_EQ(form->TargetAnswerText(),
              formula + ". Прогоны, P и 95 % интервал: " + runs + verdict);

    // A press starts afresh: the check's runs go with the seed they were drawn from.
    ASSERT_TRUE(RunToEnd());
    // The new job is the sweep of the rate again, which has no channel counts to compare, so only
    // the formula's words remain.
    EXPECT_EQ(form->TargetAnswerText(), formula);
}

// With a load of 3 the refusal probability is 0,1101 at five channels and 0,0522 at six, so 0,1
// needs six; at one channel it is 0,75, which already meets 0,9. The Erlang law keeps the mean, so
// its N comes from the same figures.
const TargetCheckCase kTargetCheckCases[] = {
    {"NAndNMinusOne", "P <= 0,2", "P<=0.2", 0.2, 5},
    // N = 1 has no N - 1: the runs at N alone.
    {"OneChannel", "P <= 0,9", "P<=0.9", 0.9, 1},
    // The window's law and warm-up go into the check as into a press.
    {"LawAndWarmUp",
     "P <= 0,1",
     "P<=0.1",
     0.1,
     6,
     "erlang:3",
     "2,5",
     {"--service-law", "erlang:3", "--warm-up", "2.5"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TargetCheck, ::testing::ValuesIn(kTargetCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
