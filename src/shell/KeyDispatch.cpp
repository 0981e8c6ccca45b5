/*
 * Finds the action for a key through a name stored on the control itself, and passes "key used"
 * from a key routine back to the dispatcher in one flag that is cleared when read.
 */
#include "KeyDispatch.h"

#include "shell/MorvaneBase.h"
#include "settings/SettingsInterface.h"

#include <QObject>
#include <QVariant>

namespace {
bool g_handled = false;
}

void SetKeySubComponent(QObject *control, const QString &subComponent)
{
    if (control)
        control->setProperty(KeySubComponentProperty, subComponent);
}

QString KeySubComponentOf(const QObject *control)
{
    return control ? control->property(KeySubComponentProperty).toString() : QString();
}

QString FindKeyAction(const QString &component, const QObject *control, int key, int shift)
{
    const QString sub = KeySubComponentOf(control);
    if (sub.isEmpty() || !HotKeysStore || key == 0)
        return {};
    // The mask keeps the Shift, Alt and Ctrl bits and drops higher ones, which would spoil the
    // lookup.
    return HotKeysStore->FindComponentAction(component, sub, key, shift & 7);
}

void MarkKeyHandled() { g_handled = true; }

bool TakeKeyHandled()
{
    const bool h = g_handled;
    g_handled = false;
    return h;
}

bool IsFixedPasteKey(int key, int shift, bool *append)
{
    if (key != 86 || !(shift & 4))
        return false;
    // A shift of 4 (Ctrl) gives true, 5 (Ctrl and Shift) gives false. For other keys append is
    // left unwritten.
    if (append)
        *append = !(shift & 1);
    return true;
}
