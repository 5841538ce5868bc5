// The column captions shared by the window's copy and save and by smo-cli's outputs.
#include "TableCaptions.h"

#include <iterator>
#include <string_view>

#include "NumberText.h"
#include "RunTable.h"

// Builds the column captions from left to right: the request's, the service's if it is random, one
// per channel numbered from 1, then served and refused. ColumnCaptions takes that list and rewords
// service captions in place, so it relies on their order here.
std::vector<std::string> HeaderCaptions(const TableShape& shape)
{
    std::vector<std::string> captions(std::begin(kRequestCaptions), std::end(kRequestCaptions));
    if (shape.randomService)
        captions.insert(captions.end(), std::begin(kServiceCaptions), std::end(kServiceCaptions));
    for (int n = 1; n <= shape.channels; ++n)
        captions.push_back(std::string(kChannelCaptionPrefix) + IntToStr(n));
    captions.emplace_back(kServedCaption);
    captions.emplace_back(kRefusedCaption);
    return captions;
}

std::vector<std::string> ColumnCaptions(const TableShape& shape)
{
    constexpr std::string_view kServiceDrawCaptions[] = {"Случайное число, ri (обслуживание)",
                                                         "-Ln(ri) (обслуживание)"};
    std::vector<std::string> captions = HeaderCaptions(shape);
    // Without random service, the places after the request captions belong to channels or totals
    // and must stay as they are.
    if (shape.randomService)
        for (std::size_t i = 0; i < std::size(kServiceDrawCaptions); ++i)
            captions[std::size(kRequestCaptions) + i] = kServiceDrawCaptions[i];
    return captions;
}
