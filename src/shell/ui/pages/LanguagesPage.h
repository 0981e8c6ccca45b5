#pragma once
// The hidden languages page: the three text tables as grids.
#include "shell/ui/ControlSet.h"
#include "shell/ui/Controls.h"

#include <QTableWidget>

class TPageBuilder;

#define LANGUAGES_PAGE_CONTROLS(X) \
    X(QTableWidget, StG_mVLangComponents) \
    X(QTableWidget, StG_mVLangDialogs) \
    X(QTableWidget, StG_mVLangHelp)

MORVANE_CONTROL_SET(TLanguagesPageControls, LANGUAGES_PAGE_CONTROLS)

// Makes the controls, registers each under its name and returns them bound.
TLanguagesPageControls BuildLanguagesPage(TPageBuilder &b, TTabSheet *page);
