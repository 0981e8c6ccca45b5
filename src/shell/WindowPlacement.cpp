/*
 * Takes the screen area that overlaps the stored frame most, fits the client size to it and then
 * moves the frame inside. The size is settled first because the room left for the position depends
 * on it.
 */
#include "WindowPlacement.h"

#include <algorithm>

namespace {

QRect frameRect(const TWindowPlacement &p, const QMargins &frame)
{
    return QRect(p.FramePos, p.ClientSize.grownBy(frame));
}

qint64 overlap(const QRect &a, const QRect &b)
{
    const QRect i = a.intersected(b);
    return i.isEmpty() ? 0 : qint64(i.width()) * i.height();
}

// start moved so that [start, start + length) lies in [low, low + room), the low end first.
int clampInto(int start, int length, int low, int room)
{
    // A frame of 1200 at 1000 in a room of 1920 from 0 moves to 720; one of 2000 gives -80, which
    // max lifts to 0.
    return std::max(low, std::min(start, low + room - length));
}

} // namespace

TWindowPlacement PlaceWindowOnScreen(const TWindowPlacement &placement, const QMargins &frame, const QSize &minimum,
                                     const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return placement;
    const QRect stored = frameRect(placement, frame);
    QRect area = screens.first();
    qint64 best = 0;
    // On equal overlap the earlier screen stays chosen.
    for (const QRect &s : screens)
        if (const qint64 o = overlap(stored, s); o > best) {
            best = o;
            area = s;
        }
    TWindowPlacement out;
    const QSize room = area.size().shrunkBy(frame);
    out.ClientSize = placement.ClientSize.boundedTo(room).expandedTo(minimum);
    const QSize outer = out.ClientSize.grownBy(frame);
    out.FramePos = QPoint(clampInto(stored.x(), outer.width(), area.x(), area.width()),
                          clampInto(stored.y(), outer.height(), area.y(), area.height()));
    return out;
}
