// The working directory first, then the installed data folders.
#include "DataFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Resolves a bare file name by trying one place after another on every call, with nothing cached,
// so a file that appears later is picked up by the next call.
const QString kDataFolder = QStringLiteral("smo");

// An empty result means no copy was found. The application object must already exist, since the
// last place tried is relative to the program's own folder.
QString InstalledCopy(const QString& name)
{
    const QString found =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, kDataFolder + u'/' + name);
    if (!found.isEmpty())
        return found;
    // An installation under another prefix: bin/smo beside share/smo.
    const QString beside =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/") +
                        kDataFolder + u'/' + name);
    // With the program in /opt/x/bin, "Lambda.txt" is looked for as /opt/x/share/smo/Lambda.txt; a
    // folder of that name does not count.
    return QFileInfo(beside).isFile() ? beside : QString();
}

}  // namespace

std::string DataFilePath(const std::string& name)
{
    const QString bare = QString::fromStdString(name);
    if (QFileInfo::exists(bare))
        return name;
    const QString installed = InstalledCopy(bare);
    // encodeName gives the bytes the file system expects, which may differ from UTF-8.
    return installed.isEmpty() ? name : QFile::encodeName(installed).toStdString();
}
