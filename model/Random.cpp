// The generator's exact integer arithmetic, the seed from the calendar clock and the negative
// logarithm with the error report of the mathematical library.
#include "Random.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace {
constexpr std::uint32_t kSeedMultiplier = 22695477u;
}  // namespace

void Generator::Seed(std::int64_t calendarSeconds)
{
    auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(calendarSeconds));
    low = low * kSeedMultiplier + 1u;  // wraps modulo 2^32
    state_ = low;                      // the high word starts at 0
}

std::int64_t CalendarSeconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

double MinusLn(double ri, ReportSink& reports)
{
    if (ri > 0.0)
        return -std::log(ri);
    if (ri == 0.0) {
        reports.Report("log: SING error");
        return std::numeric_limits<double>::infinity();
    }
    if (std::isnan(ri))
        return ri;
    reports.Report("log: DOMAIN error");
    return std::numeric_limits<double>::quiet_NaN();
}
