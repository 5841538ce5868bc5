// The error family: the exact messages, and the full stop the error box adds after them.
#include "Errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Checks that each raising function throws the right kind of error with the exact message, and
// that the error box text ends as expected. MessageOf runs a callable and turns every outcome into
// a string, so one comparison covers both type and message. The second test throws nothing and
// passes its messages straight to ErrorBoxText.
template <typename Error>
std::string MessageOf(const std::function<void()>& raise)
{
    try {
        raise();
    } catch (const Error& error) {
        // Catching by reference also accepts types derived from Error, so a match proves the
        // family, not the exact type.
        return error.Message();
    } catch (...) {
        return "wrong error type";
    }
    return "no error";
}

TEST(Errors, MessagesQuoteTheTextWhole)
{
    EXPECT_EQ(MessageOf<EConvertError>([] { ThrowInvalidInteger("abc"); }),
              "'abc' is not a valid integer value");
    EXPECT_EQ(MessageOf<EConvertError>([] { ThrowInvalidInteger(""); }),
              "'' is not a valid integer value");
    EXPECT_EQ(MessageOf<EConvertError>([] { ThrowInvalidFloat("   "); }),
              "'   ' is not a valid floating point value");
    // The explicit length 2 keeps the zero byte, where a bare literal would end at "1"; the
    // expected text is joined in pieces for the same reason.
    EXPECT_EQ(MessageOf<EConvertError>([] { ThrowInvalidFloat(std::string("1\0", 2)); }),
              std::string("'1") + '\0' + "' is not a valid floating point value");
    EXPECT_EQ(MessageOf<EOverflow>([] { ThrowOverflow(); }), "Floating point overflow");
    EXPECT_EQ(MessageOf<EMathError>([] { ThrowInvalidOp(); }), "Invalid floating point operation");
    EXPECT_EQ(MessageOf<EZeroDivide>([] { ThrowZeroDivide(); }), "Floating point division by zero");
    EXPECT_EQ(MessageOf<EFOpenError>([] { ThrowCannotOpen("Lambda.txt"); }),
              "Cannot open file Lambda.txt");
    EXPECT_EQ(MessageOf<EStringListError>([] { ThrowListIndex(-1); }),
              "List index out of bounds (-1)");
}

TEST(ErrorBoxText, FullStopAfterACharacterThatSortsAfterThePoint)
{
    // The point is byte 46, so a closing ")" (41) or "," (44) gains nothing, while "1" (49) gains
    // a full stop.
    const struct {
        std::string message;
        std::string shown;
    } cases[] = {
        {"'abc' is not a valid integer value", "'abc' is not a valid integer value."},
        {"Floating point overflow", "Floating point overflow."},
        {"Cannot open file Lambda.txt", "Cannot open file Lambda.txt."},
        {"List index out of bounds (-1)", "List index out of bounds (-1)"},
        {"", ""},
        {"end.", "end."},
        {"a,", "a,"},
        {"a-", "a-"},
        {"a ", "a "},
        {"a/", "a/."},  // "/" is 47, one after "."
        {"1", "1."},
        {"Ошибка", "Ошибка."},
        {"номер №", "номер №."},
        {"a\xD0", "a\xD0."},  // a broken last character reads as "?"
        {std::string("a\0", 2), std::string("a\0", 2)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

}  // namespace
