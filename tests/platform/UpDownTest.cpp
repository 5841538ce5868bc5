// The spin arrows attached to an edit: steps within the range, no wrap at the ends, the Up
// and Down keys of the edit, and texts that are not a position.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QToolButton>
#include <QtTest/QTest>

#include "UpDown.h"
#include "QtPrinters.h"

namespace {

class UpDownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        arrows_.SetRange(1, 20);
        arrows_.SetPosition(1);
        arrows_.SetAssociate(&edit_);
        arrows_.resize(20, 21);
        edit_.setText("1");
    }

    void Click(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    QLineEdit edit_;
    TUpDown arrows_;
};

TEST_F(UpDownTest, ArrowsStepByOneAndWriteDigits)
{
    Click(arrows_.UpButton());
    EXPECT_EQ(edit_.text(), "2");
    Click(arrows_.UpButton());
    Click(arrows_.UpButton());
    EXPECT_EQ(edit_.text(), "4");
    Click(arrows_.DownButton());
    EXPECT_EQ(edit_.text(), "3");
    EXPECT_EQ(arrows_.Position(), 3);
}

TEST_F(UpDownTest, StopsAtBothEndsWithoutWrapping)
{
    Click(arrows_.DownButton());
    EXPECT_EQ(edit_.text(), "1");
    edit_.setText("19");
    Click(arrows_.UpButton());
    Click(arrows_.UpButton());
    Click(arrows_.UpButton());
    EXPECT_EQ(edit_.text(), "20");
    EXPECT_EQ(arrows_.Position(), 20);
}

TEST_F(UpDownTest, UpAndDownKeysOfTheEditStep)
{
    edit_.setText("5");
    QTest::keyClick(&edit_, Qt::Key_Up);
    EXPECT_EQ(edit_.text(), "6");
    QTest::keyClick(&edit_, Qt::Key_Down);
    QTest::keyClick(&edit_, Qt::Key_Down);
    EXPECT_EQ(edit_.text(), "4");
    // Other keys still type into the edit.
    QTest::keyClicks(&edit_, "7");
    EXPECT_EQ(edit_.text(), "47");
}

TEST_F(UpDownTest, TypedTextIsTakenWhenItIsAPositionInTheRange)
{
    struct Case {
        const char* typed;
        const char* afterUp;
    };
    // The last good position is 7; texts that are no position in the range step from it.
    const Case cases[] = {
        {"12", "13"}, {"abc", "8"}, {"", "8"}, {"25", "8"}, {"0", "8"}, {" 3", "8"}, {"+3", "8"},
    };
    for (const Case& c : cases) {
        arrows_.SetPosition(7);
        edit_.setText(c.typed);
        Click(arrows_.UpButton());
        EXPECT_EQ(edit_.text(), c.afterUp) << "typed \"" << c.typed << '"';
    }
}

// A field that takes more than the arrows' range: a number typed beyond the arrows' range is
// stepped from, within the field's range; from inside the arrows' range the arrows keep to it.
TEST_F(UpDownTest, ANumberTypedBeyondTheArrowsRangeIsSteppedFromInTheFieldsRange)
{
    arrows_.SetFieldRange(1, 100);
    struct Case {
        const char* typed;
        int direction;
        const char* after;
    };
    const Case cases[] = {
        {"40", +1, "41"}, {"40", -1, "39"}, {"21", -1, "20"}, {"100", +1, "100"}, {"99", +1, "100"},
        {"20", +1, "20"}, {"1", -1, "1"},   {"101", +1, "8"}, {"0", -1, "6"},     {"4a", +1, "8"},
    };
    for (const Case& c : cases) {
        arrows_.SetPosition(7);
        edit_.setText(c.typed);
        arrows_.Step(c.direction);
        EXPECT_EQ(edit_.text(), c.after) << "typed \"" << c.typed << "\" " << c.direction;
    }
    // The keys of the edit step the same way.
    edit_.setText("57");
    QTest::keyClick(&edit_, Qt::Key_Up);
    EXPECT_EQ(edit_.text(), "58");
}

TEST_F(UpDownTest, ArrowsNeverTakeTheFocus)
{
    EXPECT_EQ(arrows_.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(arrows_.UpButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(arrows_.DownButton()->focusPolicy(), Qt::NoFocus);
}

TEST(UpDown, WrapGoesRoundWhenAsked)
{
    QLineEdit edit;
    TUpDown arrows;
    arrows.SetRange(1, 3);
    arrows.SetWrap(true);
    arrows.SetAssociate(&edit);
    edit.setText("3");
    arrows.Step(+1);
    EXPECT_EQ(edit.text(), "1");
    arrows.Step(-1);
    EXPECT_EQ(edit.text(), "3");
}

}  // namespace
