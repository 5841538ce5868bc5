// The picture button: its greyed twin, and what the OK and Close kinds do when clicked.
#include <gtest/gtest.h>

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "BitBtn.h"
#include "Glyphs.h"
#include "QtPrinters.h"

namespace {

// Drives the picture button with synthetic keys and clicks, then checks signals, pixels and the
// state of the window around it. Icons are turned into images so that the greyed twin can be
// compared pixel by pixel with its source glyph. The dialog cases show that a button's kind acts
// on its enclosing window, and that for OK the effect depends on whether the dialog runs modally.
QImage IconImage(const QIcon& icon, QIcon::Mode mode)
{
    // Both sides of a comparison are brought to ARGB32, because images of different formats do not
    // compare equal even when they look alike.
    return icon.pixmap(QSize(kGlyphSize, kGlyphSize), mode)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// Return and the keypad's Enter press the focused button, which is not a default button; in an
// edit beside it they press nothing.
TEST(BitBtn, EnterPressesTheFocusedButton)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* button = new TBitBtn(&window);
    button->setText(QStringLiteral("Моделирование"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(button);
    // With neither flag set, the clicks counted below cannot come from a dialog's default button
    // handling; the button must react to the key itself.
    ASSERT_FALSE(button->isDefault());
    ASSERT_FALSE(button->autoDefault());
    QSignalSpy clicks(button, &QPushButton::clicked);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clicks.count(), 0);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 1);
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clicks.count(), 2);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 3);
    // A disabled button is not pressed.
    button->setEnabled(false);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 3);
}

TEST(BitBtn, DisabledButtonShowsTheGreyedTwin)
{
    TBitBtn button;
    const QPixmap glyph = CogwheelsGlyph();
    button.SetGlyph(glyph);
    EXPECT_EQ(button.iconSize(), QSize(16, 16));
    const QImage normal = IconImage(button.icon(), QIcon::Normal);
    const QImage disabled = IconImage(button.icon(), QIcon::Disabled);
    EXPECT_EQ(normal, glyph.toImage().convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(disabled, GreyedGlyph(glyph).toImage().convertToFormat(QImage::Format_ARGB32));
    // The twin is grey: every opaque pixel has equal red, green and blue.
    int opaque = 0;
    for (int y = 0; y < disabled.height(); ++y)
        for (int x = 0; x < disabled.width(); ++x)
            if (qAlpha(disabled.pixel(x, y)) == 255) {
                // Only fully opaque pixels are counted; the lower bound after the loops keeps an
                // empty or transparent twin from passing unnoticed.
                ++opaque;
                EXPECT_EQ(qRed(disabled.pixel(x, y)), qGreen(disabled.pixel(x, y)));
                EXPECT_EQ(qGreen(disabled.pixel(x, y)), qBlue(disabled.pixel(x, y)));
            }
    EXPECT_GT(opaque, 20);
}

TEST(BitBtn, OkEndsAModalDialogAsAccepted)
{
    QDialog dialog;
    auto* ok = new TBitBtn(&dialog);
    ok->SetKind(TBitBtnKind::OK);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());
    int handled = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++handled; });
    // The click is queued so that it fires inside the loop of exec(), when the dialog is already
    // modal; clicking before exec() would meet a dialog that is not running.
    QTimer::singleShot(0, ok, [ok] { ok->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(BitBtn, OkLeavesANonModalDialogOpen)
{
    QDialog dialog;
    auto* ok = new TBitBtn(&dialog);
    ok->SetKind(TBitBtnKind::OK);
    dialog.show();
    // show() opens the dialog without a modal loop, so there is no result to deliver and OK must
    // leave it visible.
    ok->click();
    EXPECT_TRUE(dialog.isVisible());
}

TEST(BitBtn, CloseClosesItsWindow)
{
    QDialog dialog;
    auto* close = new TBitBtn(&dialog);
    close->SetKind(TBitBtnKind::Close);
    EXPECT_EQ(close->text(), "&Close");
    EXPECT_FALSE(close->isDefault());
    dialog.show();
    close->click();
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
