// Windows kept on the screen: the place of a frame within an area, on a screen of any size.
#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "ScreenPlace.h"

namespace {

struct PlaceCase {
    const char* name;
    QRect frame;
    QRect area;
    QPoint place;
};

void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

const PlaceCase kPlaceCases[] = {
    {"FitsAndStays", {319, 110, 647, 395}, {0, 0, 1600, 870}, {319, 110}},
    {"FitsExactly", {0, 0, 800, 600}, {0, 0, 800, 600}, {0, 0}},
    // The results window under a scale factor of 2 on a 1600-pixel screen: 800 wide.
    {"OffTheRightEdge", {319, 110, 647, 395}, {0, 0, 800, 450}, {153, 55}},
    {"OffTheBottomEdge", {223, 400, 416, 390}, {0, 0, 800, 600}, {223, 210}},
    {"OffTheTopLeft", {-30, -10, 300, 200}, {0, 0, 800, 600}, {0, 0}},
    // A panel at the top or left of the screen takes part of it.
    {"BelowAPanel", {217, 10, 317, 340}, {40, 30, 1240, 994}, {217, 30}},
    {"OnASecondScreen", {1900, 110, 647, 395}, {1280, 0, 1280, 1024}, {1900, 110}},
    {"PartlyOffASecondScreen", {2300, 110, 647, 395}, {1280, 0, 1280, 1024}, {1913, 110}},
    // Larger than the area: its top-left corner shows.
    {"WiderThanTheArea", {100, 50, 900, 300}, {0, 0, 800, 600}, {0, 50}},
    {"TallerThanTheArea", {100, 50, 300, 700}, {0, 0, 800, 600}, {100, 0}},
};

class ScreenPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ScreenPlace, FrameIsMovedIntoTheAreaOnlyWhereItDoesNotFit)
{
    const PlaceCase& c = GetParam();
    EXPECT_EQ(PlaceWithin(c.frame, c.area), c.place);
}

INSTANTIATE_TEST_SUITE_P(Frames, ScreenPlace, ::testing::ValuesIn(kPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
