// The application object: its error box and the guard around handlers, the windows it
// creates and owns, the main window whose closing ends the loop, and the locale's separator.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Application.h"
#include "Dialogs.h"
#include "QtPrinters.h"

namespace {

const QString kTitle = QStringLiteral("СМО с отказами");

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(Application, nullptr);
        previousTitle_ = Application->Title();
        Application->SetTitle(kTitle);
        SetPresenter(&boxes_);
    }
    void TearDown() override
    {
        Application->ReleaseForms();
        SetPresenter(nullptr);
        Application->SetTitle(previousTitle_);
    }

    RecordingPresenter boxes_;
    QString previousTitle_;
};

TEST(WithFullStop, AppendsAfterCharactersThatSortAfterTheFullStop)
{
    struct Case {
        const char* message;
        const char* shown;
    };
    const Case cases[] = {
        {"Cannot open file Lambda.txt", "Cannot open file Lambda.txt."},
        {"List index out of bounds (1)", "List index out of bounds (1)"},
        {"'abc' is not a valid integer value", "'abc' is not a valid integer value."},
        {"Floating point overflow", "Floating point overflow."},
        {"ends with a full stop.", "ends with a full stop."},
        {"", ""},
        {"digit 5", "digit 5."},
        {"slash /", "slash /."},  // 0x2F
        {"minus -", "minus -"},   // 0x2D
        {"comma ,", "comma ,"},   // 0x2C
        {"blank ", "blank "},
        {"quote '", "quote '"},
        {"Ошибка", "Ошибка."},  // Cyrillic letters are bytes from 0xC0 on
        {"dash —", "dash —."},  // 0x97
        {"face 😀", "face 😀."},  // not in the code page: "?" sorts after "."
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithFullStop(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown))
            << "message \"" << c.message << '"';
}

TEST_F(ApplicationTest, GuardShowsTheErrorBoxAndStopsTheBody)
{
    bool after = false;
    Guard([&] {
        throw std::runtime_error("Cannot open file Lambda.txt");
        after = true;
    });
    EXPECT_FALSE(after);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].icon, BoxIcon::Stop);
    EXPECT_EQ(boxes_.shown[0].caption, kTitle);
    EXPECT_EQ(boxes_.shown[0].text, "Cannot open file Lambda.txt.");

    bool ran = false;
    Guard([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(boxes_.shown.size(), 1u);
}

// An object whose event handler fails, as a handler whose error nobody catches.
class FailingReceiver : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("List index out of bounds (-1)");
        return QObject::event(event);
    }
};

TEST_F(ApplicationTest, AnErrorEscapingAnEventHandlerReachesTheErrorBox)
{
    FailingReceiver receiver;
    QEvent sent(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &sent));
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes_.shown.size(), 2u);
    for (const ShownBox& box : boxes_.shown) {
        EXPECT_EQ(box.icon, BoxIcon::Stop);
        EXPECT_EQ(box.caption, kTitle);
        EXPECT_EQ(box.text, "List index out of bounds (-1)");
    }
}

TEST_F(ApplicationTest, PlainMessagesAndMathReportsHaveTheirCaptions)
{
    ShowMessage(QStringLiteral("Попробуйте ввести число больше ноля NOC"));
    ShowMathErrorReport(QStringLiteral("log: SING error"));
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_EQ(boxes_.shown[0].icon, BoxIcon::None);
    EXPECT_EQ(boxes_.shown[0].caption, kTitle);
    EXPECT_EQ(boxes_.shown[0].text, "Попробуйте ввести число больше ноля NOC");
    EXPECT_EQ(boxes_.shown[1].icon, BoxIcon::Error);
    EXPECT_EQ(boxes_.shown[1].caption,
              QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_EQ(boxes_.shown[1].text, "log: SING error");
}

// A window with a creation handler that looks at what the application has set up so far.
std::vector<std::string> events;

class ProbeForm : public QWidget {
public:
    ProbeForm() { events.push_back("construct"); }
    ~ProbeForm() override { events.push_back("destroy " + name); }
    void FormCreate()
    {
        events.push_back(std::string("create main=") +
                         (Application->MainWindow() == this ? "yes" : "no"));
        if (fail)
            throw std::runtime_error("Cannot open file Lambda.txt");
    }
    static inline bool fail = false;
    std::string name;
};

TEST_F(ApplicationTest, CreateFormSetsTheReferenceBeforeTheCreationHandler)
{
    events.clear();
    ProbeForm* first = nullptr;
    ProbeForm* second = nullptr;
    Application->CreateForm(first);
    first->name = "first";
    ProbeForm::fail = true;
    Application->CreateForm(second);
    ProbeForm::fail = false;
    second->name = "second";

    EXPECT_EQ(events, (std::vector<std::string>{"construct", "create main=yes", "construct",
                                                "create main=no"}));
    // The second window's creation failed: the box shows, the window is kept.
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, "Cannot open file Lambda.txt.");
    EXPECT_EQ(Application->MainWindow(), first);
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(second->isVisible());

    events.clear();
    Application->ReleaseForms();
    EXPECT_EQ(events, (std::vector<std::string>{"destroy second", "destroy first"}));
    EXPECT_EQ(Application->MainWindow(), nullptr);
}

TEST_F(ApplicationTest, ClosingTheMainWindowEndsRunWithZero)
{
    QWidget* main = nullptr;
    QWidget* other = nullptr;
    Application->CreateForm(main);
    Application->CreateForm(other);
    bool otherClosedFirst = false;
    bool loopEndedByMain = false;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(main->isVisible());
        EXPECT_FALSE(other->isVisible());
        // Closing another window leaves the loop running.
        other->show();
        other->close();
        otherClosedFirst = true;
        QTimer::singleShot(0, [&] {
            loopEndedByMain = true;
            main->close();
        });
    });
    // A safety net: a loop that does not end fails the test instead of hanging it.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(Application->Run(), 0);
    EXPECT_TRUE(otherClosedFirst);
    EXPECT_TRUE(loopEndedByMain);
    EXPECT_FALSE(main->isVisible());
}

// The separator comes from the source the program puts in, read at once and again at every
// announced change of the regional settings; a change is told once.
TEST_F(ApplicationTest, DecimalSeparatorIsReadFromItsSourceAtEveryAnnouncedChange)
{
    char settings = ',';
    Application->SetDecimalSeparatorSource([&settings] { return settings; });
    EXPECT_EQ(Application->DecimalSeparator(), ',');
    QSignalSpy changes(Application, &TApplication::DecimalSeparatorChanged);
    const char steps[] = {'.', '.', ','};
    for (const char step : steps) {
        settings = step;
        QEvent announcement(QEvent::LocaleChange);
        QCoreApplication::sendEvent(Application, &announcement);
        EXPECT_EQ(Application->DecimalSeparator(), step);
        EXPECT_EQ(*Application->DecimalSeparatorRef(), step);
    }
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes[0][0].value<char>(), '.');
    EXPECT_EQ(changes[1][0].value<char>(), ',');
    // Without a source, the point.
    Application->SetDecimalSeparatorSource(nullptr);
    EXPECT_EQ(Application->DecimalSeparator(), '.');
}

}  // namespace

namespace {

bool HasCyrillic(const QString& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
}

bool QtRussianInstalled()
{
    return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                             QStringLiteral("/qtbase_ru.qm"));
}

}  // namespace

// Qt's own texts that a user of the windows meets: the edit fields' context menu and the file
// dialog of "Сохранить как CSV", every one of them in Russian once the application is set up.
TEST(QtTranslation, TheEditMenuAndTheFileDialogSpeakRussian)
{
    if (!QtRussianInstalled())
        GTEST_SKIP() << "qtbase_ru.qm is not installed (package qt6-translations-l10n)";
    EXPECT_TRUE(Application->LoadQtTranslation());

    QLineEdit field(QStringLiteral("0,5"));
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    int items = 0;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        ++items;
        EXPECT_TRUE(HasCyrillic(action->text())) << action->text().toStdString();
    }
    EXPECT_GE(items, 6);  // undo, redo, cut, copy, paste, delete, select all

    QFileDialog dialog(nullptr, QStringLiteral("Сохранить как CSV"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    for (const QLabel* label : labels) {
        if (!label->text().isEmpty()) {
            EXPECT_TRUE(HasCyrillic(label->text())) << label->text().toStdString();
        }
    }
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    for (const QPushButton* button : buttons->findChildren<QPushButton*>())
        EXPECT_TRUE(HasCyrillic(button->text())) << button->text().toStdString();
}
