// The channel count a run has room for.
#include "RunParameters.h"

std::optional<std::string> CheckChannelLimit(std::int32_t channels)
{
    if (channels > kMaxChannels)
        return std::string(kChannelsAboveLimitMessage);
    if (channels < 1)  // only a hexadecimal text such as "x0" gets past the text check
        return std::string(kChannelsMessage);
    return std::nullopt;
}
