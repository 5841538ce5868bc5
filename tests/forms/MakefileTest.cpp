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
    make.start(QStringLiteral("make"),
               {QStringLiteral("-n"), QStringLiteral("--no-print-directory"), target,
                QStringLiteral("BUILD=") + buildDir});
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

// The packages each target installs, from the loop over them in its commands.
QStringList InstalledPackages(const QStringList& commands)
{
    QStringList packages;
    for (const QString& command : commands) {
        const qsizetype from = command.indexOf(QStringLiteral("for p in "));
        if (from < 0)
            continue;
        const qsizetype to = command.indexOf(QStringLiteral("; do"), from);
        packages += command.mid(from + 9, to - from - 9).split(u' ', Qt::SkipEmptyParts);
    }
    return packages;
}

// `make run` installs what the program needs to be built and to run, nothing of the
// developers' tools; `make test` and `make package` install those too.
TEST(Makefile, RunInstallsOnlyWhatTheProgramNeeds)
{
    QTemporaryDir build;
    ASSERT_TRUE(build.isValid());
    const QStringList run = InstalledPackages(MakeCommands(QStringLiteral("run"), build.path()));
    const QStringList test = InstalledPackages(MakeCommands(QStringLiteral("test"), build.path()));
    const QStringList package =
        InstalledPackages(MakeCommands(QStringLiteral("package"), build.path()));
    const char* const programNeeds[] = {"qt6-base-dev",  "qt6-charts-dev",        "qt6-qpa-plugins",
                                        "libqt6svg6",    "qt6-translations-l10n", "libcli11-dev",
                                        "rapidjson-dev", "libboost-math-dev"};
    const char* const developersNeed[] = {
        "clang-14",       "llvm-14",      "libclang-rt-14-dev", "imagemagick",
        "python3-simpy3", "libgtest-dev", "libbenchmark-dev",   "xvfb",
        "lintian",        "appstream",    "help2man",           "desktop-file-utils"};
    for (const char* name : programNeeds) {
        EXPECT_TRUE(run.contains(QString::fromLatin1(name))) << name;
        EXPECT_TRUE(test.contains(QString::fromLatin1(name))) << name;
    }
    for (const char* name : developersNeed) {
        EXPECT_FALSE(run.contains(QString::fromLatin1(name))) << name;
        EXPECT_TRUE(test.contains(QString::fromLatin1(name))) << name;
        EXPECT_TRUE(package.contains(QString::fromLatin1(name))) << name;
    }
}

}  // namespace
