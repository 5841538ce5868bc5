// The string grid paints only the cells that the paint region touches, reading their texts from
// the data source each time, so a table of any length costs one page per repaint.
#include "StringGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QHelpEvent>
#include <QToolTip>
#include <algorithm>

#include "ScrollBox.h"

namespace {

// The pitch is the distance from one cell's start to the next, the cell plus the line after it.
// Hit testing, painting, scrolling and the size hint all count in it, so column c starts at c *
// kColPitch and these places must keep agreeing.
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

// Only the pointer is kept, so the source must outlive its use here; with null both counts are 0
// and nothing but the background is painted. The current cell and the row selection stay as they
// were.
void TStringGrid::SetCells(const GridCells* cells)
{
    cells_ = cells;
    update();
}

int TStringGrid::ColumnCount() const { return cells_ ? std::max(0, cells_->ColumnCount()) : 0; }

int TStringGrid::RowCount() const { return cells_ ? std::max(0, cells_->RowCount()) : 0; }

// Gives -1 outside the columns. The line to the right of a cell counts as part of that cell's
// column.
int TStringGrid::ColumnAt(int x) const
{
    // Tested before dividing, since integer division rounds toward zero and would put a small
    // negative x in column 0.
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

// The rectangle leaves out the grid lines and is computed without a bounds check, so it can also
// be asked for a cell that does not exist.
QRect TStringGrid::CellRect(int column, int row) const
{
    return QRect(column * kColPitch, row * kRowPitch, kDefaultColWidth, kDefaultRowHeight);
}

// Moves the current cell and leaves the row selection to SelectRows. Only negative indexes are
// refused here; the mouse and key handlers check the upper bounds before calling.
void TStringGrid::Select(int column, int row)
{
    if (column < 0 || row < 0 || (column == col_ && row == row_))
        return;
    // The old cell is marked for repaint while col_ and row_ still name it, then the new one.
    update(CellRect(col_, row_));
    col_ = column;
    row_ = row;
    update(CellRect(col_, row_));
    emit SelectionChanged(col_, row_);
}

// The anchor stays where a selection began and the extent moves, possibly above it: anchor 7 and
// extent 3 select rows 3 to 7.
int TStringGrid::FirstSelectedRow() const { return std::min(anchorRow_, extentRow_); }

int TStringGrid::LastSelectedRow() const { return std::max(anchorRow_, extentRow_); }

void TStringGrid::UpdateRows(int first, int last)
{
    if (first < 0 || last < first)
        return;
    // Whole pitches across the full width: rows 2 to 4 start at 2 * kRowPitch and are 3 *
    // kRowPitch high, lines included.
    update(QRect(0, first * kRowPitch, width(), (last - first + 1) * kRowPitch));
}

void TStringGrid::SelectRows(int anchorRow, int lastRow)
{
    if (anchorRow < 0 || lastRow < 0)
        return;
    // An unchanged pair emits no signal, so a drag within one row does not notify its listeners
    // over and over.
    if (anchorRow == anchorRow_ && lastRow == extentRow_)
        return;
    // The rows being left are marked before the fields change, because the range is read from
    // those fields.
    if (HasRowSelection())
        UpdateRows(FirstSelectedRow(), LastSelectedRow());
    anchorRow_ = anchorRow;
    extentRow_ = lastRow;
    UpdateRows(FirstSelectedRow(), LastSelectedRow());
    emit RowSelectionChanged();
}

void TStringGrid::SelectAllRows()
{
    if (RowCount() > 0)
        SelectRows(0, RowCount() - 1);
}

void TStringGrid::ClearRowSelection()
{
    if (!HasRowSelection())
        return;
    UpdateRows(FirstSelectedRow(), LastSelectedRow());
    // Both ends return to -1 together; the old range had to be marked for repaint before this.
    anchorRow_ = extentRow_ = -1;
    emit RowSelectionChanged();
}

// Builds a caption line and then one line per row, with tabs between cells and a newline after
// each line. The row range is cut to the table; if nothing remains of it, the caption line alone
// is returned.
std::string TStringGrid::RowsText(const std::vector<std::string>& captions, int firstRow,
                                  int lastRow) const
{
    std::string text;
    const int columns = ColumnCount();
    firstRow = std::max(0, firstRow);
    lastRow = std::min(lastRow, RowCount() - 1);
    for (std::size_t i = 0; i < captions.size(); ++i) {
        if (i > 0)
            text += '\t';
        text += captions[i];
    }
    text += '\n';
    if (columns == 0 || firstRow > lastRow)
        return text;
    // One pass to size the text, so that a long table is written without regrowing it.
    std::size_t bytes = 0;
    // The extra byte per cell is its separator: a row of 4 cells has 3 tabs and 1 newline.
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = 0; column < columns; ++column)
            bytes += cells_->CellText(column, row).size() + 1;
    text.reserve(text.size() + bytes);
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                text += '\t';
            text += cells_->CellText(column, row);
        }
        text += '\n';
    }
    return text;
}

// Without selected rows the whole table is taken, not the current cell.
std::string TStringGrid::SelectionText(const std::vector<std::string>& captions) const
{
    if (HasRowSelection())
        return RowsText(captions, FirstSelectedRow(), LastSelectedRow());
    return RowsText(captions, 0, RowCount() - 1);
}

int TStringGrid::PageRows() const
{
    // The grid is taller than what is shown of it: the scroll boxes around it do the scrolling.
    const QRect shown = visibleRegion().boundingRect();
    // While nothing of the grid is visible the parent's height stands in for the view, or the
    // grid's own height if it has no parent.
    const int height = shown.isEmpty()
                           ? (parentWidget() ? parentWidget()->height() : this->height())
                           : shown.height();
    // At least one row, so that a page key still moves in a very low view.
    return std::max(1, height / kRowPitch);
}

void TStringGrid::ScrollToCurrent()
{
    // Innermost first: each box brings the cell into its own view.
    const QRect cell = CellRect(col_, row_);
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* box = qobject_cast<TScrollBox*>(up))
            box->ScrollIntoView(this, cell);
}

// The full extent of the table, with a line after the last column and row too.
QSize TStringGrid::sizeHint() const
{
    return QSize(ColumnCount() * kColPitch, RowCount() * kRowPitch);
}

// Requests made before the next paint collapse into one; paintEvent clears the flag, which lets a
// later request through.
void TStringGrid::UpdateWhole()
{
    if (wholeUpdateAsked_)
        return;
    wholeUpdateAsked_ = true;
    update();
}

void TStringGrid::paintEvent(QPaintEvent* event)
{
    wholeUpdateAsked_ = false;  // whatever was asked is painted now, or asked again
    QPainter painter(this);
    const QRect area = event->rect();
    const QPalette& colours = palette();
    painter.fillRect(area, colours.base());

    const int columns = ColumnCount();
    const int rows = RowCount();
    if (columns == 0 || rows == 0)
        return;
    // Turns the painted area into a range of cells. An area wholly beyond the table gives a first
    // index above the last, and only the background is painted.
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
    // Ends on the line below the last painted row, so the vertical lines do not run on into the
    // empty space under the table.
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
    // Selected rows are filled across the table. Without them, the current cell is filled while
    // the grid lacks the focus; with the focus it is framed.
    const bool rowSelection = HasRowSelection();
    // Without selected rows the range is 0 to -1, which is empty: the fill loop does not run and
    // no row below counts as selected.
    const int firstSelected = rowSelection ? std::max(firstRow, FirstSelectedRow()) : 0;
    const int lastSelected = rowSelection ? std::min(lastRow, LastSelectedRow()) : -1;
    const bool filled = !rowSelection && selectionInView && !hasFocus();
    if (filled)
        painter.fillRect(CellRect(col_, row_), colours.highlight());
    for (int row = firstSelected; row <= lastSelected; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
            painter.fillRect(CellRect(column, row), colours.highlight());

    painter.setFont(font());
    const QColor text = colours.color(QPalette::Text);
    const QColor selectedText = colours.color(QPalette::HighlightedText);
    for (int row = firstRow; row <= lastRow; ++row) {
        const bool rowSelected = row >= firstSelected && row <= lastSelected;
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const std::string_view cell = cells_->CellText(column, row);
            if (cell.empty())
                continue;
            const QRect box = CellRect(column, row);
            const QRect textBox(box.left() + kTextInset, box.top() + kTextInset,
                                kDefaultColWidth - kTextInset, kDefaultRowHeight - kTextInset);
            // The highlighted text colour must follow exactly the cells filled above, or text
            // would be drawn in the wrong colour for its background.
            painter.setPen(rowSelected || (filled && column == col_ && row == row_) ? selectedText
                                                                                    : text);
            // Without Qt::TextDontClip the text is cut at the cell's right and bottom edges.
            painter.drawText(textBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                             QString::fromUtf8(cell.data(), qsizetype(cell.size())));
        }
    }

    // Drawn last, so that neither fills nor texts cover the frame. A one-pixel pen draws one pixel
    // beyond the rectangle's width and height, hence the -1 that keeps the frame inside the cell.
    if (selectionInView && hasFocus()) {
        painter.setPen(QPen(colours.color(QPalette::Text), 1, Qt::DotLine));
        painter.drawRect(CellRect(col_, row_).adjusted(0, 0, -1, -1));
    }
}

// Returns a text only when it is too wide for its cell and so appears cut; an empty result means
// no tip.
QString TStringGrid::CellToolTip(int column, int row) const
{
    if (cells_ == nullptr || column < 0 || row < 0 || column >= ColumnCount() || row >= RowCount())
        return QString();
    const std::string_view cell = cells_->CellText(column, row);
    if (cell.empty())
        return QString();
    const QString text = QString::fromUtf8(cell.data(), qsizetype(cell.size()));
    // The room the painting gives a text: the cell less its inset.
    const int room = kDefaultColWidth - kTextInset;
    return fontMetrics().horizontalAdvance(text) > room ? text : QString();
}

bool TStringGrid::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // Outside the table ColumnAt or RowAt gives -1, for which CellToolTip returns an empty
        // text and an open tip is hidden. The cell rectangle passed to showText makes the tip
        // vanish once the pointer leaves that cell.
        const QString tip = CellToolTip(ColumnAt(help->pos().x()), RowAt(help->pos().y()));
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this,
                               CellRect(ColumnAt(help->pos().x()), RowAt(help->pos().y())));
        return true;
    }
    return QWidget::event(event);
}

void TStringGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int column = ColumnAt(at.x());
    const int row = RowAt(at.y());
    if (column >= 0 && row >= 0 && event->button() == Qt::LeftButton) {
        Select(column, row);
        // Shift keeps the old anchor and moves only the extent; a plain click makes the clicked
        // row both ends.
        const bool extend = (event->modifiers() & Qt::ShiftModifier) && HasRowSelection();
        SelectRows(extend ? anchorRow_ : row, row);
    } else if (column >= 0 && row >= 0 && event->button() == Qt::RightButton) {
        // The context menu acts on the selection: a click outside it selects the row first.
        Select(column, row);
        // A right click inside the selected rows leaves them all selected and moves only the
        // current cell.
        if (!HasRowSelection() || row < FirstSelectedRow() || row > LastSelectedRow())
            SelectRows(row, row);
    }
    QWidget::mousePressEvent(event);
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging with the button held extends the selection to the row under the pointer.
    if ((event->buttons() & Qt::LeftButton) && HasRowSelection()) {
        const QPoint at = event->position().toPoint();
        // The inner max keeps the upper bound from falling to -1 in an empty table, as std::clamp
        // needs ordered bounds. A pointer below the last row counts as on it.
        const int row = std::clamp(at.y() / kRowPitch, 0, std::max(0, RowCount() - 1));
        const int column = std::clamp(at.x() / kColPitch, 0, std::max(0, ColumnCount() - 1));
        if (at.y() >= 0 && RowCount() > 0) {
            Select(column, row);
            SelectRows(anchorRow_, row);
        }
    }
    QWidget::mouseMoveEvent(event);
}

void TStringGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAllRows();
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const int lastColumn = ColumnCount() - 1;
    const int lastRow = RowCount() - 1;
    int column = col_;
    int row = row_;
    // Arrow keys may step outside the table here and are refused after the switch, while the page
    // keys stop at the first or last row. Home and End move within the row, and with Ctrl to the
    // table's corner.
    switch (event->key()) {
    case Qt::Key_Left: --column; break;
    case Qt::Key_Right: ++column; break;
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    case Qt::Key_PageUp: row = std::max(0, row - PageRows()); break;
    case Qt::Key_PageDown: row = std::min(lastRow, row + PageRows()); break;
    case Qt::Key_Home:
        column = 0;
        if (ctrl)
            row = 0;
        break;
    case Qt::Key_End:
        column = lastColumn;
        if (ctrl)
            row = lastRow;
        break;
    default: QWidget::keyPressEvent(event); return;
    }
    // Also covers an empty table, where lastColumn or lastRow is -1 and no target passes.
    if (column < 0 || row < 0 || column > lastColumn || row > lastRow)
        return;
    Select(column, row);
    // Without Shift any accepted move, even a sideways one, reduces the selection to the current
    // row.
    SelectRows(shift && HasRowSelection() ? anchorRow_ : row, row);
    // Comes after Select, because the cell to show is read from col_ and row_.
    ScrollToCurrent();
}
