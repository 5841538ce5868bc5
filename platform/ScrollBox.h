// A scroll box whose ranges and positions are set explicitly, never derived from its controls:
// the range of an axis is the extent of the scrolled content on that axis.
#pragma once

#include <QAbstractScrollArea>

class QScrollBar;

class TScrollBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TScrollBox(QWidget* parent = nullptr);

    // The parent of the scrolled controls; it moves as a whole when a position changes.
    QWidget* Content() const { return content_; }
    // Moves a control into the scrolled content, keeping its place (used by the stored layouts).
    void AddControl(QWidget* control);

    // A bar shows only while its range exceeds the visible extent of its axis; the position runs
    // from 0 to the range minus the visible extent, and a new range brings it back within.
    int HorzRange() const { return horzRange_; }
    void SetHorzRange(int range);
    int HorzPosition() const;
    void SetHorzPosition(int position);

    int VertRange() const { return vertRange_; }
    void SetVertRange(int range);
    int VertPosition() const;
    void SetVertPosition(int position);

    // Moves the positions so that a rectangle of a control inside the content (in the control's
    // coordinates) comes into view, as far as the ranges allow; nothing moves for one in view.
    void ScrollIntoView(QWidget* inner, const QRect& rect);

    // The client extents inside the frame and the bars shown; known before the box is shown.
    int VisibleWidth() const { return visible_.width(); }
    int VisibleHeight() const { return visible_.height(); }

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateBars();
    void PlaceContent();

    QWidget* content_;
    int horzRange_ = 0;
    int vertRange_ = 0;
    QSize visible_;
    bool updating_ = false;
};
