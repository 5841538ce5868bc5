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
    // r * 0.0001, from 0 to 0.9999.
    double Next() { return NextIndex() * 0.0001; }
    std::uint64_t State() const { return state_; }
    void SetState(std::uint64_t state) { state_ = state; }

private:
    static constexpr std::uint64_t kMultiplier = (std::uint64_t{346} << 32) | 20021u;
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

// A number given by hand, or none when the user has closed the dialog; used as an
// std::optional<double> is. Two full words, so that it comes back from a call in two registers:
// g++ builds an optional<double> result on the stack and reads its one-byte flag back as a
// whole word, a stall at every draw of a long run.
class GivenNumber {
public:
    constexpr GivenNumber() = default;
    constexpr GivenNumber(std::nullopt_t) {}
    constexpr GivenNumber(double value) : value_(value), given_(1) {}
    constexpr GivenNumber(const std::optional<double>& number)
        : value_(number.value_or(0.0)), given_(number.has_value())
    {
    }
    constexpr bool has_value() const { return given_ != 0; }
    constexpr explicit operator bool() const { return has_value(); }
    constexpr double operator*() const { return value_; }
    constexpr operator std::optional<double>() const
    {
        return has_value() ? std::optional<double>(value_) : std::nullopt;
    }
    friend constexpr bool operator==(const GivenNumber& a, const GivenNumber& b)
    {
        return a.given_ == b.given_ && (!a.has_value() || a.value_ == b.value_);
    }

private:
    double value_ = 0;
    std::uint64_t given_ = 0;
};

// Numbers given by hand. Draw shows the dialog first when asked to, waits for the user and
// gives the confirmed number, or nothing when the user has closed the dialog (the run is then
// abandoned). Conversion errors of the typed text propagate as exceptions.
class NumberSource {
public:
    virtual ~NumberSource() = default;
    // A run that takes its numbers by hand begins: forget a confirmation or closing made before.
    virtual void BeginRun() = 0;
    virtual GivenNumber Draw(bool showDialog) = 0;
};
