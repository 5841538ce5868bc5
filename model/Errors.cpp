// The error family's messages and the full-stop rule of the error box.
#include "Errors.h"

#include "Cp1251.h"

void ThrowInvalidInteger(std::string_view text)
{
    // The view is copied into the message, so the error stays readable after the caller's text is
    // gone.
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

void ThrowInvalidFloat(std::string_view text)
{
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

void ThrowCannotOpen(std::string_view fileName)
{
    throw EFOpenError("Cannot open file " + std::string(fileName));
}

void ThrowFileTooLarge(std::string_view fileName)
{
    throw EFOpenError("File too large: " + std::string(fileName));
}

void ThrowListIndex(int index)
{
    // The index is printed signed: -1 ends the message with "(-1)".
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

void ThrowInvalidOp() { throw EInvalidOp(std::string(kInvalidOpMessage)); }
void ThrowZeroDivide() { throw EZeroDivide(std::string(kZeroDivideMessage)); }
void ThrowOverflow() { throw EOverflow(std::string(kOverflowMessage)); }

std::string ErrorBoxText(std::string_view message)
{
    std::string text(message);
    // Compares code page 1251 bytes, not UTF-8 ones: ")" is 0x29, below "." at 0x2E, while
    // Cyrillic letters from 0xC0 up get the stop; a character outside the code page counts as "?",
    // 0x3F, and gets it too.
    if (!text.empty() && LastCharacterByte(text) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}
