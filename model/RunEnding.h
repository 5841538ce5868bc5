// How and when a run ended, read from its records: at the total time, cut short by a draw of
// 0 (whose arrival never comes), broken off by the closing of the dialog, or at a request
// limit; and the words the window tells it in.
#pragma once

#include <cstdint>
#include <string>

#include "Records.h"
#include "Run.h"

enum class EndKind { AtTotalTime, CutByZeroDraw, BrokenOff, Limited };

struct RunEnding {
    EndKind kind = EndKind::AtTotalTime;
    // Where the run's time ends: T at the total time; otherwise the arrival of the last request
    // worked out (for a cut, the one before the request whose arrival draw was 0).
    double time = 0;
    // The request that ended it: the stop row's (at T or cut), the one left unfinished
    // (broken off), the last one worked out (limited).
    std::int32_t request = 0;
};

// The ending of a run that reached its end steps with `end`, from its records.
RunEnding DescribeRunEnd(const RunRecords& records, RunEnd end, double totalTime);

// One line: "Конец прогона: ..." with the times in four decimals, T as its field shows it.
std::string RunEndingText(const RunEnding& ending, double totalTime, char separator);
