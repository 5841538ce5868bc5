// The command line that repeats a run: shell quoting and the option list of smo-cli.
#include "RunCommand.h"

#include <charconv>
#include <cmath>

namespace {

bool PlainInShell(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == '/' || c == ',' || c == ':' || c == '+' || c == '@';
}

void AddOption(std::string& line, std::string_view name, std::string_view value)
{
    line += " --";
    line += name;
    line += '=';
    line += ShellQuote(value);
}

}  // namespace

std::string ShellQuote(std::string_view word)
{
    bool plain = !word.empty();
    for (char c : word)
        plain = plain && PlainInShell(c);
    if (plain)
        return std::string(word);
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";  // close the quotes, an escaped quote, open them again
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string ManualNumberLine(double number, char separator)
{
    char text[512];  // the fixed form of the smallest double has 327 characters
    // Fixed notation, shortest round trip: the reader takes no exponent form for granted.
    const auto format = std::isfinite(number) && std::fabs(number) < 1e21
                            ? std::chars_format::fixed
                            : std::chars_format::general;
    const auto [end, error] = std::to_chars(text, text + sizeof text, number, format);
    std::string line(text, error == std::errc() ? end : text);
    for (char& c : line)
        if (c == '.')
            c = separator;
    return line;
}

std::string SmoCliCommand(const RunParameters& parameters, std::int64_t seed, char separator,
                          const std::vector<double>& manualNumbers)
{
    std::string line;
    if (parameters.manualRndNumbers) {
        if (manualNumbers.empty()) {
            line = "printf '' |";
        } else {
            line = "printf '%s\\n'";
            for (double number : manualNumbers)
                line += ' ' + ShellQuote(ManualNumberLine(number, separator));
            line += " |";
        }
        line += ' ';
    }
    line += "smo-cli";
    AddOption(line, "channels", parameters.numberOfChannel);
    AddOption(line, "time", parameters.totalTimeOfService);
    AddOption(line, "arrival-rate", parameters.lambdaOfComing);
    if (parameters.ted)
        AddOption(line, "service-time", parameters.timeOfServicingEachDemand);
    AddOption(line, "service-rate", parameters.lambdaOfServicing);
    if (parameters.manualRndNumbers)
        AddOption(line, "manual", "-");
    AddOption(line, "seed", std::to_string(seed));
    AddOption(line, "separator", std::string_view(&separator, 1));
    AddOption(line, "format", "csv");
    return line;
}
