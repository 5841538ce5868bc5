// The place of a window within its screen's available area.
#include "ScreenPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

int WithinAxis(int start, int length, int areaStart, int areaLength)
{
    if (length >= areaLength)
        return areaStart;
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}

}  // namespace

QPoint PlaceWithin(const QRect& frame, const QRect& area)
{
    return {WithinAxis(frame.left(), frame.width(), area.left(), area.width()),
            WithinAxis(frame.top(), frame.height(), area.top(), area.height())};
}

QMargins KnownFrameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

void KeepOnScreen(QWidget* window, const QMargins& assumedFrame)
{
    // A window's position is that of its frame, also before the window system has put the
    // frame around it; only the frame's size needs the margins.
    const QMargins known = KnownFrameMargins(window);
    const QMargins margins = known.isNull() ? assumedFrame : known;
    const QRect frame(window->pos(), window->size().grownBy(margins));
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (screen == nullptr)
        screen = window->screen();
    if (screen == nullptr)
        return;
    const QPoint place = PlaceWithin(frame, screen->availableGeometry());
    if (place != frame.topLeft())
        window->move(place);
}
