#pragma once
// The long-lived feature objects and how each is made. Each feature declares what the shell may
// call on it in its own interface header (editors/EditorsInterface.h, settings/SettingsInterface.h,
// mktools/MkToolsInterface.h, disc2mkv/Disc2mkvInterface.h, database/DatabaseInterface.h, and
// for the shell's neighbours shell/LoadSystemInterface.h, shell/BarsInterface.h,
// sources/SourceFpsInterface.h, langtags/LanguageListsInterface.h); include the ones you call.
//
// A feature is installed by the composition root (RegisterFeatures in src/app/), which replaces
// its factory below. Until then the factory makes the do-nothing interface, so the window and
// start-up run with every feature still missing.
#include "base/SharedEnums.h"
#include "model/ChapterEditOptions.h"

#include <QList>
#include <QString>
#include <functional>

class IFrm_DFF;
class IFrm_Shortcut;
class IDisc_Files;
class IDisc2mkv;
class IDVD2mkvEditor;
class IBD2mkvEditor;
class IChapterDB;
class IMT_Menu;
class IMT_MultiMKV;
class IMT_Tags;
class IXBar;
class IConverter;
class IChapNaming;
class IMultiChaps;
class ITimeEdit;
class ILoadSystem;
class ISourceFPS;
class ISettings;
class IMatroska;
class IOGG;
class IAVCHD;
class IFavorites;
class IHotKeys;
class ImV_BCP47;
class IChapterEditor;

// The long-lived feature objects made by the window builder (none before it runs). The exit
// code frees them all (FreeFeatureObjects).
struct TFeatureObjects
{
    IFrm_DFF *Frm_DFF = nullptr;
    IFrm_Shortcut *Frm_Shortcut = nullptr;
    IDisc_Files *DiscFiles = nullptr;
    IDisc2mkv *Disc2mkv = nullptr;
    IDVD2mkvEditor *DVD2mkvEditor = nullptr;
    IBD2mkvEditor *BD2mkvEditor = nullptr;
    IChapterDB *ChapterDB = nullptr;
    IMT_Menu *MT_Menu = nullptr;
    IMT_MultiMKV *MT_MultiMKV = nullptr;
    IXBar *XBarMain = nullptr;
    IConverter *Converter = nullptr;
    IChapNaming *ChapNaming = nullptr;
    IMultiChaps *MultiChaps = nullptr;
    ITimeEdit *TimeEdit = nullptr;
    ILoadSystem *LoadSystem = nullptr;
    ISourceFPS *SourceFPS = nullptr;
    ISettings *Settings = nullptr;
    IMatroska *Matroska = nullptr;
    IOGG *OGG = nullptr;
    IAVCHD *AVCHD = nullptr;
    IMT_Tags *MT_Tags = nullptr;
};

TFeatureObjects &Features();

// How each object is made. A feature replaces its entry with its own class; every entry
// starts as a maker of the do-nothing interface. The store makers get their file path.
struct TFeatureFactories
{
    std::function<IFrm_DFF *()> Frm_DFF;
    std::function<IFrm_Shortcut *()> Frm_Shortcut;
    std::function<IDisc_Files *()> DiscFiles;
    std::function<IDisc2mkv *()> Disc2mkv;
    std::function<IDVD2mkvEditor *()> DVD2mkvEditor;
    std::function<IBD2mkvEditor *()> BD2mkvEditor;
    std::function<IChapterDB *()> ChapterDB;
    std::function<IMT_Menu *()> MT_Menu;
    std::function<IMT_MultiMKV *()> MT_MultiMKV;
    std::function<IXBar *()> XBar;
    std::function<IConverter *()> Converter;
    std::function<IChapNaming *()> ChapNaming;
    std::function<IMultiChaps *()> MultiChaps;
    std::function<ITimeEdit *()> TimeEdit;
    std::function<ILoadSystem *()> LoadSystem;
    std::function<ISourceFPS *()> SourceFPS;
    std::function<ISettings *()> Settings;
    std::function<IMatroska *()> Matroska;
    std::function<IOGG *()> OGG;
    std::function<IAVCHD *()> AVCHD;
    std::function<IMT_Tags *()> MT_Tags;
    std::function<IFavorites *(const QString &path)> Favorites;
    std::function<IHotKeys *(const QString &path)> HotKeys;
    std::function<ImV_BCP47 *()> mV_BCP47;
};

TFeatureFactories &FeatureFactories();
// Every factory back to its do-nothing default.
void ResetFeatureFactories();

// Frees every feature object (first the disc, database and Matroska-tool controllers in the
// units' exit order, then the rest, the last made first) and forgets every reference.
void FreeFeatureObjects();

// The four tab editors in relayout order (Matroska, OGG, multiAVCHD, tags); the ones not made
// yet are left out.
QList<IChapterEditor *> ChapterEditors();
// The tab editor of an editor kind (mvMatroska, mvOGG, mvAVCHD, mvMTTags); none for the others
// or before the builder made it.
IChapterEditor *ChapterEditorOf(TMorvanes editor);
// The Matroska editor's chapter switches (IMatroska::ChapterOptions; the defaults without the
// editor), for reads and edits of chapter trees outside it that follow the same settings.
TChapterEditOptions MatroskaChapterOptions();
