// How a run ended, told from the last rows of its table.
#include "RunEnding.h"

#include <cmath>

#include "NumberText.h"

namespace {

// The arrival of the last request whose row was worked out (request 1's is 0).
double LastWorkedArrival(const RunRecords& records)
{
    for (int row = records.RowCount() - 1; row >= 0; --row) {
        const RequestRecord* record = records.Find(row);
        if (record != nullptr && record->reached >= Reached::Counted &&
            record->reached != Reached::Stop)
            return record->arrival;
    }
    return 0;
}

}  // namespace

RunEnding DescribeRunEnd(const RunRecords& records, RunEnd end, double totalTime)
{
    RunEnding ending;
    const int last = records.RowCount() - 1;
    const RequestRecord* lastRow = last >= 0 ? records.Find(last) : nullptr;
    switch (end) {
    case RunEnd::Stop:
        ending.request = lastRow ? lastRow->number : 0;
        // An arrival draw of 0 gives an endless gap: that request is the stop row, however
        // far T is, and the run's time ends at the arrival before it.
        if (lastRow && std::isinf(lastRow->arrival)) {
            ending.kind = EndKind::CutByZeroDraw;
            ending.time = LastWorkedArrival(records);
        } else {
            ending.kind = EndKind::AtTotalTime;
            ending.time = totalTime;
        }
        break;
    case RunEnd::Abandoned:
        ending.kind = EndKind::BrokenOff;
        ending.time = LastWorkedArrival(records);
        // The request whose number was awaited: outside the table, or request 1 in row 0
        // before its service draw.
        ending.request =
            lastRow && lastRow->reached < Reached::Counted ? lastRow->number : last + 2;
        break;
    case RunEnd::Limit:
        ending.kind = EndKind::Limited;
        ending.time = LastWorkedArrival(records);
        ending.request = lastRow ? lastRow->number : 0;
        break;
    }
    return ending;
}

std::string RunEndingText(const RunEnding& ending, double totalTime, char separator)
{
    const std::string t = FormatFloat(ending.time, separator);
    const std::string request = IntToStr(ending.request);
    switch (ending.kind) {
    case EndKind::AtTotalTime:
        return "Конец прогона: по времени T = " + FloatToStr(totalTime, separator) + ", заявка " +
               request + " поступила позже";
    case EndKind::CutByZeroDraw:
        return "Конец прогона: оборван числом 0 у заявки " + request + " при t = " + t;
    case EndKind::BrokenOff:
        return "Конец прогона: прерван у заявки " + request + " при t = " + t +
               " (ввод чисел закрыт)";
    case EndKind::Limited: return "Конец прогона: ограничен заявкой " + request + " при t = " + t;
    }
    return std::string();
}
