// The program's title, which captions its message boxes and error box.
#pragma once

inline constexpr const char* kProgramTitle = "СМО с отказами";
