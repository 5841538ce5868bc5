// The string grid: a table of single-line text cells painted straight from a data source, one
// current cell and a selection of whole rows, none editable. It keeps no cells of its own.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the grid shows. Texts are UTF-8; a cell never written gives the empty text.
class GridCells {
public:
    virtual ~GridCells() = default;
    virtual int ColumnCount() const = 0;
    virtual int RowCount() const = 0;
    virtual std::string_view CellText(int column, int row) const = 0;
};

class TStringGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultColWidth = 70;
    static constexpr int kDefaultRowHeight = 15;
    static constexpr int kGridLineWidth = 1;
    static constexpr int kTextInset = 2;

    explicit TStringGrid(QWidget* parent = nullptr);

    // The source of the cells; nullptr shows an empty grid. The grid does not own it.
    void SetCells(const GridCells* cells);
    const GridCells* Cells() const { return cells_; }

    int DefaultColWidth() const { return kDefaultColWidth; }
    int DefaultRowHeight() const { return kDefaultRowHeight; }
    int ColumnCount() const;
    int RowCount() const;

    // The cell at a point of the grid, or -1 on an axis where the point lies beyond the cells.
    int ColumnAt(int x) const;
    int RowAt(int y) const;
    QRect CellRect(int column, int row) const;
    // The whole text of a cell too narrow to show it, the tooltip of that cell; the empty text
    // for a cell whose text fits (or an empty one, or none).
    QString CellToolTip(int column, int row) const;

    // The current cell; (0, 0) at first.
    int Col() const { return col_; }
    int Row() const { return row_; }
    void Select(int column, int row);

    // The selected rows, first to last; none at first. A click selects the row under it,
    // Shift extends the selection from the row where it began, the keys move the current cell
    // and select its row (Shift: extend), Ctrl+A selects every row.
    bool HasRowSelection() const { return anchorRow_ >= 0; }
    int FirstSelectedRow() const;
    int LastSelectedRow() const;
    void SelectRows(int anchorRow, int lastRow);
    void SelectAllRows();
    void ClearRowSelection();

    // The rows first to last as tab-separated lines ending in LF, under a line of the captions
    // (one per column). The cells hold no tab and no line end.
    std::string RowsText(const std::vector<std::string>& captions, int firstRow, int lastRow) const;
    // Every selected row, or every row when none is selected.
    std::string SelectionText(const std::vector<std::string>& captions) const;

    // A repaint of the whole grid, asked for once until it is painted: a run asks for one
    // before every wait for a number, and each asking costs more than the painting it asks for.
    void UpdateWhole();

    // The rows that one page of the visible part holds, at least 1.
    int PageRows() const;
    // Scrolls every scroll box around the grid so that the current cell is in view.
    void ScrollToCurrent();

signals:
    void SelectionChanged(int column, int row);
    void RowSelectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QSize sizeHint() const override;
    bool event(QEvent* event) override;

private:
    void UpdateRows(int first, int last);

    const GridCells* cells_ = nullptr;
    int col_ = 0;
    int row_ = 0;
    int anchorRow_ = -1;             // where the selection began; -1: none
    int extentRow_ = -1;             // where it ends
    bool wholeUpdateAsked_ = false;  // by UpdateWhole, until the next painting
};
