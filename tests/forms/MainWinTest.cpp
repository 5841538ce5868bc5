// The parameters window: the rate captions from "Lambda.txt", its look at start, the switch of
// the service-time fields, the keyboard order, the start button's checks, and the end of the
// program by "&Выход" or the close box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QtTest/QTest>

#include "../platform/QtPrinters.h"
#include "Errors.h"
#include "NumberText.h"
#include "ParameterCheck.h"
#include "StartedProgram.h"

namespace {

const QString kArrivalCaption = QStringLiteral("Интенсивность входящего потока");
const QString kServiceCaption = QStringLiteral("Интенсивность обслуживания");

// ---------------------------------------------------------------------------------------------
// The rate captions

struct CaptionCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold
    // letters, digits or underscores only.
    const char* name;
    std::optional<std::string> file;  // the bytes of "Lambda.txt"; nothing: no such file
    const char* label4;
    const char* label3;
    const char* box;  // the error box's text, or nullptr for none
};

// GoogleTest finds this by the argument's type and prints the case by name; without it a failure
// would dump the struct's raw bytes.
void PrintTo(const CaptionCase& c, std::ostream* out) { *out << c.name; }

// CR, LF and CR LF each end a line, so "λ\rμ\r\nthird" gives λ, μ and a third line that is not
// used. LF CR counts as two ends, which leaves the second line empty. The captions are set one
// after the other: with one line Label4 is set, then index 1 fails and Label3 keeps its "1"; with
// an empty file index 0 fails at once and both keep "1". The NUL case passes the length 13, since
// a plain literal would be cut at the NUL before it reached the file.
const CaptionCase kCaptionCases[] = {
    {"Cp1251TwoLines", InstalledLambdaFile(), "Интенсивность входящего потока",
     "Интенсивность обслуживания", nullptr},
    {"Utf8TwoLines", std::string("Интенсивность входящего потока\nИнтенсивность обслуживания"),
     "Интенсивность входящего потока", "Интенсивность обслуживания", nullptr},
    {"ThirdLineIgnored", std::string("λ\rμ\r\nthird\n"), "λ", "μ", nullptr},
    {"BlanksKept", std::string("  a b  \n\tc "), "  a b  ", "\tc ", nullptr},
    {"FirstLineEmpty", std::string("\nsecond\n"), "", "second", nullptr},
    {"MarkupShownAsItIs", std::string("<b>λ</b>\n&amp;μ"), "<b>λ</b>", "&amp;μ", nullptr},
    {"LfCrMakesAnEmptySecondLine", std::string("first\n\rthird"), "first", "", nullptr},
    {"OneLine", std::string("only\r\n"), "only", "1", "List index out of bounds (1)"},
    {"EmptyFile", std::string(), "1", "1", "List index out of bounds (0)"},
    {"NulEndsTheText", std::string("first\0second\n", 13), "first", "1",
     "List index out of bounds (1)"},
    {"Missing", std::nullopt, "1", "1", "Cannot open file Lambda.txt."},
};

class RateCaptions : public StartedProgram, public ::testing::WithParamInterface<CaptionCase> {};

// Checks the two captions and then the box, if the case expects one. Label4 takes the first line
// of the file and Label3 the second.
TEST_P(RateCaptions, ComeFromLambdaTxt)
{
    const CaptionCase& c = GetParam();
    Start(c.file);
    EXPECT_EQ(MainForm->Label4->text(), QString::fromUtf8(c.label4));
    EXPECT_EQ(MainForm->Label3->text(), QString::fromUtf8(c.label3));
    // text() returns the raw string whatever the format, so the markup case would pass without
    // these two checks even if the label drew "<b>λ</b>" as a bold λ.
    EXPECT_EQ(MainForm->Label4->textFormat(), Qt::PlainText);
    EXPECT_EQ(MainForm->Label3->textFormat(), Qt::PlainText);
    if (c.box == nullptr) {
        EXPECT_TRUE(boxes.shown.empty());
        // Leaves here because the checks below index the first box, which a case without an error
        // does not have.
        return;
    }
    // One error box, during creation: before the window is shown, already with the title.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Stop);
    EXPECT_EQ(boxes.shown[0].caption, QString::fromUtf8(kProgramTitle));
    EXPECT_EQ(boxes.shown[0].text, QString::fromUtf8(c.box));
    // The visibility was recorded at the moment the box came up; asking the window now would not
    // tell what the user saw then.
    EXPECT_FALSE(boxes.mainVisible[0]);
    // The window is created and works all the same.
    EXPECT_EQ(Application->MainWindow(), MainForm);
    // The about window exists too, so the error did not cut short the creation of the forms.
    ASSERT_NE(AboutWin, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, RateCaptions, ::testing::ValuesIn(kCaptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Labels size themselves to their text and stay clear of the field beside them.
TEST_F(StartedProgram, RateCaptionsSizeThemselvesBesideTheirFields)
{
    // Both captions are measured against LambdaOfComing, which serves for Label3 as well: the two
    // rate fields start at the same x, 240. With the labels at x = 64 a caption may be at most 177
    // pixels wide, since right() is the last column inside the rectangle (64 + 177 - 1 = 240).
    Start();
    for (QLabel* label : {MainForm->Label4, MainForm->Label3}) {
        EXPECT_EQ(label->size(), label->sizeHint());
        EXPECT_LE(label->geometry().right(), MainForm->LambdaOfComing->geometry().left())
            << label->text().toStdString();
    }
    EXPECT_EQ(MainForm->Label4->pos(), QPoint(64, 24));
    EXPECT_EQ(MainForm->Label3->pos(), QPoint(64, 84));
}

// ---------------------------------------------------------------------------------------------
// The window at start

TEST_F(StartedProgram, OnlyTheParametersWindowShowsWhenTheLoopStarts)
{
    // Start creates the forms but does not run the loop. The zero timer fires once Run is
    // processing events, so the visibility is checked from inside the loop; closing the window
    // there is what lets Run return.
    Start();
    EXPECT_EQ(Application->MainWindow(), MainForm);
    QTimer::singleShot(0, [] {
        EXPECT_TRUE(MainForm->isVisible());
        EXPECT_FALSE(CountingForm->isVisible());
        EXPECT_FALSE(RndNumbers->isVisible());
        EXPECT_FALSE(AboutWin->isVisible());
        MainForm->close();
    });
    EXPECT_EQ(Application->Run(), 0);
}

// The fields are read in two ways: Text() gives an unfilled mask position as a blank,
// displayText() as an underscore. The mask "9,99" has four positions, so the default is "0,5 "
// with its blank, and code that compares or parses the text must expect that blank.
TEST_F(StartedProgram, FieldsHoldTheirDefaults)
{
    Start();
    EXPECT_EQ(MainForm->NumberOfChannel->text(), "1");
    EXPECT_EQ(MainForm->TotalTimeOfService->text(), "30");
    for (TMaskEdit* field : {MainForm->LambdaOfComing, MainForm->TimeOfServicingEachDemand,
                             MainForm->LambdaOfServicing}) {
        EXPECT_EQ(field->Text(), "0,5 ");
        EXPECT_EQ(field->displayText(), "0,5_");
        EXPECT_EQ(field->EditMask(), "9,99");
        EXPECT_TRUE(field->HasBorder());
    }
    // The fixed time starts disabled because TED is unticked, yet the loop above finds it with a
    // border. Only unticking TED later takes the border away.
    EXPECT_FALSE(MainForm->TimeOfServicingEachDemand->isEnabled());
    EXPECT_TRUE(MainForm->LambdaOfComing->isEnabled());
    EXPECT_TRUE(MainForm->LambdaOfServicing->isEnabled());
    EXPECT_FALSE(MainForm->TED->isChecked());
    EXPECT_FALSE(MainForm->ManualRndNumbes->isChecked());
    // These ranges bind the arrows, not the typing: the field itself accepts larger numbers.
    EXPECT_EQ(MainForm->UpDown1->Min(), 1);
    EXPECT_EQ(MainForm->UpDown1->Max(), 20);
    EXPECT_EQ(MainForm->UpDown1->Position(), 1);
    EXPECT_EQ(MainForm->UpDown2->Min(), 1);
    EXPECT_EQ(MainForm->UpDown2->Max(), 100);
    EXPECT_EQ(MainForm->UpDown2->Position(), 30);
    EXPECT_FALSE(MainForm->UpDown1->Wrap());
    EXPECT_EQ(MainForm->UpDown1->Associate(), MainForm->NumberOfChannel);
    EXPECT_EQ(MainForm->UpDown2->Associate(), MainForm->TotalTimeOfService);

    // ReadParameters hands on the texts as they stand, with the trailing blank and with the value
    // of the disabled field; nothing is trimmed or converted at this stage.
    const RunParameters read = MainForm->ReadParameters();
    EXPECT_EQ(read.numberOfChannel, "1");
    EXPECT_EQ(read.totalTimeOfService, "30");
    EXPECT_EQ(read.lambdaOfComing, "0,5 ");
    EXPECT_EQ(read.timeOfServicingEachDemand, "0,5 ");
    EXPECT_EQ(read.lambdaOfServicing, "0,5 ");
    EXPECT_FALSE(read.ted);
    EXPECT_FALSE(read.manualRndNumbers);
}

TEST_F(StartedProgram, WindowFrameCaptionAndMenu)
{
    Start();
    EXPECT_EQ(MainForm->windowTitle(), "Моделирование многоканальной СМО с отказами");
    EXPECT_EQ(MainForm->centralWidget()->size(), QSize(402, 319));
    // Equal minimum and maximum sizes are what keeps the user from resizing the window; the
    // controls stand at fixed places and would not follow.
    EXPECT_EQ(MainForm->minimumSize(), MainForm->maximumSize());
    EXPECT_EQ(MainForm->pos(), QPoint(223, 109));
    const Qt::WindowFlags flags = MainForm->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

    EXPECT_EQ(MainForm->N1->title(), "&Файл");
    EXPECT_EQ(MainForm->N2->title(), "&Помощь");
    EXPECT_EQ(MainForm->N3->text(), "&Выход");
    EXPECT_EQ(MainForm->N4->text(), "&О программе");
    EXPECT_EQ(MainForm->N5->text(), "&Начальное значение...");
    // QList comparison takes the order into account, so these checks also fix the order of the
    // items in each menu.
    EXPECT_EQ(MainForm->N1->actions(), (QList<QAction*>{MainForm->N5, MainForm->N3}));
    EXPECT_EQ(MainForm->HelpItem->text(), "&Справка");
    EXPECT_EQ(MainForm->N2->actions(), (QList<QAction*>{MainForm->HelpItem, MainForm->N4}));
    EXPECT_EQ(MainForm->HelpItem->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(MainForm->N3->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(MainForm->MainMenu1->actions(),
              (QList<QAction*>{MainForm->N1->menuAction(), MainForm->AnalysisMenu->menuAction(),
                               MainForm->N2->menuAction()}));
    // Neither default nor auto-default: otherwise Return in an edit field could start a run.
    EXPECT_FALSE(MainForm->BitBtn1->isDefault());
    EXPECT_FALSE(MainForm->BitBtn1->autoDefault());
    EXPECT_EQ(MainForm->BitBtn1->iconSize(), QSize(16, 16));
}

// Geometry is relative to the parent, so the parent is checked along with it: the same rectangle
// in another group box would be another place on the window. Each pair of arrows touches its
// field, as 168 + 113 = 281 shows.
TEST_F(StartedProgram, ControlsStandWhereTheLayoutPutsThem)
{
    Start();
    struct Place {
        QWidget* control;
        QWidget* parent;
        QRect geometry;
        const char* caption;  // nullptr where the control has none
    };
    const Place places[] = {
        {MainForm->GroupBox1, MainForm->centralWidget(), {8, 8, 313, 81}, "Обязательные данные"},
        {MainForm->NumberOfChannel, MainForm->GroupBox1, {168, 16, 113, 21}, nullptr},
        {MainForm->UpDown1, MainForm->GroupBox1, {281, 16, 20, 21}, nullptr},
        {MainForm->TotalTimeOfService, MainForm->GroupBox1, {168, 48, 113, 21}, nullptr},
        {MainForm->UpDown2, MainForm->GroupBox1, {281, 48, 20, 21}, nullptr},
        {MainForm->GroupBox2,
         MainForm->centralWidget(),
         {8, 96, 385, 113},
         "Характеристики обслуживания"},
        {MainForm->LambdaOfComing, MainForm->GroupBox2, {240, 16, 121, 21}, nullptr},
        {MainForm->TED, MainForm->GroupBox2, {15, 52, 217, 17}, "Время обслуживания каждой заявки"},
        {MainForm->TimeOfServicingEachDemand, MainForm->GroupBox2, {240, 48, 121, 21}, nullptr},
        {MainForm->LambdaOfServicing, MainForm->GroupBox2, {240, 80, 121, 21}, nullptr},
        {MainForm->GroupBox3, MainForm->centralWidget(), {8, 216, 385, 57}, "Дополнительно"},
        {MainForm->ManualRndNumbes,
         MainForm->GroupBox3,
         {16, 24, 225, 17},
         "Ввод случайных чисел вручную"},
        {MainForm->BitBtn1, MainForm->centralWidget(), {256, 288, 123, 25}, "Моделирование"},
    };
    for (const Place& place : places) {
        // The object name serves as the label of a failure, since all the controls go through the
        // same two checks.
        const std::string name = place.control->objectName().toStdString();
        EXPECT_EQ(place.control->parentWidget(), place.parent) << name;
        EXPECT_EQ(place.control->geometry(), place.geometry) << name;
    }
    EXPECT_EQ(MainForm->GroupBox1->title(), "Обязательные данные");
    EXPECT_EQ(MainForm->GroupBox2->title(), "Характеристики обслуживания");
    EXPECT_EQ(MainForm->GroupBox3->title(), "Дополнительно");
    EXPECT_EQ(MainForm->TED->text(), "Время обслуживания каждой заявки");
    EXPECT_EQ(MainForm->ManualRndNumbes->text(), "Ввод случайных чисел вручную");
    EXPECT_EQ(MainForm->BitBtn1->text(), "Моделирование");
    EXPECT_EQ(MainForm->Label1->text(), "Количество каналов");
    EXPECT_EQ(MainForm->Label2->text(), "Общее время обслуживания");
    EXPECT_EQ(MainForm->Label1->pos(), QPoint(8, 22));
    EXPECT_EQ(MainForm->Label2->pos(), QPoint(8, 52));
}

// Each window keeps its place where it fits the screen, and is moved into it where it does
// not: the offscreen screen (800 pixels wide) is narrower than the results window's place.
TEST_F(StartedProgram, WindowsStayOnTheScreen)
{
    Start();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The results window would by its layout reach to about 319 + 641 = 960. On a screen that wide
    // it would not need to move and the checks below would prove nothing, so the test stops here
    // instead.
    ASSERT_LT(area.right(), 319 + 641) << "a screen too large to show the move";
    ShowMain();
    EXPECT_EQ(MainForm->pos(), QPoint(223, 109));
    EXPECT_TRUE(area.contains(MainForm->frameGeometry()));

    QRect results;
    QPoint resultsClient;
    // The gesture is set up before the click, because the click opens a modal window and does not
    // return until that window is closed. The geometry has to be taken while it is open.
    WhenModal([&](QWidget* modal) {
        results = modal->frameGeometry();
        resultsClient = modal->geometry().topLeft();
    });
    MainForm->BitBtn1->click();
    EXPECT_TRUE(area.contains(results)) << results.left() << ',' << results.top() << ' '
                                        << results.width() << 'x' << results.height();
    // The window is moved left just far enough: its last column falls on the last column of the
    // screen.
    EXPECT_EQ(results.right(), area.right());
    EXPECT_EQ(results.top(), 110) << resultsClient.y();  // it fits from top to bottom

    QPoint about;
    // The same order again: the gesture first, then the menu item that opens the modal window.
    WhenModal([&](QWidget* modal) { about = modal->pos(); });
    MainForm->N4->trigger();
    EXPECT_EQ(about, QPoint(352, 214));
    RndNumbers->show();
    // RndNumbers is shown without a modal loop here, so its position can be read directly.
    EXPECT_EQ(RndNumbers->pos(), QPoint(217, 110));
    RndNumbers->hide();
}

// Every caption fits its control in the fonts of this system.
TEST_F(StartedProgram, CaptionsFitTheirControls)
{
    Start();
    // A check box's size hint counts the tick mark and the spacing as well as the text, so it is
    // compared with the full width.
    for (QCheckBox* box : {MainForm->TED, MainForm->ManualRndNumbes})
        EXPECT_LE(box->sizeHint().width(), box->width()) << box->text().toStdString();
    // The title is measured by its text alone; the 16 pixels allow for the frame on both sides of
    // it.
    for (QGroupBox* group : {MainForm->GroupBox1, MainForm->GroupBox2, MainForm->GroupBox3})
        EXPECT_LE(group->fontMetrics().horizontalAdvance(group->title()) + 16, group->width());
    EXPECT_LE(MainForm->BitBtn1->sizeHint().width(), MainForm->BitBtn1->width());
    // One field serves for both labels, as NumberOfChannel and TotalTimeOfService start at the
    // same x, 168.
    for (QLabel* label : {MainForm->Label1, MainForm->Label2})
        EXPECT_LE(label->geometry().right(), MainForm->NumberOfChannel->geometry().left());
}

// ---------------------------------------------------------------------------------------------
// The service-time switch and the keyboard order

TEST_F(StartedProgram, TickingTedSwitchesTheServiceTimeFields)
{
    Start();
    ShowMain();
    TMaskEdit* fixed = MainForm->TimeOfServicingEachDemand;
    TMaskEdit* rate = MainForm->LambdaOfServicing;
    // The focus starts on a field that has no part in the switch, so finding it on the fixed time
    // afterwards proves that ticking moved it.
    MainForm->NumberOfChannel->setFocus();

    QTest::mouseClick(MainForm->TED, Qt::LeftButton);
    EXPECT_TRUE(MainForm->TED->isChecked());
    EXPECT_TRUE(fixed->isEnabled());
    EXPECT_TRUE(fixed->HasBorder());
    // Exactly one of the two service fields is enabled at a time, and the border goes with it: the
    // disabled one loses both.
    EXPECT_FALSE(rate->isEnabled());
    EXPECT_FALSE(rate->HasBorder());
    EXPECT_EQ(QApplication::focusWidget(), fixed);

    // Unticked by the space key: the focus stays on the check box.
    MainForm->TED->setFocus();
    QTest::keyClick(MainForm->TED, Qt::Key_Space);
    EXPECT_FALSE(MainForm->TED->isChecked());
    EXPECT_FALSE(fixed->isEnabled());
    EXPECT_FALSE(fixed->HasBorder());  // unlike its look at start
    EXPECT_TRUE(rate->isEnabled());
    EXPECT_TRUE(rate->HasBorder());
    // Ticking moves the focus to the fixed time, but unticking does not move it to the rate.
    EXPECT_EQ(QApplication::focusWidget(), MainForm->TED);

    // The texts are not touched.
    for (TMaskEdit* field : {MainForm->LambdaOfComing, fixed, rate})
        EXPECT_EQ(field->Text(), "0,5 ");
}

// The focus that the program moves selects the field's text, so that typing replaces it.
TEST_F(StartedProgram, FirstShowingSelectsTheChannelCount)
{
    Start();
    ShowMain();
    // An assertion, because the key press below means something only if this field has the focus
    // after the first showing.
    ASSERT_EQ(QApplication::focusWidget(), MainForm->NumberOfChannel);
    EXPECT_EQ(MainForm->NumberOfChannel->selectedText(), "1");
    // The selected "1" is replaced by the 3. Were it merely under the caret, the result would be
    // "13" or "31".
    QTest::keyClick(MainForm->NumberOfChannel, Qt::Key_3);
    EXPECT_EQ(MainForm->NumberOfChannel->text(), "3");
}

// The whole mask is selected, four positions for "9,99", with the caret at 0 and not at the end,
// where a plain selectAll would leave it.
TEST_F(StartedProgram, TickingTedSelectsTheFixedTimeWithTheCaretOnItsFirstPosition)
{
    Start();
    ShowMain();
    TMaskEdit* fixed = MainForm->TimeOfServicingEachDemand;
    QTest::mouseClick(MainForm->TED, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), fixed);
    EXPECT_EQ(fixed->cursorPosition(), 0);
    EXPECT_EQ(fixed->selectionStart(), 0);
    EXPECT_EQ(fixed->selectionLength(), 4);
    // Three digits fill four positions: 1 goes to the first, the comma is part of the mask and is
    // stepped over, then 2 and 5 follow. A caret at the end would have lost them.
    QTest::keyClicks(fixed, "125");
    EXPECT_EQ(fixed->Text(), "1,25");
}

// Notes the focused control's name and then presses Tab, so the first name is the starting control
// and the last Tab's target is not recorded. Some control must already have the focus, as the
// widget is used without a null check; the callers show the window and set the focus first.
std::vector<std::string> TabWalk(int steps)
{
    std::vector<std::string> names;
    for (int i = 0; i < steps; ++i) {
        names.push_back(QApplication::focusWidget()->objectName().toStdString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return names;
}

TEST_F(StartedProgram, TabGoesThroughTheFieldsInOrderSkippingDisabledOnes)
{
    Start();
    ShowMain();
    MainForm->NumberOfChannel->setFocus();
    // Seven controls take the focus, so eight steps also show that the walk returns to the first.
    // The order is that of the list and not of the layout: TED comes before the arrival rate,
    // although it stands below it.
    EXPECT_EQ(TabWalk(8),
              (std::vector<std::string>{"NumberOfChannel", "TotalTimeOfService", "TED",
                                        "LambdaOfComing", "LambdaOfServicing", "ManualRndNumbes",
                                        "BitBtn1", "NumberOfChannel"}));
    // Ticking TED swaps which service field is enabled, and the walk swaps it in the same place.
    // The click also moves the focus to the fixed time, hence the return to the first field before
    // walking again.
    MainForm->TED->click();
    MainForm->NumberOfChannel->setFocus();
    EXPECT_EQ(TabWalk(8),
              (std::vector<std::string>{"NumberOfChannel", "TotalTimeOfService", "TED",
                                        "LambdaOfComing", "TimeOfServicingEachDemand",
                                        "ManualRndNumbes", "BitBtn1", "NumberOfChannel"}));
}

// The arrows start from the text in the field, not from a position kept apart: after setText("19")
// the first step gives 20 and the second is stopped by the maximum.
TEST_F(StartedProgram, SpinArrowsOfTheChannelCountStopAtTwenty)
{
    Start();
    MainForm->NumberOfChannel->setText("19");
    MainForm->UpDown1->Step(+1);
    MainForm->UpDown1->Step(+1);
    EXPECT_EQ(MainForm->NumberOfChannel->text(), "20");
    MainForm->TotalTimeOfService->setText("2");
    // The Down key in the field acts as the lower arrow: 2 becomes 1, and the second press stops
    // at the minimum of 1.
    QTest::keyClick(MainForm->TotalTimeOfService, Qt::Key_Down);
    QTest::keyClick(MainForm->TotalTimeOfService, Qt::Key_Down);
    EXPECT_EQ(MainForm->TotalTimeOfService->text(), "1");
    // Typing is not limited by the range.
    MainForm->NumberOfChannel->setText("");
    // The field was emptied first, so the typed digits are the whole text: 25, beyond the arrows'
    // maximum of 20.
    QTest::keyClicks(MainForm->NumberOfChannel, "25");
    EXPECT_EQ(MainForm->NumberOfChannel->text(), "25");
}

// A number typed beyond the arrows' range is stepped from, as far as the field takes it: up to
// 100 channels, and a whole time of any size.
TEST_F(StartedProgram, SpinArrowsStepFromATypedNumberWithinTheFieldsRange)
{
    Start();
    // The field's limit, not the arrows' range, stops the step upward: 40 goes to 41 although the
    // arrows end at 20, while 100 stays. For the time the limit is the largest 32-bit int, so
    // 2147483647 plus one must stay as it is and not wrap to a negative number. Downward, 21 and
    // 101 step by one into the arrows' range.
    const struct {
        QLineEdit* field;
        TUpDown* arrows;
        const char* typed;
        int direction;
        const char* after;
    } cases[] = {
        {MainForm->NumberOfChannel, MainForm->UpDown1, "40", +1, "41"},
        {MainForm->NumberOfChannel, MainForm->UpDown1, "100", +1, "100"},
        {MainForm->NumberOfChannel, MainForm->UpDown1, "21", -1, "20"},
        {MainForm->TotalTimeOfService, MainForm->UpDown2, "2000000", +1, "2000001"},
        {MainForm->TotalTimeOfService, MainForm->UpDown2, "2147483647", +1, "2147483647"},
        {MainForm->TotalTimeOfService, MainForm->UpDown2, "101", -1, "100"},
    };
    for (const auto& c : cases) {
        c.field->setText(c.typed);
        // Real clicks on the arrow buttons, so the path from the button to the field is covered as
        // well as the arithmetic.
        QTest::mouseClick(c.direction > 0 ? c.arrows->UpButton() : c.arrows->DownButton(),
                          Qt::LeftButton);
        EXPECT_EQ(c.field->text(), c.after) << c.typed << " " << c.direction;
    }
}

// The free-text fields take a text of any length, typed or pasted, and hand it on whole.
TEST_F(StartedProgram, FreeTextFieldsHaveNoLengthLimit)
{
    Start();
    ShowMain();
    // Longer than the 32767 characters to which a QLineEdit is limited by default, so a field left
    // at that default would cut the text.
    const QString longText(40000, u'7');
    for (QLineEdit* field : {MainForm->NumberOfChannel, MainForm->TotalTimeOfService}) {
        field->setText(longText);
        EXPECT_EQ(field->text().size(), longText.size()) << field->objectName().toStdString();
        field->setFocus();
        // Moves the caret to the end and drops any selection; with the text selected, the typed
        // "12" would replace all of it.
        field->end(false);
        QTest::keyClicks(field, "12");
        EXPECT_EQ(field->text().size(), longText.size() + 2) << field->objectName().toStdString();
    }
    const RunParameters read = MainForm->ReadParameters();
    // 40000 characters set and two typed, all of them handed on.
    EXPECT_EQ(read.numberOfChannel.size(), 40002u);
    EXPECT_EQ(read.totalTimeOfService.size(), 40002u);
}

// ---------------------------------------------------------------------------------------------
// The start button's checks

struct CheckCase {
    // The five texts are put into the fields as they are; the rates are given in the mask's form,
    // with blanks for unfilled positions.
    const char* name;
    const char* channels;
    const char* totalTime;
    const char* arrivalRate;
    const char* fixedTime;
    const char* serviceRate;
    const char* message;  // nullptr: the results window opens
};

void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

// The checks run in the order channels, total time, arrival rate, fixed time, service rate, and
// the first failure ends them. Cases with two bad texts show it: channels "0" with an empty
// arrival rate names NOC, and a time of "-3" with the same empty rate names TTOS. A leading zero
// or blank is refused, as "05" and " 5" show, and so is a blank between digits as in "0, 5", while
// the trailing blank of "0,5 " is accepted. The fixed time is checked even while TED is unticked
// and its field disabled.
const CheckCase kCheckCases[] = {
    {"ChannelZeroBeforeAnEmptyRate", "0", "30", " ,  ", "0,5 ", "0,5 ",
     "Попробуйте ввести число больше ноля NOC"},
    {"ChannelEmpty", "", "30", "0,5 ", "0,5 ", "0,5 ", "Попробуйте ввести число больше ноля NOC"},
    {"ChannelLeadingZero", "05", "30", "0,5 ", "0,5 ", "0,5 ",
     "Попробуйте ввести число больше ноля NOC"},
    {"TotalTimeBlankFirst", "1", " 5", "0,5 ", "0,5 ", "0,5 ",
     "Попробуйте ввести число больше ноля TTOS"},
    {"TotalTimeMinus", "1", "-3", " ,  ", "0,5 ", "0,5 ",
     "Попробуйте ввести число больше ноля TTOS"},
    {"ArrivalRateZero", "1", "30", "0,00", "0,5 ", "0,5 ",
     "Попробуйте ввести число больше ноля LOC"},
    {"ArrivalRateEmptyFirstPosition", "1", "30", " ,5 ", " ,  ", "0,5 ",
     "Попробуйте ввести число больше ноля LOC"},
    {"DisabledFixedTimeEmpty", "1", "30", "0,5 ", " ,  ", "0,5 ",
     "Попробуйте ввести число больше ноля TOSED"},
    {"ServiceRateBlankInside", "1", "30", "0,5 ", "0,5 ", "0, 5",
     "Попробуйте ввести число больше ноля LOS"},
    {"ChannelsBeyondTheRunsRoom", "101", "30", "0,5 ", "0,5 ", "0,5 ",
     "Попробуйте ввести число не больше 100 NOC"},
    {"Defaults", "1", "30", "0,5 ", "0,5 ", "0,5 ", nullptr},
    {"SmallestRates", "20", "100", "0,01", "0,01", "0,01", nullptr},
};

class StartChecks : public StartedProgram, public ::testing::WithParamInterface<CheckCase> {};

// Fills the fields, presses the button and expects either one message or the results window, never
// a change in what was entered.
TEST_P(StartChecks, FirstFailingCheckShowsItsMessageOnly)
{
    const CheckCase& c = GetParam();
    Start();
    ShowMain();
    MainForm->NumberOfChannel->setText(QString::fromUtf8(c.channels));
    MainForm->TotalTimeOfService->setText(QString::fromUtf8(c.totalTime));
    MainForm->LambdaOfComing->SetText(QString::fromUtf8(c.arrivalRate));
    MainForm->TimeOfServicingEachDemand->SetText(QString::fromUtf8(c.fixedTime));
    MainForm->LambdaOfServicing->SetText(QString::fromUtf8(c.serviceRate));
    // The focus is put on a field other than the one the case has wrong, or the button, so that a
    // handler that moved it would be noticed.
    MainForm->TotalTimeOfService->setFocus();
    const RunParameters before = MainForm->ReadParameters();

    bool resultsOpened = false;
    // The gesture is set up only where the results window should open; a refused start leaves no
    // modal window for it.
    if (c.message == nullptr)
        WhenModal([&](QWidget* modal) { resultsOpened = modal == CountingForm; });
    // Pressed without taking the focus, so that the handler's own focus changes show.
    MainForm->BitBtn1->click();

    if (c.message != nullptr) {
        ASSERT_EQ(boxes.shown.size(), 1u);
        // A check's message carries no icon, which tells it apart from the error boxes with their
        // stop sign.
        EXPECT_EQ(boxes.shown[0].icon, BoxIcon::None);
        EXPECT_EQ(boxes.shown[0].caption, QString::fromUtf8(kProgramTitle));
        EXPECT_EQ(boxes.shown[0].text, QString::fromUtf8(c.message));
        EXPECT_FALSE(CountingForm->isVisible());
        EXPECT_FALSE(resultsOpened);
        // Nothing changed, the focus did not move.
        EXPECT_EQ(QApplication::focusWidget(), MainForm->TotalTimeOfService);
    } else {
        EXPECT_TRUE(resultsOpened);
        // A run that starts may show boxes of its own. Those without an icon are the checks'
        // messages, and they must not appear here.
        for (const ShownBox& box : boxes.shown)
            EXPECT_NE(box.icon, BoxIcon::None) << box.text.toStdString();
    }
    // Read again after the run or the refusal: the texts must match the snapshot to the character,
    // blanks included.
    const RunParameters after = MainForm->ReadParameters();
    EXPECT_EQ(after.numberOfChannel, before.numberOfChannel);
    EXPECT_EQ(after.totalTimeOfService, before.totalTimeOfService);
    EXPECT_EQ(after.lambdaOfComing, before.lambdaOfComing);
    EXPECT_EQ(after.timeOfServicingEachDemand, before.timeOfServicingEachDemand);
    EXPECT_EQ(after.lambdaOfServicing, before.lambdaOfServicing);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartChecks, ::testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Return or the keypad's Enter on the focused start button presses it; in an edit they do
// nothing, since the start button is not the default button.
TEST_F(StartedProgram, EnterOnTheFocusedStartButtonPressesIt)
{
    Start();
    ShowMain();
    int openedFromEdit = 0;
    int opened = 0;
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // A real keypad Enter arrives with the keypad modifier, so the simulated one carries it
        // too.
        const Qt::KeyboardModifier keypad =
            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        MainForm->NumberOfChannel->setFocus();
        // Adds the result of the comparison, 0 or 1, so one counter covers both keys.
        WhenModal([&](QWidget* modal) { openedFromEdit += modal == CountingForm; });
        QTest::keyClick(MainForm->NumberOfChannel, key, keypad);
        // Lets the first gesture run out before the button is pressed. Left pending, it could meet
        // the results window opened below and count it for the edit field.
        QApplication::processEvents();  // the gesture finds no modal window
        MainForm->BitBtn1->setFocus();
        WhenModal([&](QWidget* modal) { opened += modal == CountingForm; });
        QTest::keyClick(MainForm->BitBtn1, key, keypad);
    }
    EXPECT_EQ(openedFromEdit, 0);
    // One opening for each of the two keys.
    EXPECT_EQ(opened, 2);
}

// ---------------------------------------------------------------------------------------------
// Another decimal separator

TEST_F(StartedProgram, RateFieldsCarryThePointUnderAPointLocale)
{
    // Set before Start, because the fields take their mask and default text from the separator in
    // force when they are created.
    UseRegionalSettings(kAmericanSettings);
    Start();
    EXPECT_EQ(MainForm->LambdaOfComing->Text(), "0.5 ");
    EXPECT_EQ(MainForm->LambdaOfServicing->EditMask(), "9.99");
    // The separator is passed in with the texts: "0.5 " passes the checks when the point is the
    // separator, and nullopt means that no check failed.
    EXPECT_EQ(CheckParameters(MainForm->ReadParameters(), Application->DecimalSeparator()),
              std::nullopt);

    // A change of the regional settings while the program runs: the digits stay.
    MainForm->LambdaOfComing->SetText("1.25");
    UseRegionalSettings(kRussianSettings);
    // The mask is rebuilt with the new separator and the digits are put back at their positions:
    // 1.25 becomes 1,25, and the blank of "0,5 " is kept.
    EXPECT_EQ(MainForm->LambdaOfComing->Text(), "1,25");
    EXPECT_EQ(MainForm->TimeOfServicingEachDemand->Text(), "0,5 ");
    EXPECT_EQ(MainForm->LambdaOfServicing->EditMask(), "9,99");
}

// Where no regional settings are chosen (the C or POSIX locale, also when the chosen one is
// not installed), the window takes the comma that its rate fields and data files carry. The
// environment is the one the program would be started with; the C locale is always there.
TEST_F(StartedProgram, RateFieldsCarryTheCommaWhereNoSettingsAreChosen)
{
    // The value alone cannot tell an unset variable from an empty one, so both facts are kept for
    // the end of the test.
    const QByteArray previous = qgetenv("LC_ALL");
    const bool hadPrevious = qEnvironmentVariableIsSet("LC_ALL");
    // The last name stands for a locale that is not installed, which has to end in the same way as
    // the three that choose no regional settings.
    for (const char* chosen : {"C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8"}) {
        SCOPED_TRACE(chosen);
        qputenv("LC_ALL", chosen);
        // Takes up the changed environment; it has to come after qputenv and before Start, which
        // builds the fields.
        FollowRegionalSettings();
        Start();
        EXPECT_EQ(Application->DecimalSeparator(), ',');
        EXPECT_EQ(MainForm->LambdaOfComing->Text(), "0,5 ");
        EXPECT_EQ(MainForm->LambdaOfServicing->EditMask(), "9,99");
        // The separator also governs the reading of numbers, so a data file's "0,5306" is read as
        // 0.5306 under each of these settings.
        EXPECT_EQ(StrToFloat("0,5306", Application->DecimalSeparator()), 0.5306);
        // The forms are released at the end of each round so that the next Start creates them anew
        // under the next setting.
        Application->ReleaseForms();
    }
    // Reached even when a check above has failed, since EXPECT does not leave the test; an ASSERT
    // in the loop would skip it and leave LC_ALL changed for later tests.
    if (hadPrevious)
        qputenv("LC_ALL", previous);
    else
        qunsetenv("LC_ALL");
}

// ---------------------------------------------------------------------------------------------
// The end of the program

struct EndCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table may capture nothing; they reach the
    // window through the global MainForm at the time of the call.
    void (*close)();
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

const EndCase kEndCases[] = {
    {"MenuExit", [] { MainForm->N3->trigger(); }},
    {"CloseBox", [] { MainForm->close(); }},
    {"CtrlQ",
     [] {
         // Qt matches a window's shortcuts only while that window is active, so without this the
         // key press would not reach the menu item.
         QApplication::setActiveWindow(MainForm);
         QTest::keyClick(MainForm->NumberOfChannel, Qt::Key_Q, Qt::ControlModifier);
     }},
};

class ProgramEnd : public StartedProgram, public ::testing::WithParamInterface<EndCase> {};

// The captions read from "Lambda.txt" are kept while the program runs and given up when the window
// closes, whichever way it is closed.
TEST_P(ProgramEnd, EndsTheLoopWithZeroAndReleasesTheCaptions)
{
    Start();
    // An assertion, since the next line reads through the pointer. It also makes the null found at
    // the end meaningful.
    ASSERT_NE(MainForm->LambdaCaptionLines(), nullptr);
    EXPECT_EQ(MainForm->LambdaCaptionLines()->size(), 2u);
    bool closed = false;
    // Run from inside the loop, as a user's action would be. The flag is captured by reference and
    // outlives the loop, because Run returns before the test does.
    QTimer::singleShot(0, [&] {
        GetParam().close();
        closed = true;
    });
    // A loop that does not end fails instead of hanging: exit code 3 is no answer of Run.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(3); });
    // Zero comes from closing the window; the timer above would give 3.
    EXPECT_EQ(Application->Run(), 0);
    EXPECT_TRUE(closed);
    // Closing hides the window but does not delete it, so it can still be asked after the loop.
    EXPECT_FALSE(MainForm->isVisible());
    EXPECT_EQ(MainForm->LambdaCaptionLines(), nullptr);
    EXPECT_TRUE(boxes.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramEnd, ::testing::ValuesIn(kEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The window layer's full-stop rule gives the same text as the model's for every message.
TEST(ErrorBoxText, WindowLayerAgreesWithTheModel)
{
    // The endings matter here: a full stop, other punctuation, a blank, a tab, Cyrillic letters,
    // and symbols of several bytes. The emoji is one character but two units in a QString and four
    // bytes in UTF-8, so the two layers see different last units. The empty message has no last
    // character at all.
    const char* const messages[] = {
        "Cannot open file Lambda.txt",
        "List index out of bounds (0)",
        "Floating point overflow",
        "'1 ' is not a valid integer value",
        "end.",
        "",
        "a-",
        "a,",
        "a/",
        "a ",
        "Ошибка",
        "ё",
        "a—",
        "a€",
        "a😀",
        "a\t",
        "№",
    };
    // Compares the two results with each other and not with a fixed text, so a change to the rule
    // has to be made in both layers to pass.
    for (const char* message : messages)
        EXPECT_EQ(WithFullStop(QString::fromUtf8(message)).toStdString(), ErrorBoxText(message))
            << '"' << message << '"';
}

}  // namespace
