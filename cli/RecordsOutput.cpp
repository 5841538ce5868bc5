// The run as typed numbers: one CSV line per request for scripts, with the point and the
// shortest text that reads back to the same double, whatever the locale and the separator of
// the table.
#include <charconv>

#include "Output.h"

namespace {

// The longest line: nine fields of at most 24 bytes ("-2.2250738585072014e-308") each after
// its comma, and the line end.
constexpr std::size_t kLineRoom = 9 * 25 + 1;

char* PutNumber(double value, char* at)
{
    *at++ = ',';
    return std::to_chars(at, at + 24, value).ptr;
}

char* PutCount(int value, char* at) { return std::to_chars(at, at + 12, value).ptr; }

char* PutWord(std::string_view word, char* at)
{
    std::memcpy(at, word.data(), word.size());
    return at + word.size();
}

char* PutRecordLine(const TableShape& shape, const RequestRecord& record, char* at)
{
    const Reached reached = record.reached;
    const bool drawn = record.number > 1;  // request 1 arrives at 0 without a draw
    at = PutCount(record.number, at);
    const DrawRecord& arrival = record.draws[static_cast<int>(DrawKind::Arrival)];
    at = drawn && reached >= Reached::ArrivalRi ? PutNumber(arrival.ri, at) : PutWord(",", at);
    at = drawn && reached >= Reached::Gap ? PutNumber(arrival.value, at) : PutWord(",", at);
    at = reached >= Reached::Arrival ? PutNumber(record.arrival, at) : PutWord(",", at);
    const DrawRecord& service = record.draws[static_cast<int>(DrawKind::Service)];
    const bool random = shape.randomService;
    at = random && reached >= Reached::ServiceRi ? PutNumber(service.ri, at) : PutWord(",", at);
    at =
        random && reached >= Reached::ServiceTime ? PutNumber(service.value, at) : PutWord(",", at);
    const bool worked = reached == Reached::Worked;
    if (worked && record.Served()) {
        *at++ = ',';
        at = PutCount(record.channel + 1, at);
        at = PutNumber(record.end, at);
        at = PutWord(",served", at);
    } else {
        at = PutWord(worked ? ",,,refused" : reached == Reached::Stop ? ",,,stop" : ",,,", at);
    }
    *at++ = '\n';
    return at;
}

template <typename Find>
void FormatRecordRowsOf(const TableShape& shape, Find find, int begin, int end, TextBuffer& text)
{
    for (int r = begin; r < end; ++r)
        if (const RequestRecord* record = find(r))
            text.Commit(PutRecordLine(shape, *record, text.Room(kLineRoom)));
}

}  // namespace

void FormatRecordRows(const TableShape& shape, const RunRecords::Block& block, TextBuffer& text)
{
    FormatRecordRowsOf(
        shape, [&](int r) { return block.Find(r); }, block.FirstRow(),
        block.FirstRow() + block.Count(), text);
}

void WriteRecords(const RunRecord& record, OutBuffer& out, int firstRow)
{
    if (!record.prepared)
        return;
    if (firstRow <= 0)
        out.Append(kRecordsHeader);
    WriteStoredRows(
        record, firstRow,
        [](const RunRecords& records, int begin, int end, TextBuffer& text) {
            FormatRecordRowsOf(
                records.Shape(), [&](int r) { return records.Find(r); }, begin, end, text);
        },
        out);
}
