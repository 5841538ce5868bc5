// The results table in compact form: one 8-byte slot per cell, held column by column in chunks
// of rows, with short texts inline, the run's recurring words shared, and other texts in an
// arena of fixed-size blocks, so that growth never copies what is already stored.
#include "TableStore.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A slot: byte 0 tells what the other seven hold.
//  0..7       an inline text of that many bytes in bytes 1..7 (an all-zero slot is empty);
//  kShared    byte 1 is the index of a shared text;
//  kArena     byte 1 the length, bytes 2..3 the offset in the block, bytes 4..7 the block;
//  kLong      bytes 4..7 the index of a text too long for a block.
struct Slot {
    std::uint8_t bytes[8];
};
static_assert(sizeof(Slot) == 8);

constexpr std::uint8_t kInlineMax = 7;
constexpr std::uint8_t kShared = 0xF0;
constexpr std::uint8_t kArena = 0xF1;
constexpr std::uint8_t kLong = 0xF2;

constexpr int kRowsPerChunkShift = 10;
constexpr int kRowsPerChunk = 1 << kRowsPerChunkShift;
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

// Copies of a few bytes are the common case: fixed-size moves that overlap instead of a call.
inline void CopyFew(void* to, const char* from, std::size_t size)
{
    auto* out = static_cast<char*>(to);
    if (size >= 8 && size <= 16) {
        std::memcpy(out, from, 8);
        std::memcpy(out + size - 8, from + size - 8, 8);
    } else if (size >= 4 && size < 8) {
        std::memcpy(out, from, 4);
        std::memcpy(out + size - 4, from + size - 4, 4);
    } else if (size > 0 && size < 4) {
        out[0] = from[0];
        out[size / 2] = from[size / 2];
        out[size - 1] = from[size - 1];
    } else if (size > 16) {
        std::memcpy(out, from, size);
    }
}

// The index of a shared text, or -1; only a text of the same length is compared.
inline int SharedIndex(std::string_view text)
{
    for (std::size_t i = 0; i < kSharedTexts.size(); ++i)
        if (text.size() == kSharedTexts[i].size() &&
            std::memcmp(text.data(), kSharedTexts[i].data(), kSharedTexts[i].size()) == 0)
            return static_cast<int>(i);
    return -1;
}
std::uint32_t GetU32(const std::uint8_t* at)
{
    return at[0] | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
           (std::uint32_t{at[3]} << 24);
}

}  // namespace

struct TableStore::Impl {
    using Chunk = std::unique_ptr<Slot[]>;
    // columns[c][row >> shift] is the chunk of column c that holds the row, or empty.
    std::vector<std::vector<Chunk>> columns;
    std::size_t chunkCount = 0;
    std::vector<std::unique_ptr<char[]>> blocks;
    std::size_t blockUsed = kBlockBytes;  // the last block is full until one is made
    std::vector<std::string> longTexts;

    // The slot of a cell whose chunk exists, or nullptr.
    Slot* ExistingSlot(int column, int row)
    {
        const auto c = static_cast<std::size_t>(column);
        if (c >= columns.size()) [[unlikely]]
            return nullptr;
        const auto& chunks = columns[c];
        const auto index = static_cast<std::size_t>(row) >> kRowsPerChunkShift;
        if (index >= chunks.size()) [[unlikely]]
            return nullptr;
        Slot* chunk = chunks[index].get();
        return chunk ? chunk + (row & (kRowsPerChunk - 1)) : nullptr;
    }

    [[gnu::noinline]] Slot* NewSlot(int column, int row)
    {
        const auto c = static_cast<std::size_t>(column);
        if (c >= columns.size())
            columns.resize(c + 1);
        auto& chunks = columns[c];
        const auto index = static_cast<std::size_t>(row) >> kRowsPerChunkShift;
        if (index >= chunks.size())
            chunks.resize(index + 1);
        auto& chunk = chunks[index];
        if (!chunk) {
            chunk = std::make_unique<Slot[]>(kRowsPerChunk);  // value-initialised: all empty
            ++chunkCount;
        }
        return &chunk[row & (kRowsPerChunk - 1)];
    }

    const Slot* FindSlot(int column, int row) const
    {
        const auto c = static_cast<std::size_t>(column);
        if (c >= columns.size())
            return nullptr;
        const auto& chunks = columns[c];
        const auto index = static_cast<std::size_t>(row) >> kRowsPerChunkShift;
        if (index >= chunks.size() || !chunks[index])
            return nullptr;
        return &chunks[index][row & (kRowsPerChunk - 1)];
    }

    static void StoreInline(Slot& slot, std::string_view text)
    {
        slot = Slot{};
        slot.bytes[0] = static_cast<std::uint8_t>(text.size());
        CopyFew(slot.bytes + 1, text.data(), text.size());
    }

    [[gnu::noinline]] void StoreLonger(Slot& slot, std::string_view text)
    {
        slot = Slot{};
        if (const int shared = SharedIndex(text); shared >= 0) {
            slot.bytes[0] = kShared;
            slot.bytes[1] = static_cast<std::uint8_t>(shared);
            return;
        }
        if (text.size() <= kArenaTextMax) {
            if (kBlockBytes - blockUsed < text.size()) [[unlikely]] {
                blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
                blockUsed = 0;
            }
            CopyFew(blocks.back().get() + blockUsed, text.data(), text.size());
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
        const std::uint8_t tag = slot.bytes[0];
        if (tag <= kInlineMax)
            return {reinterpret_cast<const char*>(slot.bytes + 1), tag};
        switch (tag) {
        case kShared:
            return kSharedTexts[slot.bytes[1]];
        case kArena:
            return {blocks[GetU32(slot.bytes + 4)].get() + GetU16(slot.bytes + 2), slot.bytes[1]};
        default:
            return longTexts[GetU32(slot.bytes + 4)];
        }
    }

    void Clear()
    {
        columns.clear();
        columns.shrink_to_fit();
        chunkCount = 0;
        blocks.clear();
        blocks.shrink_to_fit();
        blockUsed = kBlockBytes;
        longTexts.clear();
        longTexts.shrink_to_fit();
    }

    std::size_t MemoryBytes() const
    {
        std::size_t bytes = sizeof(Impl);
        bytes += columns.capacity() * sizeof(std::vector<Chunk>);
        for (const auto& chunks : columns)
            bytes += chunks.capacity() * sizeof(Chunk);
        bytes += chunkCount * kRowsPerChunk * sizeof(Slot);
        bytes += blocks.capacity() * sizeof(std::unique_ptr<char[]>) + blocks.size() * kBlockBytes;
        bytes += longTexts.capacity() * sizeof(std::string);
        for (const auto& text : longTexts)
            bytes += text.capacity() + 1;
        return bytes;
    }
};

TableStore::TableStore() : impl_(new Impl) {}

TableStore::~TableStore() { delete impl_; }

void TableStore::SetCell(int column, int row, std::string_view text)
{
    if (column < 0 || row < 0)
        return;
    Slot* slot = impl_->ExistingSlot(column, row);
    if (!slot) [[unlikely]]
        slot = impl_->NewSlot(column, row);
    if (text.size() <= kInlineMax)
        Impl::StoreInline(*slot, text);
    else
        impl_->StoreLonger(*slot, text);
    ++version_;
}

std::string_view TableStore::WordText(Word word)
{
    return kSharedTexts[static_cast<std::size_t>(word)];
}

void TableStore::SetCell(int column, int row, Word word)
{
    if (column < 0 || row < 0)
        return;
    Slot* slot = impl_->ExistingSlot(column, row);
    if (!slot) [[unlikely]]
        slot = impl_->NewSlot(column, row);
    *slot = Slot{};
    slot->bytes[0] = kShared;
    slot->bytes[1] = static_cast<std::uint8_t>(word);
    ++version_;
}

std::string_view TableStore::Cell(int column, int row) const
{
    if (column < 0 || row < 0)
        return {};
    const Slot* slot = impl_->FindSlot(column, row);
    return slot ? impl_->Text(*slot) : std::string_view{};
}

void TableStore::Clear()
{
    impl_->Clear();
    ++version_;
}

std::size_t TableStore::MemoryBytes() const { return impl_->MemoryBytes(); }
