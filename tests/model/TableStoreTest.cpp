// The compact results table: texts of every length come back unchanged, cells live outside
// the counts, emptying forgets everything, and a row of a run costs a bounded number of bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TableStore.h"

namespace {

TEST(TableStoreTest, TextsOfEveryKindComeBackUnchanged)
{
    const std::vector<std::string> texts = {
        "",
        "1",
        "#",
        "0,0346",
        "12,3457",                    // seven bytes, the longest kept in the cell itself
        "123,4567",                   // eight
        "свободно",
        "занято",
        " СТОП ",
        "своб",                       // a prefix of a shared word
        std::string("a\0b", 3),       // a NUL inside a text
        std::string(255, 'x'),
        std::string(256, 'y'),
        std::string(70000, 'z'),      // longer than a block of the arena
    };
    TableStore store;
    for (std::size_t i = 0; i < texts.size(); ++i)
        store.SetCell(static_cast<int>(i % 3), static_cast<int>(i), texts[i]);
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(store.Cell(static_cast<int>(i % 3), static_cast<int>(i)), texts[i]) << i;
}

TEST(TableStoreTest, ManyLongTextsAcrossArenaBlocks)
{
    TableStore store;
    const int rows = 20000;  // about 400 kB of texts, several blocks
    for (int row = 0; row < rows; ++row)
        store.SetCell(4, row, "1234567,89012-" + std::to_string(row));
    for (int row = 0; row < rows; ++row)
        ASSERT_EQ(store.Cell(4, row), "1234567,89012-" + std::to_string(row)) << row;
}

TEST(TableStoreTest, CellsLiveOutsideTheCountsAndNeverWrittenOnesAreEmpty)
{
    TableStore store;
    store.SetColumnCount(3);
    store.SetRowCount(1);
    store.SetCell(7, 5000, "занято");  // beyond both counts
    store.SetCell(2, 3, "0,5000");
    EXPECT_EQ(store.ColumnCount(), 3);
    EXPECT_EQ(store.RowCount(), 1);
    EXPECT_EQ(store.Cell(7, 5000), "занято");
    EXPECT_EQ(store.Cell(2, 3), "0,5000");
    store.SetRowCount(6000);
    store.SetColumnCount(10);
    store.SetRowCount(2);
    EXPECT_EQ(store.Cell(7, 5000), "занято");
    for (auto [column, row] : {std::pair{0, 0}, {7, 4999}, {8, 5000}, {100, 100000}, {2, 2}})
        EXPECT_EQ(store.Cell(column, row), "") << column << "," << row;
    // Outside the grid altogether: nothing is stored, nothing is found.
    store.SetCell(-1, 0, "x");
    store.SetCell(0, -1, "x");
    EXPECT_EQ(store.Cell(-1, 0), "");
    EXPECT_EQ(store.Cell(0, -1), "");
    EXPECT_EQ(store.Cell(0, 0), "");
}

TEST(TableStoreTest, OverwritingReplacesTheText)
{
    const std::vector<std::string> sequence = {"свободно", "1234,5678", "#", "", "занято",
                                               std::string(300, 'q'), "0,0000", " СТОП "};
    TableStore store;
    for (const auto& text : sequence) {
        store.SetCell(9, 9, text);
        EXPECT_EQ(store.Cell(9, 9), text);
    }
}

TEST(TableStoreTest, ClearEmptiesEveryCellAndKeepsTheCounts)
{
    TableStore store;
    store.SetColumnCount(13);
    store.SetRowCount(2);
    for (int row = 0; row < 3000; ++row)
        for (int column = 0; column < 14; ++column)
            store.SetCell(column, row, column % 2 ? "свободно" : "2000000,1234");
    const std::size_t filled = store.MemoryBytes();
    store.Clear();
    EXPECT_EQ(store.ColumnCount(), 13);
    EXPECT_EQ(store.RowCount(), 2);
    for (auto [column, row] : {std::pair{0, 0}, {1, 0}, {13, 2999}, {5, 1500}})
        EXPECT_EQ(store.Cell(column, row), "") << column << "," << row;
    EXPECT_LT(store.MemoryBytes(), filled / 10);
    store.SetCell(0, 0, "после");
    EXPECT_EQ(store.Cell(0, 0), "после");
}

TEST(TableStoreTest, NegativeCountsBecomeZero)
{
    TableStore store;
    store.SetColumnCount(-3);
    store.SetRowCount(-1);
    EXPECT_EQ(store.ColumnCount(), 0);
    EXPECT_EQ(store.RowCount(), 0);
}

TEST(TableStoreTest, VersionGrowsWithEveryChange)
{
    TableStore store;
    auto version = store.Version();
    auto changed = [&] {
        const bool grew = store.Version() > version;
        version = store.Version();
        return grew;
    };
    store.SetCell(0, 0, "1");
    EXPECT_TRUE(changed());
    store.SetRowCount(4);
    EXPECT_TRUE(changed());
    store.SetColumnCount(4);
    EXPECT_TRUE(changed());
    store.Clear();
    EXPECT_TRUE(changed());
    (void)store.Cell(0, 0);
    EXPECT_FALSE(changed());
}

// Fills rows the way a run with three channels and random service does: 13 columns with short
// numbers, two longer times, the shared channel words and the marks.
void FillRunLikeRows(TableStore& store, int rows)
{
    store.SetColumnCount(13);
    for (int row = 0; row < rows; ++row) {
        const std::string time = std::to_string(row) + ",1234";
        store.SetCell(0, row, std::to_string(row + 1));
        store.SetCell(1, row, "0,4878");
        store.SetCell(2, row, "0,7178");
        store.SetCell(3, row, "1,4356");
        store.SetCell(4, row, time);
        store.SetCell(5, row, "0,0440");
        store.SetCell(6, row, "3,1236");
        store.SetCell(7, row, "6,2472");
        store.SetCell(8, row, "свободно");
        store.SetCell(9, row, "занято");
        store.SetCell(10, row, time);
        store.SetCell(11, row, "1");
        store.SetCell(12, row, "#");
        store.SetRowCount(row + 1);
    }
}

TEST(TableStoreTest, ARowOfAThreeChannelRunCostsAtMost160BytesAndCostIsLinear)
{
    TableStore small;
    TableStore large;
    FillRunLikeRows(small, 100000);
    FillRunLikeRows(large, 400000);
    const double smallPerRow = static_cast<double>(small.MemoryBytes()) / 100000;
    const double largePerRow = static_cast<double>(large.MemoryBytes()) / 400000;
    EXPECT_LE(smallPerRow, 160.0);
    EXPECT_LE(largePerRow, 160.0);
    EXPECT_NEAR(largePerRow, smallPerRow, smallPerRow * 0.1);
    EXPECT_EQ(large.Cell(4, 399999), "399999,1234");
    EXPECT_EQ(large.Cell(8, 399999), "свободно");
}

}  // namespace
