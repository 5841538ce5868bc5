// The generator's exact integer arithmetic, the seed from the calendar clock and the negative
// logarithm with the error report of the mathematical library.
#include "Random.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace {
constexpr std::uint32_t kSeedMultiplier = 22695477u;
constexpr std::uint64_t kMultiplier = (std::uint64_t{346} << 32) | 20021u;
constexpr std::uint32_t kValueMask = 0x7FFFFFFFu;
constexpr std::uint32_t kIndexRange = 10000u;
}  // namespace

void Generator::Seed(std::int64_t calendarSeconds)
{
    auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(calendarSeconds));
    low = low * kSeedMultiplier + 1u;  // wraps modulo 2^32
    state_ = low;                      // the high word starts at 0
}

int Generator::NextIndex()
{
    state_ = state_ * kMultiplier + 1u;  // wraps modulo 2^64
    const auto value = static_cast<std::uint32_t>(state_ >> 32) & kValueMask;
    return static_cast<int>(value % kIndexRange);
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
