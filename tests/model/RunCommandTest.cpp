// The command line that repeats a run: words quoted so that a POSIX shell reads them back
// unchanged, numbers by hand as texts that read back exactly, the options of smo-cli.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "NumberText.h"
#include "RunCommand.h"

namespace {

// What /bin/sh makes of a command line that prints its words, one per line.
std::string ShellOutput(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    if (!pipe)
        return output;
    std::array<char, 256> chunk;
    while (std::size_t read = std::fread(chunk.data(), 1, chunk.size(), pipe.get()))
        output.append(chunk.data(), read);
    return output;
}

TEST(RunCommandTest, EveryWordReadsBackUnchangedInAShell)
{
    struct Case {
        std::string word;
        std::string quoted;
    };
    const Case cases[] = {
        {"3", "3"},
        {"0,5", "0,5"},
        {"-3", "-3"},
        {"", "''"},
        {"0,5 ", "'0,5 '"},
        {" ,  ", "' ,  '"},
        {"abc", "abc"},
        {"1 2", "'1 2'"},
        {"it's", "'it'\\''s'"},
        {"'", "''\\'''"},
        {"$(rm -rf ~)", "'$(rm -rf ~)'"},
        {"`id`;ls|cat>&x*?[a]{b}\\\"!#~=", "'`id`;ls|cat>&x*?[a]{b}\\\"!#~='"},
        {"two\nlines", "'two\nlines'"},
        {"Канал", "'Канал'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShellQuote(c.word), c.quoted) << c.word;
        EXPECT_EQ(ShellOutput("printf '%s|' " + ShellQuote(c.word)), c.word + "|") << c.word;
    }
}

TEST(RunCommandTest, ANumberByHandReadsBackExactly)
{
    struct Case {
        double number;
        char separator;
        std::string line;
    };
    const Case cases[] = {
        {0.25, ',', "0,25"},
        {0.1, '.', "0.1"},
        {1, ',', "1"},
        {0.30000000000000004, ',', "0,30000000000000004"},
        {1e-7, ',', "0,0000001"},
        {-0.5, ';', "-0;5"},
    };
    for (const Case& c : cases) {
        const std::string line = ManualNumberLine(c.number, c.separator);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(StrToFloat(line, c.separator), c.number) << line;
    }
    const double tiny = std::numeric_limits<double>::denorm_min();
    EXPECT_EQ(StrToFloat(ManualNumberLine(tiny, ','), ','), tiny);
}

TEST(RunCommandTest, TheCommandCarriesEveryFieldTheSeedAndTheSeparator)
{
    RunParameters random;
    random.numberOfChannel = "3";
    random.totalTimeOfService = "30";
    random.lambdaOfComing = "1,5 ";
    random.lambdaOfServicing = "0,5 ";
    EXPECT_EQ(SmoCliCommand(random, 1700000000, ',', {}),
              "smo-cli --channels=3 --time=30 --arrival-rate='1,5 ' --service-rate='0,5 ' "
              "--seed=1700000000 --separator=, --format=csv");

    RunParameters fixed = random;
    fixed.ted = true;
    fixed.timeOfServicingEachDemand = "2,5 ";
    fixed.numberOfChannel = "-x";
    EXPECT_EQ(SmoCliCommand(fixed, -5, '.', {}),
              "smo-cli --channels=-x --time=30 --arrival-rate='1,5 ' --service-time='2,5 ' "
              "--service-rate='0,5 ' --seed=-5 --separator=. --format=csv");

    RunParameters manual = random;
    manual.manualRndNumbers = true;
    EXPECT_EQ(SmoCliCommand(manual, 7, ',', {0.25, 0.5}),
              "printf '%s\\n' 0,25 0,5 | smo-cli --channels=3 --time=30 --arrival-rate='1,5 ' "
              "--service-rate='0,5 ' --manual=- --seed=7 --separator=, --format=csv");
    // No number taken: an empty input, not one empty line (which would hand over 1).
    EXPECT_EQ(SmoCliCommand(manual, 7, ',', {}).substr(0, 13), "printf '' | s");
    EXPECT_EQ(ShellOutput("printf '' | wc -c"), "0\n");
}

// The command folded onto lines breaks only between its words, never inside an option such as
// "--arrival-rate='1,5 '", and the shell reads the folded lines as the same command.
TEST(RunCommandTest, TheFoldedCommandBreaksOnlyBetweenWordsAndReadsBackTheSame)
{
    RunParameters parameters;
    parameters.numberOfChannel = "3";
    parameters.totalTimeOfService = "30";
    parameters.lambdaOfComing = "1,5 ";
    parameters.lambdaOfServicing = "0,5 ";
    parameters.manualRndNumbers = true;
    const std::vector<std::string> words =
        SmoCliCommandWords(parameters, 1700000000, ',', {0.25, 0.5, 0.125});
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : " ") + word;
    EXPECT_EQ(joined, SmoCliCommand(parameters, 1700000000, ',', {0.25, 0.5, 0.125}));

    for (const std::size_t width :
         {std::size_t{1}, std::size_t{20}, std::size_t{40}, std::size_t{64}, std::size_t{1000}}) {
        const std::string folded = FoldedCommand(words, width);
        std::vector<std::string> lines;
        for (std::size_t from = 0;;) {
            const std::size_t end = folded.find('\n', from);
            lines.push_back(folded.substr(from, end - from));
            if (end == std::string::npos)
                break;
            from = end + 1;
        }
        // Each line is whole words, in order; one longer than the width holds a single word.
        std::string rejoined;
        std::size_t next = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string line = lines[i];
            const bool continued = i + 1 < lines.size();
            if (continued) {
                ASSERT_GE(line.size(), 2u) << width;
                EXPECT_EQ(line.substr(line.size() - 2), " \\") << width;
                line.resize(line.size() - 2);
            }
            std::string whole;
            std::size_t taken = 0;
            while (next < words.size() && whole.size() < line.size()) {
                whole += (whole.empty() ? "" : " ") + words[next++];
                ++taken;
            }
            EXPECT_EQ(whole, line) << width;
            if (line.size() + (continued ? 2 : 0) > width) {
                EXPECT_EQ(taken, 1u) << width << ": " << line;
            }
            rejoined += (rejoined.empty() ? "" : " ") + line;
        }
        EXPECT_EQ(rejoined, joined) << width;
        // The shell reads the folded text as the one command: the words it passes are the same.
        const std::string echo = "printf '%s|' " + joined.substr(joined.find("| ") + 2);
        const std::string foldedEcho = "printf '%s|' " + folded.substr(folded.find("| ") + 2);
        EXPECT_EQ(ShellOutput(foldedEcho), ShellOutput(echo)) << width;
    }
    EXPECT_EQ(FoldedCommand(words, 64),
              "printf '%s\\n' 0,25 0,5 0,125 | smo-cli --channels=3 --time=30 \\\n"
              "--arrival-rate='1,5 ' --service-rate='0,5 ' --manual=- \\\n"
              "--seed=1700000000 --separator=, --format=csv");
}

}  // namespace
