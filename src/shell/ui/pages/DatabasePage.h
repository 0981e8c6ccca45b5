#pragma once
// The chapter database page: login, account, main (search and info over the results) and logs.
#include "shell/ui/ControlSet.h"
#include "shell/ui/Controls.h"

#include <QSplitter>

class TPageBuilder;

#define DATABASE_PAGE_CONTROLS(X) \
    X(TPageControl, PgC_DataBase) \
    X(TTabSheet, TaS_DB_Login) \
    X(TTabSheet, TaS_DB_Account) \
    X(TTabSheet, TaS_DB_Main) \
    X(QSplitter, Spl_DB_Main) \
    X(TPageControl, PgC_DB_Main_Top) \
    X(TTabSheet, TaS_DB_Main_TopSearch) \
    X(TTabSheet, TaS_DB_Main_TopInfo) \
    X(TTabSheet, TaS_DB_Logs)

MORVANE_CONTROL_SET(TDatabasePageControls, DATABASE_PAGE_CONTROLS)

// Makes the controls, registers each under its name and returns them bound.
TDatabasePageControls BuildDatabasePage(TPageBuilder &b, TTabSheet *page);
