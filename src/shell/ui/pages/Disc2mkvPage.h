/*
 * Declares the typed control set of the disc-to-MKV page and the function that builds it.
 * DISC2MKV_PAGE_CONTROLS lists type and name pairs, MORVANE_CONTROL_SET makes the struct from
 * them, and BuildDisc2mkvPage returns it filled from the builder's registry. The BD and DVD halves
 * follow one naming scheme, with the kind in the middle of each name.
 */
#pragma once
// The disc-to-MKV page: the disc-kind bar and one page per disc kind with its control bar over
// the information and log pages.
#include "shell/ui/ControlSet.h"
#include "shell/ui/Controls.h"

// Only a reference to the builder is needed here, so its header stays out of the files that
// include this one.
class TPageBuilder;

// Some of these names appear nowhere as literals in Disc2mkvPage.cpp: the bar and InfoLog names
// are put together from the kind, and the Pan_SpB_ panels belong to the buttons handed to Bar and
// ButtonRow. For the eight BD buttons that makes 17 entries, one row panel and eight pairs.
#define DISC2MKV_PAGE_CONTROLS(X) \
    X(TPanel, Pan_D2mkvBar_down) \
    X(TPanel, Pan_D2mkvBar) \
    X(TPanel, Pan_SpB_D2mkvBar_Bluray) \
    X(TSpeedButton, SpB_D2mkvBar_Bluray) \
    X(TPanel, Pan_SpB_D2mkvBar_DVD) \
    X(TSpeedButton, SpB_D2mkvBar_DVD) \
    X(TFocusButton, Btn_Focus_D2mkvBar) \
    X(TPageControl, PgC_Disc2mkv) \
    X(TTabSheet, TaS_D2m_BD) \
    X(TPanel, Pan_D2m_BD_CtrlBar) \
    X(TPanel, Pan_SpB_D2m_BD_Multi) \
    X(TSpeedButton, SpB_D2m_BD_Multi) \
    X(TPanel, Pan_SpB_D2m_BD_RunBatch) \
    X(TSpeedButton, SpB_D2m_BD_RunBatch) \
    X(TPanel, Pan_SpB_D2m_BD_MKV) \
    X(TSpeedButton, SpB_D2m_BD_MKV) \
    X(TPanel, Pan_SpB_D2m_BD_UserExit) \
    X(TSpeedButton, SpB_D2m_BD_UserExit) \
    X(TPanel, Pan_SpB_D2m_BD_TitleProfiles) \
    X(TSpeedButton, SpB_D2m_BD_TitleProfiles) \
    X(TPanel, Pan_SpB_D2m_BD_Cutting) \
    X(TSpeedButton, SpB_D2m_BD_Cutting) \
    X(TPanel, Pan_SpB_D2m_BD_AddSub) \
    X(TSpeedButton, SpB_D2m_BD_AddSub) \
    X(TPanel, Pan_SpB_D2m_BD_PlayOpen) \
    X(TSpeedButton, SpB_D2m_BD_PlayOpen) \
    X(TPageControl, PgC_D2m_BD_InfoLog) \
    X(TTabSheet, TaS_D2m_BD_Info) \
    X(TTabSheet, TaS_D2m_BD_Log) \
    X(TTabSheet, TaS_D2m_BD_LogMTX) \
    X(TTabSheet, TaS_D2m_BD_LogEditTool) \
    X(TTabSheet, TaS_D2m_BD_LogBDS2S) \
    X(TTabSheet, TaS_D2m_DVD) \
    X(TPanel, Pan_D2m_DVD_CtrlBar) \
    X(TPanel, Pan_SpB_D2m_DVD_DemuxMulti) \
    X(TSpeedButton, SpB_D2m_DVD_DemuxMulti) \
    X(TPanel, Pan_SpB_D2m_DVD_RunBatch) \
    X(TSpeedButton, SpB_D2m_DVD_RunBatch) \
    X(TPanel, Pan_SpB_D2m_DVD_MKV) \
    X(TSpeedButton, SpB_D2m_DVD_MKV) \
    X(TPanel, Pan_SpB_D2m_DVD_UserExit) \
    X(TSpeedButton, SpB_D2m_DVD_UserExit) \
    X(TPanel, Pan_SpB_D2m_DVD_TitleProfiles) \
    X(TSpeedButton, SpB_D2m_DVD_TitleProfiles) \
    X(TPanel, Pan_SpB_D2m_DVD_Cutting) \
    X(TSpeedButton, SpB_D2m_DVD_Cutting) \
    X(TPanel, Pan_SpB_D2m_DVD_AddSub) \
    X(TSpeedButton, SpB_D2m_DVD_AddSub) \
    X(TPanel, Pan_SpB_D2m_DVD_PlayOpen) \
    X(TSpeedButton, SpB_D2m_DVD_PlayOpen) \
    X(TPageControl, PgC_D2m_DVD_InfoLog) \
    X(TTabSheet, TaS_D2m_DVD_Info) \
    X(TTabSheet, TaS_D2m_DVD_Log) \
    X(TTabSheet, TaS_D2m_DVD_LogMTX) \
    X(TTabSheet, TaS_D2m_DVD_LogBDS2S)

// Renaming an entry renames the struct member as well as the key it is bound by.
MORVANE_CONTROL_SET(TDisc2mkvPageControls, DISC2MKV_PAGE_CONTROLS)

// Makes the controls, registers each under its name and returns them bound.
TDisc2mkvPageControls BuildDisc2mkvPage(TPageBuilder &b, TTabSheet *page);
