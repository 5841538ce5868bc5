// One generated run of N channels with refusals under any service law, told as events: the
// exercise's own order of draws and channel choice, without its table, for replications that
// try other service laws.
//
// Request 1 arrives at 0 and takes channel 1 for one service time. Request k >= 2 draws its
// gap first, an exponential time of mean 1 / lambda worked out as a run does ((1 / lambda) *
// -Ln(ri)), then its service time from the law (NumbersPerDraw numbers); it arrives at the
// arrival before plus the gap; a channel is busy unless its end is before the arrival; the
// first request that arrives after T is the stop row and ends the run; else the lowest free
// channel serves it, or it is refused. With the exponential and the fixed laws this is the
// window's run to the bit (the tests compare every request with RunModel's records).
//
// A number 0 under a logarithm gives an infinite gap or service time; the first request j
// that gets one cuts the run: it and everything after are not told, and the observed window
// ends at the arrival of request j - 1 (0 for j <= 2).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "Random.h"
#include "RunParameters.h"
#include "ServiceLaw.h"

struct LawRunSettings {
    int channels = 1;        // 1 to kMaxChannels
    double totalTime = 0;    // T > 0, finite
    double arrivalRate = 0;  // lambda > 0, with 1 / lambda finite
};

struct LawRunOutcome {
    std::int32_t served = 0;
    std::int32_t refused = 0;
    bool cut = false;
    std::int32_t cutRequest = 0;  // j, when cut
    double end = 0;               // t: T, or the arrival of request j - 1 when cut
};

// Runs one run from the generator as it stands (seed it first) and tells every request that
// counts, in order: events.Served(arrival, end) or events.Refused(arrival). Events that want the
// channel too (0 the first) have Take(channel, arrival, end) in place of Served. Bad settings
// are std::invalid_argument.
template <class Events>
void TellServed(Events& events, int channel, double arrival, double end)
{
    if constexpr (requires { events.Take(channel, arrival, end); })
        events.Take(channel, arrival, end);
    else
        events.Served(arrival, end);
}

template <class Events>
LawRunOutcome SimulateLawRun(const LawRunSettings& settings, const ServiceSampler& service,
                             Generator& generator, Events& events)
{
    if (settings.channels < 1 || settings.channels > kMaxChannels || !(settings.totalTime > 0) ||
        !std::isfinite(settings.totalTime) || !(settings.arrivalRate > 0) ||
        !std::isfinite(1.0 / settings.arrivalRate))
        throw std::invalid_argument("SimulateLawRun: settings out of range");
    const ServiceSampler gaps(ServiceLaw{}, 1.0 / settings.arrivalRate);
    const int channels = settings.channels;
    std::array<double, kMaxChannels> ends{};  // 0 until a channel serves
    LawRunOutcome outcome;
    auto cut = [&](std::int32_t request, double end) {
        outcome.cut = true;
        outcome.cutRequest = request;
        outcome.end = end;
        return outcome;
    };

    double arrival = 0;
    const double first = service.Draw(generator);
    if (std::isinf(first))
        return cut(1, 0);
    ends[0] = first;
    ++outcome.served;
    TellServed(events, 0, 0.0, first);

    for (std::int32_t request = 2;; ++request) {
        const double gap = gaps.Draw(generator);
        const double time = service.Draw(generator);
        if (std::isinf(gap) || std::isinf(time))
            return cut(request, arrival);
        arrival += gap;
        if (settings.totalTime < arrival) {
            outcome.end = settings.totalTime;
            return outcome;
        }
        int chosen = 0;
        while (chosen < channels && !(ends[static_cast<std::size_t>(chosen)] < arrival))
            ++chosen;
        if (chosen < channels) {
            ends[static_cast<std::size_t>(chosen)] = arrival + time;
            ++outcome.served;
            TellServed(events, chosen, arrival, arrival + time);
        } else {
            ++outcome.refused;
            events.Refused(arrival);
        }
        if (request == INT32_MAX)
            throw std::invalid_argument("SimulateLawRun: too many requests for one run");
    }
}
