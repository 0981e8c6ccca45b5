#pragma once
// Where the main window opens: its stored (or default) place and size, brought whole onto the
// usable area of one screen, so that the status line and the bottom of every page show without
// maximising. Pure geometry; the window hands in what the screens and the window manager say.
#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

struct TWindowPlacement
{
    QPoint FramePos;   // top-left of the window manager's frame (QWidget::pos())
    QSize ClientSize;  // the window without its frame (QWidget::size())
    bool operator==(const TWindowPlacement &o) const = default;
};

// `placement` as stored, `frame` the margins the window manager's frame adds (empty while
// unknown), `minimum` the smallest client size, `screens` the available areas of the screens
// with the primary screen first. The screen is the one that holds most of the frame (the primary
// one when none does, as after a monitor was removed). The size shrinks to that area, never
// below `minimum`; the frame then moves into it. A frame larger than the area keeps its top-left
// corner, with the title bar, in the area.
TWindowPlacement PlaceWindowOnScreen(const TWindowPlacement &placement, const QMargins &frame, const QSize &minimum,
                                     const QList<QRect> &screens);
