// The output forms of smo-cli on tables the run cannot make (quotes, line breaks), and the
// buffer's account of what reached the file.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Output.h"
#include "TableStore.h"

using namespace std::string_literals;

namespace {

// What a writer puts out, caught in memory; the memory is given back also when it throws.
template <typename Write>
std::string Captured(Write write, std::size_t capacity = 16)
{
    struct Memory {
        char* bytes = nullptr;
        std::size_t size = 0;
        std::FILE* file = open_memstream(&bytes, &size);
        ~Memory()
        {
            if (file)
                std::fclose(file);
            std::free(bytes);
        }
    } memory;
    {
        OutBuffer out(memory.file, capacity);
        write(out);
        out.Flush();
    }
    std::fclose(memory.file);
    memory.file = nullptr;
    return std::string(memory.bytes, memory.size);
}

// A prepared record over a table of one channel with a fixed service time (8 columns).
RunRecord Prepared(const TableStore& table)
{
    RunRecord record;
    record.prepared = true;
    record.channelCount = 1;
    record.table = &table;
    return record;
}

TEST(Csv, QuotesOnlyFieldsThatNeedIt)
{
    TableStore table;
    table.SetColumnCount(8);
    table.SetRowCount(1);
    table.SetCell(0, 0, "plain");
    table.SetCell(1, 0, "0,5000");
    table.SetCell(2, 0, "say \"1\"");
    table.SetCell(3, 0, "two\nlines");
    table.SetCell(4, 0, "cr\r");
    table.SetCell(5, 0, " СТОП ");
    table.SetCell(9, 0, "beyond the columns");
    const std::string csv = Captured([&](OutBuffer& out) { WriteCsv(Prepared(table), out); });
    EXPECT_EQ(csv,
              "Номер заявки,\"Случайное число, ri\",-Ln(ri),t между двумя заявками,"
              "t поступления заявки,Канал 1,Обслужено,Отказано\r\n"
              "plain,\"0,5000\",\"say \"\"1\"\"\",\"two\nlines\",\"cr\r\", СТОП ,,\r\n");
}

// The fields of one CSV line without its line end, quotes undone.
std::vector<std::string> CsvFields(const std::string& line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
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
            const int columns = (randomService ? 8 : 5) + channels + 2;
            TableStore table;
            table.SetColumnCount(columns);
            RunRecord record = Prepared(table);
            record.channelCount = channels;
            record.randomService = randomService;
            std::string header = CsvHeader(record);
            ASSERT_EQ(header.substr(header.size() - 2), "\r\n");
            header.resize(header.size() - 2);
            const std::vector<std::string> fields = CsvFields(header);
            EXPECT_EQ(fields.size(), static_cast<std::size_t>(columns)) << channels;
            EXPECT_EQ(std::set<std::string>(fields.begin(), fields.end()).size(), fields.size())
                << header;
            if (HasFailure())
                return;  // one header that fails tells enough
        }
    }
    TableStore table;
    table.SetColumnCount(11);
    RunRecord record = Prepared(table);
    record.randomService = true;
    EXPECT_EQ(CsvHeader(record),
              "Номер заявки,\"Случайное число, ri\",-Ln(ri),t между двумя заявками,"
              "t поступления заявки,\"Случайное число, ri (обслуживание)\","
              "-Ln(ri) (обслуживание),t обслуживания заявками,Канал 1,Обслужено,Отказано\r\n");
}

TEST(Text, AlignsByCharactersAndLeavesNoPaddingAtTheEnd)
{
    TableStore table;
    table.SetColumnCount(8);
    table.SetRowCount(2);
    table.SetCell(0, 0, "1");
    table.SetCell(5, 0, "свободно");
    table.SetCell(0, 1, "12345678901234");
    table.SetCell(7, 1, "1");
    RunRecord record = Prepared(table);
    record.channels = "1";
    record.served = "1";
    record.refused = "0";
    record.reports = {"log: SING error"};
    record.error = "Invalid floating point operation.";
    const std::string text = Captured([&](OutBuffer& out) { WriteText(record, out); });
    // Columns start at 0, 16, 37, 46, 70, 92, 102 and 113: the widest text of each plus two.
    EXPECT_EQ(text,
              "Количество каналов: 1\n"s
              "Номер заявки    Случайное число, ri  -Ln(ri)  t между двумя заявками  "
              "t поступления заявки  Канал 1   Обслужено  Отказано\n"
              "1" + std::string(91, ' ') + "свободно\n" +
              "12345678901234" + std::string(99, ' ') + "1\n" +
              "Выполнено заявок: 1\n"
              "Отказано: 0\n"
              "log: SING error\n"
              "Invalid floating point operation.\n");
}

TEST(Json, FieldsNotReachedAreNull)
{
    RunRecord record;
    record.seed = -5;
    record.end = "error";
    record.error = "'\"x\"\\' is not a valid integer value.";
    const std::string json = Captured([&](OutBuffer& out) { WriteJson(record, out); });
    EXPECT_EQ(json,
              "{\"seed\":-5,\"channels\":null,\"time\":null,\"columns\":null,\"rows\":[],"
              "\"served\":null,\"refused\":null,\"end\":\"error\",\"reports\":[],"
              "\"error\":\"'\\\"x\\\"\\\\' is not a valid integer value.\"}\n");
}

TEST(OutBuffer, PassesTextsLongerThanItselfWhole)
{
    const std::string text = Captured([](OutBuffer& out) {
        out.Append("abc");
        out.Append(std::string(40, 'x'));
        out.Put('-');
        out.Append(std::string(10, 'y'));
        out.Append(std::string(10, 'z'));
    });
    EXPECT_EQ(text, "abc" + std::string(40, 'x') + "-" + std::string(10, 'y') +
                        std::string(10, 'z'));
}

TEST(OutBuffer, TellsWhenTheFileTookNotEverything)
{
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    OutBuffer out(full, 16);
    out.Append(std::string(100, 'x'));
    out.Flush();
    EXPECT_FALSE(out.Ok());
    std::fclose(full);
}

TEST(RowBlocks, ComeOutInTheirOrderWhateverTheWorkers)
{
    std::string expected;
    for (int r = 0; r < 1000; ++r) {
        expected += std::to_string(r);
        expected += ';';
    }
    auto format = [](int begin, int end, std::string& text) {
        text.clear();
        for (int r = begin; r < end; ++r) {
            text += std::to_string(r);
            text += ';';
        }
    };
    for (const unsigned workers : {1u, 2u, 7u})
        for (const int rowsPerBlock : {1, 3, 1000, 5000})
            EXPECT_EQ(Captured([&](OutBuffer& out) {
                          WriteRowBlocks(1000, rowsPerBlock, workers, format, out);
                      }),
                      expected)
                << workers << " workers, " << rowsPerBlock << " rows a block";
}

TEST(RowBlocks, AFailureReachesTheCaller)
{
    auto format = [](int begin, int, std::string& text) {
        if (begin == 60)
            throw std::runtime_error("block at 60");
        text.assign(1, 'x');
    };
    try {
        Captured([&](OutBuffer& out) { WriteRowBlocks(100, 10, 4, format, out); });
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "block at 60");
    }
}

}  // namespace
