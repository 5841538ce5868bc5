// The string grid: a table of single-line text cells painted straight from a data source, one
// cell selectable, none editable. It keeps no cells of its own.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string_view>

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

    // The selected cell; (0, 0) at first.
    int Col() const { return col_; }
    int Row() const { return row_; }
    void Select(int column, int row);

signals:
    void SelectionChanged(int column, int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QSize sizeHint() const override;

private:
    const GridCells* cells_ = nullptr;
    int col_ = 0;
    int row_ = 0;
};
