// The rows written while the run goes are, byte for byte, those written after it, in CSV and
// in JSON: for tables shorter than a block of rows, a whole number of blocks, a run that ends
// in the middle of one, with one worker or many and an output buffer that drains all the time.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Output.h"
#include "Records.h"
#include "RowStream.h"

namespace {

// Records as a run makes them, each reaching a step of its own, with separators that need
// quotes in CSV and escapes in JSON.
void RunLike(RecordSink& sink, int rows)
{
    sink.Start({3, true});
    for (int number = 1; number <= rows; ++number) {
        RequestRecord& record = sink.Open(number);
        const double x = number * 0.37;
        // Each field is a different function of the number, so a value put in the wrong column or
        // row changes the bytes.
        record.draws[0] = {x, x + 1, x + 2};
        record.draws[1] = {x * 2, x * 3, x * 4};
        record.arrival = x * 5;
        record.end = x * 6;
        // The low three bits run through every combination of the three channels being busy or
        // free.
        record.busy[0] = static_cast<std::uint64_t>(number) & 7;
        // Every fifth request gets no channel, the others channel 0, 1 or 2.
        record.channel =
            number % 5 == 0 ? RequestRecord::kNoChannel : static_cast<std::uint8_t>(number % 3);
        const char separators[] = {',', '"', '\\', '.'};
        // The four separators are the base-4 digits of the number, so 256 rows in a row cover
        // every combination. Number 27 is 3 + 2*4 + 1*16, which picks the point, the backslash,
        // the quote and the comma.
        record.separators[0][0] = separators[number % 4];
        record.separators[0][1] = separators[(number / 4) % 4];
        record.separators[1][0] = separators[(number / 16) % 4];
        record.separators[1][1] = separators[(number / 64) % 4];
        record.reached = number == 1       ? Reached::Worked
                         : number % 7 == 0 ? Reached::Stop
                                           : Reached::Worked;
        // The reference from Open is not used after this call; the next row opens its own.
        sink.Close(record);
    }
}

// Only the address of the records is kept, so the record can be made before the run fills them, as
// the streaming tests do.
RunRecord Prepared(const RunRecords& records)
{
    RunRecord record;
    record.seed = 7;
    record.channels = "3";
    record.time = "30";
    record.prepared = true;
    record.served = "1";
    record.refused = "2";
    record.end = "stop";
    record.reports = {"log: SING error"};
    record.records = &records;
    return record;
}

// The buffer is flushed and destroyed before the stream is closed, and the bytes are read only
// after the close, which makes their pointer and size valid.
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

// The fixture holds no state; it only carries the case to both formats, so each case is run for
// CSV and for JSON.
class RowStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(RowStreamTest, WritesTheBytesOfTheCsvAfterTheRun)
{
    const StreamCase c = GetParam();
    RunRecords whole;
    RunLike(whole, c.rows);
    // The expected text is made in one go from a finished store, with a roomy buffer whatever the
    // case says, so only the streamed side varies.
    const std::string expected =
        Captured([&](OutBuffer& out) { WriteCsv(Prepared(whole), out); }, 1 << 20);

    RunRecords records;
    const RunRecord record = Prepared(records);
    const std::string streamed = Captured(
        [&](OutBuffer& out) {
            // The stream takes the place of the store as the run's sink, and gets the row format
            // and the header as separate callbacks.
            RowStream stream(
                record, records, out, c.workers,
                [](const TableShape& shape, const RunRecords::Block& block, TextBuffer& text) {
                    FormatCsvRows(shape, block, text);
                },
                [&] { out.Append(CsvHeader(record)); });
            RunLike(stream, c.rows);
            // Finish is an argument, so it is complete before WriteCsv starts, and its result
            // tells WriteCsv what the stream has already dealt with.
            WriteCsv(record, out, stream.Finish());
        },
        c.bufferBytes);
    EXPECT_EQ(streamed.size(), expected.size());
    // A plain truth check keeps a failure from printing both texts in full; the sizes compared
    // above give the first hint.
    EXPECT_TRUE(streamed == expected);
}

TEST_P(RowStreamTest, WritesTheBytesOfTheJsonAfterTheRun)
{
    const StreamCase c = GetParam();
    RunRecords whole;
    RunLike(whole, c.rows);
    const std::string expected =
        Captured([&](OutBuffer& out) { WriteJson(Prepared(whole), out); }, 1 << 20);

    RunRecords records;
    const RunRecord record = Prepared(records);
    const std::string streamed = Captured(
        [&](OutBuffer& out) {
            // The head callback writes what comes before the rows. The totals, the end, the
            // reports and the error follow the rows and are left to WriteJson after the run.
            RowStream stream(
                record, records, out, c.workers,
                [](const TableShape& shape, const RunRecords::Block& block, TextBuffer& text) {
                    FormatJsonRows(shape, block, text);
                },
                [&] { WriteJsonHead(record, out); });
            RunLike(stream, c.rows);
            WriteJson(record, out, stream.Finish());
        },
        c.bufferBytes);
    EXPECT_EQ(streamed.size(), expected.size());
    EXPECT_TRUE(streamed == expected);
}

constexpr int kBlock = RunRecords::kRowsPerBlock;

// The row counts sit on both sides of a block's edge: one row, exactly one block, one and two rows
// more, twenty whole blocks, and twenty with 17 rows over. The 64-byte buffer is there to drain
// constantly, with one worker and with eight.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowStreamTest,
    ::testing::Values(StreamCase{1, 4, 1 << 20}, StreamCase{kBlock, 4, 1 << 20},
                      StreamCase{kBlock + 1, 4, 1 << 20}, StreamCase{kBlock + 2, 1, 64},
                      StreamCase{20 * kBlock + 17, 1, 1 << 20}, StreamCase{20 * kBlock + 17, 8, 64},
                      StreamCase{20 * kBlock, 3, 4096}),
    [](const ::testing::TestParamInfo<StreamCase>& info) {
        // Test names must be unique and made of letters and digits. Rows alone would clash, since
        // two cases have the same number of them.
        return "Rows" + std::to_string(info.param.rows) + "Workers" +
               std::to_string(info.param.workers) + "Buffer" +
               std::to_string(info.param.bufferBytes);
    });

// The record is left unprepared while three blocks of rows still pass through the stream, and not
// even the header may appear.
TEST(RowStream, NothingForATableNeverPrepared)
{
    RunRecords records;
    RunRecord record;
    record.records = &records;
    const std::string streamed = Captured(
        [&](OutBuffer& out) {
            RowStream stream(
                record, records, out, 2,
                [](const TableShape& shape, const RunRecords::Block& block, TextBuffer& text) {
                    FormatCsvRows(shape, block, text);
                },
                [&] { out.Append(CsvHeader(record)); });
            RunLike(stream, 3 * kBlock);
            WriteCsv(record, out, stream.Finish());
        },
        1 << 20);
    EXPECT_EQ(streamed, "");
}

// Finish is not called here, so the stream's destructor must end the work at the close of the
// lambda, before Captured flushes the buffer.
TEST(RowStream, AStreamLeftWithoutFinishingStopsItsWorkers)
{
    RunRecords records;
    const RunRecord record = Prepared(records);
    const std::string streamed = Captured(
        [&](OutBuffer& out) {
            RowStream stream(
                record, records, out, 3,
                [](const TableShape& shape, const RunRecords::Block& block, TextBuffer& text) {
                    FormatCsvRows(shape, block, text);
                },
                [&] { out.Append(CsvHeader(record)); });
            RunLike(stream, 10 * kBlock);
        },
        1 << 20);
    // Whatever reached the buffer is whole lines from the header on.
    EXPECT_EQ(streamed.rfind(CsvHeader(record), 0), 0u);
    EXPECT_TRUE(streamed.empty() || streamed.back() == '\n');
    // The records are the store's again once the stream is gone.
    records.Start({1, false});
    // A table that has just been started counts one row, so nothing of the ten blocks remains in
    // the store.
    EXPECT_EQ(records.RowCount(), 1);
}

}  // namespace
