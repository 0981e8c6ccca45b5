// The settings page in the real main window: opening and leaving, the first fill, switched
// controls, the language lists, and every bound control through the settings file and a restart.
#include "common/TestSupport.h"
#include "langtags/LanguageLists.h"
#include "langtags/ui/LanguageCombos.h"
#include "settings/Settings.h"
#include "settings/SettingsPageTable.h"
#include "settings/ui/SettingsListView.h"
#include "settings/ui/SettingsPageUi.h"
#include "settings/ui/SettingsWindowUi.h"
#include "shell/Bars.h"
#include "shell/BarsSettingsTable.h"
#include "shell/FeatureServices.h"
#include "shell/MorvaneBase.h"
#include "shell/Startup.h"
#include "shell/StatusBar.h"
#include "shell/ui/BarsUi.h"
#include "shell/ui/Controls.h"
#include "shell/ui/Icons.h"
#include "shell/ui/MainWindow.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include "base/Texts.h"
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Runs each test in a real main window over a settings folder of its own. SetUp writes a small
// settings file and calls start(), which installs the feature factories, creates the base object
// and then the window. A test may call stop() and start() again: the folder outlives both, so this
// acts as a restart of the program on the same file. ConfigFolder, BaseObject, ActiveEditor and
// the factories are global, which is why they are set up and reset around every run.
class SettingsPageTest : public ::testing::Test
{
protected:
    QString folder;
    std::unique_ptr<TFrm_mrv> window;

    void SetUp() override
    {
        folder = testsupport::makeTempDir("settingspage");
        ConfigFolder = folder;
        // The values are picked for the tests: qqq is no known language and must drop out, sv is
        // not among the favourites and must be added to its box, and UserTabNaming=1 makes the
        // naming box start ticked.
        testsupport::writeFile(folder + "/Morvane.ini",
                               "[Morvane]\nUserTabNaming=1\n[BCP47]\nLanguageFavs=de,qqq,fr\nLangIETFFavs=de,en-US\n"
                               "[Disc2mkv]\nLngIETF_Chaps_Tags=sv\n");
        start();
    }

    // The order matters: the factories and the page maker are installed and the bar settings
    // registered before TMorvane::Create and the window, so that both are built with them in
    // place. It reads whatever settings file lies in the folder at that moment.
    void start()
    {
        ConfigFolder = folder;
        ResetFeatureFactories();
        InstallSettingsFeature(FeatureFactories(), MakeSettingsWindow);
        SetSettingsPageMaker(MakeSettingsPage);
        FeatureFactories().XBar = MakeBars;
        RegisterBarsSettings(SettingsRegistry());
        BaseObject = TMorvane::Create(testsupport::makeTempDir("program"));
        window = std::make_unique<TFrm_mrv>();
        // Every test begins in the OGG editor, so the editor that the settings page must return to
        // is known.
        ChapEditsBar->SelectEditor("SpB_mV_ChapEditsBa_OGG");
        ASSERT_EQ(ActiveEditor, mvOGG);
    }

    // The window is closed and destroyed first, while the shared objects still exist; only then
    // are the units finalized and the globals reset. The settings folder is left alone so that
    // start() can read it again.
    void stop()
    {
        window->close();
        window.reset();
        FinalizeUnits();
        ResetSharedState();
        ResetFeatureFactories();
    }

    void TearDown() override
    {
        // The window is null when SetUp did not get as far as creating it or when a test has
        // already called stop(), and stop() uses it without a check.
        if (window)
            stop();
        SetSettingsPageMaker({});
        ConfigFolder.clear();
    }

    TSettings &settings() { return *dynamic_cast<TSettings *>(Features().Settings); }
    // The cast is unchecked and relies on start() having installed MakeSettingsPage. The tests
    // open the settings before they call this.
    TSettingsPageUi &page() { return *static_cast<TSettingsPageUi *>(settings().Page()); }
    // T may be a base class of the control: the tests ask for a QWidget where only the enabled
    // state matters.
    template <class T> T *get(const char *name) { return window->Component<T>(QString::fromLatin1(name)); }
};

// Takes a copy of the bound settings as text, opens the page and compares, because filling the
// controls fires their change handlers, which could write altered values back.
TEST_F(SettingsPageTest, OpensOnTheGuiPageFillsOnceAndTheMenuEntryTogglesBack)
{
    // Every bound value before the first opening.
    QHash<QString, QString> before;
    // LanguageFavs is left out because the fill is meant to change it by dropping qqq. A setting
    // name splits at its first point: "Disc2mkv.Save_QPFile" gives section "Disc2mkv" and key
    // "Save_QPFile".
    for (const TPageBinding &b : PageBindings())
        if (!b.Setting.isEmpty() && b.Setting != "BCP47.LanguageFavs")
            before.insert(b.Setting, settings().File().CurrentText(
                                         TSettingsKeyTable::Instance().Find(b.Setting.section('.', 0, 0), b.Setting.section('.', 1))));
    Features().Settings->OpenSettingsTab();
    EXPECT_EQ(ActiveEditor, mvSettings);
    EXPECT_EQ(page().PreviousEditor(), mvOGG);
    EXPECT_FALSE(page().Filling());
    EXPECT_TRUE(page().NavBuilt());
    EXPECT_EQ(window->Pages().Area.PgC_mrv->currentWidget(), window->Pages().Area.TaS_mrv_Settings);
    EXPECT_EQ(window->Pages().Settings.PgC_Settings->currentWidget()->objectName(), "TaS_Set_GUI");
    // The tabs stay hidden because the tree on the page does the choosing.
    EXPECT_FALSE(window->Pages().Settings.PgC_Settings->TabsVisible());
    QTreeWidget *nav = window->Pages().Settings.VST_Settings;
    EXPECT_EQ(nav->topLevelItemCount(), 6);
    EXPECT_EQ(nav->currentItem(), nav->topLevelItem(0));
    // Only nodes with children have to be expanded; a leaf passes whatever its state.
    for (int i = 0; i < nav->topLevelItemCount(); ++i)
        EXPECT_TRUE(nav->topLevelItem(i)->childCount() == 0 || nav->topLevelItem(i)->isExpanded());
    // The fill changed no setting; the unknown often-used language is gone.
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        EXPECT_EQ(settings().File().CurrentText(TSettingsKeyTable::Instance().Find(it.key().section('.', 0, 0),
                                                                                   it.key().section('.', 1))),
                  it.value())
            << it.key().toStdString();
    EXPECT_EQ(LanguageFavs(), (QStringList{"de", "fr"}));
    // The Disc2mkv language box got the stored tag added and selected.
    auto *disc = get<QComboBox>("CBE_Set_Disc2mkv_LngIETF");
    EXPECT_EQ(LanguageComboTag(disc, disc->currentIndex()), "sv");

    // Choosing a node shows its page; the menu entry goes back to the editor.
    nav->setCurrentItem(nav->topLevelItem(4)); // Matroska Tools
    // A top node has no page of its own here: choosing Matroska Tools shows its tags page.
    EXPECT_EQ(window->Pages().Settings.PgC_Settings->currentWidget()->objectName(), "TaS_Set_MkT_Tags");
    // The settings are already the active editor, so the same call that opened them now leaves
    // them for PreviousEditor(), which is mvOGG.
    Features().Settings->OpenSettingsTab();
    EXPECT_EQ(ActiveEditor, mvOGG);
    // Page 0 from the OGG editor opens on its node; a second opening does not fill again.
    Features().Settings->OpenSettingsPage(0);
    // The tree was left on Matroska Tools, so the move to this node comes from the call and not
    // from the earlier state.
    EXPECT_EQ(nav->currentItem()->text(0), "OGG/OGM");
    EXPECT_EQ(window->Pages().Settings.PgC_Settings->currentWidget()->objectName(), "TaS_Set_ChapOGG");
    // The back button leaves as well.
    window->Pages().Settings.SpB_mrv_Settings_BacktoEditor->click();
    EXPECT_EQ(ActiveEditor, mvOGG);
}

// The back button shows the icon of the editor it returns to: the image list has one for each,
// so that the button, black on the black bar, can be seen.
TEST(SettingsPageBackButton, HasAnIconForEveryEditorItReturnsTo)
{
    TImageList images(32);
    FillImageList(images, QStringLiteral("ImL_32"));
    // mvSettings is not in the list, since the button leaves the settings and never leads to them.
    // The editor is printed as a number to tell which icon is missing.
    for (const TMorvanes editor : {mvMatroska, mvOGG, mvAVCHD, mvConverter, mvDatabase, mvBD2mkv, mvDVD2mkv, mvMTMenu,
                                   mvMTTags, mvMTMultiMKV})
        EXPECT_FALSE(images.Icon(BackToEditorImage(editor)).isNull()) << int(editor);
}

// Each language box of the page lists the favourites and selects its setting's tag after the
// first fill, adding the tag when it is no favourite.
TEST_F(SettingsPageTest, LanguageBoxesShowTheirSettingsTagAfterTheFirstFill)
{
    // SetUp has already started a window with the common file. The new text is written between
    // stop() and start(), so that no running window holds the old values.
    stop();
    testsupport::writeFile(folder + "/Morvane.ini",
                           "[BCP47]\nLangIETFFavs=de,en-US\n[ChapEdit_Matroska]\nautoChapLangIETF=ja\n"
                           "[Matroska_Tags]\nautoSimTagLangIETF=it\n[Disc2mkv]\nLngIETF_Chaps_Tags=sv\n"
                           "[Matroska_Menu]\nLngIETF_Chaps_Tags=en-US\n[Matroska_MultiMKV]\nLngIETF=pl\n");
    start();
    Features().Settings->OpenSettingsTab();
    // Only en-US is also a favourite in the file above; the other four tags have to be added to
    // their boxes.
    const QList<QPair<const char *, QString>> boxes = {{"CBE_Set_MVs_MatroskaAutoChapLngIETF", "ja"},
                                                       {"CBE_Set_MkT_TagsAutoSimpleTagLngIETF", "it"},
                                                       {"CBE_Set_Disc2mkv_LngIETF", "sv"},
                                                       {"CBE_Set_MkT_Menu_LngIETF", "en-US"},
                                                       {"CBE_Set_MkT_MultiMKV_LngIETF", "pl"}};
    for (const auto &[name, tag] : boxes) {
        auto *box = get<QComboBox>(name);
        // A missing control ends the test here, before the null pointer is used below.
        ASSERT_TRUE(box) << name;
        EXPECT_EQ(LanguageComboTag(box, 0), "de") << name;
        EXPECT_EQ(LanguageComboTag(box, 1), "en-US") << name;
        EXPECT_EQ(LanguageComboTag(box, box->currentIndex()), tag) << name;
        // The two favourites come first, so a foreign tag such as ja makes three entries, while
        // en-US is found among them and the count stays at two.
        EXPECT_EQ(box->count(), tag == "en-US" ? 2 : 3) << name;
    }
}

// Changes the controls from code and checks two things after each change: which dependent controls
// are enabled, and what Values() holds at once, without any saving.
TEST_F(SettingsPageTest, SwitchedControlsFollowTheirBoxAlsoAfterTheFill)
{
    Features().Settings->OpenSettingsTab();
    auto *naming = get<QCheckBox>("ChB_Set_GUI_TabsUserNaming");
    auto *name = get<QLineEdit>("LaE_Set_GUI_TabsUserName");
    auto *first = get<QCheckBox>("ChB_Set_GUI_TabsUserNameFirst");
    // The box must start ticked, or setChecked(false) would change nothing and send no signal to
    // the controls that depend on it.
    ASSERT_TRUE(naming->isChecked());
    EXPECT_TRUE(name->isEnabled());
    naming->setChecked(false);
    EXPECT_FALSE(name->isEnabled());
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(settings().Values().Bool("Morvane.UserTabNaming"));
    naming->setChecked(true);
    EXPECT_TRUE(name->isEnabled());
    EXPECT_TRUE(first->isEnabled());

    // multiAVCHD: with numbering off the length stays off when naming comes back.
    auto *avNaming = get<QCheckBox>("ChB_Set_MVs_AVCHDAutoChapNaming");
    auto *avNumbering = get<QCheckBox>("ChB_Set_MVs_AVCHDAutoChapNumbering");
    avNaming->setChecked(true);
    avNumbering->setChecked(false);
    // Switching naming off greys the numbering box but does not tick it again. When naming
    // returns, numbering is enabled and still unticked, so the length field has to wait for both
    // boxes.
    avNaming->setChecked(false);
    EXPECT_FALSE(get<QWidget>("LaE_Set_MVs_AVCHDAutoChapName2")->isEnabled());
    EXPECT_FALSE(avNumbering->isEnabled());
    avNaming->setChecked(true);
    EXPECT_TRUE(avNumbering->isEnabled());
    EXPECT_FALSE(get<QWidget>("SpE_Set_MVs_AVCHDNumLenght")->isEnabled());

    // UID digits: a minimum above the maximum moves the maximum along.
    auto *min = get<QSpinBox>("SpE_Set_MVs_MatroskaUIDRange_Min");
    auto *max = get<QSpinBox>("SpE_Set_MVs_MatroskaUIDRange_Max");
    // The maximum is lowered to 12 first so that the minimum of 15 really exceeds it. The maximum
    // then moves to 15, and both settings must hold 15, not just the spin box.
    max->setValue(12);
    min->setValue(15);
    EXPECT_EQ(max->value(), 15);
    EXPECT_EQ(settings().Values().Int("ChapEdit_Matroska.UIDDigitsMin"), 15);
    EXPECT_EQ(settings().Values().Int("ChapEdit_Matroska.UIDDigitsMax"), 15);

    // A number combo stores whole numbers of 0 or more only.
    auto *count = get<QComboBox>("CoB_Set_Disc2mkv_MinChapCount");
    count->setEditText("12");
    EXPECT_EQ(settings().Values().Int("Disc2mkv.MinChapterCount"), 12);
    // Text that is no number leaves the 12 from the step before; it is not stored as 0.
    count->setEditText("x");
    EXPECT_EQ(settings().Values().Int("Disc2mkv.MinChapterCount"), 12);

    // Letters in a duration field: error colour, the stored value stays.
    auto *time = get<QLineEdit>("LaE_Set_MVs_OGGAutoTimeLastChapTime");
    const qint64 stored = settings().Values().Int("ChapEdit_OGG.autoChapTimeDuration");
    time->setText("abc");
    EXPECT_EQ(settings().Values().Int("ChapEdit_OGG.autoChapTimeDuration"), stored);
    // This asks only for a base colour other than white, not for a certain one.
    EXPECT_NE(time->palette().color(QPalette::Base), QColor(Qt::white));
    time->setText("00:01:00.000");
    // Durations are stored in nanoseconds: one minute is 60 times 1,000,000,000.
    EXPECT_EQ(settings().Values().Int("ChapEdit_OGG.autoChapTimeDuration"), 60'000'000'000LL);

    // SimpleTag names: binary names force TagBinary.
    auto *simple = get<QCheckBox>("ChB_Set_MkT_TagsAutoSimpleTag");
    simple->setChecked(true);
    auto *tagName = get<QComboBox>("CoB_Set_MkT_TagsAutoSimpleTagName");
    tagName->setEditText("MCDI");
    EXPECT_FALSE(get<QWidget>("RaB_Set_MkT_TagsAutoSimpleTagString")->isEnabled());
    EXPECT_TRUE(get<QRadioButton>("RaB_Set_MkT_TagsAutoSimpleTagBinary")->isChecked());
    EXPECT_EQ(settings().Values().Text("Matroska_Tags.autoSimTagName"), "MCDI");
    // The flag is false for binary and goes with the radio button that the name has just forced.
    EXPECT_FALSE(settings().Values().Bool("Matroska_Tags.autoSimTagStrOrBin"));

    // A main play file name with ":" is not stored; an empty one is stored as "__".
    auto *mainName = get<QLineEdit>("LaE_Set_MkT_MenuMainFile_Name");
    // A valid name is stored first, so that the rejected one has a known value to leave in place.
    mainName->setText("ok");
    mainName->setText("a:b");
    EXPECT_EQ(settings().Values().Text("Matroska_Menu.MainMkFile_Name"), "ok");
    mainName->setText("");
    EXPECT_EQ(settings().Values().Text("Matroska_Menu.MainMkFile_Name"), "__");
}

// Works through the favourite lists in one run, so each step builds on the list the step before
// has left. Both the global lists and the boxes or views that show them are checked.
TEST_F(SettingsPageTest, FavouritesGoIntoEveryComboAndListsReorder)
{
    Features().Settings->OpenSettingsTab();
    auto *tags = get<QComboBox>("CBE_Set_MkT_TagsAutoSimpleTagLngIETF");
    // The box now holds sv, which is no favourite. A new favourite has to go in at index 2, right
    // behind de and en-US, and the selected tag must stay selected even if its index shifts.
    AddLanguageToCombo(tags, "sv", true);
    const QString selected = LanguageComboTag(tags, tags->currentIndex());
    // Replaces the dialog. It answers fi every time, so the second call of AddLangIETFFavorite()
    // below tries a duplicate.
    page().AskLanguageTag = [](const QString &) { return QString("fi"); };
    page().AddLangIETFFavorite();
    EXPECT_EQ(LangIETFFavs(), (QStringList{"de", "en-US", "fi"}));
    EXPECT_EQ(LanguageComboTag(tags, 2), "fi");
    EXPECT_EQ(LanguageComboTag(tags, tags->currentIndex()), selected);
    // A combo that lists the tag already stays as it is.
    auto *menu = get<QComboBox>("CBE_Set_MkT_Menu_LngIETF");
    const int n = menu->count();
    page().AddLangIETFFavorite();
    EXPECT_EQ(menu->count(), n);

    // Drag reorder in the view changes list and setting.
    auto *view = get<TSettingsListView>("LiV_Set_GUI_OftSelect_LangIETF_Favs");
    // The second number is the row where the entry ends up: de goes from row 0 to row 2, behind
    // en-US and fi.
    view->ListModel()->Move(0, 2);
    EXPECT_EQ(LangIETFFavs(), (QStringList{"en-US", "fi", "de"}));
    EXPECT_EQ(settings().Values().List("BCP47.LangIETFFavs"), (QStringList{"en-US", "fi", "de"}));
    // Row 2 is de, the last one. After the deletion there is no row 2 any more, so the selection
    // falls back to row 1.
    view->SelectRow(2);
    page().DeleteLangIETFFavorite();
    EXPECT_EQ(LangIETFFavs(), (QStringList{"en-US", "fi"}));
    EXPECT_EQ(view->SelectedRow(), 1);

    // Right button on an often-used language removes it; on empty space nothing.
    auto *often = get<TSettingsListView>("LiV_Set_GUI_OftSelect_LngOften");
    // Real mouse clicks need a visible, laid out list. The window is shown, then the page and the
    // inner tab are chosen, and only after the window is exposed are positions taken from the
    // view.
    window->show();
    window->Pages().Settings.PgC_Settings->setCurrentWidget(get<QWidget>("TaS_Set_GUI_OftenSelections"));
    get<QTabWidget>("PgC_Set_GUI_OftSelect")->setCurrentIndex(0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Two rows do not reach the lower right corner, so three pixels inside it lies empty space.
    QTest::mouseClick(often->viewport(), Qt::RightButton, {}, often->viewport()->rect().bottomRight() - QPoint(3, 3));
    EXPECT_EQ(LanguageFavs(), (QStringList{"de", "fr"}));
    QTest::mouseClick(often->viewport(), Qt::RightButton, {}, often->visualRect(often->model()->index(0, 0)).center());
    EXPECT_EQ(LanguageFavs(), QStringList{"fr"});

    // Typing a code checks it; adding an existing one only selects it.
    auto *code = get<QLineEdit>("LaE_Set_GUI_OftSelect_LngCode");
    auto *add = get<TSpeedButton>("SpB_Set_GUI_OftSelect_LngCodeAdd");
    code->setText("zzzz");
    EXPECT_FALSE(add->isEnabled());
    EXPECT_TRUE(add->text().isEmpty());
    code->setText("de");
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(add->text().contains("German"));
    // The right click above has removed de, so the first call appends it behind fr. The second
    // finds it there and only selects its row, which is 1.
    page().AddOftenLanguage();
    page().AddOftenLanguage();
    EXPECT_EQ(LanguageFavs(), (QStringList{"fr", "de"}));
    EXPECT_EQ(often->SelectedRow(), 1);
}

// Only a language label opens the language-tag dialog, says so in its hint and removes a
// language with the middle button. The labels of the chapter-name lists and of the number-length
// fields used to do the same to their own boxes: a middle click took a chapter name away.
TEST_F(SettingsPageTest, OnlyTheLanguageLabelsAreLanguageLabels)
{
    Features().Settings->OpenSettingsTab();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    int asked = 0;
    // Counts the openings of the dialog instead of showing it, and answers with a valid tag.
    page().AskLanguageTag = [&asked](const QString &) {
        ++asked;
        return QString("fi");
    };
    // A label may be smaller than a usable click target, so it is enlarged to at least 40 by 16
    // before its centre is clicked; larger labels keep their size.
    auto release = [](QWidget *w, Qt::MouseButton button) {
        w->resize(qMax(w->width(), 40), qMax(w->height(), 16));
        QTest::mouseClick(w, button, {}, w->rect().center());
    };
    const struct
    {
        // The box is null where a label has no combo box to watch, and the steps that read entries
        // are then skipped.
        const char *label, *box;
        bool language;
    } cases[] = {{"Lbl_Set_MVs_MatroskaAutoChapLng", "CBE_Set_MVs_MatroskaAutoChapLngIETF", true},
                 {"Lbl_Set_Disc2mkv_Lng", "CBE_Set_Disc2mkv_LngIETF", true},
                 {"Lbl_Set_MVs_MatroskaAutoChapName", "CoB_Set_MVs_MatroskaAutoChapName", false},
                 {"Lbl_Set_MVs_OGGAutoChapName", "CoB_Set_MVs_OGGAutoChapName", false},
                 {"Lbl_Set_MVs_AVCHDAutoChapName", "CoB_Set_MVs_AVCHDAutoChapName", false},
                 {"Lbl_Set_MVs_MatroskaNumLenght", nullptr, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        auto *label = get<QLabel>(c.label);
        ASSERT_TRUE(label);
        // Compares two truth values: the label has the language hint exactly when the row says it
        // is a language label.
        EXPECT_EQ(label->toolTip() == LangHelpText(266).trimmed(), c.language) << label->toolTip().toStdString();
        auto *box = c.box ? get<QComboBox>(c.box) : nullptr;
        QStringList items;
        for (int i = 0; box && i < box->count(); ++i)
            items << box->itemText(i);
        // The counter is shared by all rows and has to start at 0 for each label.
        asked = 0;
        release(label, Qt::LeftButton);
        EXPECT_EQ(asked, c.language ? 1 : 0);
        if (!c.language && box) {
            // Entry 0 is selected so that a middle click which removed the current entry would
            // have one to take, and the lists would differ.
            box->setCurrentIndex(0);
            release(label, Qt::MiddleButton);
            QStringList after;
            for (int i = 0; i < box->count(); ++i)
                after << box->itemText(i);
            EXPECT_EQ(after, items);
        }
    }
}

// Calls LocateExternalTools() as a drop would, with the folder and the name of the control it
// landed on. The name decides whether the folder is searched for tools or goes straight into one
// field.
TEST_F(SettingsPageTest, DroppedFolderFillsTheToolField)
{
    Features().Settings->OpenSettingsPage(0);
    window->Pages().Settings.PgC_Settings->setCurrentWidget(get<QWidget>("TaS_Set_ExternTools"));
    const QString dir = testsupport::makeTempDir("tools");
    // Only eac3to.exe counts as found. The file tsMuxeR lacks the ending, so its field must not
    // take the folder, and the status text ends with the one tool that was found.
    testsupport::writeFile(dir + "/eac3to.exe", "");
    testsupport::writeFile(dir + "/tsMuxeR", "");
    page().LocateExternalTools(dir, "TaS_Set_ExternTools");
    EXPECT_EQ(get<QLineEdit>("LaE_Set_ExT_Patheac3to")->text(), dir);
    EXPECT_TRUE(get<QLineEdit>("LaE_Set_ExT_PathtsMuxeR")->text() != dir);
    EXPECT_TRUE(StatusText().endsWith("eac3to"));
    // Onto a field: that field, unsearched.
    page().LocateExternalTools(dir, "LaE_Set_ExT_PathJava");
    EXPECT_EQ(get<QLineEdit>("LaE_Set_ExT_PathJava")->text(), dir);
    // With no control name and no tool in the folder, nothing is filled in and the status bar
    // shows a message.
    page().LocateExternalTools(testsupport::makeTempDir("empty"), "");
    EXPECT_EQ(StatusText(), LangDialogText(237));

    // Enter in a tool field opens that tool's folder dialog.
    QString asked;
    // Replaces the folder dialog: kind tells which folder is wanted, the folder parameter carries
    // the answer back and true means it was accepted. That parameter hides the fixture's own
    // folder inside the lambda.
    page().ChooseFolder = [&asked](const QString &kind, QString &folder) {
        asked = kind;
        folder = "/chosen";
        return true;
    };
    auto *dgi = get<QLineEdit>("LaE_Set_ExT_PathDGIndexNV");
    QTest::keyClick(dgi, Qt::Key_Return);
    EXPECT_EQ(asked, "ddDGIndexNV");
    EXPECT_EQ(dgi->text(), "/chosen");
    EXPECT_EQ(settings().Values().Text("DGIndexNV.Folder"), "/chosen");
    // Typing in the profiles folder stores nothing; its button does.
    auto *profiles = get<QLineEdit>("LaE_Set_MkT_Tags_ProfilesFolder");
    // The stored value is noted before typing, since the test compares against it whatever the
    // default is.
    const QString before = settings().Values().Text("Matroska_Tags_Profiles.Folder");
    profiles->setText("/typed");
    EXPECT_EQ(settings().Values().Text("Matroska_Tags_Profiles.Folder"), before);
    // The same replaced dialog answers here; asked changes from the tool's kind to the profiles
    // folder's kind, which shows that the button asked for the right one.
    get<TSpeedButton>("SpB_Set_MkT_Tags_ProfilesFolder")->click();
    EXPECT_EQ(asked, "ddMkTagsProfilesFolder");
    EXPECT_EQ(settings().Values().Text("Matroska_Tags_Profiles.Folder"), "/chosen");
}

// The tool fields show the folders the settings file holds (they stayed empty before).
TEST_F(SettingsPageTest, ToolFieldsShowTheStoredFolders)
{
    stop();
    testsupport::writeFile(folder + "/Morvane.ini", "[MKVToolNix]\nFolder=/usr/bin\n[eac3to]\nFolder=/opt/eac3to\n");
    start();
    Features().Settings->OpenSettingsPage(0);
    EXPECT_EQ(get<QLineEdit>("LaE_Set_ExT_PathMTX")->text(), "/usr/bin");
    EXPECT_EQ(get<QLineEdit>("LaE_Set_ExT_Patheac3to")->text(), "/opt/eac3to");
    // The fill must also leave the setting as it was and not write an empty field back over it.
    EXPECT_EQ(settings().Values().Text("MKVToolNix.Folder"), "/usr/bin");
}

// Goes through controls that act on others or on something outside the settings, one block after
// another in the same window.
TEST_F(SettingsPageTest, DiscPageCouplingsHelpAndTheSingleInstanceMarker)
{
    Features().Settings->OpenSettingsTab();
    // The QP attachment ticks "Create QP-file", which enables the MeGUI box; unticking leaves it.
    auto *qp = get<QCheckBox>("ChB_Set_Disc2mkv_QPFile");
    auto *attach = get<QCheckBox>("ChB_Set_D2m_Attach_QPFile");
    // Both boxes are brought to unticked first, because setChecked() sends a signal only on a real
    // change and the tick below has to be one.
    qp->setChecked(false);
    attach->setChecked(false);
    EXPECT_FALSE(get<QWidget>("ChB_Set_Disc2mkv_QPFileMeGUI")->isEnabled());
    attach->setChecked(true);
    EXPECT_TRUE(qp->isChecked());
    EXPECT_TRUE(get<QWidget>("ChB_Set_Disc2mkv_QPFileMeGUI")->isEnabled());
    EXPECT_TRUE(settings().Values().Bool("Disc2mkv.Save_QPFile"));
    attach->setChecked(false);
    // The coupling works one way only: ticking the attachment ticks the QP box, unticking it does
    // not.
    EXPECT_TRUE(qp->isChecked());

    // Unticking the pre-selection greys the list and clears its selection; entries stay.
    auto *use = get<QCheckBox>("ChB_Set_Disc2mkv_PreSelLangs");
    auto *list = get<TSettingsListView>("LiV_Set_Disc2mkv_PreSelLangs");
    use->setChecked(true);
    // Counted before the two entries are appended, hence the 2, so the check holds for a list that
    // already had entries.
    const int entries = list->model()->rowCount() + 2;
    list->ListModel()->Append("de");
    list->ListModel()->Append("en");
    // A row is selected so that the fall to -1 below is a real clearing.
    list->SelectRow(1);
    use->setChecked(false);
    EXPECT_FALSE(list->isEnabled());
    EXPECT_EQ(list->SelectedRow(), -1);
    EXPECT_EQ(list->model()->rowCount(), entries);

    // A three-state box shows the help of its new state.
    auto *last = get<QCheckBox>("ChB_Set_MVs_MatroskaAutoLastEndTimeAsDuration");
    // The third state is stored under its own word and not as true or false, and each state has
    // its own help text.
    last->setCheckState(Qt::PartiallyChecked);
    EXPECT_EQ(settings().Values().Text("ChapEdit_Matroska.LastEndTimeAsDuration"), "btUndetermined");
    EXPECT_EQ(StatusText(), LangHelpText(115));
    last->setCheckState(Qt::Unchecked);
    EXPECT_EQ(StatusText(), LangHelpText(114));

    // A folder dropped on the database page becomes the download folder.
    window->Pages().Settings.PgC_Settings->setCurrentWidget(get<QWidget>("TaS_Set_Database"));
    // The control name is empty, as in the last search on the tools page, but the page shown now
    // is another one. So the shown page decides, and the folder is taken without a search: it need
    // not exist.
    page().LocateExternalTools("/some/folder", "");
    EXPECT_EQ(settings().Values().Text("Chapter_Database.DownloadFolder"), "/some/folder");

    // The single-instance box makes and deletes the marker.
    auto *unique = get<QCheckBox>("ChB_Set_GUI_GeneralUnique");
    unique->setChecked(true);
    // The marker lies in the settings folder and follows the box at once, without saving or a
    // restart.
    EXPECT_TRUE(QFileInfo::exists(folder + "/1.mv"));
    unique->setChecked(false);
    EXPECT_FALSE(QFileInfo::exists(folder + "/1.mv"));
}

// Every control bound to a key: a changed value is in the file after a restart.
TEST_F(SettingsPageTest, EveryBoundControlRoundTripsThroughTheSettingsFile)
{
    // These controls are left out of the general change below. The profiles folder, for one,
    // stores nothing when text is typed, and a SimpleTag name can force the choice between string
    // and binary.
    const QSet<QString> special = {
        "CBE_Set_GUI_GeneralLng",       "CoB_Set_MkT_TagsAutoTargetsTypeValue", "CBE_Set_MkT_TagsAutoTargetsType",
        "CoB_Set_MkT_TagsAutoSimpleTagName", "RaB_Set_MkT_TagsAutoSimpleTagString",
        "LaE_Set_D2m_BD_Useeac3toRunTimesMin", "LaE_Set_D2m_BD_Useeac3toRunTimesMax",
        "LaE_Set_GUI_WarnColorWarning", "LaE_Set_GUI_WarnColorError", "LaE_Set_GUI_GeneralFont",
        "LaE_Set_MkT_Tags_ProfilesFolder"};
    Features().Settings->OpenSettingsTab();
    QHash<QString, QVariant> expected;
    int changed = 0;
    for (const TPageBinding &b : PageBindings()) {
        if (b.Setting.isEmpty() || special.contains(b.Control))
            continue;
        QWidget *w = page().Control(b.Control);
        ASSERT_NE(w, nullptr) << b.Control.toStdString();
        // A change made earlier in the loop may have switched this control off.
        w->setEnabled(true);
        if (auto *box = qobject_cast<QCheckBox *>(w)) {
            // A box with three states goes to partly ticked, or to ticked if it was partly ticked
            // already, so its state changes from any start.
            if (box->isTristate())
                box->setCheckState(box->checkState() == Qt::PartiallyChecked ? Qt::Checked : Qt::PartiallyChecked);
            else
                box->setChecked(!box->isChecked());
            expected.insert(b.Control, int(box->checkState()));
        } else if (auto *spin = qobject_cast<QSpinBox *>(w)) {
            // A spin box clamps at its maximum, so a box standing there goes down by one: with a
            // maximum of 20, 20 becomes 19 and 19 becomes 20.
            spin->setValue(spin->value() == spin->maximum() ? spin->value() - 1 : spin->value() + 1);
            expected.insert(b.Control, spin->value());
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            // A duration field stores only a valid time, so an appended letter would be refused.
            // Tool fields get a path with their own name in it, which would show up two fields
            // that were swapped.
            if (b.Control.contains("TimeLastChapTime"))
                edit->setText("00:00:42.000000000");
            else if (b.Control.startsWith("LaE_Set_ExT_"))
                edit->setText(folder + "/" + b.Control);
            else
                edit->setText(edit->text() + "Q");
            expected.insert(b.Control, edit->text());
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            if (IETFLanguageComboKind(b.Control)) {
                combo->setCurrentIndex(AddLanguageToCombo(combo, "nl", false));
            } else if (!b.ItemValues.isEmpty()) {
                // Steps to the next entry and wraps at the end; an entry with an empty value is
                // passed over. With three entries, index 2 leads to 0, and on to 1 if entry 0 has
                // no value.
                int next = (combo->currentIndex() + 1) % combo->count();
                if (b.ValueOf(next).isEmpty())
                    next = (next + 1) % combo->count();
                combo->setCurrentIndex(next);
                expected.insert(b.Control, combo->currentIndex());
            } else {
                // A combo with preset texts gets a number, because number combos refuse words; one
                // without gets a word.
                combo->setEditText(b.ItemTexts.isEmpty() ? QString("Kapitel") : QString("7"));
                expected.insert(b.Control, combo->currentText());
            }
        } else {
            // Other kinds of control, such as radio buttons, are neither changed nor counted.
            continue;
        }
        ++changed;
    }
    // Guards the loop itself: if lookups or casts began to skip controls, the comparison at the
    // end would pass with little left to compare.
    EXPECT_GT(changed, 120);
    // What the controls show once every change is made (some switch others).
    auto state = [&](const QString &name, const QVariant &kind) -> QVariant {
        QWidget *w = page().Control(name);
        if (auto *box = qobject_cast<QCheckBox *>(w))
            return int(box->checkState());
        if (auto *spin = qobject_cast<QSpinBox *>(w))
            return spin->value();
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            return edit->text();
        auto *combo = qobject_cast<QComboBox *>(w);
        return IETFLanguageComboKind(name)           ? QVariant(LanguageComboTag(combo, combo->currentIndex()))
               : kind.typeId() == QMetaType::Int ? QVariant(combo->currentIndex())
                                                    : QVariant(combo->currentText());
    };
    // The values noted in the loop may be out of date, as when a raised minimum has moved its
    // maximum along. They are read again after the last change, and each keeps its type, so
    // state() takes the same branch later.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        it.value() = state(it.key(), it.value());
    settings().SaveSettings();
    // A failed save stops the test here, with its reason, instead of giving a mismatch for one
    // control after another.
    ASSERT_EQ(settings().LastSaveError(), "");
    stop();
    start();
    // The page belongs to a new window now, so what its controls show comes from the file.
    Features().Settings->OpenSettingsTab();
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        const QVariant now = state(it.key(), it.value());
        // Compared as text, so that a failure prints both values in readable form along with the
        // name of the control.
        EXPECT_EQ(now.toString(), it.value().toString()) << it.key().toStdString();
    }
}

} // namespace
