// The CSV written while the run goes is, byte for byte, the CSV written after it: for tables
// shorter than a group of rows, a whole number of groups, a run that ends in the middle of
// one, with one worker or many and an output buffer that drains all the time.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "CsvStream.h"
#include "Output.h"
#include "TableStore.h"

namespace {

constexpr int kColumns = 13;

std::string CellText(int column, int row)
{
    switch (column) {
    case 0:
        return std::to_string(row + 1);
    case 4:
        return std::to_string(row) + ",1234";
    case 5:
        return row % 7 ? "занято" : "свободно";
    case 6:
        return row % 11 ? "" : "say \"" + std::to_string(row) + "\"";
    case 7:
        return std::string(row % 300, 'x');
    default:
        return "0," + std::to_string(column * 1000 + row % 1000);
    }
}

// Writes rows as a run does: the row under way gets a few cells, then the row count grows to
// hold it, then the rest of its cells.
void RunLike(TableStore& table, int rows)
{
    table.SetRowCount(1);
    table.SetColumnCount(kColumns);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < 5; ++column)
            table.SetCell(column, row, CellText(column, row));
        if (row > 0)
            table.SetRowCount(row + 1);
        for (int column = 5; column < kColumns; ++column)
            table.SetCell(column, row, CellText(column, row));
    }
}

RunRecord Prepared(const TableStore& table)
{
    RunRecord record;
    record.prepared = true;
    record.channelCount = 3;
    record.randomService = true;
    record.table = &table;
    return record;
}

template <typename Write>
std::string Captured(Write write, std::size_t capacity)
{
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&bytes, &size);
    {
        OutBuffer out(file, capacity);
        write(out);
        out.Flush();
    }
    std::fclose(file);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}

struct StreamCase {
    int rows;
    unsigned workers;
    std::size_t bufferBytes;
};

class CsvStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(CsvStreamTest, WritesTheBytesOfTheCsvAfterTheRun)
{
    const StreamCase c = GetParam();
    TableStore whole;
    RunLike(whole, c.rows);
    const std::string expected =
        Captured([&](OutBuffer& out) { WriteCsv(Prepared(whole), out); }, 1 << 20);

    TableStore table;
    const RunRecord record = Prepared(table);
    const std::string streamed = Captured(
        [&](OutBuffer& out) {
            CsvStream stream(record, table, out, c.workers);
            RunLike(table, c.rows);
            stream.Finish();
        },
        c.bufferBytes);
    EXPECT_EQ(streamed.size(), expected.size());
    EXPECT_TRUE(streamed == expected);
}

constexpr int kGroup = TableStore::kRowsPerGroup;

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvStreamTest,
    ::testing::Values(StreamCase{1, 4, 1 << 20}, StreamCase{kGroup, 4, 1 << 20},
                      StreamCase{kGroup + 1, 4, 1 << 20}, StreamCase{kGroup + 2, 1, 64},
                      StreamCase{20 * kGroup + 17, 1, 1 << 20},
                      StreamCase{20 * kGroup + 17, 8, 64},
                      StreamCase{20 * kGroup, 3, 4096}),
    [](const ::testing::TestParamInfo<StreamCase>& info) {
        return "Rows" + std::to_string(info.param.rows) + "Workers" +
               std::to_string(info.param.workers) + "Buffer" +
               std::to_string(info.param.bufferBytes);
    });

TEST(CsvStream, NothingForATableNeverPrepared)
{
    TableStore table;
    RunRecord record;
    record.table = &table;
    const std::string streamed = Captured(
        [&](OutBuffer& out) {
            CsvStream stream(record, table, out, 2);
            RunLike(table, 3 * kGroup);
            stream.Finish();
        },
        1 << 20);
    EXPECT_EQ(streamed, "");
}

TEST(CsvStream, AStreamLeftWithoutFinishingStopsItsWorkers)
{
    TableStore table;
    const RunRecord record = Prepared(table);
    const std::string streamed = Captured(
        [&](OutBuffer& out) {
            CsvStream stream(record, table, out, 3);
            RunLike(table, 10 * kGroup);
        },
        1 << 20);
    // Whatever reached the buffer is whole lines from the header on.
    EXPECT_EQ(streamed.rfind(CsvHeader(record), 0), 0u);
    EXPECT_TRUE(streamed.empty() || streamed.back() == '\n');
    // The table is the store's again once the stream is gone.
    table.SetRowCount(table.RowCount() + 1);
}

}  // namespace
