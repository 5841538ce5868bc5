// smo-cli's numbers file as the fuzz harnesses see it: what each press of OK hands over, read
// through the reader's public interface only (kept to this one unit, which alone includes it).
#pragma once

#include <string>
#include <vector>

struct HandedOver {
    enum class Kind { Number, ConvertError, Overflow, OtherError } kind;
    double number = 0;
    std::string message;
};

// Every draw until the file ends (at most maxDraws), the file named by path, read with the
// decimal separator given.
std::vector<HandedOver> ReadManualNumbers(const std::string& path, char separator,
                                          std::size_t maxDraws);
