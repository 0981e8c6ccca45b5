#pragma once
// One builder per area of the main window (its own header beside it). Each makes the named
// controls of its page and returns them as a typed control set; the features that own a page
// fill in the rest of its controls there and add them to its list.
#include "ChapEditsPage.h"
#include "DatabasePage.h"
#include "Disc2mkvPage.h"
#include "LanguagesPage.h"
#include "MkToolsPage.h"
#include "SettingsPage.h"
#include "Sidebar.h"

// The area page control and its pages (made by the main window).
#define MAIN_AREA_CONTROLS(X) \
    X(TPageControl, PgC_mrv) \
    X(TTabSheet, TaS_mrv_ChapEdits) \
    X(TTabSheet, TaS_mrv_Database) \
    X(TTabSheet, TaS_mrv_Disk2mkv) \
    X(TTabSheet, TaS_mrv_MkTools) \
    X(TTabSheet, TaS_mrv_Settings) \
    X(TTabSheet, TaS_mVLanguages)

MORVANE_CONTROL_SET(TMainAreaControls, MAIN_AREA_CONTROLS)

// Every page's controls, as the main window built them.
struct TMainWindowPages
{
    TMainAreaControls Area;
    TSidebarControls Sidebar;
    TChapEditsPageControls ChapEdits;
    TDatabasePageControls Database;
    TDisc2mkvPageControls Disc2mkv;
    TMkToolsPageControls MkTools;
    TSettingsPageControls Settings;
    TLanguagesPageControls Languages;

    // visit(name, object) over every control of every page.
    template <class Visit> void ForEach(Visit &&visit) const
    {
        Area.ForEach(visit);
        Sidebar.ForEach(visit);
        ChapEdits.ForEach(visit);
        Database.ForEach(visit);
        Disc2mkv.ForEach(visit);
        MkTools.ForEach(visit);
        Settings.ForEach(visit);
        Languages.ForEach(visit);
    }
};
