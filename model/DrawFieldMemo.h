// The texts of a draw's three numbers (ri, -Ln(ri), the gap or service time) as a line of a
// table's text writes them, kept for the draws to come: a run's draws take a few thousand
// values over and over (ri are numbers of four decimals, generated or typed), so most draws
// find their texts made. An entry is used only for the very same three doubles and separator,
// so what it gives is what making the texts again gives. One table per draw kind and style of
// line (the CSV line, the JSON array, the aligned text), at the place of ri's fourth-decimal
// units; kept per thread, since blocks of rows are made into text on several at once.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "Records.h"

class DrawFieldMemo {
public:
    static constexpr std::size_t kTextRoom = 38;
    static constexpr std::size_t kCopyBytes = 48;  // copied whole: the entry after it is room

    struct alignas(64) Entry {
        std::uint64_t ri = 0;
        std::uint64_t minusLn = 0;
        std::uint64_t value = 0;
        char separator = 0;  // of all three fields (a line's are alike); 0: nothing kept
        std::uint8_t size = 0;
        char text[kTextRoom] = {};
    };
    static_assert(sizeof(Entry) == 64);
    static constexpr int kPlaces = 10000;

    // One pair of tables per style of line: the fields are kept with their punctuation.
    template <typename Style>
    static Entry* Table(DrawKind kind)
    {
        thread_local std::unique_ptr<Entry[]> tables;
        if (!tables)
            tables = std::make_unique<Entry[]>(2 * (kPlaces + 1));  // one more as room
        return tables.get() + (kind == DrawKind::Service ? kPlaces + 1 : 0);
    }
    // The entry for a draw of ri at the table's place for it, kept or not.
    static Entry& At(Entry* table, double ri)
    {
        const double scaled = ri * kPlaces;
        // Anything but a number from 0 up to 1 goes to place 0, where it is looked for all the
        // same.
        const int place = scaled >= 0 && scaled < kPlaces ? static_cast<int>(scaled + 0.5) : 0;
        return table[place < kPlaces ? place : 0];
    }
    static bool Holds(const Entry& entry, const DrawRecord& draw, char separator)
    {
        return entry.separator == separator && entry.ri == std::bit_cast<std::uint64_t>(draw.ri) &&
               entry.minusLn == std::bit_cast<std::uint64_t>(draw.minusLn) &&
               entry.value == std::bit_cast<std::uint64_t>(draw.value);
    }
    static void Keep(Entry& entry, const DrawRecord& draw, char separator, const char* text,
                     std::size_t size)
    {
        if (size > kTextRoom || separator == 0)
            return;
        entry.ri = std::bit_cast<std::uint64_t>(draw.ri);
        entry.minusLn = std::bit_cast<std::uint64_t>(draw.minusLn);
        entry.value = std::bit_cast<std::uint64_t>(draw.value);
        entry.separator = separator;
        entry.size = static_cast<std::uint8_t>(size);
        std::memcpy(entry.text, text, size);
    }
};
