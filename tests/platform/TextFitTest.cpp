// Fitting a label's text into its designed box by lowering the font size.
#include <gtest/gtest.h>

#include <QLabel>

#include "TextFit.h"
#include "QtPrinters.h"

namespace {

// The parent owns the label, so the QWidget on each test's stack deletes it. No layout manages it,
// so the box given here stays its geometry.
QLabel* MakeLabel(QWidget* parent, const QString& text, QSize box, int pixels, bool wrap)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    // Set in pixels, because pixelSize() returns -1 for a font sized in points and the tests
    // compare pixel sizes.
    font.setPixelSize(pixels);
    label->setFont(font);
    label->setWordWrap(wrap);
    label->setGeometry(QRect(QPoint(0, 0), box));
    return label;
}

TEST(TextFit, ATextThatFitsKeepsItsFont)
{
    QWidget parent;
    QLabel* label = MakeLabel(&parent, "OK", QSize(100, 20), 13, false);
    EXPECT_EQ(FitFontToBox(label), 13);
    EXPECT_EQ(label->font().pixelSize(), 13);
}

TEST(TextFit, ATooWideLineIsSetSmallerUntilItFits)
{
    QWidget parent;
    QLabel* label = MakeLabel(&parent, QStringLiteral("Лаборатория имитационного моделирования"),
                              QSize(150, 19), 16, false);
    // The text must overflow at 16 first, or the smaller size expected below would prove nothing.
    ASSERT_FALSE(TextFitsBox(label));
    const int pixels = FitFontToBox(label);
    EXPECT_LT(pixels, 16);
    EXPECT_GE(pixels, kSmallestFittedPixels);
    EXPECT_TRUE(TextFitsBox(label));
    // One size larger would not fit: the largest fitting size is chosen.
    QFont larger = label->font();
    // With a result of 12, for example, 13 must overflow. This replaces the fitted font, so it
    // comes after the checks on it.
    larger.setPixelSize(pixels + 1);
    label->setFont(larger);
    EXPECT_FALSE(TextFitsBox(label));
}

TEST(TextFit, AWrappedTextMustFitInHeightToo)
{
    QWidget parent;
    QLabel* label =
        MakeLabel(&parent, QStringLiteral("Моделирование многоканальной СМО с отказами"),
                  QSize(205, 48), 21, true);
    // With wrapping on, lines break to suit the 205-pixel width, and the added lines count against
    // the 48-pixel height.
    ASSERT_FALSE(TextFitsBox(label));
    EXPECT_LT(FitFontToBox(label), 21);
    EXPECT_TRUE(TextFitsBox(label));
}

}  // namespace
