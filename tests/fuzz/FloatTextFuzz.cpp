// FormatFloat "0.0000" and FloatToStr on any double: the text that the writing rules give
// from the 18-digit form (printf's, exact), in one of the documented shapes, "INF", "-INF" and
// "NAN" for the values that are not finite; the quick 18-digit reduction agrees with the exact.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "Check.h"
#include "NumberText.h"
#include "NumberTextDetail.h"
#include "Reference.h"

namespace {

bool AllDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (!reference::IsDigit(c))
            return false;
    return true;
}

// The general form: "-"? then either a positional number (digits without a leading zero, or
// "0" and a fraction) or one digit, a fraction, "E", "-"? and digits without a leading zero;
// a fraction never ends in "0".
bool IsGeneralShape(std::string_view text, char separator)
{
    if (text == "INF" || text == "-INF" || text == "NAN" || text == "0")
        return true;
    if (!text.empty() && text[0] == '-')
        text.remove_prefix(1);
    bool scientific = false;
    if (const std::size_t e = text.find('E'); e != std::string_view::npos) {
        std::string_view exponent = text.substr(e + 1);
        text = text.substr(0, e);
        if (!exponent.empty() && exponent[0] == '-')
            exponent.remove_prefix(1);
        if (!AllDigits(exponent) || (exponent.size() > 1 && exponent[0] == '0'))
            return false;
        scientific = true;
    }
    const std::size_t point = text.find(separator);
    const std::string_view whole = text.substr(0, point);
    if (!AllDigits(whole) || (scientific && (whole.size() != 1 || whole == "0")))
        return false;
    if (whole.size() > 1 && whole[0] == '0')
        return false;
    if (point == std::string_view::npos)
        return whole != "0";
    const std::string_view fraction = text.substr(point + 1);
    return AllDigits(fraction) && fraction.back() != '0';
}

bool IsPatternShape(std::string_view text, char separator)
{
    if (!text.empty() && text[0] == '-')
        text.remove_prefix(1);
    if (text.size() < 6 || text[text.size() - 5] != separator)
        return false;
    const std::string_view whole = text.substr(0, text.size() - 5);
    return AllDigits(whole) && AllDigits(text.substr(text.size() - 4)) &&
           (whole.size() == 1 || whole[0] != '0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < sizeof(double))
        return 0;
    double value;
    std::memcpy(&value, data, sizeof value);
    const char separators[] = {',', '.',
                               size > sizeof value ? static_cast<char>(data[sizeof value]) : ','};
    const std::string bits =
        FloatToStr(value, '.') + " (" +
        fuzzcheck::Printable(std::string_view(reinterpret_cast<const char*>(data), 8)) + ")";

    if (std::isfinite(value) && value != 0) {
        const DecimalForm quick = ReduceTo18Digits(value);
        const DecimalForm exact = ReduceTo18DigitsExact(value);
        FUZZ_CHECK(quick.digits == exact.digits && quick.exponent == exact.exponent,
                   "quick and exact 18-digit forms differ for " + bits);
    }
    for (const char separator : separators) {
        const std::string general = FloatToStr(value, separator);
        FUZZ_CHECK(general == reference::FloatToStr(value, separator),
                   "FloatToStr gives '" + fuzzcheck::Printable(general) + "', not '" +
                       fuzzcheck::Printable(reference::FloatToStr(value, separator)) + "' for " +
                       bits);
        FUZZ_CHECK(general.size() <= kNumberTextCapacity, "FloatToStr too long for " + bits);
        const std::string pattern = FormatFloat(value, separator);
        FUZZ_CHECK(pattern == reference::FormatFloat(value, separator),
                   "FormatFloat gives '" + fuzzcheck::Printable(pattern) + "', not '" +
                       fuzzcheck::Printable(reference::FormatFloat(value, separator)) + "' for " +
                       bits);
        FUZZ_CHECK(pattern.size() <= kNumberTextCapacity, "FormatFloat too long for " + bits);
        if (reference::ClashesWithNumberSyntax(separator))
            continue;  // the shapes cannot be told apart from the digits and the exponent
        FUZZ_CHECK(IsGeneralShape(general, separator), "FloatToStr shape '" + general + "'");
        const bool patternIsGeneral = !std::isfinite(value) || std::fabs(value) >= 1e18;
        FUZZ_CHECK(patternIsGeneral ? pattern == general : IsPatternShape(pattern, separator),
                   "FormatFloat shape '" + pattern + "' for " + bits);
    }
    return 0;
}
