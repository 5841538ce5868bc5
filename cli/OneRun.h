// One run of the model as smo-cli makes it: the start button and one showing of the results
// window, printed in one of the forms of Output.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ManualFile.h"
#include "RunParameters.h"

enum class OutputForm { Text, Csv, Json, Records };

struct OneRunRequest {
    RunParameters parameters;
    char separator = '.';
    std::int64_t seed = 0;
    std::optional<std::int64_t> maxRequests;
    // Numbers by hand, opened and checked: the file's path ("-" for standard input) and the
    // file itself.
    std::optional<std::string> manualPath;
    ManualFile* manual = nullptr;
    OutputForm form = OutputForm::Text;
};

// Exit statuses of smo-cli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRunError = 1;
inline constexpr int kExitRefused = 2;  // a refusal by the checks, or a usage error

// Every line on the error stream names the program, so that a script's log tells whose it is.
void PrintError(std::string_view text);
// The output flushed: kExitOk, or kExitRunError when a byte did not go out (told then).
class OutBuffer;
int Sent(OutBuffer& out);

// The run and its output; gives the exit status. The output of a run, whatever its end, goes
// out whole; a run's error is told in it, and gives the status 1.
int RunOnce(const OneRunRequest& request);
