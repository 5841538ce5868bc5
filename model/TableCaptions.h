// The captions of the results table's columns, one per column: as the window heads them, and
// as a file or the clipboard carries them.
#pragma once

#include <string>
#include <vector>

#include "Records.h"

// One caption per column, as the window heads them: "Канал n" for every channel; the window's
// "Конец обслуживания", which stands over all channel columns at once, has no column of its own.
std::vector<std::string> HeaderCaptions(const TableShape& shape);

// The captions of a CSV file or of the copied rows: the window's, but the service draw's
// columns named apart from the arrival draw's ("Случайное число, ri (обслуживание)",
// "-Ln(ri) (обслуживание)"), so that a reader keyed by the captions keeps every column.
std::vector<std::string> ColumnCaptions(const TableShape& shape);
