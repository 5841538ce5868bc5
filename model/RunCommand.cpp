// The command line that repeats a run: shell quoting and the option list of smo-cli.
#include "RunCommand.h"

#include <charconv>
#include <cmath>

namespace {

// A list of what may stay bare, compared by plain ranges and so independent of the locale: a
// blank, a quote, "$" or a byte outside ASCII makes ShellQuote quote the whole word.
bool PlainInShell(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == '/' || c == ',' || c == ':' || c == '+' || c == '@';
}

// Only the value is quoted; the name goes in as it is, so it must be plain itself. The blank in
// front lets options be appended one after another.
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
    // An empty word has to come out as '', or the shell would drop it.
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
    // std::to_chars writes a point whatever the locale, so 1.5 with the separator "," becomes 1,5.
    for (char& c : line)
        if (c == '.')
            c = separator;
    return line;
}

std::vector<std::string> SmoCliCommandWords(const RunParameters& parameters, std::int64_t seed,
                                            char separator,
                                            const std::vector<double>& manualNumbers)
{
    std::vector<std::string> words;
    if (parameters.manualRndNumbers) {
        if (manualNumbers.empty()) {
            // Prints nothing, so the input ends before the first number. The words of printf and
            // the pipe are pushed as they are: ShellQuote would quote them again, and a quoted "|"
            // is no pipe.
            words = {"printf", "''"};
        } else {
            words = {"printf", "'%s\\n'"};
            // printf uses its format again for each argument, which puts every number on its own
            // line.
            for (double number : manualNumbers)
                words.push_back(ShellQuote(ManualNumberLine(number, separator)));
        }
        words.push_back("|");
    }
    words.push_back("smo-cli");
    auto option = [&words](std::string_view name, std::string_view value) {
        std::string word;
        AddOption(word, name, value);
        words.push_back(word.substr(1));  // without the blank before it
    };
    option("channels", parameters.numberOfChannel);
    option("time", parameters.totalTimeOfService);
    option("arrival-rate", parameters.lambdaOfComing);
    if (parameters.ted)
        option("service-time", parameters.timeOfServicingEachDemand);
    // Given with a fixed service time too, although ReadSettings reads only one of the two.
    option("service-rate", parameters.lambdaOfServicing);
    if (parameters.manualRndNumbers)
        option("manual", "-");
    option("seed", std::to_string(seed));
    option("separator", std::string_view(&separator, 1));
    option("format", "csv");
    return words;
}

std::string SmoCliCommand(const RunParameters& parameters, std::int64_t seed, char separator,
                          const std::vector<double>& manualNumbers)
{
    std::string line;
    for (const std::string& word : SmoCliCommandWords(parameters, seed, separator, manualNumbers))
        line += (line.empty() ? "" : " ") + word;
    return line;
}

std::string FoldedCommand(const std::vector<std::string>& words, std::size_t width)
{
    std::string text;
    std::size_t lineLength = 0;
    for (const std::string& word : words) {
        // The 2 keeps room for " \", even after the last word. With width 20 and 10 bytes on the
        // line, a word of 7 still fits (10 + 1 + 7 + 2 = 20) and one of 8 starts a new line. An
        // empty line takes any word, so no line is left blank.
        if (lineLength > 0 && lineLength + 1 + word.size() + 2 > width) {
            text += " \\\n";
            lineLength = 0;
        } else if (lineLength > 0) {
            text += ' ';
            ++lineLength;
        }
        text += word;
        lineLength += word.size();
    }
    return text;
}
