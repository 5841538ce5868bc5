// What a fuzz harness does when two answers differ: print both and abort, so that libFuzzer
// keeps the input as a crash and its reproducer.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzzcheck {

inline std::string Printable(std::string_view bytes)
{
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text;
}

[[noreturn]] inline void Fail(const std::string& what)
{
    std::fprintf(stderr, "\n*** fuzz check failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzzcheck

#define FUZZ_CHECK(condition, what)            \
    do {                                       \
        if (!(condition))                      \
            ::fuzzcheck::Fail(what);           \
    } while (false)
