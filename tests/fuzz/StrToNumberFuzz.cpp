// StrToFloat and StrToInt on any bytes: never a crash, either a value or an error of the
// family with its exact message; the value is the one the reading rules give, and its
// FloatToStr text reads back to the same text (to the same value when it has at most 15
// significant digits).
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "Check.h"
#include "Errors.h"
#include "NumberText.h"
#include "Reference.h"

namespace {

using fuzzcheck::Printable;

std::string Where(std::string_view text, char separator)
{
    return "'" + Printable(text) + "' with separator '" +
           Printable(std::string_view(&separator, 1)) + "'";
}

bool SameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;  // tells -0 from 0
}

// What StrToFloat or StrToFloatOfWord makes of a text: the value's bits or the error.
template <class Read>
std::string Outcome(Read read)
{
    try {
        const double value = read();
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return std::to_string(bits);
    } catch (const Exception& error) {
        return error.Message();
    }
}

// A text of at most eight bytes read in a word, whatever follows it there (digits here), as
// StrToFloat reads it.
void CheckWordReading(std::string_view text, char separator)
{
    if (text.size() > sizeof(std::uint64_t))
        return;
    std::uint64_t word = 0x3939393939393939ULL;
    std::memcpy(&word, text.data(), text.size());
    FUZZ_CHECK(Outcome([&] { return StrToFloatOfWord(word, text.size(), separator); }) ==
                   Outcome([&] { return StrToFloat(text, separator); }),
               "read in a word " + Where(text, separator));
}

void CheckFloat(std::string_view text, char separator)
{
    CheckWordReading(text, separator);
    const reference::Reading expected = reference::ReadFloat(text, separator);
    double value = 0;
    try {
        value = StrToFloat(text, separator);
    } catch (const EOverflow& error) {
        FUZZ_CHECK(error.Message() == kOverflowMessage,
                   "overflow message for " + Where(text, separator));
        FUZZ_CHECK(expected.kind == reference::Reading::Kind::Overflow,
                   "overflow for " + Where(text, separator));
        return;
    } catch (const EConvertError& error) {
        FUZZ_CHECK(
            error.Message() == "'" + std::string(text) + "' is not a valid floating point value",
            "invalid-value message for " + Where(text, separator));
        FUZZ_CHECK(expected.kind == reference::Reading::Kind::Invalid,
                   "refused " + Where(text, separator));
        return;
    }
    FUZZ_CHECK(expected.kind == reference::Reading::Kind::Value,
               "accepted " + Where(text, separator) + " as " + FloatToStr(value, '.'));
    FUZZ_CHECK(SameDouble(value, expected.value), "read " + Where(text, separator) + " as " +
                                                      FloatToStr(value, '.') + ", not " +
                                                      FloatToStr(expected.value, '.'));

    if (reference::ClashesWithNumberSyntax(separator))
        return;  // the text written with such a separator is not one to read back
    const std::string written = FloatToStr(value, separator);
    // Fifteen digits of the largest doubles round up beyond the double: "1,79769313486232E308"
    // overflows when read, as the reading rules say.
    if (reference::ReadFloat(written, separator).kind == reference::Reading::Kind::Overflow)
        return;
    double again = 0;
    try {
        again = StrToFloat(written, separator);
    } catch (const Exception& error) {
        fuzzcheck::Fail("FloatToStr text " + Where(written, separator) +
                        " does not read back: " + error.Message());
    }
    FUZZ_CHECK(FloatToStr(again, separator) == written,
               "FloatToStr text " + Where(written, separator) + " reads back to another text");
    if (expected.significantDigits <= 15 && std::fabs(value) >= DBL_MIN)
        FUZZ_CHECK(again == value, "FloatToStr text " + Where(written, separator) +
                                       " of a 15-digit value reads back to another value");
}

void CheckInt(std::string_view text)
{
    const std::optional<std::int32_t> expected = reference::ReadInt(text);
    std::int32_t value = 0;
    try {
        value = StrToInt(text);
    } catch (const EConvertError& error) {
        FUZZ_CHECK(error.Message() == "'" + std::string(text) + "' is not a valid integer value",
                   "invalid-integer message for '" + Printable(text) + "'");
        FUZZ_CHECK(!expected, "refused integer '" + Printable(text) + "'");
        return;
    }
    FUZZ_CHECK(expected && *expected == value,
               "integer '" + Printable(text) + "' read as " + IntToStr(value));
    FUZZ_CHECK(StrToInt(IntToStr(value)) == value,
               "IntToStr of " + IntToStr(value) + " reads back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The whole input under both separators the program meets, then the rest under a
    // separator that its first byte chooses.
    CheckFloat(bytes, ',');
    CheckFloat(bytes, '.');
    CheckInt(bytes);
    if (!bytes.empty())
        CheckFloat(bytes.substr(1), bytes[0]);
    return 0;
}
