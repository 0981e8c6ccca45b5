// The key-binding page in the real main window, with a capture dialog that answers a preset
// key: capture and clearing by key and double click, the group change, the menu shortcuts, and
// the bindings after a restart.
#include "common/TestSupport.h"
#include "base/Texts.h"
#include "settings/HotKeys.h"
#include "settings/HotkeyEditor.h"
#include "settings/Settings.h"
#include "settings/StoreFactories.h"
#include "settings/ui/HotkeysPageUi.h"
#include "settings/ui/SettingsPageUi.h"
#include "settings/ui/SettingsWindowUi.h"
#include "shell/FeatureServices.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/ui/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// What the next showing of the dialog captures (nothing when Key is 0).
struct TFakeCapture
{
    int Key = 0;
    int Shift = 0;
    int Shown = 0;
};
TFakeCapture g_fake;

class TFakeShortcutDialog : public IFrm_Shortcut
{
public:
    void ShowModal() override { ++g_fake.Shown; }
    bool Captured() const override { return g_fake.Key != 0; }
    int CapturedKey() const override { return g_fake.Key; }
    int CapturedShift() const override { return g_fake.Shift; }
};

// The questions asked, and the answer given: the button of that caption (Escape's answer when
// none has it).
struct TScriptedDialogs : IDialogs
{
    QStringList asked;
    QString press;
    int QuestionDlg(const QString &caption, const QString &message, TMsgDlgType,
                    const QList<TDialogButton> &buttons) override
    {
        QStringList captions;
        for (const TDialogButton &b : buttons)
            captions << b.caption;
        asked << caption + ": " + message + " [" + captions.join(" | ") + "]";
        for (const TDialogButton &b : buttons)
            if (b.caption == press)
                return b.result;
        return buttons.at(DialogKeys(buttons).Escape).result;
    }
};

class HotkeysPageTest : public ::testing::Test
{
protected:
    QString folder;
    QString program;
    std::unique_ptr<TFrm_mrv> window;

    void SetUp() override
    {
        folder = testsupport::makeTempDir("hotkeyspage");
        program = testsupport::makeTempDir("hotkeysprogram");
        g_fake = {};
        start();
    }

    void start()
    {
        ConfigFolder = folder;
        ResetFeatureFactories();
        RegisterSettingsStores(FeatureFactories());
        InstallSettingsFeature(FeatureFactories(), MakeSettingsWindow);
        SetSettingsPageMaker(MakeSettingsPage);
        FeatureFactories().Frm_Shortcut = [] { return new TFakeShortcutDialog; };
        BaseObject = TMorvane::Create(program);
        window = std::make_unique<TFrm_mrv>();
        Features().Settings->OpenSettingsTab();
    }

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
        if (window)
            stop();
        SetSettingsPageMaker({});
        ConfigFolder.clear();
    }

    TSettings &settings() { return *dynamic_cast<TSettings *>(Features().Settings); }
    THotkeysPageUi &page() { return *static_cast<TSettingsPageUi *>(settings().Page())->Hotkeys(); }
    QTreeView *tree() { return window->Component<QTreeView>("VST_Set_GUI_HKs_Comps"); }
    QTreeView *list() { return window->Component<QTreeView>("LiV_Set_GUI_HKs_GlobalGUI"); }
    QString keyText(const char *component, const char *sub, const char *action)
    {
        return page().TreeModel()->Find(component, sub, action).siblingAtColumn(1).data().toString();
    }
    void focusRow(const char *component, const char *sub = "", const char *action = "")
    {
        tree()->setCurrentIndex(page().TreeModel()->Find(component, sub, action));
    }
    int globalRow(int captionId)
    {
        for (int i = 0; i < page().ListModel()->rowCount(); ++i)
            if (page().ListModel()->index(i, 0).data(HotkeyCaptionRole).toInt() == captionId)
                return i;
        return -1;
    }
    QKeySequence menuShortcut(const char *item) { return window->Component<QAction>(item)->shortcut(); }
};

TEST_F(HotkeysPageTest, ComponentKeysAreCapturedAndClearedFromTheTree)
{
    ASSERT_EQ(page().TreeModel()->rowCount(), 16);
    ASSERT_EQ(page().ListModel()->rowCount(), 35);
    EXPECT_TRUE(page().GroupChangeBox()->isChecked());
    EXPECT_EQ(tree()->model()->headerData(0, Qt::Horizontal).toString(), "Components and commands");

    // Enter on "Add Chapter first" with the group on: all three editors take Ctrl+Q.
    g_fake = {'Q', ssCtrl, 0};
    focusRow("Matroska Chapters", "VST - Chapters", "Add Chapter first");
    QTest::keyClick(tree(), Qt::Key_Return);
    EXPECT_EQ(g_fake.Shown, 1);
    for (const char *editor : {"Matroska Chapters", "OGG-OGM Chapters", "multiAVCHD Chapters"})
        EXPECT_EQ(keyText(editor, "VST - Chapters", "Add Chapter first"), "Ctrl + Q") << editor;
    EXPECT_EQ(StatusText(), LangDialogText(104));
    EXPECT_EQ(StatusColor(), StatusColorOK);

    // Other keys, and rows that are no action rows, open nothing.
    QTest::keyClick(tree(), Qt::Key_A);
    focusRow("Matroska Chapters", "VST - Chapters");
    QTest::keyClick(tree(), Qt::Key_Space);
    emit tree()->doubleClicked(tree()->currentIndex());
    EXPECT_EQ(g_fake.Shown, 1);

    // A dialog closed without a key changes nothing.
    g_fake = {0, 0, 1};
    focusRow("OGG-OGM Chapters", "VST - Chapters", "Add Chapter first");
    emit tree()->doubleClicked(tree()->currentIndex());
    EXPECT_EQ(g_fake.Shown, 2);
    EXPECT_EQ(keyText("OGG-OGM Chapters", "VST - Chapters", "Add Chapter first"), "Ctrl + Q");

    // With the box off only the focused row changes, and the setting follows the box.
    page().GroupChangeBox()->setChecked(false);
    EXPECT_FALSE(settings().Values().Bool("Morvane.HotkeyCompGroupChange"));
    g_fake = {'W', ssAlt, 0};
    QTest::keyClick(tree(), Qt::Key_Space);
    EXPECT_EQ(keyText("OGG-OGM Chapters", "VST - Chapters", "Add Chapter first"), "Alt + W");
    EXPECT_EQ(keyText("Matroska Chapters", "VST - Chapters", "Add Chapter first"), "Ctrl + Q");

    // Esc clears the row alone; Delete with the box on clears that action of the "[cft]" group
    // everywhere, while the group's other actions keep their keys.
    QTest::keyClick(tree(), Qt::Key_Escape);
    EXPECT_EQ(keyText("OGG-OGM Chapters", "VST - Chapters", "Add Chapter first"), "");
    EXPECT_EQ(keyText("multiAVCHD Chapters", "VST - Chapters", "Add Chapter first"), "Ctrl + Q");
    EXPECT_EQ(StatusText(), LangDialogText(105));
    page().GroupChangeBox()->setChecked(true);
    focusRow("Matroska Chapters", "Edit - Chapter Name", "Open Text Favorites");
    QTest::keyClick(tree(), Qt::Key_Delete);
    EXPECT_EQ(keyText("Chapter Converter", "Edit - Album Title", "Open Text Favorites"), "");
    EXPECT_EQ(keyText("DVD To mkv", "Edit - Track Name", "Open Text Favorites"), "");
    EXPECT_EQ(keyText("Matroska Chapters", "Edit - Edition Duration", "Extract File Duration"), "Enter");
    EXPECT_EQ(keyText("Chapter Converter", "Edit - Load WAV File", "Load WAV File"), "Enter");
    EXPECT_EQ(g_fake.Shown, 1); // clearing opens no dialog

    // Saved with the settings; after a restart the keys are the store's and the page's.
    settings().SaveSettings();
    ASSERT_EQ(settings().LastSaveError(), "");
    stop();
    start();
    EXPECT_EQ(HotKeysStore->FindComponentAction("multiAVCHD Chapters", "VST - Chapters", 'Q', ssCtrl),
              "Add Chapter first");
    EXPECT_EQ(HotKeysStore->FindComponentAction("OGG-OGM Chapters", "VST - Chapters", 'Q', 0), "");
    EXPECT_EQ(keyText("Chapter Converter", "Edit - Album Title", "Open Text Favorites"), "");
    EXPECT_EQ(keyText("Matroska Chapters", "Edit - Edition Duration", "Extract File Duration"), "Enter");
    EXPECT_EQ(keyText("OGG-OGM Chapters", "VST - Chapters", "Add Chapter first"), "");
}

TEST_F(HotkeysPageTest, GlobalKeysChangeTheMenuShortcutsAtOnce)
{
    const int save = globalRow(350);
    ASSERT_GE(save, 0);
    ASSERT_EQ(menuShortcut("Mit_mrv_Editors_SaveFile"), QKeySequence(Qt::CTRL | Qt::Key_S));

    // Nothing selected: no dialog.
    list()->clearSelection();
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(g_fake.Shown, 0);

    list()->setCurrentIndex(page().ListModel()->index(save, 0));
    QTest::keyClick(list(), Qt::Key_Delete);
    EXPECT_TRUE(menuShortcut("Mit_mrv_Editors_SaveFile").isEmpty());
    EXPECT_EQ(page().ListModel()->index(save, 1).data().toString(), "");
    EXPECT_EQ(StatusText(), LangDialogText(105));

    g_fake = {113, 0, 0}; // F2
    emit list()->doubleClicked(page().ListModel()->index(save, 0));
    EXPECT_EQ(g_fake.Shown, 1);
    EXPECT_EQ(menuShortcut("Mit_mrv_Editors_SaveFile"), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(page().ListModel()->index(save, 1).data().toString(), "F2");
    EXPECT_EQ(StatusText(), LangDialogText(104));

    settings().SaveSettings();
    stop();
    start();
    EXPECT_EQ(menuShortcut("Mit_mrv_Editors_SaveFile"), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(page().ListModel()->index(globalRow(350), 1).data().toString(), "F2");
}

// A key another command holds is not taken without a word: the question names the key and the
// command that holds it; Cancel (and Escape) leaves both bindings, "Take the key" moves it, and
// the move lasts through a restart. Global bindings ("Split chapters" given the key of "Save
// file", which then saved nothing) and the actions of a tree alike.
TEST_F(HotkeysPageTest, AKeyAnotherCommandHoldsIsTakenOnlyWhenTheUserSaysSo)
{
    TScriptedDialogs dialogs;
    SetDialogs(&dialogs);
    const int split = globalRow(899), save = globalRow(350);
    ASSERT_GE(split, 0);
    ASSERT_GE(save, 0);
    const QString take = OwnText("Take the key"), cancel = LangComponentText(28);
    for (const QString &answer : {cancel, QString(), take}) {
        SCOPED_TRACE(answer.isEmpty() ? "Escape" : answer.toStdString());
        dialogs.asked.clear();
        dialogs.press = answer;
        const bool taken = answer == take;
        g_fake = {'S', ssCtrl, 0};
        list()->setCurrentIndex(page().ListModel()->index(split, 0));
        QTest::keyClick(list(), Qt::Key_Return);
        ASSERT_EQ(dialogs.asked.size(), 1);
        EXPECT_EQ(dialogs.asked.first(),
                  OwnText("Key bindings") + ": "
                      + OwnText("%1 is already bound to %2. Should %3 take it? %2 then has no key.")
                            .arg("Ctrl + S", '"' + LangComponentText(350) + '"', '"' + LangComponentText(899) + '"')
                      + " [" + take + " | " + cancel + "]");
        // The key that answered the question comes up in the list once it has gone: a release
        // whose press the list never saw does nothing (Escape would clear the row, Enter catch
        // a key again).
        QTest::keyRelease(list(), Qt::Key_Escape);
        QTest::keyRelease(list(), Qt::Key_Return);
        EXPECT_EQ(g_fake.Shown, 1);
        EXPECT_EQ(page().ListModel()->index(split, 1).data().toString(), taken ? "Ctrl + S" : "Ctrl + 4");
        EXPECT_EQ(page().ListModel()->index(save, 1).data().toString(), taken ? "" : "Ctrl + S");
        EXPECT_EQ(menuShortcut("Mit_mrv_Editors_SaveFile").isEmpty(), taken);

        g_fake = {'S', ssShift, 0};
        page().GroupChangeBox()->setChecked(false);
        focusRow("Matroska Chapters", "VST - Chapters", "Save File As");
        QTest::keyClick(tree(), Qt::Key_Return);
        ASSERT_EQ(dialogs.asked.size(), 2);
        EXPECT_TRUE(dialogs.asked.last().contains('"' + LangComponentText(350) + " (")) << dialogs.asked.last().toStdString();
        EXPECT_EQ(keyText("Matroska Chapters", "VST - Chapters", "Save File As"), taken ? "Shift + S" : "S");
        EXPECT_EQ(keyText("Matroska Chapters", "VST - Chapters", "Save File"), taken ? "" : "Shift + S");
    }
    // A free key is taken without a question.
    dialogs.asked.clear();
    g_fake = {113, 0, 0};
    list()->setCurrentIndex(page().ListModel()->index(save, 0));
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_EQ(page().ListModel()->index(save, 1).data().toString(), "F2");

    settings().SaveSettings();
    stop();
    start();
    EXPECT_EQ(page().ListModel()->index(globalRow(899), 1).data().toString(), "Ctrl + S");
    EXPECT_EQ(HotKeysStore->FindComponentAction("Matroska Chapters", "VST - Chapters", 'S', ssShift), "Save File As");
    SetDialogs(nullptr);
}

// The question looks in both lists, as the keys act: a menu shortcut takes its key before any
// control. "Split chapters" given the trees' Shift+S names every tree command that holds it
// (each with its editor and control), which "Take the key" leaves without it; a tree's "Save
// file" given Ctrl+3 names "Time adjustments", whose menu shortcut then goes. The command that
// takes the key is named by its name, also where the current cell is its key's (it used to be
// named by its old key).
TEST_F(HotkeysPageTest, TheQuestionLooksInBothListsAndNamesTheCommandByItsName)
{
    TScriptedDialogs dialogs;
    SetDialogs(&dialogs);
    dialogs.press = OwnText("Take the key");
    const QString question = OwnText("Key bindings") + ": " + OwnText("%1 is already bound to %2. Should %3 take it? %2 then has no key.");
    THotkeyTreeModel &m = *page().TreeModel();
    const QModelIndex save = m.Find("Matroska Chapters", "VST - Chapters", "Save File");
    const QString saveName = save.data().toString();

    g_fake = {'S', ssShift, 0};
    list()->setCurrentIndex(page().ListModel()->index(globalRow(899), 0));
    QTest::keyClick(list(), Qt::Key_Return);
    ASSERT_EQ(dialogs.asked.size(), 1);
    const QString holder = '"' + saveName + " (" + m.Find("Matroska Chapters").data().toString() + ", "
                           + m.Find("Matroska Chapters", "VST - Chapters").data().toString() + ")\"";
    EXPECT_TRUE(dialogs.asked.first().contains(holder)) << dialogs.asked.first().toStdString();
    EXPECT_EQ(dialogs.asked.first().count(saveName + " ("), 4) << dialogs.asked.first().toStdString();
    EXPECT_EQ(page().ListModel()->index(globalRow(899), 1).data().toString(), "Shift + S");
    EXPECT_EQ(keyText("Matroska Chapters", "VST - Chapters", "Save File"), "");
    EXPECT_EQ(keyText("Matroska Tags", "VST - Tags", "Save File"), "");

    g_fake = {'3', ssCtrl, 0};
    tree()->setCurrentIndex(save.siblingAtColumn(1));
    QTest::keyClick(tree(), Qt::Key_Return);
    ASSERT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(dialogs.asked.last().section(" [", 0, 0),
              question.arg("Ctrl + 3", '"' + LangComponentText(168) + '"', '"' + saveName + '"'));
    EXPECT_EQ(keyText("Matroska Chapters", "VST - Chapters", "Save File"), "Ctrl + 3");
    EXPECT_EQ(page().ListModel()->index(globalRow(168), 1).data().toString(), "");
    EXPECT_TRUE(menuShortcut("Act_Feature_TimeEdit").isEmpty());
    SetDialogs(nullptr);
}

} // namespace
