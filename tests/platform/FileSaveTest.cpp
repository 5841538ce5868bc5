// Files written whole or not at all: a failed write leaves the target as it was and no
// temporary file beside it; the presenter's recorder answers file questions in order.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

#include "Dialogs.h"
#include "FileSave.h"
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

TEST(FileSave, RecorderAnswersEachQuestionWithTheNextAnswerThenCancels)
{
    RecordingPresenter recorder;
    recorder.fileAnswers = {"/tmp/a.png", "/tmp/b.csv"};
    SetPresenter(&recorder);
    const QString first = AskSaveFileName({"Сохранить рисунок", "Рисунки PNG (*.png)", "chart.png"});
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
