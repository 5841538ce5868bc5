// Text fitting for labels with a fixed box, measured with the font metrics Qt draws with.
#include "TextFit.h"

#include <QFontMetrics>
#include <QLabel>

// Measures a label's text against its contents rectangle and shrinks the label's font until it
// fits. The measuring reads the font back from the label, so each smaller size is set there before
// the next test.
bool TextFitsBox(const QLabel* label)
{
    const QRect box = label->contentsRect();
    const QFontMetrics metrics(label->font());
    const QString text = label->text();
    if (label->wordWrap()) {
        const QRect needed = metrics.boundingRect(QRect(0, 0, box.width(), 100000),
                                                  Qt::TextWordWrap | int(label->alignment()), text);
        return needed.width() <= box.width() && needed.height() <= box.height();
    }
    // QRect::right() is the last column inside the rectangle, so in a box 50 wide the ink may end
    // at 49.
    const QRect ink = metrics.tightBoundingRect(text);
    return metrics.horizontalAdvance(text) <= box.width() && ink.right() < box.width() &&
           ink.height() <= box.height();
}

int FitFontToBox(QLabel* label)
{
    QFont font = label->font();
    int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    while (!TextFitsBox(label) && pixels > kSmallestFittedPixels) {
        font.setPixelSize(--pixels);
        label->setFont(font);
    }
    return pixels;
}
