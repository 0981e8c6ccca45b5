#include "RegisterFeatures.h"

#include "database/ChapterDBSettingsTable.h"
#include "database/DatabasePassword.h"
#include "database/ui/ChapterDBPage.h"
#include "disc2mkv/Disc2mkvSettingsTable.h"
#include "disc2mkv/ui/BlurayPage.h"
#include "disc2mkv/ui/DvdPage.h"
#include "editors/ChapterNaming.h"
#include "editors/DelChapsByTimes.h"
#include "editors/MatroskaEditorSettings.h"
#include "editors/ui/ConverterPage.h"
#include "editors/ui/MatroskaEditor.h"
#include "editors/OggEditor.h"
#include "editors/ui/OggEditorUi.h"
#include "editors/ui/ChapNamingPanelUi.h"
#include "editors/ui/MultiChapsPanelUi.h"
#include "editors/ui/SplitChapsPanelUi.h"
#include "editors/ui/TimeEditPanelUi.h"
#include "editors/AvchdEditor.h"
#include "editors/ui/AvchdEditorUi.h"
#include "langtags/LanguageLists.h"
#include "langtags/ui/LanguageCombos.h"
#include "langtags/ui/LanguageTagDialog.h"
#include "mktools/LinkingPage.h"
#include "mktools/MkToolsInterface.h"
#include "model/CuttingJoin.h"
#include "mktools/MultiMkvSettingsTable.h"
#include "mktools/TagsEditorSettings.h"
#include "mktools/TagsProfilesPanel.h"
#include "mktools/ui/CutJoinDialog.h"
#include "mktools/ui/TagsEditorUi.h"
#include "mktools/ui/LinkingPageUi.h"
#include "mktools/ui/MultiMkvPageUi.h"
#include "settings/Settings.h"
#include "settings/SettingsKeysInterface.h"
#include "settings/StoreFactories.h"
#include "settings/ui/SettingsPageUi.h"
#include "settings/ui/SettingsWindowUi.h"
#include "settings/ui/ShortcutDialog.h"
#include "shell/BarsSettingsTable.h"
#include "shell/EditorLoader.h"
#include "settings/SettingsInterface.h"
#include "shell/Bars.h"
#include "shell/FeatureServices.h"
#include "shell/MorvaneBase.h"
#include "shell/SideWindowSettings.h"
#include "shell/ui/BarsUi.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/SideWindow.h"
#include "sources/DiscFiles.h"
#include "sources/SourceFps.h"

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

// The side window with its key dispatch through the key bindings, the disc-file lists, their
// settings, and the feature bar's entries into the frame-files and disc-files panels.
void registerSideWindow(TFeatureFactories &factories)
{
    factories.Frm_DFF = [] {
        auto *window = new TFrm_DFF;
        window->FindKeyAction = FindBoundKeyAction;
        return static_cast<IFrm_DFF *>(window);
    };
    factories.DiscFiles = [] { return new TDiscFilesObject; };
    CutJoinDialog() = [](TCutting_Join *cutting) { ShowCutJoinDialog(cutting); };
    RegisterSideWindowSettings(SettingsRegistry());
    FileOpenHooks().ShowFrameFiles = [](bool append) {
        if (::SourceFPS)
            ::SourceFPS->Append = append;
        if (IFrm_DFF *window = Features().Frm_DFF)
            window->ShowFrameFiles(true);
    };
    FileOpenHooks().ShowDiscFiles = [](bool append) {
        if (::DiscFiles)
            ::DiscFiles->Append = append;
        IFrm_DFF *window = Features().Frm_DFF;
        if (!window)
            return;
        if (Frm_DFF && Frm_DFF->DiscKind == dtDVD)
            window->ShowDVDFiles({}, true, false);
        else
            window->ShowBlurayFiles({}, true);
    };
}

// The converter page on the main window's chapter pages, with its settings section.
void registerConverter(TFeatureFactories &factories)
{
    factories.Converter = []() -> IConverter * {
        if (!Frm_mrv)
            return nullptr;
        // FreeFeatureObjects frees it, not the window.
        return new TConverter(BuildConverterPage(Frm_mrv->Components()));
    };
    auto converter = [] { return dynamic_cast<TConverter *>(Features().Converter); };
    RegisterChapterConverterSettings(
        SettingsRegistry(),
        [converter]() -> TChapterConverter * {
            TConverter *c = converter();
            return c ? &c->Conv() : nullptr;
        },
        [converter] {
            if (TConverter *c = converter())
                c->ApplySettings();
        });
}

} // namespace

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>

void RegisterFeatures(TFeatureFactories &factories)
{
    // Every feature is installed here, never by a static initializer of its own (the linker
    // drops unreferenced objects of static libraries, and with them such registrations). A
    // feature adds one call or line, e.g.
    //     factories.Settings = [] { return new TSettings; };
    // Entries left alone keep their do-nothing default.
    RegisterSettingsStores(factories);
    registerLanguageLists(factories);
    registerSideWindow(factories);
    factories.Frm_Shortcut = MakeShortcutDialog;
    InstallSettingsFeature(factories, MakeSettingsWindow);
    SetSettingsPageMaker(MakeSettingsPage);
    // The settings tables of the features that own settings.
    RegisterDisc2mkvSettings(SettingsRegistry());
    RegisterChapterDBServerSettings(SettingsRegistry());
    RegisterDBUserPasswordSetting(SettingsRegistry());
    RegisterChapterDBPage();
    RegisterMultiMkvSettings(SettingsRegistry());
    factories.XBar = MakeBars;
    RegisterBarsSettings(SettingsRegistry());

    factories.LoadSystem = [] {
        auto *loader = new TEditorLoader;
        loader->ClipboardText = [] {
            const QClipboard *clipboard = QGuiApplication::clipboard();
            return clipboard ? clipboard->text() : QString();
        };
        loader->SetBusy = [](bool busy) {
            if (busy)
                QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            else
                QGuiApplication::restoreOverrideCursor();
        };
        return loader;
    };
    registerConverter(factories);
    RegisterChapNamingSettings(SettingsRegistry());
    RegisterDelChapsByTimesSettings(SettingsRegistry());
    RegisterMatroskaEditorSettings(SettingsRegistry());
    factories.Matroska = [] {
        auto *editor = new TMatroska(Frm_mrv ? MatroskaEditorWidgets(*Frm_mrv) : TMatroskaEditorWidgets());
        InstallMatroskaToolHandlers(*editor);
        return editor;
    };
    // Key presses reach the editors' key bindings as the binding file stores keys.
    RegisterKeyCodeMapper();

    // The OGG/OGM editor; its tabs follow the shell's tab settings (bound with the Matroska
    // editor's).
    RegisterOGGSettings(SettingsRegistry());
    factories.OGG = [] { return MakeOGGEditor(MainForm ? MainForm : Frm_mrv); };
    // The multiAVCHD editor, built like the OGG one.
    RegisterAVCHDSettings(SettingsRegistry());
    factories.AVCHD = [] { return MakeAVCHDEditor(MainForm ? MainForm : Frm_mrv); };
    // The time tool in the chapter editors' tool area, made with the split panel beside it
    // (the split panel has no feature object of its own).
    factories.TimeEdit = [] {
        MakeSplitChapsPanel(MainForm ? MainForm : Frm_mrv);
        return MakeTimeEdit(MainForm ? MainForm : Frm_mrv);
    };
    // The chapter naming panel over the options the settings file binds.
    factories.ChapNaming = [] { return MakeChapNaming(MainForm ? MainForm : Frm_mrv); };
    // The multiple chapters tool; its settings section is bound when it is made.
    factories.MultiChaps = [] { return MakeMultiChaps(MainForm ? MainForm : Frm_mrv); };

    // The tags editor; it reads the shell's tab switches from the Matroska editor's binding.
    RegisterTagsEditorSettings(SettingsRegistry());
    RegisterTagsProfilesSettings(SettingsRegistry());
    TabNamingSource() = [] {
        const TMatroskaEditorSettings &m = MatroskaSettings;
        return TTabNaming{m.UserTabNaming, m.UserTabName, m.UserTabNameFirst, m.NewTabInsertType,
                          m.SaveInMatroskaFiles};
    };
    factories.MT_Tags = MakeTagsEditor;
    factories.DVD2mkvEditor = MakeDVD2mkvEditor;
    DvdPageHooks().OpenCutting = [](TCutting_Join *cutting) { ShowCutJoinDialog(cutting); };
    factories.BD2mkvEditor = MakeBD2mkvEditor;
    // The multi-MKV page; its settings are bound with the job's (RegisterMultiMkvSettings).
    factories.MT_MultiMKV = MakeMultiMkvPage;
    // The linking page; section "Matroska_Menu" holds the job's variables and the page's own.
    RegisterLinkingSettings(SettingsRegistry(), [] {
        if (auto *page = dynamic_cast<TMT_Menu *>(Features().MT_Menu))
            page->ApplySettings();
    });
    factories.MT_Menu = MakeMenuPage;
}
