#pragma once
// The small control services many features share, as decisions without widgets: the standard
// frame rates and the choice among them, the Matroska target types, the width of a drop-down
// list and stepping through lists with wrap-around. The window side (ui/ControlServicesUi.h)
// applies the answers to its combo boxes, lists and trees.
#include <QList>
#include <QString>
#include <QStringList>

// Setting "Looping" (default true): stepping wraps around at the ends.
extern bool Looping;
// Setting "autoFocusValues" (default true): editors may move the focus to the next value.
extern bool AutoFocusValues;

// The twelve standard frame rates, item 0 to 11.
const QStringList &StandardFrameRates();

// What a frame-rate text selects: the item (-1 for none), the text the combo then shows and the
// rate. A standard rate selects its item; any other readable rate shows itself; an unreadable text
// falls back to "24000/1001".
struct TFpsChoice
{
    int Index = -1;
    QString Text;
    long double Value = 0;
};
TFpsChoice FpsChoice(const QString &text);

// One item of a target-type list: caption and image index (46 none, 57 audio, 58 video or both).
struct TTargetTypeItem
{
    QString Caption;
    int ImageIndex = 0;
};
// Items after the first ("are not using") for a target-type value 0 (all) to 7 (10); other
// values give none.
QList<TTargetTypeItem> TargetTypeNames(int value);
// Selection after a refill: item 0 stays item 0, anything else (none too) becomes item 1.
int TargetTypeSelectionAfter(int previousIndex);

// Width of a drop-down list: 1 for no items, else the widest text plus 8, plus 24 more when the
// list holds more items than it shows at once.
int DropDownListWidth(const QList<int> &textWidths, int visibleItems);

// Next index when stepping a list of `count` items from `current` (-1 for none). Forward past the
// last item wraps to the first when Looping or `wrapForward`; backward before the first wraps to
// the last when Looping only. Otherwise the current index stays.
int StepListIndex(int current, int count, bool forward, bool wrapForward, bool looping);
// Tree stepping over visible nodes: next (previous) after the focused one; at the end the first
// (last) with Looping, else -1 (no node).
int StepTreeIndex(int current, int count, bool forward, bool looping);

// True when screen position x lies on a control's left edge strip: from its left to 22 pixels right
// of it, both included.
bool IsOnControlStart(int mouseX, int controlLeft);
