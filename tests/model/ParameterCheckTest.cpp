// The start button's checks: the byte order of field texts against "1" and the text of 0.01,
// the first failure's message, and the channel-count limit after them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ParameterCheck.h"

namespace {

// Field texts are put into a RunParameters and checked with a given decimal separator, and the
// result is compared with the message expected, or with no value when the parameters pass. The
// messages differ by their ending, which tells the tests which field stopped the check. Since the
// initial texts pass under a comma, changing one field shows that field's rule alone, and changing
// two shows which is reported first. The number of channels is also tested directly, as an
// integer.
const std::string kNoc = "Попробуйте ввести число больше ноля NOC";
const std::string kTtos = "Попробуйте ввести число больше ноля TTOS";
const std::string kLoc = "Попробуйте ввести число больше ноля LOC";
const std::string kTosed = "Попробуйте ввести число больше ноля TOSED";
const std::string kLos = "Попробуйте ввести число больше ноля LOS";
// The channel field has two messages: this one for a count above 100, kNoc for one that is too
// small.
const std::string kNocLimit = "Попробуйте ввести число не больше 100 NOC";

// A row of the order test; an empty message means that the parameters pass.
struct Case {
    const char* name;
    RunParameters parameters;
    std::optional<std::string> message;
};

// Takes a plain function pointer, to which only lambdas without captures convert, so each change
// has to be written out in its row. The changed copy is returned, and rows do not affect each
// other.
RunParameters With(void (*change)(RunParameters&))
{
    RunParameters parameters;  // the window's initial texts
    change(parameters);
    return parameters;
}

// Only the order of characters decides: "abc" passes because 'a' sorts after '1', while "05" and
// "+5" fail although they are numbers above zero.
TEST(ParameterCheckTest, FreeFieldsAgainstTheTextOfOne)
{
    struct Text {
        const char* text;
        bool passes;
    };
    const Text texts[] = {
        {"1", true}, {"2", true},  {"10", true},  {"20", true},  {"100", true}, {"abc", true},
        {"", false}, {"0", false}, {"05", false}, {"-3", false}, {"+5", false}, {" 5", false},
    };
    for (const auto& t : texts) {
        RunParameters channels;
        channels.numberOfChannel = t.text;
        EXPECT_EQ(CheckParameters(channels, ','), t.passes ? std::nullopt : std::optional(kNoc))
            << "channels '" << t.text << "'";
        RunParameters time;
        time.totalTimeOfService = t.text;
        EXPECT_EQ(CheckParameters(time, ','), t.passes ? std::nullopt : std::optional(kTtos))
            << "time '" << t.text << "'";
    }
}

// The first differing character decides. "0,0 " fails at its fourth place, where a blank meets the
// '1' of "0,01", and " ,5 " fails at once because a blank sorts before '0'.
TEST(ParameterCheckTest, RateFieldsAgainstTheTextOfAHundredth)
{
    struct Text {
        const char* text;
        bool passes;
    };
    const Text texts[] = {
        {"0,01", true},  {"0,5 ", true},  {"0,1 ", true},  {"1,  ", true},  {"9,99", true},
        {" ,  ", false}, {"0,00", false}, {"0,0 ", false}, {" ,5 ", false}, {"0, 5", false},
    };
    for (const auto& t : texts) {
        RunParameters arrival;
        arrival.lambdaOfComing = t.text;
        EXPECT_EQ(CheckParameters(arrival, ','), t.passes ? std::nullopt : std::optional(kLoc))
            << "'" << t.text << "'";
        // A fresh set of initial texts for each field keeps an earlier bad text from being
        // reported in place of this one.
        RunParameters serviceTime;
        serviceTime.timeOfServicingEachDemand = t.text;
        EXPECT_EQ(CheckParameters(serviceTime, ','),
                  t.passes ? std::nullopt : std::optional(kTosed))
            << "'" << t.text << "'";
        RunParameters serviceRate;
        serviceRate.lambdaOfServicing = t.text;
        EXPECT_EQ(CheckParameters(serviceRate, ','), t.passes ? std::nullopt : std::optional(kLos))
            << "'" << t.text << "'";
    }
}

TEST(ParameterCheckTest, FirstFailureWinsAndTheLimitComesLast)
{
    // The limit needs a number, so it applies only to texts that convert: "x65" sorts after "1",
    // reads as 101 and gets kNocLimit. "$65" is also 101 but fails earlier, as '$' sorts before
    // '1'. "x0" passes the text comparison and is refused as zero afterwards. Texts that do not
    // convert yield no message and no exception.
    const Case cases[] = {
        {"defaults pass", RunParameters{}, std::nullopt},
        {"channels 0 and an empty arrival rate: only NOC", With([](RunParameters& p) {
             p.numberOfChannel = "0";
             p.lambdaOfComing = " ,  ";
         }),
         kNoc},
        {"time before rates", With([](RunParameters& p) {
             p.totalTimeOfService = "";
             p.lambdaOfServicing = "0,00";
         }),
         kTtos},
        {"the fixed time is checked although the service is random", With([](RunParameters& p) {
             p.ted = false;
             p.timeOfServicingEachDemand = " ,  ";
         }),
         kTosed},
        {"the service rate is checked although the time is fixed", With([](RunParameters& p) {
             p.ted = true;
             p.lambdaOfServicing = " ,  ";
         }),
         kLos},
        {"a refused rate comes before the channel limit", With([](RunParameters& p) {
             p.numberOfChannel = "101";
             p.lambdaOfComing = "0,00";
         }),
         kLoc},
        {"a count beyond the spin range but within 100",
         With([](RunParameters& p) { p.numberOfChannel = "25"; }), std::nullopt},
        {"100 channels", With([](RunParameters& p) { p.numberOfChannel = "100"; }), std::nullopt},
        {"101 channels", With([](RunParameters& p) { p.numberOfChannel = "101"; }), kNocLimit},
        {"a huge count", With([](RunParameters& p) { p.numberOfChannel = "2147483647"; }),
         kNocLimit},
        {"hexadecimal 100", With([](RunParameters& p) { p.numberOfChannel = "x64"; }),
         std::nullopt},
        {"hexadecimal 101", With([](RunParameters& p) { p.numberOfChannel = "x65"; }), kNocLimit},
        {"a dollar sorts before 1", With([](RunParameters& p) { p.numberOfChannel = "$65"; }),
         kNoc},
        {"hexadecimal 0", With([](RunParameters& p) { p.numberOfChannel = "x0"; }), kNoc},
        {"a text that does not convert is left for the run",
         With([](RunParameters& p) { p.numberOfChannel = "abc"; }), std::nullopt},
        {"a trailing blank does not convert either",
         With([](RunParameters& p) { p.numberOfChannel = "1 "; }), std::nullopt},
        {"beyond the integers", With([](RunParameters& p) { p.numberOfChannel = "2147483648"; }),
         std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckParameters(c.parameters, ','), c.message) << c.name;
}

TEST(ParameterCheckTest, UnderAPointSeparatorRatesBeginningWithZeroFail)
{
    // The comma (44) sorts before the point (46), so the second character already decides against
    // each rate that begins with "0,".
    EXPECT_EQ(CheckParameters(RunParameters{}, '.'), kLoc);  // "0,5 " sorts before "0.01"
    RunParameters parameters;
    parameters.lambdaOfComing = "1,00";
    parameters.timeOfServicingEachDemand = "2,00";
    // The other two rates now begin above '0' and pass, which leaves this field as the only one to
    // report.
    parameters.lambdaOfServicing = "0,50";
    EXPECT_EQ(CheckParameters(parameters, '.'), kLos);
    parameters.lambdaOfServicing = "1,00";
    EXPECT_EQ(CheckParameters(parameters, '.'), std::nullopt);  // the run fails on "1,00" later
}

// The accepted range is 1 to 100 inclusive. Zero and negative counts get the message of the text
// check, so the same wording can come from either step.
TEST(ParameterCheckTest, ChannelLimit)
{
    EXPECT_EQ(CheckChannelLimit(1), std::nullopt);
    EXPECT_EQ(CheckChannelLimit(100), std::nullopt);
    EXPECT_EQ(CheckChannelLimit(101), kNocLimit);
    EXPECT_EQ(CheckChannelLimit(0), kNoc);
    EXPECT_EQ(CheckChannelLimit(-2147483647 - 1), kNoc);
}

}  // namespace
