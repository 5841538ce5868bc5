// The error family of the program: every error carries the exact message the user reads.
// The model throws them; only the window layer (or smo-cli) shows them, in one place.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A text that is not a number.
class EConvertError : public Exception {
    using Exception::Exception;
};
// A file that cannot be opened, or one too large to be read.
class EFOpenError : public Exception {
    using Exception::Exception;
};
// A bad index into a list of lines.
class EStringListError : public Exception {
    using Exception::Exception;
};
// The floating-point traps: invalid operation, division by zero, overflow.
class EMathError : public Exception {
    using Exception::Exception;
};
class EInvalidOp : public EMathError {
    using EMathError::EMathError;
};
class EZeroDivide : public EMathError {
    using EMathError::EMathError;
};
class EOverflow : public EMathError {
    using EMathError::EMathError;
};

inline constexpr std::string_view kInvalidOpMessage = "Invalid floating point operation";
inline constexpr std::string_view kZeroDivideMessage = "Floating point division by zero";
inline constexpr std::string_view kOverflowMessage = "Floating point overflow";

// "'%s' is not a valid integer value" with the whole text, blanks included.
[[noreturn]] void ThrowInvalidInteger(std::string_view text);
// "'%s' is not a valid floating point value".
[[noreturn]] void ThrowInvalidFloat(std::string_view text);
// "Cannot open file %s" with the name as it was asked for.
[[noreturn]] void ThrowCannotOpen(std::string_view fileName);
// "File too large: %s" with the name as it was asked for: a text file beyond what is read.
[[noreturn]] void ThrowFileTooLarge(std::string_view fileName);
// "List index out of bounds (%d)".
[[noreturn]] void ThrowListIndex(int index);
[[noreturn]] void ThrowInvalidOp();
[[noreturn]] void ThrowZeroDivide();
[[noreturn]] void ThrowOverflow();

// The text of the application's error box for a message: a full stop is appended when the
// message is not empty and its last character sorts after "." in the byte order of texts
// ("abc" gets one, "(1)" and "end." do not).
std::string ErrorBoxText(std::string_view message);
