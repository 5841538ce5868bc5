// The scroll box: the bars follow the ranges set by the window, the content moves with the bars.
#include "ScrollBox.h"

#include <QScrollBar>
#include <algorithm>

namespace {

// A page is nine tenths of the visible extent; an arrow moves a tenth of a page.
constexpr int kPageNumerator = 9;
constexpr int kPageDenominator = 10;
constexpr int kStepsPerPage = 10;

void FitBar(QScrollBar* bar, int range, int visible)
{
    const int page = std::max(1, visible * kPageNumerator / kPageDenominator);
    bar->setRange(0, std::max(0, range - visible));
    bar->setPageStep(page);
    bar->setSingleStep(std::max(1, page / kStepsPerPage));
}

}  // namespace

TScrollBox::TScrollBox(QWidget* parent)
    : QAbstractScrollArea(parent), content_(new QWidget(viewport()))
{
    content_->setObjectName("content");
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    // The content keeps the parent's face colour, as the box did before it scrolled.
    viewport()->setBackgroundRole(QPalette::Window);
    UpdateBars();
}

void TScrollBox::AddControl(QWidget* control)
{
    const QRect place = control->geometry();
    const bool hidden =
        control->isHidden() && control->testAttribute(Qt::WA_WState_ExplicitShowHide);
    control->setParent(content_);
    control->setGeometry(place);
    if (!hidden)
        control->show();
}

void TScrollBox::SetHorzRange(int range)
{
    horzRange_ = std::max(0, range);
    UpdateBars();
}

void TScrollBox::SetVertRange(int range)
{
    vertRange_ = std::max(0, range);
    UpdateBars();
}

int TScrollBox::HorzPosition() const { return horizontalScrollBar()->value(); }

int TScrollBox::VertPosition() const { return verticalScrollBar()->value(); }

void TScrollBox::SetHorzPosition(int position)
{
    horizontalScrollBar()->setValue(position);  // the bar clamps it within its bounds
    PlaceContent();
}

void TScrollBox::SetVertPosition(int position)
{
    verticalScrollBar()->setValue(position);
    PlaceContent();
}

namespace {

// The position that shows [low, high) within a view of `extent` from `position`.
int PositionShowing(int position, int extent, int low, int high)
{
    if (high - low > extent || low < position)
        return low;
    if (high > position + extent)
        return high - extent;
    return position;
}

}  // namespace

void TScrollBox::ScrollIntoView(QWidget* inner, const QRect& rect)
{
    if (!content_->isAncestorOf(inner))
        return;
    const QRect place(inner->mapTo(content_, rect.topLeft()), rect.size());
    if (horzRange_ > visible_.width())
        SetHorzPosition(
            PositionShowing(HorzPosition(), visible_.width(), place.left(), place.right() + 1));
    if (vertRange_ > visible_.height())
        SetVertPosition(
            PositionShowing(VertPosition(), visible_.height(), place.top(), place.bottom() + 1));
}

void TScrollBox::scrollContentsBy(int, int) { PlaceContent(); }

void TScrollBox::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateBars();
}

void TScrollBox::UpdateBars()
{
    if (updating_)
        return;
    updating_ = true;
    // Which bars show is worked out here rather than left to the area, so that the visible
    // extents are known at once, also while the box is hidden. A bar shown on one axis narrows
    // the other axis, which may then need its bar too.
    const QSize inner = contentsRect().size();
    const int horzBarHeight = horizontalScrollBar()->sizeHint().height();
    const int vertBarWidth = verticalScrollBar()->sizeHint().width();
    bool horz = false;
    bool vert = false;
    for (int pass = 0; pass < 2; ++pass) {
        horz = horzRange_ > inner.width() - (vert ? vertBarWidth : 0);
        vert = vertRange_ > inner.height() - (horz ? horzBarHeight : 0);
    }
    visible_ = QSize(std::max(0, inner.width() - (vert ? vertBarWidth : 0)),
                     std::max(0, inner.height() - (horz ? horzBarHeight : 0)));
    setHorizontalScrollBarPolicy(horz ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vert ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    FitBar(horizontalScrollBar(), horzRange_, visible_.width());
    FitBar(verticalScrollBar(), vertRange_, visible_.height());
    updating_ = false;
    PlaceContent();
}

void TScrollBox::PlaceContent()
{
    content_->setGeometry(-HorzPosition(), -VertPosition(), std::max(horzRange_, visible_.width()),
                          std::max(vertRange_, visible_.height()));
}
