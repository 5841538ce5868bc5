// The compact results table: texts of every length come back unchanged, cells live outside
// the counts, emptying forgets everything, a row of a run costs a bounded number of bytes, and
// a group of rows taken out reads alone, on another thread too, and gives its memory back.
#include <gtest/gtest.h>

#include <string>
#include <thread>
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

namespace {

constexpr int kGroup = TableStore::kRowsPerGroup;

std::string TextOfCell(int column, int row)
{
    switch (column % 4) {
    case 0:
        return std::to_string(row);                      // inline
    case 1:
        return std::to_string(row) + ",12345678";        // in the arena
    case 2:
        return std::string(300, 'a') + std::to_string(row);  // longer than an arena text
    default:
        return row % 2 ? "свободно" : "занято";          // shared
    }
}

void FillRows(TableStore& store, int first, int count, int columns)
{
    for (int row = first; row < first + count; ++row)
        for (int column = 0; column < columns; ++column)
            store.SetCell(column, row, TextOfCell(column, row));
}

TEST(TableStoreRowGroupTest, AGroupTakenOutHoldsItsCellsAndTheStoreNoLonger)
{
    TableStore store;
    FillRows(store, 0, 3 * kGroup, 6);
    TableStore::RowGroup group = store.TakeRowGroup(1);
    EXPECT_EQ(group.FirstRow(), kGroup);
    for (const int row : {kGroup, kGroup + 1, 2 * kGroup - 1})
        for (int column = 0; column < 6; ++column) {
            EXPECT_EQ(group.Cell(column, row), TextOfCell(column, row)) << column << "," << row;
            EXPECT_EQ(store.Cell(column, row), "") << column << "," << row;
        }
    for (const int row : {0, kGroup - 1, 2 * kGroup, 3 * kGroup - 1})
        EXPECT_EQ(store.Cell(1, row), TextOfCell(1, row)) << row;
    // Outside its rows and columns a group reads empty.
    EXPECT_EQ(group.Cell(1, kGroup - 1), "");
    EXPECT_EQ(group.Cell(1, 2 * kGroup), "");
    EXPECT_EQ(group.Cell(6, kGroup), "");
    EXPECT_EQ(group.Cell(-1, kGroup), "");
    // Rows taken out can be written again.
    store.SetCell(1, kGroup + 5, "снова1234");
    EXPECT_EQ(store.Cell(1, kGroup + 5), "снова1234");
    EXPECT_EQ(group.Cell(1, kGroup + 5), TextOfCell(1, kGroup + 5));
    // Groups never written, or past the end, are empty.
    EXPECT_EQ(store.TakeRowGroup(7).Cell(0, 7 * kGroup), "");
    EXPECT_EQ(store.TakeRowGroup(-1).Cell(0, 0), "");
}

TEST(TableStoreRowGroupTest, MemoryOfGroupsTakenOutAndDestroyedIsUsedAgain)
{
    TableStore store;
    FillRows(store, 0, 4 * kGroup, 6);
    for (int g = 0; g < 4; ++g)
        store.TakeRowGroup(g);  // destroyed at once
    const std::size_t afterFour = store.MemoryBytes();
    FillRows(store, 4 * kGroup, 4 * kGroup, 6);
    for (int g = 4; g < 8; ++g)
        store.TakeRowGroup(g);
    // Only the bookkeeping of the later groups grows; the blocks are the same ones.
    EXPECT_LT(store.MemoryBytes(), afterFour + 4096);
}

TEST(TableStoreRowGroupTest, AGroupOutlivesTheStoresEmptyingAndTheStoreItself)
{
    auto store = std::make_unique<TableStore>();
    FillRows(*store, 0, kGroup, 4);
    TableStore::RowGroup group = store->TakeRowGroup(0);
    store->Clear();
    FillRows(*store, 0, kGroup, 4);
    store.reset();
    EXPECT_EQ(group.Cell(1, 7), TextOfCell(1, 7));
    EXPECT_EQ(group.Cell(2, 9), TextOfCell(2, 9));
    TableStore::RowGroup moved = std::move(group);
    EXPECT_EQ(moved.Cell(3, 10), TextOfCell(3, 10));
}

// The way smo-cli streams a table: each group is read on another thread while the store goes
// on writing the rows after it.
TEST(TableStoreRowGroupTest, GroupsReadOnAnotherThreadWhileLaterRowsAreWritten)
{
    TableStore store;
    std::vector<std::thread> readers;
    std::vector<int> mismatches(8, 0);
    for (int g = 0; g < 8; ++g) {
        FillRows(store, g * kGroup, kGroup, 6);
        if (g == 0)
            continue;
        readers.emplace_back([group = store.TakeRowGroup(g - 1), &mismatch = mismatches[g - 1]] {
            for (int row = group.FirstRow(); row < group.FirstRow() + kGroup; ++row)
                for (int column = 0; column < 6; ++column)
                    mismatch += group.Cell(column, row) != TextOfCell(column, row);
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(mismatches, std::vector<int>(8, 0));
    EXPECT_EQ(store.Cell(5, 8 * kGroup - 1), TextOfCell(5, 8 * kGroup - 1));
}

struct RecordedCounts : TableStore::RowCountListener {
    void RowCountSet(int count) override { counts.push_back(count); }
    std::vector<int> counts;
};

TEST(TableStoreRowGroupTest, TheListenerHearsEveryRowCount)
{
    TableStore store;
    RecordedCounts listener;
    store.SetRowCount(1);
    store.SetRowCountListener(&listener);
    store.SetRowCount(2);
    store.SetRowCount(-4);
    store.SetRowCount(2);
    store.SetRowCountListener(nullptr);
    store.SetRowCount(3);
    EXPECT_EQ(listener.counts, (std::vector<int>{2, 0, 2}));
}

}  // namespace
