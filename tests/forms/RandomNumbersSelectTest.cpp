// The manual random-number dialog and the run's wait for numbers given by hand: the user's
// gestures are played into the dialog's window while a run waits, and the run's table, its end
// and the boxes shown are checked.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Application.h"
#include "BitBtn.h"
#include "CountWin.h"
#include "Dialogs.h"
#include "Errors.h"
#include "NumberText.h"
#include "RandomNumbersSelect.h"
#include "Run.h"
#include "Records.h"
#include "StartUp.h"

namespace {

// The user at the dialog: one gesture (or a group of gestures done before the run looks again)
// each time the event loop turns while a run waits. A run left waiting with nothing more to do
// is broken off by closing the dialog, and the test is told so.
class User : public QObject {
public:
    User()
    {
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
    }

    void Then(std::function<void()> gesture) { steps_.push_back(std::move(gesture)); }

    // A wait begins: the user acts from the next turn of the event loop on.
    void Wait(bool waiting)
    {
        waiting_ = waiting;
        if (waiting)
            timer_.start();
    }

    bool RanOut() const { return ranOut_; }
    bool Done() const { return steps_.empty(); }

private:
    void Step()
    {
        // A gesture may turn the event loop itself (a box, a posted event); the next one waits.
        if (busy_)
            return;
        busy_ = true;
        if (!steps_.empty()) {
            std::function<void()> gesture = std::move(steps_.front());
            steps_.pop_front();
            gesture();
        } else if (waiting_ && !ManualInputClosed) {
            ranOut_ = true;
            RndNumbers->close();
            // A results window hosting the run closes once the run has ended.
            if (CountingForm != nullptr && CountingForm->isVisible())
                CountingForm->close();
        } else if (!waiting_) {
            timer_.stop();
        }
        busy_ = false;
    }

    QTimer timer_;
    std::deque<std::function<void()>> steps_;
    bool busy_ = false;
    bool waiting_ = false;
    bool ranOut_ = false;
};

// The dialog's number source, telling the user when a run waits.
class UserSource : public NumberSource {
public:
    explicit UserSource(User& user) : user_(user) {}
    void BeginRun() override { ManualNumberSource().BeginRun(); }
    GivenNumber Draw(bool showDialog) override
    {
        struct Waiting {
            User& user;
            ~Waiting() { user.Wait(false); }
        } waiting{user_};
        user_.Wait(true);
        return ManualNumberSource().Draw(showDialog);
    }

private:
    User& user_;
};

// Presses and clicks go to the dialog's window, as the window system delivers them, so that a
// modal window that blocked the dialog would swallow them.
QWindow* DialogWindow() { return RndNumbers->windowHandle(); }

QPoint InDialog(QWidget* widget, QPoint point) { return widget->mapTo(RndNumbers, point); }

void Click(QAbstractButton* button)
{
    QWidget* window = button->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      button->mapTo(window, button->rect().center()));
}

QRect LineRect(int row)
{
    QListView* list = RndNumbers->RndNumList;
    return list->visualRect(list->model()->index(row, 0));
}

void PressLine(int row, Qt::MouseButton button = Qt::LeftButton)
{
    QListView* list = RndNumbers->RndNumList;
    const QPoint point = LineRect(row).center();
    QTest::mousePress(DialogWindow(), button, Qt::NoModifier, InDialog(list->viewport(), point));
    QTest::mouseRelease(DialogWindow(), button, Qt::NoModifier, InDialog(list->viewport(), point));
}

void PressBelowLines(Qt::MouseButton button)
{
    QListView* list = RndNumbers->RndNumList;
    const QPoint point(10, list->viewport()->height() - 5);
    QTest::mousePress(DialogWindow(), button, Qt::NoModifier, InDialog(list->viewport(), point));
    QTest::mouseRelease(DialogWindow(), button, Qt::NoModifier, InDialog(list->viewport(), point));
}

// Keys go to the focused control of the active window.
void Focus(QWidget* widget)
{
    RndNumbers->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(RndNumbers));
    widget->setFocus();
}

void Type(const QString& text) { RndNumbers->RndNum->setText(text); }

void PressOk() { Click(RndNumbers->BitBtn1); }

// The close box of the title bar (or Alt+F4): the window system asks the window to close.
void CloseBox() { DialogWindow()->close(); }

QStringList ListLines()
{
    QStringList lines;
    const QAbstractItemModel* model = RndNumbers->RndNumList->model();
    for (int row = 0; row < model->rowCount(); ++row)
        lines << model->index(row, 0).data().toString();
    return lines;
}

int SelectedRow()
{
    const QModelIndexList selected = RndNumbers->RndNumList->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The frame of a run as the results window gives it, reduced to what the dialog sees: the
// dialog hidden by the end steps (when asked to).
class DialogHidingFrame : public RunFrame {
public:
    explicit DialogHidingFrame(bool hidesDialog = true) : hidesDialog_(hidesDialog) {}
    void EchoChannelCount(const std::string&) override {}
    void EchoTotalTime(const std::string&) override {}
    void PrepareTable(int, bool) override {}
    void FinishRun(int, int) override
    {
        ++finished;
        if (hidesDialog_)
            RndNumbers->hide();
    }
    int finished = 0;

private:
    bool hidesDialog_;
};

// The logarithm reports go to the window layer's box, as in the program.
class BoxReports : public ReportSink {
public:
    void Report(const std::string& text) override
    {
        ShowMathErrorReport(QString::fromStdString(text));
    }
};

// Keeps the logarithm reports to itself.
class RecordingReports : public ReportSink {
public:
    void Report(const std::string& text) override { reports.push_back(text); }
    std::vector<std::string> reports;
};

// Tells which draws asked for the dialog, and whether it was visible when each wait began.
class WatchedSource : public NumberSource {
public:
    explicit WatchedSource(NumberSource& source) : source_(source) {}
    void BeginRun() override { source_.BeginRun(); }
    GivenNumber Draw(bool showDialog) override
    {
        asked.push_back(showDialog);
        wasVisible.push_back(RndNumbers->isVisible());
        return source_.Draw(showDialog);
    }
    NumberSource& source_;
    std::vector<bool> asked;
    std::vector<bool> wasVisible;
};

class RandomNumbersSelectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(Application, nullptr)
            << "the window tests run under the program's application object";
        ASSERT_TRUE(workDir_.isValid());
        previousDir_ = QDir::currentPath();
        QDir::setCurrent(workDir_.path());
        FollowRegionalSettings([] { return NumericLocale{"ru_RU.UTF-8", ","}; });
        previousPresenter_ = &CurrentPresenter();
        SetPresenter(&boxes_);
        previousDialog_ = RndNumbers;
        dialog_ = std::make_unique<TRndNumbers>();
        RndNumbers = dialog_.get();
        NumberAccepted = false;
        ManualInputClosed = false;
    }

    void TearDown() override
    {
        RndNumbers = previousDialog_;
        dialog_.reset();
        SetPresenter(previousPresenter_);
        QDir::setCurrent(previousDir_);
        NumberAccepted = false;
        ManualInputClosed = false;
    }

    std::vector<QString> BoxTexts() const
    {
        std::vector<QString> texts;
        for (const ShownBox& box : boxes_.shown)
            texts.push_back(box.text);
        return texts;
    }

    // One run by hand, the user acting while it waits.
    RunOutcome Run(const RunParameters& parameters, NumberSource& source)
    {
        RunEnvironment environment;
        environment.records = &table_;
        environment.frame = &frame_;
        environment.generator = &generator_;
        environment.manual = &source;
        environment.reports = &reports_;
        environment.decimalSeparator = Application->DecimalSeparatorRef();
        return RunModel(parameters, environment);
    }

    QTemporaryDir workDir_;
    QString previousDir_;
    RecordingPresenter boxes_;
    Presenter* previousPresenter_ = nullptr;
    TRndNumbers* previousDialog_ = nullptr;
    std::unique_ptr<TRndNumbers> dialog_;
    User user_;
    UserSource source_{user_};
    RunRecords table_;
    DialogHidingFrame frame_;
    Generator generator_;
    BoxReports reports_;
};

RunParameters ByHand(bool fixedService)
{
    RunParameters parameters;
    parameters.numberOfChannel = "1";
    parameters.totalTimeOfService = "3";
    parameters.lambdaOfComing = "1,00";
    parameters.lambdaOfServicing = "2,00";
    parameters.timeOfServicingEachDemand = "1,00";
    parameters.ted = fixedService;
    parameters.manualRndNumbers = true;
    return parameters;
}

// ---------------------------------------------------------------------------------------------
// The window as built

TEST_F(RandomNumbersSelectTest, LayoutMatchesTheDesign)
{
    TRndNumbers& dialog = *RndNumbers;
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Выбор чисел вручную"));
    EXPECT_EQ(dialog.size(), QSize(311, 311));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.pos(), QPoint(217, 110));
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));

    EXPECT_EQ(dialog.RndNumList->geometry(), QRect(8, 8, 137, 289));
    EXPECT_EQ(dialog.RndNumList->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(dialog.RndNum->geometry(), QRect(176, 32, 121, 21));
    EXPECT_EQ(dialog.RndNum->text(), "1");
    EXPECT_EQ(dialog.BitBtn1->geometry(), QRect(200, 96, 75, 25));
    EXPECT_EQ(dialog.BitBtn1->text(), "OK");
    EXPECT_EQ(dialog.BitBtn1->Kind(), TBitBtnKind::OK);
    EXPECT_TRUE(dialog.BitBtn1->isDefault());
    EXPECT_FALSE(dialog.BitBtn1->icon().isNull());
    EXPECT_EQ(dialog.BitBtn2->geometry(), QRect(200, 232, 75, 25));
    EXPECT_EQ(dialog.BitBtn2->text(), "&Close");
    EXPECT_EQ(dialog.BitBtn2->Kind(), TBitBtnKind::Close);
    EXPECT_FALSE(dialog.BitBtn2->isDefault());
    EXPECT_FALSE(dialog.BitBtn2->icon().isNull());

    // Tab order: the list, the field, OK, Close.
    std::vector<QWidget*> tabOrder;
    QWidget* widget = dialog.RndNumList;
    do {
        if (widget->focusPolicy() & Qt::TabFocus)
            tabOrder.push_back(widget);
        widget = widget->nextInFocusChain();
    } while (widget != dialog.RndNumList);
    EXPECT_EQ(tabOrder, std::vector<QWidget*>(
                            {dialog.RndNumList, dialog.RndNum, dialog.BitBtn1, dialog.BitBtn2}));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(RandomNumbersSelectTest, ListItemsAreThirteenPixelsHigh)
{
    WriteFile("rndnum.txt", "0,5\r\n0,25\r\n");
    RndNumbers->show();
    ASSERT_EQ(RndNumbers->RndNumList->model()->rowCount(), 2);
    EXPECT_EQ(LineRect(1).top(), 13);
}

// ---------------------------------------------------------------------------------------------
// Showing and the list

TEST_F(RandomNumbersSelectTest, FirstShowLoadsTheFileWithNothingSelected)
{
    WriteFile("rndnum.txt", "0,5\r\n0,25\n  \r\rlast");
    user_.Then([] { PressOk(); });
    const std::optional<double> number = source_.Draw(true);
    ASSERT_TRUE(number.has_value());
    EXPECT_EQ(*number, 1.0);
    EXPECT_TRUE(RndNumbers->isVisible());
    EXPECT_EQ(ListLines(), QStringList({"0,5", "0,25", "  ", "", "last"}));
    EXPECT_EQ(SelectedRow(), -1);
    EXPECT_EQ(RndNumbers->RndNum->text(), "1");
    EXPECT_FALSE(NumberAccepted);
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(RandomNumbersSelectTest, ListIsReloadedOnlyAfterHiding)
{
    WriteFile("rndnum.txt", "0,1\r\n");
    user_.Then([] { PressOk(); });
    ASSERT_TRUE(source_.Draw(true));
    EXPECT_EQ(ListLines(), QStringList({"0,1"}));

    // While visible, a new show only brings the dialog to the front.
    WriteFile("rndnum.txt", "0,2\r\n0,3\r\n");
    user_.Then([] { PressOk(); });
    ASSERT_TRUE(source_.Draw(true));
    EXPECT_EQ(ListLines(), QStringList({"0,1"}));

    // Hidden by the end of a run (no signal), the next show reads the file again.
    RndNumbers->hide();
    EXPECT_FALSE(ManualInputClosed);
    EXPECT_FALSE(NumberAccepted);
    user_.Then([] { PressOk(); });
    ASSERT_TRUE(source_.Draw(true));
    EXPECT_EQ(ListLines(), QStringList({"0,2", "0,3"}));
}

TEST_F(RandomNumbersSelectTest, LongLineIsCutAtTheListsLimit)
{
    WriteFile("rndnum.txt", QByteArray(5000, '7') + "\r\n0,5");
    RndNumbers->show();
    ASSERT_EQ(ListLines(), QStringList({QString(4095, u'7'), "0,5"}));
}

TEST_F(RandomNumbersSelectTest, MissingFileIsReportedAndTheDialogShowsAnyway)
{
    // The first time the list stays empty; the user types a number instead.
    user_.Then([] { Type("0,5"); });
    user_.Then([] { PressOk(); });
    const std::optional<double> number = source_.Draw(true);
    EXPECT_EQ(BoxTexts(), std::vector<QString>({"Cannot open file rndnum.txt."}));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].icon, BoxIcon::Stop);
    EXPECT_EQ(boxes_.shown[0].caption, Application->Title());
    EXPECT_TRUE(RndNumbers->isVisible());
    EXPECT_TRUE(ListLines().isEmpty());
    ASSERT_TRUE(number.has_value());
    EXPECT_EQ(*number, 0.5);

    // Later, the list keeps what it showed before the file went away.
    RndNumbers->hide();
    WriteFile("rndnum.txt", "0,7\r\n");
    RndNumbers->show();
    RndNumbers->hide();
    QFile::remove("rndnum.txt");
    RndNumbers->show();
    EXPECT_EQ(ListLines(), QStringList({"0,7"}));
    EXPECT_EQ(BoxTexts().back(), "Cannot open file rndnum.txt.");
}

TEST_F(RandomNumbersSelectTest, FileBeyondSixteenMebibytesIsReportedAsTooLarge)
{
    WriteFile("rndnum.txt", "0,7\r\n");
    RndNumbers->show();
    RndNumbers->hide();
    WriteFile("rndnum.txt", QByteArray((16 << 20) + 1, '\n'));
    RndNumbers->show();
    EXPECT_EQ(BoxTexts(), std::vector<QString>({"File too large: rndnum.txt."}));
    EXPECT_EQ(ListLines(), QStringList({"0,7"}));  // as before, like a file that cannot be opened
}

// A file of many lines is listed whole: the list scrolled to its end shows the file's last
// line, and a press there copies it.
TEST_F(RandomNumbersSelectTest, EveryLineOfALongFileCanBeReachedAndPicked)
{
    constexpr int kLines = 200000;
    QByteArray bytes;
    for (int line = 0; line < kLines; ++line)
        bytes += QByteArray::number(line) + (line % 2 ? "\r\n" : "\n");
    WriteFile("rndnum.txt", bytes);
    RndNumbers->show();
    QListView* list = RndNumbers->RndNumList;
    for (int turn = 0; turn < 100 && list->model()->canFetchMore(QModelIndex()); ++turn) {
        list->scrollToBottom();
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(list->model()->rowCount(), kLines);
    list->scrollToBottom();
    QCoreApplication::processEvents();
    PressLine(kLines - 1);
    EXPECT_EQ(SelectedRow(), kLines - 1);
    EXPECT_EQ(RndNumbers->RndNum->text(), QString::number(kLines - 1));
    PressLine(kLines - 2);
    EXPECT_EQ(RndNumbers->RndNum->text(), QString::number(kLines - 2));
    EXPECT_TRUE(boxes_.shown.empty());

    // A reload starts at the top again with nothing selected.
    RndNumbers->hide();
    RndNumbers->show();
    EXPECT_EQ(SelectedRow(), -1);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), "0");
}

// ---------------------------------------------------------------------------------------------
// Presses in the list

TEST_F(RandomNumbersSelectTest, LeftPressCopiesThePressedLine)
{
    WriteFile("rndnum.txt", "0,5\r\n0,25\r\n0,75\r\n");
    RndNumbers->show();
    PressLine(1);
    EXPECT_EQ(SelectedRow(), 1);
    EXPECT_EQ(RndNumbers->RndNum->text(), "0,25");
    PressLine(2);
    EXPECT_EQ(RndNumbers->RndNum->text(), "0,75");
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(RandomNumbersSelectTest, OtherButtonsCopyTheSelectedLineWithoutMovingTheSelection)
{
    WriteFile("rndnum.txt", "0,5\r\n0,25\r\n0,75\r\n");
    RndNumbers->show();
    PressLine(0);
    Type("0,9");
    PressLine(2, Qt::RightButton);
    EXPECT_EQ(SelectedRow(), 0);
    EXPECT_EQ(RndNumbers->RndNum->text(), "0,5");
    Type("0,9");
    PressLine(1, Qt::MiddleButton);
    EXPECT_EQ(SelectedRow(), 0);
    EXPECT_EQ(RndNumbers->RndNum->text(), "0,5");
    EXPECT_TRUE(boxes_.shown.empty());
}

// A picked line stays picked: a press below the lines, Ctrl with the picked line or a drag off
// it neither moves nor clears the selection, so a later right press copies the line again.
TEST_F(RandomNumbersSelectTest, NoPressButALeftOneOnALineMovesTheSelection)
{
    WriteFile("rndnum.txt", "0,5\r\n0,25\r\n0,75\r\n");
    QListView* list = RndNumbers->RndNumList;
    const auto at = [list](int row) {
        return InDialog(list->viewport(), list->visualRect(list->model()->index(row, 0)).center());
    };
    const QPoint below = InDialog(list->viewport(), QPoint(10, list->viewport()->height() - 5));
    struct Case {
        const char* name;
        std::function<void()> gesture;
    };
    const std::vector<Case> cases = {
        {"left press below the lines", [] { PressBelowLines(Qt::LeftButton); }},
        {"Ctrl with a left click on the picked line",
         [&] { QTest::mouseClick(DialogWindow(), Qt::LeftButton, Qt::ControlModifier, at(1)); }},
        {"a left press dragged below the lines",
         [&] {
             QTest::mousePress(DialogWindow(), Qt::LeftButton, Qt::NoModifier, at(1));
             QTest::mouseMove(DialogWindow(), below);
             QTest::mouseRelease(DialogWindow(), Qt::LeftButton, Qt::NoModifier, below);
         }},
        {"a double click below the lines",
         [&] { QTest::mouseDClick(DialogWindow(), Qt::LeftButton, Qt::NoModifier, below); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RndNumbers->hide();
        RndNumbers->show();
        PressLine(1);
        Type("0,9");
        c.gesture();
        EXPECT_EQ(SelectedRow(), 1);
        EXPECT_EQ(RndNumbers->RndNum->text(), "0,25");
        Type("0,9");
        PressLine(2, Qt::RightButton);
        EXPECT_EQ(RndNumbers->RndNum->text(), "0,25");
        // Ctrl with another line picks that line.
        QTest::mouseClick(DialogWindow(), Qt::LeftButton, Qt::ControlModifier, at(2));
        EXPECT_EQ(SelectedRow(), 2);
        EXPECT_EQ(RndNumbers->RndNum->text(), "0,75");
    }
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(RandomNumbersSelectTest, DoubleClickCopiesOncePerPress)
{
    WriteFile("rndnum.txt", "0,5\r\n0,25\r\n");
    RndNumbers->show();
    const QPoint point = LineRect(1).center();
    QTest::mouseDClick(DialogWindow(), Qt::LeftButton, Qt::NoModifier,
                       InDialog(RndNumbers->RndNumList->viewport(), point));
    EXPECT_EQ(RndNumbers->RndNum->text(), "0,25");
    // In an empty list each of the two presses fails alone.
    RndNumbers->hide();
    WriteFile("rndnum.txt", "");
    RndNumbers->show();
    QTest::mouseDClick(DialogWindow(), Qt::LeftButton, Qt::NoModifier,
                       InDialog(RndNumbers->RndNumList->viewport(), QPoint(10, 10)));
    EXPECT_EQ(BoxTexts(), std::vector<QString>(2, "List index out of bounds (-1)"));
}

TEST_F(RandomNumbersSelectTest, PressLeavingNoSelectionReportsTheListIndex)
{
    struct Case {
        const char* name;
        QByteArray file;
        std::function<void()> press;
    };
    const std::vector<Case> cases = {
        {"left press in an empty list", "", [] { PressBelowLines(Qt::LeftButton); }},
        {"right press in an empty list", "", [] { PressBelowLines(Qt::RightButton); }},
        {"right press on a line before any pick", "0,5\r\n", [] { PressLine(0, Qt::RightButton); }},
        {"left press below the lines before any pick", "0,5\r\n",
         [] { PressBelowLines(Qt::LeftButton); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.shown.clear();
        RndNumbers->hide();
        WriteFile("rndnum.txt", c.file);
        Type("0,3");
        // The run keeps waiting after the box: the press is followed by OK on the same text.
        user_.Then(c.press);
        user_.Then([] { PressOk(); });
        const std::optional<double> number = source_.Draw(true);
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_EQ(boxes_.shown[0].text, "List index out of bounds (-1)");
        EXPECT_EQ(boxes_.shown[0].icon, BoxIcon::Stop);
        EXPECT_EQ(RndNumbers->RndNum->text(), "0,3");
        ASSERT_TRUE(number.has_value());
        EXPECT_EQ(*number, 0.3);
        EXPECT_FALSE(ManualInputClosed);
    }
}

// A line reached by key is picked as a press picks it: the field takes it, and Enter (OK, the
// default button) hands over the line that is highlighted, whatever was in the field before.
TEST_F(RandomNumbersSelectTest, ALineChosenByKeyIsTheNumberHandedOver)
{
    const struct {
        const char* name;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        int row;
        double number;
    } cases[] = {
        {"Down twice", {{Qt::Key_Down, {}}, {Qt::Key_Down, {}}}, 2, 0.75},
        {"Ctrl+End", {{Qt::Key_End, Qt::ControlModifier}}, 3, 0.9999},
        {"End", {{Qt::Key_End, {}}}, 3, 0.9999},
        {"End then Up", {{Qt::Key_End, {}}, {Qt::Key_Up, {}}}, 2, 0.75},
        {"Down then Home", {{Qt::Key_Down, {}}, {Qt::Key_Home, {}}}, 0, 0.1508},
    };
    WriteFile("rndnum.txt", "0,1508\r\n0,25\r\n0,75\r\n0,9999\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        user_.Then([&c] {
            PressLine(1);
            PressLine(0);
            Type("0,9");
            Focus(RndNumbers->RndNumList);
            for (const auto& [key, modifiers] : c.keys)
                QTest::keyClick(RndNumbers->RndNumList, key, modifiers);
        });
        user_.Then([] { QTest::keyClick(RndNumbers->RndNumList, Qt::Key_Return); });
        const std::optional<double> number = source_.Draw(true);
        ASSERT_TRUE(number.has_value());
        EXPECT_EQ(*number, c.number);
        EXPECT_EQ(SelectedRow(), c.row);
        EXPECT_EQ(RndNumbers->RndNum->text().toStdString(), FloatToStr(c.number, ','));
    }
}

// A long list is there whole from the start: its scroll bar already spans every line, and End
// or Ctrl+End reaches the last line at once.
TEST_F(RandomNumbersSelectTest, EndReachesTheLastOfAHundredThousandLinesAtOnce)
{
    constexpr int kLines = 100000;
    QByteArray bytes;
    for (int line = 0; line < kLines; ++line)
        bytes += "0," + QByteArray::number(line).rightJustified(5, '0') + "\r\n";
    WriteFile("rndnum.txt", bytes);
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers()}) {
        RndNumbers->show();
        QListView* list = RndNumbers->RndNumList;
        QCoreApplication::processEvents();
        EXPECT_EQ(list->model()->rowCount(), kLines);
        const int page = list->viewport()->height() / LineRect(0).height();
        EXPECT_NEAR(list->verticalScrollBar()->maximum(), kLines - page, 1);
        Focus(list);
        QTest::keyClick(list, Qt::Key_End, modifiers);
        EXPECT_EQ(SelectedRow(), kLines - 1);
        EXPECT_EQ(RndNumbers->RndNum->text(), "0,99999");
        RndNumbers->hide();
    }
}

// ---------------------------------------------------------------------------------------------
// OK, Esc, Enter and the closes

TEST_F(RandomNumbersSelectTest, OkHandsOverTheFieldAndKeepsTheDialogOpen)
{
    WriteFile("rndnum.txt", "0,5\r\n0,25\r\n");
    user_.Then([] { PressLine(1); });
    user_.Then([] { PressOk(); });
    std::optional<double> number = source_.Draw(true);
    ASSERT_TRUE(number.has_value());
    EXPECT_EQ(*number, 0.25);
    EXPECT_TRUE(RndNumbers->isVisible());
    EXPECT_EQ(SelectedRow(), 1);
    EXPECT_EQ(RndNumbers->RndNum->text(), "0,25");

    // OK again without a change hands over the same number.
    user_.Then([] { PressOk(); });
    number = source_.Draw(false);
    ASSERT_TRUE(number.has_value());
    EXPECT_EQ(*number, 0.25);
}

// The field takes a text of any length and hands it over whole.
TEST_F(RandomNumbersSelectTest, FieldHasNoLengthLimit)
{
    WriteFile("rndnum.txt", "0,5\r\n");
    const QString longText = QStringLiteral("0,") + QString(40000, u'5');
    RndNumbers->RndNum->setText(longText);
    EXPECT_EQ(RndNumbers->RndNum->text(), longText);
    user_.Then([] { PressOk(); });
    const std::optional<double> number = source_.Draw(true);
    ASSERT_TRUE(number.has_value());
    EXPECT_DOUBLE_EQ(*number, 5.0 / 9.0);
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(RandomNumbersSelectTest, OkOnAnEmptyFieldPutsOneBack)
{
    user_.Then([] { Type(""); });
    user_.Then([] { PressOk(); });
    WriteFile("rndnum.txt", "0,5\r\n");
    const std::optional<double> number = source_.Draw(true);
    ASSERT_TRUE(number.has_value());
    EXPECT_EQ(*number, 1.0);
    EXPECT_EQ(RndNumbers->RndNum->text(), "1");
}

TEST_F(RandomNumbersSelectTest, TextThatIsNoNumberEndsTheDrawWithTheConversionError)
{
    struct Case {
        const char* name;
        QString text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"blanks", "  ", "'  ' is not a valid floating point value"},
        {"a point under a comma separator", "0.5", "'0.5' is not a valid floating point value"},
        {"words", "abc", "'abc' is not a valid floating point value"},
        {"beyond a double", "1E400", "Floating point overflow"},
    };
    WriteFile("rndnum.txt", "0,5\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user_.Then([&c] { Type(c.text); });
        user_.Then([] { PressOk(); });
        try {
            source_.Draw(true);
            ADD_FAILURE() << "the text converted";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), c.message);
        }
        EXPECT_FALSE(NumberAccepted);
        EXPECT_TRUE(RndNumbers->isVisible());
        EXPECT_EQ(RndNumbers->RndNum->text(), c.text);
    }
}

TEST_F(RandomNumbersSelectTest, EveryUserCloseRaisesTheClosedSignal)
{
    struct Case {
        const char* name;
        std::function<void()> close;
    };
    const std::vector<Case> cases = {
        {"the close box", [] { CloseBox(); }},
        {"the Close button", [] { Click(RndNumbers->BitBtn2); }},
        {"Space on the focused Close button",
         [] {
             Focus(RndNumbers->BitBtn2);
             QTest::keyClick(RndNumbers->BitBtn2, Qt::Key_Space);
         }},
        {"Enter on the focused Close button",
         [] {
             Focus(RndNumbers->BitBtn2);
             QTest::keyClick(RndNumbers->BitBtn2, Qt::Key_Return);
         }},
    };
    WriteFile("rndnum.txt", "0,5\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source_.BeginRun();
        user_.Then(c.close);
        EXPECT_EQ(source_.Draw(true), std::nullopt);
        EXPECT_TRUE(ManualInputClosed);
        EXPECT_FALSE(NumberAccepted);
        EXPECT_FALSE(RndNumbers->isVisible());
        EXPECT_FALSE(user_.RanOut());
    }
}

TEST_F(RandomNumbersSelectTest, EscDoesNothingAndEnterPressesOk)
{
    WriteFile("rndnum.txt", "0,5\r\n");
    RndNumbers->show();
    Focus(RndNumbers->RndNum);
    QTest::keyClick(RndNumbers->RndNum, Qt::Key_Escape);
    EXPECT_TRUE(RndNumbers->isVisible());
    EXPECT_FALSE(ManualInputClosed);
    EXPECT_FALSE(NumberAccepted);

    Type("");
    QTest::keyClick(RndNumbers->RndNum, Qt::Key_Return);
    EXPECT_TRUE(NumberAccepted);
    EXPECT_EQ(RndNumbers->RndNum->text(), "1");
    EXPECT_TRUE(RndNumbers->isVisible());

    NumberAccepted = false;
    Focus(RndNumbers->RndNumList);
    QTest::keyClick(RndNumbers->RndNumList, Qt::Key_Enter);
    EXPECT_TRUE(NumberAccepted);
}

TEST_F(RandomNumbersSelectTest, FieldTextLastsFromRunToRun)
{
    WriteFile("rndnum.txt", "0,5\r\n0,25\r\n");
    user_.Then([] { PressLine(1); });
    user_.Then([] { PressOk(); });
    ASSERT_TRUE(source_.Draw(true));
    RndNumbers->hide();
    user_.Then([] { PressOk(); });
    const std::optional<double> number = source_.Draw(true);
    EXPECT_EQ(SelectedRow(), -1);
    EXPECT_EQ(RndNumbers->RndNum->text(), "0,25");
    ASSERT_TRUE(number.has_value());
    EXPECT_EQ(*number, 0.25);
}

// ---------------------------------------------------------------------------------------------
// Whole runs by hand

void TypeAndOk(const QString& text)
{
    Type(text);
    PressOk();
}

void PickAndOk(int row)
{
    PressLine(row);
    PressOk();
}

// The same numbers handed over without a dialog: the table a run must give for them.
class ScriptedSource : public NumberSource {
public:
    explicit ScriptedSource(std::vector<std::string> texts) : texts_(texts.begin(), texts.end()) {}
    void BeginRun() override {}
    GivenNumber Draw(bool) override
    {
        if (texts_.empty())
            return std::nullopt;
        const std::string text = texts_.front();
        texts_.pop_front();
        return StrToFloat(text, ',');
    }

private:
    std::deque<std::string> texts_;
};

using Rows = std::vector<std::vector<std::string>>;

std::string CellString(const RunRecords& table, int column, int row)
{
    CellBuffer buffer;
    return std::string(table.Cell(column, row, buffer));
}

Rows TableRows(const RunRecords& table)
{
    Rows rows;
    for (int row = 0; row < table.RowCount(); ++row) {
        std::vector<std::string> cells;
        for (int column = 0; column < table.ColumnCount(); ++column)
            cells.emplace_back(CellString(table, column, row));
        rows.push_back(cells);
    }
    return rows;
}

// The rows of a run that is handed the same texts without a dialog.
Rows RowsWithoutDialog(const RunParameters& parameters, const std::vector<std::string>& texts)
{
    RunRecords table;
    ScriptedSource scripted(texts);
    DialogHidingFrame frame(false);
    Generator generator;
    RecordingReports quiet;
    const char comma = ',';
    RunEnvironment environment;
    environment.records = &table;
    environment.frame = &frame;
    environment.generator = &generator;
    environment.manual = &scripted;
    environment.reports = &quiet;
    environment.decimalSeparator = &comma;
    RunModel(parameters, environment);
    return TableRows(table);
}

// The rows smo-cli gives for the same parameters and numbers: each line of its number file is
// the text of the field at one press of OK, the end of the file the closing of the dialog.
std::optional<Rows> CliRows(const RunParameters& parameters, const std::vector<std::string>& texts)
{
    // Run by hand outside ctest, the test program may not know where smo-cli is.
    if (qEnvironmentVariableIsEmpty("SMO_BIN_DIR"))
        return std::nullopt;
    const QString cli = qEnvironmentVariable("SMO_BIN_DIR") + "/smo-cli";
    if (!QFileInfo(cli).isExecutable()) {
        ADD_FAILURE() << "smo-cli is not built: " << cli.toStdString();
        return std::nullopt;
    }
    QTemporaryDir dir;
    QFile numbers(dir.filePath("numbers.txt"));
    if (!numbers.open(QIODevice::WriteOnly))
        return std::nullopt;
    for (const std::string& text : texts)
        numbers.write(QByteArray::fromStdString(text) + "\n");
    numbers.close();
    QStringList arguments = {
        "--channels",     QString::fromStdString(parameters.numberOfChannel),
        "--time",         QString::fromStdString(parameters.totalTimeOfService),
        "--arrival-rate", QString::fromStdString(parameters.lambdaOfComing),
        "--service-rate", QString::fromStdString(parameters.lambdaOfServicing),
        "--manual",       numbers.fileName(),
        "--separator",    ",",
        "--format",       "json"};
    if (parameters.ted)
        arguments << "--service-time"
                  << QString::fromStdString(parameters.timeOfServicingEachDemand);
    QProcess process;
    process.start(cli, arguments);
    if (!process.waitForFinished(30000)) {
        ADD_FAILURE() << "smo-cli did not finish";
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(process.readAllStandardOutput());
    Rows rows;
    for (const QJsonValue row : document.object().value("rows").toArray()) {
        std::vector<std::string> cells;
        for (const QJsonValue cell : row.toArray())
            cells.push_back(cell.toString().toStdString());
        rows.push_back(cells);
    }
    return rows;
}

struct RunCase {
    const char* name;
    bool fixedService;
    QByteArray file;
    // What the user does at each wait, and the texts handed over (for the other sources).
    std::vector<std::function<void()>> gestures;
    std::vector<std::string> texts;
    RunEnd end;
    int served;
    int refused;
    std::vector<QString> reports;
};

TEST_F(RandomNumbersSelectTest, RunByHandGivesTheTableOfTheSameNumbers)
{
    const QByteArray file = "0,5\r\n0,25\r\n0,0001\r\n";
    const std::vector<RunCase> cases = {
        {"random service, picks and typed numbers",
         false,
         file,
         {[] { PickAndOk(0); }, [] { TypeAndOk("0,9"); }, [] { PickAndOk(1); },
          [] { TypeAndOk("0,3"); }, [] { PressOk(); }, [] { PickAndOk(2); }, [] { PickAndOk(0); }},
         {"0,5", "0,9", "0,25", "0,3", "0,3", "0,0001", "0,5"},
         RunEnd::Stop,
         2,
         1,
         {}},
        {"fixed service, picks and typed numbers",
         true,
         file,
         {[] { PickAndOk(0); }, [] { TypeAndOk("0,1"); }, [] { PickAndOk(2); }},
         {"0,5", "0,1", "0,0001"},
         RunEnd::Stop,
         2,
         1,
         {}},
        {"fixed service, two requests refused",
         true,
         file,
         {[] { TypeAndOk("0,8"); }, [] { TypeAndOk("0,95"); }, [] { PickAndOk(2); }},
         {"0,8", "0,95", "0,0001"},
         RunEnd::Stop,
         1,
         2,
         {}},
        {"zero and a negative number are reported and the run goes on",
         false,
         file,
         {[] { TypeAndOk("0"); }, [] { PickAndOk(0); }, [] { TypeAndOk("-0,5"); },
          [] { PickAndOk(2); }, [] { PickAndOk(0); }},
         {"0", "0,5", "-0,5", "0,0001", "0,5"},
         RunEnd::Stop,
         1,
         1,
         {"log: SING error", "log: DOMAIN error"}},
        {"closed at the first wait",
         false,
         file,
         {[] { CloseBox(); }},
         {},
         RunEnd::Abandoned,
         0,
         0,
         {}},
        {"closed at a later wait",
         false,
         file,
         {[] { PickAndOk(0); }, [] { PickAndOk(0); }, [] { PickAndOk(0); }, [] { CloseBox(); }},
         {"0,5", "0,5", "0,5"},
         RunEnd::Abandoned,
         2,
         0,
         {}},
    };
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.shown.clear();
        RndNumbers->hide();
        WriteFile("rndnum.txt", c.file);
        for (const auto& gesture : c.gestures)
            user_.Then(gesture);
        const RunParameters parameters = ByHand(c.fixedService);
        frame_.finished = 0;
        const RunOutcome outcome = Run(parameters, source_);
        EXPECT_FALSE(user_.RanOut());
        EXPECT_TRUE(user_.Done());
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(outcome.served, c.served);
        EXPECT_EQ(outcome.refused, c.refused);
        EXPECT_EQ(frame_.finished, 1);
        EXPECT_FALSE(RndNumbers->isVisible());
        EXPECT_EQ(BoxTexts(), c.reports);
        for (const ShownBox& box : boxes_.shown) {
            EXPECT_EQ(box.icon, BoxIcon::Error);
            EXPECT_EQ(box.caption, program);
        }
        const Rows byHand = TableRows(table_);
        EXPECT_EQ(byHand, RowsWithoutDialog(parameters, c.texts));

        if (const std::optional<Rows> cli = CliRows(parameters, c.texts)) {
            EXPECT_EQ(byHand, *cli);
        }
    }
}

TEST_F(RandomNumbersSelectTest, DialogIsShownBeforeEveryArrivalNumberOnly)
{
    WriteFile("rndnum.txt", "0,5\r\n0,0001\r\n");
    struct Case {
        const char* name;
        bool fixedService;
        std::vector<std::function<void()>> gestures;
        std::vector<bool> asked;
    };
    const std::vector<Case> cases = {
        // Service of request 1; arrival and service of request 2; arrival and service of the
        // stop row.
        {"random service",
         false,
         {[] { PickAndOk(0); }, [] { PickAndOk(0); }, [] { PickAndOk(0); }, [] { PickAndOk(1); },
          [] { PickAndOk(0); }},
         {true, true, false, true, false}},
        {"fixed service", true, {[] { PickAndOk(0); }, [] { PickAndOk(1); }}, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& gesture : c.gestures)
            user_.Then(gesture);
        WatchedSource source(source_);
        const RunOutcome outcome = Run(ByHand(c.fixedService), source);
        EXPECT_EQ(outcome.end, RunEnd::Stop);
        EXPECT_EQ(source.asked, c.asked);
        // Hidden before the first wait of the run only.
        std::vector<bool> visible(c.asked.size(), true);
        visible[0] = false;
        EXPECT_EQ(source.wasVisible, visible);
        EXPECT_FALSE(RndNumbers->isVisible());
    }
}

TEST_F(RandomNumbersSelectTest, ConfirmingAndClosingBeforeTheWaitLooks)
{
    WriteFile("rndnum.txt", "0,5\r\n");
    // Fixed service: request 2's arrival number is the only one; 0,0001 makes it the stop row,
    // so the run ends normally though the dialog was closed.
    user_.Then([] {
        TypeAndOk("0,0001");
        CloseBox();
    });
    RunOutcome outcome = Run(ByHand(true), source_);
    EXPECT_EQ(outcome.end, RunEnd::Stop);
    EXPECT_EQ(outcome.served, 1);
    EXPECT_EQ(table_.RowCount(), 2);
    EXPECT_EQ(CellString(table_, 1, 1), "0,0001");

    // With 0,5 the run needs another number and is abandoned at that wait.
    user_.Then([] {
        TypeAndOk("0,5");
        CloseBox();
    });
    outcome = Run(ByHand(true), source_);
    EXPECT_EQ(outcome.end, RunEnd::Abandoned);
    EXPECT_EQ(outcome.served, 1);
    EXPECT_EQ(outcome.refused, 1);
    EXPECT_EQ(table_.RowCount(), 2);
    EXPECT_FALSE(user_.RanOut());
}

TEST_F(RandomNumbersSelectTest, ClosedRunIsFollowedByAnOrdinaryOne)
{
    WriteFile("rndnum.txt", "0,5\r\n0,0001\r\n");
    user_.Then([] { CloseBox(); });
    RunOutcome outcome = Run(ByHand(false), source_);
    EXPECT_EQ(outcome.end, RunEnd::Abandoned);
    EXPECT_EQ(outcome.served, 0);
    EXPECT_EQ(outcome.refused, 0);
    ASSERT_EQ(table_.RowCount(), 1);
    EXPECT_EQ(CellString(table_, 0, 0), "1");
    EXPECT_EQ(CellString(table_, 4, 0), "0");
    EXPECT_EQ(CellString(table_, 5, 0), "");
    EXPECT_TRUE(ManualInputClosed);

    // The next run clears the closed signal, shows the dialog again and waits for its numbers.
    WriteFile("rndnum.txt", "0,5\r\n0,0001\r\n0,2\r\n");
    user_.Then([] { PickAndOk(0); });
    user_.Then([] { PickAndOk(1); });
    user_.Then([] { PickAndOk(2); });
    outcome = Run(ByHand(false), source_);
    EXPECT_EQ(outcome.end, RunEnd::Stop);
    EXPECT_EQ(outcome.served, 1);
    EXPECT_EQ(ListLines(), QStringList({"0,5", "0,0001", "0,2"}));
    EXPECT_FALSE(user_.RanOut());
}

TEST_F(RandomNumbersSelectTest, NumberThatDoesNotConvertEndsTheRunWithItsError)
{
    WriteFile("rndnum.txt", "0,5\r\nx\r\n");
    user_.Then([] { PickAndOk(1); });
    frame_.finished = 0;
    // The results window's guard shows what escapes the run.
    Guard([this] { Run(ByHand(true), source_); });
    EXPECT_EQ(BoxTexts(), std::vector<QString>({"'x' is not a valid floating point value."}));
    EXPECT_EQ(boxes_.shown[0].icon, BoxIcon::Stop);
    EXPECT_EQ(frame_.finished, 0);
    EXPECT_TRUE(RndNumbers->isVisible());
    EXPECT_FALSE(NumberAccepted);
    EXPECT_FALSE(ManualInputClosed);

    // OK pressed while no run waits raises a signal that the next run forgets: it waits for a
    // number of its own, and its first show finds the dialog visible and reloads nothing.
    PressOk();
    EXPECT_TRUE(NumberAccepted);
    WriteFile("rndnum.txt", "0,0001\r\n");
    user_.Then([] {
        EXPECT_EQ(ListLines(), QStringList({"0,5", "x"}));
        TypeAndOk("0,0001");
    });
    const RunOutcome outcome = Run(ByHand(true), source_);
    EXPECT_EQ(outcome.end, RunEnd::Stop);
    EXPECT_EQ(CellString(table_, 1, 1), "0,0001");
    EXPECT_FALSE(user_.RanOut());
}

// ---------------------------------------------------------------------------------------------
// Runs in the results window, which is modal while they wait

class InResultsWindowTest : public RandomNumbersSelectTest {
protected:
    void SetUp() override
    {
        RandomNumbersSelectTest::SetUp();
        previousForm_ = CountingForm;
        form_ = std::make_unique<TCountingForm>();
        CountingForm = form_.get();
    }
    void TearDown() override
    {
        CountingForm = previousForm_;
        form_.reset();
        RandomNumbersSelectTest::TearDown();
    }

    void Use(const RunParameters& parameters)
    {
        form_->SetRunSources(
            {[parameters] { return parameters; }, &source_, [] { return std::int64_t{0}; }});
    }

    // The results window's close box, pressed while the run waits: it closes once the run ends.
    static void CloseResultsWindow() { CountingForm->windowHandle()->close(); }

    std::unique_ptr<TCountingForm> form_;

private:
    TCountingForm* previousForm_ = nullptr;
};

TEST_F(InResultsWindowTest, RunTakesTheNumbersGivenInTheDialog)
{
    WriteFile("rndnum.txt", "0,5\r\n0,25\r\n0,0001\r\n");
    const RunParameters parameters = ByHand(false);
    Use(parameters);
    bool modalWhileWaiting = false;
    user_.Then([&] {
        modalWhileWaiting = QApplication::activeModalWidget() == CountingForm;
        PickAndOk(0);
    });
    user_.Then([] { TypeAndOk("0,9"); });
    user_.Then([] { CloseResultsWindow(); });
    for (const auto& gesture : std::vector<std::function<void()>>{
             [] { PickAndOk(1); }, [] { TypeAndOk("0,3"); }, [] { PressOk(); },
             [] { PickAndOk(2); }, [] { PickAndOk(0); }})
        user_.Then(gesture);

    const int result = form_->exec();
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(modalWhileWaiting);
    EXPECT_FALSE(user_.RanOut());
    EXPECT_TRUE(user_.Done());
    EXPECT_FALSE(form_->isVisible());
    EXPECT_FALSE(RndNumbers->isVisible());
    EXPECT_EQ(form_->DD->text(), "2");
    EXPECT_EQ(form_->DF->text(), "1");
    EXPECT_TRUE(boxes_.shown.empty());

    const std::vector<std::string> texts = {"0,5", "0,9", "0,25", "0,3", "0,3", "0,0001", "0,5"};
    EXPECT_EQ(TableRows(form_->Table()), RowsWithoutDialog(parameters, texts));
    if (const std::optional<Rows> cli = CliRows(parameters, texts)) {
        EXPECT_EQ(TableRows(form_->Table()), *cli);
    }
}

TEST_F(InResultsWindowTest, DialogLeftOpenByAFailedRunAnswersAtTheNextShowing)
{
    WriteFile("rndnum.txt", "0,5\r\nabc\r\n0,0001\r\n");
    Use(ByHand(true));
    user_.Then([] {
        PickAndOk(1);
        // Read once the error box is closed: the user closes the results window.
        QTimer::singleShot(0, CountingForm, [] { CloseResultsWindow(); });
    });
    form_->exec();
    EXPECT_EQ(BoxTexts(), std::vector<QString>({"'abc' is not a valid floating point value."}));
    EXPECT_FALSE(form_->isVisible());
    EXPECT_TRUE(RndNumbers->isVisible());

    // The next showing finds the dialog open; its presses must still reach it.
    user_.Then([] { PickAndOk(0); });
    user_.Then([] {
        PickAndOk(2);
        QTimer::singleShot(0, CountingForm, [] { CloseResultsWindow(); });
    });
    form_->exec();
    EXPECT_FALSE(user_.RanOut());
    EXPECT_EQ(form_->DD->text(), "1");
    EXPECT_EQ(form_->DF->text(), "1");
    EXPECT_EQ(BoxTexts().size(), 1u);
}

TEST_F(InResultsWindowTest, LogarithmBoxesComeUpAndTheDialogAnswersAfterThem)
{
    // The program's own boxes this time, closed by the user with their OK button.
    SetPresenter(nullptr);
    WriteFile("rndnum.txt", "0\r\n-0,5\r\n0,5\r\n0,0001\r\n");
    Use(ByHand(false));
    std::vector<ShownBox> seen;
    const auto closeBox = [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.push_back({box->icon() == QMessageBox::Critical ? BoxIcon::Error : BoxIcon::None,
                        box->windowTitle(), box->text()});
        Click(box->button(QMessageBox::Ok));
    };
    user_.Then([] { PickAndOk(0); });  // the service number of request 1: 0
    user_.Then(closeBox);
    user_.Then([] { PickAndOk(2); });  // request 2 arrives at 0,6931, refused
    user_.Then([] { PickAndOk(1); });  // its service number: -0,5
    user_.Then(closeBox);
    user_.Then([] { PickAndOk(3); });  // request 3: the stop row
    user_.Then([] {
        PickAndOk(2);
        QTimer::singleShot(0, CountingForm, [] { CloseResultsWindow(); });
    });
    form_->exec();
    SetPresenter(&boxes_);

    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "log: SING error");
    EXPECT_EQ(seen[1].text, "log: DOMAIN error");
    for (const ShownBox& box : seen) {
        EXPECT_EQ(box.icon, BoxIcon::Error);
        EXPECT_EQ(box.caption, program);
    }
    EXPECT_FALSE(user_.RanOut());
    EXPECT_EQ(form_->DD->text(), "1");
    EXPECT_EQ(form_->DF->text(), "1");
    EXPECT_EQ(QString::fromStdString(std::string(CellString(form_->Table(), 8, 0))), "INF");
    EXPECT_EQ(QString::fromStdString(std::string(CellString(form_->Table(), 7, 1))), "NAN");
}

}  // namespace
