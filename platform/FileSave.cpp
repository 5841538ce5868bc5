// Files written whole or not at all, through QSaveFile: a temporary file beside the target,
// renamed over it when committed, removed when not.
#include "FileSave.h"

#include <QSaveFile>

QString SaveWhole(const QString& path, const std::function<bool(QIODevice& file)>& write)
{
    QSaveFile file(path);
    // Never writes into the target itself, where a failure would leave half a file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (!write(file)) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error.isEmpty() ? QStringLiteral("write error") : error;
    }
    // The last bytes wait in the file's buffer; commit() writes them but would rename the
    // temporary file over the target even when that write fails (a full disk), so they are
    // written and checked here, where a failure can still keep the old file.
    if (!file.flush()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error.isEmpty() ? QStringLiteral("write error") : error;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}
