// The About box: its content and look, the same at every opening, and the ways it closes
// (OK, Enter, Space, the close box) and the one it does not (Esc).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QtTest/QTest>

#include "../platform/QtPrinters.h"
#include "Panels.h"
#include "StartedProgram.h"
#include "TextFit.h"

namespace {

// Opens the About box through its menu item, takes a picture of its state while it is modal,
// applies one closing gesture and checks what remains. OpenFromMenu drives this: it leaves a
// callback with StartedProgram::WhenModal, triggers N4, and inside the callback lets Take fill a
// Snapshot before the gesture runs. One test compares two such snapshots, one runs the gestures of
// kCloseCases, and the last reads geometry and looks from the built window without opening it.
// Start comes first in each test, since the global forms are used right after it.
struct Snapshot {
    QStringList texts;
    QImage picture;
    QImage window;
    QWidget* focus = nullptr;
    bool mainBlocked = false;
};

// Reads the state of the open box; the focus and the modal widget mean something only while the
// box is up, so it is called from inside the modal callback.
Snapshot Take()
{
    Snapshot shot;
    // This order, followed by the window title and the button text, is the order of the expected
    // list in the content test.
    for (QLabel* label : {AboutWin->Label1, AboutWin->Label2, AboutWin->Label4, AboutWin->Label3,
                          AboutWin->StaticText1})
        shot.texts << label->text();
    shot.texts << AboutWin->windowTitle() << AboutWin->BitBtn1->text();
    shot.picture = AboutWin->Image1->pixmap().toImage();
    shot.window = AboutWin->grab().toImage();
    shot.focus = QApplication::focusWidget();
    shot.mainBlocked = QApplication::activeModalWidget() == AboutWin;
    return shot;
}

// Opens the box from the Help menu and takes a snapshot while it is open; the gesture then
// closes it (or not). Returns whether the box was still open after the gesture.
bool OpenFromMenu(Snapshot& shot, const std::function<void()>& gesture)
{
    bool stillOpen = false;
    // The callback is left before the menu is triggered, because a modal box keeps trigger() from
    // returning until it is closed; code placed after trigger() would come too late to see it
    // open.
    StartedProgram::WhenModal([&](QWidget*) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(AboutWin));
        shot = Take();
        gesture();
        // Read inside the callback: after trigger() returns the box is gone even for Esc, so the
        // later state could not tell which gesture closed it.
        stillOpen = AboutWin->isVisible();
    });
    MainForm->N4->trigger();
    return stillOpen;
}

TEST_F(StartedProgram, AboutShowsTheSameContentAtEveryOpening)
{
    Start();
    ShowMain();
    const QPointer<TAboutWin> box = AboutWin;
    Snapshot first;
    Snapshot second;
    EXPECT_FALSE(OpenFromMenu(first, [] { AboutWin->BitBtn1->click(); }));
    EXPECT_FALSE(AboutWin->isVisible());
    EXPECT_FALSE(OpenFromMenu(second, [] { AboutWin->BitBtn1->click(); }));

    EXPECT_EQ(first.texts, (QStringList{"Моделирование многоканальной СМО с отказами",
                                        "версия  2.0", "ЛИМС", "© 2026 Команда разработчиков СМО",
                                        "Лицензия MIT", "О программе", "OK"}));
    EXPECT_EQ(first.texts[0], MainForm->windowTitle());
    EXPECT_TRUE(first.mainBlocked);
    EXPECT_EQ(first.picture.size(), QSize(100, 81));
    EXPECT_EQ(second.texts, first.texts);
    EXPECT_EQ(second.picture, first.picture);
    // The two grabs are compared pixel for pixel, so focus marks and the default button have to
    // look the same at the second opening too.
    EXPECT_EQ(second.window, first.window);
    // Closing hid the box, it was not destroyed.
    EXPECT_FALSE(box.isNull());
}

struct CloseCase {
    const char* name;
    void (*gesture)();
    // Whether the gesture alone closes the box; false for Esc, where OpenFromMenu has to return
    // true.
    bool closes;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name instead of
// its raw bytes.
void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

const CloseCase kCloseCases[] = {
    {"OkButton", [] { QTest::mouseClick(AboutWin->BitBtn1, Qt::LeftButton); }, true},
    {"Enter", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }, true},
    {"Space", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); }, true},
    {"CloseBox", [] { AboutWin->close(); }, true},
    {"Esc", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }, false},
};

class AboutClosing : public StartedProgram, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(AboutClosing, ByItsGestures)
{
    Start();
    ShowMain();
    Snapshot shot;
    const bool stillOpen = OpenFromMenu(shot, GetParam().gesture);
    // The OK button had the focus from the start: keys go to it.
    EXPECT_EQ(shot.focus, AboutWin->BitBtn1);
    EXPECT_EQ(stillOpen, !GetParam().closes);
    // Holds for Esc as well: the box may outlive the gesture but not the end of the modal call.
    EXPECT_FALSE(AboutWin->isVisible());
    EXPECT_TRUE(boxes.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Gestures, AboutClosing, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartedProgram, AboutLayoutAndLooks)
{
    Start();
    EXPECT_EQ(AboutWin->size(), QSize(362, 238));
    // Equal least and greatest sizes are what makes the frame fixed.
    EXPECT_EQ(AboutWin->minimumSize(), AboutWin->maximumSize());
    EXPECT_EQ(AboutWin->pos(), QPoint(352, 214));
    const Qt::WindowFlags flags = AboutWin->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

    struct Place {
        QWidget* control;
        QWidget* parent;
        QRect geometry;
    };
    // Each rectangle is relative to the parent named beside it, so the parent is checked together
    // with the geometry.
    const Place places[] = {
        {AboutWin->Panel1, AboutWin, {8, 8, 345, 193}},
        {AboutWin->Panel2, AboutWin->Panel1, {6, 8, 100, 83}},
        {AboutWin->Image1, AboutWin->Panel2, {1, 1, 98, 89}},
        {AboutWin->Label1, AboutWin->Panel1, {128, 8, 205, 48}},
        {AboutWin->Bevel1, AboutWin->Panel1, {120, 56, 217, 2}},
        {AboutWin->Label2, AboutWin->Panel1, {192, 68, 81, 16}},
        {AboutWin->Label4, AboutWin->Panel1, {184, 88, 115, 32}},
        {AboutWin->Label3, AboutWin->Panel1, {80, 120, 242, 19}},
        {AboutWin->Bevel2, AboutWin->Panel1, {64, 152, 273, 2}},
        {AboutWin->StaticText1, AboutWin->Panel1, {96, 160, 232, 20}},
        {AboutWin->BitBtn1, AboutWin, {240, 210, 75, 23}},
    };
    for (const Place& place : places) {
        const std::string name = place.control->objectName().toStdString();
        EXPECT_EQ(place.control->parentWidget(), place.parent) << name;
        EXPECT_EQ(place.control->geometry(), place.geometry) << name;
    }
    EXPECT_EQ(AboutWin->Panel1->BevelOuter(), TBevelCut::Raised);
    EXPECT_EQ(AboutWin->Panel1->BevelInner(), TBevelCut::Lowered);
    EXPECT_EQ(AboutWin->Panel2->BevelOuter(), TBevelCut::Lowered);
    EXPECT_EQ(AboutWin->Panel2->BevelInner(), TBevelCut::Lowered);
    EXPECT_TRUE(AboutWin->BitBtn1->isDefault());

    // Designed sizes and looks; a text wider than its box on this system is set smaller.
    struct Look {
        QLabel* label;
        int designedPixels;
        bool bold;
        bool italic;
        QColor colour;
    };
    const Look looks[] = {
        {AboutWin->Label1, 21, false, false, AboutWin->palette().color(QPalette::Highlight)},
        {AboutWin->Label2, 13, true, false, QColor(0, 0, 128)},
        {AboutWin->Label4, 27, true, false, QColor(0, 0, 128)},
        {AboutWin->Label3, 16, true, true, QColor(128, 0, 0)},
        {AboutWin->StaticText1, 13, true, false, QColor(128, 0, 0)},
    };
    for (const Look& look : looks) {
        const std::string name = look.label->objectName().toStdString();
        EXPECT_TRUE(TextFitsBox(look.label)) << name;
        // At most, not equal: a label shrunk to fit its box may be smaller than designed, but none
        // may be larger.
        EXPECT_LE(look.label->font().pixelSize(), look.designedPixels) << name;
        EXPECT_EQ(look.label->font().bold(), look.bold) << name;
        EXPECT_EQ(look.label->font().italic(), look.italic) << name;
        EXPECT_EQ(look.label->palette().color(QPalette::WindowText), look.colour) << name;
    }
    // The labels that fit at their designed size keep it.
    EXPECT_EQ(AboutWin->Label2->font().pixelSize(), 13);
    EXPECT_EQ(AboutWin->Label4->font().pixelSize(), 27);
    EXPECT_EQ(AboutWin->StaticText1->font().pixelSize(), 13);
    EXPECT_TRUE(AboutWin->Label1->wordWrap());
    // The mask drops the vertical flags, so only the horizontal centring is compared.
    EXPECT_EQ(AboutWin->Label1->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

}  // namespace
