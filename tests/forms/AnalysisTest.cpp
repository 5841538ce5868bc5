// The analysis window: its menu item behind the start button's checks, the fields of a press,
// the work on its threads (progress, stop, closing while it runs), the table's texts, the copy,
// the CSV that smo-cli writes for the same job, and the chart.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QProcess>
#include <QProgressBar>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QTableWidget>
#include <QValueAxis>
#include <QtTest/QTest>
#include <memory>

#include "Analysis.h"
#include "../platform/QtPrinters.h"
#include "BitBtn.h"
#include "StartedProgram.h"

namespace {

constexpr std::int64_t kSeed = 1700000000;


// Lets events run until the condition holds, for at most the given time.
template <class Condition>
bool WaitUntil(Condition condition, int milliseconds = 20000)
{
    return QTest::qWaitFor(condition, milliseconds);
}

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
    void Open(const RunParameters& parameters, char separator = ',')
    {
        form = std::make_unique<TAnalysisForm>(parameters, separator);
        form->SetClock([] { return kSeed; });
        form->SetThreads(2);
        form->show();
        QApplication::processEvents();
    }

    void SetJob(const char* runs, const char* first, const char* last)
    {
        form->Runs->setText(QString::fromUtf8(runs));
        form->FirstChannels->setText(QString::fromUtf8(first));
        form->LastChannels->setText(QString::fromUtf8(last));
    }

    // Presses "Моделировать" and waits until the job has ended.
    bool RunToEnd()
    {
        QSignalSpy ended(form.get(), &TAnalysisForm::WorkEnded);
        form->StartButton->click();
        return ended.wait(60000);
    }

    std::vector<QString> Row(int row) const
    {
        std::vector<QString> cells;
        for (int column = 0; column < form->Table->columnCount(); ++column)
            cells.push_back(form->Table->item(row, column)->text());
        return cells;
    }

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
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(bar[0], MainForm->N1->menuAction());
    EXPECT_EQ(bar[1], MainForm->AnalysisMenu->menuAction());
    EXPECT_EQ(bar[2], MainForm->N2->menuAction());
    // The window keeps its size: the menu bar was there before.
    EXPECT_EQ(MainForm->centralWidget()->size(), QSize(402, 319));
}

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

const MenuCheckCase kMenuCheckCases[] = {
    {"ChannelZero", "0", "30", " ,  ", "0,5 ", "0,5 ", "Попробуйте ввести число больше ноля NOC"},
    {"TotalTimeBlankFirst", "1", " 5", "0,5 ", "0,5 ", "0,5 ",
     "Попробуйте ввести число больше ноля TTOS"},
    {"ArrivalRateZero", "1", "30", "0,00", "0,5 ", "0,5 ", "Попробуйте ввести число больше ноля LOC"},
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
// the analysis window modally, the parameters window's fields untouched.
TEST_P(AnalysisMenuChecks, RefuseAsTheStartButtonDoes)
{
    const MenuCheckCase& c = GetParam();
    Start();
    ShowMain();
    MainForm->NumberOfChannel->setText(QString::fromUtf8(c.channels));
    MainForm->TotalTimeOfService->setText(QString::fromUtf8(c.totalTime));
    MainForm->LambdaOfComing->SetText(QString::fromUtf8(c.arrivalRate));
    MainForm->TimeOfServicingEachDemand->SetText(QString::fromUtf8(c.fixedTime));
    MainForm->LambdaOfServicing->SetText(QString::fromUtf8(c.serviceRate));

    if (c.message != nullptr) {
        MainForm->BitBtn1->click();
        ASSERT_EQ(boxes.shown.size(), 1u);
        const ShownBox startBox = boxes.shown[0];
        MainForm->CompareWithTheory->trigger();
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].icon, startBox.icon);
        EXPECT_EQ(boxes.shown[1].caption, startBox.caption);
        EXPECT_EQ(boxes.shown[1].text, QString::fromUtf8(c.message));
        EXPECT_EQ(startBox.text, QString::fromUtf8(c.message));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        return;
    }
    QString caption;
    bool modal = false;
    WhenModal([&](QWidget* window) {
        caption = window ? window->windowTitle() : QString();
        modal = window && qobject_cast<TAnalysisForm*>(window) != nullptr;
    });
    MainForm->CompareWithTheory->trigger();
    EXPECT_TRUE(modal);
    EXPECT_EQ(caption, "Сравнение с теорией");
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
    MainForm->TED->click();
    MainForm->TimeOfServicingEachDemand->SetText("1,25");
    std::vector<QString> shown;
    WhenModal([&](QWidget* window) {
        auto* analysis = qobject_cast<TAnalysisForm*>(window);
        if (!analysis)
            return;
        shown = {analysis->NOfChannels->text(), analysis->TotalTime->text(),
                 analysis->ArrivalRate->text(), analysis->Label4->text(),
                 analysis->Service->text(),     analysis->Load->text(),
                 analysis->Runs->text(),        analysis->FirstChannels->text(),
                 analysis->LastChannels->text()};
        EXPECT_TRUE(analysis->NOfChannels->isReadOnly());
        EXPECT_TRUE(analysis->Service->isReadOnly());
    });
    QTest::keyClick(MainForm, Qt::Key_T, Qt::ControlModifier);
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
    bool opened = false;
    WhenModal([&](QWidget* window) { opened = window != nullptr; });
    MainForm->CompareWithTheory->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Stop);
    EXPECT_EQ(boxes.shown[0].text, "'abc' is not a valid integer value.");
}

// ---------------------------------------------------------------------------------------------
// The window and the fields of a press

TEST_F(AnalysisWindow, FixedFrameAndItsPlace)
{
    Start();
    Open(Parameters("1", "30", "0,5 ", "0,5 "));
    EXPECT_EQ(form->windowTitle(), "Сравнение с теорией");
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_EQ(form->size(), QSize(780, 700));
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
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
    const std::pair<const char*, const char*> cases[] = {
        {"1", "8"}, {"4", "8"}, {"5", "9"}, {"20", "24"}, {"96", "100"}, {"100", "100"}};
    for (const auto& [channels, last] : cases) {
        Open(Parameters(channels, "30", "0,5 ", "0,5 "));
        EXPECT_EQ(form->LastChannels->text(), last) << channels;
        EXPECT_EQ(form->FirstChannels->text(), "1");
        EXPECT_EQ(form->Runs->text(), "200");
    }
}

struct JobFieldCase {
    const char* name;
    const char* runs;
    const char* first;
    const char* last;
    const char* message;
    int field;  // 0 runs, 1 first, 2 last
};

void PrintTo(const JobFieldCase& c, std::ostream* out) { *out << c.name; }

const char* const kRunsMessage = "Число прогонов: введите целое число от 2 до 1 000 000";
const char* const kFirstMessage = "Каналы от: введите целое число от 1 до 100";
const char* const kLastMessage = "Каналы до: введите целое число от 1 до 100";
const char* const kOrderMessage = "Каналы до: число не может быть меньше, чем в поле «от»";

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
};

class JobFields : public AnalysisWindow, public ::testing::WithParamInterface<JobFieldCase> {};

TEST_P(JobFields, BadEntryIsToldAndFocusedAndNothingRuns)
{
    const JobFieldCase& c = GetParam();
    Start();
    Open(Parameters("1", "30", "0,5 ", "0,5 "));
    QApplication::setActiveWindow(form.get());
    SetJob(c.runs, c.first, c.last);
    form->StartButton->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, BoxIcon::None);
    EXPECT_EQ(boxes.shown[0].caption, QString::fromUtf8(kProgramTitle));
    EXPECT_EQ(boxes.shown[0].text, QString::fromUtf8(c.message));
    QLineEdit* const fields[] = {form->Runs, form->FirstChannels, form->LastChannels};
    EXPECT_EQ(QApplication::focusWidget(), fields[c.field]);
    EXPECT_FALSE(form->Running());
    EXPECT_FALSE(form->Seed().has_value());
    EXPECT_EQ(form->Table->rowCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, JobFields, ::testing::ValuesIn(kJobFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A job from the press to its end

TEST_F(AnalysisWindow, ProgressMovesToTheEndAndTheTableTellsEveryChannelCount)
{
    Start();
    Open(Parameters("3", "30", "0,5 ", "0,5 "));
    SetJob("20", "1", "5");
    std::vector<int> values;
    QObject::connect(form->Progress, &QProgressBar::valueChanged,
                     [&](int value) { values.push_back(value); });
    ASSERT_TRUE(RunToEnd());

    EXPECT_FALSE(form->Running());
    EXPECT_TRUE(form->StartButton->isEnabled());
    EXPECT_FALSE(form->StopButton->isEnabled());
    EXPECT_EQ(form->Progress->maximum(), 100);
    EXPECT_EQ(form->Progress->value(), 100);
    EXPECT_EQ(form->Progress->format(), "100 из 100");
    // The end of every channel count is told on the way.
    for (int quarter : {20, 40, 60, 80})
        EXPECT_NE(std::find(values.begin(), values.end(), quarter), values.end()) << quarter;
    EXPECT_EQ(form->SeedLabel->text(), "Начальное значение: 1700000000");

    ASSERT_EQ(form->Table->rowCount(), 5);
    std::vector<QString> header;
    for (int column = 0; column < form->Table->columnCount(); ++column)
        header.push_back(form->Table->horizontalHeaderItem(column)->text().replace(u'\n', u' '));
    EXPECT_EQ(header, (std::vector<QString>{"Каналы", "Нагрузка ρ", "P отказа (теория)",
                                            "P отказа (моделирование)", "95 % интервал",
                                            "Ср. число занятых каналов (теория / моделирование)",
                                            "Прерванных прогонов"}));
    EXPECT_EQ(header, TAnalysisForm::ColumnCaptions());
    // The row of N = 3 stands out.
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(form->Table->item(row, 0)->text(), QString::number(row + 1));
        for (int column = 0; column < form->Table->columnCount(); ++column)
            EXPECT_EQ(form->Table->item(row, column)->font().bold(), row == 2) << row << column;
    }
    // Theory: B(3, 1) = 1/16; the simulation with the runs 0 to 19 of S = 1700000000.
    EXPECT_EQ(Row(2), (std::vector<QString>{"3", "1,0000", "0,0625", "0,0508",
                                            "[0,0133; 0,0884]", "0,9375 / 0,9788", "0"}));
}

TEST_F(AnalysisWindow, CopyGivesTheTableWithItsCaptionsApartByTabs)
{
    Start();
    Open(Parameters("2", "30", "0,5 ", "0,5 "));
    SetJob("5", "2", "3");
    ASSERT_TRUE(RunToEnd());
    form->CopyTable();
    const QString text = QApplication::clipboard()->text();
    EXPECT_EQ(text, form->TableText());
    const QStringList lines = text.split(u'\n');
    ASSERT_EQ(lines.size(), 4);  // captions, two counts, the empty text after the last line end
    EXPECT_EQ(lines[0],
              "Каналы\tНагрузка ρ\tP отказа (теория)\tP отказа (моделирование)\t95 % интервал\t"
              "Ср. число занятых каналов (теория / моделирование)\tПрерванных прогонов");
    for (int row = 0; row < 2; ++row) {
        QStringList cells;
        for (const QString& cell : Row(row))
            cells << cell;
        EXPECT_EQ(lines[row + 1], cells.join(u'\t'));
    }
    EXPECT_TRUE(lines[1].startsWith("2\t1,0000\t0,2000\t"));
    EXPECT_EQ(lines[3], "");
}

// The figures of another press come from the clock of that press; nothing of the last stays.
TEST_F(AnalysisWindow, EveryPressStartsAfreshWithTheSeedsOfItsMoment)
{
    Start();
    Open(Parameters("1", "30", "0,5 ", "0,5 "));
    std::int64_t seconds = 1000;
    form->SetClock([&seconds] { return seconds++; });
    SetJob("4", "1", "3");
    ASSERT_TRUE(RunToEnd());
    const QString first = form->TableText();
    SetJob("4", "2", "3");
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(form->SeedLabel->text(), "Начальное значение: 1001");
    EXPECT_EQ(form->Table->rowCount(), 2);
    EXPECT_EQ(form->Summaries().size(), 2u);
    EXPECT_EQ(form->Summaries()[0].channels, 2);
    EXPECT_NE(form->TableText(), first);
}

// Under the point every number of the window carries the point, the chart's axes too.
TEST_F(AnalysisWindow, NumbersCarryTheDecimalSeparatorOfTheWindow)
{
    UseRegionalSettings(kAmericanSettings);
    Start();
    Open(Parameters("2", "30", "0.5 ", "0.5 "), '.');
    EXPECT_EQ(form->ArrivalRate->text(), "0.5");
    EXPECT_EQ(form->Load->text(), "1.0000");
    SetJob("5", "2", "2");
    ASSERT_TRUE(RunToEnd());
    const std::vector<QString> row = Row(0);
    EXPECT_EQ(row[1], "1.0000");
    EXPECT_EQ(row[2], "0.2000");
    EXPECT_TRUE(row[4].startsWith("[") && row[4].contains("; ") && !row[4].contains(u','))
        << row[4].toStdString();
    EXPECT_EQ(form->Chart->chart()->locale().decimalPoint(), ".");
}

TEST_F(AnalysisWindow, FieldsAreNamedForScreenReaders)
{
    Start();
    Open(Parameters("2", "30", "0,5 ", "0,5 "));
    const std::pair<QWidget*, const char*> named[] = {
        {form->NOfChannels, "Количество каналов"},
        {form->TotalTime, "Общее время обслуживания"},
        {form->ArrivalRate, "Интенсивность входящего потока λ"},
        {form->Service, "Интенсивность обслуживания μ"},
        {form->Load, "Нагрузка ρ"},
        {form->Runs, "Число прогонов"},
        {form->FirstChannels, "Каналы от"},
        {form->LastChannels, "Каналы до"},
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
    form.Runs->setText("1000000");
    form.FirstChannels->setText("1");
    form.LastChannels->setText("100");
}

TEST_F(AnalysisWindow, StopEndsTheJobWithTheCountsFinishedBefore)
{
    Start();
    Open(Parameters("1", "10", "9,99", "0,5 "));
    SetEndlessJob(*form);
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
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_LT(stopping.elapsed(), 5000);
    EXPECT_FALSE(form->Running());
    EXPECT_TRUE(form->StartButton->isEnabled());
    EXPECT_LT(form->Table->rowCount(), 100);
    EXPECT_LT(form->Progress->value(), form->Progress->maximum());
    EXPECT_TRUE(boxes.shown.empty());
}

// Closed by its close box while the runs go on: the modal showing returns once the threads
// have ended, and the window goes with its work.
TEST_F(StartedProgram, ClosingTheAnalysisWindowWhileItRunsStopsAndJoins)
{
    Start();
    ShowMain();
    MainForm->LambdaOfComing->SetText("9,99");
    bool wasRunning = false;
    QElapsedTimer closing;
    QTimer::singleShot(0, [&] {
        auto* analysis = qobject_cast<TAnalysisForm*>(QApplication::activeModalWidget());
        ASSERT_NE(analysis, nullptr);
        SetEndlessJob(*analysis);
        analysis->StartButton->click();
        wasRunning = WaitUntil([&] { return analysis->Progress->value() > 0; }) &&
                     analysis->Running();
        closing.start();
        analysis->close();
    });
    MainForm->CompareWithTheory->trigger();
    EXPECT_TRUE(wasRunning);
    EXPECT_LT(closing.elapsed(), 5000);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(AnalysisWindow, DestroyedWhileItRunsWaitsForItsThreads)
{
    Start();
    Open(Parameters("1", "10", "9,99", "0,5 "));
    SetEndlessJob(*form);
    form->StartButton->click();
    ASSERT_TRUE(WaitUntil([&] { return form->Progress->value() > 0; }));
    form.reset();
    // News the threads left behind finds no window and is dropped.
    QApplication::processEvents();
    SUCCEED();
}

// ---------------------------------------------------------------------------------------------
// Files

// smo-cli's CSV for the same job, or nothing where smo-cli is not to be had.
std::optional<QByteArray> CliCsv(const QStringList& arguments)
{
    if (qEnvironmentVariableIsEmpty("SMO_BIN_DIR"))
        return std::nullopt;
    const QString cli = qEnvironmentVariable("SMO_BIN_DIR") + "/smo-cli";
    if (!QFileInfo(cli).isExecutable()) {
        ADD_FAILURE() << "smo-cli is not built: " << cli.toStdString();
        return std::nullopt;
    }
    QProcess process;
    process.start(cli, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "smo-cli failed: " << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

struct CsvCase {
    const char* name;
    RunParameters parameters;
    const char* runs;
    const char* first;
    const char* last;
    QStringList cliArguments;
};

void PrintTo(const CsvCase& c, std::ostream* out) { *out << c.name; }

class AnalysisCsv : public AnalysisWindow, public ::testing::WithParamInterface<CsvCase> {};

TEST_P(AnalysisCsv, IsTheCsvOfSmoCliByteForByte)
{
    const CsvCase& c = GetParam();
    Start();
    Open(c.parameters);
    SetJob(c.runs, c.first, c.last);
    ASSERT_TRUE(RunToEnd());
    const QString path = QDir(workDir_.path()).filePath("runs.csv");
    boxes.fileAnswers.push_back(path);
    form->SaveCsv();
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].caption, "Сохранить как CSV");
    EXPECT_EQ(boxes.asked[0].filter, "Файлы CSV (*.csv)");
    EXPECT_TRUE(boxes.shown.empty());
    const QByteArray saved = FileBytes(path);
    EXPECT_TRUE(saved.startsWith("channels,run,seed,arrivals,served,refused,observed_time,"));
    const auto cli = CliCsv(QStringList{"--replications", c.runs, "--seed", QString::number(kSeed),
                                        "--sweep-channels", QString(c.first) + ":" + c.last,
                                        "--separator", ",", "--format", "csv", "--jobs", "3"} +
                            c.cliArguments);
    if (!cli)
        GTEST_SKIP() << "smo-cli is not at hand";
    EXPECT_EQ(saved, *cli);
}

const CsvCase kCsvCases[] = {
    {"RandomService", Parameters("3", "30", "0,5 ", "0,5 "), "30", "1", "6",
     {"--time", "30", "--arrival-rate", "0,5 ", "--service-rate", "0,5 "}},
    {"FixedServiceTime", Parameters("2", "50", "1,5 ", "0,75", true), "12", "2", "4",
     {"--time", "50", "--arrival-rate", "1,5 ", "--service-time", "0,75"}},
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
    boxes.fileAnswers = {csv, png};
    form->SaveCsv();
    form->SaveChart();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_TRUE(boxes.shown[0].text.startsWith("Не удалось записать файл «" + csv + "»: "))
        << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(boxes.shown[1].text.startsWith("Не удалось записать файл «" + png + "»: "));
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
    form->SaveCsv();
    form->SaveChart();
    EXPECT_EQ(boxes.asked.size(), 2u);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(QDir(workDir_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
              QStringList{"Lambda.txt"});
}

TEST_F(AnalysisWindow, CsvBeforeAnyCountHasFinishedIsRefused)
{
    Start();
    Open(Parameters("1", "30", "0,5 ", "0,5 "));
    form->SaveCsv();
    EXPECT_TRUE(boxes.asked.empty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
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
    auto* theory = qobject_cast<QLineSeries*>(chart->series().value(0));
    ASSERT_NE(theory, nullptr);
    ASSERT_TRUE(RunToEnd());

    EXPECT_EQ(theory->name(), "Теория (формула Эрланга)");
    EXPECT_TRUE(theory->pointsVisible());
    ASSERT_EQ(theory->count(), 5);
    EXPECT_EQ(theory->at(0), QPointF(1, 0.5));
    EXPECT_DOUBLE_EQ(theory->at(2).y(), 1.0 / 16);

    QScatterSeries* simulation = nullptr;
    int bars = 0;
    QLineSeries* current = nullptr;
    for (QAbstractSeries* series : chart->series()) {
        if (auto* scatter = qobject_cast<QScatterSeries*>(series))
            simulation = scatter;
        else if (series->name().startsWith("N = "))
            current = qobject_cast<QLineSeries*>(series);
        else if (series != theory)
            ++bars;
    }
    ASSERT_NE(simulation, nullptr);
    ASSERT_EQ(simulation->count(), 5);
    for (int i = 0; i < 5; ++i) {
        const ReplicationSummary& summary = form->Summaries()[static_cast<std::size_t>(i)];
        EXPECT_EQ(simulation->at(i),
                  QPointF(summary.channels, *summary.refusalProbability.estimate));
    }
    EXPECT_EQ(bars, 5);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->name(), "N = 3 (окно параметров)");
    EXPECT_TRUE(current->isVisible());
    EXPECT_EQ(current->at(0).x(), 3);

    const auto axes = chart->axes();
    QStringList titles;
    for (QAbstractAxis* axis : axes)
        titles << axis->titleText();
    EXPECT_EQ(titles, (QStringList{"Число каналов", "Вероятность отказа"}));
    auto* probability = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    ASSERT_NE(probability, nullptr);
    EXPECT_EQ(probability->min(), 0);
    EXPECT_GE(probability->max(), 0.5);
    // The legend names the formula, the simulation and N, not the bars one by one (once laid
    // out: all its markers are hidden until then).
    const QList<QLegendMarker*> theoryMarkers = chart->legend()->markers(theory);
    ASSERT_EQ(theoryMarkers.size(), 1);
    EXPECT_TRUE(WaitUntil([&] { return theoryMarkers[0]->isVisible(); }, 5000));
    int hiddenMarkers = 0;
    for (QLegendMarker* marker : chart->legend()->markers())
        hiddenMarkers += !marker->isVisible();
    EXPECT_EQ(chart->legend()->markers().size(), 3 + 5);
    EXPECT_EQ(hiddenMarkers, 5);
}

TEST_F(AnalysisWindow, ChartPictureIsSavedAsPng)
{
    Start();
    Open(Parameters("3", "30", "0,5 ", "0,5 "));
    SetJob("10", "1", "4");
    ASSERT_TRUE(RunToEnd());
    const QString path = QDir(workDir_.path()).filePath("chart.png");
    boxes.fileAnswers.push_back(path);
    form->SaveChart();
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].caption, "Сохранить рисунок");
    EXPECT_EQ(boxes.asked[0].filter, "Рисунки PNG (*.png)");
    QImage picture;
    ASSERT_TRUE(picture.load(path, "PNG"));
    EXPECT_EQ(picture.size(), form->Chart->size());
}

TEST_F(AnalysisWindow, ContextMenusOfferTheirItems)
{
    Start();
    Open(Parameters("1", "30", "0,5 ", "0,5 "));
    QStringList table;
    for (QAction* action : form->Table->actions())
        table << action->text();
    EXPECT_EQ(table, (QStringList{"Копировать", "Сохранить как CSV..."}));
    EXPECT_EQ(form->Table->contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList chart;
    for (QAction* action : form->Chart->actions())
        chart << action->text();
    EXPECT_EQ(chart, QStringList{"Сохранить рисунок..."});
    EXPECT_EQ(form->Chart->contextMenuPolicy(), Qt::ActionsContextMenu);
}

}  // namespace
