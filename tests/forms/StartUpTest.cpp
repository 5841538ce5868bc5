// The start-up's icon: smo.svg on every window, from the icon theme where it is installed, from
// the program's resources otherwise.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QTemporaryDir>

#include "StartedProgram.h"

namespace {

// Compares icons by their pixels: each is rendered at one size in one format, so QImage equality
// decides whether two icons draw alike. The first test expects the resource picture on the windows
// and on a message box. The fixture below switches Qt's icon theme to a temporary one before its
// test creates the windows, and puts the old theme back afterwards.
QImage Drawn(const QIcon& icon)
{
    return icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The picture of the program's own smo.svg.
QImage OwnPicture() { return Drawn(QIcon(QStringLiteral(":/smo/smo.svg"))); }

TEST_F(StartedProgram, EveryWindowCarriesTheProgramsIcon)
{
    Start();
    const QImage own = OwnPicture();
    // Two null images compare equal, so without this check windows with no icon at all would pass.
    ASSERT_FALSE(own.isNull()) << "the program's icon is not in its resources or cannot be drawn";
    for (QWidget* window :
         std::initializer_list<QWidget*>{MainForm, CountingForm, RndNumbers, AboutWin}) {
        SCOPED_TRACE(window->objectName().toStdString());
        EXPECT_EQ(Drawn(window->windowIcon()), own);
    }
    // With no parent and no icon set on it, the box reports the application-wide window icon.
    QMessageBox box;
    EXPECT_EQ(Drawn(box.windowIcon()), own);
}

// An icon theme that holds an icon named smo, drawn in another colour than the program's own.
class InstalledIcon : public StartedProgram {
protected:
    void SetUp() override
    {
        StartedProgram::SetUp();
        ASSERT_TRUE(themes_.isValid());
        const QDir root(themes_.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("installed/scalable/apps")));
        Write(root.filePath(QStringLiteral("installed/index.theme")),
              "[Icon Theme]\nName=installed\nDirectories=scalable/apps\n\n"
              "[scalable/apps]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        Write(root.filePath(QStringLiteral("installed/scalable/apps/smo.svg")),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\">"
              "<rect width=\"48\" height=\"48\" fill=\"#ff0000\"/></svg>");
        // The search paths and theme name are process-wide, so they are kept here for TearDown to
        // restore; otherwise later tests would see the red icon.
        previousPaths_ = QIcon::themeSearchPaths();
        previousTheme_ = QIcon::themeName();
        QIcon::setThemeSearchPaths({themes_.path()});
        QIcon::setThemeName(QStringLiteral("installed"));
    }
    void TearDown() override
    {
        QIcon::setThemeSearchPaths(previousPaths_);
        QIcon::setThemeName(previousTheme_);
        StartedProgram::TearDown();
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private:
    QTemporaryDir themes_;
    QStringList previousPaths_;
    QString previousTheme_;
};

TEST_F(InstalledIcon, ComesFromTheIconTheme)
{
    Start();
    const QImage installed = Drawn(MainForm->windowIcon());
    ASSERT_FALSE(installed.isNull());
    EXPECT_NE(installed, OwnPicture());
    // The red rectangle fills the whole 48 by 48 drawing, so the centre of the 32 by 32 rendering
    // is pure red, clear of edge smoothing.
    EXPECT_EQ(installed.pixelColor(16, 16), QColor(255, 0, 0));
    EXPECT_EQ(Drawn(CountingForm->windowIcon()), installed);
}

}  // namespace
