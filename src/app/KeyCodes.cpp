/*
 * Makes the shared key mapper yield the same codes the binding lookup uses.
 */
#include "RegisterFeatures.h"

#include "settings/ui/KeyEvents.h"
#include "shell/ui/KeyCodeMapper.h"

#include <QKeyEvent>

void RegisterKeyCodeMapper()
{
    EventKeyCodeMapper() = [](const QKeyEvent &e) { return int(KeyCodeOfEvent(e)); };
}
