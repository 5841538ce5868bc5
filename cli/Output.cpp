// The three forms of smo-cli's output. A table of a million rows passes through here: its rows
// are made into text from their records in blocks, several blocks at once on worker threads
// that only read the records, and the blocks go out in their order through one large buffer.
#include "Output.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

#include <rapidjson/writer.h>

#include "Cp1251.h"
#include "NumberText.h"
#include "Records.h"
#include "RunTable.h"

namespace {

// The labels of the window beside the echoes and the counts.
constexpr std::string_view kChannelsLabel = "Количество каналов: ";
constexpr std::string_view kTimeLabel = "Общее время обслуживания: ";
constexpr std::string_view kServedLabel = "Выполнено заявок: ";
constexpr std::string_view kRefusedLabel = "Отказано: ";

constexpr std::string_view kColumnGap = "  ";
constexpr std::string_view kCsvLineEnd = "\r\n";

int ColumnCount(const RunRecord& record)
{
    return record.prepared && record.records ? record.records->ColumnCount() : 0;
}

int RowCount(const RunRecord& record)
{
    return record.prepared && record.records ? record.records->RowCount() : 0;
}

// The cells of one row at a time, each text valid until the next is asked for.
class RowCells {
public:
    RowCells(const TableShape& shape, const RequestRecord* record)
        : shape_(shape), record_(record)
    {
    }
    std::string_view operator()(int column)
    {
        return record_ ? CellText(shape_, *record_, column, buffer_) : std::string_view{};
    }

private:
    const TableShape& shape_;
    const RequestRecord* record_;
    CellBuffer buffer_;
};

// The captions for the table as it is: the column count decides, so that a header never
// has more or fewer fields than a row.
std::vector<std::string> CaptionsFor(const RunRecord& record)
{
    std::vector<std::string> captions = HeaderCaptions(record.channelCount, record.randomService);
    captions.resize(static_cast<std::size_t>(ColumnCount(record)));
    return captions;
}

constexpr int kRowsPerBlock = 8192;
constexpr unsigned kMaxWorkers = 8;

// Rows a block of text output holds: fewer for wide rows, so that the blocks under way (two
// for each worker) stay near a quarter of a megabyte each.
int RowsPerBlock(int columns)
{
    constexpr int kBytesPerBlock = 1 << 18;
    constexpr int kBytesPerCell = 10;
    return std::clamp(kBytesPerBlock / (kBytesPerCell * std::max(columns, 1)), 256,
                      kRowsPerBlock);
}

// Text gathered in a string that grows ahead of what is written into it.
class TextBlock {
public:
    explicit TextBlock(std::string& text) : text_(text) { text_.clear(); }
    ~TextBlock() { text_.resize(used_); }
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    // Room for at least bytes more; Commit tells where the writing ended.
    char* Room(std::size_t bytes)
    {
        if (text_.size() - used_ < bytes)
            text_.resize(std::max(2 * text_.size(), used_ + bytes + 4096));
        return text_.data() + used_;
    }
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - text_.data()); }
    void Append(std::string_view bytes)
    {
        char* at = Room(bytes.size());
        if (!bytes.empty())
            std::memcpy(at, bytes.data(), bytes.size());
        Commit(at + bytes.size());
    }
    void Put(char c)
    {
        char* at = Room(1);
        *at = c;
        Commit(at + 1);
    }

    // The JSON writer's output stream concept.
    using Ch = char;
    void Flush() {}

private:
    std::string& text_;
    std::size_t used_ = 0;
};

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
// one by one, where a vector loop costs more than it saves.
[[gnu::always_inline, gnu::optimize("no-tree-vectorize")]] inline std::uint8_t CsvAsks(
    std::string_view text)
{
    std::uint8_t asks = 0;
    for (const char c : text)
        asks |= kCsvAsks[static_cast<unsigned char>(c)];
    return asks;
}

// One field with what its bytes ask; at most 2 * size + 2 bytes.
[[gnu::always_inline]] inline char* PutCsvField(std::string_view text, std::uint8_t asks,
                                                char* at)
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

// What a number's text asks of its field: only its separator can ask anything, and only where
// it was written: in front of the four decimals, mostly.
inline std::uint8_t NumberAsks(std::string_view text, char separator)
{
    const std::uint8_t asks = kCsvAsks[static_cast<unsigned char>(separator)];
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
// for 2 * kMaxCellBytes + 2 bytes.
inline char* PutCsvCell(const TableShape& shape, const RequestRecord& record, int column,
                        char* at)
{
    char* const text = at + 1;
    const WrittenCell cell = CellTextInto(shape, record, column, text);
    if (cell.size == 0)
        return at;
    const std::uint8_t asks = cell.plain            ? 0
                              : cell.separator != 0 ? NumberAsks({text, cell.size}, cell.separator)
                                                    : CsvAsks({text, cell.size});
    if (asks == 0) {
        // Whole, through a copy: the two places overlap.
        char moved[kMaxCellBytes];
        std::memcpy(moved, text, sizeof moved);
        std::memcpy(at, moved, sizeof moved);
        return at + cell.size;
    }
    if ((asks & kQuoteDoubled) == 0) {
        *at = '"';
        text[cell.size] = '"';
        return text + cell.size + 1;
    }
    char copy[kMaxCellBytes];
    std::memcpy(copy, text, cell.size);
    return PutCsvField({copy, cell.size}, asks, at);
}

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

// A line of the cells of a record (none for a row without one): room for the longest texts is
// made once for the line. The shape is copied, so that the compiler knows the bytes written
// leave it as it is and works out the columns' ranges once for the line.
template <typename Out>
void PutCsvRecordLine(const TableShape shape, const RequestRecord* row, Out& out)
{
    const int columns = shape.ColumnCount();
    char* at = out.Room(static_cast<std::size_t>(columns) * (2 * kMaxCellBytes + 3) + 2);
    if (row) {
        const RequestRecord& record = *row;
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                *at++ = ',';
            at = PutCsvCell(shape, record, c, at);
        }
    } else {
        for (int c = 1; c < columns; ++c)
            *at++ = ',';
    }
    std::memcpy(at, kCsvLineEnd.data(), kCsvLineEnd.size());
    out.Commit(at + kCsvLineEnd.size());
}

template <typename Out>
void PutSpaces(std::size_t count, Out& out)
{
    for (; count > 0; --count)
        out.Put(' ');
}

// One line of aligned columns. The padding after the last text that holds anything is left
// out, so that no line ends in blanks of ours (a text's own blanks stay).
template <typename CellAt, typename Out>
void PutAlignedLine(int columns, const std::vector<std::size_t>& widths, CellAt cellAt, Out& out)
{
    int last = columns - 1;
    while (last >= 0 && cellAt(last).empty())
        --last;
    for (int c = 0; c <= last; ++c) {
        const std::string_view text = cellAt(c);
        if (c > 0)
            out.Append(kColumnGap);
        out.Append(text);
        if (c < last)
            PutSpaces(widths[static_cast<std::size_t>(c)] - CharacterCount(text), out);
    }
    out.Put('\n');
}

void PutLabelled(std::string_view label, const std::optional<std::string>& value, OutBuffer& out)
{
    if (!value)
        return;
    out.Append(label);
    out.Append(*value);
    out.Put('\n');
}

template <typename Writer>
void PutNullableString(Writer& writer, const std::optional<std::string>& text)
{
    if (text)
        writer.String(text->data(), static_cast<rapidjson::SizeType>(text->size()));
    else
        writer.Null();
}

template <typename Writer>
void PutString(Writer& writer, std::string_view text)
{
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// A field of the object after its rows: the key as it stands (plain ASCII), the value by a
// writer of its own.
template <typename PutValue>
void PutJsonField(std::string_view key, OutBuffer& out, PutValue putValue)
{
    out.Append(",\"");
    out.Append(key);
    out.Append("\":");
    rapidjson::Writer<OutBuffer> writer(out);
    putValue(writer);
}

unsigned WorkerCount(int blocks)
{
    return std::min(OutputWorkers(), static_cast<unsigned>(std::max(blocks, 1)));
}

}  // namespace

unsigned OutputWorkers()
{
    unsigned processors = std::thread::hardware_concurrency();
#ifdef __linux__
    // The processors this process may run on: a process held to one core (taskset) gains
    // nothing from more workers than that, and loses their switching.
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        processors = static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
    return std::min(std::max(1u, processors), kMaxWorkers);
}

OutBuffer::OutBuffer(std::FILE* file, std::size_t capacity)
    : file_(file), data_(new char[capacity]), capacity_(capacity)
{
}

OutBuffer::~OutBuffer() { Flush(); }

void OutBuffer::Drain()
{
    if (used_ > 0 && ok_ && std::fwrite(data_.get(), 1, used_, file_) != used_)
        ok_ = false;
    used_ = 0;
}

void OutBuffer::AppendLong(std::string_view text)
{
    Drain();
    // A text as large as a good part of the buffer goes out as it stands, without a copy.
    if (text.empty()) {
        return;
    } else if (text.size() < capacity_ / 4) {
        std::memcpy(data_.get(), text.data(), text.size());
        used_ = text.size();
    } else if (ok_ && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        ok_ = false;
    }
}

void OutBuffer::Write(std::string_view text)
{
    if (text.size() < capacity_ / 16) {
        Append(text);
        return;
    }
    Drain();
    if (ok_ && std::fwrite(text.data(), 1, text.size(), file_) != text.size())
        ok_ = false;
}

void OutBuffer::Flush()
{
    Drain();
    if (ok_ && std::fflush(file_) != 0)
        ok_ = false;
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

std::vector<std::string> HeaderCaptions(int channelCount, bool randomService)
{
    std::vector<std::string> captions(std::begin(kRequestCaptions), std::end(kRequestCaptions));
    if (randomService)
        captions.insert(captions.end(), std::begin(kServiceCaptions), std::end(kServiceCaptions));
    for (int n = 1; n <= channelCount; ++n)
        captions.push_back(std::string(kChannelCaptionPrefix) + IntToStr(n));
    captions.emplace_back(kServedCaption);
    captions.emplace_back(kRefusedCaption);
    return captions;
}

std::size_t CharacterCount(std::string_view text) { return Utf8CharacterCount(text); }

void WriteRowBlocks(int rows, int rowsPerBlock, unsigned workers, const FormatRows& format,
                    OutBuffer& out)
{
    if (rows <= 0)
        return;
    const int blocks = (rows + rowsPerBlock - 1) / rowsPerBlock;
    auto formatBlock = [&](int block, std::string& text) {
        const int begin = block * rowsPerBlock;
        format(begin, std::min(rows, begin + rowsPerBlock), text);
    };
    if (workers <= 1 || blocks == 1) {
        std::string text;
        for (int block = 0; block < blocks; ++block) {
            formatBlock(block, text);
            out.Append(text);
        }
        return;
    }

    // Each worker claims the next block, no further ahead of the writing than the slots allow,
    // and marks its slot ready; the writing takes the slots in block order.
    const int slotCount = static_cast<int>(2 * workers);
    std::vector<std::string> slots(static_cast<std::size_t>(slotCount));
    std::vector<char> ready(static_cast<std::size_t>(slotCount), 0);
    std::mutex mutex;
    std::condition_variable readyChanged;
    std::condition_variable roomChanged;
    int nextBlock = 0;
    int written = 0;
    bool stop = false;
    std::exception_ptr failure;

    auto work = [&] {
        for (;;) {
            int block;
            {
                std::unique_lock lock(mutex);
                roomChanged.wait(lock, [&] {
                    return stop || nextBlock >= blocks || nextBlock < written + slotCount;
                });
                if (stop || nextBlock >= blocks)
                    return;
                block = nextBlock++;
            }
            const auto slot = static_cast<std::size_t>(block % slotCount);
            try {
                formatBlock(block, slots[slot]);
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                stop = true;
                readyChanged.notify_all();
                roomChanged.notify_all();
                return;
            }
            std::lock_guard lock(mutex);
            ready[slot] = 1;
            readyChanged.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < workers; ++i)
        threads.emplace_back(work);

    for (int block = 0; block < blocks; ++block) {
        const auto slot = static_cast<std::size_t>(block % slotCount);
        {
            std::unique_lock lock(mutex);
            readyChanged.wait(lock, [&] { return stop || ready[slot] != 0; });
            if (stop)
                break;
        }
        out.Append(slots[slot]);
        std::lock_guard lock(mutex);
        ready[slot] = 0;
        ++written;
        roomChanged.notify_all();
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
        roomChanged.notify_all();
    }
    for (std::thread& thread : threads)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

std::string CsvHeader(const RunRecord& record)
{
    // A reader keyed by the header keeps one column per caption, so the service draw's columns,
    // which the window heads like the arrival draw's, get captions of their own here.
    constexpr std::string_view kServiceDrawCaptions[] = {"Случайное число, ri (обслуживание)",
                                                         "-Ln(ri) (обслуживание)"};
    std::vector<std::string> captions = CaptionsFor(record);
    for (std::size_t i = 0; record.randomService && i < std::size(kServiceDrawCaptions); ++i) {
        const std::size_t column = std::size(kRequestCaptions) + i;
        if (column < captions.size())
            captions[column] = kServiceDrawCaptions[i];
    }
    std::string header;
    TextBlock block(header);
    PutCsvLine(
        ColumnCount(record),
        [&](int c) { return std::string_view(captions[static_cast<std::size_t>(c)]); }, block);
    return header;
}

namespace {

template <typename Find, typename Out>
void FormatCsvRowsOf(const TableShape& shape, Find find, int begin, int end, Out& block)
{
    for (int r = begin; r < end; ++r)
        PutCsvRecordLine(shape, find(r), block);
}

template <typename Find, typename Out>
void FormatJsonRowsOf(const TableShape& shape, Find find, int begin, int end, Out& block)
{
    rapidjson::Writer<Out> rowWriter(block);
    const int columns = shape.ColumnCount();
    for (int r = begin; r < end; ++r) {
        if (r > 0)
            block.Put(',');
        rowWriter.Reset(block);
        rowWriter.StartArray();
        RowCells cells(shape, find(r));
        for (int c = 0; c < columns; ++c)
            PutString(rowWriter, cells(c));
        rowWriter.EndArray();
    }
}

}  // namespace

void FormatCsvRows(const RunRecords& records, int begin, int end, std::string& text)
{
    TextBlock block(text);
    FormatCsvRowsOf(records.Shape(), [&](int r) { return records.Find(r); }, begin, end, block);
}

void FormatCsvRows(const TableShape& shape, const RunRecords::Block& block, TextBuffer& text)
{
    text.Clear();
    FormatCsvRowsOf(shape, [&](int r) { return block.Find(r); }, block.FirstRow(),
                    block.FirstRow() + block.Count(), text);
}

void FormatJsonRows(const RunRecords& records, int begin, int end, std::string& text)
{
    TextBlock block(text);
    FormatJsonRowsOf(records.Shape(), [&](int r) { return records.Find(r); }, begin, end, block);
}

void FormatJsonRows(const TableShape& shape, const RunRecords::Block& block, TextBuffer& text)
{
    text.Clear();
    FormatJsonRowsOf(shape, [&](int r) { return block.Find(r); }, block.FirstRow(),
                     block.FirstRow() + block.Count(), text);
}

void WriteCsv(const RunRecord& record, OutBuffer& out, int firstRow)
{
    if (!record.prepared)
        return;
    const RunRecords& records = *record.records;
    if (firstRow <= 0) {
        firstRow = 0;
        out.Append(CsvHeader(record));
    }
    const int rows = std::max(RowCount(record) - firstRow, 0);
    const int rowsPerBlock = RowsPerBlock(ColumnCount(record));
    WriteRowBlocks(
        rows, rowsPerBlock, WorkerCount(rows / rowsPerBlock),
        [&](int begin, int end, std::string& text) {
            FormatCsvRows(records, firstRow + begin, firstRow + end, text);
        },
        out);
}

namespace {

// The widest text of each column in characters, the rows shared out among workers.
std::vector<std::size_t> ColumnWidths(const RunRecords& records, int columns, int rows)
{
    const unsigned workers = WorkerCount(rows / kRowsPerBlock);
    std::vector<std::vector<std::size_t>> widths(
        workers, std::vector<std::size_t>(static_cast<std::size_t>(columns), 0));
    auto measure = [&](unsigned worker) {
        const int begin = static_cast<int>(static_cast<std::int64_t>(rows) * worker / workers);
        const int end = static_cast<int>(static_cast<std::int64_t>(rows) * (worker + 1) / workers);
        std::vector<std::size_t>& mine = widths[worker];
        for (int r = begin; r < end; ++r) {
            RowCells cells(records.Shape(), records.Find(r));
            for (int c = 0; c < columns; ++c)
                mine[static_cast<std::size_t>(c)] =
                    std::max(mine[static_cast<std::size_t>(c)], CharacterCount(cells(c)));
        }
    };
    std::vector<std::thread> threads;
    for (unsigned worker = 1; worker < workers; ++worker)
        threads.emplace_back(measure, worker);
    measure(0);
    for (std::thread& thread : threads)
        thread.join();
    for (unsigned worker = 1; worker < workers; ++worker)
        for (std::size_t c = 0; c < widths[0].size(); ++c)
            widths[0][c] = std::max(widths[0][c], widths[worker][c]);
    return widths[0];
}

}  // namespace

void WriteText(const RunRecord& record, OutBuffer& out)
{
    PutLabelled(kChannelsLabel, record.channels, out);
    PutLabelled(kTimeLabel, record.time, out);
    if (record.prepared) {
        const RunRecords& records = *record.records;
        const int columns = ColumnCount(record);
        const int rows = RowCount(record);
        const std::vector<std::string> captions = CaptionsFor(record);
        std::vector<std::size_t> widths = ColumnWidths(records, columns, rows);
        for (int c = 0; c < columns; ++c) {
            auto& width = widths[static_cast<std::size_t>(c)];
            width = std::max(width, CharacterCount(captions[static_cast<std::size_t>(c)]));
        }
        PutAlignedLine(
            columns, widths,
            [&](int c) { return std::string_view(captions[static_cast<std::size_t>(c)]); }, out);
        const int rowsPerBlock = RowsPerBlock(columns);
        WriteRowBlocks(
            rows, rowsPerBlock, WorkerCount(rows / rowsPerBlock),
            [&](int begin, int end, std::string& text) {
                TextBlock block(text);
                for (int r = begin; r < end; ++r)
                    PutAlignedLine(columns, widths, RowCells(records.Shape(), records.Find(r)),
                                   block);
            },
            out);
    }
    PutLabelled(kServedLabel, record.served, out);
    PutLabelled(kRefusedLabel, record.refused, out);
    for (const std::string& report : record.reports) {
        out.Append(report);
        out.Put('\n');
    }
    if (record.error) {
        out.Append(*record.error);
        out.Put('\n');
    }
}

void WriteJsonHead(const RunRecord& record, OutBuffer& out)
{
    rapidjson::Writer<OutBuffer> writer(out);
    writer.StartObject();
    writer.Key("seed");
    writer.Int64(record.seed);
    writer.Key("channels");
    PutNullableString(writer, record.channels);
    writer.Key("time");
    PutNullableString(writer, record.time);
    writer.Key("columns");
    if (record.prepared)
        writer.Int(ColumnCount(record));
    else
        writer.Null();
    // The rows are written by writers of their own, one array each, and joined by commas; the
    // tail's writer then goes on after the closing bracket.
    out.Put(',');
    out.Append("\"rows\":[");
}

void WriteJsonTail(const RunRecord& record, OutBuffer& out, int firstRow)
{
    firstRow = std::max(firstRow, 0);
    const int rows = std::max(RowCount(record) - firstRow, 0);
    if (rows > 0) {
        const RunRecords& records = *record.records;
        const int rowsPerBlock = RowsPerBlock(ColumnCount(record));
        WriteRowBlocks(
            rows, rowsPerBlock, WorkerCount(rows / rowsPerBlock),
            [&](int begin, int end, std::string& text) {
                FormatJsonRows(records, firstRow + begin, firstRow + end, text);
            },
            out);
    }
    out.Put(']');
    PutJsonField("served", out, [&](auto& writer) { PutNullableString(writer, record.served); });
    PutJsonField("refused", out, [&](auto& writer) { PutNullableString(writer, record.refused); });
    PutJsonField("end", out, [&](auto& writer) { PutString(writer, record.end); });
    PutJsonField("reports", out, [&](auto& writer) {
        writer.StartArray();
        for (const std::string& report : record.reports)
            PutString(writer, report);
        writer.EndArray();
    });
    PutJsonField("error", out, [&](auto& writer) { PutNullableString(writer, record.error); });
    out.Put('}');
    out.Put('\n');
}

void WriteJson(const RunRecord& record, OutBuffer& out)
{
    WriteJsonHead(record, out);
    WriteJsonTail(record, out, 0);
}
