// The help window: called by F1 and «Справка», its pages and links, the worked example's
// figures against the model's formula, and a page of keys that misses none of the program's.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest/QTest>
#include <set>

#include "../platform/QtPrinters.h"
#include "Erlang.h"
#include "Help.h"
#include "NumberText.h"
#include "StartedProgram.h"

namespace {

const QStringList kPages = {"index.html", "exercise.html", "theory.html", "analysis.html",
                            "keys.html"};

QString PageText(const QString& page)
{
    THelpForm help;
    help.Browser->setSource(QUrl("qrc:/help/" + page));
    return help.Browser->toPlainText();
}

QString PageSource(const QString& page)
{
    QFile file(":/help/" + page);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
    return QString::fromUtf8(file.readAll());
}

TEST_F(StartedProgram, F1AndTheMenuItemShowOneHelpWindowBesideTheOthers)
{
    Start();
    ShowMain();
    EXPECT_EQ(MainForm->HelpWindow(), nullptr);
    QTest::keyClick(MainForm->NumberOfChannel, Qt::Key_F1);
    THelpForm* help = MainForm->HelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(help->isModal());
    EXPECT_EQ(help->windowTitle(), "Справка");
    EXPECT_EQ(help->Browser->source(), QUrl("qrc:/help/index.html"));
    EXPECT_TRUE(help->Browser->toPlainText().startsWith("СМО с отказами — справка"));

    // A page read on, then the menu item: the same window, back at the contents.
    help->Browser->setSource(QUrl("qrc:/help/theory.html"));
    help->close();
    MainForm->HelpItem->trigger();
    EXPECT_EQ(MainForm->HelpWindow(), help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->Browser->source(), QUrl("qrc:/help/index.html"));
    EXPECT_TRUE(boxes.shown.empty());
    // The parameters window still answers while the help is open.
    QTest::keyClicks(MainForm->NumberOfChannel, "4");
    EXPECT_EQ(MainForm->NumberOfChannel->text(), "4");
}

TEST(HelpPages, EveryPageHasATitleAndEveryLinkLeadsToAPage)
{
    const QRegularExpression link(R"re(href="([^"]+)")re");
    std::set<QString> linked;
    for (const QString& page : kPages) {
        SCOPED_TRACE(page.toStdString());
        const QString source = PageSource(page);
        EXPECT_TRUE(source.contains("<title>")) << "no title";
        EXPECT_FALSE(PageText(page).trimmed().isEmpty());
        for (const auto& match : link.globalMatch(source)) {
            const QString target = match.captured(1);
            linked.insert(target);
            EXPECT_TRUE(QFile::exists(":/help/" + target)) << target.toStdString();
        }
    }
    // Every page is reached from the others.
    for (const QString& page : kPages)
        EXPECT_TRUE(linked.count(page)) << page.toStdString() << " is linked from no page";
}

// The formulas are read as text, never as TeX source; the worked example's figures are those
// of the program's own formula, rounded as the windows round them.
TEST(HelpPages, TheWorkedExampleAgreesWithTheFormula)
{
    const QString text = PageText("theory.html");
    for (const char* tex : {"\\frac", "\\sum", "$", "^{", "_{"})
        EXPECT_FALSE(text.contains(QString::fromLatin1(tex))) << tex;

    auto four = [](double value) { return QString::fromStdString(FormatFloat(value, ',')); };
    const double load = LoadOfRandomService(1.5, 0.5);
    const TheoryFigures three = ErlangTheory(3, 1.5, load);
    const struct {
        const char* what;
        QString figure;
    } figures[] = {
        {"rho", "ρ = 1,5 / 0,5 = 3"},
        {"p0", four(1.0 / 13)},
        {"p1", four(3.0 / 13)},
        {"P", "Pотк = p3 ≈ " + four(three.refusalProbability)},
        {"Q", "Q ≈ " + four(three.relativeThroughput)},
        {"A",
         "A = 1,5 · " + four(three.relativeThroughput) + " ≈ " + four(three.absoluteThroughput)},
        {"k", "k̄ = 3 · " + four(three.relativeThroughput) + " ≈ " + four(three.meanBusyChannels)},
        {"B(1)", "B(1) = 3/4 = " + four(ErlangLoss(1, load))},
        {"B(2)", "B(2) = 2,25/4,25 ≈ " + four(ErlangLoss(2, load))},
        {"B(6)", "B(6) ≈ " + four(ErlangLoss(6, load))},
        {"B(7)", "B(7) ≈ " + four(ErlangLoss(7, load))},
    };
    for (const auto& f : figures)
        EXPECT_TRUE(text.contains(f.figure)) << f.what << ": " << f.figure.toStdString();
    // Seven channels are the fewest that refuse fewer than one request in twenty.
    EXPECT_GE(ErlangLoss(6, load), 0.05);
    EXPECT_LT(ErlangLoss(7, load), 0.05);
    EXPECT_TRUE(text.contains("нужно N = 7 каналов"));
}

// Every shortcut of the windows' menus is on the page of keys, in the words it shows there.
TEST_F(StartedProgram, ThePageOfKeysNamesEveryShortcutOfTheMenus)
{
    Start();
    const QString keys = PageText("keys.html");
    std::set<QString> shortcuts;
    for (QWidget* window : {static_cast<QWidget*>(MainForm), static_cast<QWidget*>(CountingForm)})
        for (const QAction* action : window->findChildren<QAction*>())
            for (const QKeySequence& sequence : action->shortcuts())
                shortcuts.insert(sequence.toString(QKeySequence::PortableText));
    EXPECT_GE(shortcuts.size(), 6u);  // F1, Ctrl+T, Ctrl+Q, Ctrl+C, Ctrl+S, Ctrl+D
    for (const QString& shortcut : shortcuts)
        EXPECT_TRUE(keys.contains(shortcut)) << shortcut.toStdString();
}

TEST(HelpPages, EscClosesTheWindow)
{
    THelpForm help;
    help.ShowPage("keys.html");
    ASSERT_TRUE(help.isVisible());
    QTest::keyClick(help.Browser, Qt::Key_Escape);
    EXPECT_FALSE(help.isVisible());
}

}  // namespace
