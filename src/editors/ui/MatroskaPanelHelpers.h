#pragma once
// What the Matroska editor's field and list panels share.
#include "shell/LoadSystemInterface.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/Controls.h"
#include "shell/ui/Icons.h"
#include "sources/LoadSystem.h"

#include <QIcon>
#include <QToolButton>

namespace mkvpanels {

// A flat image button with its help text.
inline QToolButton *button(const QString &icon, const QString &tip)
{
    auto *b = new TSpeedButton;
    b->setIcon(ThemeIcon(icon));
    SetHintText(b, tip);
    b->setAutoRaise(true);
    return b;
}

// A button whose hint is help text `helpId`, in the current language.
inline QToolButton *button(const QString &icon, int helpId)
{
    QToolButton *b = button(icon, QString());
    SetHelpHint(b, helpId);
    return b;
}

// Whether Matroska files are read by the program's own reader rather than by MKVToolNix.
inline bool useMatroskaParser() { return ::LoadSystem ? ::LoadSystem->UseMatroskaParser : true; }

} // namespace mkvpanels
