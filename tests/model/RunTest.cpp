// The run of the model: every cell text of seeded runs, the stop row, the channel choice,
// numbers given by hand, abandoning, rows cut by an error, the separator of each draw, the
// floating-point traps and the request limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Errors.h"
#include "NumberText.h"
#include "Run.h"
#include "RunEnding.h"

namespace {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

constexpr const char* kFree = "свободно";
constexpr const char* kBusy = "занято";
constexpr const char* kStop = " СТОП ";

// Plays the results window, the manual dialog and the logarithm's message box at once, and
// keeps one log of everything the run asks of them, in order.
class Harness : public RunFrame, public NumberSource, public ReportSink {
public:
    // The texts handed over by OK, one per number; nullopt (or the end of the list) is the
    // user closing the dialog.
    std::vector<std::optional<std::string>> typed;
    std::int64_t seed = 0;
    std::function<void()> onDraw;    // runs inside every wait for a number
    std::function<void()> onReport;  // runs while the logarithm's box is up
    char separator = ',';
    RunRecords table;
    Generator generator;
    std::vector<std::string> log;

    RunEnvironment Environment()
    {
        RunEnvironment environment;
        environment.records = &table;
        environment.frame = this;
        environment.generator = &generator;
        environment.manual = this;
        environment.reports = this;
        environment.decimalSeparator = &separator;
        environment.clock = [this] {
            log.push_back("seed");
            return seed;
        };
        return environment;
    }

    RunOutcome Run(const RunParameters& parameters, std::optional<std::int64_t> limit = {})
    {
        RunEnvironment environment = Environment();
        environment.maxRequests = limit;
        return RunModel(parameters, environment);
    }

    // The run's error message, or "" when it ends without one.
    std::string Failure(const RunParameters& parameters)
    {
        try {
            Run(parameters);
        } catch (const Exception& error) {
            return error.Message();
        }
        return "";
    }

    // The cells of every row in the table's counts.
    Rows Table() const { return Cells(table.RowCount()); }
    Rows Cells(int rows) const
    {
        Rows result;
        for (int row = 0; row < rows; ++row)
            result.push_back(RowCells(row));
        return result;
    }
    Row RowCells(int row) const
    {
        Row cells;
        for (int column = 0; column < table.ColumnCount(); ++column)
            cells.emplace_back(Cell(column, row));
        return cells;
    }
    std::string Cell(int column, int row) const
    {
        CellBuffer buffer;
        return std::string(table.Cell(column, row, buffer));
    }

    void EchoChannelCount(const std::string& text) override { log.push_back("NOC " + text); }
    void EchoTotalTime(const std::string& text) override { log.push_back("FTOS " + text); }
    void PrepareTable(int channelCount, bool randomService) override
    {
        log.push_back("prepare " + std::to_string(channelCount) +
                      (randomService ? " random" : " fixed") + " rows " +
                      std::to_string(table.RowCount()) + " columns " +
                      std::to_string(table.ColumnCount()));
    }
    void FinishRun(int served, int refused) override
    {
        log.push_back("finish " + std::to_string(served) + " " + std::to_string(refused));
    }
    void BeginRun() override { log.push_back("begin"); }
    GivenNumber Draw(bool showDialog) override
    {
        log.push_back(showDialog ? "show" : "wait");
        if (onDraw)
            onDraw();
        if (next_ >= typed.size() || !typed[next_])
            return std::nullopt;
        return StrToFloat(*typed[next_++], separator);
    }
    void Report(const std::string& text) override
    {
        log.push_back(text);
        if (onReport)
            onReport();
    }

private:
    std::size_t next_ = 0;
};

RunParameters RandomService(std::string channels, std::string time, std::string lambda,
                            std::string mu)
{
    RunParameters parameters;
    parameters.numberOfChannel = std::move(channels);
    parameters.totalTimeOfService = std::move(time);
    parameters.lambdaOfComing = std::move(lambda);
    parameters.lambdaOfServicing = std::move(mu);
    parameters.timeOfServicingEachDemand = "not read";
    return parameters;
}

RunParameters FixedService(std::string channels, std::string time, std::string lambda,
                           std::string serviceTime)
{
    RunParameters parameters;
    parameters.numberOfChannel = std::move(channels);
    parameters.totalTimeOfService = std::move(time);
    parameters.lambdaOfComing = std::move(lambda);
    parameters.timeOfServicingEachDemand = std::move(serviceTime);
    parameters.lambdaOfServicing = "not read";
    parameters.ted = true;
    return parameters;
}

RunParameters ByHand(RunParameters parameters)
{
    parameters.manualRndNumbers = true;
    return parameters;
}

// Generated numbers, seed 0: 0,0346 0,4878 0,0440 0,2396 0,4774 ...

TEST(RunTest, RandomServiceTwoChannels)
{
    Harness harness;
    const RunOutcome outcome = harness.Run(RandomService("2", "3", "0,5 ", "0,5 "));
    EXPECT_EQ(outcome.end, RunEnd::Stop);
    EXPECT_EQ(outcome.served, 2);
    EXPECT_EQ(outcome.refused, 0);
    const Rows expected = {
        {"1", "", "", "", "0", "0,0346", "3,3639", "6,7278", "6,7278", "", "", ""},
        {"2", "0,4878", "0,7178", "1,4357", "1,4357", "0,0440", "3,1236", "6,2471", kBusy, "7,6828",
         "1", "#"},
        {"3", "0,2396", "1,4288", "2,8576", "4,2933", "0,4774", "0,7394", "1,4788", kStop, "", "",
         ""},
    };
    EXPECT_EQ(harness.Table(), expected);
    EXPECT_EQ(harness.log,
              (std::vector<std::string>{"NOC 2", "FTOS 3", "seed",
                                        "prepare 2 random rows 1 columns 12", "finish 2 0"}));
}

TEST(RunTest, FixedServiceOneChannel)
{
    Harness harness;
    const RunOutcome outcome = harness.Run(FixedService("1", "4", "1", "1,5 "));
    EXPECT_EQ(outcome.served, 2);
    EXPECT_EQ(outcome.refused, 0);
    const Rows expected = {
        {"1", "", "", "", "0", "1,5000", "", ""},
        {"2", "0,0346", "3,3639", "3,3639", "3,3639", "4,8639", "1", "#"},
        {"3", "0,4878", "0,7178", "0,7178", "4,0818", kStop, "", ""},
    };
    EXPECT_EQ(harness.Table(), expected);
    EXPECT_EQ(harness.log,
              (std::vector<std::string>{"NOC 1", "FTOS 4", "seed",
                                        "prepare 1 fixed rows 1 columns 8", "finish 2 0"}));
}

TEST(RunTest, ThreeChannelsLowestFreeChannelAndRefusals)
{
    Harness harness;
    const RunOutcome outcome = harness.Run(RandomService("3", "5", "2", "0,5 "));
    EXPECT_EQ(outcome.end, RunEnd::Stop);
    EXPECT_EQ(outcome.served, 5);
    EXPECT_EQ(outcome.refused, 9);
    const Rows rows = harness.Table();
    ASSERT_EQ(rows.size(), 15u);
    // Channel 1 busy, channel 2 takes it, channel 3 stays free.
    EXPECT_EQ(rows[1], (Row{"2", "0,4878", "0,7178", "0,3589", "0,3589", "0,0440", "3,1236",
                            "6,2471", kBusy, "6,6061", kFree, "1", "#"}));
    EXPECT_EQ(rows[2], (Row{"3", "0,2396", "1,4288", "0,7144", "1,0733", "0,4774", "0,7394",
                            "1,4788", kBusy, kBusy, "2,5521", "1", "#"}));
    // Every channel busy: refused, the service draw still made.
    EXPECT_EQ(rows[3], (Row{"4", "0,6358", "0,4529", "0,2264", "1,2998", "0,2132", "1,5455",
                            "3,0910", kBusy, kBusy, kBusy, "#", "1"}));
    // Channel 3 free again once its end time lies before the arrival.
    EXPECT_EQ(rows[10], (Row{"11", "0,4721", "0,7506", "0,3753", "2,8877", "0,5887", "0,5298",
                             "1,0597", kBusy, kBusy, "3,9474", "1", "#"}));
    EXPECT_EQ(rows[14], (Row{"15", "0,5321", "0,6309", "0,3155", "5,2113", "0,0817", "2,5047",
                             "5,0094", kStop, "", "", "", ""}));
    int marks = 0;
    for (std::size_t row = 1; row + 1 < rows.size(); ++row)
        marks += (rows[row][11] == "1") + (rows[row][12] == "1");
    EXPECT_EQ(marks, outcome.served + outcome.refused - 1);
}

// The stop row shows " СТОП " and nothing after it, also where an earlier run into the same
// records had texts; nothing is shown beyond the table's columns.
TEST(RunTest, StopRowShowsNothingAfterTheStopWord)
{
    struct Case {
        const char* channels;
        const char* time;
        Row stopRow;
    };
    const Case cases[] = {
        {"1", "4", {"3", "0,4878", "0,7178", "0,7178", "4,0818", kStop, "", ""}},
        {"5", "1", {"2", "0,0346", "3,3639", "3,3639", "3,3639", kStop, "", "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        Harness harness;
        harness.Run(RandomService("5", "30", "5", "1"));  // rows with texts in every column
        harness.Run(FixedService(c.channels, c.time, "1", "1,5 "));
        const int stop = harness.table.RowCount() - 1;
        EXPECT_EQ(harness.RowCells(stop), c.stopRow) << c.channels;
        EXPECT_EQ(harness.Cell(harness.table.ColumnCount(), stop), "") << c.channels;
        EXPECT_EQ(harness.Cell(0, stop + 1), "") << c.channels;  // nothing of the earlier run
    }
}

TEST(RunTest, SecondRequestAfterTheTotalTimeGivesTwoRows)
{
    Harness harness;
    const RunOutcome outcome = harness.Run(FixedService("5", "1", "1", "0,5 "));
    EXPECT_EQ(outcome.served, 1);
    EXPECT_EQ(outcome.refused, 0);
    EXPECT_EQ(harness.Table(),
              (Rows{{"1", "", "", "", "0", "0,5000", "", "", "", "", "", ""},
                    {"2", "0,0346", "3,3639", "3,3639", "3,3639", kStop, "", "", "", "", "", ""}}));
}

// ln 2 as the nearest double: with λ = 1 and ri = 0,5 the gap is exactly this value.
constexpr const char* kLn2 = "0,6931471805599453";

TEST(RunTest, ExactTimesAtTheEdges)
{
    struct Case {
        const char* name;
        RunParameters parameters;
        std::vector<std::optional<std::string>> typed;
        Row secondRow;
        int served;
        int refused;
    };
    const Case cases[] = {
        {"an arrival equal to T does not stop the run",
         ByHand(FixedService("1", kLn2, "1", "0,1 ")),
         {"0,5", "0,5"},
         {"2", "0,5000", "0,6931", "0,6931", "0,6931", "0,7931", "1", "#"},
         2,
         0},
        {"a channel that ends at the arrival is busy",
         ByHand(FixedService("1", "30", "1", kLn2)),
         {"0,5"},
         {"2", "0,5000", "0,6931", "0,6931", "0,6931", kBusy, "#", "1"},
         1,
         1},
        {"a typed 1 makes request 2 arrive at 0, when even unused channels are busy",
         ByHand(FixedService("3", "30", "1", "0,5 ")),
         {"1"},
         {"2", "1,0000", "0,0000", "0,0000", "0,0000", kBusy, kBusy, kBusy, "#", "1"},
         1,
         1},
        {"a number above 1 gives a negative gap and an arrival before 0",
         ByHand(FixedService("2", "30", "0,5 ", "0,5 ")),
         {"2"},
         {"2", "2,0000", "-0,6931", "-1,3863", "-1,3863", kBusy, kBusy, "#", "1"},
         1,
         1},
    };
    for (const auto& c : cases) {
        Harness harness;
        harness.typed = c.typed;
        const RunOutcome outcome = harness.Run(c.parameters);
        ASSERT_GE(harness.table.RowCount(), 2) << c.name;
        EXPECT_EQ(harness.RowCells(1), c.secondRow) << c.name;
        EXPECT_EQ(outcome.served, c.served) << c.name;
        EXPECT_EQ(outcome.refused, c.refused) << c.name;
    }
}

TEST(RunTest, ManualDialogShownBeforeTheFirstNumberAndEveryArrivalNumber)
{
    struct Case {
        const char* name;
        RunParameters parameters;
        std::vector<std::optional<std::string>> typed;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"random service: one number for request 1, two for every later one",
         ByHand(RandomService("1", "1", "1", "1")),
         {"0,5", "0,9", "0,5", "0,1", "0,5"},
         {"NOC 1", "FTOS 1", "begin", "seed", "prepare 1 random rows 1 columns 11", "show", "show",
          "wait", "show", "wait", "finish 1 1"}},
        {"fixed service: no number for request 1",
         ByHand(FixedService("1", "1", "1", "0,5 ")),
         {"0,9", "0,1"},
         {"NOC 1", "FTOS 1", "begin", "seed", "prepare 1 fixed rows 1 columns 8", "show", "show",
          "finish 1 1"}},
    };
    for (const auto& c : cases) {
        Harness harness;
        harness.typed = c.typed;
        const RunOutcome outcome = harness.Run(c.parameters);
        EXPECT_EQ(outcome.end, RunEnd::Stop) << c.name;
        EXPECT_EQ(harness.log, c.log) << c.name;
    }
}

TEST(RunTest, AbandoningLeavesTheRowsOfFinishedRequests)
{
    struct Case {
        const char* name;
        RunParameters parameters;
        std::vector<std::optional<std::string>> typed;
        Rows table;       // the rows in the counts
        Row leftOutside;  // the row of the abandoned request, outside the counts
        int served;
        int refused;
    };
    const Case cases[] = {
        {"at the first wait",
         ByHand(RandomService("1", "30", "1", "1")),
         {},
         {{"1", "", "", "", "0", "", "", "", "", "", ""}},
         {"", "", "", "", "", "", "", "", "", "", ""},
         0,
         0},
        {"at an arrival draw",
         ByHand(FixedService("1", "30", "1", "0,5 ")),
         {"0,5", std::nullopt},
         {{"1", "", "", "", "0", "0,5000", "", ""},
          {"2", "0,5000", "0,6931", "0,6931", "0,6931", "1,1931", "1", "#"}},
         {"3", "", "", "", "", "", "", ""},
         2,
         0},
        {"at a service draw",
         ByHand(RandomService("1", "30", "1", "1")),
         {"0,5", "0,5"},
         {{"1", "", "", "", "0", "0,5000", "0,6931", "0,6931", "0,6931", "", ""}},
         {"2", "0,5000", "0,6931", "0,6931", "0,6931", "", "", "", "", "", ""},
         1,
         0},
    };
    for (const auto& c : cases) {
        Harness harness;
        harness.typed = c.typed;
        const RunOutcome outcome = harness.Run(c.parameters);
        EXPECT_EQ(outcome.end, RunEnd::Abandoned) << c.name;
        EXPECT_EQ(outcome.served, c.served) << c.name;
        EXPECT_EQ(outcome.refused, c.refused) << c.name;
        EXPECT_EQ(harness.Table(), c.table) << c.name;
        EXPECT_EQ(harness.RowCells(static_cast<int>(c.table.size())), c.leftOutside) << c.name;
        EXPECT_EQ(harness.log.back(),
                  "finish " + std::to_string(c.served) + " " + std::to_string(c.refused))
            << c.name;
    }
}

// Zero and negative numbers: the logarithm's reports, the INF and NAN texts, and the invalid
// operation where a not-a-number time is compared.
TEST(RunTest, ZeroAndNegativeNumbers)
{
    struct Case {
        const char* name;
        RunParameters parameters;
        std::vector<std::optional<std::string>> typed;
        std::string error;
        Rows rows;  // every row written, in the counts or not
        int rowCount;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"zero in an arrival draw makes that request the stop row",
         ByHand(FixedService("1", "30", "1", "0,5 ")),
         {"0"},
         "",
         {{"1", "", "", "", "0", "0,5000", "", ""},
          {"2", "0,0000", "INF", "INF", "INF", kStop, "", ""}},
         2,
         {"log: SING error"}},
        {"zero in a service draw keeps the channel busy to the end",
         ByHand(RandomService("1", "30", "1", "1")),
         {"0", "0,5", "0,5"},
         "",
         {{"1", "", "", "", "0", "0,0000", "INF", "INF", "INF", "", ""},
          {"2", "0,5000", "0,6931", "0,6931", "0,6931", "0,5000", "0,6931", "0,6931", kBusy, "#",
           "1"},
          {"3", "", "", "", "", "", "", "", "", "", ""}},
         2,
         {"log: SING error"}},
        {"negative in an arrival draw fails at the channel test, after the service draw",
         ByHand(RandomService("2", "30", "1", "1")),
         {"0,5", "-0,5", "0,5"},
         "Invalid floating point operation",
         {{"1", "", "", "", "0", "0,5000", "0,6931", "0,6931", "0,6931", "", "", ""},
          {"2", "-0,5000", "NAN", "NAN", "NAN", "0,5000", "0,6931", "0,6931", "", "", "", ""}},
         1,
         {"log: DOMAIN error"}},
        {"negative service number of a served request: NAN end time, then the next test fails",
         ByHand(RandomService("1", "30", "1", "1")),
         {"-1", "0,5", "0,5"},
         "Invalid floating point operation",
         {{"1", "", "", "", "0", "-1,0000", "NAN", "NAN", "NAN", "", ""},
          {"2", "0,5000", "0,6931", "0,6931", "0,6931", "0,5000", "0,6931", "0,6931", "", "", ""}},
         1,
         {"log: DOMAIN error"}},
        {"negative service number of a refused request is dropped",
         ByHand(RandomService("1", "1", "1", "1")),
         {"0,9", "0,9", "-1", "0,1", "0,5"},
         "",
         {{"1", "", "", "", "0", "0,9000", "0,1054", "0,1054", "0,1054", "", ""},
          {"2", "0,9000", "0,1054", "0,1054", "0,1054", "-1,0000", "NAN", "NAN", kBusy, "#", "1"},
          {"3", "0,1000", "2,3026", "2,3026", "2,4079", "0,5000", "0,6931", "0,6931", kStop, "",
           ""}},
         3,
         {"log: DOMAIN error"}},
    };
    for (const auto& c : cases) {
        Harness harness;
        harness.typed = c.typed;
        EXPECT_EQ(harness.Failure(c.parameters), c.error) << c.name;
        EXPECT_EQ(harness.Cells(static_cast<int>(c.rows.size())), c.rows) << c.name;
        EXPECT_EQ(harness.table.RowCount(), c.rowCount) << c.name;
        std::vector<std::string> reports;
        for (const auto& entry : harness.log)
            if (entry.rfind("log:", 0) == 0)
                reports.push_back(entry);
        EXPECT_EQ(reports, c.reports) << c.name;
        // A failed run skips its end steps.
        EXPECT_EQ(harness.log.back().rfind("finish", 0) == 0, c.error.empty()) << c.name;
    }
}

TEST(RunTest, FloatingPointTraps)
{
    struct Case {
        const char* name;
        RunParameters parameters;
        std::vector<std::optional<std::string>> typed;
        std::string error;
        Row lastRow;  // the row being worked out when the run failed
    };
    const Case cases[] = {
        {"an arrival rate of 0",
         FixedService("1", "30", "0", "0,5 "),
         {},
         "Floating point division by zero",
         {"2", "0,0346", "3,3639", "", "", "", "", ""}},
        {"an arrival rate too small for a double becomes 0",
         FixedService("1", "30", "1e-400", "0,5 "),
         {},
         "Floating point division by zero",
         {"2", "0,0346", "3,3639", "", "", "", "", ""}},
        {"the reciprocal of a denormal rate overflows",
         FixedService("1", "30", "1e-310", "0,5 "),
         {},
         "Floating point overflow",
         {"2", "0,0346", "3,3639", "", "", "", "", ""}},
        {"a service rate of 0, at the first draw",
         RandomService("1", "30", "1", "0"),
         {},
         "Floating point division by zero",
         {"1", "", "", "", "0", "0,0346", "3,3639", "", "", "", ""}},
        {"a finite gap too large for a double",
         ByHand(FixedService("1", "30", "1e-308", "0,5 ")),
         {"0,1"},
         "Floating point overflow",
         {"2", "0,1000", "2,3026", "", "", "", "", ""}},
        {"an infinite service time after an arrival at minus infinity",
         ByHand(RandomService("1", "30", "-1", "1")),
         {"0,5", "0", "0"},
         "Invalid floating point operation",
         {"2", "0,0000", "INF", "-INF", "-INF", "0,0000", "INF", "INF", "", "", ""}},
    };
    for (const auto& c : cases) {
        Harness harness;
        harness.typed = c.typed;
        RunParameters parameters = c.parameters;
        EXPECT_EQ(harness.Failure(parameters), c.error) << c.name;
        const int lastRow = c.lastRow[0] == "1" ? 0 : 1;
        EXPECT_EQ(harness.RowCells(lastRow), c.lastRow) << c.name;
        EXPECT_EQ(harness.table.RowCount(), 1) << c.name;
        EXPECT_NE(harness.log.back().rfind("finish", 0), 0u) << c.name;
    }
}

TEST(RunTest, TrapsCarryTheirKind)
{
    Harness harness;
    EXPECT_THROW(harness.Run(FixedService("1", "30", "0", "0,5 ")), EZeroDivide);
    EXPECT_THROW(harness.Run(FixedService("1", "30", "1e-310", "0,5 ")), EOverflow);
    harness.typed = {"0,5", "-0,5", "0,5"};
    EXPECT_THROW(harness.Run(ByHand(RandomService("2", "30", "1", "1"))), EInvalidOp);
}

TEST(RunTest, ParametersThatDoNotConvertStopTheRunWhereTheyAreRead)
{
    struct Case {
        const char* name;
        RunParameters parameters;
        std::string error;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"channels", FixedService("abc", "30", "1", "1"), "'abc' is not a valid integer value", {}},
        {"channels with a trailing blank",
         FixedService("1 ", "30", "1", "1"),
         "'1 ' is not a valid integer value",
         {}},
        {"total time",
         FixedService("2", "x", "1", "1"),
         "'x' is not a valid floating point value",
         {"NOC 2"}},
        {"arrival rate",
         FixedService("2", " 30", "0.5", "1"),
         "'0.5' is not a valid floating point value",
         {"NOC 2", "FTOS 30"}},
        {"service rate",
         RandomService("2", "30", "1", "   "),
         "'   ' is not a valid floating point value",
         {"NOC 2", "FTOS 30"}},
        {"fixed service time too large",
         FixedService("2", "30", "1", "1e400"),
         "Floating point overflow",
         {"NOC 2", "FTOS 30"}},
    };
    for (const auto& c : cases) {
        Harness harness;
        harness.Run(FixedService("2", "3", "1", "1"));  // an earlier run's table
        const Rows earlier = harness.Table();
        harness.log.clear();
        EXPECT_EQ(harness.Failure(c.parameters), c.error) << c.name;
        EXPECT_EQ(harness.log, c.log) << c.name;
        // The error comes before the table is prepared: the earlier run's table stays.
        EXPECT_EQ(harness.table.ColumnCount(), 9) << c.name;
        EXPECT_EQ(harness.Table(), earlier) << c.name;
    }
    // The service field of the mode not chosen is not read ("not read" would not convert), and
    // the separator alone is the number 0.
    Harness harness;
    EXPECT_EQ(harness.Failure(RandomService("1", "1", "1", "1")), "");
    EXPECT_EQ(harness.Failure(FixedService("1", "1", "1", " ,  ")), "");
}

TEST(RunTest, ChannelCountOutsideTheRoomOfARunIsRefusedBeforeAnythingElse)
{
    struct Case {
        const char* channels;
        std::string error;
    };
    const Case cases[] = {
        {"101", "Попробуйте ввести число не больше 100 NOC"},
        {"2147483647", "Попробуйте ввести число не больше 100 NOC"},
        {"0", "Попробуйте ввести число больше ноля NOC"},
        {"-5", "Попробуйте ввести число больше ноля NOC"},
        {"x0", "Попробуйте ввести число больше ноля NOC"},
    };
    for (const auto& c : cases) {
        Harness harness;
        EXPECT_EQ(harness.Failure(FixedService(c.channels, "30", "1", "1")), c.error) << c.channels;
        EXPECT_TRUE(harness.log.empty()) << c.channels;
        EXPECT_EQ(harness.table.ColumnCount(), 0) << c.channels;
    }
    Harness harness;
    harness.Run(RandomService("100", "30", "0,5 ", "0,5 "));
    EXPECT_EQ(harness.table.ColumnCount(), 110);
    EXPECT_EQ(harness.Cell(8, 0), "6,7278");
}

TEST(RunTest, RequestLimitEndsAfterTheRequestIsWorkedOut)
{
    struct Case {
        std::int64_t limit;
        RunEnd end;
        int rows;
        int served;
        int refused;
    };
    const Case cases[] = {
        {1, RunEnd::Limit, 1, 1, 0},    {2, RunEnd::Limit, 2, 2, 0},  {4, RunEnd::Limit, 4, 3, 1},
        {14, RunEnd::Limit, 14, 5, 9},  {15, RunEnd::Stop, 15, 5, 9},  // request 15 is the stop row
        {1000, RunEnd::Stop, 15, 5, 9},
    };
    for (const auto& c : cases) {
        Harness harness;
        const RunOutcome outcome = harness.Run(RandomService("3", "5", "2", "0,5 "), c.limit);
        EXPECT_EQ(outcome.end, c.end) << c.limit;
        EXPECT_EQ(harness.table.RowCount(), c.rows) << c.limit;
        EXPECT_EQ(outcome.served, c.served) << c.limit;
        EXPECT_EQ(outcome.refused, c.refused) << c.limit;
        EXPECT_EQ(harness.log.back(),
                  "finish " + std::to_string(c.served) + " " + std::to_string(c.refused));
        EXPECT_EQ(harness.Cell(0, c.rows), "") << c.limit;  // no request begun after it
    }
}

// How and when a run ended, from its records: a gap of e^-0,5 = 0,6931 before every request
// given by hand, so request k arrives at (k - 1) * 0,6931.
TEST(RunTest, TheEndingTellsHowAndWhenTheRunEnded)
{
    const RunParameters fixed = ByHand(FixedService("1", "30", "1", "0,5 "));
    const RunParameters random = ByHand(RandomService("1", "30", "1", "1"));
    const RunParameters shortRun = ByHand(FixedService("1", "1", "1", "0,5 "));
    struct Case {
        const char* name;
        RunParameters parameters;
        std::vector<std::optional<std::string>> typed;
        std::optional<std::int64_t> limit;
        EndKind kind;
        double time;
        int request;
        const char* text;
    };
    const Case cases[] = {
        {"at the total time",
         shortRun,
         {"0,5", "0,5"},
         {},
         EndKind::AtTotalTime,
         1,
         3,
         "Конец прогона: по времени T = 1, заявка 3 поступила позже"},
        {"cut by a zero arrival draw",
         fixed,
         {"0,5", "0"},
         {},
         EndKind::CutByZeroDraw,
         0.6931471805599453,
         3,
         "Конец прогона: оборван числом 0 у заявки 3 при t = 0,6931"},
        {"cut at the second request",
         fixed,
         {"0"},
         {},
         EndKind::CutByZeroDraw,
         0,
         2,
         "Конец прогона: оборван числом 0 у заявки 2 при t = 0,0000"},
        {"broken off",
         fixed,
         {"0,5", std::nullopt},
         {},
         EndKind::BrokenOff,
         0.6931471805599453,
         3,
         "Конец прогона: прерван у заявки 3 при t = 0,6931 (ввод чисел закрыт)"},
        {"broken off at request 1",
         random,
         {},
         {},
         EndKind::BrokenOff,
         0,
         1,
         "Конец прогона: прерван у заявки 1 при t = 0,0000 (ввод чисел закрыт)"},
        {"limited",
         fixed,
         {"0,5", "0,5", "0,5"},
         2,
         EndKind::Limited,
         0.6931471805599453,
         2,
         "Конец прогона: ограничен заявкой 2 при t = 0,6931"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness harness;
        harness.typed = c.typed;
        const RunOutcome outcome = harness.Run(c.parameters, c.limit);
        const double totalTime = StrToFloat(c.parameters.totalTimeOfService, ',');
        const RunEnding ending = DescribeRunEnd(harness.table, outcome.end, totalTime);
        EXPECT_EQ(ending.kind, c.kind);
        EXPECT_DOUBLE_EQ(ending.time, c.time);
        EXPECT_EQ(ending.request, c.request);
        EXPECT_EQ(RunEndingText(ending, totalTime, ','), c.text);
    }
}

TEST(RunTest, SeparatorIsReadAtEveryConversion)
{
    Harness harness;
    harness.typed = {"0,5", "0.5", "0.9"};
    int waits = 0;
    harness.onDraw = [&] {
        if (++waits == 2)
            harness.separator = '.';  // the regional settings change while the run waits
    };
    harness.Run(ByHand(FixedService("1", "30", "1", "0,5 ")));
    EXPECT_EQ(harness.RowCells(1),
              (Row{"2", "0,5000", "0,6931", "0,6931", "0,6931", "1,1931", "1", "#"}));
    EXPECT_EQ(harness.RowCells(2),
              (Row{"3", "0.5000", "0.6931", "0.6931", "1.3863", "1.8863", "1", "#"}));
}

// A number given by hand gives the same texts at every meeting, in each kind of draw with that
// kind's rate; a zero or a negative number is reported at every meeting.
TEST(RunTest, NumbersByHandThatComeAgainGetTheSameTextsAndReports)
{
    const Rows expected = {
        {"1", "", "", "", "0", "0,5000", "0,6931", "0,3466", "0,3466", "", ""},
        {"2", "0,5000", "0,6931", "0,6931", "0,6931", "0,0000", "INF", "INF", "INF", "1", "#"},
        {"3", "0,5000", "0,6931", "0,6931", "1,3863", "-0,5000", "NAN", "NAN", kBusy, "#", "1"},
        {"4", "0,2500", "1,3863", "1,3863", "2,7726", "-0,5000", "NAN", "NAN", kBusy, "#", "1"},
        {"5", "0,2500", "1,3863", "1,3863", "4,1589", "0,2500", "1,3863", "0,6931", kBusy, "#",
         "1"},
        {"6", "0,0000", "INF", "INF", "INF", "0,0000", "INF", "INF", kStop, "", ""},
    };
    const std::vector<std::string> expectedReports = {"log: SING error", "log: DOMAIN error",
                                                      "log: DOMAIN error", "log: SING error",
                                                      "log: SING error"};
    Harness harness;
    harness.typed = {"0,5", "0,5", "0", "0,5", "-0,5", "0,25", "-0,5", "0,25", "0,25", "0", "0"};
    harness.Run(ByHand(RandomService("1", "30", "1", "2")));
    EXPECT_EQ(harness.Table(), expected);
    std::vector<std::string> reports;
    for (const auto& entry : harness.log)
        if (entry.rfind("log:", 0) == 0)
            reports.push_back(entry);
    EXPECT_EQ(reports, expectedReports);
    // Another rate, the same numbers: the scaled values are not those of the earlier rate.
    Harness next;
    next.typed = {"0,5", "0,5", "0,5"};
    next.Run(ByHand(RandomService("1", "30", "2", "4")));
    EXPECT_EQ(next.RowCells(0),
              (Row{"1", "", "", "", "0", "0,5000", "0,6931", "0,1733", "0,1733", "", ""}));
    EXPECT_EQ(next.RowCells(1), (Row{"2", "0,5000", "0,6931", "0,3466", "0,3466", "0,5000",
                                     "0,6931", "0,1733", "0,5199", "1", "#"}));
}

// Every number with four decimals, typed or generated (r / 10000 and r * 0.0001 are not always
// the same double): the record holds for each the very -Ln(ri) that MinusLn gives it.
TEST(RunTest, EveryFourDecimalNumberGetsItsOwnLogarithm)
{
    Harness harness;
    for (int r = 1; r < 10000; ++r) {
        char typed[16];
        std::snprintf(typed, sizeof typed, "0,%04d", r);
        char generated[40];  // the generator's double, every digit of it
        std::snprintf(generated, sizeof generated, "%.17g", r * 0.0001);
        std::string generatedText(generated);
        std::replace(generatedText.begin(), generatedText.end(), '.', ',');
        harness.typed.push_back(std::string(typed));
        harness.typed.push_back(generatedText);
    }
    harness.Run(ByHand(RandomService("2", "1000000000", "1", "3")));
    int checked = 0;
    for (int row = 0; row < harness.table.RecordCount(); ++row) {
        for (const DrawRecord& draw : harness.table.Find(row)->draws) {
            if (draw.ri == 0)
                continue;  // a draw the request did not make
            ASSERT_EQ(std::bit_cast<std::uint64_t>(draw.minusLn),
                      std::bit_cast<std::uint64_t>(MinusLn(draw.ri, harness)))
                << std::hexfloat << draw.ri;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 2 * 9999);
}

// More distinct numbers than are kept at once: the kept ones are dropped and worked out again,
// and every meeting still gives the texts of the number itself.
TEST(RunTest, ManyDistinctNumbersByHandKeepTheirTexts)
{
    constexpr int kDistinct = 40000;
    Harness harness;
    std::vector<std::optional<std::string>> pass;
    for (int k = 0; k < kDistinct; ++k) {
        const int numerator = 1 + (k * 7919) % kDistinct;  // every one once, scattered
        char text[32];
        std::snprintf(text, sizeof text, "0,%06d", numerator * 24);
        pass.push_back(std::string(text));
    }
    harness.typed = pass;
    harness.typed.push_back(pass[0]);  // request 1's service number, then the pass again
    harness.typed.insert(harness.typed.end(), pass.begin() + 1, pass.end());
    const int rowsPerPass = kDistinct / 2;
    harness.Run(ByHand(RandomService("2", "1000000000", "1", "3")), 2 * rowsPerPass);
    ASSERT_EQ(harness.table.RowCount(), 2 * rowsPerPass);
    constexpr int kDrawColumns[] = {1, 2, 3, 5, 6, 7};
    for (int row = 1; row < rowsPerPass; ++row) {
        const Row first = harness.RowCells(row);
        const Row again = harness.RowCells(row + rowsPerPass);
        for (const int column : kDrawColumns)
            ASSERT_EQ(first[column], again[column]) << "row " << row << " column " << column;
        const std::string& arrivalNumber = *pass[static_cast<std::size_t>(2 * row - 1)];
        ASSERT_EQ(first[1], FormatFloat(StrToFloat(arrivalNumber, ','), ',')) << row;
    }
    // Two numbers one step of a double apart, on either side of where the fourth decimal turns.
    Harness near;
    const std::string below = "4,9999999999999996e-05";
    const std::string above = "5,0000000000000002e-05";
    near.typed = {below, below, above, below, above, above};
    near.Run(ByHand(RandomService("1", "1000000000", "1", "3")), 3);
    EXPECT_EQ(near.RowCells(0)[5], "0,0000");
    EXPECT_EQ(near.RowCells(1)[1], "0,0000");
    EXPECT_EQ(near.RowCells(1)[5], "0,0001");
    EXPECT_EQ(near.RowCells(2)[1], "0,0000");
    EXPECT_EQ(near.RowCells(2)[5], "0,0001");
}

// Generated numbers are drawn without the number source; the texts they get must be exactly
// those of the same numbers handed over one by one, over a run long enough to draw zeros, and
// also when the separator changes while the logarithm's report is shown.
class GeneratorAsSource : public Harness {
public:
    Generator own;
    GivenNumber Draw(bool) override { return own.Next(); }
};

TEST(RunTest, GeneratedRunEqualsTheSameNumbersHandedOver)
{
    for (bool changeSeparator : {false, true}) {
        Harness generated;
        GeneratorAsSource byHand;
        // This seed draws zeros in three service draws before one in an arrival draw ends the
        // run at request 27 014.
        generated.seed = byHand.seed = 1700000002;
        byHand.own.Seed(1700000002);
        for (Harness* harness : {&generated, static_cast<Harness*>(&byHand)})
            if (changeSeparator)
                harness->onReport = [harness] {
                    harness->separator = harness->separator == ',' ? '.' : ',';
                };
        const RunParameters parameters = RandomService("5", "10000", "5", "2");
        const RunOutcome a = generated.Run(parameters);
        const RunOutcome b = byHand.Run(ByHand(parameters));
        EXPECT_EQ(a.served, b.served);
        EXPECT_EQ(a.refused, b.refused);
        ASSERT_EQ(generated.table.RowCount(), byHand.table.RowCount());
        EXPECT_EQ(generated.table.RowCount(), 27014);
        const Rows generatedRows = generated.Table();
        const Rows byHandRows = byHand.Table();
        for (std::size_t row = 0; row < generatedRows.size(); ++row)
            ASSERT_EQ(generatedRows[row], byHandRows[row]) << row;
        int zeros = 0;
        for (const auto& entry : generated.log)
            zeros += entry == "log: SING error";
        EXPECT_EQ(zeros, 4);
        EXPECT_EQ(zeros, static_cast<int>(std::count(byHand.log.begin(), byHand.log.end(),
                                                     std::string("log: SING error"))));
    }
}

// Runs one after another with other rates, modes and separators: nothing of one run shows in
// the next, also not through what generated draws keep of the numbers they met.
TEST(RunTest, EveryRunStartsAfresh)
{
    Harness harness;
    harness.Run(RandomService("3", "5", "2", "0,5 "));
    const Rows first = harness.Table();
    harness.Run(FixedService("1", "4", "1", "1,5 "));
    harness.Run(RandomService("2", "3", "0,5 ", "0,5 "));
    EXPECT_EQ(harness.RowCells(1), (Row{"2", "0,4878", "0,7178", "1,4357", "1,4357", "0,0440",
                                        "3,1236", "6,2471", kBusy, "7,6828", "1", "#"}));
    harness.separator = '.';
    harness.Run(RandomService("2", "3", "0.5", "0.5"));
    EXPECT_EQ(harness.RowCells(1), (Row{"2", "0.4878", "0.7178", "1.4357", "1.4357", "0.0440",
                                        "3.1236", "6.2471", kBusy, "7.6828", "1", "#"}));
    harness.separator = ',';
    harness.Run(RandomService("3", "5", "2", "0,5 "));
    EXPECT_EQ(harness.Table(), first);
}

// Generated draws keep the gaps they met for the latest arrival rate, told apart by a 16-bit
// generation. After the generation has gone all the way round, a gap kept for an earlier rate
// must not come back.
TEST(RunTest, NoGapOfAnEarlierRateComesBackAfterManyRateChanges)
{
    Harness harness;
    auto secondRow = [&](std::int64_t seed, const char* lambda) {
        harness.seed = seed;
        harness.log.clear();
        harness.Run(FixedService("1", "0", lambda, "0,5 "));  // request 2 is the stop row
        return harness.RowCells(1);
    };
    // Seed 0 draws 0,0346 first, seed 1 draws 0,4549: the fillers leave the first one alone.
    EXPECT_EQ(secondRow(0, "1")[3], "3,3639");
    for (int i = 0; i < 65535; ++i)
        secondRow(1, i % 2 ? "4" : "3");
    EXPECT_EQ(secondRow(0, "2")[3], "1,6820");
}

// A row cut by an error shows exactly the cells written before it, outside the row count:
// after the arrival draw, when the service number does not convert; after the whole draw,
// when the service time overflows.
TEST(RunTest, RowCutByAnErrorShowsTheCellsBeforeIt)
{
    struct Case {
        const char* name;
        RunParameters parameters;
        std::vector<std::optional<std::string>> typed;
        std::string error;
        Row cutRow;
    };
    const Case cases[] = {
        {"after the arrival draw",
         ByHand(RandomService("2", "30", "1", "1")),
         {"0,5", "0,5", "abc"},
         "'abc' is not a valid floating point value",
         {"2", "0,5000", "0,6931", "0,6931", "0,6931", "", "", "", "", "", "", ""}},
        {"at request 1's service time: the reciprocal of a denormal rate",
         ByHand(RandomService("2", "30", "1", "1e-310")),
         {"0,5"},
         "Floating point overflow",
         {"1", "", "", "", "0", "0,5000", "0,6931", "", "", "", "", ""}},
        {"after -Ln(ri) of the arrival draw",
         ByHand(FixedService("2", "30", "0", "1")),
         {"0,5"},
         "Floating point division by zero",
         {"2", "0,5000", "0,6931", "", "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        Harness harness;
        harness.typed = c.typed;
        EXPECT_EQ(harness.Failure(c.parameters), c.error) << c.name;
        EXPECT_EQ(harness.table.RowCount(), 1) << c.name;
        const int cut = c.cutRow[0] == "1" ? 0 : 1;
        EXPECT_EQ(harness.table.RecordCount(), cut + 1) << c.name;
        EXPECT_EQ(harness.RowCells(cut), c.cutRow) << c.name;
    }
}

// The separator changes while the run waits for the service number of request 2: the arrival's
// texts keep the separator of their draw, the service draw and the end time take the new one.
TEST(RunTest, SeparatorChangeBetweenTheArrivalAndTheServiceDraw)
{
    Harness harness;
    harness.typed = {"0,5", "0,5", "0.25"};
    int waits = 0;
    harness.onDraw = [&] {
        if (++waits == 3)
            harness.separator = '.';
    };
    const RunOutcome outcome = harness.Run(ByHand(RandomService("2", "30", "1", "1")));
    EXPECT_EQ(outcome.end, RunEnd::Abandoned);
    // ln 2 = 0,693147; ln 4 = 1,386294; the end 0,693147 + 1,386294 = 2,079442. Channel 1 ends
    // at ln 2, exactly the arrival: busy.
    EXPECT_EQ(harness.RowCells(1), (Row{"2", "0,5000", "0,6931", "0,6931", "0,6931", "0.2500",
                                        "1.3863", "1.3863", kBusy, "2.0794", "1", "#"}));
    EXPECT_EQ(harness.RowCells(0),
              (Row{"1", "", "", "", "0", "0,5000", "0,6931", "0,6931", "0,6931", "", "", ""}));
}

// Many runs in one thread, each with other rates: every run's times are those of its own
// rates, however many came before (as replications make them).
TEST(RunTest, ManyRunsWithChangingRatesInOneThread)
{
    Harness harness;
    // Seed 0 draws 0,0346 for request 1's service time (-Ln: 3,363901) and 0,4878 for request
    // 2's gap.
    auto firstRows = [&](const char* lambda, const char* mu) {
        harness.seed = 0;
        harness.log.clear();
        harness.Run(RandomService("1", "0", lambda, mu));  // request 2 is the stop row
        return Rows{harness.RowCells(0), harness.RowCells(1)};
    };
    const char* const rates[] = {"1", "2", "3", "4", "0,5 "};
    for (int i = 0; i < 70000; ++i) {
        const char* mu = rates[i % 5];
        const char* lambda = rates[(i / 5) % 5];
        const Rows rows = firstRows(lambda, mu);
        const double muValue = StrToFloat(mu, ',');
        const double lambdaValue = StrToFloat(lambda, ',');
        if (i % 997 != 0 && i < 65530)
            continue;  // every run is made; a spread of them, and the last ones, are looked at
        ASSERT_EQ(rows[0][7], FormatFloat((1.0 / muValue) * -std::log(346 * 0.0001), ',')) << i;
        ASSERT_EQ(rows[1][3], FormatFloat((1.0 / lambdaValue) * -std::log(4878 * 0.0001), ','))
            << i;
    }
    EXPECT_EQ(firstRows("1", "2")[0][7], "1,6820");
}

// A sink that keeps no rows, as replications use: one record handed out again and again, each
// request seen at its Close with what the stored table shows of it.
TEST(RunTest, ASinkWithoutRowsSeesEveryRequestAtItsClose)
{
    class Counting : public RecordSink {
    public:
        void Start(const TableShape& shape) override { this->shape = shape; }
        RequestRecord& Open(std::int32_t number) override
        {
            record = RequestRecord{};
            record.number = number;
            return record;
        }
        void Close(RequestRecord& closed) noexcept override
        {
            served += closed.reached == Reached::Worked && closed.Served();
            refused += closed.reached == Reached::Worked && !closed.Served();
            stops += closed.reached == Reached::Stop;
            ends.push_back(closed.Served() ? closed.end : -1);
        }
        TableShape shape;
        RequestRecord record;
        int served = 0, refused = 0, stops = 0;
        std::vector<double> ends;
    };
    Harness stored;
    const RunOutcome expected = stored.Run(RandomService("3", "5", "2", "0,5 "));
    Counting counting;
    Harness harness;
    RunEnvironment environment = harness.Environment();
    environment.records = &counting;
    const RunOutcome outcome = RunModel(RandomService("3", "5", "2", "0,5 "), environment);
    EXPECT_EQ(counting.served, expected.served);
    EXPECT_EQ(counting.refused, expected.refused);
    EXPECT_EQ(outcome.served, expected.served);
    EXPECT_EQ(counting.stops, 1);
    EXPECT_EQ(counting.shape.ColumnCount(), 13);
    ASSERT_EQ(counting.ends.size(), 15u);
    for (int row = 0; row < 15; ++row)
        EXPECT_EQ(counting.ends[static_cast<std::size_t>(row)],
                  stored.table.Find(row)->Served() ? stored.table.Find(row)->end : -1)
            << row;
}

}  // namespace
