// The table as text in bulk: one caption per column with none alike, the whole CSV handed out
// in pieces that join to the header and every row, stopping at the first failed write, and every
// line the same bytes as its cells' texts quoted one by one.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Records.h"
#include "TableCaptions.h"
#include "TableText.h"

namespace {

TEST(TableCaptionsTest, OneCaptionPerColumnAndNoneAlikeInTheFile)
{
    EXPECT_EQ(
        ColumnCaptions(TableShape{2, true}),
        (std::vector<std::string>{
            "Номер заявки", "Случайное число, ri", "-Ln(ri)", "t между двумя заявками",
            "t поступления заявки", "Случайное число, ri (обслуживание)", "-Ln(ri) (обслуживание)",
            "t обслуживания заявками", "Канал 1", "Канал 2", "Обслужено", "Отказано"}));
    EXPECT_EQ(HeaderCaptions(TableShape{1, true})[5],
              "Случайное число, ri");  // as the window heads it
    for (const bool randomService : {false, true}) {
        for (const int channels : {1, 2, 57, 100}) {
            const TableShape shape{channels, randomService};
            const std::vector<std::string> captions = ColumnCaptions(shape);
            EXPECT_EQ(captions.size(), std::size_t(shape.ColumnCount()));
            EXPECT_EQ(std::set<std::string>(captions.begin(), captions.end()).size(),
                      captions.size());
            EXPECT_EQ(HeaderCaptions(shape).size(), captions.size());
        }
    }
}

TEST(TableTextTest, TheWholeCsvComesInPiecesAndStopsAtAFailedWrite)
{
    RunRecords records;
    const TableShape shape{1, false};
    records.Start(shape);
    constexpr int kRows = 5000;  // more than one piece
    for (int number = 1; number <= kRows; ++number) {
        RequestRecord& record = records.Open(number);
        record.arrival = number;
        record.channel = 0;
        record.end = number + 0.5;
        record.separators[0][0] = record.separators[0][1] = ',';
        record.reached = Reached::Worked;
        records.Close(record);
    }
    ASSERT_EQ(records.RowCount(), kRows);
    std::string rows;
    FormatCsvRows(records, 0, kRows, rows);
    const std::string whole = CsvHeader(shape) + rows;
    EXPECT_EQ(
        whole.substr(0, whole.find('\n') + 1),
        "Номер заявки,\"Случайное число, ri\",-Ln(ri),t между двумя заявками,t поступления заявки,"
        "Канал 1,Обслужено,Отказано\r\n");

    std::vector<std::string> pieces;
    EXPECT_TRUE(WriteCsvTable(records, [&](std::string_view piece) {
        pieces.emplace_back(piece);
        return true;
    }));
    EXPECT_EQ(pieces.size(), 3u);  // the header, then rows in two pieces
    std::string joined;
    for (const std::string& piece : pieces)
        joined += piece;
    EXPECT_EQ(joined, whole);

    int writes = 0;
    EXPECT_FALSE(WriteCsvTable(records, [&](std::string_view) { return ++writes < 2; }));
    EXPECT_EQ(writes, 2);
}

// A CSV field quoted by the rule, from the cell's text.
std::string QuotedField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string field = "\"";
    for (const char c : text) {
        field += c;
        if (c == '"')
            field += '"';
    }
    return field + "\"";
}

std::string ReferenceLine(const TableShape& shape, const RequestRecord& record)
{
    std::string line;
    CellBuffer buffer;
    for (int column = 0; column < shape.ColumnCount(); ++column) {
        if (column > 0)
            line += ',';
        line += QuotedField(CellText(shape, record, column, buffer));
    }
    return line + "\r\n";
}

// Rows of every kind, most of them worked out whole with the values of a run, some with values
// the quick rounding leaves, separators that ask for quotes or for doubled quotes, separators
// that change inside the row, rows cut short, request 1 and the stop row.
TEST(TableTextTest, EveryLineIsItsCellsQuotedOneByOne)
{
    std::mt19937_64 random(20261231);
    const double values[] = {0.2202,
                             1.5132,
                             3.0264,
                             0.0001,
                             9.2103,
                             99999.99995,
                             1234567.8912,
                             0.00024414062,
                             0.00024414062 * 0.999,
                             2e-5,
                             -0.00004,
                             -2.5,
                             5e10,
                             68719476736.0,
                             1e18,
                             3e20,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(),
                             0.0};
    auto value = [&] {
        // Mostly the values of a run, so that the lines' common way is taken.
        if (random() % 4 != 0)
            return std::ldexp(static_cast<double>(random() % 100000000),
                              -static_cast<int>(random() % 30));
        return values[random() % std::size(values)];
    };
    const char separators[] = {',', ',', '.', '"', ';'};
    for (const bool randomService : {true, false}) {
        for (const int channels : {1, 3, 64, 65, 100}) {
            const TableShape shape{channels, randomService};
            RunRecords records;
            records.Start(shape);
            constexpr int kRows = 3000;
            for (int number = 1; number <= kRows; ++number) {
                RequestRecord& record = records.Open(number);
                for (DrawRecord& draw : record.draws)
                    draw = {value(), value(), value()};
                record.arrival = value();
                record.end = value();
                record.busy[0] = random();
                record.busy[1] = random();
                record.channel = random() % 3 == 0 ? RequestRecord::kNoChannel
                                                   : static_cast<std::uint8_t>(random() % channels);
                const char separator = separators[random() % std::size(separators)];
                for (auto& kind : record.separators)
                    for (char& c : kind)
                        c = random() % 8 == 0 ? separators[random() % std::size(separators)]
                                              : separator;
                record.reached = random() % 5 == 0
                                     ? static_cast<Reached>(random() % (int(Reached::Worked) + 1))
                                     : Reached::Worked;
                records.Close(record);
            }
            std::string lines;
            FormatCsvRows(records, 0, records.RecordCount(), lines);
            std::string expected;
            for (int row = 0; row < records.RecordCount(); ++row)
                expected += ReferenceLine(shape, *records.Find(row));
            ASSERT_EQ(lines, expected) << channels << " channels, random service " << randomService;
        }
    }
}

// Draws that come again and again, as a run's do, with now and then the same ri with another
// -Ln(ri), another gap or another separator: every line still its cells quoted one by one.
TEST(TableTextTest, DrawsThatComeAgainKeepTheirOwnTexts)
{
    std::mt19937_64 random(31122026);
    for (const bool randomService : {true, false}) {
        const TableShape shape{3, randomService};
        RunRecords records;
        records.Start(shape);
        constexpr int kRows = 20000;
        for (int number = 1; number <= kRows; ++number) {
            RequestRecord& record = records.Open(number);
            for (DrawRecord& draw : record.draws) {
                const int r = static_cast<int>(random() % 40);
                draw.ri = random() % 2 == 0 ? r * 0.0001 : r / 10000.0;
                draw.minusLn = random() % 50 == 0 ? 1.5 : -std::log(draw.ri);
                draw.value = draw.minusLn * (random() % 50 == 0 ? 3.0 : 2.0);
            }
            record.arrival = number * 1.25;
            record.end = number * 1.5;
            record.busy[0] = random();
            record.channel = static_cast<std::uint8_t>(random() % 4 == 3 ? RequestRecord::kNoChannel
                                                                         : random() % 3);
            const char separator = random() % 30 == 0 ? '.' : ',';
            for (auto& kind : record.separators)
                for (char& c : kind)
                    c = separator;
            if (random() % 40 == 0)
                record.separators[1][1] = record.separators[1][1] == ',' ? '.' : ',';
            record.reached = Reached::Worked;
            records.Close(record);
        }
        std::string lines;
        FormatCsvRows(records, 0, records.RecordCount(), lines);
        std::string expected;
        for (int row = 0; row < records.RecordCount(); ++row)
            expected += ReferenceLine(shape, *records.Find(row));
        ASSERT_EQ(lines, expected) << "random service " << randomService;
    }
}

}  // namespace
