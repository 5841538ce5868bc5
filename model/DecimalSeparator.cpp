// The one rule for the decimal separator, and its reading of the C library's locale.
#include "DecimalSeparator.h"

#include <clocale>
#include <string_view>

namespace {

constexpr char kComma = ',';
constexpr char kPoint = '.';

// "C", "POSIX", and the C locale with a character set ("C.UTF-8", "C.utf8").
bool ChoosesNoSettings(std::string_view name)
{
    return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.");
}

}  // namespace

NumericLocale UserNumericLocale()
{
    // setlocale's answer is overwritten by its next call: the name is copied first.
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    const std::string previous = current ? current : "C";
    NumericLocale locale{"C", "."};
    if (const char* resolved = std::setlocale(LC_NUMERIC, "")) {
        locale.name = resolved;
        if (const std::lconv* conventions = std::localeconv();
            conventions && conventions->decimal_point)
            locale.decimalPoint = conventions->decimal_point;
    }
    // Nothing else in the program reads numbers by the locale; it stays as it was.
    std::setlocale(LC_NUMERIC, previous.c_str());
    return locale;
}

char DecimalSeparatorFor(const NumericLocale& locale, SeparatorUser user)
{
    if (ChoosesNoSettings(locale.name))
        return user == SeparatorUser::Window ? kComma : kPoint;
    if (locale.decimalPoint.empty())
        return kPoint;
    const auto first = static_cast<unsigned char>(locale.decimalPoint.front());
    // Only a single printable ASCII character can stand in a number text of the model.
    return first > 0x20 && first < 0x7F ? static_cast<char>(first) : kPoint;
}

char UserDecimalSeparator(SeparatorUser user)
{
    return DecimalSeparatorFor(UserNumericLocale(), user);
}
