// The smo-cli command line that repeats a run of the window: the same field texts, seed and
// separator, and the numbers given by hand fed through its standard input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Run.h"

// A word as a POSIX shell reads it back unchanged: bare when it holds only characters that
// no shell treats specially, otherwise in single quotes (a quote inside as '\'').
std::string ShellQuote(std::string_view word);

// A number given by hand as a line of smo-cli's --manual file: the shortest text that reads
// back to exactly this number, with the decimal separator.
std::string ManualNumberLine(double number, char separator);

// What repeats a run: `smo-cli` with every field text, the seed and the separator, its table as
// CSV; with numbers by hand, those taken (in order) piped in as the lines of --manual -, so
// that the end of them is the closing of the dialog. Options take their value after "=",
// so that a text beginning with "-" stays a value.
std::string SmoCliCommand(const RunParameters& parameters, std::int64_t seed, char separator,
                          const std::vector<double>& manualNumbers);
// The same command as its shell words, each already quoted: SmoCliCommand joins them by blanks.
std::vector<std::string> SmoCliCommandWords(const RunParameters& parameters, std::int64_t seed,
                                            char separator,
                                            const std::vector<double>& manualNumbers);

// The words on lines of at most `width` bytes where they allow (a longer word has a line of its
// own), broken only between words, each line but the last ending in " \" so that a shell reads
// the lines as one command.
std::string FoldedCommand(const std::vector<std::string>& words, std::size_t width);
