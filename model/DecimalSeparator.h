// The decimal separator of the user's regional settings: one rule for the window and smo-cli,
// over what the C library makes of LC_ALL, LC_NUMERIC and LANG.
#pragma once

#include <string>

// The numbers' part of the regional settings as the C library resolves it.
struct NumericLocale {
    std::string name;          // "C" when none is chosen or the chosen one is not installed
    std::string decimalPoint;  // as localeconv gives it
};

// Resolves LC_NUMERIC from the environment; the process's own LC_NUMERIC is left as it was.
NumericLocale UserNumericLocale();

// Who shows the numbers. The window's rate fields and its data files carry the comma; smo-cli's
// output is read by scripts.
enum class SeparatorUser { Window, CommandLine };

// The C and POSIX locales (C.UTF-8 too) choose no regional settings: the window takes the comma,
// smo-cli the point. Any other locale gives the first byte of its decimal point when that is a
// printable ASCII character, and the point otherwise.
char DecimalSeparatorFor(const NumericLocale& locale, SeparatorUser user);

// Both steps: the separator of the user's settings for the window or for smo-cli.
char UserDecimalSeparator(SeparatorUser user);
