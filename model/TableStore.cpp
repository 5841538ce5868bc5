// The results table in compact form: one 8-byte slot per cell, held column by column in chunks
// of a group of rows, with short texts inline, the run's recurring words shared, and other
// texts in an arena of fixed-size blocks for each group, so that growth never copies what is
// already stored and a group of rows can be taken out whole. Chunks and arena blocks are
// carved from a pool of blocks that grow to a large size, and go back to it.
#include "TableStore.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <new>
#include <string>

namespace {

// What byte 0 of a slot says beyond an inline length (0 to 7):
//  kShared    byte 1 is the index of a shared text;
//  kArena     byte 1 the length, bytes 2..3 the offset in the block, bytes 4..7 the block;
//  kLong      bytes 4..7 the index of a text too long for a block.
constexpr std::uint8_t kShared = 0xF0;
constexpr std::uint8_t kArena = 0xF1;
constexpr std::uint8_t kLong = 0xF2;

constexpr std::size_t kArenaBlockBytes = std::size_t{1} << 14;
constexpr std::size_t kArenaTextMax = 255;

// Texts a run writes again and again; stored once, referenced by every cell that holds them.
// In the order of TableStore::Word.
constexpr std::array<std::string_view, 3> kSharedTexts = {"свободно", "занято", " СТОП "};

void PutU16(std::uint8_t* at, std::uint32_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}
void PutU32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint32_t GetU16(const std::uint8_t* at) { return at[0] | (std::uint32_t{at[1]} << 8); }
std::uint32_t GetU32(const std::uint8_t* at)
{
    return at[0] | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
           (std::uint32_t{at[3]} << 24);
}

// The index of a shared text, or -1; only a text of the same length is compared.
int SharedIndex(std::string_view text)
{
    for (std::size_t i = 0; i < kSharedTexts.size(); ++i)
        if (text.size() == kSharedTexts[i].size() &&
            std::memcmp(text.data(), kSharedTexts[i].data(), kSharedTexts[i].size()) == 0)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

struct TableStore::Pool {
    // A block of the pool. With an advice, the first ones are small, for the few rows of a run
    // in class, then they double up to kLargeBlockBytes, aligned to their size, so that a long
    // run's table lies in blocks that the system may back with large pages. Without one they
    // all stay small: the allocator then hands the memory of an emptied table to the next run
    // as it is, where fresh large blocks would be faulted in again.
    struct Block {
        char* bytes;
        std::size_t size;
    };
    static constexpr std::size_t kFirstBlockBytes = std::size_t{1} << 16;
    static constexpr std::size_t kChunkBytes = kRowsPerGroup * sizeof(Slot);
    // Pieces of two sizes, the larger two of the smaller, blocks a whole number of either.
    static_assert(kArenaBlockBytes == 2 * kChunkBytes && kFirstBlockBytes % kArenaBlockBytes == 0);

    explicit Pool(LargeBlockAdvice advice) : advice(advice) {}
    ~Pool()
    {
        for (const Block& block : blocks)
            ::operator delete(block.bytes, std::align_val_t{Alignment(block.size)});
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    static std::size_t Alignment(std::size_t size)
    {
        return size == kLargeBlockBytes ? kLargeBlockBytes : alignof(std::max_align_t);
    }

    // A chunk's or an arena block's bytes, uninitialised, valid until given back or until the
    // pool is freed. Pieces given back are handed out again first.
    char* Take(std::size_t bytes)
    {
        std::lock_guard lock(mutex);
        std::vector<char*>& given = GivenBack(bytes);
        if (!given.empty()) {
            char* piece = given.back();
            given.pop_back();
            held += bytes;
            return piece;
        }
        if (left < bytes) [[unlikely]] {
            const std::size_t size = lastSize == 0 || !advice
                                         ? kFirstBlockBytes
                                         : std::min(lastSize * 2, kLargeBlockBytes);
            blocks.reserve(blocks.size() + 1);
            char* fresh = static_cast<char*>(
                ::operator new(size, std::align_val_t{Alignment(size)}));
            blocks.push_back({fresh, size});
            if (size == kLargeBlockBytes && advice)
                advice(fresh, size);
            if (left > 0) {  // the rest of the previous block, one chunk, for a later chunk
                Carve(kChunkBytes);
                givenChunks.push_back(next);
            }
            lastSize = size;
            next = fresh;
            left = size;
        }
        Carve(bytes);
        char* piece = next;
        next += bytes;
        left -= bytes;
        held += bytes;
        return piece;
    }

    // On any thread.
    void Give(char* piece, std::size_t bytes)
    {
        std::lock_guard lock(mutex);
        GivenBack(bytes).push_back(piece);  // never allocates: room was made at its carving
        held -= bytes;
    }

    std::size_t MemoryBytes() const
    {
        std::lock_guard lock(mutex);
        return sizeof(Pool) + blocks.capacity() * sizeof(Block) + held +
               (givenChunks.capacity() + givenArenaBlocks.capacity()) * sizeof(char*);
    }

    const LargeBlockAdvice advice;

private:
    std::vector<char*>& GivenBack(std::size_t bytes)
    {
        return bytes == kChunkBytes ? givenChunks : givenArenaBlocks;
    }
    // Counts a piece cut from a block, with room among the pieces given back for every piece
    // of its size, so that giving one back (as a destructor does) cannot fail.
    void Carve(std::size_t bytes)
    {
        std::size_t& carved = bytes == kChunkBytes ? carvedChunks : carvedArenaBlocks;
        std::vector<char*>& given = GivenBack(bytes);
        if (given.capacity() < carved + 1)
            given.reserve(std::max(2 * given.capacity(), carved + 1));  // growth stays linear
        ++carved;
    }

    mutable std::mutex mutex;
    std::vector<Block> blocks;
    std::vector<char*> givenChunks;
    std::vector<char*> givenArenaBlocks;
    std::size_t carvedChunks = 0;
    std::size_t carvedArenaBlocks = 0;
    char* next = nullptr;
    std::size_t left = 0;
    std::size_t lastSize = 0;  // of the newest block
    std::size_t held = 0;      // bytes handed out and not given back
};

// The texts of one group of rows that do not fit in their slots.
struct TableStore::Arena {
    explicit Arena(Pool& pool) : pool(pool) {}
    ~Arena()
    {
        for (char* block : blocks)
            pool.Give(block, kArenaBlockBytes);
    }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    Pool& pool;
    std::vector<char*> blocks;
    std::size_t blockUsed = kArenaBlockBytes;  // the last block is full until one is made
    std::vector<std::string> longTexts;

    // Stores a text of more than seven bytes that is not a shared one.
    void Store(Slot& slot, std::string_view text)
    {
        if (text.size() <= kArenaTextMax) {
            if (kArenaBlockBytes - blockUsed < text.size()) [[unlikely]] {
                blocks.reserve(blocks.size() + 1);
                blocks.push_back(pool.Take(kArenaBlockBytes));
                blockUsed = 0;
            }
            std::memcpy(blocks.back() + blockUsed, text.data(), text.size());
            slot.bytes[0] = kArena;
            slot.bytes[1] = static_cast<std::uint8_t>(text.size());
            PutU16(slot.bytes + 2, static_cast<std::uint32_t>(blockUsed));
            PutU32(slot.bytes + 4, static_cast<std::uint32_t>(blocks.size() - 1));
            blockUsed += text.size();
            return;
        }
        slot.bytes[0] = kLong;
        PutU32(slot.bytes + 4, static_cast<std::uint32_t>(longTexts.size()));
        longTexts.emplace_back(text);
    }

    std::string_view Text(const Slot& slot) const
    {
        if (slot.bytes[0] == kArena)
            return {blocks[GetU32(slot.bytes + 4)] + GetU16(slot.bytes + 2), slot.bytes[1]};
        return longTexts[GetU32(slot.bytes + 4)];
    }

    // Besides the blocks, which are counted in the pool.
    std::size_t MemoryBytes() const
    {
        std::size_t bytes = sizeof(Arena) + blocks.capacity() * sizeof(blocks[0]);
        bytes += longTexts.capacity() * sizeof(std::string);
        for (const auto& text : longTexts)
            bytes += text.capacity() + 1;
        return bytes;
    }
};

TableStore::TableStore(LargeBlockAdvice advice) : pool_(std::make_shared<Pool>(advice)) {}

TableStore::~TableStore() = default;

std::string_view TableStore::TextOf(const Slot& slot, const Arena* arena)
{
    const std::uint8_t tag = slot.bytes[0];
    if (tag <= kInlineMax)
        return {reinterpret_cast<const char*>(slot.bytes + 1), tag};
    if (tag == kShared)
        return kSharedTexts[slot.bytes[1]];
    return arena ? arena->Text(slot) : std::string_view{};
}

TableStore::Slot* TableStore::NewSlot(int column, int row)
{
    const auto c = static_cast<std::size_t>(column);
    if (c >= columns_.size())
        columns_.resize(c + 1);
    auto& chunks = columns_[c];
    const auto index = static_cast<std::size_t>(row) >> kRowsPerGroupShift;
    if (index >= chunks.size())
        chunks.resize(index + 1);
    auto& chunk = chunks[index];
    if (!chunk) {
        void* bytes = pool_->Take(Pool::kChunkBytes);
        std::memset(bytes, 0, Pool::kChunkBytes);  // all empty
        chunk = static_cast<Slot*>(bytes);
    }
    return &chunk[row & (kRowsPerGroup - 1)];
}

TableStore::Arena& TableStore::ArenaOf(int row)
{
    const auto index = static_cast<std::size_t>(row) >> kRowsPerGroupShift;
    if (index >= arenas_.size())
        arenas_.resize(index + 1);
    if (!arenas_[index])
        arenas_[index] = std::make_unique<Arena>(*pool_);
    return *arenas_[index];
}

void TableStore::SetCellElsewhere(int column, int row, std::string_view text)
{
    if (column < 0 || row < 0)
        return;
    Slot* slot = ExistingSlot(column, row);
    if (!slot)
        slot = NewSlot(column, row);
    *slot = Slot{};
    if (text.size() <= kInlineMax)
        StoreInline(*slot, text);
    else if (const int shared = SharedIndex(text); shared >= 0) {
        slot->bytes[0] = kShared;
        slot->bytes[1] = static_cast<std::uint8_t>(shared);
    } else
        ArenaOf(row).Store(*slot, text);
    ++version_;
}

std::string_view TableStore::WordText(Word word)
{
    return kSharedTexts[static_cast<std::size_t>(word)];
}

void TableStore::SetCell(int column, int row, Word word)
{
    Slot* slot = ExistingSlot(column, row);
    if (!slot) [[unlikely]] {
        if (column < 0 || row < 0)
            return;
        slot = NewSlot(column, row);
    }
    *slot = Slot{};
    slot->bytes[0] = kShared;
    slot->bytes[1] = static_cast<std::uint8_t>(word);
    ++version_;
}

std::string_view TableStore::Cell(int column, int row) const
{
    const Slot* slot = ExistingSlot(column, row);
    if (!slot)
        return {};
    if (slot->bytes[0] <= kInlineMax || slot->bytes[0] == kShared)
        return TextOf(*slot, nullptr);
    const auto index = static_cast<std::size_t>(row) >> kRowsPerGroupShift;
    return TextOf(*slot, index < arenas_.size() ? arenas_[index].get() : nullptr);
}

TableStore::RowGroup TableStore::TakeRowGroup(int group)
{
    RowGroup taken;
    if (group < 0)
        return taken;
    const auto index = static_cast<std::size_t>(group);
    taken.pool_ = pool_;
    taken.firstRow_ = group << kRowsPerGroupShift;
    taken.chunks_.assign(columns_.size(), nullptr);
    for (std::size_t c = 0; c < columns_.size(); ++c)
        if (index < columns_[c].size())
            std::swap(taken.chunks_[c], columns_[c][index]);
    if (index < arenas_.size())
        taken.arena_ = std::move(arenas_[index]);
    ++version_;
    return taken;
}

void TableStore::Clear()
{
    // The texts first: the arenas give their blocks back to the pool they came from. Groups
    // taken out keep that pool until they are destroyed.
    arenas_.clear();
    arenas_.shrink_to_fit();
    columns_.clear();
    columns_.shrink_to_fit();
    pool_ = std::make_shared<Pool>(pool_->advice);
    ++version_;
}

std::size_t TableStore::MemoryBytes() const
{
    std::size_t bytes = sizeof(TableStore) + columns_.capacity() * sizeof(columns_[0]);
    for (const auto& chunks : columns_)
        bytes += chunks.capacity() * sizeof(Chunk);
    bytes += arenas_.capacity() * sizeof(arenas_[0]);
    for (const auto& arena : arenas_)
        if (arena)
            bytes += arena->MemoryBytes();
    return bytes + pool_->MemoryBytes();
}

TableStore::RowGroup::RowGroup() = default;

TableStore::RowGroup::~RowGroup() { Release(); }

TableStore::RowGroup::RowGroup(RowGroup&& other) noexcept = default;

TableStore::RowGroup& TableStore::RowGroup::operator=(RowGroup&& other) noexcept
{
    if (this != &other) {
        Release();
        pool_ = std::move(other.pool_);
        chunks_ = std::move(other.chunks_);
        arena_ = std::move(other.arena_);
        firstRow_ = other.firstRow_;
    }
    return *this;
}

void TableStore::RowGroup::Release()
{
    if (pool_) {
        for (Slot* chunk : chunks_)
            if (chunk)
                pool_->Give(reinterpret_cast<char*>(chunk), Pool::kChunkBytes);
    }
    chunks_.clear();
    arena_.reset();  // gives its blocks back
    pool_.reset();
}

std::string_view TableStore::RowGroup::Cell(int column, int row) const
{
    const int at = row - firstRow_;
    const auto c = static_cast<std::size_t>(static_cast<unsigned>(column));
    if (at < 0 || at >= kRowsPerGroup || c >= chunks_.size() || !chunks_[c])
        return {};
    return TextOf(chunks_[c][at], arena_.get());
}
