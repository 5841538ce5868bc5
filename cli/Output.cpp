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


#include <rapidjson/writer.h>

#include "Cp1251.h"
#include "NumberText.h"
#include "Records.h"
#include "RunTable.h"
#include "TableCaptions.h"
#include "TableText.h"
#include "Threads.h"

namespace {

// The labels of the window beside the echoes and the counts.
constexpr std::string_view kChannelsLabel = "Количество каналов: ";
constexpr std::string_view kTimeLabel = "Общее время обслуживания: ";
constexpr std::string_view kServedLabel = "Выполнено заявок: ";
constexpr std::string_view kRefusedLabel = "Отказано: ";

constexpr std::string_view kColumnGap = "  ";

int ColumnCount(const RunRecord& record)
{
    return record.prepared && record.records ? record.records->ColumnCount() : 0;
}

int RowCount(const RunRecord& record)
{
    return record.prepared && record.records ? record.records->RowCount() : 0;
}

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
    return std::min(static_cast<unsigned>(ProcessorCount()), kMaxWorkers);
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

std::vector<std::string> HeaderCaptions(int channelCount, bool randomService)
{
    return HeaderCaptions(TableShape{channelCount, randomService});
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
    auto writeHere = [&] {
        std::string text;
        for (int block = 0; block < blocks; ++block) {
            formatBlock(block, text);
            out.Append(text);
        }
    };
    if (workers <= 1 || blocks == 1) {
        writeHere();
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
    ThreadGroup threads;
    // Declared after the threads, so that it ends first: whatever way this function is left,
    // the workers are told to stop before they are joined.
    struct StopWorkers {
        std::mutex& mutex;
        bool& stop;
        std::condition_variable& roomChanged;
        ~StopWorkers()
        {
            {
                std::lock_guard lock(mutex);
                stop = true;
            }
            roomChanged.notify_all();
        }
    } stopWorkers{mutex, stop, roomChanged};
    // As many workers as the system gives; with none, the blocks are made here.
    while (threads.Count() < workers && threads.Start(work)) {
    }
    if (threads.Empty()) {
        writeHere();
        return;
    }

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
    threads.JoinAll();
    if (failure)
        std::rethrow_exception(failure);
}

std::string CsvHeader(const RunRecord& record)
{
    if (ColumnCount(record) == 0)
        return "\r\n";  // a line of no fields
    return CsvHeader(record.records->Shape());
}

namespace {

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
    {
        ThreadGroup threads;
        unsigned worker = 1;
        while (worker < workers && threads.Start([&measure, worker] { measure(worker); }))
            ++worker;
        // The parts of the workers that the system gave no thread for are measured here.
        for (; worker < workers; ++worker)
            measure(worker);
        measure(0);
    }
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
