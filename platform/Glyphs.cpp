// The button pictures, painted with antialiasing into transparent 16 x 16 pixmaps.
#include "Glyphs.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// Paints small icons with QPainter, building a fresh pixmap at each call and keeping nothing
// between calls. The picture functions start from BlankGlyph and draw in pixel coordinates, y
// growing downwards, with later shapes covering earlier ones. GreyedGlyph instead takes a finished
// pixmap and uses only its alpha, not its colours. Pixmaps need the GUI application object, so it
// must exist before a call.
QPixmap BlankGlyph()
{
    QPixmap pixmap(kGlyphSize, kGlyphSize);
    // A new pixmap's contents are undefined until filled; this also gives it the alpha channel.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A cogwheel: teeth as a star polygon of alternating radii, with a hole in the middle.
QPainterPath Cogwheel(QPointF centre, double outer, double inner, double hole, int teeth,
                      double phase)
{
    QPolygonF outline;
    // Each tooth takes four corners, two on the outer radius and two on the inner. With 8 teeth
    // that is 32 corners, 11.25 degrees apart.
    const int corners = teeth * 4;
    for (int i = 0; i < corners; ++i) {
        const double angle = phase + 2 * M_PI * i / corners;
        const double radius = (i % 4 < 2) ? outer : inner;
        outline << centre + QPointF(radius * qCos(angle), radius * qSin(angle));
    }
    QPainterPath path;
    path.addPolygon(outline);
    path.closeSubpath();
    QPainterPath bore;
    bore.addEllipse(centre, hole, hole);
    // The bore is cut out rather than painted over, so the button's background shows through it.
    return path.subtracted(bore);
}

}  // namespace

QPixmap CogwheelsGlyph()
{
    QPixmap pixmap = BlankGlyph();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 0.8));
    painter.setBrush(QColor(150, 150, 160));
    painter.drawPath(Cogwheel({6.0, 6.0}, 5.6, 4.0, 1.5, 8, 0.0));
    painter.setBrush(QColor(200, 160, 40));
    // With 6 teeth the corners are 15 degrees apart, so a phase of M_PI / 12 turns this wheel by
    // exactly one corner. Its rim overlaps the first wheel and is painted on top.
    painter.drawPath(Cogwheel({11.6, 11.6}, 4.2, 2.9, 1.1, 6, M_PI / 12));
    return pixmap;
}

QPixmap OkGlyph()
{
    QPixmap pixmap = BlankGlyph();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 128, 0), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({{2.5, 8.5}, {6.5, 12.5}, {13.5, 3.5}}));
    return pixmap;
}

QPixmap CloseGlyph()
{
    QPixmap pixmap = BlankGlyph();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The door frame, the open door leaf, and the arrow leaving through it.
    painter.setPen(QPen(QColor(60, 60, 60), 1.0));
    painter.setBrush(Qt::NoBrush);
    // Half coordinates centre the 1-pixel pen on whole pixels: the edge at 5.5 covers 5 to 6 and
    // stays sharp under antialiasing.
    painter.drawRect(QRectF(5.5, 1.5, 8, 13));
    painter.setBrush(QColor(150, 100, 40));
    // The leaf shares the frame's left edge as its hinge; its free edge sits lower, at 3.5 to
    // 15.5, which makes it look swung open.
    painter.drawPolygon(QPolygonF({{5.5, 1.5}, {9.5, 3.5}, {9.5, 15.5}, {5.5, 14.5}}));
    painter.setPen(QPen(QColor(0, 0, 160), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(4.0, 8.0), QPointF(0.8, 8.0));
    painter.drawPolyline(QPolygonF({{2.6, 6.0}, {0.8, 8.0}, {2.6, 10.0}}));
    return pixmap;
}

QPixmap GreyedGlyph(const QPixmap& glyph)
{
    const QImage source = glyph.toImage().convertToFormat(QImage::Format_ARGB32);
    QImage result(source.size(), QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    const QColor shadow(255, 255, 255);
    const QColor ink(128, 128, 128);
    // Every visible pixel becomes grey ink, with a white copy one pixel down and right.
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const int alpha = qAlpha(source.pixel(x, y));
            if (alpha == 0)
                continue;
            // A pixel in the last row or column casts no shadow, as it would fall outside the
            // image.
            if (x + 1 < result.width() && y + 1 < result.height() &&
                qAlpha(result.pixel(x + 1, y + 1)) == 0)
                result.setPixel(x + 1, y + 1,
                                qRgba(shadow.red(), shadow.green(), shadow.blue(), alpha));
        }
    }
    // Ink replaces a shadow already there: with (3,3) and (4,4) both visible, (4,4) ends grey, and
    // white remains only where the source is transparent.
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const int alpha = qAlpha(source.pixel(x, y));
            if (alpha != 0)
                result.setPixel(x, y, qRgba(ink.red(), ink.green(), ink.blue(), alpha));
        }
    }
    return QPixmap::fromImage(result);
}
