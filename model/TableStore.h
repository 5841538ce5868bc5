// The results table: a grid of single-line texts numbered from 0, stored compactly.
// A cell keeps its text also outside the current row and column counts, until it is
// overwritten or the table is emptied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class TableStore {
public:
    TableStore();
    ~TableStore();
    TableStore(const TableStore&) = delete;
    TableStore& operator=(const TableStore&) = delete;

    // A negative count is taken as 0.
    int ColumnCount() const { return columnCount_; }
    void SetColumnCount(int count)
    {
        columnCount_ = count < 0 ? 0 : count;
        ++version_;
    }
    int RowCount() const { return rowCount_; }
    void SetRowCount(int count)
    {
        rowCount_ = count < 0 ? 0 : count;
        ++version_;
    }

    // Any cell with column and row >= 0 may be written, inside the counts or not; a cell with
    // a negative column or row is not stored.
    void SetCell(int column, int row, std::string_view text);

    // The words a run writes again and again, held once for all the cells that show them.
    enum class Word : std::uint8_t { Free, Busy, Stop };
    static std::string_view WordText(Word word);  // "свободно", "занято", " СТОП "
    // The same as SetCell with WordText(word), without looking at the text.
    void SetCell(int column, int row, Word word);
    // The text of a cell; the empty text for one never written. Valid until the next change.
    std::string_view Cell(int column, int row) const;

    // Every cell loses its text; the counts stay.
    void Clear();

    // Bytes held for cells and texts.
    std::size_t MemoryBytes() const;
    // Grows by one with every change; lets a view notice that it must repaint.
    std::uint64_t Version() const { return version_; }

private:
    struct Impl;
    Impl* impl_;
    int columnCount_ = 0;
    int rowCount_ = 0;
    std::uint64_t version_ = 0;
};
