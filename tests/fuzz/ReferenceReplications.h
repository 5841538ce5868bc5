// A plain reference of replications for the fuzz harnesses: the seeds, each run's figures over
// its observed window and the pooled statistics beside Erlang's formula, worked out again
// straight from smo-cli's rules, on the plain reference of a run and long double sums.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <boost/math/distributions/students_t.hpp>

#include "ReferenceRun.h"

namespace reference {

// Replication i's seed: the mix of (S + i) mod 2^32, every product mod 2^32.
inline std::int64_t MixedSeed(std::int64_t firstSeed, std::int64_t index)
{
    std::uint32_t x = static_cast<std::uint32_t>(static_cast<std::uint64_t>(firstSeed) +
                                                 static_cast<std::uint64_t>(index));
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return x;
}

struct Figures {
    std::int64_t arrivals = 0, served = 0, refused = 0;
    double observedTime = 0;  // L = t - W
    double busyTime = 0;      // b
    double endTime = 0;       // t
    bool cut = false;
    bool hasFigures = false;  // t > W
};

// One run's figures over [W, t]: t = T for a run that stops; a draw of 0 in request j (the
// first) ends the window at the arrival of request j - 1, which is left out: [W, t). The
// requests counted are those arriving in the window; every served request is busy from its
// arrival to its end, clipped to the window.
inline Figures FiguresOf(const std::vector<WorkedRequest>& requests, double totalTime,
                         double warmUp)
{
    Figures f;
    f.endTime = totalTime;
    std::size_t counted = requests.size();
    for (std::size_t j = 0; j < requests.size(); ++j)
        if (requests[j].zeroDraw) {
            f.cut = true;
            f.endTime = j == 0 ? 0 : requests[j - 1].arrival;
            counted = j == 0 ? 0 : j - 1;
            break;
        }
    if (!(f.endTime > warmUp))
        return f;
    f.hasFigures = true;
    const double t = f.endTime;
    f.observedTime = t - warmUp;
    long double busy = 0;
    for (std::size_t j = 0; j < counted; ++j) {
        const WorkedRequest& r = requests[j];
        if (r.stopRow)
            break;
        if (r.arrival >= warmUp && (f.cut ? r.arrival < t : r.arrival <= t)) {
            ++f.arrivals;
            ++(r.served ? f.served : f.refused);
        }
        if (r.served) {
            const double from = std::max(r.arrival, warmUp);
            const double to = std::min(r.end, t);
            if (to > from)
                busy += static_cast<long double>(to) - from;
        }
    }
    f.busyTime = double(busy);
    return f;
}

inline double StudentQuantile(std::int64_t degrees)
{
    return boost::math::quantile(boost::math::students_t_distribution<double>(double(degrees)),
                                 0.975);
}

struct Ratio {
    std::optional<double> estimate, standardError, low, high;
};

// R = sum x / sum y with the delta method's error over the pairs.
inline Ratio RatioOf(const std::vector<long double>& x, const std::vector<long double>& y)
{
    Ratio ratio;
    const std::size_t k = x.size();
    long double sx = 0, sy = 0;
    for (std::size_t i = 0; i < k; ++i) {
        sx += x[i];
        sy += y[i];
    }
    if (sy == 0)
        return ratio;
    const long double r = sx / sy;
    ratio.estimate = double(r);
    if (k < 2)
        return ratio;
    long double squares = 0;
    for (std::size_t i = 0; i < k; ++i)
        squares += (x[i] - r * y[i]) * (x[i] - r * y[i]);
    const long double meanY = sy / k;
    const long double se = std::sqrt(squares / (k - 1)) / (meanY * std::sqrt((long double)k));
    ratio.standardError = double(se);
    const long double half = StudentQuantile(std::int64_t(k) - 1) * se;
    ratio.low = double(r - half);
    ratio.high = double(r + half);
    return ratio;
}

struct Summary {
    std::int64_t runs = 0, withFigures = 0, cut = 0;
    double load = 0, theoryP = 0;
    Ratio p, q, a, k;
    bool fewEvents = false;
    std::optional<double> requestsMean, requestsStddev, requestsLow, requestsHigh;
};

// Erlang's loss formula by its recurrence.
inline double ErlangLoss(int channels, double load)
{
    double b = 1;
    for (int n = 1; n <= channels; ++n)
        b = load * b / (n + load * b);
    return b;
}

inline Summary Summarise(const std::vector<Figures>& runs, int channels, double load)
{
    Summary s;
    s.runs = std::int64_t(runs.size());
    s.load = load;
    s.theoryP = ErlangLoss(channels, load);
    std::vector<long double> r, n, served, lengths, busy;
    std::int64_t refusedSum = 0, servedSum = 0;
    for (const Figures& f : runs) {
        s.cut += f.cut;
        if (!f.hasFigures)
            continue;
        ++s.withFigures;
        r.push_back(f.refused);
        n.push_back(f.arrivals);
        served.push_back(f.served);
        lengths.push_back(f.observedTime);
        busy.push_back(f.busyTime);
        refusedSum += f.refused;
        servedSum += f.served;
    }
    s.p = RatioOf(r, n);
    // The intervals of probabilities lie in [0, 1]; Q is 1 - P with the error of P.
    if (s.p.low) {
        s.p.low = std::max(0.0, *s.p.low);
        s.p.high = std::min(1.0, *s.p.high);
    }
    s.q = s.p;
    if (s.p.estimate)
        s.q.estimate = 1 - *s.p.estimate;
    if (s.p.low) {
        s.q.low = 1 - *s.p.high;
        s.q.high = 1 - *s.p.low;
    }
    s.fewEvents = refusedSum < 10 || servedSum < 10;
    s.a = RatioOf(served, lengths);
    s.k = RatioOf(busy, lengths);
    const std::size_t k = n.size();
    if (k > 0) {
        long double sum = 0;
        for (long double v : n)
            sum += v;
        const long double mean = sum / k;
        s.requestsMean = double(mean);
        if (k > 1) {
            long double squares = 0;
            for (long double v : n)
                squares += (v - mean) * (v - mean);
            const long double sd = std::sqrt(squares / (k - 1));
            s.requestsStddev = double(sd);
            const long double half =
                StudentQuantile(std::int64_t(k) - 1) * sd / std::sqrt((long double)k);
            s.requestsLow = double(mean - half);
            s.requestsHigh = double(mean + half);
        }
    }
    return s;
}

}  // namespace reference
