// The rows of the JSON table and of the records, made in bulk, against what they must say:
// JSON rows the strings of the cells as the document's writer writes them one by one, records
// the record's own doubles, read back to the same bits.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Cp1251.h"
#include "Output.h"
#include "Records.h"
#include "TableCaptions.h"
#include "TableText.h"

namespace {

// Values below 2^36 whose texts have a width of their own: at the edges of a digit more,
// of the sign and of rounding to zero.
constexpr double kWidthEdges[] = {
    0.0,     -0.0,    1e-20,    -1e-20,   -0.00004, -0.00005,  0.99995,       0.999949,
    9.99995, 9.99994, -9.99995, 99.99995, -0.00015, 123.45678, 68719476735.9, -68719476735.9};
// Finite values from 2^36 on, whose texts are not all in that form.
constexpr double kBeyondTwoTo36[] = {
    68719476736.0, -68719476736.0, 137438953471.99995, 9.9e17, 1e18, 1e19, -1e300};

// Records of every reach, with values the quick texts take and those they leave (large,
// negative, INF, NAN), each draw's separators drawn from `separators`; or, `finite`, values
// written with four decimals, many of them at the edges of their widths, and with `beyond`
// now and then one from 2^36 on.
void FillRecords(RunRecords& records, const TableShape& shape, const std::string& separators,
                 int rows, unsigned seed, bool finite = false, bool beyond = false)
{
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto value = [&]() -> double {
        if (finite) {
            if (beyond && pick(16) == 0)
                return kBeyondTwoTo36[pick(std::size(kBeyondTwoTo36))];
            if (pick(4) == 0)
                return kWidthEdges[pick(std::size(kWidthEdges))];
            const double magnitude = std::ldexp(static_cast<double>(random()), -pick(60));
            return std::min(magnitude, 68719476735.0) * (pick(3) == 0 ? -1 : 1);
        }
        switch (pick(8)) {
        case 0: return std::numeric_limits<double>::infinity();
        case 1: return std::nan("");
        case 2: return -std::ldexp(static_cast<double>(random()), -pick(40));
        case 3: return std::ldexp(static_cast<double>(random()), pick(60));
        default: return pick(10000) * 0.0001;
        }
    };
    auto separator = [&] {
        return separators[static_cast<std::size_t>(
            pick(4) == 0 ? pick(static_cast<int>(separators.size())) : 0)];
    };
    records.Start(shape);
    for (int number = 1; number <= rows; ++number) {
        RequestRecord& record = records.Open(number);
        for (DrawRecord& draw : record.draws)
            draw = {value(), value(), value()};
        record.arrival = value();
        record.end = value();
        record.busy[0] = random();
        record.busy[1] = random();
        record.channel = pick(3) == 0 ? RequestRecord::kNoChannel
                                      : static_cast<std::uint8_t>(pick(shape.channels));
        for (auto& kind : record.separators)
            kind[0] = kind[1] = separator();
        record.reached = pick(3) == 0 ? static_cast<Reached>(pick(11)) : Reached::Worked;
        records.Close(record);
    }
}

std::string ReferenceJsonRows(const RunRecords& records)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartArray();
    CellBuffer cell;
    for (int r = 0; r < records.RowCount(); ++r) {
        writer.StartArray();
        for (int c = 0; c < records.ColumnCount(); ++c) {
            const std::string_view text = records.Cell(c, r, cell);
            writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
        }
        writer.EndArray();
    }
    writer.EndArray();
    return buffer.GetString();
}

struct FormCase {
    const char* name;
    TableShape shape;
    std::string separators;  // the first most often
};

const FormCase kFormCases[] = {
    {"comma", {3, true}, ",."},
    {"quote", {2, true}, "\"\\,"},
    {"backslash", {1, false}, "\\\""},
    {"controls", {5, true}, "\t\x01\x1F."},
    {"bytes beyond ASCII", {4, false}, "\xC3\xA9\x80,"},
    {"hundred channels", {100, true}, ".;/"},
};

TEST(JsonRows, SayWhatTheWriterSaysCellByCell)
{
    for (const FormCase& form : kFormCases) {
        RunRecords records;
        FillRecords(records, form.shape, form.separators, 3000, 7);
        TextBuffer rows;
        FormatJsonRows(records, 0, records.RowCount(), rows);
        std::string json(1, '[');
        json.append(rows.View());
        json.push_back(']');
        EXPECT_EQ(json, ReferenceJsonRows(records)) << form.name;
    }
}

// What `write` (WriteText, WriteRecords) makes of the records as a whole run's output.
template <class Write>
std::string Written(const RunRecords& records, Write write)
{
    RunRecord record;
    record.prepared = true;
    record.records = &records;
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&bytes, &size);
    {
        OutBuffer out(file);
        write(record, out);
    }
    std::fclose(file);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}

// The table in aligned columns, plainly: every cell's text, each column as wide as its widest
// text or caption in characters, two blanks between, no padding after a row's last text.
std::string ReferenceTable(const RunRecords& records)
{
    const int columns = records.ColumnCount();
    std::vector<std::vector<std::string>> rows(1, HeaderCaptions(records.Shape()));
    CellBuffer cell;
    for (int r = 0; r < records.RowCount(); ++r) {
        rows.emplace_back();
        for (int c = 0; c < columns; ++c)
            rows.back().emplace_back(records.Cell(c, r, cell));
    }
    std::vector<std::size_t> widths(static_cast<std::size_t>(columns), 0);
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], Utf8CharacterCount(row[c]));
    std::string table;
    for (const auto& row : rows) {
        std::string line;
        std::size_t end = 0;
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                line += "  ";
            line += row[c];
            if (!row[c].empty())
                end = line.size();
            line.append(widths[c] - Utf8CharacterCount(row[c]), ' ');
        }
        table += line.substr(0, end) + "\n";
    }
    return table;
}

// The widths come from digit counts and the rows from the quick texts of the numbers: the
// same table as the cells' own texts give.
TEST(TextRows, AlignAsTheCellsTextsDo)
{
    for (const FormCase& form : kFormCases) {
        RunRecords records;
        FillRecords(records, form.shape, form.separators, 3000, 13);
        const std::string text = Written(
            records, [](const RunRecord& record, OutBuffer& out) { WriteText(record, out); });
        EXPECT_TRUE(text == ReferenceTable(records)) << form.name;
    }
}

// Blocks of rows with values written with four decimals are measured by the extremes of each
// column, and those with a larger value cell by cell: the same table as the cells' own texts
// give, whichever row holds the widest cell.
TEST(TextRows, MeasuredByExtremesAsByEachCell)
{
    for (const FormCase& form : kFormCases) {
        for (unsigned seed = 0; seed < 120; ++seed) {
            RunRecords records;
            FillRecords(records, form.shape, form.separators, 2 + static_cast<int>(seed % 30), seed,
                        true, seed % 2 == 1);
            const std::string text = Written(
                records, [](const RunRecord& record, OutBuffer& out) { WriteText(record, out); });
            ASSERT_TRUE(text == ReferenceTable(records)) << form.name << ", seed " << seed;
        }
    }
}

// Draws that come again and again, the same ri with another -Ln(ri), value or separator beside
// the same three doubles, in one table after another on the same thread: every line says what
// the cells' own texts say, whatever the texts of the draws kept from before.
TEST(TextRows, DrawsThatComeAgainKeepTheirOwnTexts)
{
    const double ris[] = {0.2202, 0.9326, 2202 * 0.0001, 0.1, 0.0001};
    const double others[] = {1.5132, 0.0698, 123456.5, 99999999.99995, -0.00005};
    const char separators[] = {',', '.', ';'};
    std::mt19937 random(7);
    auto pick = [&](std::size_t n) { return random() % n; };
    for (const bool randomService : {true, false}) {
        for (int table = 0; table < 4; ++table) {
            const TableShape shape{3, randomService};
            RunRecords records;
            records.Start(shape);
            for (int number = 1; number <= 3000; ++number) {
                RequestRecord& record = records.Open(number);
                for (DrawRecord& draw : record.draws)
                    draw = {ris[pick(std::size(ris))], others[pick(2)], others[pick(5)]};
                const char separator = separators[table < 2 ? 0 : pick(3)];
                for (auto& kind : record.separators)
                    kind[0] = kind[1] = separator;
                if (pick(8) == 0)
                    record.separators[1][pick(2)] = separators[pick(3)];
                record.arrival = 0.5 * number;
                record.channel = static_cast<std::uint8_t>(pick(3));
                record.end = record.arrival + 1;
                record.reached = Reached::Worked;
                records.Close(record);
            }
            const std::string text = Written(
                records, [](const RunRecord& record, OutBuffer& out) { WriteText(record, out); });
            ASSERT_TRUE(text == ReferenceTable(records)) << randomService << ", table " << table;
        }
    }
}

// The fields of a records line.
std::vector<std::string> Fields(std::string_view line)
{
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == ',')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// A field read back: the same bits as the value (any NAN for a NAN), or empty where asked.
void ExpectNumber(const std::string& field, bool present, double value, const char* what)
{
    if (!present) {
        EXPECT_EQ(field, "") << what;
        return;
    }
    double read = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), read);
    ASSERT_TRUE(error == std::errc() && end == field.data() + field.size()) << what << field;
    if (std::isnan(value))
        EXPECT_TRUE(std::isnan(read)) << what << " " << field;
    else
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(value))
            << what << " " << field;
}

TEST(Records, ReadBackToTheRecordsOwnValues)
{
    for (const FormCase& form : kFormCases) {
        RunRecords records;
        FillRecords(records, form.shape, form.separators, 3000, 11);
        const std::string text = Written(
            records, [](const RunRecord& record, OutBuffer& out) { WriteRecords(record, out); });
        ASSERT_EQ(text.rfind(kRecordsHeader, 0), 0u);
        std::string_view lines(text);
        lines.remove_prefix(kRecordsHeader.size());
        for (int r = 0; r < records.RowCount(); ++r) {
            const RequestRecord& request = *records.Find(r);
            const std::size_t end = lines.find('\n');
            ASSERT_NE(end, std::string_view::npos) << form.name << " row " << r;
            const std::vector<std::string> fields = Fields(lines.substr(0, end));
            lines.remove_prefix(end + 1);
            ASSERT_EQ(fields.size(), 9u) << form.name << " row " << r;
            const Reached reached = request.reached;
            const bool drawn = request.number > 1;
            const bool random = form.shape.randomService;
            const bool worked = reached == Reached::Worked;
            EXPECT_EQ(fields[0], std::to_string(request.number));
            ExpectNumber(fields[1], drawn && reached >= Reached::ArrivalRi, request.draws[0].ri,
                         "arrival r");
            ExpectNumber(fields[2], drawn && reached >= Reached::Gap, request.draws[0].value,
                         "gap");
            ExpectNumber(fields[3], reached >= Reached::Arrival, request.arrival, "arrival");
            ExpectNumber(fields[4], random && reached >= Reached::ServiceRi, request.draws[1].ri,
                         "service r");
            ExpectNumber(fields[5], random && reached >= Reached::ServiceTime,
                         request.draws[1].value, "service time");
            const bool served = worked && request.Served();
            EXPECT_EQ(fields[6], served ? std::to_string(request.channel + 1) : "");
            ExpectNumber(fields[7], served, request.end, "end");
            EXPECT_EQ(fields[8], !worked            ? (reached == Reached::Stop ? "stop" : "")
                                 : request.Served() ? "served"
                                                    : "refused");
        }
        EXPECT_TRUE(lines.empty()) << form.name;
    }
}

}  // namespace
