// The three forms of smo-cli's output. A table of a million rows passes through here, so every
// form writes straight from the table store into one large buffer, cell by cell.
#include "Output.h"

#include <algorithm>

#include <rapidjson/writer.h>

#include "NumberText.h"
#include "TableStore.h"

namespace {

// The window's captions: the request columns, the service draw (random service only), the
// marks. The channel captions are built per channel.
constexpr std::string_view kRequestCaptions[] = {
    "Номер заявки", "Случайное число, ri", "-Ln(ri)", "t между двумя заявками",
    "t поступления заявки"};
constexpr std::string_view kServiceCaptions[] = {
    "Случайное число, ri", "-Ln(ri)", "t обслуживания заявками"};
constexpr std::string_view kChannelCaptionPrefix = "Канал ";
constexpr std::string_view kServedCaption = "Обслужено";
constexpr std::string_view kRefusedCaption = "Отказано";

// The labels of the window beside the echoes and the counts.
constexpr std::string_view kChannelsLabel = "Количество каналов: ";
constexpr std::string_view kTimeLabel = "Общее время обслуживания: ";
constexpr std::string_view kServedLabel = "Выполнено заявок: ";
constexpr std::string_view kRefusedLabel = "Отказано: ";

constexpr std::string_view kColumnGap = "  ";
constexpr std::string_view kCsvLineEnd = "\r\n";

int ColumnCount(const RunRecord& record)
{
    return record.prepared && record.table ? record.table->ColumnCount() : 0;
}

int RowCount(const RunRecord& record)
{
    return record.prepared && record.table ? record.table->RowCount() : 0;
}

// The captions for the table as it is: the column count decides, so that a header never
// has more or fewer fields than a row.
std::vector<std::string> CaptionsFor(const RunRecord& record)
{
    std::vector<std::string> captions = HeaderCaptions(record.channelCount, record.randomService);
    captions.resize(static_cast<std::size_t>(ColumnCount(record)));
    return captions;
}

void PutCsvField(std::string_view text, OutBuffer& out)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.Append(text);
        return;
    }
    out.Put('"');
    std::size_t from = 0;
    for (std::size_t quote = text.find('"'); quote != std::string_view::npos;
         quote = text.find('"', from)) {
        out.Append(text.substr(from, quote + 1 - from));
        out.Put('"');
        from = quote + 1;
    }
    out.Append(text.substr(from));
    out.Put('"');
}

void PutSpaces(std::size_t count, OutBuffer& out)
{
    for (; count > 0; --count)
        out.Put(' ');
}

// One line of aligned columns. The padding after the last text that holds anything is left
// out, so that no line ends in blanks of ours (a text's own blanks stay).
template <typename CellAt>
void PutAlignedLine(int columns, const std::vector<std::size_t>& widths, CellAt cellAt,
                    OutBuffer& out)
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

}  // namespace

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
    if (text.size() <= capacity_) {
        std::memcpy(data_.get(), text.data(), text.size());
        used_ = text.size();
    } else if (ok_ && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        ok_ = false;
    }
}

void OutBuffer::Flush()
{
    Drain();
    if (ok_ && std::fflush(file_) != 0)
        ok_ = false;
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

std::size_t CharacterCount(std::string_view text)
{
    std::size_t count = 0;
    for (const char byte : text)
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

void WriteCsv(const RunRecord& record, OutBuffer& out)
{
    const int columns = ColumnCount(record);
    const int rows = RowCount(record);
    if (!record.prepared)
        return;
    const std::vector<std::string> captions = CaptionsFor(record);
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            out.Put(',');
        PutCsvField(captions[static_cast<std::size_t>(c)], out);
    }
    out.Append(kCsvLineEnd);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out.Put(',');
            PutCsvField(record.table->Cell(c, r), out);
        }
        out.Append(kCsvLineEnd);
    }
}

void WriteText(const RunRecord& record, OutBuffer& out)
{
    PutLabelled(kChannelsLabel, record.channels, out);
    PutLabelled(kTimeLabel, record.time, out);
    if (record.prepared) {
        const int columns = ColumnCount(record);
        const int rows = RowCount(record);
        const std::vector<std::string> captions = CaptionsFor(record);
        std::vector<std::size_t> widths(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            std::size_t width = CharacterCount(captions[static_cast<std::size_t>(c)]);
            for (int r = 0; r < rows; ++r)
                width = std::max(width, CharacterCount(record.table->Cell(c, r)));
            widths[static_cast<std::size_t>(c)] = width;
        }
        PutAlignedLine(
            columns, widths,
            [&](int c) { return std::string_view(captions[static_cast<std::size_t>(c)]); }, out);
        for (int r = 0; r < rows; ++r)
            PutAlignedLine(columns, widths, [&](int c) { return record.table->Cell(c, r); }, out);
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

void WriteJson(const RunRecord& record, OutBuffer& out)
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
    const int columns = ColumnCount(record);
    if (record.prepared)
        writer.Int(columns);
    else
        writer.Null();
    writer.Key("rows");
    writer.StartArray();
    const int rows = RowCount(record);
    for (int r = 0; r < rows; ++r) {
        writer.StartArray();
        for (int c = 0; c < columns; ++c)
            PutString(writer, record.table->Cell(c, r));
        writer.EndArray();
    }
    writer.EndArray();
    writer.Key("served");
    PutNullableString(writer, record.served);
    writer.Key("refused");
    PutNullableString(writer, record.refused);
    writer.Key("end");
    PutString(writer, record.end);
    writer.Key("reports");
    writer.StartArray();
    for (const std::string& report : record.reports)
        PutString(writer, report);
    writer.EndArray();
    writer.Key("error");
    PutNullableString(writer, record.error);
    writer.EndObject();
    out.Put('\n');
}
