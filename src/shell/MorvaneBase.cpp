/*
 * Holds the paths and stores the whole program shares, and makes and frees them. Create derives
 * the paths from the program folder and ConfigFolder, then has the feature factories make the
 * stores. It does not set BaseObject itself: its caller has to, because the destructor frees the
 * stores only for the object BaseObject points to. FreeBaseObject and ResetSharedState undo the
 * start-up.
 */
#include "MorvaneBase.h"

#include "FeatureServices.h"
#include "langtags/LanguageListsInterface.h"
#include "settings/SettingsInterface.h"

#include <QDir>
#include <QFileInfo>

QString ProgramFolder;
QString SettingsFilePath;
QString ConfigFolder;
QString DataFolder;
QString DataFolderDVD;
QString DataFolderMySQL;
TMorvanes ActiveEditor = mvNone;
TFeatureTool ActiveFeatureTool = ftNone;
QStringList *RecentFiles = nullptr;
IFavorites *FavoritesStore = nullptr;
IHotKeys *HotKeysStore = nullptr;
ImV_BCP47 *LanguageListsOwner = nullptr;
TFrm_mrv *MainForm = nullptr;
bool KeepStatusText = false;
TMorvane *BaseObject = nullptr;

QString WithTrailingSlash(const QString &folder)
{
    QString f = folder;
    // The size test keeps the root: "///" shrinks to "/", while "/opt/app//" ends as "/opt/app/".
    // An empty text would come out as "/", so Create and UserFilesFolder test for empty before
    // they call this.
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

QString ExecutableFolder()
{
    // Works before any application object exists (the "-S" run and the single-instance
    // check come first).
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    const QString target = exe.symLinkTarget();
    if (!target.isEmpty())
        return WithTrailingSlash(QFileInfo(target).absolutePath());
    // Reached when the link can't be read; the answer then depends on where the program was
    // started.
    return WithTrailingSlash(QDir::currentPath());
}

TMorvane *TMorvane::Create(const QString &programFolder)
{
    auto *base = new TMorvane;
    // Has to come before the UserFilesFolder calls below, which fall back on ProgramFolder: with
    // "/opt/m" and no ConfigFolder the settings file is "/opt/m/Morvane.ini".
    ProgramFolder = programFolder.isEmpty() ? ExecutableFolder() : WithTrailingSlash(programFolder);
    SettingsFilePath = UserFilesFolder() + QStringLiteral("Morvane.ini");
    DataFolder = ProgramFolder + QStringLiteral("Data");
    DataFolderDVD = DataFolder + QStringLiteral("/DVD");
    DataFolderMySQL = DataFolder + QStringLiteral("/MySQL");
    // The language column (English) and the font name ("Arial") start so in the text unit.
    ActiveFeatureTool = ftNone;
    RecentFiles = new QStringList;
    TFeatureFactories &f = FeatureFactories();
    FavoritesStore = f.Favorites(UserFilesFolder() + QStringLiteral("Favorites.mvf"));
    HotKeysStore = f.HotKeys(UserFilesFolder() + QStringLiteral("Hotkeys.mvh"));
    LanguageListsOwner = f.mV_BCP47();
    return base;
}

TMorvane::~TMorvane()
{
    // Only the base object owns the shared stores; feature objects share the class only.
    if (this != BaseObject)
        return;
    delete RecentFiles;
    RecentFiles = nullptr;
    delete FavoritesStore;
    FavoritesStore = nullptr;
    delete HotKeysStore;
    HotKeysStore = nullptr;
    delete LanguageListsOwner;
    LanguageListsOwner = nullptr;
}

void FreeBaseObject()
{
    // The pointer is cleared only after the delete: the destructor compares itself with
    // BaseObject, and clearing first would leave the stores unfreed.
    delete BaseObject;
    BaseObject = nullptr;
}

QString UserFilesFolder()
{
    return ConfigFolder.isEmpty() ? ProgramFolder : WithTrailingSlash(ConfigFolder);
}

// The form is only referred to; nothing here deletes it.
void SetMainForm(TFrm_mrv *form) { MainForm = form; }

void ResetSharedState()
{
    // The destructor sets the store pointers back to null, so they have no lines below.
    FreeBaseObject();
    ProgramFolder.clear();
    SettingsFilePath.clear();
    ConfigFolder.clear();
    DataFolder.clear();
    DataFolderDVD.clear();
    DataFolderMySQL.clear();
    ActiveEditor = mvNone;
    ActiveFeatureTool = ftNone;
    MainForm = nullptr;
    KeepStatusText = false;
}
