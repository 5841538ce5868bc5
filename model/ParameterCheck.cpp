// The start button's checks: each field's text against a threshold text in byte order, the
// first failure wins; then the channel count is kept within the room a run has.
#include "ParameterCheck.h"

#include "Errors.h"
#include "NumberText.h"

std::optional<std::string> CheckParameters(const RunParameters& parameters, char decimalSeparator)
{
    // The thresholds are made at the moment of the check, as the texts of 1 and 0.01.
    const std::string countThreshold = IntToStr(1);
    const std::string rateThreshold = FloatToStr(0.01, decimalSeparator);
    const struct {
        const std::string& text;
        const std::string& threshold;
        std::string_view message;
    } checks[] = {
        {parameters.numberOfChannel, countThreshold, kChannelsMessage},
        {parameters.totalTimeOfService, countThreshold, kTotalTimeMessage},
        {parameters.lambdaOfComing, rateThreshold, kArrivalRateMessage},
        {parameters.timeOfServicingEachDemand, rateThreshold, kServiceTimeMessage},
        {parameters.lambdaOfServicing, rateThreshold, kServiceRateMessage},
    };
    for (const auto& check : checks)
        if (TextLess(check.text, check.threshold))
            return std::string(check.message);

    std::int32_t channels = 0;
    try {
        channels = StrToInt(parameters.numberOfChannel);
    } catch (const EConvertError&) {
        return std::nullopt;  // the run reports the text that does not convert
    }
    return CheckChannelLimit(channels);
}
