// The table as text in bulk: one caption per column with none alike, and the whole CSV handed
// out in pieces that join to the header and every row, stopping at the first failed write.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Records.h"
#include "TableCaptions.h"
#include "TableText.h"

namespace {

TEST(TableCaptionsTest, OneCaptionPerColumnAndNoneAlikeInTheFile)
{
    EXPECT_EQ(ColumnCaptions(TableShape{2, true}),
              (std::vector<std::string>{"Номер заявки", "Случайное число, ri", "-Ln(ri)",
                                        "t между двумя заявками", "t поступления заявки",
                                        "Случайное число, ri (обслуживание)",
                                        "-Ln(ri) (обслуживание)", "t обслуживания заявками",
                                        "Канал 1", "Канал 2", "Обслужено", "Отказано"}));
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

}  // namespace
