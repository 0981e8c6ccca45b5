#pragma once
// Global key bindings as shortcuts of the window's menu items and actions: the table of which
// component each global action gives its shortcut to, and the assignment at start and after a
// change of one binding.
#include <QList>
#include <QString>

class IHotKeys;
class ISettingsWindow;

struct TGlobalShortcutTarget
{
    QString Action;    // member name of the global entry
    int CaptionID = 0;
    QString Component; // menu item or action of the main window, or of the side window
    bool SideWindow = false;
};

const QList<TGlobalShortcutTarget> &GlobalShortcutTargets();
// The target of a caption number; nullptr for a negative or unlisted one.
const TGlobalShortcutTarget *GlobalShortcutTargetOf(int captionId);

// Every listed component gets the shortcut of its action (none for a missing entry or key 0).
void AssignMenuShortcuts(IHotKeys &keys, ISettingsWindow &window);
// The component of the global action with that caption number takes the shortcut value (0
// removes it); a negative or unlisted number changes nothing.
void RebindGlobalShortcut(ISettingsWindow &window, int captionId, quint16 shortcut);
