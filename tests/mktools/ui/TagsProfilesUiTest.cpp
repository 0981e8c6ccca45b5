// The tags profiles page and the tags editor's key actions: adding, applying, appending and
// deleting profiles through the panel, the actions of the tree and of the edit fields by name,
// and keys of the profiles page staying there.
#include "base/Texts.h"
#include "common/TestSupport.h"
#include "mktools/TagsEditorSettings.h"
#include "mktools/ui/TagsEditPanelUi.h"
#include "mktools/ui/TagsEditorUi.h"
#include "mktools/ui/TagsProfilesUi.h"
#include "settings/SettingsInterface.h"
#include "shell/ControlServices.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/Controls.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Answers a key lookup from a table keyed by the sub name alone; the component and both numbers
// are ignored. A test thus decides which action a press yields, and a sub with no entry gives an
// empty action.
struct FakeHotKeys : IHotKeys
{
    // Each lookup is recorded, even one that finds no action, so an empty list proves that nothing
    // was looked up.
    QStringList asked; // "component/sub"
    QHash<QString, QString> actions; // sub -> action
    QString FindComponentAction(const QString &c, const QString &s, int, int) override
    {
        asked << c + QLatin1Char('/') + s;
        return actions.value(s);
    }
};

// Builds a tags editor by hand on two page controls, with the profiles folder in a temporary
// directory. Much of the state is global (TagsSettings, TabNamingSource, TagsProfilesFolder,
// HotKeysStore), so what SetUp sets there TearDown resets, or the next test would start with it.
class TagsProfilesUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetLanguage(QStringLiteral("eng_def"));
        TagsSettings = TTagsEditorSettings();
        TabNamingSource() = [] { return TTabNaming(); };
        Looping = true;
        // Has to be set before the first call of profiles(), which opens the page on this folder.
        TagsProfilesFolder() = dir.path();
        auto *box = new QHBoxLayout(&host);
        pages = new TPageControl;
        settings = new TPageControl;
        box->addWidget(pages, 1);
        box->addWidget(settings);
        editPage = settings->AddPage(QStringLiteral("TaS_MT_Edit_MkTags"));
        profilesPage = settings->AddPage(QStringLiteral("TaS_MT_Edit_MTProfiles"));
        new QVBoxLayout(profilesPage);
        start = new TPanel;
        profilesPage->layout()->addWidget(start);
        editor = std::make_unique<TMT_Tags>(pages, registry, &popup, &header);
        editor->EditPanel = new TTagsEditPanelUi(*editor, settings, editPage, registry, nullptr, editor.get());
        editor->SettingsPages = settings;
        editor->ProfilesSheet = profilesPage;
        editor->ProfilesStart = start;
        editor->Components = &registry;
        host.resize(1200, 700);
        host.show();
        HotKeysStore = &keys;
    }
    void TearDown() override
    {
        // The global points at a member of this fixture, so it is cleared before that member dies.
        HotKeysStore = nullptr;
        // The editor goes while the host's widgets, the registry and the menus it was given still
        // exist, and before the settings below are reset.
        editor.reset();
        TabNamingSource() = nullptr;
        TagsSettings = TTagsEditorSettings();
        TagsProfilesFolder().clear();
    }

    // tab(), and firstTag() through it, need a tab, so a test calls AddTagsTab() first or lets an
    // operation make one. In a tag, position 0 is the Targets element; the first SimpleTag is
    // therefore GetSimpleTag(1) and has the path {0, 0, 1}.
    TMT_TagsTab *tab() const { return editor->CurrentTab(); }
    TTagClass *firstTag() const { return tab()->Tags->GetTags(0)->GetTag(0); }
    TTagsEditPanelUi &panel() const { return *editor->EditPanel; }
    // Opens the profiles page on first use, so a test that changes the folder setting must do so
    // before it calls this.
    TMkTagsProfiles &profiles()
    {
        if (!TagsProfilesPanel())
            OpenTagsProfiles(*editor);
        return *TagsProfilesPanel();
    }
    // Goes through the name edit as a user would. Nothing is returned: whether the profile was
    // taken shows in the status text and in the store's count.
    void addProfile(const QString &name)
    {
        profiles().LaE_MkTagsProfiles_Name->setText(name);
        profiles().AddProfile();
    }

    QTemporaryDir dir;
    QWidget host;
    TPageControl *pages = nullptr;
    TPageControl *settings = nullptr;
    TTabSheet *editPage = nullptr;
    TTabSheet *profilesPage = nullptr;
    TPanel *start = nullptr;
    TComponentRegistry registry;
    QMenu popup, header;
    FakeHotKeys keys;
    // Declared last, so that it would also be destroyed first, ahead of the objects it refers to.
    std::unique_ptr<TMT_Tags> editor;
};

} // namespace

TEST_F(TagsProfilesUiTest, OpeningShowsThePageAndHidesTheStartPanel)
{
    // Starts on the other page, so that the page change checked below can only come from the
    // action.
    settings->setCurrentWidget(editPage);
    editor->RunTreeAction(QStringLiteral("Open Tags Profiles"));
    ASSERT_NE(TagsProfilesPanel(), nullptr);
    EXPECT_EQ(settings->currentWidget(), profilesPage);
    EXPECT_TRUE(start->isHidden());
    EXPECT_EQ(profiles().Store()->Count(), 0);
    // With an empty folder there is no row to be current, hence -1 and not 0.
    EXPECT_EQ(profiles().CurrentIndex(), -1);
}

// No folder set (a fresh install): the profiles live in the user's folder, made on first use;
// the empty setting used to become the root folder "/".
TEST_F(TagsProfilesUiTest, AnEmptyFolderSettingUsesTheUsersFolder)
{
    QTemporaryDir user;
    ASSERT_TRUE(user.isValid());
    const QString savedConfig = ConfigFolder;
    ConfigFolder = user.path();
    // Two settings that give no usable folder, one empty and one naming a folder that does not
    // exist. Both must end in the same place below ConfigFolder.
    for (const QString &setting : {QString(), user.path() + "/missing"}) {
        SCOPED_TRACE(setting.toStdString());
        TagsProfilesFolder() = setting;
        // The old editor is destroyed before the new one is built on the same page controls.
        // Assigning the new one alone would construct it while the old one still lived.
        editor.reset();
        editor = std::make_unique<TMT_Tags>(pages, registry, &popup, &header);
        editor->EditPanel = new TTagsEditPanelUi(*editor, settings, editPage, registry, nullptr, editor.get());
        editor->SettingsPages = settings;
        editor->ProfilesSheet = profilesPage;
        editor->ProfilesStart = start;
        editor->Components = &registry;
        editor->AddTagsTab(true);
        const QString expected = user.path() + "/Data/Matroska/Tags/Profiles/";
        EXPECT_EQ(profiles().Store()->Folder, expected);
        addProfile(QStringLiteral("Movie"));
        // The status text is printed on failure because it tells why the profile was not added.
        ASSERT_EQ(profiles().Store()->Count(), 1) << StatusText().toStdString();
        EXPECT_TRUE(QFileInfo::exists(expected + "Movie.xml"));
        // The setting itself now holds the folder in use, not the empty or missing one it started
        // with.
        EXPECT_EQ(TagsProfilesFolder(), expected);
        // Both rounds use the same folder, so a file left here would already be a profile in the
        // second round and the count of 1 would not hold.
        QFile::remove(expected + "Movie.xml");
    }
    ConfigFolder = savedConfig;
}

// Walks one store through a refused name, two additions, a refused duplicate and a rename,
// checking the status text at each step because that is where the outcome is told.
TEST_F(TagsProfilesUiTest, AddingChecksTheNameAndPutsTheProfileFirst)
{
    editor->AddTagsTab(true);
    // A profile is stored as its name plus ".xml", so a slash would point into another folder. The
    // name is refused and the store stays empty.
    addProfile(QStringLiteral("a/b"));
    EXPECT_EQ(StatusText(), LangDialogText(288));
    EXPECT_EQ(profiles().Store()->Count(), 0);
    addProfile(QStringLiteral("Movie"));
    EXPECT_EQ(StatusText(), LangDialogText(289));
    addProfile(QStringLiteral("Series"));
    ASSERT_EQ(profiles().Store()->Count(), 2);
    EXPECT_EQ(profiles().CurrentProfile()->Name, "Series");
    // The tree's first row is checked as well as the store's current profile, since the two could
    // differ: "Series" was added after "Movie" and must stand above it.
    EXPECT_EQ(profiles().VST_MkTagsProfiles->model()->index(0, 0).data().toString(), "Series");
    EXPECT_FALSE(profiles().Mem_MkTagsProfiles_Info->toPlainText().isEmpty());
    addProfile(QStringLiteral("Movie"));
    EXPECT_EQ(StatusText(), LangDialogText(286));
    // The second "Movie" is refused, so the count stays 2 and "Series" remains the current profile
    // for the rename below.
    EXPECT_EQ(profiles().Store()->Count(), 2);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("Movie.xml"))));

    // Rename to a free name.
    profiles().LaE_MkTagsProfiles_Name->setText(QStringLiteral("Episode"));
    // Renames the current profile, which is "Series" in row 0, so that row reads "Episode"
    // afterwards.
    profiles().RenameProfile();
    EXPECT_EQ(StatusText(), LangDialogText(287));
    EXPECT_EQ(profiles().VST_MkTagsProfiles->model()->index(0, 0).data().toString(), "Episode");
}

// Follows one profile through its life: saved from the tab, applied, applied and appended again as
// the last used one, then deleted.
TEST_F(TagsProfilesUiTest, ApplyAppendAndTheLastUsedProfile)
{
    editor->AddTagsTab(true);
    firstTag()->GetSimpleTag(1)->Name = QStringLiteral("DIRECTOR");
    firstTag()->GetSimpleTag(1)->Value = QStringLiteral("Someone");
    // The profile takes the tab's tags as they are now, DIRECTOR and "Someone"; the edits that
    // follow must not reach it.
    addProfile(QStringLiteral("Director"));
    // The tab changes; applying brings the profile's values back.
    firstTag()->GetSimpleTag(1)->Name = QStringLiteral("TITLE");
    firstTag()->GetSimpleTag(1)->Value = QStringLiteral("x");
    profiles().ApplyProfile(false);
    EXPECT_EQ(StatusText(), LangDialogText(284));
    // firstTag() is asked again after each step instead of being kept in a variable, because
    // applying a profile may replace the tag objects.
    EXPECT_EQ(firstTag()->GetSimpleTag(1)->Name, "DIRECTOR");
    EXPECT_EQ(firstTag()->GetSimpleTag(1)->Value, "Someone");
    // The edit field has to follow too; a changed model with the old text still in the panel would
    // fail here.
    EXPECT_EQ(panel().LaE_MT_Edit_TagSimpleTag_StringBinary->text(), "Someone");

    // "Use Last Profile" from the tree's keys applies it again.
    firstTag()->GetSimpleTag(1)->Name = QStringLiteral("TITLE");
    keys.actions[QStringLiteral("VST - Tags")] = QStringLiteral("Use Last Profile");
    // The numbers for key and modifiers do not matter to the fake lookup. What counts is that the
    // tree asks under "VST - Tags" and runs the action it is given.
    editor->HotkeyAction(tab()->Tree, 89, 0);
    EXPECT_EQ(firstTag()->GetSimpleTag(1)->Name, "DIRECTOR");

    // "Append Last Profile": one more tags set in the tree.
    keys.actions[QStringLiteral("VST - Tags")] = QStringLiteral("Append Last Profile");
    editor->HotkeyAction(tab()->Tree, 89, 1);
    EXPECT_EQ(tab()->Tags->Count(), 2);
    // Data and tree must grow together from 1 to 2; a set appended without telling the model would
    // leave this at 1.
    EXPECT_EQ(tab()->Model->rowCount(), 2);
    EXPECT_EQ(StatusText(), LangDialogText(285));

    // Deleting the last used profile: "Use Last Profile" does nothing.
    profiles().DeleteProfile();
    // The remembered profile has to be forgotten with the deletion, or the next "Use Last Profile"
    // would work on one that is gone.
    EXPECT_EQ(profiles().LastProfile(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Director.xml"))));
    firstTag()->GetSimpleTag(1)->Name = QStringLiteral("TITLE");
    // Cleared first, so that the empty text after the action shows that it reported nothing. The
    // name TITLE set above would turn back into DIRECTOR if a profile were applied.
    SetStatusText(StatusColorOK, QString());
    editor->RunTreeAction(QStringLiteral("Use Last Profile"));
    EXPECT_EQ(firstTag()->GetSimpleTag(1)->Name, "TITLE");
    EXPECT_EQ(StatusText(), "");
}

TEST_F(TagsProfilesUiTest, AppendWithoutATabMakesOne)
{
    {
        // This store writes the profile to disk and is gone at the end of the block. The page then
        // opens its own store on the same folder and must find the profile by reading it.
        TMatroskaTagsProfiles store(dir.path());
        TMkTags tags;
        tags.AppendTags()->AppendTag()->AppendSimpleTag()->Name = QStringLiteral("TITLE");
        ASSERT_NE(store.AddProfile(QStringLiteral("One"), &tags), nullptr);
    }
    ASSERT_EQ(editor->TabCount(), 0);
    ASSERT_EQ(profiles().Store()->Count(), 1);
    profiles().AppendProfile(false);
    ASSERT_EQ(editor->TabCount(), 1);
    // One set and not two: the new tab holds the profile's tags without a blank set in front of
    // them.
    ASSERT_EQ(tab()->Tags->Count(), 1);
    EXPECT_EQ(firstTag()->GetSimpleTag(1)->Name, "TITLE");
}

TEST_F(TagsProfilesUiTest, KeysOfTheProfilesPageNeverReachTheTagsTree)
{
    editor->AddTagsTab(true);
    addProfile(QStringLiteral("A"));
    addProfile(QStringLiteral("B"));
    // Both controls get a delete action on purpose. If the key reached the tags tree as well, an
    // element would vanish and the count taken below would no longer match.
    keys.actions[QStringLiteral("VST - Tags")] = QStringLiteral("Delete Element");
    keys.actions[QStringLiteral("VST - Tags Profiles")] = QStringLiteral("Delete Tags Profile");
    const int tags = firstTag()->Count();
    keys.asked.clear();
    editor->HotkeyAction(profiles().VST_MkTagsProfiles, 46, 0);
    // Compares the whole list, so a second lookup for the tags tree would fail here even if it had
    // no effect.
    EXPECT_EQ(keys.asked, QStringList{"Matroska Tags Profile/VST - Tags Profiles"});
    // "B" was added last and is current, so it is the one deleted; "A" is left and becomes
    // current.
    EXPECT_EQ(profiles().Store()->Count(), 1);
    EXPECT_EQ(firstTag()->Count(), tags);
    EXPECT_EQ(profiles().CurrentProfile()->Name, "A");

    // The name edit: Enter renames, Ctrl+Enter adds.
    keys.actions[QStringLiteral("LaE - Profile Name")] = QStringLiteral("Add Tags Profile");
    profiles().LaE_MkTagsProfiles_Name->setText(QStringLiteral("C"));
    // The name edit is looked up under its own sub name. Since the table picks the action, this
    // shows that the action is carried out, not which keys are bound to it. "A" and "C" make 2.
    editor->HotkeyAction(profiles().LaE_MkTagsProfiles_Name, 13, 4);
    EXPECT_EQ(profiles().Store()->Count(), 2);
    keys.actions[QStringLiteral("LaE - Profile Name")] = QStringLiteral("Change Profile Name");
    profiles().LaE_MkTagsProfiles_Name->setText(QStringLiteral("D"));
    editor->HotkeyAction(profiles().LaE_MkTagsProfiles_Name, 13, 0);
    // "C" became current when it was added, so the rename turns that one into "D".
    EXPECT_EQ(profiles().CurrentProfile()->Name, "D");
    EXPECT_EQ(firstTag()->Count(), tags);
}

TEST_F(TagsProfilesUiTest, RightClickShowsTheSwitchesAndImageClicksFlipThem)
{
    // Shows the list directly; the right click itself is not simulated.
    profiles().ShowUseTagValues();
    TUseTagValues_PoM *list = profiles().CBE_MkTags_UseTagValues;
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->actions().size(), UseTagValueItems);
    const QRect item9 = list->actionGeometry(list->actions().at(9));
    // A release 8 pixels from the left edge lies on the item's image. It flips the switch and
    // leaves the list open, so that several switches can be set in one go.
    QMouseEvent onImage(QEvent::MouseButtonRelease, QPointF(8, item9.center().y()), list->mapToGlobal(QPointF(8, item9.center().y())),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent() delivers at once, so the result can be checked on the next line without running
    // the event loop.
    QCoreApplication::sendEvent(list, &onImage);
    EXPECT_TRUE(profiles().Switches.TargetsValues.UseUIDs);
    EXPECT_TRUE(list->isVisible());
    // A release near the right edge lies on the text. It closes the list and leaves the switch as
    // the click on the image set it.
    QMouseEvent onText(QEvent::MouseButtonRelease, QPointF(item9.right() - 5, item9.center().y()),
                       list->mapToGlobal(QPointF(item9.right() - 5, item9.center().y())), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
    QCoreApplication::sendEvent(list, &onText);
    EXPECT_TRUE(profiles().Switches.TargetsValues.UseUIDs);
    EXPECT_FALSE(list->isVisible());
}

TEST_F(TagsProfilesUiTest, EveryTreeActionRunsItsOperation)
{
    editor->AddTagsTab(true);
    // One row of the table: the action to run, the count to watch and how far that count must
    // move.
    struct Case
    {
        const char *action;
        std::function<int()> measure;
        int change;
    };
    // These go through tab() at each call, so after "Duplicate Tab" they count in whichever tab is
    // current then.
    auto tags = [this] { return tab()->Tags->Count(); };
    auto tagCount = [this] { return tab()->Tags->GetTags(0)->Count(); };
    auto simple = [this] { return firstTag()->SimpleTagCount(); };
    auto tabs = [this] { return editor->TabCount(); };
    // The rows with a change of 0 matter as well: copying leaves the tags alone, and an unknown or
    // empty name is ignored.
    const Case cases[] = {
        {"Add Tags Last", tags, 1},        {"Add Tag Last", tagCount, 1}, {"Add SimpleTag Last", simple, 1},
        {"Duplicate Tab", tabs, 1},        {"Copy Element", tags, 0},    {"Unknown action", tags, 0},
        {"", tags, 0},
    };
    for (const Case &c : cases) {
        // Each action starts from the first SimpleTag, because the one before may have moved the
        // focus or changed the tab.
        editor->FocusPath(tab(), {0, 0, 1});
        const int before = c.measure();
        editor->RunTreeAction(QString::fromUtf8(c.action));
        EXPECT_EQ(c.measure() - before, c.change) << c.action;
    }
    editor->FocusPath(tab(), {0, 0, 1});
    const int before = simple();
    editor->RunTreeAction(QStringLiteral("Duplicate Element"));
    EXPECT_EQ(simple(), before + 1);
    editor->RunTreeAction(QStringLiteral("Delete Element"));
    // Only the count is compared, back to what it was before duplicating; which of the two equal
    // elements went is not checked.
    EXPECT_EQ(simple(), before);
    editor->RunTreeAction(QStringLiteral("Collapse Nodes"));
    EXPECT_FALSE(tab()->Tree->isExpanded(tab()->Model->index(0, 0)));
    editor->RunTreeAction(QStringLiteral("Expand Nodes"));
    EXPECT_TRUE(tab()->Tree->isExpanded(tab()->Model->index(0, 0)));
    editor->FocusPath(tab(), {0, 0, 1});
    editor->RunTreeAction(QStringLiteral("Focus - Tag Main Edit"));
    // focusWidget() of the host gives the child that last received setFocus(), so this does not
    // need the window to be active. With a SimpleTag focused, the main edit is its value field.
    EXPECT_EQ(host.focusWidget(), panel().LaE_MT_Edit_TagSimpleTag_StringBinary);
}

// Runs actions from the edit fields, first those of the UID field on the Targets element, then
// those of the value field on the SimpleTag. The steps build on each other, so their order
// matters.
TEST_F(TagsProfilesUiTest, FieldActionsByName)
{
    editor->AddTagsTab(true);
    TTargetsClass *targets = firstTag()->GetTargets();
    editor->FocusPath(tab(), {0, 0, 0});
    QLineEdit *uid = panel().LaE_MT_Edit_TagTargetUID;
    keys.actions.clear();
    // Binds the action to the sub name and sends a key with the numbers 0 and 0. An entry stays in
    // the table until the next press for the same sub replaces it.
    auto press = [&](QObject *control, const char *sub, const char *action) {
        keys.actions[QString::fromUtf8(sub)] = QString::fromUtf8(action);
        editor->HotkeyAction(control, 0, 0);
    };
    // "Add TagElementUID" appends as last even with a row selected.
    uid->setText(QStringLiteral("11"));
    press(uid, "Edit - TagElementUID", "Add TagElementUID");
    uid->setText(QStringLiteral("22"));
    // Row 0 is selected so that inserting at the selection would put "22" first; the test wants it
    // at index 1.
    panel().LiV_MT_Edit_TagTargetUIDs->setCurrentIndex(panel().LiV_MT_Edit_TagTargetUIDs->model()->index(0, 0));
    press(uid, "Edit - TagElementUID", "Add TagElementUID");
    ASSERT_EQ(targets->Count(), 2);
    EXPECT_EQ(targets->GetTarget(1)->UID, "22");
    // "Change TargetValue DOWN" steps the TargetType list and writes the type; the value stays.
    const QString value = targets->TargetTypeValue;
    const int typeIndex = panel().CBE_MT_Edit_TagTargetType->currentIndex();
    press(uid, "Edit - TagElementUID", "Change TargetValue DOWN");
    EXPECT_EQ(panel().CBE_MT_Edit_TagTargetType->currentIndex(), typeIndex + 1);
    EXPECT_EQ(targets->TargetType, panel().CBE_MT_Edit_TagTargetType->currentText());
    EXPECT_EQ(targets->TargetTypeValue, value);
    press(uid, "Edit - TagElementUID", "Change TargetTypeValue UP");
    EXPECT_NE(targets->TargetTypeValue, value);
    const int kind = panel().CBE_MT_Edit_TagTargetUIDType->currentIndex();
    press(uid, "Edit - TagElementUID", "Change TagUID Type DOWN");
    EXPECT_EQ(panel().CBE_MT_Edit_TagTargetUIDType->currentIndex(), kind + 1);
    // The label beside the UID field names the chosen kind, so it has to change with the list.
    EXPECT_EQ(panel().Lbl_MT_Edit_TagTargetUID->text(), panel().CBE_MT_Edit_TagTargetUIDType->currentText());
    press(uid, "Edit - TagElementUID", "Delete TagElementUID");
    EXPECT_EQ(targets->Count(), 1);
    // Next element: the SimpleTag, the value edit takes the focus.
    press(uid, "Edit - TagElementUID", "Select Next Element");
    // The path text counts from 1, so "1.1.2" is the path {0, 0, 1}, the first SimpleTag.
    EXPECT_EQ(NodePathToText(editor->FocusedPath()), "1.1.2");
    EXPECT_EQ(host.focusWidget(), panel().LaE_MT_Edit_TagSimpleTag_StringBinary);

    QLineEdit *value2 = panel().LaE_MT_Edit_TagSimpleTag_StringBinary;
    TSimpleTagClass *s = firstTag()->GetSimpleTag(1);
    const QString name = s->Name;
    press(value2, "Edit - TagStringBinary", "Change TagName DOWN");
    EXPECT_NE(s->Name, name);
    EXPECT_EQ(s->Name, panel().CoB_MT_Edit_TagSimpleTag_Name->currentText());
    press(value2, "Edit - TagStringBinary", "Change TagLanguage DOWN");
    // The language tag is kept in the item's user data, so the comparison uses that and not the
    // text shown in the list.
    EXPECT_EQ(s->TagLanguageIETF,
              panel().CBE_MT_Edit_TagSimpleTag_LngIETF->itemData(panel().CBE_MT_Edit_TagSimpleTag_LngIETF->currentIndex(),
                                                                  Qt::UserRole)
                  .toString());
    press(value2, "Edit - TagStringBinary", "Select Prior Element");
    EXPECT_EQ(NodePathToText(editor->FocusedPath()), "1.1.1");
    EXPECT_EQ(host.focusWidget(), uid);
    press(uid, "Edit - TagElementUID", "Back To Main Component");
    EXPECT_EQ(host.focusWidget(), static_cast<QWidget *>(tab()->Tree));
    // Keys of other controls are not looked up.
    keys.asked.clear();
    editor->HotkeyAction(panel().ChB_MT_Edit_TagSimpleTag_LngDef, 0, 0);
    EXPECT_TRUE(keys.asked.isEmpty());
}

namespace {
// Answers each question with OK at once, so that no test waits for a user, and keeps the message
// for checking.
struct RecordingDialogs : IDialogs
{
    QStringList messages;
    int QuestionDlg(const QString &, const QString &message, TMsgDlgType, const QList<TDialogButton> &) override
    {
        messages << message;
        return mrOk;
    }
};
} // namespace

// A pipe, a link to /dev/zero or a loop of links as the order file is named when the page opens
// and when the folder setting moves to such a folder (the store said it, the window never did);
// a folder it reads whole says nothing.
TEST_F(TagsProfilesUiTest, AnOrderFileThatIsNoFileIsNamedWhenThePageOpens)
{
    RecordingDialogs dialogs;
    SetDialogs(&dialogs);
    for (const testsupport::TOddFile &odd : testsupport::oddFiles()) {
        SCOPED_TRACE(odd.name);
        dialogs.messages.clear();
        // A new folder each round, so the name of the order file is free and the setting really
        // changes.
        QTemporaryDir folder;
        const QString order = folder.path() + "/__MatroskaTagsProfiles.txt";
        ASSERT_TRUE(odd.make(order));
        // The first opens the page on it, the others are a change of the folder setting.
        if (TagsProfilesPanel()) {
            SetTagsProfilesFolder(folder.path());
        } else {
            TagsProfilesFolder() = folder.path();
            OpenTagsProfiles(*editor);
        }
        // Exactly one message per folder: none would hide the problem, and two would name it
        // twice.
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages.at(0).contains(order) && dialogs.messages.at(0).contains(odd.says))
            << dialogs.messages.at(0).toStdString();
        // Going back to the fixture's ordinary folder must add no message. It also takes the page
        // off the odd folder before that is removed.
        SetTagsProfilesFolder(dir.path());
        EXPECT_EQ(dialogs.messages.size(), 1);
        // Still not a regular file, so neither opening nor leaving the folder has written an order
        // file in its place.
        EXPECT_FALSE(QFileInfo(order).isFile());
        testsupport::removeOddFile(order);
    }
    SetDialogs(nullptr);
}
