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
inline QToolButton *button(const QString &icon, const TLangText &tip)
{
    auto *b = new TSpeedButton;
    b->setIcon(ThemeIcon(icon));
    SetLanguageText(b, TLanguageTextSlot::Hint, tip);
    b->setAutoRaise(true);
    return b;
}

// A button whose hint is help text `helpId`.
inline QToolButton *button(const QString &icon, int helpId) { return button(icon, TLangText::Help(helpId)); }

// Whether Matroska files are read by the program's own reader rather than by MKVToolNix.
inline bool useMatroskaParser() { return ::LoadSystem ? ::LoadSystem->UseMatroskaParser : true; }

// A file read off the window's thread for the chapter or edition that was selected then: another
// one is selected now, and what was read is not put into it.
inline QString notAppliedText()
{
    return OwnText(QStringLiteral("Not applied: another chapter or edition was selected while the file was read."));
}

} // namespace mkvpanels
