// The column captions shared by smo-cli's CSV and the window's copy and save.
#include "TableCaptions.h"

#include <iterator>
#include <string_view>

#include "NumberText.h"

namespace {

constexpr std::string_view kRequestCaptions[] = {"Номер заявки", "Случайное число, ri", "-Ln(ri)",
                                                 "t между двумя заявками", "t поступления заявки"};
constexpr std::string_view kServiceDrawCaptions[] = {"Случайное число, ri (обслуживание)",
                                                     "-Ln(ri) (обслуживание)", "t обслуживания заявками"};
constexpr std::string_view kChannelCaptionPrefix = "Канал ";
constexpr std::string_view kServedCaption = "Обслужено";
constexpr std::string_view kRefusedCaption = "Отказано";

}  // namespace

std::vector<std::string> ColumnCaptions(int channels, bool randomService)
{
    std::vector<std::string> captions(std::begin(kRequestCaptions), std::end(kRequestCaptions));
    if (randomService)
        captions.insert(captions.end(), std::begin(kServiceDrawCaptions), std::end(kServiceDrawCaptions));
    for (int n = 1; n <= channels; ++n)
        captions.push_back(std::string(kChannelCaptionPrefix) + IntToStr(n));
    captions.emplace_back(kServedCaption);
    captions.emplace_back(kRefusedCaption);
    return captions;
}
