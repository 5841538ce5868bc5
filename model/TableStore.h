// The results table: a grid of single-line texts numbered from 0, stored compactly.
// A cell keeps its text also outside the current row and column counts, until it is
// overwritten, the table is emptied or the cell's group of rows is taken out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

class TableStore {
    struct Slot;
    struct Pool;
    struct Arena;

public:
    // Told of every large block the store takes for its cells, before the block is used: a
    // system may back such a block with large pages, so that a long run takes far fewer page
    // faults. Blocks of that size are aligned to it.
    using LargeBlockAdvice = void (*)(void* block, std::size_t bytes);
    static constexpr std::size_t kLargeBlockBytes = std::size_t{1} << 21;

    // Told of every change of the row count, on the thread that changes it.
    class RowCountListener {
    public:
        virtual void RowCountSet(int count) = 0;

    protected:
        ~RowCountListener() = default;
    };

    // Rows are held in groups of kRowsPerGroup: group g holds rows g * kRowsPerGroup on.
    static constexpr int kRowsPerGroupShift = 10;
    static constexpr int kRowsPerGroup = 1 << kRowsPerGroupShift;

    // The cells of one group of rows, taken out of the store: readable on any thread, alone,
    // while the store goes on with other rows. Its memory goes back to the store's blocks when
    // it is destroyed, on whatever thread.
    class RowGroup {
    public:
        RowGroup();
        ~RowGroup();
        RowGroup(RowGroup&& other) noexcept;
        RowGroup& operator=(RowGroup&& other) noexcept;
        RowGroup(const RowGroup&) = delete;
        RowGroup& operator=(const RowGroup&) = delete;

        int FirstRow() const { return firstRow_; }
        // The text of a cell of rows FirstRow() to FirstRow() + kRowsPerGroup - 1, as the
        // store held it; the empty text for any other.
        std::string_view Cell(int column, int row) const;

    private:
        friend class TableStore;
        void Release();

        std::shared_ptr<Pool> pool_;
        std::vector<Slot*> chunks_;  // by column; nullptr where the column held nothing
        std::unique_ptr<Arena> arena_;
        int firstRow_ = 0;
    };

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
        if (listener_) [[unlikely]]
            listener_->RowCountSet(rowCount_);
    }
    // nullptr: none. The listener must outlive its time as the store's listener.
    void SetRowCountListener(RowCountListener* listener) { listener_ = listener; }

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

    // Asks the processor to fetch the slots of a row for writing, in every column whose chunk
    // of that row exists: a run that writes row after row calls it a few rows ahead.
    void PrefetchRow(int row) const
    {
        const auto index = static_cast<std::size_t>(static_cast<unsigned>(row)) >> kRowsPerGroupShift;
        for (const std::vector<Chunk>& chunks : columns_)
            if (index < chunks.size() && chunks[index])
                __builtin_prefetch(chunks[index] + (row & (kRowsPerGroup - 1)), 1);
    }

    // The text of a cell; the empty text for one never written. Valid until the next change.
    std::string_view Cell(int column, int row) const;

    // Takes the cells of a group of rows out: in the store they are empty from now on, as if
    // never written, until they are written again.
    RowGroup TakeRowGroup(int group);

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
    using Chunk = Slot*;  // kRowsPerGroup slots of one column, or nullptr
    static constexpr std::size_t kInlineMax = 7;

    // The slot of a cell whose chunk exists, or nullptr (also for a negative column or row).
    Slot* ExistingSlot(int column, int row) const
    {
        const auto c = static_cast<std::size_t>(static_cast<unsigned>(column));
        if (c >= columns_.size() || row < 0) [[unlikely]]
            return nullptr;
        const std::vector<Chunk>& chunks = columns_[c];
        const auto index = static_cast<std::size_t>(row) >> kRowsPerGroupShift;
        if (index >= chunks.size()) [[unlikely]]
            return nullptr;
        Slot* chunk = chunks[index];
        return chunk ? chunk + (row & (kRowsPerGroup - 1)) : nullptr;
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
    // The text of a slot whose longer texts are in `arena` (which may be nullptr).
    static std::string_view TextOf(const Slot& slot, const Arena* arena);

    Slot* NewSlot(int column, int row);
    void SetCellElsewhere(int column, int row, std::string_view text);
    Arena& ArenaOf(int row);

    // The chunks and the arenas' blocks come from the pool, and go back to it.
    std::shared_ptr<Pool> pool_;
    // columns_[c][group] holds the chunk of column c with the rows of that group.
    std::vector<std::vector<Chunk>> columns_;
    // The texts that do not fit in a slot, for each group of rows.
    std::vector<std::unique_ptr<Arena>> arenas_;
    int columnCount_ = 0;
    int rowCount_ = 0;
    std::uint64_t version_ = 0;
    RowCountListener* listener_ = nullptr;
};
