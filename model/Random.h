// The random numbers of a run: the generator with its exact integer arithmetic, the negative
// logarithm with its error report, and the seam for numbers given by hand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The program's generator: one 64-bit state, seeded again at the start of every run.
class Generator {
public:
    // Low word := seconds (mod 2^32), high word := 0, then the low word advanced once by
    // low * 22695477 + 1 (mod 2^32).
    void Seed(std::int64_t calendarSeconds);
    // S := S * (346 * 2^32 + 20021) + 1 (mod 2^64); r := (high word & 0x7FFFFFFF) mod 10000.
    int NextIndex()
    {
        state_ = state_ * kMultiplier + 1u;  // wraps modulo 2^64
        return IndexOf(state_);
    }
    // The index that NextIndex gives `ahead` calls from now (1: the next one); no change.
    template <int ahead>
    int PeekIndex() const
    {
        static_assert(ahead >= 1);
        constexpr Step step = Steps(ahead);
        return IndexOf(state_ * step.multiplier + step.increment);
    }
    // r * 0.0001, from 0 to 0.9999.
    double Next() { return NextIndex() * 0.0001; }
    std::uint64_t State() const { return state_; }
    void SetState(std::uint64_t state) { state_ = state; }

private:
    static constexpr std::uint64_t kMultiplier = (std::uint64_t{346} << 32) | 20021u;
    // S := S * multiplier + increment (mod 2^64), the same as `count` single steps.
    struct Step {
        std::uint64_t multiplier;
        std::uint64_t increment;
    };
    static constexpr Step Steps(int count)
    {
        Step step{1, 0};
        for (int i = 0; i < count; ++i)
            step = {step.multiplier * kMultiplier, step.increment * kMultiplier + 1u};
        return step;
    }
    static int IndexOf(std::uint64_t state)
    {
        const auto value = static_cast<std::uint32_t>(state >> 32) & 0x7FFFFFFFu;
        return static_cast<int>(value % 10000u);
    }

    std::uint64_t state_ = 0;
};

// Whole seconds since 1970-01-01 00:00 UTC: the seed of a run.
std::int64_t CalendarSeconds();

// Where the mathematical library's error reports go ("log: SING error", "log: DOMAIN error").
// The window shows a modal box and returns when the user closes it; the run then goes on.
class ReportSink {
public:
    virtual ~ReportSink() = default;
    virtual void Report(const std::string& text) = 0;
};

// -ln(ri). For ri = 0 reports "log: SING error" and gives +INF; for ri < 0 reports
// "log: DOMAIN error" and gives NAN; NAN gives NAN without a report.
double MinusLn(double ri, ReportSink& reports);

// A number given by hand, or none: what std::optional<double> would be, but handed back in
// registers, where the compiler builds an optional in memory and reads it back at once, a
// stall at every one of the millions of draws of a long run.
class DrawnNumber {
public:
    constexpr DrawnNumber() = default;
    constexpr DrawnNumber(std::nullopt_t) {}
    constexpr DrawnNumber(double number) : number_(number), present_(true) {}

    constexpr bool has_value() const { return present_; }
    constexpr explicit operator bool() const { return present_; }
    constexpr double operator*() const { return number_; }

    friend constexpr bool operator==(const DrawnNumber& a, const DrawnNumber& b)
    {
        return a.present_ == b.present_ && (!a.present_ || a.number_ == b.number_);
    }

private:
    double number_ = 0;
    bool present_ = false;
};

// Numbers given by hand. Draw shows the dialog first when asked to, waits for the user and
// gives the confirmed number, or nothing when the user has closed the dialog (the run is then
// abandoned). Conversion errors of the typed text propagate as exceptions.
class NumberSource {
public:
    virtual ~NumberSource() = default;
    // A run that takes its numbers by hand begins: forget a confirmation or closing made before.
    virtual void BeginRun() = 0;
    virtual DrawnNumber Draw(bool showDialog) = 0;
    // The number that the Draw `ahead` calls from now will give (1: the next one), when the
    // source holds it already, converted; nothing otherwise. Only a hint, so that a run can
    // fetch what it keeps of that number before it is needed; it changes nothing. A source that
    // waits for a user knows nothing ahead.
    virtual DrawnNumber Upcoming(int /*ahead*/) const { return std::nullopt; }
};
