// Where the save dialogs start: the user's documents folder, or home where that cannot take a
// file, never the working directory; and the names they offer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <unistd.h>

#include "Dialogs.h"
#include "QtPrinters.h"

namespace {

// HOME and the desktop's user folders pointed at a temporary home whose documents folder is
// "Docs" (as user-dirs.dirs names it); both restored afterwards.
class TemporaryHome {
public:
    TemporaryHome()
        : home_(qgetenv("HOME")),
          config_(qgetenv("XDG_CONFIG_HOME")),
          hadConfig_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    {
        QDir(dir_.path()).mkpath(".config");
        QFile dirs(dir_.filePath(".config/user-dirs.dirs"));
        EXPECT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
        dirs.close();
        qputenv("HOME", dir_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", dir_.filePath(".config").toUtf8());
    }
    ~TemporaryHome()
    {
        qputenv("HOME", home_);
        if (hadConfig_)
            qputenv("XDG_CONFIG_HOME", config_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    QString Path() const { return dir_.path(); }
    QString Documents() const { return dir_.filePath("Docs"); }

private:
    QTemporaryDir dir_;
    QByteArray home_;
    QByteArray config_;
    bool hadConfig_;
};

TEST(SaveFolder, DocumentsWhereTheyTakeAFileElseHome)
{
    struct Case {
        const char* name;
        enum { Folder, Missing, PlainFile, ReadOnlyFolder } documents;
        bool inDocuments;
    };
    for (const Case& c : {Case{"a documents folder", Case::Folder, true},
                          Case{"no documents folder", Case::Missing, false},
                          Case{"a file in its place", Case::PlainFile, false},
                          Case{"a read-only documents folder", Case::ReadOnlyFolder, false}}) {
        SCOPED_TRACE(c.name);
        // The superuser writes into any folder: a read-only one is no case for it.
        if (c.documents == Case::ReadOnlyFolder && geteuid() == 0)
            continue;
        TemporaryHome home;
        if (c.documents == Case::Folder || c.documents == Case::ReadOnlyFolder) {
            ASSERT_TRUE(QDir().mkpath(home.Documents()));
        }
        if (c.documents == Case::PlainFile) {
            QFile file(home.Documents());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        if (c.documents == Case::ReadOnlyFolder)
            QFile::setPermissions(home.Documents(), QFile::ReadOwner | QFile::ExeOwner);
        const QString expected = c.inDocuments ? home.Documents() : home.Path();
        EXPECT_EQ(SaveFolder(), expected);
        EXPECT_EQ(SaveStartPath("smo-N3-T30-s5.csv"), expected + "/smo-N3-T30-s5.csv");
        EXPECT_EQ(SaveStartPath("/var/tmp/x.csv"), "/var/tmp/x.csv");
        QFile::setPermissions(home.Documents(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// The system's dialog itself, as the user sees it: in the documents folder, the name offered,
// whatever the working directory.
TEST(SaveFolder, TheFileDialogOpensThereWithTheProposedName)
{
    TemporaryHome home;
    ASSERT_TRUE(QDir().mkpath(home.Documents()));
    QTemporaryDir workingDir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(workingDir.path());
    QString folder;
    QString name;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        folder = dialog->directory().absolutePath();
        if (auto* field = dialog->findChild<QLineEdit*>("fileNameEdit"))
            name = field->text();
        dialog->reject();
    });
    // The program's own presenter asks with the system's dialog (the tests' one records).
    struct SystemDialogs : Presenter {
        void Show(const ShownBox&) override {}
    } system;
    const QString answer = system.AskSaveFileName(
        {"Сохранить как CSV", "Файлы CSV (*.csv)", "smo-N3-T30-s1700000000.csv"});
    QDir::setCurrent(previous);
    EXPECT_EQ(answer, "");
    EXPECT_EQ(folder, home.Documents());
    EXPECT_EQ(name, "smo-N3-T30-s1700000000.csv");
}

TEST(SaveFolder, FieldTextsBecomePlainPartsOfAName)
{
    struct Case {
        QString text;
        QString part;
    };
    for (const Case& c : {Case{"3", "3"}, Case{" 30 ", "30"}, Case{"0,5 ", "0,5"},
                          Case{"1.5e3", "1.5e3"}, Case{"../x", ".._x"}, Case{"a/b\\c", "a_b_c"},
                          Case{"два", "___"}, Case{"1 000", "1_000"}, Case{"", ""}}) {
        EXPECT_EQ(FileNamePart(c.text), c.part) << c.text.toStdString();
    }
}

}  // namespace
