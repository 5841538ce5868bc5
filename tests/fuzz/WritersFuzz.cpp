// One run of smo-cli written in each of its forms, read back and compared: the aligned text, the
// CSV and the JSON object must say the same thing (the echoes, every cell, the counts, the end,
// the reports and the error), and the same as the run's records; over every separator smo-cli
// takes and numbers by hand in UTF-8 or code page 1251, with LF, CR LF or CR line ends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "Check.h"
#include "Cp1251.h"
#include "Errors.h"
#include "ManualFile.h"
#include "MemoryFile.h"
#include "NumberText.h"
#include "Output.h"
#include "ParameterCheck.h"
#include "Random.h"
#include "Records.h"
#include "Run.h"

namespace {

using fuzzcheck::Printable;
using Rows = std::vector<std::vector<std::string>>;

// What one of the writers puts out, gathered in memory.
template <typename Write>
std::string Written(const Write& write)
{
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&bytes, &size);
    FUZZ_CHECK(file != nullptr, "no memory stream");
    {
        OutBuffer out(file, 4096);  // small, so that long texts pass its edges
        write(out);
        out.Flush();
        FUZZ_CHECK(out.Ok(), "a writer failed");
    }
    std::fclose(file);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}

// RFC 4180: fields split at commas, a quoted field with its quotes doubled, lines ending in
// CR LF. Nothing when the text is not such CSV.
std::optional<Rows> ReadCsv(std::string_view text)
{
    Rows rows;
    std::size_t i = 0;
    while (i < text.size()) {
        std::vector<std::string> row;
        for (;;) {
            std::string field;
            if (i < text.size() && text[i] == '"') {
                for (++i;; ++i) {
                    if (i >= text.size())
                        return std::nullopt;
                    if (text[i] == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            ++i;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    field += text[i];
                }
            } else {
                while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '"')
                    field += text[i++];
            }
            row.push_back(field);
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            if (text.substr(i, 2) != "\r\n")
                return std::nullopt;
            i += 2;
            break;
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> Lines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        FUZZ_CHECK(end != std::string_view::npos, "text without a final line end");
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The characters of a UTF-8 text, each as its bytes.
std::vector<std::string> Characters(std::string_view text)
{
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80 && !characters.empty())
            characters.back() += text[i];
        else
            characters.emplace_back(1, text[i]);
    }
    return characters;
}

std::string Join(const std::vector<std::string>& characters, std::size_t from, std::size_t to)
{
    std::string text;
    for (std::size_t i = from; i < to && i < characters.size(); ++i)
        text += characters[i];
    return text;
}

// The aligned table read back: the columns begin where the captions do (a caption holds single
// blanks only, columns are two blanks apart at least); a cell before the last one of its line
// is padded with blanks to its column's width, the last is as it stands, and the empty cells at
// the end of a line are left out.
std::optional<std::string> ReadAlignedRows(const std::vector<std::string>& lines,
                                           std::size_t header, std::size_t rows, int columns,
                                           Rows& cells)
{
    const std::vector<std::string> head = Characters(lines[header]);
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < head.size();) {
        starts.push_back(i);
        while (i < head.size() && !(head[i] == " " && i + 1 < head.size() && head[i + 1] == " "))
            ++i;
        while (i < head.size() && head[i] == " ")
            ++i;
    }
    if (int(starts.size()) != columns)
        return std::to_string(starts.size()) + " captions in '" + Printable(lines[header]) + "', " +
               std::to_string(columns) + " columns";
    starts.push_back(std::size_t(-1));
    for (std::size_t r = 0; r < rows; ++r) {
        const std::vector<std::string> line = Characters(lines[header + 1 + r]);
        std::vector<std::string> row;
        for (int c = 0; c < columns; ++c) {
            const std::size_t from = starts[std::size_t(c)];
            const std::size_t next = starts[std::size_t(c) + 1];
            if (from >= line.size()) {
                row.emplace_back();
                continue;
            }
            if (next == std::size_t(-1) || next - 2 >= line.size()) {
                row.push_back(Join(line, from, line.size()));  // the last cell of the line
                continue;
            }
            std::string cell = Join(line, from, next - 2);
            if (Join(line, next - 2, next) != "  ")
                return "no gap before column " + std::to_string(c + 1) + " in row " +
                       std::to_string(r);
            while (!cell.empty() && cell.back() == ' ')
                cell.pop_back();
            row.push_back(cell);
        }
        cells.push_back(row);
    }
    return std::nullopt;
}

std::string TrimmedRight(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::optional<std::string> NullableString(const rapidjson::Value& object, const char* key)
{
    const auto found = object.FindMember(key);
    FUZZ_CHECK(found != object.MemberEnd(), std::string("no JSON field ") + key);
    if (found->value.IsNull())
        return std::nullopt;
    FUZZ_CHECK(found->value.IsString(), std::string("JSON field ") + key + " not a string");
    return std::string(found->value.GetString(), found->value.GetStringLength());
}

std::string Shown(const std::optional<std::string>& text)
{
    return text ? "'" + Printable(*text) + "'" : "null";
}

const std::string& Separators()
{
    static const std::string separators = [] {
        std::string all = ",.";
        for (char c = 0x20; c < 0x7F; ++c)
            if (c != ',' && c != '.' &&
                std::string_view("0123456789Ee+- ").find(c) == std::string_view::npos)
                all += c;
        return all;
    }();
    return separators;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Byte 0: bit 1 a fixed service time, bit 2 numbers by hand, bits 3 and 4 the line end of
    // the numbers (LF, CR LF, CR, CR). Byte 1: the separator. Byte 2: the request limit less
    // one. Bytes 3 to 6: the seed. Then at LF: the five field texts (code page 1251 where they
    // are not UTF-8, as on the command line) and the lines of numbers by hand, written with the
    // line end chosen, their bytes as they come (UTF-8 or code page 1251).
    constexpr std::size_t kHead = 7;
    if (size < kHead)
        return 0;
    const char separator = Separators()[data[1] % Separators().size()];
    RunParameters parameters;
    parameters.ted = (data[0] & 2) != 0;
    parameters.manualRndNumbers = (data[0] & 4) != 0;
    const char* const lineEnds[] = {"\n", "\r\n", "\r", "\r"};
    const std::string lineEnd = lineEnds[(data[0] >> 3) & 3];
    const int maxRequests = 1 + data[2] * 8;
    std::int32_t seed = 0;
    std::memcpy(&seed, data + 3, sizeof seed);

    std::vector<std::string> fields;
    const std::string_view rest(reinterpret_cast<const char*>(data) + kHead, size - kHead);
    for (std::size_t at = 0; at <= rest.size();) {
        const std::size_t end = std::min(rest.find('\n', at), rest.size());
        fields.emplace_back(rest.substr(at, end - at));
        at = end + 1;
    }
    const std::string defaultRate = std::string("0") + separator + "5 ";
    auto field = [&](std::size_t i, const std::string& otherwise) {
        const std::string text = i < fields.size() ? fields[i] : otherwise;
        return IsValidUtf8(text) ? text : Cp1251ToUtf8(text);
    };
    parameters.numberOfChannel = field(0, "3");
    parameters.totalTimeOfService = field(1, "30");
    parameters.lambdaOfComing = field(2, defaultRate);
    parameters.timeOfServicingEachDemand = field(3, defaultRate);
    parameters.lambdaOfServicing = field(4, defaultRate);
    std::string numbers;
    for (std::size_t i = 5; i < fields.size(); ++i)
        numbers += fields[i] + lineEnd;
    const std::string input = Printable(rest.substr(0, 300)) + " (flags " +
                              std::to_string(data[0]) + ", separator '" + separator + "')";
    if (CheckParameters(parameters, separator))
        return 0;

    RunRecord record;
    record.seed = seed;
    RunRecords records;
    record.records = &records;
    RecordFrame frame(record);
    RecordReports reports(&record.reports);
    Generator generator;
    MemoryFile file(numbers);
    FUZZ_CHECK(file.IsOpen(), "no memory file");
    std::optional<ManualFile> manual;
    if (parameters.manualRndNumbers)
        manual.emplace(file.Path(), &separator);

    RunEnvironment environment;
    environment.records = &records;
    environment.frame = &frame;
    environment.generator = &generator;
    environment.manual = manual ? &*manual : nullptr;
    environment.reports = &reports;
    environment.decimalSeparator = &separator;
    environment.clock = [seed] { return std::int64_t{seed}; };
    environment.maxRequests = maxRequests;
    try {
        const RunEnd end = RunModel(parameters, environment).end;
        record.end = end == RunEnd::Stop ? "stop" : end == RunEnd::Limit ? "limit" : "abandoned";
    } catch (const Exception& error) {
        record.end = "error";
        record.error = error.Message();
    }

    // The run's own cells, as every form must carry them.
    Rows cells;
    const int columns = record.prepared ? records.ColumnCount() : 0;
    CellBuffer buffer;
    for (int r = 0; record.prepared && r < records.RowCount(); ++r) {
        cells.emplace_back();
        for (int c = 0; c < columns; ++c)
            cells.back().emplace_back(records.Cell(c, r, buffer));
    }

    // CSV: the captions' line, then the rows.
    const std::string csvText = Written([&](OutBuffer& out) { WriteCsv(record, out); });
    const std::optional<Rows> csv = ReadCsv(csvText);
    FUZZ_CHECK(csv, "not CSV: '" + Printable(csvText.substr(0, 200)) + "' for " + input);
    if (record.prepared) {
        FUZZ_CHECK(!csv->empty() && int(csv->front().size()) == columns,
                   "the CSV captions' line for " + input);
        FUZZ_CHECK(Rows(csv->begin() + 1, csv->end()) == cells,
                   "the CSV rows differ from the run's for " + input);
    } else {
        FUZZ_CHECK(csv->size() <= 1, "CSV rows of a table never prepared for " + input);
    }

    // JSON: one object of the fields, its rows the run's cells.
    const std::string jsonText = Written([&](OutBuffer& out) { WriteJson(record, out); });
    rapidjson::Document json;
    json.Parse<rapidjson::kParseValidateEncodingFlag>(jsonText.data(), jsonText.size());
    FUZZ_CHECK(!json.HasParseError() && json.IsObject(),
               std::string("not JSON (") + rapidjson::GetParseError_En(json.GetParseError()) +
                   "): '" + Printable(jsonText.substr(0, 200)) + "' for " + input);
    FUZZ_CHECK(json["seed"].IsInt64() && json["seed"].GetInt64() == seed,
               "the JSON seed for " + input);
    FUZZ_CHECK(NullableString(json, "channels") == record.channels &&
                   NullableString(json, "time") == record.time,
               "the JSON echoes " + Shown(NullableString(json, "channels")) + " for " + input);
    FUZZ_CHECK(record.prepared ? json["columns"].IsInt() && json["columns"].GetInt() == columns
                               : json["columns"].IsNull(),
               "the JSON column count for " + input);
    Rows jsonRows;
    FUZZ_CHECK(json["rows"].IsArray(), "no JSON rows for " + input);
    for (const rapidjson::Value& row : json["rows"].GetArray()) {
        FUZZ_CHECK(row.IsArray(), "a JSON row that is no array for " + input);
        jsonRows.emplace_back();
        for (const rapidjson::Value& cell : row.GetArray()) {
            FUZZ_CHECK(cell.IsString(), "a JSON cell that is no text for " + input);
            jsonRows.back().emplace_back(cell.GetString(), cell.GetStringLength());
        }
    }
    FUZZ_CHECK(jsonRows == cells, "the JSON rows differ from the run's for " + input);
    FUZZ_CHECK(NullableString(json, "served") == record.served &&
                   NullableString(json, "refused") == record.refused,
               "the JSON counts for " + input);
    FUZZ_CHECK(json["end"].IsString() && json["end"].GetString() == record.end,
               "the JSON end for " + input);
    std::vector<std::string> jsonReports;
    for (const rapidjson::Value& report : json["reports"].GetArray())
        jsonReports.emplace_back(report.GetString(), report.GetStringLength());
    FUZZ_CHECK(jsonReports == record.reports, "the JSON reports for " + input);
    FUZZ_CHECK(NullableString(json, "error") == record.error,
               "the JSON error " + Shown(NullableString(json, "error")) + " for " + input);

    // Text: the echoes, the captions and rows, the counts, the reports, the error, each a line.
    const std::string text = Written([&](OutBuffer& out) { WriteText(record, out); });
    const std::vector<std::string> lines = Lines(text);
    std::size_t next = 0;
    auto labelled = [&](std::string_view label, const std::optional<std::string>& value) {
        if (!value)
            return;
        FUZZ_CHECK(next < lines.size() && lines[next] == std::string(label) + *value,
                   "text line " + std::to_string(next) + " is not '" + std::string(label) +
                       Printable(*value) + "' for " + input);
        ++next;
    };
    labelled("Количество каналов: ", record.channels);
    labelled("Общее время обслуживания: ", record.time);
    if (record.prepared) {
        FUZZ_CHECK(lines.size() >= next + 1 + cells.size(), "text rows missing for " + input);
        Rows textRows;
        const std::optional<std::string> wrong =
            ReadAlignedRows(lines, next, cells.size(), columns, textRows);
        FUZZ_CHECK(!wrong, (wrong ? *wrong : "") + " for " + input);
        // A cell's blanks at its end are the column's padding in the text.
        Rows trimmed = cells;
        for (auto& row : trimmed)
            for (auto& cell : row)
                cell = TrimmedRight(cell);
        for (auto& row : textRows)
            for (auto& cell : row)
                cell = TrimmedRight(cell);
        FUZZ_CHECK(textRows == trimmed, "the text rows differ from the run's for " + input);
        next += 1 + cells.size();
    }
    labelled("Выполнено заявок: ", record.served);
    labelled("Отказано: ", record.refused);
    for (const std::string& report : record.reports)
        labelled("", report);
    labelled("", record.error);
    FUZZ_CHECK(next == lines.size(), "more text lines than the run's for " + input);

    // The records form (one line per request, for scripts) is to be read back here as well,
    // once smo-cli writes it: its requests, draws, times, channels and outcomes against the
    // run's records.
    return 0;
}
