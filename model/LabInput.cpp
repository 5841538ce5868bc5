// Numbers of the laboratory's input texts, read with either decimal mark and written back
// in their shortest form.
#include "LabInput.h"

#include <charconv>
#include <cmath>

std::string_view TrimBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::optional<double> ReadLabNumber(std::string_view text)
{
    std::string digits(TrimBlanks(text));
    // One decimal mark at most: "1,2.3" is no number, whichever mark is meant.
    if (digits.find(',') != std::string::npos) {
        if (digits.find('.') != std::string::npos)
            return std::nullopt;
        digits[digits.find(',')] = '.';
    }
    if (digits.empty())
        return std::nullopt;
    // from_chars takes "inf" and "nan", which no field allows; a leading '+' it refuses.
    double value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] =
        std::from_chars(digits.data(), end, value, std::chars_format::general);
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string LabNumberText(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
