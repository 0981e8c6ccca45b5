/*
 * Reduces a key event to key code and shift state and looks up its action in the binding store;
 * without a store the result is empty.
 */
#include "RegisterFeatures.h"

#include "settings/SettingsInterface.h"
#include "settings/ui/KeyEvents.h"
#include "shell/MorvaneBase.h"

#include <QKeyEvent>
#include <QString>

QString FindBoundKeyAction(const QString &component, const QString &subComponent, const QKeyEvent &event)
{
    if (!HotKeysStore)
        return QString();
    return HotKeysStore->FindComponentAction(component, subComponent, KeyCodeOfEvent(event), ShiftStateOfEvent(event));
}
