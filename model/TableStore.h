// The results table: a grid of single-line texts numbered from 0, stored compactly.
// A cell keeps its text also outside the current row and column counts, until it is
// overwritten or the table is emptied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

class TableStore {
public:
    // Told of every large block the store takes for its cells, before the block is used: a
    // system may back such a block with large pages, so that a long run takes far fewer page
    // faults. Blocks of that size are aligned to it.
    using LargeBlockAdvice = void (*)(void* block, std::size_t bytes);
    static constexpr std::size_t kLargeBlockBytes = std::size_t{1} << 21;

    explicit TableStore(LargeBlockAdvice advice = nullptr);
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
    // a negative column or row is not stored. A run writes millions of short texts, so the
    // common case (a text of at most seven bytes into a cell whose chunk exists) is inline.
    void SetCell(int column, int row, std::string_view text)
    {
        Slot* slot = ExistingSlot(column, row);
        if (slot && text.size() <= kInlineMax) [[likely]] {
            StoreInline(*slot, text);
            ++version_;
        } else {
            SetCellElsewhere(column, row, text);
        }
    }

    // The words a run writes again and again, held once for all the cells that show them.
    enum class Word : std::uint8_t { Free, Busy, Stop };
    static std::string_view WordText(Word word);  // "свободно", "занято", " СТОП "
    // The same as SetCell with WordText(word), without looking at the text.
    void SetCell(int column, int row, Word word);

    // The text of a cell; the empty text for one never written. Valid until the next change.
    std::string_view Cell(int column, int row) const;

    // Every cell loses its text; the counts stay.
    void Clear();

    // Bytes held for cells and texts, without the untouched rest of the newest block.
    std::size_t MemoryBytes() const;
    // Grows by one with every change; lets a view notice that it must repaint.
    std::uint64_t Version() const { return version_; }

private:
    // One cell: byte 0 tells what the other seven hold (TableStore.cpp); 0 to 7 is the length
    // of a text held in bytes 1 to 7, so an all-zero slot is the empty text.
    struct Slot {
        std::uint8_t bytes[8];
    };
    using Chunk = Slot*;  // kRowsPerChunk slots in the pool, or nullptr
    static constexpr std::size_t kInlineMax = 7;
    static constexpr int kRowsPerChunkShift = 10;
    static constexpr int kRowsPerChunk = 1 << kRowsPerChunkShift;

    // The slot of a cell whose chunk exists, or nullptr (also for a negative column or row).
    Slot* ExistingSlot(int column, int row) const
    {
        const auto c = static_cast<std::size_t>(static_cast<unsigned>(column));
        if (c >= columns_.size() || row < 0) [[unlikely]]
            return nullptr;
        const std::vector<Chunk>& chunks = columns_[c];
        const auto index = static_cast<std::size_t>(row) >> kRowsPerChunkShift;
        if (index >= chunks.size()) [[unlikely]]
            return nullptr;
        Slot* chunk = chunks[index];
        return chunk ? chunk + (row & (kRowsPerChunk - 1)) : nullptr;
    }

    static void StoreInline(Slot& slot, std::string_view text)
    {
        // Fixed-size moves that overlap, instead of a copy of variable length.
        const std::size_t size = text.size();
        const char* from = text.data();
        std::uint8_t* to = slot.bytes + 1;
        slot = Slot{};
        slot.bytes[0] = static_cast<std::uint8_t>(size);
        if (size >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + size - 4, from + size - 4, 4);
        } else if (size > 0) {
            to[0] = static_cast<std::uint8_t>(from[0]);
            to[size / 2] = static_cast<std::uint8_t>(from[size / 2]);
            to[size - 1] = static_cast<std::uint8_t>(from[size - 1]);
        }
    }

    Slot* NewSlot(int column, int row);
    void SetCellElsewhere(int column, int row, std::string_view text);

    // The memory of the chunks and of the arena's blocks, freed together.
    struct Pool;
    // The texts that do not fit in a slot.
    struct Arena;
    // columns_[c][row >> kRowsPerChunkShift] holds the chunk of column c with that row.
    std::vector<std::vector<Chunk>> columns_;
    std::unique_ptr<Pool> pool_;
    std::unique_ptr<Arena> arena_;
    int columnCount_ = 0;
    int rowCount_ = 0;
    std::uint64_t version_ = 0;
};
