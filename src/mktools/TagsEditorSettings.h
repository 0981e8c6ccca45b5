#pragma once
// The tags editor's settings (section "Matroska_Tags") and the rules of its tree columns.
#include "shell/DuplicateInsertType.h"
#include "shell/MorvaneBase.h" // TInsertType

#include <QString>

#include <functional>

class TSettingsRegistry;

// The shell's tab switches of section "Morvane" that the tags editor reads; their owner (the
// composition root) gives them through TabNamingSource, else the defaults hold.
struct TTabNaming
{
    bool UserTabNaming = false;
    QString UserTabName = QStringLiteral("Tab");
    bool UserTabNameFirst = true;
    TInsertType NewTabInsertType = itLast;
    bool SaveInMatroskaFiles = true;
};
std::function<TTabNaming()> &TabNamingSource();
TTabNaming TabNaming();
// The user caption of the tab whose counter is `counter` (numbered counter + 1).
QString TagsUserTabCaption(int counter);
// Position of a new page among `count` pages, `current` the current one (-1 none).
int TagsNewTabPosition(TInsertType type, int current, int count);

struct TTagsEditorSettings
{
    bool autoStartProfiles = false;
    bool autoTargetsValues = true;
    QString autoTarTargetTypeValue = QStringLiteral("50");
    QString autoTarTargetType = QStringLiteral("EPISODE");
    bool autoSimpleTagValues = true;
    bool autoSimTagStrOrBin = true;
    QString autoSimTagName = QStringLiteral("TITLE");
    bool autoSimTagDefLanguage = true;
    QString autoSimTagLangIETF = QStringLiteral("und");
    TDuplicateInserType DuplicateInsertType = ditAfter;
    bool useNodeIcons = true;
    bool ColResizeAll = true;
    int ColFixMainType = 0; // 0 default, 1 XML Element, 2 TagName, 3 TagString
    int ColWidth[4] = {116, 110, 150, 150};
    int ColWidthStringBinaryUserSet = 150;
    int ColPos[5] = {0, 1, 2, 3, 4};
    bool ColShowXMLIndex = true;
    bool ColShowElements = true;
    bool ColShowLanguage = true;
    bool StatsTagsKeep = true;
    bool SaveToMKV_KeepXML = false;
    QString SaveToMKV_XMLName;
    QString LastDir;
};

extern TTagsEditorSettings TagsSettings;

void RegisterTagsEditorSettings(TSettingsRegistry &registry);

// ---- columns -----------------------------------------------------------------------------------
constexpr int TagsColumnCount = 5;
constexpr int TagsLanguageColumnWidth = 36;

struct TTagsColumnState
{
    int FixMainType = 0;
    bool Show0 = true; // XML-Index
    bool Show1 = true; // XML Element
    bool Show4 = true; // language
};

TTagsColumnState TagsColumnState(const TTagsEditorSettings &s);
// The column that carries the tree lines.
int EffectiveMainColumn(const TTagsColumnState &c);
// Width of the TagString column for a page control `pageWidth` wide.
int StringColumnWidth(int pageWidth, const TTagsColumnState &c, int width0, int width1, int width2, int userSet);
// Whether column 2 or 3 shows a Tags or Tag node's element name.
bool ElementNameInColumn(int column, const TTagsColumnState &c);
// Whether a node icon is drawn in the column.
bool IconInColumn(int column, const TTagsColumnState &c);
