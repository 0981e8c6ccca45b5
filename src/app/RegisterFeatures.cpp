#include "RegisterFeatures.h"

#include "database/ChapterDBSettingsTable.h"
#include "disc2mkv/Disc2mkvSettingsTable.h"
#include "langtags/LanguageLists.h"
#include "langtags/ui/LanguageCombos.h"
#include "langtags/ui/LanguageTagDialog.h"
#include "mktools/MultiMkvSettingsTable.h"
#include "settings/Settings.h"
#include "settings/SettingsKeysInterface.h"
#include "settings/StoreFactories.h"
#include "settings/ui/SettingsWindowUi.h"
#include "shell/FeatureServices.h"
#include "shell/ui/MainWindow.h"

namespace {

// The language lists reach the window's combo boxes by name (the boxes come with the pages
// of the features that own them) and make the dialog with the window's image 27.
void registerLanguageLists(TFeatureFactories &factories)
{
    factories.mV_BCP47 = [] {
        auto *lists = new TmV_BCP47;
        lists->MakeDialog = [] {
            const TImageList *images = Frm_mrv ? Frm_mrv->Controls().ImL_16 : nullptr;
            return MakeLanguageTagDialog(images ? images->Icon(27) : QIcon());
        };
        lists->FindCombo = [](const QString &name) -> std::unique_ptr<ILanguageCombo> {
            auto *combo = Frm_mrv ? qobject_cast<QComboBox *>(Frm_mrv->Components().TryFind(name)) : nullptr;
            if (!combo)
                return nullptr;
            return std::make_unique<TLanguageComboAdapter>(combo);
        };
        return lists;
    };
}

// Section "BCP47": the dialog's position, the options and the three favourites lists. The
// position is written as the open dialog has it; the favourites go through their setters so
// that the lists' rows are looked up; the window's IETF boxes are filled once it is read.
void registerLanguageListSettings(TSettingsRegistry &r)
{
    auto position = [](int which) {
        return BindInt(
            [which]() -> qint64 {
                switch (which) {
                case 0: return GetBCP47FormLeft();
                case 1: return GetBCP47FormTop();
                case 2: return GetBCP47FormHeight();
                default: return GetBCP47FormWidth();
                }
            },
            [which](qint64 v) {
                int p[4] = {StoredBCP47FormLeft(), StoredBCP47FormTop(), StoredBCP47FormHeight(), StoredBCP47FormWidth()};
                p[which] = int(v);
                SetBCP47FormPosition(p[0], p[1], p[2], p[3]);
            });
    };
    r.BindTable(QStringLiteral("BCP47"),
                {
                    {"FormLeft", position(0)},
                    {"FormTop", position(1)},
                    {"FormHeight", position(2)},
                    {"FormWidth", position(3)},
                    {"CodesAtFirstPlace", BindBool(GetCodesAtFirstPlace, SetCodesAtFirstPlace)},
                    {"LangIETFFavs", BindList([] { return LangIETFFavs(); }, [](const QStringList &l) { LangIETFFavs() = l; })},
                    {"LanguageFavs", BindList([] { return LanguageFavs(); },
                                              [](const QStringList &l) {
                                                  LanguageFavs() = l;
                                                  SetLanguageFavorites(QStringLiteral(","));
                                              })},
                    {"LanguagesOftenOnly", BindBool(GetLanguagesOftenOnly, SetLanguagesOftenOnly)},
                    {"Use_ISO639_3_and_5", BindBool(GetUseISO639_3and5, SetUseISO639_3and5)},
                    {"RegionFavs", BindList([] { return RegionFavs(); },
                                            [](const QStringList &l) {
                                                RegionFavs() = l;
                                                SetRegionFavorites(QStringLiteral(","));
                                            })},
                    {"RegionsOftenOnly", BindBool(GetRegionsOftenOnly, SetRegionsOftenOnly)},
                });
    r.OnSectionRead(QStringLiteral("BCP47"), QStringLiteral("langtags"), [] {
        if (TmV_BCP47 *lists = LanguageListsOwnerObject())
            lists->FillIETFLanguageCombos();
    });
}

} // namespace

void RegisterFeatures(TFeatureFactories &factories)
{
    // Every feature is installed here, never by a static initializer of its own (the linker
    // drops unreferenced objects of static libraries, and with them such registrations). A
    // feature adds one call or line, e.g.
    //     factories.Settings = [] { return new TSettings; };
    // Entries left alone keep their do-nothing default.
    RegisterSettingsStores(factories);
    registerLanguageLists(factories);
    InstallSettingsFeature(factories, MakeSettingsWindow);
    // The settings tables of the features that own settings.
    RegisterDisc2mkvSettings(SettingsRegistry());
    RegisterChapterDBServerSettings(SettingsRegistry());
    RegisterMultiMkvSettings(SettingsRegistry());
    registerLanguageListSettings(SettingsRegistry());
}
