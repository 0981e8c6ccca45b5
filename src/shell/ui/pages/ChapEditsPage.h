/*
 * Declares the chapter editors' page as one typed control set plus the function that fills it.
 * CHAPEDITS_PAGE_CONTROLS is the list of type and name pairs, and MORVANE_CONTROL_SET turns it
 * into TChapEditsPageControls. The builder puts the widgets on the given tab sheet, registers them
 * under their names and hands back the set that points at them. Pages.h keeps that set as the
 * ChapEdits member of TMainWindowPages, whose ForEach walks it together with the other pages'
 * sets. A name thus ties together the list, the registry and the code that uses the member.
 */
#pragma once
// The chapter editors' page: the editors bar, the control bar (Matroska rows and the OGG /
// AVCHD row), the editors' page controls, the file and feature bars and the chapter settings.
#include "shell/ui/ControlSet.h"
#include "shell/ui/Controls.h"

#include <QSplitter>

// A forward declaration is enough because the builder is only taken by reference here; a source
// that calls its members includes shell/ui/PageBuilder.h itself. QSplitter does get its header
// above, since the list names it as a control type.
class TPageBuilder;

// Each entry is X(type, name), and the name is also the registry key, so both must be spelled
// alike: SpB_mV_CtrlBa_XML_Chap_addBefor ends without the e of
// SpB_mV_CtrlBa_XML_Edition_addBefore. Every speed button follows a panel named Pan_ plus the
// button's name, so the file bar with its four buttons takes 11 entries: two bar panels, four
// pairs and the focus button. Btn_Focus_CtrlBa is listed once, after both the XML and the
// AVCHD_OGG bar. The backslashes join the lines into one macro, so a // comment inside the list
// would swallow the entries after it.
#define CHAPEDITS_PAGE_CONTROLS(X) \
    X(TPanel, Pan_mV_ChapEditsbar_down) \
    X(TPanel, Pan_mV_ChapEditsbar) \
    X(TPanel, Pan_SpB_mV_ChapEditsBa_Matroska) \
    X(TSpeedButton, SpB_mV_ChapEditsBa_Matroska) \
    X(TPanel, Pan_SpB_mV_ChapEditsBa_OGG) \
    X(TSpeedButton, SpB_mV_ChapEditsBa_OGG) \
    X(TPanel, Pan_SpB_mV_ChapEditsBa_AVCHD) \
    X(TSpeedButton, SpB_mV_ChapEditsBa_AVCHD) \
    X(TPanel, Pan_SpB_mV_ChapEditsBa_Converter) \
    X(TSpeedButton, SpB_mV_ChapEditsBa_Converter) \
    X(TFocusButton, Btn_Focus_ChapEditsBa) \
    X(QSplitter, Spl_ChapEdits) \
    X(TPanel, Pan_mV_Controllbar_down) \
    X(TPanel, Pan_mV_Controllbar_XML) \
    X(TPanel, Pan_SpB_mV_CtrlBa_XML_new) \
    X(TSpeedButton, SpB_mV_CtrlBa_XML_new) \
    X(TPanel, Pan_SpB_mV_CtrlBa_XML_Edition_addFirst) \
    X(TSpeedButton, SpB_mV_CtrlBa_XML_Edition_addFirst) \
    X(TPanel, Pan_SpB_mV_CtrlBa_XML_Edition_addBefore) \
    X(TSpeedButton, SpB_mV_CtrlBa_XML_Edition_addBefore) \
    X(TPanel, Pan_SpB_mV_CtrlBa_XML_up) \
    X(TSpeedButton, SpB_mV_CtrlBa_XML_up) \
    X(TPanel, Pan_SpB_mV_CtrlBa_XML_Chap_addFirst) \
    X(TSpeedButton, SpB_mV_CtrlBa_XML_Chap_addFirst) \
    X(TPanel, Pan_SpB_mV_CtrlBa_XML_Chap_addBefor) \
    X(TSpeedButton, SpB_mV_CtrlBa_XML_Chap_addBefor) \
    X(TPanel, Pan_SpB_mV_CtrlBa_XML_Chap_addSubFirst) \
    X(TSpeedButton, SpB_mV_CtrlBa_XML_Chap_addSubFirst) \
    X(TPanel, Pan_SpB_mV_CtrlBa_XML_Copy) \
    X(TSpeedButton, SpB_mV_CtrlBa_XML_Copy) \
    X(TPanel, Pan_SpB_mV_CtrlBa_XML_Tags) \
    X(TSpeedButton, SpB_mV_CtrlBa_XML_Tags) \
    X(TPanel, Pan_SpB_mV_CtrlBa_XML_Edition_addLast) \
    X(TSpeedButton, SpB_mV_CtrlBa_XML_Edition_addLast) \
    X(TPanel, Pan_SpB_mV_CtrlBa_XML_Edition_addAfter) \
    X(TSpeedButton, SpB_mV_CtrlBa_XML_Edition_addAfter) \
    X(TPanel, Pan_SpB_mV_CtrlBa_XML_down) \
    X(TSpeedButton, SpB_mV_CtrlBa_XML_down) \
    X(TPanel, Pan_SpB_mV_CtrlBa_XML_Chap_addLast) \
    X(TSpeedButton, SpB_mV_CtrlBa_XML_Chap_addLast) \
    X(TPanel, Pan_SpB_mV_CtrlBa_XML_Chap_addAfter) \
    X(TSpeedButton, SpB_mV_CtrlBa_XML_Chap_addAfter) \
    X(TPanel, Pan_SpB_mV_CtrlBa_XML_Chap_addSubLast) \
    X(TSpeedButton, SpB_mV_CtrlBa_XML_Chap_addSubLast) \
    X(TPanel, Pan_SpB_mV_CtrlBa_XML_Duplicate) \
    X(TSpeedButton, SpB_mV_CtrlBa_XML_Duplicate) \
    X(TPanel, Pan_SpB_mV_CtrlBa_XML_del) \
    X(TSpeedButton, SpB_mV_CtrlBa_XML_del) \
    X(TPanel, Pan_mV_Controllbar_AVCHD_OGG) \
    X(TPanel, Pan_SpB_mV_CtrlBa_AVCHD_OGG_new) \
    X(TSpeedButton, SpB_mV_CtrlBa_AVCHD_OGG_new) \
    X(TPanel, Pan_SpB_mV_CtrlBa_AVCHD_OGG_addFirst) \
    X(TSpeedButton, SpB_mV_CtrlBa_AVCHD_OGG_addFirst) \
    X(TPanel, Pan_SpB_mV_CtrlBa_AVCHD_OGG_addLast) \
    X(TSpeedButton, SpB_mV_CtrlBa_AVCHD_OGG_addLast) \
    X(TPanel, Pan_SpB_mV_CtrlBa_AVCHD_OGG_addBefore) \
    X(TSpeedButton, SpB_mV_CtrlBa_AVCHD_OGG_addBefore) \
    X(TPanel, Pan_SpB_mV_CtrlBa_AVCHD_OGG_addAfter) \
    X(TSpeedButton, SpB_mV_CtrlBa_AVCHD_OGG_addAfter) \
    X(TPanel, Pan_SpB_mV_CtrlBa_AVCHD_OGG_up) \
    X(TSpeedButton, SpB_mV_CtrlBa_AVCHD_OGG_up) \
    X(TPanel, Pan_SpB_mV_CtrlBa_AVCHD_OGG_down) \
    X(TSpeedButton, SpB_mV_CtrlBa_AVCHD_OGG_down) \
    X(TPanel, Pan_SpB_mV_CtrlBa_AVCHD_OGG_copy) \
    X(TSpeedButton, SpB_mV_CtrlBa_AVCHD_OGG_copy) \
    X(TPanel, Pan_SpB_mV_CtrlBa_AVCHD_OGG_del) \
    X(TSpeedButton, SpB_mV_CtrlBa_AVCHD_OGG_del) \
    X(TFocusButton, Btn_Focus_CtrlBa) \
    X(TPanel, Pan_ChapEdits) \
    X(TPageControl, PgC_ChapsMatroska) \
    X(TPageControl, PgC_ChapsOGG) \
    X(TPageControl, PgC_ChapsAVCHD) \
    X(TPageControl, PgC_ChapsConverter) \
    X(TPanel, Pan_mV_Filebar_down) \
    X(TPanel, Pan_mV_Filebar) \
    X(TPanel, Pan_SpB_mV_FiBa_Open_Files) \
    X(TSpeedButton, SpB_mV_FiBa_Open_Files) \
    X(TPanel, Pan_SpB_mV_FiBa_Open_DiskFolder) \
    X(TSpeedButton, SpB_mV_FiBa_Open_DiskFolder) \
    X(TPanel, Pan_SpB_mV_FiBa_Files_save_as) \
    X(TSpeedButton, SpB_mV_FiBa_Files_save_as) \
    X(TPanel, Pan_SpB_mV_FiBa_Files_save) \
    X(TSpeedButton, SpB_mV_FiBa_Files_save) \
    X(TFocusButton, Btn_Focus_FiBa) \
    X(TPanel, Pan_mV_Featurebar_down) \
    X(TPanel, Pan_mV_Featurebar) \
    X(TPanel, Pan_SpB_mV_FeatBa_MultiChaps) \
    X(TSpeedButton, SpB_mV_FeatBa_MultiChaps) \
    X(TPanel, Pan_SpB_mV_FeatBa_ChapNaming) \
    X(TSpeedButton, SpB_mV_FeatBa_ChapNaming) \
    X(TPanel, Pan_SpB_mV_FeatBa_ChapTimeEdit) \
    X(TSpeedButton, SpB_mV_FeatBa_ChapTimeEdit) \
    X(TPanel, Pan_SpB_mV_FeatBa_ChapSplit) \
    X(TSpeedButton, SpB_mV_FeatBa_ChapSplit) \
    X(TPanel, Pan_SpB_mV_FeatBa_SourceFPS) \
    X(TSpeedButton, SpB_mV_FeatBa_SourceFPS) \
    X(TPanel, Pan_SpB_mV_FeatBa_DiskOption) \
    X(TSpeedButton, SpB_mV_FeatBa_DiskOption) \
    X(TPanel, Pan_SpB_mV_FeatBa_Settings) \
    X(TSpeedButton, SpB_mV_FeatBa_Settings) \
    X(TFocusButton, Btn_Focus_FeatBa) \
    X(TPanel, Pan_SpB_mV_FeatBa_VideoPlay) \
    X(TSpeedButton, SpB_mV_FeatBa_VideoPlay) \
    X(TPageControl, PgC_ChapSettings) \
    X(TTabSheet, TaS_ChapSet_Matroska) \
    X(TPageControl, PgC_ChapSet_Matroska_Chapter) \
    X(TTabSheet, TaS_ChapSet_Matroska_ChapterMain) \
    X(TTabSheet, TaS_ChapSet_Matroska_ChapterTrackUIDs) \
    X(TTabSheet, TaS_ChapSet_Matroska_ChapterProcess) \
    X(TTabSheet, TaS_ChapSet_Matroska_ChapterComments) \
    X(TTabSheet, TaS_ChapSet_AVCHD) \
    X(TTabSheet, TaS_ChapSet_OGG) \
    X(TTabSheet, TaS_ChapSet_Converter) \
    X(TTabSheet, TaS_ChapSet_MultiChaps) \
    X(TTabSheet, TaS_ChapSet_Naming) \
    X(TTabSheet, TaS_ChapSet_TimeEdit) \
    X(TTabSheet, TaS_ChapSet_SplitChaps)

// The list macro is passed by its bare name, so it is not expanded here but inside
// MORVANE_CONTROL_SET, which supplies the X. A new control therefore goes into the list and not
// into this type. The resulting type has to offer ForEach(visit), because TMainWindowPages calls
// it on every set it holds.
MORVANE_CONTROL_SET(TChapEditsPageControls, CHAPEDITS_PAGE_CONTROLS)

// Makes the controls, registers each under its name and returns them bound.
TChapEditsPageControls BuildChapEditsPage(TPageBuilder &b, TTabSheet *page);
