// The 18-digit decimal form behind FloatToStr and FormatFloat, open to tests and benchmarks:
// the quick reduction must agree with the exact one on every double.
#pragma once

#include <cstdint>

struct DecimalForm {
    std::uint64_t digits;  // d1..d18, so 10^17 <= digits < 10^18
    int exponent;          // E: the value is 0.d1..d18 x 10^E
};

// |value| (finite, not zero) rounded to 18 significant digits, ties to even, from the exact
// decimal expansion of the double (the standard library's exact scientific form).
DecimalForm ReduceTo18DigitsExact(double value);

// The same result, in 128-bit integer arithmetic where the magnitude allows it.
DecimalForm ReduceTo18Digits(double value);
