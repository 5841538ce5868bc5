// The output forms of smo-cli on records made by hand (separators that need quotes), and the
// buffer's account of what reached the file.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BlockWriter.h"
#include "Output.h"
#include "Records.h"

using namespace std::string_literals;

namespace {

// What a writer puts out, caught in memory; the memory is given back also when it throws.
template <typename Write>
std::string Captured(Write write, std::size_t capacity = 16)
{
    // The destructor does the clean-up, so an exception thrown by the writer still closes the
    // stream and frees its bytes on the way out.
    struct Memory {
        char* bytes = nullptr;
        std::size_t size = 0;
        std::FILE* file = open_memstream(&bytes, &size);
        ~Memory()
        {
            // The order matters: closing the stream can still write to the memory and move it, so
            // the bytes are freed only afterwards.
            if (file)
                std::fclose(file);
            std::free(bytes);
        }
    } memory;
    {
        // The inner block ends the buffer's life before the stream is closed, on the normal path
        // and when the writer throws.
        OutBuffer out(memory.file, capacity);
        write(out);
        out.Flush();
    }
    // A memory stream's pointer and size are only valid after a flush or a close, so the stream is
    // closed before they are read.
    std::fclose(memory.file);
    // Null tells the destructor that the stream is closed already; without it the stream would be
    // closed twice.
    memory.file = nullptr;
    return std::string(memory.bytes, memory.size);
}

// A prepared record over a table of one channel with a fixed service time (8 columns).
RunRecord Prepared(const RunRecords& records)
{
    // The record keeps only a pointer to the records, so they must outlive it.
    RunRecord record;
    record.prepared = true;
    record.records = &records;
    return record;
}

// Request 1, served until `end`, and request 2 arriving at ln 2, refused or the stop row.
void TwoRequests(RunRecords& records, double end, char firstSeparator, char riSeparator,
                 char separator, Reached second)
{
    records.Start({1, false});
    RequestRecord& first = records.Open(1);
    // Index 1 of a kind's separators serves the values other than ri. Here it shows in the end of
    // service, so 2.5 with a quote as separator comes out as 2"5000.
    first.separators[0][1] = firstSeparator;
    first.channel = 0;
    first.end = end;
    first.reached = Reached::Worked;
    records.Close(first);
    RequestRecord& next = records.Open(2);
    // The three numbers agree with each other: -ln 0.5 is 0.6931, and with a mean gap of 1 the gap
    // is the same number.
    next.draws[0] = {0.5, 0.6931471805599453, 0.6931471805599453};
    next.arrival = 0.6931471805599453;
    // Index 0 is the separator of ri alone, index 1 that of -Ln(ri), the gap and the arrival, so
    // one row can mix a comma with a quote.
    next.separators[0][0] = riSeparator;
    next.separators[0][1] = separator;
    next.SetBusy(0);
    next.reached = second;
    records.Close(next);
}

TEST(Csv, QuotesOnlyFieldsThatNeedIt)
{
    RunRecords records;
    // A comma as separator forces quotes around 0,5000, and a quote as separator is doubled as
    // well, so 0"6931 becomes "0""6931". The stop text keeps its blanks and needs no quotes.
    TwoRequests(records, 2.5, '"', ',', '"', Reached::Stop);
    const std::string csv = Captured([&](OutBuffer& out) { WriteCsv(Prepared(records), out); });
    EXPECT_EQ(csv,
              "Номер заявки,\"Случайное число, ri\",-Ln(ri),t между двумя заявками,"
              "t поступления заявки,Канал 1,Обслужено,Отказано\r\n"
              "1,,,,0,\"2\"\"5000\",,\r\n"
              "2,\"0,5000\",\"0\"\"6931\",\"0\"\"6931\",\"0\"\"6931\", СТОП ,,\r\n");
}

// The fields of one CSV line without its line end, quotes undone.
std::vector<std::string> CsvFields(const std::string& line)
{
    // Starting with one empty field gives n + 1 fields for n commas outside quotes, and one empty
    // field for an empty line.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Inside quotes a pair of quotes stands for one, and both are consumed here. This must be
        // tested before the single quote below, or "2""5000" would lose its inner quote and read
        // as 25000.
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// A reader keyed by the header keeps every column only when no two captions are alike.
TEST(Csv, HeaderHasOneCaptionPerColumnAndNoTwoAlike)
{
    for (const bool randomService : {false, true}) {
        for (int channels = 1; channels <= 100; ++channels) {
            // Five columns describe the arrival, a random service time adds three, then come the
            // channels and the two outcome columns. One channel gives 8 columns, or 11 with random
            // service.
            const int columns = (randomService ? 8 : 5) + channels + 2;
            RunRecords records;
            records.Start(TableShape{channels, randomService});
            RunRecord record = Prepared(records);
            std::string header = CsvHeader(record);
            ASSERT_EQ(header.substr(header.size() - 2), "\r\n");
            header.resize(header.size() - 2);
            const std::vector<std::string> fields = CsvFields(header);
            EXPECT_EQ(fields.size(), static_cast<std::size_t>(columns)) << channels;
            // A set drops repeated captions, so the sizes agree only when all of them differ.
            EXPECT_EQ(std::set<std::string>(fields.begin(), fields.end()).size(), fields.size())
                << header;
            if (HasFailure())
                return;  // one header that fails tells enough
        }
    }
    // The whole header is pinned once for random service, where the second draw's captions differ
    // from the first's only by the word in parentheses.
    RunRecords records;
    records.Start(TableShape{1, true});
    RunRecord record = Prepared(records);
    EXPECT_EQ(CsvHeader(record),
              "Номер заявки,\"Случайное число, ri\",-Ln(ri),t между двумя заявками,"
              "t поступления заявки,\"Случайное число, ri (обслуживание)\","
              "-Ln(ri) (обслуживание),t обслуживания заявками,Канал 1,Обслужено,Отказано\r\n");
}

TEST(Text, AlignsByCharactersAndLeavesNoPaddingAtTheEnd)
{
    RunRecords records;
    // Request 1 has no text after its channel cell, so its line must end there, without padding up
    // to columns 99 and 110. Request 2 fills the row to its last column.
    TwoRequests(records, 0.5, ',', ',', ',', Reached::Worked);
    RunRecord record = Prepared(records);
    record.channels = "1";
    record.served = "1";
    record.refused = "1";
    record.reports = {"log: SING error"};
    record.error = "Invalid floating point operation.";
    const std::string text = Captured([&](OutBuffer& out) { WriteText(record, out); });
    // Columns start at 0, 14, 35, 44, 68, 90, 99 and 110: the widest text of each plus two.
    EXPECT_EQ(text,
              "Количество каналов: 1\n"s
              "Номер заявки  Случайное число, ri  -Ln(ri)  t между двумя заявками  "
              "t поступления заявки  Канал 1  Обслужено  Отказано\n"
              "1" +
                  std::string(67, ' ') + "0" + std::string(21, ' ') + "0,5000\n" + "2" +
                  std::string(13, ' ') + "0,5000" + std::string(15, ' ') + "0,6931" +
                  std::string(3, ' ') + "0,6931" + std::string(18, ' ') + "0,6931" +
                  std::string(16, ' ') + "занято" + std::string(3, ' ') + "#" +
                  std::string(10, ' ') + "1\n" +
                  "Выполнено заявок: 1\n"
                  "Отказано: 1\n"
                  "log: SING error\n"
                  "Invalid floating point operation.\n");
}

TEST(Json, FieldsNotReachedAreNull)
{
    // The record is neither prepared nor tied to any records, so the scalar fields must come out
    // as null while rows and reports stay empty arrays.
    RunRecord record;
    record.seed = -5;
    record.end = "error";
    // The message holds double quotes and a backslash, which JSON must escape, and single quotes,
    // which it leaves alone.
    record.error = "'\"x\"\\' is not a valid integer value.";
    const std::string json = Captured([&](OutBuffer& out) { WriteJson(record, out); });
    EXPECT_EQ(json,
              "{\"seed\":-5,\"channels\":null,\"time\":null,\"columns\":null,\"captions\":null,"
              "\"rows\":[],"
              "\"served\":null,\"refused\":null,\"end\":\"error\",\"reports\":[],"
              "\"error\":\"'\\\"x\\\"\\\\' is not a valid integer value.\"}\n");
}

TEST(OutBuffer, PassesTextsLongerThanItselfWhole)
{
    // With a capacity of 16, the 40 bytes arrive while 3 are still waiting, so those must go out
    // first. Later 1 + 10 bytes fit, and the next 10 would make 21.
    const std::string text = Captured([](OutBuffer& out) {
        out.Append("abc");
        out.Append(std::string(40, 'x'));
        out.Put('-');
        out.Append(std::string(10, 'y'));
        out.Append(std::string(10, 'z'));
    });
    EXPECT_EQ(text,
              "abc" + std::string(40, 'x') + "-" + std::string(10, 'y') + std::string(10, 'z'));
}

TEST(OutBuffer, TellsWhenTheFileTookNotEverything)
{
    // This Linux device opens normally but refuses every write for want of space, so the failure
    // arises while writing and not at the open.
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    OutBuffer out(full, 16);
    out.Append(std::string(100, 'x'));
    // Bytes may wait in memory until the flush, so the buffer is asked for its state only
    // afterwards.
    out.Flush();
    EXPECT_FALSE(out.Ok());
    std::fclose(full);
}

// Blocks of rows [begin, end) handed to the block writer in order, `rowsPerBlock` a block.
void WriteRowBlocks(int rows, int rowsPerBlock, unsigned workers,
                    const std::function<void(int, int, TextBuffer&)>& format, OutBuffer& out)
{
    BlockWriter writer(out, workers);
    for (int begin = 0; begin < rows; begin += rowsPerBlock) {
        // The last block may be short: with 1000 rows in blocks of 3 it is [999, 1000).
        const int end = std::min(rows, begin + rowsPerBlock);
        // The bounds are captured by copy because the block may be formatted on a worker after the
        // loop has moved on. The format is captured by reference and outlives the writer.
        writer.Add([&, begin, end](TextBuffer& text) { format(begin, end, text); });
    }
    writer.Finish();
}

TEST(BlockWriter, BlocksComeOutInTheirOrderWhateverTheWorkers)
{
    std::string expected;
    for (int r = 0; r < 1000; ++r) {
        expected += std::to_string(r);
        expected += ';';
    }
    auto format = [](int begin, int end, TextBuffer& text) {
        for (int r = begin; r < end; ++r) {
            text.Append(std::to_string(r));
            text.Put(';');
        }
    };
    // Zero workers is a valid setting and must give the same text. Blocks of 1 make 1000 jobs,
    // blocks of 3 leave a last one of a single row, and 5000 is cut to the 1000 rows there are.
    for (const unsigned workers : {0u, 1u, 2u, 7u})
        for (const int rowsPerBlock : {1, 3, 1000, 5000})
            EXPECT_EQ(Captured([&](OutBuffer& out) {
                          WriteRowBlocks(1000, rowsPerBlock, workers, format, out);
                      }),
                      expected)
                << workers << " workers, " << rowsPerBlock << " rows a block";
}

// What reaches the file stops short of the failed block: never a block after it.
TEST(BlockWriter, AFailureReachesTheCallerAndNothingAfterItIsWritten)
{
    // Ten blocks begin at 0, 10 and so on up to 90, and the seventh throws, so with workers later
    // blocks may already be formatted when the error appears.
    auto format = [](int begin, int, TextBuffer& text) {
        if (begin == 60)
            throw std::runtime_error("block at 60");
        text.Append(std::to_string(begin) + ";");
    };
    // The texts of the six blocks before the failure make 17 bytes, one more than the buffer of 16
    // holds.
    const std::string before = "0;10;20;30;40;50;";
    for (const unsigned workers : {0u, 1u, 4u}) {
        char* bytes = nullptr;
        std::size_t size = 0;
        std::FILE* file = open_memstream(&bytes, &size);
        {
            OutBuffer out(file, 16);
            try {
                WriteRowBlocks(100, 10, workers, format, out);
                // Reached only if neither adding the blocks nor finishing them raised the error.
                ADD_FAILURE() << "no error with " << workers << " workers";
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "block at 60");
            }
        }
        std::fclose(file);
        const std::string written(bytes, size);
        std::free(bytes);
        // This accepts any prefix of the earlier blocks, even an empty one, since how much was
        // drained before the error is left open. Text longer than them, or from a later block,
        // makes the comparison fail.
        EXPECT_EQ(before.substr(0, written.size()), written) << workers << " workers";
    }
}

}  // namespace
