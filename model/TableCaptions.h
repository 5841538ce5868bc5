// The captions of the results table's columns as a file or the clipboard carries them: one
// caption per column, the service draw's two named apart from the arrival draw's.
#pragma once

#include <string>
#include <vector>

// The captions of a table with `channels` channels, with or without the service draw: the
// window's header captions, but "Случайное число, ri (обслуживание)" and
// "-Ln(ri) (обслуживание)" over the service draw, so that no two captions are alike.
std::vector<std::string> ColumnCaptions(int channels, bool randomService);
