// The bevel drawing of panels and rules, in the palette's light and dark shades.
#include "Panels.h"

#include <QPainter>

namespace {

// One bevel one pixel wide along the inside of the rectangle.
void DrawBevel(QPainter& painter, const QRect& rect, TBevelCut cut, const QPalette& palette)
{
    // A cut of None leaves the pixels untouched, so callers pass their cut on without testing it
    // first.
    if (cut == TBevelCut::None)
        return;
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    // The light seems to come from the top left: Raised has its top and left edges light and the
    // other two dark, Lowered the reverse.
    const QColor& topLeft = cut == TBevelCut::Raised ? light : dark;
    const QColor& bottomRight = cut == TBevelCut::Raised ? dark : light;
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    // Drawn second, so the two corners shared with the first pair, top right and bottom left, end
    // up in this shade.
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

}  // namespace

TPanel::TPanel(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }

void TPanel::SetBevels(TBevelCut outer, TBevelCut inner)
{
    outer_ = outer;
    inner_ = inner;
    update();
}

int TPanel::BorderWidth() const
{
    // Raised outside with None inside gives 1, two visible bevels give 2; paintEvent insets its
    // drawing by the same rule.
    return (outer_ != TBevelCut::None ? 1 : 0) + (inner_ != TBevelCut::None ? 1 : 0);
}

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect rect = this->rect();
    DrawBevel(painter, rect, outer_, palette());
    // The inner bevel moves in only when an outer one occupies the edge; alone it lies on the edge
    // itself.
    if (outer_ != TBevelCut::None)
        rect.adjust(1, 1, -1, -1);
    DrawBevel(painter, rect, inner_, palette());
}

TBevel::TBevel(QWidget* parent) : QWidget(parent) {}

void TBevel::paintEvent(QPaintEvent*)
{
    if (cut_ == TBevelCut::None)
        return;
    QPainter painter(this);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    const QRect outer = rect();
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    // The outer line in one shade, the inner in the other: a groove or a ridge.
    DrawBevel(painter, outer, cut_, palette());
    // At two pixels high the inset rectangle has height 0 and is invalid. The two rows are then
    // drawn again at full length, because the right edge of the outer bevel has put the other
    // shade on the top row's last pixel.
    if (inner.isValid())
        DrawBevel(painter, inner,
                  cut_ == TBevelCut::Lowered ? TBevelCut::Raised : TBevelCut::Lowered, palette());
    else {
        painter.setPen(cut_ == TBevelCut::Lowered ? dark : light);
        painter.drawLine(outer.topLeft(), outer.topRight());
        painter.setPen(cut_ == TBevelCut::Lowered ? light : dark);
        painter.drawLine(outer.bottomLeft(), outer.bottomRight());
    }
}
