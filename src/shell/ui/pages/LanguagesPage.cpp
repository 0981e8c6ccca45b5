/*
 * Stacks the three grids in one vertical layout and returns them bound by the names they were
 * registered under a moment before.
 */
#include "LanguagesPage.h"

#include "shell/ui/PageBuilder.h"

#include <QBoxLayout>

// Never shown: the three text tables as grids.
TLanguagesPageControls BuildLanguagesPage(TPageBuilder &b, TTabSheet *page)
{
    TPageBuilder::VBox(page);
    b.StringGrid(page, QStringLiteral("StG_mVLangComponents"));
    b.StringGrid(page, QStringLiteral("StG_mVLangDialogs"));
    b.StringGrid(page, QStringLiteral("StG_mVLangHelp"));
    return BoundControls<TLanguagesPageControls>(b.Registry());
}
