// The results table in compact form: one 8-byte slot per cell, held column by column in chunks
// of rows, with short texts inline, the run's recurring words shared, and other texts in an
// arena of fixed-size blocks, so that growth never copies what is already stored. Chunks and
// arena blocks are carved from a pool of blocks that grow to a large size.
#include "TableStore.h"

#include <algorithm>
#include <array>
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

constexpr std::size_t kBlockBytes = std::size_t{1} << 16;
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
    static constexpr std::size_t kFirstBlockBytes = kBlockBytes;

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

    // Bytes of at most kBlockBytes, uninitialised, valid until the pool is freed.
    char* Take(std::size_t bytes)
    {
        if (left < bytes) [[unlikely]] {
            blocks.reserve(blocks.size() + 1);
            if (left > 0 && bytes == kFirstBlockBytes) {
                // A whole small block of its own, so that the rest of the current one stays
                // for the chunks.
                char* own = static_cast<char*>(
                    ::operator new(bytes, std::align_val_t{Alignment(bytes)}));
                blocks.push_back({own, bytes});
                held += bytes;
                return own;
            }
            const std::size_t size = lastSize == 0 || !advice
                                         ? kFirstBlockBytes
                                         : std::min(lastSize * 2, kLargeBlockBytes);
            lastSize = size;
            char* fresh = static_cast<char*>(
                ::operator new(size, std::align_val_t{Alignment(size)}));
            blocks.push_back({fresh, size});
            if (size == kLargeBlockBytes && advice)
                advice(fresh, size);
            held += left;  // the rest of the previous block stays unused
            next = fresh;
            left = size;
        }
        char* piece = next;
        next += bytes;
        left -= bytes;
        held += bytes;
        return piece;
    }

    std::size_t MemoryBytes() const
    {
        return sizeof(Pool) + blocks.capacity() * sizeof(Block) + held;
    }

    LargeBlockAdvice advice;
    std::vector<Block> blocks;
    char* next = nullptr;
    std::size_t left = 0;
    std::size_t lastSize = 0;  // of the newest block that pieces are carved from
    std::size_t held = 0;  // bytes handed out or left behind
};

struct TableStore::Arena {
    explicit Arena(Pool& pool) : pool(pool) {}

    Pool& pool;
    std::vector<char*> blocks;
    std::size_t blockUsed = kBlockBytes;  // the last block is full until one is made
    std::vector<std::string> longTexts;

    // Stores a text of more than seven bytes that is not a shared one.
    void Store(Slot& slot, std::string_view text)
    {
        if (text.size() <= kArenaTextMax) {
            if (kBlockBytes - blockUsed < text.size()) [[unlikely]] {
                blocks.reserve(blocks.size() + 1);
                blocks.push_back(pool.Take(kBlockBytes));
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

    std::size_t MemoryBytes() const
    {
        std::size_t bytes = sizeof(Arena);
        bytes += blocks.capacity() * sizeof(blocks[0]);  // the blocks are the pool's
        bytes += longTexts.capacity() * sizeof(std::string);
        for (const auto& text : longTexts)
            bytes += text.capacity() + 1;
        return bytes;
    }
};

TableStore::TableStore(LargeBlockAdvice advice)
    : pool_(std::make_unique<Pool>(advice)), arena_(std::make_unique<Arena>(*pool_))
{
}

TableStore::~TableStore() = default;

TableStore::Slot* TableStore::NewSlot(int column, int row)
{
    const auto c = static_cast<std::size_t>(column);
    if (c >= columns_.size())
        columns_.resize(c + 1);
    auto& chunks = columns_[c];
    const auto index = static_cast<std::size_t>(row) >> kRowsPerChunkShift;
    if (index >= chunks.size())
        chunks.resize(index + 1);
    auto& chunk = chunks[index];
    if (!chunk) {
        static_assert(kRowsPerChunk * sizeof(Slot) <= kBlockBytes);
        void* bytes = pool_->Take(kRowsPerChunk * sizeof(Slot));
        std::memset(bytes, 0, kRowsPerChunk * sizeof(Slot));  // all empty
        chunk = static_cast<Slot*>(bytes);
    }
    return &chunk[row & (kRowsPerChunk - 1)];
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
        arena_->Store(*slot, text);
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
    const std::uint8_t tag = slot->bytes[0];
    if (tag <= kInlineMax)
        return {reinterpret_cast<const char*>(slot->bytes + 1), tag};
    if (tag == kShared)
        return kSharedTexts[slot->bytes[1]];
    return arena_->Text(*slot);
}

void TableStore::Clear()
{
    columns_.clear();
    columns_.shrink_to_fit();
    arena_.reset();
    pool_ = std::make_unique<Pool>(pool_->advice);
    arena_ = std::make_unique<Arena>(*pool_);
    ++version_;
}

std::size_t TableStore::MemoryBytes() const
{
    std::size_t bytes = sizeof(TableStore) + columns_.capacity() * sizeof(columns_[0]);
    for (const auto& chunks : columns_)
        bytes += chunks.capacity() * sizeof(Chunk);
    return bytes + pool_->MemoryBytes() + arena_->MemoryBytes();
}
