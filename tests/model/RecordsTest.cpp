// The records of a run and the texts made from them: each step reached shows its cells and no
// other, each draw's texts keep their separator, the channel words up to 100 channels, the
// first request and the stop row; the store's counts, records outside them, emptying, blocks
// taken out and read on another thread, and the bytes a row costs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Records.h"
#include "RunTable.h"

namespace {

using Row = std::vector<std::string>;

const std::string kFree(kFreeWord);
const std::string kBusy(kBusyWord);
const std::string kStop(kStopWord);

Row Cells(const TableShape& shape, const RequestRecord& record)
{
    Row row;
    CellBuffer buffer;
    for (int column = 0; column < shape.ColumnCount(); ++column)
        row.emplace_back(CellText(shape, record, column, buffer));
    return row;
}

// Request 2 of a run with two channels and random service: arrives at ln 2, channel 1 busy,
// served by channel 2 until ln 2 + ln 4.
RequestRecord SecondRequest(Reached reached)
{
    RequestRecord record;
    record.number = 2;
    record.draws[0] = {0.5, std::log(2.0), std::log(2.0)};
    record.arrival = std::log(2.0);
    record.draws[1] = {0.25, std::log(4.0), std::log(4.0)};
    record.SetBusy(0);
    record.channel = 1;
    record.end = std::log(2.0) + std::log(4.0);
    record.separators[0][0] = record.separators[0][1] = ',';
    record.separators[1][0] = record.separators[1][1] = ',';
    record.reached = reached;
    return record;
}

TEST(CellTextTest, EachStepReachedShowsItsCellsAndNoOther)
{
    const TableShape shape{2, true};
    const struct {
        Reached reached;
        Row cells;
    } cases[] = {
        {Reached::Number, {"2", "", "", "", "", "", "", "", "", "", "", ""}},
        {Reached::ArrivalRi, {"2", "0,5000", "", "", "", "", "", "", "", "", "", ""}},
        {Reached::ArrivalMinusLn, {"2", "0,5000", "0,6931", "", "", "", "", "", "", "", "", ""}},
        {Reached::Gap, {"2", "0,5000", "0,6931", "0,6931", "", "", "", "", "", "", "", ""}},
        {Reached::Arrival,
         {"2", "0,5000", "0,6931", "0,6931", "0,6931", "", "", "", "", "", "", ""}},
        {Reached::ServiceRi,
         {"2", "0,5000", "0,6931", "0,6931", "0,6931", "0,2500", "", "", "", "", "", ""}},
        {Reached::ServiceMinusLn,
         {"2", "0,5000", "0,6931", "0,6931", "0,6931", "0,2500", "1,3863", "", "", "", "", ""}},
        {Reached::ServiceTime,
         {"2", "0,5000", "0,6931", "0,6931", "0,6931", "0,2500", "1,3863", "1,3863", "", "", "",
          ""}},
        {Reached::Counted,
         {"2", "0,5000", "0,6931", "0,6931", "0,6931", "0,2500", "1,3863", "1,3863", "", "", "",
          ""}},
        {Reached::Stop,
         {"2", "0,5000", "0,6931", "0,6931", "0,6931", "0,2500", "1,3863", "1,3863", kStop, "", "",
          ""}},
        {Reached::Worked,
         {"2", "0,5000", "0,6931", "0,6931", "0,6931", "0,2500", "1,3863", "1,3863", kBusy,
          "2,0794", "1", "#"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cells(shape, SecondRequest(c.reached)), c.cells) << static_cast<int>(c.reached);
    // Outside the columns: nothing.
    CellBuffer buffer;
    EXPECT_EQ(CellText(shape, SecondRequest(Reached::Worked), -1, buffer), "");
    EXPECT_EQ(CellText(shape, SecondRequest(Reached::Worked), 12, buffer), "");
}

TEST(CellTextTest, EachTextTakesTheSeparatorOfItsDraw)
{
    RequestRecord record = SecondRequest(Reached::Worked);
    record.separators[0][0] = 'a';  // the arrival's ri, before a report
    record.separators[0][1] = 'b';  // its -Ln(ri), gap and the arrival time
    record.separators[1][0] = 'c';  // the service's ri
    record.separators[1][1] = 'd';  // its -Ln(ri), the service time and the end
    EXPECT_EQ(Cells({2, true}, record), (Row{"2", "0a5000", "0b6931", "0b6931", "0b6931", "0c2500",
                                             "1d3863", "1d3863", kBusy, "2d0794", "1", "#"}));
    // With a fixed service time the end follows the arrival draw.
    record.channel = 0;
    record.end = 2.5;
    EXPECT_EQ(Cells({1, false}, record),
              (Row{"2", "0a5000", "0b6931", "0b6931", "0b6931", "2b5000", "1", "#"}));
}

TEST(CellTextTest, FirstRequestRefusedRequestAndAHundredChannels)
{
    RequestRecord first;
    first.number = 1;
    first.arrival = 0;
    first.draws[1] = {0.0346, 3.3638964, 6.7277928};
    first.separators[1][0] = first.separators[1][1] = ',';
    first.channel = 0;
    first.end = 6.7277928;
    first.reached = Reached::Worked;
    EXPECT_EQ(Cells({2, true}, first),
              (Row{"1", "", "", "", "0", "0,0346", "3,3639", "6,7278", "6,7278", "", "", ""}));

    RequestRecord refused = SecondRequest(Reached::Worked);
    refused.SetBusy(1);
    refused.channel = RequestRecord::kNoChannel;
    EXPECT_EQ(Cells({2, true}, refused), (Row{"2", "0,5000", "0,6931", "0,6931", "0,6931", "0,2500",
                                              "1,3863", "1,3863", kBusy, kBusy, "#", "1"}));

    RequestRecord wide = SecondRequest(Reached::Worked);
    wide.busy[0] = wide.busy[1] = 0;
    for (const int busy : {0, 63, 64, 70, 98})
        wide.SetBusy(busy);
    wide.channel = 99;
    const Row cells = Cells({100, true}, wide);
    ASSERT_EQ(cells.size(), 110u);
    for (int n = 0; n < 99; ++n) {
        const bool busy = n == 0 || n == 63 || n == 64 || n == 70 || n == 98;
        EXPECT_EQ(cells[static_cast<std::size_t>(8 + n)], busy ? kBusy : kFree) << n;
    }
    EXPECT_EQ(cells[107], "2,0794");
    EXPECT_EQ(cells[108], "1");
    EXPECT_EQ(cells[109], "#");
}

TEST(RunRecordsTest, CountsRecordsOutsideThemAndEmptying)
{
    RunRecords records;
    EXPECT_EQ(records.ColumnCount(), 0);
    EXPECT_EQ(records.RowCount(), 0);
    records.Start({3, true});
    EXPECT_EQ(records.ColumnCount(), 13);
    EXPECT_EQ(records.RowCount(), 1);
    for (int number = 1; number <= 3; ++number) {
        RequestRecord& record = records.Open(number);
        EXPECT_EQ(record.number, number);
        EXPECT_EQ(record.reached, Reached::Number);
        // The row under way is outside the count, and shows what it reached.
        EXPECT_EQ(records.RowCount(), std::max(number - 1, 1));
        record.reached = number == 3 ? Reached::Gap : Reached::Worked;
        records.Close(record);
    }
    EXPECT_EQ(records.RowCount(), 2);
    EXPECT_EQ(records.RecordCount(), 3);
    CellBuffer buffer;
    EXPECT_EQ(records.Cell(0, 2, buffer), "3");
    EXPECT_EQ(records.Cell(0, 3, buffer), "");
    EXPECT_EQ(records.Find(3), nullptr);
    EXPECT_EQ(records.Find(-1), nullptr);

    records.Start({1, false});
    EXPECT_EQ(records.RowCount(), 1);
    EXPECT_EQ(records.ColumnCount(), 8);
    EXPECT_EQ(records.RecordCount(), 0);
    EXPECT_EQ(records.Cell(0, 2, buffer), "");
}

TEST(RunRecordsTest, BlocksTakenOutReadAloneAndARowCostsAtMost96Bytes)
{
    for (const int channels : {3, 100}) {
        RunRecords records;
        records.Start({channels, true});
        const int rows = 5 * RunRecords::kRowsPerBlock + 17;
        for (int number = 1; number <= rows; ++number) {
            RequestRecord& record = records.Open(number);
            record.reached = Reached::Counted;
            records.Close(record);
        }
        EXPECT_EQ(records.RowCount(), rows);
        // Whole blocks: the record, and a pointer's share of the block list.
        const int wholeRows = 5 * RunRecords::kRowsPerBlock;
        EXPECT_LE(records.MemoryBytes(),
                  std::size_t{96} * (wholeRows + RunRecords::kRowsPerBlock) + 256)
            << channels;

        RunRecords::Block block = records.TakeBlock(2);
        EXPECT_EQ(block.FirstRow(), 2 * RunRecords::kRowsPerBlock);
        EXPECT_EQ(block.Count(), RunRecords::kRowsPerBlock);
        EXPECT_EQ(records.Find(block.FirstRow()), nullptr);
        EXPECT_NE(records.Find(block.FirstRow() - 1), nullptr);
        int wrongNumbers = 0;
        std::thread reader([&] {
            for (int row = block.FirstRow(); row < block.FirstRow() + block.Count(); ++row)
                wrongNumbers += block.Find(row)->number != row + 1;
        });
        reader.join();
        EXPECT_EQ(wrongNumbers, 0);
        EXPECT_EQ(block.Find(block.FirstRow() - 1), nullptr);
        EXPECT_EQ(records.TakeBlock(5).Count(), 17);
        EXPECT_EQ(records.TakeBlock(2).Count(), 0);  // taken already
    }
}

// A block given back holds the records of rows already written; cleared whole or not (when it
// was last read on the same thread), the rows to come open on records as fresh as new ones.
TEST(RunRecordsTest, BlocksGivenBackOpenFreshRecordsClearedOrNot)
{
    for (const bool readElsewhere : {true, false}) {
        RunRecords records;
        records.Start({3, true});
        const int rows = 2 * RunRecords::kRowsPerBlock;
        for (int number = 1; number <= rows; ++number) {
            RequestRecord& record = records.Open(number);
            record.draws[1] = {0.5, 0.6931, 1.3863};
            record.arrival = 7.0;
            record.channel = 2;
            record.SetBusy(1);
            record.separators[0][0] = ',';
            record.reached = Reached::Worked;
            records.Close(record);
            if (number % RunRecords::kRowsPerBlock == 0)
                records.Reuse(records.TakeBlock(number / RunRecords::kRowsPerBlock - 1),
                              readElsewhere);
        }
        const RequestRecord fresh{};
        int stale = 0;
        for (int number = rows + 1; number <= rows + 2 * RunRecords::kRowsPerBlock; ++number) {
            RequestRecord& record = records.Open(number);
            stale += std::memcmp(&record.draws, &fresh.draws, sizeof fresh.draws) != 0 ||
                     record.arrival != 0 || record.end != 0 || record.busy[0] != 0 ||
                     record.channel != fresh.channel || record.reached != fresh.reached ||
                     record.separators[0][0] != fresh.separators[0][0] || record.number != number;
            records.Close(record);
        }
        EXPECT_EQ(stale, 0) << readElsewhere;
    }
}

}  // namespace
