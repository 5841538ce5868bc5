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

// A line of filler that puts the bytes after it just short of the 64 KiB mark, where the
// readers fetch their next block: `offset` bytes before it. It ends in CR, so that an LF at the
// start of the bytes makes a CR LF across the mark.
inline std::string BlockMarkFiller(std::size_t offset)
{
    constexpr std::size_t kMark = std::size_t{1} << 16;
    std::string filler(kMark - offset - 1, '7');
    return filler + '\r';
}

[[noreturn]] inline void Fail(const std::string& what)
{
    std::fprintf(stderr, "\n*** fuzz check failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzzcheck

#define FUZZ_CHECK(condition, what)  \
    do {                             \
        if (!(condition))            \
            ::fuzzcheck::Fail(what); \
    } while (false)
