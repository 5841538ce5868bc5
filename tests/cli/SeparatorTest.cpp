// smo-cli's decimal separator where no regional settings are chosen: the point, which scripts
// read, and its help says so. The C and POSIX locales are on every system.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/wait.h>

#include <gtest/gtest.h>

namespace {

struct Result {
    std::string output;
    int status = -1;
};

// The program under the given LC_ALL, its standard output caught, its error stream dropped.
Result RunUnder(const char* lcAll, const std::string& arguments)
{
    const char* bin = std::getenv("SMO_BIN_DIR");
    const std::string command = std::string("env -u LC_NUMERIC -u LANG LC_ALL=") + lcAll + " '" +
                                (bin ? bin : ".") + "/smo-cli' " + arguments + " 2>/dev/null";
    Result result;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, read);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(SmoCliSeparator, IsThePointUnderTheCLocale)
{
    for (const char* locale : {"C", "POSIX"}) {
        SCOPED_TRACE(locale);
        const Result point = RunUnder(locale, "--seed 1 --time 2.5 --max-requests 1");
        EXPECT_EQ(point.status, 0);
        EXPECT_NE(point.output.find("Общее время обслуживания: 2.5\n"), std::string::npos)
            << point.output;
        EXPECT_EQ(RunUnder(locale, "--seed 1 --time 2,5").status, 1);
    }
}

TEST(SmoCliSeparator, HelpTellsTheRule)
{
    const Result help = RunUnder("C", "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("the point under the C or POSIX locale"), std::string::npos)
        << help.output;
}

}  // namespace
