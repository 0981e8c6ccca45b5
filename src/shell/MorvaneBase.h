#pragma once
// The base object and the state every feature shares: program paths, the active editor and
// tool, recent files, the stores made at start-up and the main-window reference.
#include "base/SharedEnums.h"

#include <QString>
#include <QStringList>
#include <memory>

class TFrm_mrv;
class IFavorites;
class IHotKeys;
class ImV_BCP47;

enum TFeatureTool { ftNone = 0, ftMultiChaps, ftChapNaming, ftTimeEdit, ftSplitChaps };

enum TInsertType { itFirst = 0, itLast, itBefore, itAfter, itNestedFirst, itNestedLast };

// Shared state. The feature classes inherit the services of TMorvane but only the one
// BaseObject ever runs its constructor, which fills these.
extern QString ProgramFolder;     // executable's folder, trailing "/"
extern QString SettingsFilePath;  // ConfigFolder + "Morvane.ini"
// Folder of the user's files (settings, key bindings, favourites, single-instance marker) with
// a trailing "/"; set before start-up by whoever decides it. Empty means the program folder.
extern QString ConfigFolder;
// ConfigFolder, or the program folder while it is empty.
QString UserFilesFolder();
extern QString DataFolder;        // ProgramFolder + "Data" (never created)
extern QString DataFolderDVD;     // DataFolder + "/DVD"
extern QString DataFolderMySQL;   // DataFolder + "/MySQL"
// LanguageColumn, LanguageName and FontName belong to the text lookups (base/Texts.h).
extern TMorvanes ActiveEditor;
extern TFeatureTool ActiveFeatureTool;
extern QStringList *RecentFiles;
extern IFavorites *FavoritesStore;
extern IHotKeys *HotKeysStore;
extern ImV_BCP47 *LanguageListsOwner;
extern TFrm_mrv *MainForm;
// EventsSuppressed lives with the status line (StatusBar.h).
// When set, the next focus exit or mouse leave of a control leaves the status line alone
// (and clears the flag).
extern bool KeepStatusText;

class TMorvane
{
public:
    TMorvane() = default; // feature classes: inherit the services, touch no shared state
    virtual ~TMorvane();

    // Makes the one base object and fills the shared state. An empty folder means the
    // executable's own folder; tests pass a temporary one.
    static TMorvane *Create(const QString &programFolder = QString());
};

extern TMorvane *BaseObject;

// Folder of the running executable with a trailing "/".
QString ExecutableFolder();
// Folder text with exactly one trailing "/".
QString WithTrailingSlash(const QString &folder);

void SetMainForm(TFrm_mrv *form);

// Frees the base object (exit order: recent files, favourites, key bindings, language lists).
void FreeBaseObject();

// Puts the shared state back to what it is before start-up (tests run several start-ups).
void ResetSharedState();
