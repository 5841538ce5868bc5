// The Makefile's way to the window: `make run` builds the program alone and starts it in data/;
// `make test` builds everything. Read from `make -n`, which shows the commands and runs none.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace {

QStringList MakeCommands(const QString& target, const QString& buildDir)
{
    QProcess make;
    make.setWorkingDirectory(qEnvironmentVariable("SMO_SOURCE_DIR"));
    // A make that runs these tests hands its own flags down; this one starts afresh.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"MAKEFLAGS", "MFLAGS", "MAKELEVEL", "MAKEOVERRIDES"})
        environment.remove(QString::fromLatin1(name));
    make.setProcessEnvironment(environment);
    make.start(QStringLiteral("make"), {QStringLiteral("-n"), QStringLiteral("--no-print-directory"),
                                        target, QStringLiteral("BUILD=") + buildDir});
    EXPECT_TRUE(make.waitForFinished(30000));
    EXPECT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    return QString::fromUtf8(make.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList BuildCommands(const QStringList& commands)
{
    return commands.filter(QStringLiteral("cmake --build"));
}

TEST(Makefile, RunBuildsOnlyTheProgramAndStartsItInTheDataFolder)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("SMO_SOURCE_DIR"));
    QTemporaryDir build;
    ASSERT_TRUE(build.isValid());
    const QStringList commands = MakeCommands(QStringLiteral("run"), build.path());
    const QStringList builds = BuildCommands(commands);
    ASSERT_EQ(builds.size(), 1) << commands.join(u'\n').toStdString();
    EXPECT_TRUE(builds[0].endsWith(QStringLiteral("--target smo"))) << builds[0].toStdString();
    EXPECT_TRUE(commands.last().startsWith(QStringLiteral("cd data && ")));
    EXPECT_TRUE(commands.last().endsWith(build.path() + QStringLiteral("/bin/smo")))
        << commands.last().toStdString();
    EXPECT_TRUE(commands.filter(QStringLiteral("later change")).isEmpty());
}

TEST(Makefile, TestBuildsEverything)
{
    QTemporaryDir build;
    ASSERT_TRUE(build.isValid());
    const QStringList builds = BuildCommands(MakeCommands(QStringLiteral("test"), build.path()));
    ASSERT_FALSE(builds.isEmpty());
    EXPECT_FALSE(builds[0].contains(QStringLiteral("--target"))) << builds[0].toStdString();
}

}  // namespace
