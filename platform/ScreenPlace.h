// Windows kept on the screen: a window whose fixed place would put it partly off the screen's
// available area is moved into it; a window that fits keeps its place.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

class QWidget;

// The top-left corner of a frame within an area: unchanged when the frame fits; otherwise moved
// the least that brings it inside, and to the area's top-left corner on an axis where the frame
// is larger than the area.
QPoint PlaceWithin(const QRect& frame, const QRect& area);

// The window system's frame around a window, once it is known (after its first showing).
QMargins KnownFrameMargins(const QWidget* window);

// Moves a window so that its frame lies within the available area of its screen. Before the
// window system has framed it, its frame is taken to be that of another window.
void KeepOnScreen(QWidget* window, const QMargins& assumedFrame = {});
