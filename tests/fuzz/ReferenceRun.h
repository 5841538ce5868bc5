// A plain reference of one run for the fuzz harnesses: the exercise worked out again straight
// from its rules, step by step, every cell a text in a table of strings. Slow and obvious on
// purpose; of the model it uses only the number texts (the conversions and their errors), so
// that the harness compares two independent workings of the same run.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Errors.h"
#include "NumberText.h"

namespace reference {

// The parameters as the window's fields hold them, and where the numbers come from.
struct RunInput {
    std::string channels, time, arrivalRate, serviceTime, serviceRate;
    bool fixedService = false;
    bool byHand = false;
    char separator = ',';
    std::int64_t seed = 0;                    // the calendar seconds of the seeding
    std::optional<std::int64_t> maxRequests;  // smo-cli's request limit
    std::vector<std::string> lines;           // by hand: the field at each press of OK
};

// A request as the run worked it out: its times as numbers, for the figures of replications.
struct WorkedRequest {
    double arrival = 0;
    double end = 0;  // of its service, when served
    bool served = false;
    bool stopRow = false;   // the arrival after T
    bool zeroDraw = false;  // one of its draws gave 0
};

// What a run leaves behind.
struct RunResult {
    std::optional<std::string> channelsEcho, timeEcho;
    bool prepared = false;
    int columns = 0;
    std::vector<std::vector<std::string>> rows;  // the rows of the table's count, every column
    std::string end;                             // "stop", "abandoned", "limit" or "error"
    std::string error;                           // the error's message
    std::vector<std::string> reports;            // the logarithm's, in order
    int served = 0;
    int refused = 0;
    std::vector<WorkedRequest> requests;  // request 1 first, up to the stop row
};

namespace detail {

// An error of the run: it ends there, without the end steps.
struct RunError {
    std::string message;
};

// IEEE arithmetic that stops on the traps: an overflow from finite operands, a division by
// zero, an invalid operation (a not-a-number made from numbers, any comparison with one).
// Infinities and not-a-number operands pass silently, as do underflow and inexact results.
inline double Checked(double result, double a, double b)
{
    if (std::isinf(result) && std::isfinite(a) && std::isfinite(b))
        throw RunError{"Floating point overflow"};
    if (std::isnan(result) && !std::isnan(a) && !std::isnan(b))
        throw RunError{"Invalid floating point operation"};
    return result;
}
inline double Add(double a, double b) { return Checked(a + b, a, b); }
inline double Mul(double a, double b) { return Checked(a * b, a, b); }
inline double Div(double a, double b)
{
    if (b == 0 && !std::isnan(a) && a != 0)
        throw RunError{"Floating point division by zero"};
    return Checked(a / b, a, b);
}
inline bool Less(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        throw RunError{"Invalid floating point operation"};
    return a < b;
}

class Run {
public:
    explicit Run(const RunInput& input) : in_(input) {}

    RunResult Go()
    {
        try {
            Steps();
        } catch (const RunError& error) {
            Fail(error.message);
        } catch (const Exception& error) {
            Fail(error.Message());
        }
        for (int row = 0; row < rowCount_; ++row)
            out_.rows.push_back(Row(row));
        return out_;
    }

private:
    // Thrown when the user closes the dialog while a number is awaited.
    struct Closed {};

    void Fail(const std::string& message)
    {
        out_.end = "error";
        out_.error = message;
    }

    std::vector<std::string>& Row(int row)
    {
        while (int(cells_.size()) <= row)
            cells_.emplace_back(std::size_t(out_.columns));
        return cells_[std::size_t(row)];
    }
    void Write(int column, int row, const std::string& text)
    {
        if (column < out_.columns)
            Row(row)[std::size_t(column)] = text;
    }
    std::string D(double value) const { return FormatFloat(value, in_.separator); }

    // The generator: one 64-bit state, seeded from the low word of the seconds.
    void Seed()
    {
        std::uint32_t low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(in_.seed));
        low = low * 22695477u + 1u;
        state_ = low;
    }
    double Draw()
    {
        if (!in_.byHand) {
            const std::uint64_t multiplier = (std::uint64_t{346} << 32) | 20021u;
            state_ = state_ * multiplier + 1;
            const std::uint32_t value = static_cast<std::uint32_t>(state_ >> 32) & 0x7FFFFFFFu;
            return double(value % 10000) * 0.0001;
        }
        if (nextLine_ >= in_.lines.size())
            throw Closed{};
        const std::string& line = in_.lines[nextLine_++];
        return StrToFloat(line.empty() ? std::string("1") : line, in_.separator);
    }
    double MinusLn(double ri)
    {
        if (ri > 0)
            return -std::log(ri);
        if (ri == 0) {
            out_.reports.push_back("log: SING error");
            return INFINITY;
        }
        out_.reports.push_back("log: DOMAIN error");
        return NAN;
    }
    // One draw written into three columns: ri, -Ln(ri), and the value over the rate.
    double DrawnTime(int firstColumn, int row, double rate)
    {
        const double ri = Draw();
        zeroDraw_ = zeroDraw_ || ri == 0;
        Write(firstColumn, row, D(ri));
        const double m = MinusLn(ri);
        Write(firstColumn + 1, row, D(m));
        const double value = Mul(Div(1, rate), m);
        Write(firstColumn + 2, row, D(value));
        return value;
    }

    void Steps()
    {
        const std::int32_t n = StrToInt(in_.channels);
        if (n < 1)
            throw RunError{"Попробуйте ввести число больше ноля NOC"};
        if (n > 100)
            throw RunError{"Попробуйте ввести число не больше 100 NOC"};
        out_.channelsEcho = IntToStr(n);
        const double t = StrToFloat(in_.time, in_.separator);
        out_.timeEcho = FloatToStr(t, in_.separator);
        const double lambda = StrToFloat(in_.arrivalRate, in_.separator);
        double fixed = 0;
        double mu = 0;
        int f = 0;
        if (in_.fixedService) {
            fixed = StrToFloat(in_.serviceTime, in_.separator);
            f = 5;
        } else {
            mu = StrToFloat(in_.serviceRate, in_.separator);
            f = 8;
        }
        Seed();
        out_.prepared = true;
        out_.columns = f + n + 2;
        rowCount_ = 1;
        std::vector<double> ends(std::size_t(n), 0.0);
        int served = 0;
        int refused = 0;
        auto finish = [&](const char* end) {
            out_.end = end;
            out_.served = served;
            out_.refused = refused;
        };
        try {
            // Request 1 comes at 0 without a draw, and channel 1 takes it.
            Write(0, 0, "1");
            Write(4, 0, FloatToStr(0, in_.separator));
            const double service1 = in_.fixedService ? fixed : DrawnTime(5, 0, mu);
            ends[0] = Add(0, service1);
            Write(f, 0, D(ends[0]));
            ++served;
            out_.requests.push_back({0, ends[0], true, false, zeroDraw_});
            double previous = 0;
            for (std::int64_t k = 1;; ++k) {
                if (in_.maxRequests && k >= *in_.maxRequests) {
                    finish("limit");
                    return;
                }
                const int row = int(k);  // request k + 1
                Write(0, row, IntToStr(std::int32_t(k + 1)));
                zeroDraw_ = false;
                const double gap = DrawnTime(1, row, lambda);
                const double arrival = Add(previous, gap);
                previous = arrival;
                Write(4, row, D(arrival));
                const double service = in_.fixedService ? fixed : DrawnTime(5, row, mu);
                const double end = Add(arrival, service);
                std::vector<bool> free(static_cast<std::size_t>(n));
                for (int c = 0; c < n; ++c)
                    free[std::size_t(c)] = Less(ends[std::size_t(c)], arrival);
                ++rowCount_;
                if (Less(t, arrival)) {
                    out_.requests.push_back({arrival, 0, false, true, zeroDraw_});
                    Write(f, row, " СТОП ");
                    for (int c = f + 1; c <= f + 4; ++c)
                        Write(c, row, "");
                    finish("stop");
                    return;
                }
                int taking = -1;
                for (int c = 0; c < n; ++c) {
                    Write(f + c, row, free[std::size_t(c)] ? "свободно" : "занято");
                    if (taking < 0 && free[std::size_t(c)])
                        taking = c;
                }
                if (taking >= 0) {
                    ends[std::size_t(taking)] = end;
                    Write(f + taking, row, D(end));
                    Write(f + n, row, "1");
                    Write(f + n + 1, row, "#");
                    ++served;
                } else {
                    Write(f + n + 1, row, "1");
                    Write(f + n, row, "#");
                    ++refused;
                }
                out_.requests.push_back({arrival, end, taking >= 0, false, zeroDraw_});
            }
        } catch (const Closed&) {
            finish("abandoned");
        }
    }

    const RunInput& in_;
    RunResult out_;
    std::vector<std::vector<std::string>> cells_;
    int rowCount_ = 0;
    std::uint64_t state_ = 0;
    std::size_t nextLine_ = 0;
    bool zeroDraw_ = false;  // of the request under way
};

}  // namespace detail

inline RunResult WorkOutRun(const RunInput& input) { return detail::Run(input).Go(); }

}  // namespace reference
