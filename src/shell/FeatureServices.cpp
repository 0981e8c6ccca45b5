/*
 * Keeps two process-wide tables: the feature objects in use and the makers that create them. The
 * makers get their defaults on the first call of FeatureFactories, so a feature can put its own
 * maker in afterwards without losing it. The objects are not made here: their pointers are stored
 * through Features(), the editor lookups read them from the same table, and FreeFeatureObjects
 * deletes them at the end.
 */
#include "FeatureServices.h"

#include "BarsInterface.h"
#include "ChapterEditorInterface.h"
#include "LoadSystemInterface.h"
#include "database/DatabaseInterface.h"
#include "disc2mkv/Disc2mkvInterface.h"
#include "editors/EditorsInterface.h"
#include "langtags/LanguageListsInterface.h"
#include "mktools/MkToolsInterface.h"
#include "settings/SettingsInterface.h"
#include "sources/SourceFpsInterface.h"

namespace {
TFeatureObjects g_features;
TFeatureFactories g_factories;
bool g_factoriesReady = false;

template <class T> std::function<T *()> makerOf() { return [] { return new T; }; }
template <class T> std::function<T *()> editorWithoutTabs() { return [] { return new TEditorWithoutTabs<T>; }; }

void setDefaults(TFeatureFactories &f)
{
    f.Frm_DFF = makerOf<IFrm_DFF>();
    f.Frm_Shortcut = makerOf<IFrm_Shortcut>();
    f.DiscFiles = makerOf<IDisc_Files>();
    f.Disc2mkv = makerOf<IDisc2mkv>();
    f.DVD2mkvEditor = makerOf<IDVD2mkvEditor>();
    f.BD2mkvEditor = makerOf<IBD2mkvEditor>();
    f.ChapterDB = makerOf<IChapterDB>();
    f.MT_Menu = makerOf<IMT_Menu>();
    f.MT_MultiMKV = makerOf<IMT_MultiMKV>();
    f.XBar = makerOf<IXBar>();
    f.Converter = makerOf<IConverter>();
    f.ChapNaming = makerOf<IChapNaming>();
    f.MultiChaps = makerOf<IMultiChaps>();
    f.TimeEdit = makerOf<ITimeEdit>();
    f.LoadSystem = makerOf<ILoadSystem>();
    f.SourceFPS = makerOf<ISourceFPS>();
    f.Settings = makerOf<ISettings>();
    f.Matroska = editorWithoutTabs<IMatroska>();
    f.OGG = editorWithoutTabs<IOGG>();
    f.AVCHD = editorWithoutTabs<IAVCHD>();
    f.MT_Tags = editorWithoutTabs<IMT_Tags>();
    // The default stores ignore the file path they are given.
    f.Favorites = [](const QString &) { return new IFavorites; };
    f.HotKeys = [](const QString &) { return new IHotKeys; };
    f.mV_BCP47 = makerOf<ImV_BCP47>();
}
} // namespace

TFeatureObjects &Features() { return g_features; }

TFeatureFactories &FeatureFactories()
{
    // Filled once only: a second fill here would throw away makers that features have replaced
    // since.
    if (!g_factoriesReady) {
        setDefaults(g_factories);
        g_factoriesReady = true;
    }
    return g_factories;
}

void ResetFeatureFactories()
{
    // Objects already made stay as they are; just the makers change back.
    setDefaults(g_factories);
    g_factoriesReady = true;
}

void FreeFeatureObjects()
{
    // Deleting a null pointer does nothing, so objects that were never made need no check. What
    // the Favorites, HotKeys and mV_BCP47 makers produce has no place in this table and is not
    // freed here.
    TFeatureObjects &o = g_features;
    // Exit order of the owning units: database, Matroska tools, disc pages, then the object
    // both disc pages share.
    delete o.ChapterDB;
    delete o.MT_MultiMKV;
    delete o.MT_Menu;
    delete o.BD2mkvEditor;
    delete o.DVD2mkvEditor;
    delete o.Disc2mkv;
    // The rest, the last made first: nothing outlives the exit code (a leak checker sees
    // every object still held at exit).
    delete o.MT_Tags;
    delete o.AVCHD;
    delete o.OGG;
    delete o.Matroska;
    delete o.Settings;
    delete o.SourceFPS;
    delete o.LoadSystem;
    delete o.TimeEdit;
    delete o.MultiChaps;
    delete o.ChapNaming;
    delete o.Converter;
    delete o.XBarMain;
    delete o.DiscFiles;
    delete o.Frm_Shortcut;
    delete o.Frm_DFF;
    // Sets every pointer back to null, so a second call deletes nothing and the editor lookups
    // find no editor.
    o = TFeatureObjects();
}

QList<IChapterEditor *> ChapterEditors()
{
    const TFeatureObjects &o = g_features;
    QList<IChapterEditor *> editors;
    // The casts give the list one element type; a null editor stays null through them, so the
    // check below still drops it.
    for (IChapterEditor *e : {static_cast<IChapterEditor *>(o.Matroska), static_cast<IChapterEditor *>(o.OGG),
                              static_cast<IChapterEditor *>(o.AVCHD), static_cast<IChapterEditor *>(o.MT_Tags)})
        if (e)
            editors.append(e);
    return editors;
}

IChapterEditor *ChapterEditorOf(TMorvanes editor)
{
    const TFeatureObjects &o = g_features;
    switch (editor) {
    case mvMatroska: return o.Matroska;
    case mvOGG: return o.OGG;
    case mvAVCHD: return o.AVCHD;
    case mvMTTags: return o.MT_Tags;
    default: return nullptr;
    }
}

TChapterEditOptions MatroskaChapterOptions()
{
    const IMatroska *matroska = Features().Matroska;
    return matroska ? matroska->ChapterOptions() : TChapterEditOptions{};
}
