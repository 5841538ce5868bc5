// Where the program finds "Lambda.txt" and "rndnum.txt": the working directory first, then the
// installed data folder share/smo; the error names the bare file when neither holds it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QAbstractItemModel>
#include <QListView>
#include <QTemporaryDir>

#include "DataFiles.h"
#include "StartedProgram.h"

namespace {

// The desktop's data folders pointed at a temporary installation, share/smo within it.
class InstalledData : public StartedProgram {
protected:
    // The old values are read before the two variables are overwritten, so that TearDown can put
    // them back for the tests that follow in the same process.
    void SetUp() override
    {
        StartedProgram::SetUp();
        ASSERT_TRUE(share_.isValid());
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            // The flag is kept beside the value because qgetenv gives an empty array both for an
            // unset variable and for one set to nothing.
            saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        }
        // No "home" folder is created, so the user's own data folder holds neither file and a find
        // can come from share/smo alone.
        qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(share_.path()).filePath("home")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(QDir(share_.path()).filePath("share")));
        ASSERT_TRUE(QDir(share_.path()).mkpath("share/smo"));
    }
    void TearDown() override
    {
        for (const Saved& saved : saved_) {
            if (saved.set)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
        StartedProgram::TearDown();
    }
    // The bytes reach the disk when the QFile goes out of scope, so the file is complete once the
    // call returns. A failed ASSERT leaves this helper, not the test that called it.
    void Install(const char* name, const QByteArray& bytes)
    {
        QFile file(QDir(share_.path()).filePath(QStringLiteral("share/smo/") + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A bare name is resolved against the working directory, which is what sets this apart from
    // Install.
    static void WriteHere(const char* name, const QByteArray& bytes)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Reads the rows from the list's model, top to bottom. The tests call it after RndNumbers is
    // shown.
    static QStringList Lines()
    {
        QStringList lines;
        const QAbstractItemModel* model = RndNumbers->RndNumList->model();
        for (int row = 0; row < model->rowCount(); ++row)
            lines << model->index(row, 0).data().toString();
        return lines;
    }

private:
    struct Saved {
        const char* name;
        bool set;
        QByteArray value;
    };
    QTemporaryDir share_;
    std::vector<Saved> saved_;
};

TEST_F(InstalledData, InstalledCopiesAreFoundWhenTheWorkingDirectoryHasNone)
{
    Install("Lambda.txt", "installed λ\ninstalled μ\n");
    Install("rndnum.txt", "0,125\r\n0,375\r\n");
    Start(std::nullopt);
    EXPECT_EQ(MainForm->Label4->text(), "installed λ");
    EXPECT_EQ(MainForm->Label3->text(), "installed μ");
    RndNumbers->show();
    EXPECT_EQ(Lines(), (QStringList{"0,125", "0,375"}));
    RndNumbers->hide();
    EXPECT_TRUE(boxes.shown.empty());
}

// Both files exist in both places with different contents, so the text shown tells which copy was
// read: "0,5" is the local one, "0,125" the installed one.
TEST_F(InstalledData, TheWorkingDirectoryComesFirst)
{
    Install("Lambda.txt", "installed λ\ninstalled μ\n");
    Install("rndnum.txt", "0,125\r\n");
    WriteHere("rndnum.txt", "0,5\r\n");
    Start(std::string("here λ\nhere μ\n"));
    EXPECT_EQ(MainForm->Label4->text(), "here λ");
    RndNumbers->show();
    EXPECT_EQ(Lines(), QStringList{"0,5"});
    RndNumbers->hide();
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(InstalledData, NeitherHoldsTheFileAndTheErrorNamesItAsBefore)
{
    Start(std::nullopt);
    RndNumbers->show();
    RndNumbers->hide();
    // The order of the boxes follows the order of use: "Lambda.txt" is read during Start,
    // "rndnum.txt" when its window is shown.
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{"Cannot open file Lambda.txt.",
                                                "Cannot open file rndnum.txt."}));
    EXPECT_EQ(DataFilePath("Lambda.txt"), "Lambda.txt");
}

}  // namespace
