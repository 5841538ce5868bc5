// Files written whole or not at all: a failed write leaves the target as it was and no
// temporary file beside it; the presenter's recorder answers file questions in order.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <sstream>
#include <string>

#include "Dialogs.h"
#include "FileSave.h"
#include "FullFilesystem.h"
#include "QtPrinters.h"

namespace {

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(FileSave, WritesTheWholeFileAndReplacesTheOldOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    Put(path, "old contents that are longer than the new\n");
    const QString failure = SaveWhole(path, [](QIODevice& file) {
        return file.write("a,b\r\n") == 5 && file.write("1,2\r\n") == 5;
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(Bytes(path), "a,b\r\n1,2\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.csv"});
}

// The writer gave up half way: what it wrote never reaches the target.
TEST(FileSave, AFailedWriteLeavesTheTargetAsItWasAndNothingBesideIt)
{
    QTemporaryDir dir;
    const QString kept = dir.filePath("kept.csv");
    Put(kept, "old\n");
    const QString fresh = dir.filePath("fresh.csv");
    for (const QString& path : {kept, fresh}) {
        const QString failure = SaveWhole(path, [](QIODevice& file) {
            file.write("half of the lines\r\n");
            return false;
        });
        EXPECT_NE(failure, "") << path.toStdString();
    }
    EXPECT_EQ(Bytes(kept), "old\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.csv"});
}

TEST(FileSave, AFolderThatDoesNotExistIsToldAndNothingIsMade)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/out.csv");
    bool asked = false;
    const QString failure = SaveWhole(path, [&](QIODevice&) { return asked = true; });
    EXPECT_NE(failure, "");
    EXPECT_FALSE(asked);
    EXPECT_FALSE(QDir(dir.filePath("missing")).exists());
}

// The child saves `bytes` over `old` (empty: no old file) and reports the failure text, the
// target's bytes afterwards and the names in the folder, one line each.
struct FullDiskReport {
    bool made = false;
    std::string failure, target, names;
};

FullDiskReport SaveOnFullDisk(const QByteArray& old, const QByteArray& bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("table.csv");
    std::string text;
    const bool made = fullfs::InFullFilesystem(
        dir.path().toStdString(),
        [&] {
            if (!old.isEmpty())
                Put(path, old);
        },
        [&] {
            // In pieces, as the table's writers give their lines.
            const QString failure = SaveWhole(path, [&bytes](QIODevice& file) {
                for (qsizetype at = 0; at < bytes.size(); at += 1000) {
                    const QByteArray piece = bytes.mid(at, 1000);
                    if (file.write(piece) != piece.size())
                        return false;
                }
                return true;
            });
            const QStringList names = QDir(dir.path()).entryList(QDir::Files);
            const std::string target = QFile::exists(path) ? Bytes(path).toStdString() : "(none)";
            return failure.toStdString() + '\n' + target + '\n' + names.join(' ').toStdString() +
                   '\n';
        },
        text);
    FullDiskReport result;
    std::istringstream in(text);
    result.made = made && std::getline(in, result.failure) && std::getline(in, result.target) &&
                  std::getline(in, result.names);
    return result;
}

// The last bytes of a save wait in a buffer until the file is committed; on a full disk their
// failure must still be told, with the system's own words, and the old file kept. A save
// smaller than the buffer and one larger than it fail at different places.
TEST(FileSave, AFullDiskKeepsTheOldFileAndSaysWhy)
{
    const struct {
        const char* name;
        QByteArray old;
        int size;
    } cases[] = {
        {"small save over an old file", "old", 1600},
        {"large save over an old file", "old", 200000},
        {"small new file", "", 1600},
        {"large new file", "", 200000},
    };
    for (const auto& c : cases) {
        const FullDiskReport report = SaveOnFullDisk(c.old, QByteArray(c.size, 'x'));
        if (!report.made)
            GTEST_SKIP() << "no filesystem of our own can be mounted here";
        // The system's words, in the language of Qt's texts where its translation is loaded.
        EXPECT_EQ(report.failure,
                  QCoreApplication::translate("QIODevice", "No space left on device").toStdString())
            << c.name;
        EXPECT_EQ(report.target, c.old.isEmpty() ? "(none)" : c.old.toStdString()) << c.name;
        EXPECT_EQ(report.names, c.old.isEmpty() ? "fill" : "fill table.csv") << c.name;
    }
}

TEST(FileSave, RecorderAnswersEachQuestionWithTheNextAnswerThenCancels)
{
    RecordingPresenter recorder;
    recorder.fileAnswers = {"/tmp/a.png", "/tmp/b.csv"};
    SetPresenter(&recorder);
    const QString first =
        AskSaveFileName({"Сохранить рисунок", "Рисунки PNG (*.png)", "chart.png"});
    const QString second = AskSaveFileName({"Сохранить как CSV", "Файлы CSV (*.csv)", "r.csv"});
    const QString third = AskSaveFileName({"Сохранить как CSV", "Файлы CSV (*.csv)", "r.csv"});
    SetPresenter(nullptr);
    EXPECT_EQ(first, "/tmp/a.png");
    EXPECT_EQ(second, "/tmp/b.csv");
    EXPECT_EQ(third, "");
    ASSERT_EQ(recorder.asked.size(), 3u);
    EXPECT_EQ(recorder.asked[0].caption, "Сохранить рисунок");
    EXPECT_EQ(recorder.asked[0].filter, "Рисунки PNG (*.png)");
    EXPECT_EQ(recorder.asked[0].proposedName, "chart.png");
}

}  // namespace
