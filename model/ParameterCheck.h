// The start button's checks of the parameters window: five text comparisons in a fixed
// order, then the channel-count limit that keeps a run within its 100 channels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "RunParameters.h"

inline constexpr std::string_view kTotalTimeMessage = "Попробуйте ввести число больше ноля TTOS";
inline constexpr std::string_view kArrivalRateMessage = "Попробуйте ввести число больше ноля LOC";
inline constexpr std::string_view kServiceTimeMessage = "Попробуйте ввести число больше ноля TOSED";
inline constexpr std::string_view kServiceRateMessage = "Попробуйте ввести число больше ноля LOS";

// The message of the first check that fails ("Попробуйте ввести число больше ноля NOC", ...),
// or nothing when the run may start. The channel limit applies only when the channel text
// converts; a text that does not convert is left for the run to fail on.
std::optional<std::string> CheckParameters(const RunParameters& parameters, char decimalSeparator);
