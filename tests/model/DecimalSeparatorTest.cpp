// The one rule for the decimal separator of the window and smo-cli, on the locale names and
// decimal points that the C library may resolve, and the resolving itself on locales that every
// system has.
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "DecimalSeparator.h"

namespace {

struct SeparatorCase {
    const char* name;
    NumericLocale locale;
    char window;
    char commandLine;
};

void PrintTo(const SeparatorCase& c, std::ostream* out) { *out << c.name; }

const SeparatorCase kSeparatorCases[] = {
    // No regional settings chosen: the window's comma, smo-cli's point.
    {"C", {"C", "."}, ',', '.'},
    {"Posix", {"POSIX", "."}, ',', '.'},
    {"CUtf8", {"C.UTF-8", "."}, ',', '.'},
    {"CUtf8Lower", {"C.utf8", "."}, ',', '.'},
    // A chosen locale is followed by both.
    {"Russian", {"ru_RU.UTF-8", ","}, ',', ','},
    {"American", {"en_US.UTF-8", "."}, '.', '.'},
    {"German", {"de_DE.UTF-8", ","}, ',', ','},
    {"Swiss", {"de_CH.UTF-8", "."}, '.', '.'},
    // A separator that is no single printable ASCII character gives the point.
    {"ArabicSeparator", {"ar_EG.UTF-8", "\xd9\xab"}, '.', '.'},
    {"EmptySeparator", {"xx_XX", ""}, '.', '.'},
    {"BlankSeparator", {"xx_XX", " "}, '.', '.'},
    // Only the name says whether settings are chosen: a locale merely beginning with C is one.
    {"CatalanIsChosen", {"ca_ES.UTF-8", ","}, ',', ','},
    {"CLikeName", {"Chinese", "."}, '.', '.'},
};

class DecimalSeparatorRule : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(DecimalSeparatorRule, ForTheWindowAndForSmoCli)
{
    const SeparatorCase& c = GetParam();
    EXPECT_EQ(DecimalSeparatorFor(c.locale, SeparatorUser::Window), c.window);
    EXPECT_EQ(DecimalSeparatorFor(c.locale, SeparatorUser::CommandLine), c.commandLine);
}

INSTANTIATE_TEST_SUITE_P(Locales, DecimalSeparatorRule, ::testing::ValuesIn(kSeparatorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Sets the three variables for one test and puts them back after it.
class Environment {
public:
    Environment() { Save(); }
    ~Environment()
    {
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            if (saved_[i])
                setenv(kNames[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }
    void Set(const char* lcAll, const char* lcNumeric, const char* lang)
    {
        const char* values[] = {lcAll, lcNumeric, lang};
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            if (values[i])
                setenv(kNames[i], values[i], 1);
            else
                unsetenv(kNames[i]);
        }
    }

private:
    static constexpr std::array<const char*, 3> kNames = {"LC_ALL", "LC_NUMERIC", "LANG"};
    void Save()
    {
        for (std::size_t i = 0; i < kNames.size(); ++i)
            if (const char* value = std::getenv(kNames[i]))
                saved_[i] = value;
    }
    std::array<std::optional<std::string>, 3> saved_;
};

// LC_ALL before LC_NUMERIC before LANG, as the C library reads them; a locale that is not
// installed leaves the C library in the C locale. The process's own locale is not changed.
TEST(UserNumericLocale, ResolvesTheEnvironmentAsTheCLibraryDoes)
{
    struct Case {
        const char* lcAll;
        const char* lcNumeric;
        const char* lang;
        const char* name;
    };
    const Case cases[] = {
        {"POSIX", nullptr, nullptr, "C"},
        {nullptr, "POSIX", "xx_NOWHERE.UTF-8", "C"},
        {nullptr, nullptr, "C", "C"},
        {nullptr, nullptr, nullptr, "C"},
        {"xx_NOWHERE.UTF-8", nullptr, nullptr, "C"},
        {nullptr, "C.UTF-8", nullptr, "C.UTF-8"},
        {"C.UTF-8", "POSIX", "POSIX", "C.UTF-8"},
    };
    Environment environment;
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    for (const Case& c : cases) {
        environment.Set(c.lcAll, c.lcNumeric, c.lang);
        const NumericLocale locale = UserNumericLocale();
        EXPECT_EQ(locale.name, c.name)
            << (c.lcAll ? c.lcAll : "-") << ' ' << (c.lcNumeric ? c.lcNumeric : "-") << ' '
            << (c.lang ? c.lang : "-");
        EXPECT_EQ(locale.decimalPoint, ".");
        EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), before);
        EXPECT_EQ(UserDecimalSeparator(SeparatorUser::Window), ',');
        EXPECT_EQ(UserDecimalSeparator(SeparatorUser::CommandLine), '.');
    }
}

}  // namespace
