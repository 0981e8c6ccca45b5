#pragma once
// The chapter naming tool without its panel: the options, and the renaming of the Matroska,
// OGG/OGM, multiAVCHD editors and the converter. The editors are reached through the small
// interfaces below, so the engine runs on in-memory trees and lists as well as on the tabs.
#include "model/MatroskaChapters.h"
#include "model/SimpleChapters.h"
#include "model/TimesEx.h"
#include "model/TreeNodes.h"

#include <QString>
#include <QStringList>

#include <functional>

class TSettingsRegistry;

// Which displays of a Matroska chapter receive the new name.
enum TReplaceName { rnFirstName, rnAllNames, rnByLanguage };

// The Matroska editor as the naming tool sees it.
class INamingMatroskaTabs
{
public:
    virtual ~INamingMatroskaTabs() = default;
    virtual int TabCount() const = 0;
    // Index of the current tab, below 0 when there is none.
    virtual int CurrentTab() const = 0;
    virtual TMkChapters *TabChapters(int tab) = 0;
    // The node path of the tab's focused edition or chapter; false when nothing is focused.
    virtual bool FocusedPath(int tab, TXMLIndex &path) const = 0;
    // After a run, for the tab whose tree is shown.
    virtual void RepaintTab(int tab) {}
};

// The OGG/OGM and multiAVCHD editors: flat chapter records in the root nodes of each tab.
class INamingFlatTabs
{
public:
    virtual ~INamingFlatTabs() = default;
    virtual int TabCount() const = 0;
    virtual int CurrentTab() const = 0;
    virtual int ChapterCount(int tab) const = 0;
    // Position of the focused chapter, below 0 when none.
    virtual int FocusedChapter(int tab) const = 0;
    // The chapter's number as the editor shows it.
    virtual QString NumberText(int tab, int chapter) const = 0;
    // Name lines 1 to 4 (OGG has only line 1).
    virtual QString Name(int tab, int chapter, int line) const = 0;
    virtual void SetName(int tab, int chapter, int line, const QString &name) = 0;
    virtual QString ThumbnailText(int tab, int chapter) const { return QString(); }
    // Around the pass over one tab (the tree's updates are suspended meanwhile).
    virtual void BeginUpdate(int tab) {}
    virtual void EndUpdate(int tab) {}
};

// The converter's grid as the naming tool sees it.
class INamingConverter
{
public:
    virtual ~INamingConverter() = default;
    // The converted list; none when nothing is loaded.
    virtual TSimpleChaps *NamingList() = 0;
    // The grid row of the current cell, 1 for the first chapter; 0 for none.
    virtual int NamingRow() const = 0;
    // After a run: the name column shows the new names.
    virtual void NamesChanged() {}
};

// What one run did. The panel reports success only when something was named.
struct TNamingResult
{
    bool NoStartChapter = false; // "No start chapter": one tab, nothing focused, range not arAll
    int Named = 0;               // chapters given a name (Matroska: also display languages set)
    int Tabs = 0;                // tabs worked on
};

class TChapNaming
{
public:
    TChapNaming() = default;

    bool Filling = false;
    int PanelEditor = 0; // TMorvanes of the editor the panel is open for; 0 while closed
    QString ChapName;
    QString ChapName2, ChapName3, ChapName4;
    bool NumberingOn = false;
    TNumberingType Numbering = ntNone;
    bool ThumbnailAsName = false;
    quint8 ThumbnailLine = 0;
    quint8 NumberLength = 0;
    bool NameFirst = false;
    bool SkipChapsHidden = false;
    bool SkipChapsDisabled = false;
    TActionRange ActionRange = arNone;
    int RangeCount = 1;
    TReplaceName ReplaceNameType = rnFirstName;
    QString ReplaceLangIETF;
    bool KeepOrgName = false;
    int NewDisplay = 0; // 0 rename displays, 1 add a display, 2 add one unless the name exists
    QStringList ChapLangsIETF;
    int StartNumber = 1;
    QStringList NameList;
    bool ApplyToAllTabs = false;
    bool NameListGlobal = false;
    bool StopIfNameListEmpty = false;
    bool AVCHD_UseLine1 = false, AVCHD_UseLine2 = false, AVCHD_UseLine3 = false,
         AVCHD_UseLine4 = false;
    // Set by the panel: its language box has an entry other than its first one selected.
    bool LanguagesSelected = false;

    void SetThumbnailLine(int line);
    // Keeps NumberingOn in step.
    void SetNumbering(TNumberingType numbering);
    // Languages take part only when the box has a choice and the list is not empty.
    bool LanguagesChosen() const { return LanguagesSelected && !ChapLangsIETF.isEmpty(); }

    TNamingResult RenameMatroskaChapters(INamingMatroskaTabs &editor);
    // Replaces the display languages in the range by ChapLangsIETF; does nothing (and reports
    // no tab) unless languages are chosen.
    TNamingResult SetDisplayLanguages(INamingMatroskaTabs &editor);
    TNamingResult RenameOGGChapters(INamingFlatTabs &editor);
    TNamingResult RenameAVCHDChapters(INamingFlatTabs &editor);
    // The converter's one list; currentRow is the grid row (1 = first chapter). setCell, when
    // given, receives the name column's new text of a row.
    TNamingResult RenameConverterChapters(TSimpleChaps &list, int currentRow,
                                          const std::function<void(int row, const QString &)> &setCell = {});

    // The name a chapter gets from the working list or from base and number (flat editors;
    // an empty number text means no numbering).
    static QString FlatName(const QString &base, const QString &numberText, int digits,
                            bool nameFirst);
};

// True when the converter's output format carries chapter names and its list is not empty.
bool CanNameChapters(TChapterFormat outFormat, int chapterCount);

// The program's one naming tool.
TChapNaming &ChapNaming();

// Section "ChapNaming" bound to the given tool (the program's one by default).
void RegisterChapNamingSettings(TSettingsRegistry &registry, TChapNaming *naming = nullptr);
