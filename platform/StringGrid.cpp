// The string grid paints only the cells that the paint region touches, reading their texts from
// the data source each time, so a table of any length costs one page per repaint.
#include "StringGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int kColPitch = TStringGrid::kDefaultColWidth + TStringGrid::kGridLineWidth;
constexpr int kRowPitch = TStringGrid::kDefaultRowHeight + TStringGrid::kGridLineWidth;

}  // namespace

TStringGrid::TStringGrid(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundRole(QPalette::Base);
    // Every paint covers its region fully, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TStringGrid::SetCells(const GridCells* cells)
{
    cells_ = cells;
    update();
}

int TStringGrid::ColumnCount() const
{
    return cells_ ? std::max(0, cells_->ColumnCount()) : 0;
}

int TStringGrid::RowCount() const
{
    return cells_ ? std::max(0, cells_->RowCount()) : 0;
}

int TStringGrid::ColumnAt(int x) const
{
    if (x < 0)
        return -1;
    const int column = x / kColPitch;
    return column < ColumnCount() ? column : -1;
}

int TStringGrid::RowAt(int y) const
{
    if (y < 0)
        return -1;
    const int row = y / kRowPitch;
    return row < RowCount() ? row : -1;
}

QRect TStringGrid::CellRect(int column, int row) const
{
    return QRect(column * kColPitch, row * kRowPitch, kDefaultColWidth, kDefaultRowHeight);
}

void TStringGrid::Select(int column, int row)
{
    if (column < 0 || row < 0 || (column == col_ && row == row_))
        return;
    update(CellRect(col_, row_));
    col_ = column;
    row_ = row;
    update(CellRect(col_, row_));
    emit SelectionChanged(col_, row_);
}

QSize TStringGrid::sizeHint() const
{
    return QSize(ColumnCount() * kColPitch, RowCount() * kRowPitch);
}

void TStringGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    const QPalette& colours = palette();
    painter.fillRect(area, colours.base());

    const int columns = ColumnCount();
    const int rows = RowCount();
    if (columns == 0 || rows == 0)
        return;
    const int firstColumn = std::max(0, area.left() / kColPitch);
    const int lastColumn = std::min(columns - 1, area.right() / kColPitch);
    const int firstRow = std::max(0, area.top() / kRowPitch);
    const int lastRow = std::min(rows - 1, area.bottom() / kRowPitch);
    if (firstColumn > lastColumn || firstRow > lastRow)
        return;

    // The lines between cells: one pixel to the right of every column and below every row.
    const int cellsRight = columns * kColPitch - 1;
    const int cellsBottom = rows * kRowPitch - 1;
    const int top = firstRow * kRowPitch;
    const int bottom = std::min(cellsBottom, (lastRow + 1) * kRowPitch - 1);
    const int left = firstColumn * kColPitch;
    const int right = std::min(cellsRight, (lastColumn + 1) * kColPitch - 1);
    const QColor line = colours.color(QPalette::Button);
    for (int column = firstColumn; column <= lastColumn; ++column) {
        const int x = column * kColPitch + kDefaultColWidth;
        painter.fillRect(QRect(x, top, kGridLineWidth, bottom - top + 1), line);
    }
    for (int row = firstRow; row <= lastRow; ++row) {
        const int y = row * kRowPitch + kDefaultRowHeight;
        painter.fillRect(QRect(left, y, right - left + 1, kGridLineWidth), line);
    }

    const bool selectionInView =
        col_ >= firstColumn && col_ <= lastColumn && row_ >= firstRow && row_ <= lastRow;
    // The selected cell is filled while the grid lacks the focus; with the focus it is framed.
    const bool filled = selectionInView && !hasFocus();
    if (filled)
        painter.fillRect(CellRect(col_, row_), colours.highlight());

    painter.setFont(font());
    const QColor text = colours.color(QPalette::Text);
    const QColor selectedText = colours.color(QPalette::HighlightedText);
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const std::string_view cell = cells_->CellText(column, row);
            if (cell.empty())
                continue;
            const QRect box = CellRect(column, row);
            const QRect textBox(box.left() + kTextInset, box.top() + kTextInset,
                                kDefaultColWidth - kTextInset, kDefaultRowHeight - kTextInset);
            painter.setPen(filled && column == col_ && row == row_ ? selectedText : text);
            // Without Qt::TextDontClip the text is cut at the cell's right and bottom edges.
            painter.drawText(textBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                             QString::fromUtf8(cell.data(), qsizetype(cell.size())));
        }
    }

    if (selectionInView && hasFocus()) {
        painter.setPen(QPen(colours.color(QPalette::Text), 1, Qt::DotLine));
        painter.drawRect(CellRect(col_, row_).adjusted(0, 0, -1, -1));
    }
}

void TStringGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int column = ColumnAt(at.x());
    const int row = RowAt(at.y());
    if (column >= 0 && row >= 0)
        Select(column, row);
    QWidget::mousePressEvent(event);
}

void TStringGrid::keyPressEvent(QKeyEvent* event)
{
    int column = col_;
    int row = row_;
    switch (event->key()) {
    case Qt::Key_Left: --column; break;
    case Qt::Key_Right: ++column; break;
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    case Qt::Key_Home: column = 0; break;
    case Qt::Key_End: column = ColumnCount() - 1; break;
    default: QWidget::keyPressEvent(event); return;
    }
    if (column >= 0 && row >= 0 && column < ColumnCount() && row < RowCount())
        Select(column, row);
}
