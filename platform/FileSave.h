// Files written whole or not at all: the bytes go to a temporary file beside the target, which
// replaces the target only once everything is written.
#pragma once

#include <QString>
#include <functional>

class QIODevice;

// Writes the file at `path` through `write` (false when it could not give every byte). On any
// failure the target is left as it was, no temporary file is left, and the text of the failure
// is given; on success the empty text.
QString SaveWhole(const QString& path, const std::function<bool(QIODevice& file)>& write);
