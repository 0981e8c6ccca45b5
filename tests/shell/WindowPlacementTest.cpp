#include "shell/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

struct PlacementCase
{
    const char *name;
    TWindowPlacement stored;
    QMargins frame;
    QList<QRect> screens;
    TWindowPlacement placed;
};

const QSize kMinimum(990, 620);
const QMargins kFrame(1, 20, 1, 5); // openbox: a border of one pixel, a title bar, a bottom edge

} // namespace

// The stored place and size stay where they fit; otherwise the whole frame moves onto the usable
// area of the screen that holds most of it (the primary one when none does), shrinking to that
// area but never below the window's smallest size.
TEST(WindowPlacement, TheWholeFrameComesOntoAScreen)
{
    const QRect hd(0, 0, 1366, 768), small(0, 0, 1280, 720);
    const PlacementCase cases[] = {
        {"first start, 1366x768: up by what hangs off", {{200, 200}, kMinimum}, kFrame, {hd}, {{200, 123}, kMinimum}},
        {"first start, 1280x720", {{200, 200}, kMinimum}, kFrame, {small}, {{200, 75}, kMinimum}},
        {"frame not known yet: the window alone", {{200, 200}, kMinimum}, {}, {hd}, {{200, 148}, kMinimum}},
        {"a place that fits is kept", {{40, 30}, {1000, 640}}, kFrame, {small}, {{40, 30}, {1000, 640}}},
        {"right edge over the screen's", {{600, 10}, kMinimum}, kFrame, {small}, {{288, 10}, kMinimum}},
        {"above the top", {{100, -50}, kMinimum}, kFrame, {small}, {{100, 0}, kMinimum}},
        {"from a larger monitor: shrunk to the screen", {{1700, 900}, {1500, 1000}}, kFrame, {small},
         {{0, 0}, {1278, 695}}},
        {"from a monitor that is gone: the primary screen", {{-1400, 100}, kMinimum}, kFrame, {small},
         {{0, 75}, kMinimum}},
        {"a panel at the top: below it", {{200, 0}, kMinimum}, kFrame, {QRect(0, 30, 1366, 738)},
         {{200, 30}, kMinimum}},
        {"on the second screen, above its task bar", {{2000, 500}, kMinimum}, kFrame,
         {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1366, 728)}, {{2000, 83}, kMinimum}},
        {"across two screens, more on the first", {{1200, 100}, kMinimum}, kFrame,
         {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1366, 768)}, {{928, 100}, kMinimum}},
        {"across two screens, more on the second", {{1500, 100}, kMinimum}, kFrame,
         {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1366, 768)}, {{1920, 100}, kMinimum}},
        {"on neither of two screens: the primary one, listed first", {{-1400, 100}, kMinimum}, kFrame,
         {QRect(1366, 0, 1366, 768), QRect(0, 0, 1366, 768)}, {{1366, 100}, kMinimum}},
        {"a screen below the smallest size: title bar on it", {{200, 200}, kMinimum}, kFrame,
         {QRect(0, 0, 800, 600)}, {{0, 0}, kMinimum}},
        {"no screen: as stored", {{200, 200}, kMinimum}, kFrame, {}, {{200, 200}, kMinimum}},
    };
    for (const PlacementCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TWindowPlacement p = PlaceWindowOnScreen(c.stored, c.frame, kMinimum, c.screens);
        EXPECT_EQ(p.FramePos, c.placed.FramePos);
        EXPECT_EQ(p.ClientSize, c.placed.ClientSize);
    }
}
