// The shortest text that reads back to a double, made quickly for the values replications
// print (shares of runs, times of a grid, rates typed by hand, probabilities in full).
#pragma once

#include <cstddef>

// Room for any text of QuickShortestTo.
inline constexpr std::size_t kQuickShortestCapacity = 24;

// The bytes of std::to_chars(out, end, value) (its shortest form, "0.25", "30", "1e-05",
// "1e+05") for 1e-4 <= |value| < 1e15, and for a value of at most 15 significant digits down to
// 1e-7; for any other value nothing is written and 0 is returned, and the caller asks
// std::to_chars.
std::size_t QuickShortestTo(char* out, double value);
