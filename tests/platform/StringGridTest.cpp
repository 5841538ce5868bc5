// The string grid and the scroll box: cell geometry at the grid's pitch, painting straight from
// the data source (inside the counts only, clipped to each cell), selection by mouse and keys,
// and the scroll box's explicit ranges, bars, steps and the content that moves with them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QHelpEvent>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "ScrollBox.h"
#include "StringGrid.h"

namespace {

class MapCells : public GridCells {
public:
    int columns = 0;
    int rows = 0;
    std::map<std::pair<int, int>, std::string> texts;
    mutable int reads = 0;

    int ColumnCount() const override { return columns; }
    int RowCount() const override { return rows; }
    std::string_view CellText(int column, int row) const override
    {
        ++reads;
        const auto found = texts.find({column, row});
        return found == texts.end() ? std::string_view() : std::string_view(found->second);
    }
};

// A grid painted into an image, with the colours it paints in.
struct Picture {
    QImage image;
    QRgb base, line, text;

    // Pixels of text colour in a rectangle.
    int Ink(const QRect& area) const
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += image.pixel(x, y) != base && image.pixel(x, y) != line;
        return count;
    }
    bool Uniform(const QRect& area, QRgb colour) const
    {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixel(x, y) != colour)
                    return false;
        return true;
    }
};

Picture Paint(TStringGrid& grid)
{
    QPalette palette = grid.palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Button, QColor(192, 192, 192));
    palette.setColor(QPalette::Text, Qt::black);
    grid.setPalette(palette);
    return {grid.grab().toImage().convertToFormat(QImage::Format_RGB32), qRgb(255, 255, 255),
            qRgb(192, 192, 192), qRgb(0, 0, 0)};
}

TEST(StringGridTest, CellsStandAtThePitchOfTheGrid)
{
    MapCells cells;
    cells.columns = 3;
    cells.rows = 4;
    TStringGrid grid;
    grid.SetCells(&cells);
    EXPECT_EQ(grid.DefaultColWidth(), 70);
    EXPECT_EQ(grid.DefaultRowHeight(), 15);
    EXPECT_EQ(grid.CellRect(2, 3), QRect(142, 48, 70, 15));

    struct Hit {
        int at, column, row;
    };
    // Column c takes the 71 pixels from 71 c, its line included; row r the 16 from 16 r.
    for (const Hit& hit :
         {Hit{0, 0, 0}, Hit{15, 0, 0}, Hit{16, 0, 1}, Hit{70, 0, -1}, Hit{71, 1, -1},
          Hit{212, 2, -1}, Hit{213, -1, -1}, Hit{63, 0, 3}, Hit{64, 0, -1}, Hit{-1, -1, -1}}) {
        EXPECT_EQ(grid.ColumnAt(hit.at), hit.column) << hit.at;
        EXPECT_EQ(grid.RowAt(hit.at), hit.row) << hit.at;
    }
    grid.SetCells(nullptr);
    EXPECT_EQ(grid.ColumnAt(0), -1);
    EXPECT_EQ(grid.RowCount(), 0);
}

TEST(StringGridTest, PaintsTextsInsetAndClippedWithinTheCounts)
{
    MapCells cells;
    cells.columns = 2;
    cells.rows = 2;
    cells.texts[{0, 0}] = "WWWWWWWWWWWWWWWWWWWWWWWWWWWW";  // far wider than its cell
    cells.texts[{1, 1}] = "Канал";
    cells.texts[{0, 2}] = "beyond";  // a row outside the count keeps its text unseen
    cells.texts[{2, 0}] = "beyond";
    TStringGrid grid;
    grid.SetCells(&cells);
    grid.resize(300, 100);
    grid.Select(1, 0);  // an empty cell, out of the way
    const Picture picture = Paint(grid);

    // Text begins two pixels in from the cell's left and top edges...
    EXPECT_GT(picture.Ink(QRect(2, 2, 68, 13)), 0);
    EXPECT_TRUE(picture.Uniform(QRect(0, 0, 2, 15), picture.base));
    EXPECT_TRUE(picture.Uniform(QRect(0, 0, 70, 2), picture.base));
    // ...and is cut at its cell: the line and the next cell stay clean.
    EXPECT_TRUE(picture.Uniform(QRect(70, 0, 1, 31), picture.line));
    EXPECT_TRUE(picture.Uniform(QRect(0, 15, 141, 1), picture.line));
    EXPECT_GT(picture.Ink(QRect(73, 18, 68, 13)), 0);
    EXPECT_EQ(picture.Ink(QRect(0, 16, 70, 15)), 0);
    // Outside the counts: nothing but the background, no lines.
    EXPECT_TRUE(picture.Uniform(QRect(142, 0, 158, 100), picture.base));
    EXPECT_TRUE(picture.Uniform(QRect(0, 32, 300, 68), picture.base));

    // Once the counts take them in, the texts kept outside show.
    cells.rows = 3;
    cells.columns = 3;
    const Picture grown = Paint(grid);
    EXPECT_GT(grown.Ink(QRect(2, 34, 68, 13)), 0);
    EXPECT_GT(grown.Ink(QRect(144, 2, 68, 13)), 0);
}

// A text wider than its cell is cut there; the cell keeps its width, and its tooltip holds the
// whole text. A text that fits, an empty cell and a point beyond the cells have none.
TEST(StringGridTest, ACellTooNarrowForItsTextShowsTheWholeTextAsItsTooltip)
{
    MapCells cells;
    cells.columns = 3;
    cells.rows = 2;
    cells.texts = {{{0, 0}, "1336538,2230"},
                   {{1, 0}, "0,5000"},
                   {{2, 0}, "12345678,9012"},
                   {{0, 1}, "свободно"},
                   {{1, 1}, "занято"}};
    TStringGrid grid;
    grid.SetCells(&cells);
    grid.resize(3 * (TStringGrid::kDefaultColWidth + 1) + 20, 60);
    grid.show();
    const struct {
        int column, row;
        const char* tip;
    } cases[] = {
        {0, 0, "1336538,2230"},
        {2, 0, "12345678,9012"},
        {1, 0, ""},
        {0, 1, ""},
        {1, 1, ""},
        {2, 1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(grid.CellToolTip(c.column, c.row).toStdString(), c.tip)
            << c.column << ", " << c.row;
        // The pointer resting on the cell shows that text.
        if (*c.tip != 0) {
            const QPoint at = grid.CellRect(c.column, c.row).center();
            QHelpEvent help(QEvent::ToolTip, at, grid.mapToGlobal(at));
            QApplication::sendEvent(&grid, &help);
            EXPECT_TRUE(QToolTip::isVisible());
            EXPECT_EQ(QToolTip::text().toStdString(), c.tip) << c.column << ", " << c.row;
        }
    }
    EXPECT_EQ(grid.CellToolTip(5, 5), "");
    EXPECT_EQ(grid.CellRect(0, 0).width(), TStringGrid::kDefaultColWidth);
    QToolTip::hideText();
}

TEST(StringGridTest, ARepaintReadsOnlyTheCellsItCovers)
{
    MapCells cells;
    cells.columns = 10;
    cells.rows = 100000;
    TStringGrid grid;
    grid.SetCells(&cells);
    grid.resize(810, 16 * 100000 + 100);
    QImage page(QSize(710, 186), QImage::Format_RGB32);
    grid.render(&page, QPoint(), QRegion(0, 800000, 710, 186));
    // Twelve rows of ten columns touch the page.
    EXPECT_LE(cells.reads, 13 * 10);
    EXPECT_GT(cells.reads, 0);
}

// Paintings of a widget, and the area of the last.
class PaintCount : public QObject {
public:
    int paints = 0;
    QRect last;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            last = static_cast<QPaintEvent*>(event)->rect();
        }
        return false;
    }
};

// A whole repaint asked for many times before it is painted is painted once, and asked for
// again after each painting; one asked for while hidden does not hold back the next.
TEST(StringGridTest, AWholeRepaintAskedForAgainIsPaintedOnce)
{
    MapCells cells;
    cells.columns = 3;
    cells.rows = 20;
    TStringGrid grid;
    grid.SetCells(&cells);
    grid.resize(300, 200);
    grid.UpdateWhole();  // hidden: nothing is painted
    grid.show();
    PaintCount count;
    grid.installEventFilter(&count);
    QApplication::processEvents();
    for (int round = 0; round < 3; ++round) {
        const int before = count.paints;
        for (int i = 0; i < 1000; ++i)
            grid.UpdateWhole();
        QApplication::processEvents();
        EXPECT_EQ(count.paints, before + 1) << round;
        EXPECT_EQ(count.last, grid.rect()) << round;
    }
    grid.removeEventFilter(&count);
}

TEST(StringGridTest, OneCellIsSelectedByMouseOrKeys)
{
    MapCells cells;
    cells.columns = 3;
    cells.rows = 2;
    TStringGrid grid;
    grid.SetCells(&cells);
    grid.resize(300, 100);
    EXPECT_EQ(std::make_pair(grid.Col(), grid.Row()), std::make_pair(0, 0));

    auto press = [&](QPoint at) {
        QMouseEvent event(QEvent::MouseButtonPress, at, grid.mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&grid, &event);
    };
    auto key = [&](int code) {
        QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(&grid, &event);
    };
    press({150, 20});
    EXPECT_EQ(std::make_pair(grid.Col(), grid.Row()), std::make_pair(2, 1));
    press({250, 20});  // beyond the last column: nothing changes
    press({10, 90});
    EXPECT_EQ(std::make_pair(grid.Col(), grid.Row()), std::make_pair(2, 1));
    key(Qt::Key_Right);  // already at the last column
    key(Qt::Key_Down);   // and the last row
    EXPECT_EQ(std::make_pair(grid.Col(), grid.Row()), std::make_pair(2, 1));
    key(Qt::Key_Left);
    key(Qt::Key_Up);
    EXPECT_EQ(std::make_pair(grid.Col(), grid.Row()), std::make_pair(1, 0));
    key(Qt::Key_End);
    EXPECT_EQ(grid.Col(), 2);
    key(Qt::Key_Home);
    EXPECT_EQ(grid.Col(), 0);
}

// A grid of 20 columns and 1000 rows inside two scroll boxes, as the results window holds its
// table: the inner box scrolls vertically, the outer one (holding the inner) horizontally.
struct NestedGrid {
    MapCells cells;
    TScrollBox outer;
    TScrollBox* inner;
    TStringGrid* grid;

    NestedGrid()
    {
        cells.columns = 20;
        cells.rows = 1000;
        for (int row = 0; row < cells.rows; ++row)
            for (int column = 0; column < cells.columns; ++column)
                cells.texts[{column, row}] = std::to_string(column) + ":" + std::to_string(row);
        outer.resize(641, 260);
        inner = new TScrollBox;
        inner->setGeometry(0, 51, 71 * 20 + 20, 190);
        outer.AddControl(inner);
        grid = new TStringGrid;
        grid->SetCells(&cells);
        grid->setGeometry(0, 0, 71 * 20 + 100, 16 * 1000 + 100);
        inner->AddControl(grid);
        outer.SetHorzRange(71 * 20 + 20);
        inner->SetVertRange(16 * 1000 + 10);
        outer.show();
        grid->setFocus();
        QApplication::processEvents();
    }
    void Key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, code, modifiers);
        QApplication::sendEvent(grid, &event);
    }
    void Press(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseButtonPress, at, grid->mapToGlobal(at), button, button,
                          modifiers);
        QApplication::sendEvent(grid, &event);
    }
    // The current cell lies wholly within what both boxes show.
    bool CurrentInView() const
    {
        const QRect cell = grid->CellRect(grid->Col(), grid->Row());
        const QRect inOuter(grid->mapTo(outer.viewport(), cell.topLeft()), cell.size());
        const QRect inInner(grid->mapTo(inner->viewport(), cell.topLeft()), cell.size());
        return outer.viewport()->rect().contains(inOuter) &&
               inner->viewport()->rect().contains(inInner);
    }
};

TEST(StringGridTest, RowsAreSelectedByClicksAndKeysAndTheCurrentCellStaysInView)
{
    NestedGrid nested;
    TStringGrid& grid = *nested.grid;
    EXPECT_FALSE(grid.HasRowSelection());
    const int page = grid.PageRows();
    EXPECT_EQ(page, nested.inner->VisibleHeight() / 16);

    struct Step {
        const char* name;
        std::function<void()> gesture;
        int col, row, first, last;  // first -1: no selection
    };
    const Step steps[] = {
        {"click",
         [&] {
             nested.Press({80, 40});
         },
         1, 2, 2, 2},
        {"shift-click",
         [&] {
             nested.Press({10, 120}, Qt::ShiftModifier);
         },
         0, 7, 2, 7},
        {"shift-click above",
         [&] {
             nested.Press({10, 8}, Qt::ShiftModifier);
         },
         0, 0, 0, 2},
        {"down", [&] { nested.Key(Qt::Key_Down); }, 0, 1, 1, 1},
        {"shift-down", [&] { nested.Key(Qt::Key_Down, Qt::ShiftModifier); }, 0, 2, 1, 2},
        {"shift-page-down", [&] { nested.Key(Qt::Key_PageDown, Qt::ShiftModifier); }, 0, 2 + page,
         1, 2 + page},
        {"page-down", [&] { nested.Key(Qt::Key_PageDown); }, 0, 2 + 2 * page, 2 + 2 * page,
         2 + 2 * page},
        {"page-up", [&] { nested.Key(Qt::Key_PageUp); }, 0, 2 + page, 2 + page, 2 + page},
        {"end", [&] { nested.Key(Qt::Key_End); }, 19, 2 + page, 2 + page, 2 + page},
        {"ctrl-end", [&] { nested.Key(Qt::Key_End, Qt::ControlModifier); }, 19, 999, 999, 999},
        {"down at the end", [&] { nested.Key(Qt::Key_Down); }, 19, 999, 999, 999},
        {"left", [&] { nested.Key(Qt::Key_Left); }, 18, 999, 999, 999},
        {"shift-ctrl-home",
         [&] { nested.Key(Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier); }, 0, 0, 0, 999},
        {"home", [&] { nested.Key(Qt::Key_Home); }, 0, 0, 0, 0},
        {"page-up at the top", [&] { nested.Key(Qt::Key_PageUp); }, 0, 0, 0, 0},
        {"ctrl-a", [&] { nested.Key(Qt::Key_A, Qt::ControlModifier); }, 0, 0, 0, 999},
        {"right-click inside",
         [&] {
             nested.Press({80, 40}, Qt::NoModifier, Qt::RightButton);
         },
         1, 2, 0, 999},
        {"right-click outside",
         [&] {
             nested.Press({80, 40}, Qt::NoModifier, Qt::RightButton);
         },
         1, 2, 0, 999},
    };
    for (const Step& step : steps) {
        step.gesture();
        EXPECT_EQ(std::make_pair(grid.Col(), grid.Row()), std::make_pair(step.col, step.row))
            << step.name;
        ASSERT_TRUE(grid.HasRowSelection()) << step.name;
        EXPECT_EQ(std::make_pair(grid.FirstSelectedRow(), grid.LastSelectedRow()),
                  std::make_pair(step.first, step.last))
            << step.name;
        EXPECT_TRUE(nested.CurrentInView()) << step.name;
    }
    grid.ClearRowSelection();
    nested.Press({80, 40}, Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(std::make_pair(grid.FirstSelectedRow(), grid.LastSelectedRow()),
              std::make_pair(2, 2));

    // The far corner: the inner box shows the last row at its bottom, the outer one the last
    // column at its right (the inner box's frame of 2 pixels lies left of the grid).
    nested.Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(nested.inner->VertPosition(), 16 * 999 + 15 - nested.inner->VisibleHeight());
    EXPECT_EQ(nested.outer.HorzPosition(), 2 + 71 * 19 + 70 - nested.outer.VisibleWidth());
    nested.Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(nested.inner->VertPosition(), 0);
    EXPECT_EQ(nested.outer.HorzPosition(), 2);
    // A cell in view moves nothing.
    nested.Key(Qt::Key_Down);
    EXPECT_EQ(nested.inner->VertPosition(), 0);
}

TEST(StringGridTest, SelectedRowsAreFilledAcrossTheTable)
{
    MapCells cells;
    cells.columns = 3;
    cells.rows = 4;
    cells.texts[{1, 2}] = "2";
    TStringGrid grid;
    grid.SetCells(&cells);
    grid.resize(300, 100);
    QPalette palette = grid.palette();
    palette.setColor(QPalette::Highlight, QColor(0, 0, 128));
    palette.setColor(QPalette::HighlightedText, QColor(255, 255, 0));
    grid.setPalette(palette);
    grid.SelectRows(1, 2);
    const Picture picture = Paint(grid);
    const QRgb highlight = qRgb(0, 0, 128);
    // Rows 1 and 2, every column, their texts in the selected text's colour; rows 0 and 3 not.
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(QColor(picture.image.pixel(column * 71 + 1, 16 + 1)).rgb(), highlight) << column;
        EXPECT_EQ(QColor(picture.image.pixel(column * 71 + 1, 32 + 14)).rgb(), highlight) << column;
        EXPECT_NE(QColor(picture.image.pixel(column * 71 + 1, 1)).rgb(), highlight) << column;
        EXPECT_NE(QColor(picture.image.pixel(column * 71 + 1, 48 + 1)).rgb(), highlight) << column;
    }
    bool yellowText = false;
    for (int y = 34; y < 47; ++y)
        for (int x = 73; x < 141; ++x)
            yellowText = yellowText || (qRed(picture.image.pixel(x, y)) > 160 &&
                                        qGreen(picture.image.pixel(x, y)) > 160 &&
                                        qBlue(picture.image.pixel(x, y)) < 100);
    EXPECT_TRUE(yellowText);
    // Outside the counts nothing is filled.
    EXPECT_TRUE(picture.Uniform(QRect(213, 0, 87, 100), picture.base));
}

TEST(StringGridTest, TheSelectionAsTextHasTheCaptionsFirstAndEveryColumn)
{
    MapCells cells;
    cells.columns = 3;
    cells.rows = 3;
    cells.texts[{0, 0}] = "1";
    cells.texts[{2, 0}] = "0,5000";
    cells.texts[{0, 1}] = "2";
    cells.texts[{1, 2}] = "свободно";
    cells.texts[{0, 3}] = "beyond the count";
    TStringGrid grid;
    grid.SetCells(&cells);
    const std::vector<std::string> captions{"A", "Случайное число, ri", "C"};
    // Nothing selected: every row.
    EXPECT_EQ(grid.SelectionText(captions),
              "A\tСлучайное число, ri\tC\n1\t\t0,5000\n2\t\t\n\tсвободно\t\n");
    grid.SelectRows(2, 1);
    EXPECT_EQ(grid.SelectionText(captions), "A\tСлучайное число, ri\tC\n2\t\t\n\tсвободно\t\n");
    grid.SelectRows(0, 0);
    EXPECT_EQ(grid.SelectionText(captions), "A\tСлучайное число, ri\tC\n1\t\t0,5000\n");
    cells.rows = 0;
    EXPECT_EQ(grid.SelectionText(captions), "A\tСлучайное число, ri\tC\n");
}

// A scroll box like the results window's outer area: 641 wide with a two-pixel frame.
struct BarCase {
    const char* name;
    QSize size;
    int horzRange, vertRange;
    bool horzBar, vertBar;
    QSize visible;
    int horzMaximum, vertMaximum;
};

class ScrollBoxBarTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(ScrollBoxBarTest, ABarShowsOnlyWhileItsRangeExceedsTheVisibleExtent)
{
    const BarCase& expected = GetParam();
    TScrollBox box;
    box.resize(expected.size);
    box.SetHorzRange(expected.horzRange);
    box.SetVertRange(expected.vertRange);
    box.show();
    QApplication::processEvents();
    const int horzBar = box.horizontalScrollBar()->sizeHint().height();
    const int vertBar = box.verticalScrollBar()->sizeHint().width();
    const QSize visible(expected.visible.width() - (expected.vertBar ? vertBar : 0),
                        expected.visible.height() - (expected.horzBar ? horzBar : 0));
    EXPECT_EQ(box.horizontalScrollBar()->isVisible(), expected.horzBar);
    EXPECT_EQ(box.verticalScrollBar()->isVisible(), expected.vertBar);
    EXPECT_EQ(QSize(box.VisibleWidth(), box.VisibleHeight()), visible);
    EXPECT_EQ(box.viewport()->size(), visible);
    EXPECT_EQ(box.horizontalScrollBar()->maximum(),
              expected.horzBar ? expected.horzRange - visible.width() : 0);
    EXPECT_EQ(box.verticalScrollBar()->maximum(),
              expected.vertBar ? expected.vertRange - visible.height() : 0);
    if (expected.horzMaximum >= 0) {
        EXPECT_EQ(box.horizontalScrollBar()->maximum(), expected.horzMaximum);
    }
    if (expected.vertMaximum >= 0) {
        EXPECT_EQ(box.verticalScrollBar()->maximum(), expected.vertMaximum);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, ScrollBoxBarTest,
    ::testing::Values(
        BarCase{"Wider", {641, 260}, 730, 0, true, false, {637, 256}, 93, -1},
        BarCase{"Narrower", {641, 260}, 588, 0, false, false, {637, 256}, 0, -1},
        BarCase{"ExactlyVisible", {641, 260}, 637, 0, false, false, {637, 256}, 0, -1},
        BarCase{"OnePixelMore", {641, 260}, 638, 0, true, false, {637, 256}, 1, -1},
        BarCase{"Taller", {730, 190}, 0, 490, false, true, {726, 186}, -1, 304},
        BarCase{"Both", {200, 100}, 400, 300, true, true, {196, 96}, -1, -1},
        // The vertical bar narrows the width below the horizontal range.
        BarCase{"BothThroughTheOther", {200, 100}, 190, 300, true, true, {196, 96}, -1, -1}),
    [](const ::testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

TEST(ScrollBoxTest, PositionsStayWithinTheRangeAndMoveTheContent)
{
    TScrollBox box;
    box.resize(641, 260);
    auto* strip = new QLabel("strip");
    strip->setGeometry(0, 0, 730, 50);
    box.AddControl(strip);
    EXPECT_EQ(strip->parentWidget(), box.Content());
    EXPECT_EQ(strip->geometry(), QRect(0, 0, 730, 50));
    box.show();

    box.SetHorzRange(730);
    box.SetHorzPosition(50);
    EXPECT_EQ(box.HorzPosition(), 50);
    EXPECT_EQ(box.Content()->pos(), QPoint(-50, 0));
    EXPECT_EQ(strip->mapTo(box.viewport(), QPoint(0, 0)), QPoint(-50, 0));
    box.SetHorzPosition(500);
    EXPECT_EQ(box.HorzPosition(), 93);
    box.SetHorzPosition(-5);
    EXPECT_EQ(box.HorzPosition(), 0);
    box.SetHorzPosition(93);
    box.SetHorzRange(700);  // a smaller range brings the position back within
    EXPECT_EQ(box.HorzPosition(), 63);
    EXPECT_EQ(box.Content()->pos(), QPoint(-63, 0));
    box.SetHorzRange(100);
    EXPECT_EQ(box.HorzPosition(), 0);
    EXPECT_FALSE(box.horizontalScrollBar()->isVisible());
    // The content is as large as the range, and never smaller than what shows.
    box.SetHorzRange(2000);
    EXPECT_EQ(box.Content()->size(), QSize(2000, box.VisibleHeight()));
}

TEST(ScrollBoxTest, APageIsNineTenthsOfTheVisibleExtentAndAnArrowATenthOfAPage)
{
    TScrollBox box;
    box.resize(730, 190);
    box.SetVertRange(16 * 30 + 10);
    QScrollBar* bar = box.verticalScrollBar();
    EXPECT_EQ(box.VisibleHeight(), 186);
    EXPECT_EQ(bar->pageStep(), 167);
    EXPECT_EQ(bar->singleStep(), 16);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(box.VertPosition(), 16);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(box.VertPosition(), 183);
    EXPECT_EQ(box.Content()->y(), -183);
    EXPECT_TRUE(bar->hasTracking());  // the content follows the thumb while it is dragged
}

}  // namespace
