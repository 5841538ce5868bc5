// smo-cli as a child process: standard output, error stream and exit status of each case
// against its reviewed file in golden/. SMO_REGENERATE_GOLDEN=1 writes the files afresh instead
// (read every one by hand before committing it).
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

// Stands in the arguments for the path of the case's numbers file.
constexpr const char* kNumbersFile = "NUMBERS";

// Standard input from a pipe and both output streams into files, or else one of them closed
// by the caller, or standard output into a device that takes no byte.
enum class Streams { Usual, InputClosed, OutputClosed, OutputFull };

struct GoldenCase {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::string> numbersFile;    // written to a file named by kNumbersFile
    std::optional<std::string> standardInput;  // fed through a pipe (never with InputClosed)
    Streams streams = Streams::Usual;
};

struct Outcome {
    std::string standardOutput;
    std::string standardError;
    int status = -1;
};

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

// The program with the arguments, its output streams caught in files, its input from a pipe.
Outcome RunProgram(const std::vector<std::string>& arguments,
                   const std::optional<std::string>& input, const std::string& workDirectory,
                   Streams streams = Streams::Usual)
{
    const std::string program = Environment("SMO_BIN_DIR") + "/smo-cli";
    const std::string outPath = workDirectory + "/stdout";
    const std::string errPath = workDirectory + "/stderr";
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[0], STDIN_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(streams == Streams::OutputFull ? open("/dev/full", O_WRONLY) : out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // Closed last, so that no file opened here takes the number.
        if (streams == Streams::InputClosed)
            close(STDIN_FILENO);
        if (streams == Streams::OutputClosed)
            close(STDOUT_FILENO);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipeEnds[0]);
    if (input) {
        // The inputs of the cases are small enough for the pipe's buffer.
        const ssize_t written = write(pipeEnds[1], input->data(), input->size());
        (void)written;
    }
    close(pipeEnds[1]);
    int wait = 0;
    waitpid(child, &wait, 0);
    Outcome outcome;
    outcome.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    outcome.standardOutput = ReadFile(outPath);
    outcome.standardError = ReadFile(errPath);
    return outcome;
}

std::string Quoted(const std::string& word)
{
    if (!word.empty() && word.find_first_of(" ,\"'$\\|&;<>()*?!#~") == std::string::npos)
        return word;
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

// What a golden file holds: the command line, the exit status and both streams.
std::string Transcript(const GoldenCase& golden, const Outcome& outcome)
{
    std::string text = "$ smo-cli";
    for (const std::string& word : golden.arguments) {
        text += ' ';
        text += Quoted(word);
    }
    if (golden.streams == Streams::InputClosed)
        text += " <&-";
    else if (golden.streams == Streams::OutputClosed)
        text += " >&-";
    else if (golden.streams == Streams::OutputFull)
        text += " >/dev/full";
    text += "\nexit status ";
    text += std::to_string(outcome.status);
    text += "\n--- stdout\n";
    text += outcome.standardOutput;
    text += "--- stderr\n";
    text += outcome.standardError;
    return text;
}

const std::vector<GoldenCase>& Cases()
{
    const std::vector<std::string> fixed = {"--seed",         "2",    "--separator",    ",",
                                            "--channels",     "1",    "--time",         "4",
                                            "--arrival-rate", "1,00", "--service-time", "1,50"};
    auto with = [](std::vector<std::string> base, std::vector<std::string> more) {
        base.insert(base.end(), more.begin(), more.end());
        return base;
    };
    // Random service, two channels: the service number of request 1, then an arrival number
    // and a service number per request.
    const std::vector<std::string> manual = {"--manual", kNumbersFile, "--separator", ",",
                                             "--seed",   "0",          "--channels",  "2"};
    const std::vector<std::string> replications = {
        "--replications", "6",   "--seed",         "1700000000", "--jobs", "2",
        "--separator",    ",",   "--channels",     "2",          "--time", "50",
        "--arrival-rate", "1,5", "--service-rate", "1"};
    const std::vector<std::string> sweep = {
        "--replications",   "20",  "--seed", "7",   "--jobs",         "3", "--separator",    ",",
        "--sweep-channels", "1:3", "--time", "100", "--arrival-rate", "2", "--service-time", "0,8"};
    const std::vector<std::string> lab = {"--replications", "6",   "--seed",         "1700000000",
                                          "--jobs",         "2",   "--separator",    ",",
                                          "--channels",     "2",   "--time",         "50",
                                          "--arrival-rate", "1,5", "--service-rate", "1"};
    static const std::vector<GoldenCase> cases = {
        {"fixed_text", fixed, {}, {}},
        {"fixed_csv", with(fixed, {"--format", "csv"}), {}, {}},
        {"fixed_json", with(fixed, {"--format", "json"}), {}, {}},
        {"random_text",
         {"--seed", "0", "--separator", ",", "--channels", "3", "--time", "3", "--arrival-rate",
          "2,00"},
         {},
         {}},
        // A pick, an empty line (OK on an empty field: 1, so request 2 arrives at 0 and is
        // refused), then the end of the file while the run waits for a service number.
        {"manual_abandon_json", with(manual, {"--format", "json"}), "0,5\n\n0,25\n0,9\n", {}},
        // Standard input through a pipe, CR LF line ends, an empty line (a gap of 0: the
        // channel is still busy), no line end after the last number, which is taken.
        {"manual_stdin_text",
         {"--manual", "-", "--separator", ",", "--seed", "0", "--channels", "1", "--time", "10",
          "--service-time", "0,50"},
         {},
         "0,3\r\n\r\n0,6\r\n0,2\r\n0,7\r\n0,05"},
        // 0 as a service number: "log: SING error" and a channel busy for ever (INF); a negative
        // one: "log: DOMAIN error" and NAN, so the next request's free test fails.
        {"manual_logs_text",
         with(manual, {"--time", "100"}),
         "0,5\n0,5\n0\n0,5\n-0,5\n0,5\n0,5\n",
         {}},
        {"manual_logs_json",
         with(manual, {"--time", "100", "--format", "json"}),
         "0,5\n0,5\n0\n0,5\n-0,5\n0,5\n0,5\n",
         {}},
        // The table alone on standard output; the reports and the error on the error stream.
        {"manual_logs_csv",
         with(manual, {"--time", "100", "--format", "csv"}),
         "0,5\n0,5\n0\n0,5\n-0,5\n0,5\n0,5\n",
         {}},
        // Closed at the first wait: row 0 keeps "1" and "0", both counts are 0.
        {"manual_empty_json", with(manual, {"--format", "json"}), "", {}},
        {"manual_not_number_text", manual, "0,5\n0,5\n0.5\n", {}},
        // Not valid UTF-8, so code page 1251: the bytes of "абв".
        {"manual_cp1251_json", with(manual, {"--format", "json"}), "0,5\n\xE0\xE1\xE2\n", {}},
        {"refuse_noc", {"--separator", ",", "--channels", ""}, {}, {}},
        {"refuse_ttos", {"--separator", ",", "--time", " 5"}, {}, {}},
        {"refuse_loc", {"--separator", ",", "--arrival-rate", "0,00"}, {}, {}},
        {"refuse_tosed", {"--separator", ",", "--service-time", " ,  "}, {}, {}},
        {"refuse_los", {"--separator", ",", "--service-rate", "0, 5"}, {}, {}},
        {"refuse_above_100", {"--separator", ",", "--channels", "101"}, {}, {}},
        {"refuse_below_1", {"--separator", ",", "--channels", "x0"}, {}, {}},
        {"channels_100_csv",
         {"--seed", "0", "--separator", ",", "--channels", "100", "--max-requests", "2", "--format",
          "csv"},
         {},
         {}},
        {"max_requests_json",
         {"--seed", "0", "--separator", ",", "--channels", "2", "--time", "1000", "--max-requests",
          "3", "--format", "json"},
         {},
         {}},
        {"convert_channels_json",
         {"--seed", "0", "--separator", ",", "--channels", "abc", "--format", "json"},
         {},
         {}},
        // Typed numbers for scripts: with the point whatever the separator, INF and NAN as
        // "inf" and "nan", the channel from 1, empty fields where a request has no value.
        {"manual_logs_records",
         with(manual, {"--time", "100", "--format", "records"}),
         "0,5\n0,5\n0\n0,5\n-0,5\n0,5\n0,5\n",
         {}},
        {"fixed_records", with(fixed, {"--format", "records"}), {}, {}},
        // The aligned text of standard input, kept as its numbers for the second pass, up to
        // the line that does not convert, which ends the run at its own draw again.
        {"manual_stdin_not_number_text",
         {"--manual", "-", "--separator", ",", "--seed", "0", "--channels", "2", "--time", "50"},
         {},
         "0,5\n0,25\n0,9\n0,125\nx\n0,5\n"},
        // The channel count is read and echoed before the total time fails.
        {"convert_time_text", {"--seed", "0", "--separator", ",", "--time", "2.5"}, {}, {}},
        {"usage_format", {"--format", "xml"}, {}, {}},
        {"usage_max_requests", {"--max-requests", "0"}, {}, {}},
        // Beyond 64 bits: refused, where the parser alone would take the nearest bound.
        {"usage_seed_beyond_64_bits", {"--seed", "99999999999999999999"}, {}, {}},
        {"usage_seed_below_64_bits", {"--seed", "-99999999999999999999"}, {}, {}},
        {"usage_max_requests_beyond_64_bits", {"--max-requests", "99999999999999999999"}, {}, {}},
        // "0-5 " would read as 0.5 and "-5" as -5: a separator that numbers are made of.
        {"usage_separator_minus", {"--separator", "-"}, {}, {}},
        // A tab is one character, but no printable one: the message names the rule.
        {"usage_separator_tab", {"--separator", "\t"}, {}, {}},
        // Counts are plain decimal digits: a blank, a prefix of another base or a sign is
        // refused, and leading zeros keep the number decimal (010 is ten requests, not eight).
        {"usage_replications_blank", {"--replications", " 2"}, {}, {}},
        {"usage_replications_hex", {"--replications", "0x10"}, {}, {}},
        {"usage_jobs_blank", {"--replications", "2", "--jobs", " 2"}, {}, {}},
        {"usage_max_requests_plus", {"--max-requests", "+3"}, {}, {}},
        {"max_requests_leading_zero_records",
         {"--seed", "0", "--separator", ",", "--channels", "2", "--time", "1000", "--max-requests",
          "010", "--format", "records"},
         {},
         {}},
        // The largest count there is: no limit that a run reaches.
        {"max_requests_largest_records",
         {"--seed", "0", "--separator", ",", "--time", "2", "--max-requests", "9223372036854775807",
          "--format", "records"},
         {},
         {}},
        // Beyond 64 bits, the range of the option as for any other value out of it.
        {"usage_replications_beyond_64_bits", {"--replications", "18446744073709551616"}, {}, {}},
        // The help and the version fail like any other output that cannot be written.
        {"help_full", {"--help"}, {}, {}, Streams::OutputFull},
        {"version_full", {"--version"}, {}, {}, Streams::OutputFull},
        {"run_full_json",
         {"--seed", "0", "--separator", ",", "--max-requests", "1", "--format", "json"},
         {},
         {},
         Streams::OutputFull},
        // Replications: a small job in each form, theory beside the simulation.
        {"replications_text", replications, {}, {}},
        {"replications_csv", with(replications, {"--format", "csv"}), {}, {}},
        {"replications_json", with(replications, {"--format", "json"}), {}, {}},
        // Fixed service, three channel counts with the same seeds.
        {"replications_sweep_text", sweep, {}, {}},
        {"replications_sweep_json", with(sweep, {"--format", "json"}), {}, {}},
        // Run 1 of S = 1700010606 (seed 1929842443) draws 0 first, the service number of
        // request 1: that run is cut before it observed any time and has no figures; the
        // others enter the statistics.
        {"replications_cut_csv",
         {"--replications", "3", "--seed", "1700010606", "--separator", ",", "--time", "10",
          "--format", "csv"},
         {},
         {}},
        {"replications_cut_text",
         {"--replications", "3", "--seed", "1700010606", "--separator", ",", "--time", "10"},
         {},
         {}},
        // Checked as for one run; the channel text is not read with a sweep.
        {"replications_refuse_los",
         {"--replications", "5", "--separator", ",", "--service-rate", "0, 5"},
         {},
         {}},
        {"replications_sweep_ignores_channels",
         {"--replications", "2", "--seed", "0", "--separator", ",", "--channels", "",
          "--sweep-channels", "1:1", "--jobs", "1", "--format", "json"},
         {},
         {}},
        // A text that does not convert, and a rate that every run divides by (0 passes the
        // check as "00"), end the job with the run's error.
        {"replications_convert_time",
         {"--replications", "5", "--separator", ",", "--time", "2.5"},
         {},
         {}},
        {"replications_trap",
         {"--replications", "5", "--seed", "0", "--separator", ",", "--arrival-rate", "00",
          "--format", "csv"},
         {},
         {}},
        {"usage_replications_manual", {"--replications", "5", "--manual", "-"}, {}, {}},
        {"usage_replications_max_requests", {"--replications", "5", "--max-requests", "9"}, {}, {}},
        {"usage_replications_one", {"--replications", "1"}, {}, {}},
        // Replications give figures, not the rows of a run.
        {"usage_replications_records", {"--replications", "2", "--format", "records"}, {}, {}},
        {"usage_replications_beyond", {"--replications", "1000001"}, {}, {}},
        {"usage_jobs_alone", {"--jobs", "2"}, {}, {}},
        {"usage_jobs_zero", {"--replications", "2", "--jobs", "0"}, {}, {}},
        {"usage_sweep_backwards", {"--replications", "2", "--sweep-channels", "3:2"}, {}, {}},
        // The laboratory: any parameter swept, each point named; other service laws; the
        // channels needed by the formula, and simulated at N - 1 and N.
        {"lab_sweep_arrival_json",
         with(lab, {"--sweep", "arrival-rate=1:2:0.5", "--format", "json"}),
         {},
         {}},
        {"lab_sweep_time_text", with(lab, {"--sweep", "time=20:60:20"}), {}, {}},
        {"lab_sweep_service_time_csv",
         with(lab, {"--sweep", "service-time=0.5:1.5#3", "--format", "csv"}),
         {},
         {}},
        {"lab_sweep_channels_text", with(lab, {"--sweep", "channels=1:5:2"}), {}, {}},
        {"lab_law_erlang_text", with(lab, {"--service-law", "erlang:3"}), {}, {}},
        {"lab_law_hyper_json", with(lab, {"--service-law", "hyper:2", "--format", "json"}), {}, {}},
        {"lab_law_uniform_rate_sweep_text",
         with(lab, {"--service-law", "uniform:0,5;1,5", "--sweep", "service-rate=1:2:1"}),
         {},
         {}},
        {"channels_for_text",
         {"--channels-for", "P<=0.2", "--separator", ",", "--arrival-rate", "1,5", "--service-rate",
          "0,5"},
         {},
         {}},
        {"channels_for_json",
         {"--channels-for", "A>=1.2", "--separator", ",", "--arrival-rate", "1,5", "--service-time",
          "2", "--format", "json"},
         {},
         {}},
        {"channels_for_no_answer_text",
         {"--channels-for", "A>=1.5", "--separator", ",", "--arrival-rate", "1,5"},
         {},
         {}},
        {"channels_for_replications_text", with(lab, {"--channels-for", "P<=0.1"}), {}, {}},
        // One channel meets it: there is no N - 1 to simulate.
        {"channels_for_one_channel_text",
         {"--channels-for", "P<=0.5", "--replications", "4", "--seed", "1", "--jobs", "1",
          "--separator", ","},
         {},
         {}},
        {"channels_for_replications_json",
         with(lab, {"--channels-for", "k/N<=0.4", "--format", "json"}),
         {},
         {}},
        {"usage_lab_sweep_reversed", {"--replications", "2", "--sweep", "time=9:3"}, {}, {}},
        {"usage_lab_sweep_empty", {"--replications", "2", "--sweep", "arrival-rate=1:1"}, {}, {}},
        {"usage_lab_sweep_step_zero", {"--replications", "2", "--sweep", "time=1:9:0"}, {}, {}},
        {"usage_lab_sweep_too_many", {"--replications", "2", "--sweep", "time=1:9#1001"}, {}, {}},
        {"usage_lab_sweep_alone", {"--sweep", "time=1:9"}, {}, {}},
        {"usage_lab_sweep_twice",
         {"--replications", "2", "--sweep", "time=1:9", "--sweep-channels", "1:2"},
         {},
         {}},
        {"usage_lab_law_unknown", {"--replications", "2", "--service-law", "gamma:2"}, {}, {}},
        {"usage_lab_law_cv", {"--replications", "2", "--service-law", "hyper:0.9"}, {}, {}},
        {"usage_lab_law_uniform_order",
         {"--replications", "2", "--service-law", "uniform:2,2"},
         {},
         {}},
        {"usage_lab_law_exp_fixed",
         {"--replications", "2", "--service-law", "exp", "--service-time", "1"},
         {},
         {}},
        {"usage_lab_target_outside", {"--channels-for", "P<=1"}, {}, {}},
        {"usage_lab_target_csv", {"--channels-for", "P<=0.5", "--format", "csv"}, {}, {}},
        {"usage_lab_warm_up_time_sweep",
         {"--replications", "2", "--sweep", "time=5:10", "--warm-up", "5"},
         {},
         {}},
        {"usage_sweep_beyond_100", {"--replications", "2", "--sweep-channels", "1:101"}, {}, {}},
        // Seeds are taken modulo 2^32 before they are mixed: S near the 64-bit end is fine.
        {"replications_seeds_wrap",
         {"--replications", "3", "--seed", "9223372036854775806", "--separator", ",", "--format",
          "csv"},
         {},
         {}},
        // The warm-up given, a precision reached in rounds of 100, and the transient.
        {"replications_warm_up_text", with(replications, {"--warm-up", "0"}), {}, {}},
        {"replications_precision_json",
         {"--precision", "0.05", "--seed", "11", "--separator", ",", "--sweep-channels", "1:2",
          "--jobs", "3", "--format", "json"},
         {},
         {}},
        {"replications_transient_json",
         {"--replications", "200", "--seed", "5", "--separator", ",", "--channels", "2", "--time",
          "4", "--transient", "--jobs", "2", "--format", "json"},
         {},
         {}},
        {"replications_transient_fixed_text",
         {"--replications", "100", "--seed", "5", "--separator", ",", "--channels", "2", "--time",
          "2", "--service-time", "1", "--transient"},
         {},
         {}},
        {"usage_warm_up_negative", {"--replications", "5", "--warm-up", "-1"}, {}, {}},
        {"usage_warm_up_not_a_number", {"--replications", "5", "--warm-up", "6,5"}, {}, {}},
        {"usage_warm_up_at_the_time", {"--replications", "5", "--warm-up", "30"}, {}, {}},
        {"usage_precision_zero", {"--precision", "0", "--replications", "5"}, {}, {}},
        {"usage_precision_one", {"--precision", "1"}, {}, {}},
        {"usage_transient_alone", {"--transient"}, {}, {}},
        {"usage_precision_manual", {"--precision", "0.1", "--manual", "-"}, {}, {}},
        // A closed standard output, whose number the next file opened would take. (No
        // input is fed: the program ends before reading it.)
        {"closed_output_json",
         {"--manual", "-", "--separator", ",", "--seed", "0", "--format", "json"},
         {},
         {},
         Streams::OutputClosed},
        {"closed_input_manual_json",
         {"--manual", "-", "--separator", ",", "--seed", "0", "--format", "json"},
         {},
         {},
         Streams::InputClosed},
        // Standard input is read only for --manual -.
        {"closed_input_json",
         {"--seed", "0", "--separator", ",", "--max-requests", "1", "--format", "json"},
         {},
         {},
         Streams::InputClosed},
    };
    return cases;
}

// Names the case in test reports instead of dumping its bytes.
void PrintTo(const GoldenCase& golden, std::ostream* out) { *out << golden.name; }

// The case's run in a folder of its own (named after the case and the test), where its numbers
// file is written first.
Outcome RunCase(const GoldenCase& golden, const std::string& test)
{
    const std::string work = ::testing::TempDir() + "smo-cli-" + test + "-" + golden.name;
    std::filesystem::create_directories(work);
    std::vector<std::string> arguments = golden.arguments;
    if (golden.numbersFile) {
        const std::string path = work + "/numbers.txt";
        WriteFile(path, *golden.numbersFile);
        for (std::string& word : arguments)
            if (word == kNumbersFile)
                word = path;
    }
    return RunProgram(arguments, golden.standardInput, work, golden.streams);
}

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, MatchesReviewedOutput)
{
    const GoldenCase& golden = GetParam();
    const std::string actual = Transcript(golden, RunCase(golden, "golden"));
    const std::string goldenPath =
        Environment("SMO_SOURCE_DIR") + "/tests/cli/golden/" + golden.name + ".txt";
    if (!Environment("SMO_REGENERATE_GOLDEN").empty()) {
        WriteFile(goldenPath, actual);
        GTEST_SKIP() << "wrote " << goldenPath;
    }
    EXPECT_EQ(ReadFile(goldenPath), actual);
}

// Whatever goes to the error stream, the option parser's words included, names the program.
TEST_P(Golden, NamesTheProgramOnEveryErrorLine)
{
    std::istringstream errors(RunCase(GetParam(), "lines").standardError);
    for (std::string line; std::getline(errors, line);)
        EXPECT_EQ(line.rfind("smo-cli: ", 0), 0u) << line;
}

INSTANTIATE_TEST_SUITE_P(Cli, Golden, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The output of replications does not depend on the threads: the same bytes for 1 and 8, but
// for the JSON's echo of --jobs.
TEST(Replications, SameBytesForEveryCountOfThreads)
{
    const std::string work = ::testing::TempDir() + "smo-cli-replications-jobs";
    std::filesystem::create_directories(work);
    const std::vector<std::string> job = {"--replications", "300", "--seed",           "1700000000",
                                          "--separator",    ",",   "--sweep-channels", "1:4",
                                          "--time",         "200", "--arrival-rate",   "3",
                                          "--service-rate", "1,5"};
    for (const std::string format : {"text", "csv", "json"}) {
        auto run = [&](const std::string& jobs) {
            std::vector<std::string> arguments = job;
            arguments.insert(arguments.end(), {"--format", format, "--jobs", jobs});
            const Outcome outcome = RunProgram(arguments, {}, work);
            EXPECT_EQ(outcome.status, 0) << format << ": " << outcome.standardError;
            return outcome.standardOutput;
        };
        std::string alone = run("1");
        std::string eight = run("8");
        EXPECT_GT(alone.size(), 1000u) << format;
        if (format == "json") {
            const std::size_t at = alone.find("\"jobs\":1,");
            ASSERT_NE(at, std::string::npos);
            alone.replace(at, 9, "\"jobs\":8,");
        }
        EXPECT_EQ(alone, eight) << format;
    }
}

// The aligned text of a long run keeps none of its rows: a file of numbers is read twice and
// standard input kept as its numbers, eight bytes each. The output goes to a full device, so
// that nothing is written but the whole run is made into text all the same.
TEST(Text, ALongRunKeepsItsMemoryBounded)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory is no measure of the program's";
#endif
    constexpr int kNumbers = 2'000'000;  // a million requests
    const std::string work = ::testing::TempDir() + "smo-cli-text-memory";
    std::filesystem::create_directories(work);
    std::string numbers;
    std::uint32_t state = 12345;
    for (int i = 0; i < kNumbers; ++i) {
        state = state * 1664525u + 1013904223u;
        const unsigned digits = 1 + (state >> 8) % 9999;  // never 0: the run goes on
        char line[16];
        std::snprintf(line, sizeof line, "0,%04u\n", digits);
        numbers += line;
    }
    const std::string path = work + "/numbers.txt";
    WriteFile(path, numbers);
    struct Source {
        const char* name;
        std::string manual;
        std::optional<std::string> input;
        long mostKiB;
    };
    // The process alone, with its buffers and threads, takes about 18 MiB.
    const Source sources[] = {{"a file", path, std::nullopt, 40 * 1024},
                              {"standard input", "-", numbers, 64 * 1024}};
    for (const Source& source : sources) {
        const Outcome outcome =
            RunProgram({"--manual", source.manual, "--separator", ",", "--seed", "0", "--channels",
                        "3", "--time", "1e9", "--arrival-rate", "5", "--service-rate", "2"},
                       source.input, work, Streams::OutputFull);
        EXPECT_EQ(outcome.status, 1) << source.name << ": " << outcome.standardError;
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);  // the largest child so far
        EXPECT_LT(usage.ru_maxrss, source.mostKiB) << source.name;
    }
}

// A named pipe cannot be read a second time: its numbers are kept from the first pass of the
// aligned text, and the text is that of the same numbers in a file.
TEST(Text, ANamedPipeIsReadOnceAndGivesTheTextOfAFile)
{
    const std::string work = ::testing::TempDir() + "smo-cli-text-fifo";
    std::filesystem::create_directories(work);
    std::string numbers;
    for (int i = 1; i <= 3000; ++i)
        numbers += "0," + std::to_string(1 + (i * 7919) % 9999) + "\n";
    numbers += "x\n";  // the run ends at this line's draw, in both passes
    const std::string file = work + "/numbers.txt";
    WriteFile(file, numbers);
    const std::string fifo = work + "/numbers.fifo";
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::string> run = {"--separator", ",",   "--seed",  "0", "--channels", "2",
                                          "--time",      "1e9", "--manual"};
    auto with = [&](const std::string& path) {
        std::vector<std::string> arguments = run;
        arguments.push_back(path);
        return arguments;
    };
    // The pipe is opened once the program reads it, but not waited for longer than a few
    // seconds: a program that never opens it fails the test instead of hanging it.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::thread feeder([&] {
        int out = -1;
        for (int tries = 0; out < 0 && tries < 1000; ++tries) {
            out = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (out < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (out < 0)
            return;
        fcntl(out, F_SETFL, fcntl(out, F_GETFL) & ~O_NONBLOCK);
        for (std::size_t at = 0; at < numbers.size();) {
            const ssize_t written = write(out, numbers.data() + at, numbers.size() - at);
            if (written <= 0)
                break;
            at += static_cast<std::size_t>(written);
        }
        close(out);
    });
    const Outcome fromFifo = RunProgram(with(fifo), {}, work);
    feeder.join();
    std::signal(SIGPIPE, previous);
    const Outcome fromFile = RunProgram(with(file), {}, work);
    EXPECT_EQ(fromFifo.status, 1);
    EXPECT_GT(fromFifo.standardOutput.size(), 100000u);
    EXPECT_TRUE(fromFifo.standardOutput == fromFile.standardOutput);
    EXPECT_EQ(fromFifo.standardError, fromFile.standardError);
}

// Digits, the exponent's letters, the signs and the blank belong to numbers: a text such as
// "0-5 " or " 5" would read two ways. Every other printable character may be the separator.
TEST(Separator, RefusesThePartsOfNumbers)
{
    const std::string work = ::testing::TempDir() + "smo-cli-separator";
    std::filesystem::create_directories(work);
    for (const std::string separator : {"0", "5", "9", "E", "e", "+", "-", " "}) {
        const Outcome outcome = RunProgram({"--separator", separator}, {}, work);
        EXPECT_EQ(outcome.status, 2) << separator;
        EXPECT_EQ(outcome.standardOutput, "");
        EXPECT_EQ(outcome.standardError,
                  "smo-cli: --separator: '" + separator +
                      "' cannot be the separator: digits, E, e, +, - and the blank are parts of "
                      "numbers\nsmo-cli: Run with --help for more information.\n");
    }
    for (const std::string separator : {",", ".", ";", "x", "/"}) {
        const Outcome outcome =
            RunProgram({"--separator", separator, "--seed", "0", "--max-requests", "1"}, {}, work);
        EXPECT_EQ(outcome.status, 0) << separator << ": " << outcome.standardError;
        EXPECT_EQ(outcome.standardError, "");
    }
}

// The program with its standard input from the descriptor given (closed here once the child
// has it); `feed` writes to the other end while the program runs, then closes it.
template <typename Feed>
Outcome RunFedProgram(const std::vector<std::string>& arguments, int input, Feed feed,
                      const std::string& workDirectory)
{
    const std::string program = Environment("SMO_BIN_DIR") + "/smo-cli";
    const std::string outPath = workDirectory + "/stdout";
    const std::string errPath = workDirectory + "/stderr";
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(input, STDIN_FILENO);
        close(input);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(input);
    feed();
    int wait = 0;
    waitpid(child, &wait, 0);
    Outcome outcome;
    outcome.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    outcome.standardOutput = ReadFile(outPath);
    outcome.standardError = ReadFile(errPath);
    return outcome;
}

// As `yes 0,5 | smo-cli --manual - --max-requests 1000`: standard input never ends, the limit
// ends the run at once, and no more of the stream is read than the run is ahead by.
TEST(StandardInput, AnEndlessStreamEndsAtTheLimit)
{
    const std::string work = ::testing::TempDir() + "smo-cli-endless-input";
    std::filesystem::create_directories(work);
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int writing = ends[1];
    fcntl(writing, F_SETFD, FD_CLOEXEC);
    // Bounded, so that a program that waits for the end still ends the test.
    constexpr std::size_t kMostBytes = std::size_t{256} << 20;
    std::size_t written = 0;
    const Outcome outcome = RunFedProgram(
        {"--manual", "-", "--separator", ",", "--seed", "0", "--time", "1000000", "--service-time",
         "0,1", "--max-requests", "1000", "--format", "json"},
        ends[0],
        [&] {
            std::string lines;
            for (int i = 0; i < 4096; ++i)
                lines += "0,5\n";
            while (written < kMostBytes) {
                const ssize_t got = write(writing, lines.data(), lines.size());
                if (got <= 0)
                    break;  // the program is gone
                written += static_cast<std::size_t>(got);
            }
            close(writing);
        },
        work);
    std::signal(SIGPIPE, previous);
    EXPECT_EQ(outcome.status, 0) << outcome.standardError;
    EXPECT_NE(outcome.standardOutput.find("[\"1000\",\"0,5000\""), std::string::npos);
    EXPECT_EQ(outcome.standardOutput.find("[\"1001\","), std::string::npos);
    EXPECT_NE(outcome.standardOutput.find("\"end\":\"limit\""), std::string::npos);
    // The batches of lines read ahead and the blocks of the reading: a few hundred kilobytes.
    EXPECT_LT(written, std::size_t{16} << 20);
}

// A stream of numbers that fails in the middle of the run (a terminal that hangs up: its lines,
// then EIO): the rows worked out are written as at any error of the run, with its message, and
// the program ends with 1. The same run with a line that does not convert in place of the
// failure is the reference: the same rows, the same ending, another message.
TEST(StandardInput, AReadErrorInTheMiddleKeepsWhatWasWorkedOut)
{
    const std::string work = ::testing::TempDir() + "smo-cli-read-error";
    std::filesystem::create_directories(work);
    std::string lines;
    for (int i = 0; i < 5000; ++i)
        lines += i % 3 == 0 ? "0,25\n" : "0,5\n";
    const std::string numbers = work + "/numbers.txt";
    WriteFile(numbers, lines + "x\n");
    const std::string readError = "cannot read standard input: Input/output error";
    const std::string convertError = "'x' is not a valid floating point value.";
    const std::vector<std::string> run = {"--separator", ",",      "--seed",         "0",
                                          "--time",      "100000", "--service-time", "0,1",
                                          "--channels",  "2"};
    for (const std::string format : {"json", "text", "csv"}) {
        std::vector<std::string> arguments = run;
        arguments.insert(arguments.end(), {"--format", format, "--manual"});
        std::vector<std::string> fromFile = arguments;
        fromFile.push_back(numbers);
        arguments.push_back("-");
        Outcome expected = RunProgram(fromFile, {}, work);
        ASSERT_EQ(expected.status, 1) << expected.standardError;

        // The program reads the master side of a terminal; the test writes the lines on the
        // other side and hangs up.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(terminal, 0);
        termios raw{};
        tcgetattr(terminal, &raw);
        cfmakeraw(&raw);
        tcsetattr(terminal, TCSANOW, &raw);
        // A copy of the master side, only to see how much of the lines the program has yet to
        // read: the hang-up waits for them, since under a heavy load the kernel may report it
        // to a reader that has not yet taken the last bytes the terminal holds.
        const int pending = fcntl(master, F_DUPFD_CLOEXEC, 0);
        ASSERT_GE(pending, 0);
        const Outcome failed = RunFedProgram(
            arguments, master,
            [&] {
                for (std::size_t at = 0; at < lines.size();) {
                    const ssize_t got = write(terminal, lines.data() + at, lines.size() - at);
                    if (got <= 0)
                        break;
                    at += static_cast<std::size_t>(got);
                }
                tcdrain(terminal);
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                int unread = 0;
                while (ioctl(pending, FIONREAD, &unread) == 0 && unread > 0 &&
                       std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                close(terminal);
            },
            work);
        close(pending);
        EXPECT_EQ(failed.status, 1) << format << ": " << failed.standardError;
        std::string& shown = format == "csv" ? expected.standardError : expected.standardOutput;
        const std::size_t at = shown.rfind(convertError);
        ASSERT_NE(at, std::string::npos) << format;
        shown.replace(at, convertError.size(), readError);
        EXPECT_EQ(failed.standardOutput.size(), expected.standardOutput.size()) << format;
        EXPECT_TRUE(failed.standardOutput == expected.standardOutput) << format;
        EXPECT_EQ(failed.standardError, expected.standardError) << format;
    }
}

}  // namespace
