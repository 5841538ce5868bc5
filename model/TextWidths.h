// The widths of the columns of a table's aligned text, measured from its records: the
// characters of each cell's text, or for the rows worked out whole the least and the greatest
// value of each column.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Cp1251.h"
#include "NumberText.h"
#include "PatternText.h"
#include "Records.h"
#include "RunTable.h"

namespace aligned_text {

// The characters of a cell's text. A number's are its bytes, but for a separator that would
// continue a UTF-8 character: such a byte is no character of its own.
inline std::size_t CellCharacters(const char* text, const WrittenCell& cell, int column)
{
    const auto separator = static_cast<unsigned char>(cell.separator);
    const bool number = column == kRequestColumn || (separator != 0 && (separator & 0xC0) != 0x80);
    return number ? cell.size : Utf8CharacterCount({text, cell.size});
}

// A request worked out whole after request 1, nearly every row of a long run, whose
// separators are characters of their own: its cells are numbers in the order of the columns
// and the constant words.
inline bool IsPlainWorked(const RequestRecord& record)
{
    if (record.reached != Reached::Worked || record.number == 1)
        return false;
    for (const auto& kind : record.separators)
        for (const char separator : kind)
            if ((static_cast<unsigned char>(separator) & 0xC0) == 0x80)
                return false;
    return true;
}

// The longest row: the columns of random service and a hundred channels.
constexpr int kMaxColumns = kFirstChannelColumnRandom + kMaxChannels + 2;

// The widths of rows worked out whole from the least and the greatest value of each column:
// below 2^36 a number is written with four decimals, so its width grows with its magnitude,
// and its sign shows once it does not round to zero. Far cheaper than a width a cell.
class WorkedExtremes {
public:
    void Add(const TableShape& shape, const RequestRecord& record)
    {
        any_ = true;
        lastNumber_ = std::max(lastNumber_, record.number);
        const DrawRecord& arrivalDraw = record.draws[0];
        Value(kArrivalDrawColumn, arrivalDraw.ri);
        Value(kArrivalDrawColumn + 1, arrivalDraw.minusLn);
        Value(kArrivalDrawColumn + 2, arrivalDraw.value);
        Value(kArrivalTimeColumn, record.arrival);
        if (shape.randomService) {
            const DrawRecord& serviceDraw = record.draws[1];
            Value(kServiceDrawColumn, serviceDraw.ri);
            Value(kServiceDrawColumn + 1, serviceDraw.minusLn);
            Value(kServiceDrawColumn + 2, serviceDraw.value);
        }
        const int first = shape.FirstChannelColumn();
        for (int channel = 0; channel < shape.channels; ++channel) {
            if (channel == record.channel)
                Value(first + channel, record.end);
            else
                words_[first + channel] |= record.Busy(channel) ? kBusyBit : kFreeBit;
        }
        words_[shape.ServedColumn()] |= record.Served() ? kMarkedBit : kNotMarkedBit;
        words_[shape.RefusedColumn()] |= record.Served() ? kNotMarkedBit : kMarkedBit;
    }

    // The widths into `widths`; false, with nothing done, when a value lies outside the range
    // where the width follows the magnitude (infinite, not a number, or from 2^36 on).
    bool Apply(const TableShape& shape, std::vector<std::size_t>& widths) const
    {
        if (!any_)
            return true;
        if (outside_)
            return false;
        const auto widen = [&](int column, std::size_t width) {
            auto& w = widths[static_cast<std::size_t>(column)];
            w = std::max(w, width);
        };
        widen(kRequestColumn, static_cast<std::size_t>(pattern_text::DecimalDigits(
                                  static_cast<std::uint64_t>(lastNumber_))));
        for (int c = 0; c < shape.ColumnCount(); ++c) {
            if (hasValue_[c])
                widen(c, std::max(NumberWidth(lowest_[c]), NumberWidth(highest_[c])));
            for (int word = 0; word < 4; ++word)
                if (words_[c] & (1u << word))
                    widen(c, kWordCharacters[word]);
        }
        return true;
    }

private:
    enum : unsigned char { kFreeBit = 1, kBusyBit = 2, kMarkedBit = 4, kNotMarkedBit = 8 };
    inline static const std::size_t kWordCharacters[] = {
        Utf8CharacterCount(kFreeWord), Utf8CharacterCount(kBusyWord), Utf8CharacterCount(kMark),
        Utf8CharacterCount(kNoMark)};
    static constexpr double kRange = 68719476736.0;  // 2^36

    void Value(int column, double value)
    {
        outside_ |= !(std::fabs(value) < kRange);
        hasValue_[column] = true;
        lowest_[column] = std::min(lowest_[column], value);
        highest_[column] = std::max(highest_[column], value);
    }
    // The width of a number's text, as the text of its cell gives it.
    static std::size_t NumberWidth(double value)
    {
        CellBuffer text;
        return FormatFloatTo(text, value, '.');
    }

    bool any_ = false;
    bool outside_ = false;
    std::int32_t lastNumber_ = 0;
    bool hasValue_[kMaxColumns] = {};
    double lowest_[kMaxColumns] = {};
    double highest_[kMaxColumns] = {};
    unsigned char words_[kMaxColumns] = {};
};

// The widths of `columns` columns over rows [begin, end).
template <typename Find>
std::vector<std::size_t> MeasureRows(const TableShape& shape, Find find, int begin, int end,
                                     std::size_t columns)
{
    std::vector<std::size_t> widths(columns, 0);
    const auto measure = [&](const RequestRecord* record) {
        CellBuffer text;
        for (int c = 0; record && c < shape.ColumnCount(); ++c) {
            const WrittenCell cell = CellTextInto(shape, *record, c, text);
            auto& width = widths[static_cast<std::size_t>(c)];
            width = std::max(width, CellCharacters(text, cell, c));
        }
    };
    WorkedExtremes worked;
    for (int r = begin; r < end; ++r) {
        const RequestRecord* record = find(r);
        if (record && IsPlainWorked(*record)) [[likely]]
            worked.Add(shape, *record);
        else
            measure(record);
    }
    if (!worked.Apply(shape, widths))
        for (int r = begin; r < end; ++r)  // a value out of the range: each row's widths
            measure(find(r));
    return widths;
}

}  // namespace aligned_text
