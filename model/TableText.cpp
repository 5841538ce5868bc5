// The table as CSV, line by line straight from the records; the same lines with the
// punctuation of JSON arrays of strings for smo-cli's JSON.
#include "TableText.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "DrawFieldMemo.h"
#include "NumberText.h"
#include "PatternText.h"
#include "RunTable.h"
#include "TableCaptions.h"

namespace {

constexpr std::string_view kCsvLineEnd = "\r\n";
// Rows formatted at a time when a whole table is written: a few hundred kilobytes.
constexpr int kCsvRowsPerPiece = 4096;

// What a byte asks of its CSV field: a comma, a quote, CR and LF ask for quotes around it, a
// quote for itself doubled too.
constexpr std::uint8_t kQuotes = 1;
constexpr std::uint8_t kQuoteDoubled = 2;
constexpr std::array<std::uint8_t, 256> kCsvAsks = [] {
    std::array<std::uint8_t, 256> asks{};
    asks[','] = asks['\r'] = asks['\n'] = kQuotes;
    asks['"'] = kQuotes | kQuoteDoubled;
    return asks;
}();

// What the bytes of a field ask of it. Fields are a few bytes long: the bytes are looked at
// one by one, where gcc's vector loop costs more than it saves (clang has no such attribute).
#if defined(__clang__)
#define SMO_SCALAR_LOOP
#else
#define SMO_SCALAR_LOOP [[gnu::optimize("no-tree-vectorize")]]
#endif
[[gnu::always_inline]] SMO_SCALAR_LOOP inline std::uint8_t CsvAsks(std::string_view text)
{
    std::uint8_t asks = 0;
    for (const char c : text)
        asks |= kCsvAsks[static_cast<unsigned char>(c)];
    return asks;
}

// What a byte asks of a JSON string: an escape for the quote, the backslash and the control
// characters, as the writer of the document around the rows makes them. A cell has such a byte
// only when the decimal separator is the quote or the backslash.
constexpr std::uint8_t kEscaped = 1;
constexpr std::array<std::uint8_t, 256> kJsonAsks = [] {
    std::array<std::uint8_t, 256> asks{};
    for (int c = 0; c < 0x20; ++c)
        asks[static_cast<std::size_t>(c)] = kEscaped;
    asks['"'] = asks['\\'] = kEscaped;
    return asks;
}();

// One field with what its bytes ask; at most 2 * size + 2 bytes.
[[gnu::always_inline]] inline char* PutCsvField(std::string_view text, std::uint8_t asks, char* at)
{
    if (asks == 0) {
        if (!text.empty())  // an empty text may have no bytes at all
            std::memcpy(at, text.data(), text.size());
        return at + text.size();
    }
    *at++ = '"';
    if ((asks & kQuoteDoubled) == 0) {
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    } else {
        for (const char c : text) {
            *at++ = c;
            if (c == '"')
                *at++ = '"';
        }
    }
    *at++ = '"';
    return at;
}

// A JSON string's text, its escaped bytes as the document's writer escapes them; at most
// 6 * size bytes.
inline char* PutJsonText(std::string_view text, char* at)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (kJsonAsks[byte] == 0) {
            *at++ = c;
            continue;
        }
        *at++ = '\\';
        switch (c) {
        case '"':
        case '\\': *at++ = c; break;
        case '\b': *at++ = 'b'; break;
        case '\t': *at++ = 't'; break;
        case '\n': *at++ = 'n'; break;
        case '\f': *at++ = 'f'; break;
        case '\r': *at++ = 'r'; break;
        default:
            std::memcpy(at, "u00", 3);
            at[3] = kHex[byte >> 4];
            at[4] = kHex[byte & 15];
            at += 5;
        }
    }
    return at;
}

// The punctuation of a line of cells, and what a cell's bytes ask of it: a CSV line, or a JSON
// array of strings (the rows of a JSON table, each but the first after a comma).
struct CsvStyle {
    static constexpr std::string_view kOpen = "";
    static constexpr std::string_view kBetween = ",";
    static constexpr std::string_view kClose = kCsvLineEnd;
    static constexpr std::string_view kBeforeRow = "";
    static constexpr const std::array<std::uint8_t, 256>& kAsks = kCsvAsks;
    // The asks of the decimal separator that the quick line cannot meet: a doubled quote.
    static constexpr std::uint8_t kNotQuick = kQuoteDoubled;
    static constexpr std::size_t kFieldGrowth = 2;  // bytes written per byte of text, at most
    static char* PutField(std::string_view text, std::uint8_t asks, char* at)
    {
        return PutCsvField(text, asks, at);
    }
};

struct JsonStyle {
    static constexpr std::string_view kOpen = "[\"";
    static constexpr std::string_view kBetween = "\",\"";
    static constexpr std::string_view kClose = "\"]";
    static constexpr std::string_view kBeforeRow = ",";
    static constexpr const std::array<std::uint8_t, 256>& kAsks = kJsonAsks;
    static constexpr std::uint8_t kNotQuick = kEscaped;
    static constexpr std::size_t kFieldGrowth = 6;
    static char* PutField(std::string_view text, std::uint8_t, char* at)
    {
        return PutJsonText(text, at);
    }
};

template <typename Style>
char* PutPunctuation(std::string_view mark, char* at)
{
    std::memcpy(at, mark.data(), mark.size());
    return at + mark.size();
}

// What the bytes of a field ask of it, in the style's terms.
template <typename Style>
[[gnu::always_inline]] SMO_SCALAR_LOOP inline std::uint8_t FieldAsks(std::string_view text)
{
    std::uint8_t asks = 0;
    for (const char c : text)
        asks |= Style::kAsks[static_cast<unsigned char>(c)];
    return asks;
}

// What a number's text asks of its field: only its separator can ask anything, and only where
// it was written: in front of the four decimals, mostly.
template <typename Style>
inline std::uint8_t NumberAsks(std::string_view text, char separator)
{
    const std::uint8_t asks = Style::kAsks[static_cast<unsigned char>(separator)];
    if (asks == 0)
        return 0;
    constexpr std::size_t kDecimals = 4;
    if (text.size() > kDecimals && text[text.size() - kDecimals - 1] == separator)
        return asks;
    return text.find(separator) != std::string_view::npos ? asks : 0;
}

// The longest text of a cell made from a record.
constexpr std::size_t kMaxCellBytes = sizeof(CellBuffer);

// The field of a cell of a record, its text made where the field goes: one byte on, where the
// opening quote it may need leaves it, and moved back one byte when it needs none. Needs room
// for kFieldGrowth * kMaxCellBytes + 2 bytes.
template <typename Style>
inline char* PutCell(const TableShape& shape, const RequestRecord& record, int column, char* at)
{
    char* const text = at + 1;
    const WrittenCell cell = CellTextInto(shape, record, column, text);
    if (cell.size == 0)
        return at;
    const std::uint8_t asks = cell.plain ? 0
                              : cell.separator != 0
                                  ? NumberAsks<Style>({text, cell.size}, cell.separator)
                                  : FieldAsks<Style>({text, cell.size});
    if (asks == 0) {
        // Whole, through a copy: the two places overlap.
        char moved[kMaxCellBytes];
        std::memcpy(moved, text, sizeof moved);
        std::memcpy(at, moved, sizeof moved);
        return at + cell.size;
    }
    if (std::is_same_v<Style, CsvStyle> && (asks & kQuoteDoubled) == 0) {
        *at = '"';
        text[cell.size] = '"';
        return text + cell.size + 1;
    }
    char copy[kMaxCellBytes];
    std::memcpy(copy, text, cell.size);
    return Style::PutField({copy, cell.size}, asks, at);
}

// The request numbers of consecutive rows, counted on in their text: a row's number is the
// row before's plus one, and adding one to digits is cheaper than writing them anew.
class RowNumberText {
public:
    // The number's digits, written at `at`; gives the end.
    char* Put(std::int32_t number, char* at)
    {
        if (number != next_ || number <= 0) [[unlikely]]
            Reset(number);
        else
            CountOn();
        std::memcpy(at, digits_ + kRoom - size_, kRoom);
        next_ = number + 1;
        return at + size_;
    }

private:
    static constexpr int kRoom = 16;  // more than the digits of any number and its sign

    void Reset(std::int32_t number)
    {
        char text[kNumberTextCapacity];
        size_ = static_cast<int>(IntToStrTo(text, number));
        std::memset(digits_, '0', sizeof digits_);
        std::memcpy(digits_ + kRoom - size_, text, static_cast<std::size_t>(size_));
    }
    void CountOn()
    {
        int at = kRoom - 1;
        while (digits_[at] == '9')
            digits_[at--] = '0';
        ++digits_[at];
        if (at < kRoom - size_)
            size_ = kRoom - at;
    }

    char digits_[2 * kRoom] = {};  // right-aligned in the first kRoom; the rest is copy room
    int size_ = 0;
    std::int32_t next_ = 0;
};

// The line of a request worked out whole, the row of nearly every line of a long run, written
// in the order of its cells without asking each column what it holds: the numbers straight
// into place with the quotes their separator asks for, the channel words as constants. A cell
// the quick rounding leaves, and any other row, takes the cell-by-cell way (PutCell), which
// gives the same bytes. Needs the room PutRecordLine makes; gives the end, or nothing when
// the row is not such a row.
template <typename Style>
struct WorkedLine {
    // The channel words after their punctuation, padded to one size, so that either is copied
    // in one move.
    static constexpr std::size_t kWordRoom = 24;
    static_assert(Style::kBetween.size() + std::max(kFreeWord.size(), kBusyWord.size()) <=
                  kWordRoom);

    static char* Put(const TableShape& shape, const RequestRecord& record, RowNumberText& number,
                     DrawFieldMemo::Entry* const (&memo)[2], char* at)
    {
        if (record.reached != Reached::Worked || record.number == 1)
            return nullptr;
        const char separator = record.separators[0][0];
        const std::uint8_t asks = Style::kAsks[static_cast<unsigned char>(separator)];
        if ((asks & Style::kNotQuick) != 0 || record.separators[0][1] != separator ||
            (shape.randomService &&
             (record.separators[1][0] != separator || record.separators[1][1] != separator)))
            return nullptr;
        const WorkedLine line{shape, record, memo, separator, asks != 0};
        at = number.Put(record.number, at);
        at = line.Draw(DrawKind::Arrival, kArrivalDrawColumn, at);
        at = line.Number(record.arrival, kArrivalTimeColumn, at);
        if (shape.randomService)
            at = line.Draw(DrawKind::Service, kServiceDrawColumn, at);
        // The channels before the taking one, its end time, the channels after it; a refused
        // request's row has words only.
        const int taking = record.Served() ? record.channel : shape.channels;
        at = PutChannelWords(record, 0, taking, at);
        if (taking < shape.channels) {
            at = line.Number(record.end, shape.FirstChannelColumn() + taking, at);
            at = PutChannelWords(record, taking + 1, shape.channels, at);
        }
        static_assert(kMark.size() == 1 && kNoMark.size() == 1);
        at = PutPunctuation<Style>(Style::kBetween, at);
        *at++ = record.Served() ? kMark[0] : kNoMark[0];
        at = PutPunctuation<Style>(Style::kBetween, at);
        *at++ = record.Served() ? kNoMark[0] : kMark[0];
        return at;
    }

    // The words of channels [from, to): busy or free at the arrival, each after its
    // punctuation, copied whole in one move and counted from a table, without a branch on it.
    static char* PutChannelWords(const RequestRecord& record, int from, int to, char* at)
    {
        for (int channel = from; channel < to; ++channel) {
            const auto busy = static_cast<std::size_t>(record.Busy(channel));
            std::memcpy(at, kWords[busy].data(), kWordRoom);
            at += kWordSizes[busy];
        }
        return at;
    }

    static constexpr std::array<std::array<char, kWordRoom>, 2> kWords = [] {
        std::array<std::array<char, kWordRoom>, 2> words{};
        const std::string_view texts[2] = {kFreeWord, kBusyWord};
        for (std::size_t busy = 0; busy < 2; ++busy) {
            auto at =
                std::copy(Style::kBetween.begin(), Style::kBetween.end(), words[busy].begin());
            std::copy(texts[busy].begin(), texts[busy].end(), at);
        }
        return words;
    }();
    static constexpr std::size_t kWordSizes[2] = {Style::kBetween.size() + kFreeWord.size(),
                                                  Style::kBetween.size() + kBusyWord.size()};

    // The three fields of a draw, from the memo when it holds them.
    char* Draw(DrawKind kind, int firstColumn, char* at) const
    {
        const auto k = static_cast<std::size_t>(kind);
        const DrawRecord& draw = record.draws[k];
        DrawFieldMemo::Entry& kept = DrawFieldMemo::At(memo[k], draw.ri);
        if (DrawFieldMemo::Holds(kept, draw, separator)) [[likely]] {
            std::memcpy(at, kept.text, DrawFieldMemo::kCopyBytes);
            return at + kept.size;
        }
        char* const start = at;
        at = Number(draw.ri, firstColumn, at);
        at = Number(draw.minusLn, firstColumn + 1, at);
        at = Number(draw.value, firstColumn + 2, at);
        DrawFieldMemo::Keep(kept, draw, separator, start, static_cast<std::size_t>(at - start));
        return at;
    }

    // A number's field after its comma: in quotes when the separator asks for them (the quick
    // text always holds it).
    char* Number(double value, int column, char* at) const
    {
        at = PutPunctuation<Style>(Style::kBetween, at);
        std::uint64_t units;
        if (!pattern_text::QuickUnits(value, units)) [[unlikely]]
            return PutCell<Style>(shape, record, column, at);
        *at = '"';
        at += quoted;
        at = pattern_text::WriteUnits(at, std::signbit(value), units, separator);
        *at = '"';
        return at + quoted;
    }

    const TableShape& shape;
    const RequestRecord& record;
    DrawFieldMemo::Entry* const (&memo)[2];  // by DrawKind
    char separator;
    bool quoted;
};

template <typename CellAt, typename Out>
void PutCsvLine(int columns, CellAt cellAt, Out& out)
{
    for (int c = 0; c < columns; ++c) {
        const std::string_view text = cellAt(c);
        char* at = out.Room(2 * text.size() + 3);
        if (c > 0)
            *at++ = ',';
        out.Commit(PutCsvField(text, CsvAsks(text), at));
    }
    out.Append(kCsvLineEnd);
}

// The room a line of the shape may take: its longest cells, and what the memo and the row
// number copy whole.
template <typename Style>
std::size_t LineRoom(const TableShape& shape)
{
    constexpr std::size_t kPunctuation =
        Style::kOpen.size() + Style::kClose.size() + Style::kBeforeRow.size();
    return static_cast<std::size_t>(shape.ColumnCount()) *
               (Style::kFieldGrowth * kMaxCellBytes + 2 + Style::kBetween.size()) +
           kPunctuation + DrawFieldMemo::kCopyBytes;
}

// A line of the cells of a record (none for a row without one), into room for LineRoom;
// gives its end. The shape is copied, so that the compiler knows the bytes written leave it as
// it is and works out the columns' ranges once for the line.
template <typename Style>
[[gnu::always_inline]] inline char* PutRecordLine(const TableShape shape, const RequestRecord* row,
                                                  RowNumberText& number,
                                                  DrawFieldMemo::Entry* const (&memo)[2], char* at)
{
    const int columns = shape.ColumnCount();
    at = PutPunctuation<Style>(Style::kOpen, at);
    if (char* end = row ? WorkedLine<Style>::Put(shape, *row, number, memo, at) : nullptr)
        [[likely]] {
        at = end;
    } else if (row) {
        const RequestRecord& record = *row;
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                at = PutPunctuation<Style>(Style::kBetween, at);
            at = PutCell<Style>(shape, record, c, at);
        }
    } else {
        for (int c = 1; c < columns; ++c)
            at = PutPunctuation<Style>(Style::kBetween, at);
    }
    return PutPunctuation<Style>(Style::kClose, at);
}

// Room is made for a few dozen lines at a time, not line by line.
template <typename Style, typename Find, typename Out>
void FormatRowsOf(const TableShape& shape, Find find, int begin, int end, Out& block)
{
    constexpr int kLinesAtOnce = 64;
    const std::size_t lineRoom = LineRoom<Style>(shape);
    RowNumberText number;
    DrawFieldMemo::Entry* const memo[2] = {DrawFieldMemo::Table<Style>(DrawKind::Arrival),
                                           DrawFieldMemo::Table<Style>(DrawKind::Service)};
    for (int r = begin; r < end;) {
        const int last = std::min(end, r + kLinesAtOnce);
        char* at = block.Room(lineRoom * static_cast<std::size_t>(last - r));
        for (; r < last; ++r) {
            if (const RequestRecord* ahead = find(r + 4)) {
                __builtin_prefetch(&DrawFieldMemo::At(memo[0], ahead->draws[0].ri));
                __builtin_prefetch(&DrawFieldMemo::At(memo[1], ahead->draws[1].ri));
            }
            if (r > 0)
                at = PutPunctuation<Style>(Style::kBeforeRow, at);
            at = PutRecordLine<Style>(shape, find(r), number, memo, at);
        }
        block.Commit(at);
    }
}

}  // namespace

std::string CsvHeader(const TableShape& shape)
{
    const std::vector<std::string> captions = ColumnCaptions(shape);
    std::string header;
    TextBlock block(header);
    PutCsvLine(
        static_cast<int>(captions.size()),
        [&](int c) { return std::string_view(captions[static_cast<std::size_t>(c)]); }, block);
    return header;
}

void TextBuffer::Grow(std::size_t bytes)
{
    const std::size_t capacity = std::max(2 * capacity_, used_ + bytes + 4096);
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (used_ > 0)
        std::memcpy(data.get(), data_.get(), used_);
    data_ = std::move(data);
    capacity_ = capacity;
}

void FormatCsvRows(const RunRecords& records, int begin, int end, std::string& text)
{
    TextBlock block(text);
    FormatRowsOf<CsvStyle>(
        records.Shape(), [&](int r) { return records.Find(r); }, begin, end, block);
}

void FormatCsvRows(const RunRecords& records, int begin, int end, TextBuffer& text)
{
    text.Clear();
    FormatRowsOf<CsvStyle>(
        records.Shape(), [&](int r) { return records.Find(r); }, begin, end, text);
}

void FormatCsvRows(const TableShape& shape, const RunRecords::Block& block, TextBuffer& text)
{
    text.Clear();
    FormatRowsOf<CsvStyle>(
        shape, [&](int r) { return block.Find(r); }, block.FirstRow(),
        block.FirstRow() + block.Count(), text);
}

void FormatJsonRows(const RunRecords& records, int begin, int end, TextBuffer& text)
{
    text.Clear();
    FormatRowsOf<JsonStyle>(
        records.Shape(), [&](int r) { return records.Find(r); }, begin, end, text);
}

void FormatJsonRows(const TableShape& shape, const RunRecords::Block& block, TextBuffer& text)
{
    text.Clear();
    FormatRowsOf<JsonStyle>(
        shape, [&](int r) { return block.Find(r); }, block.FirstRow(),
        block.FirstRow() + block.Count(), text);
}

bool WriteCsvTable(const RunRecords& records, const std::function<bool(std::string_view)>& write)
{
    if (!write(CsvHeader(records.Shape())))
        return false;
    std::string text;
    const int rows = records.RowCount();
    for (int begin = 0; begin < rows; begin += kCsvRowsPerPiece) {
        FormatCsvRows(records, begin, std::min(rows, begin + kCsvRowsPerPiece), text);
        if (!write(text))
            return false;
    }
    return true;
}
