// The masked edit of the rate fields: what typing does to its text, how empty positions read,
// and that the separator literal stays where it is.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "MaskEdit.h"
#include "QtPrinters.h"

namespace {

// Checks a masked edit by feeding it text and keys and comparing two views of its contents: the
// text it reports, where empty positions are blanks, and the text it displays, where they are
// underscores. A table of typing cases drives one parameterized test, each case setting the mask,
// the text and the cursor in that order. The remaining tests cover erasing, assigned text, a
// changed separator, loss of focus and the border.
struct TypingCase {
    const char* name;
    const char* start;  // the text set before typing
    int cursor;         // where the typing starts; -1 selects everything first
    const char* keys;
    const char* text;   // Text() afterwards
    const char* shown;  // what the field shows afterwards
};

// With "0,5 " and the cursor at 0, the keys "12" put 1 over 0, step past the comma and put 2 over
// 5, giving "1,2 ". Refused keys do not advance the cursor: in "a-+ 1b" the 1 still lands in the
// first position.
const TypingCase kTypingCases[] = {
    {"DefaultUntouched", "0,5 ", 0, "", "0,5 ", "0,5_"},
    {"DigitsOverwriteAndSkipTheComma", "0,5 ", 0, "12", "1,2 ", "1,2_"},
    {"ThreeDigitsFillEveryPosition", "", -1, "123", "1,23", "1,23"},
    {"OneDigitIntoAnEmptyField", "", -1, "7", "7,  ", "7,__"},
    {"LettersAndSignsAreRefused", "", -1, "a-+ 1b", "1,  ", "1,__"},
    {"TheCommaCannotBeTyped", "0,5 ", 2, ",9", "0,9 ", "0,9_"},
    {"ADigitInTheMiddleOverwrites", "0,5 ", 2, "8", "0,8 ", "0,8_"},
    {"ADigitThenBackToTheStart", "0,5 ", 3, "4", "0,54", "0,54"},
    {"SelectAllAndTypeReplacesEverything", "9,99", -1, "5", "5,  ", "5,__"},
    {"TypingBeyondTheLastPositionIsIgnored", "1,23", 4, "4", "1,23", "1,23"},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of its raw bytes.
void PrintTo(const TypingCase& c, std::ostream* out) { *out << c.name; }

class MaskEditTyping : public ::testing::TestWithParam<TypingCase> {};

TEST_P(MaskEditTyping, TextAfterTyping)
{
    const TypingCase& c = GetParam();
    TMaskEdit edit;
    edit.SetEditMask("9,99");
    edit.SetText(QString::fromUtf8(c.start));
    edit.show();
    edit.setFocus();
    if (c.cursor < 0)
        edit.selectAll();
    else
        edit.setCursorPosition(c.cursor);
    QTest::keyClicks(&edit, QString::fromUtf8(c.keys));
    EXPECT_EQ(edit.Text(), QString::fromUtf8(c.text));
    EXPECT_EQ(edit.displayText(), QString::fromUtf8(c.shown));
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// each new case must follow that.
INSTANTIATE_TEST_SUITE_P(Cases, MaskEditTyping, ::testing::ValuesIn(kTypingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MaskEdit, ErasedPositionsReadAsBlanks)
{
    TMaskEdit edit;
    edit.SetEditMask("9,99");
    edit.SetText("1,23");
    edit.show();
    edit.setFocus();
    // Position 4 is behind the last digit, so Backspace clears the 3. Erasing leaves a blank and
    // never pulls later digits to the left, and the comma outlives even a full erase.
    edit.setCursorPosition(4);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.Text(), "1,2 ");
    edit.setCursorPosition(0);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.Text(), " ,2 ");
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.Text(), " ,  ");
    EXPECT_EQ(edit.displayText(), "_,__");
}

TEST(MaskEdit, SetTextKeepsDigitsOnlyAndTheLiteral)
{
    struct Case {
        const char* given;
        const char* text;
    };
    // Characters are matched to positions: in "0.55" the point falls on the separator and reads as
    // a comma, letters and underscores become blanks, and "1,2345" loses what exceeds the mask.
    const Case cases[] = {
        {"0,5 ", "0,5 "}, {" ,5 ", " ,5 "}, {"0, 5", "0, 5"},   {"", " ,  "},
        {"0.55", "0,55"}, {"a,bc", " ,  "}, {"1,2345", "1,23"}, {"_,_5", " , 5"},
    };
    TMaskEdit edit;
    edit.SetEditMask("9,99");
    for (const Case& c : cases) {
        edit.SetText(QString::fromUtf8(c.given));
        EXPECT_EQ(edit.Text(), QString::fromUtf8(c.text)) << "given \"" << c.given << '"';
        EXPECT_EQ(edit.Text().size(), 4);
    }
}

TEST(MaskEdit, ANewLiteralKeepsTheDigitsInPlace)
{
    TMaskEdit edit;
    edit.SetEditMask("9,99");
    edit.SetText(" ,5 ");
    // Only the separator differs between the masks, so the 5 must stay in the second digit
    // position with blanks on both sides.
    edit.SetEditMask("9.99");
    EXPECT_EQ(edit.Text(), " .5 ");
    EXPECT_EQ(edit.displayText(), "_.5_");
    edit.SetEditMask("9,99");
    EXPECT_EQ(edit.Text(), " ,5 ");
}

TEST(MaskEdit, LosingTheFocusRaisesNoComplaintAndKeepsEmptyPositions)
{
    TMaskEdit edit;
    TMaskEdit other;
    edit.SetEditMask("9,99");
    // An incomplete value with a gap before its last digit, which must be neither closed up nor
    // filled in when the focus moves on.
    edit.SetText(" , 5");
    edit.show();
    other.show();
    edit.setFocus();
    other.setFocus();
    EXPECT_EQ(edit.Text(), " , 5");
}

TEST(MaskEdit, BorderIsSingleOrNone)
{
    TMaskEdit edit;
    EXPECT_TRUE(edit.HasBorder());
    edit.SetBorder(false);
    EXPECT_FALSE(edit.HasBorder());
    edit.SetBorder(true);
    EXPECT_TRUE(edit.HasBorder());
}

}  // namespace
