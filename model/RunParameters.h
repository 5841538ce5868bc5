// What a run is given: the texts and tick states of the parameters window, and the room it
// has for channels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The seven controls of the parameters window that a run reads, as texts and tick states.
struct RunParameters {
    std::string numberOfChannel = "1";               // N, StrToInt
    std::string totalTimeOfService = "30";           // T, StrToFloat
    std::string lambdaOfComing = "0,5 ";             // arrival rate
    std::string timeOfServicingEachDemand = "0,5 ";  // fixed service time, read when ted
    std::string lambdaOfServicing = "0,5 ";          // service rate, read when !ted
    bool ted = false;                                // fixed service time
    bool manualRndNumbers = false;                   // numbers by hand
};

// A run keeps the end times of at most this many channels.
inline constexpr int kMaxChannels = 100;

inline constexpr std::string_view kChannelsMessage = "Попробуйте ввести число больше ноля NOC";
inline constexpr std::string_view kChannelsAboveLimitMessage =
    "Попробуйте ввести число не больше 100 NOC";

// The refusal of a channel count outside 1 to kMaxChannels, or nothing for one within.
std::optional<std::string> CheckChannelLimit(std::int32_t channels);
