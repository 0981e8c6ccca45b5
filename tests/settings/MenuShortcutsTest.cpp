// Global key bindings as menu shortcuts: at start and at once after a change.
#include "common/TestSupport.h"
#include "settings/HotKeys.h"
#include "settings/MenuShortcuts.h"
#include "settings/Settings.h"
#include "shell/MorvaneBase.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {
// Runs a settings object against a window that records the shortcuts it is handed and answers the
// rest of its interface with fixed values or nothing. AssignMenuShortcuts fills that record from
// the key store, SetGlobalBinding then changes store and window together, and RebindGlobalShortcut
// is called on the window directly. The store is published through the global HotKeysStore before
// the settings are built.
struct ShortcutWindow : ISettingsWindow
{
    QHash<QString, int> shortcuts; // component -> Qt key combination
    QStringList side;
    bool Exists() const override { return true; }
    int Height() const override { return 0; }
    int Width() const override { return 0; }
    int Left() const override { return 0; }
    int Top() const override { return 0; }
    void SetHeight(int) override {}
    void SetWidth(int) override {}
    void SetLeft(int) override {}
    void SetTop(int) override {}
    bool IsNormalState() const override { return true; }
    void ShowNormal() override {}
    void MarkMaximizeAtShow() override {}
    void SetRecentFileCaptions(const QStringList &) override {}
    void RefillLanguageBoxes() override {}
    void ShowEditor(TMorvanes) override {}
    void SetMenuShortcut(const QString &component, bool sideWindow, int qtKey) override
    {
        shortcuts.insert(component, qtKey);
        if (sideWindow)
            side << component;
    }
    // -1 means the component was never handed a shortcut, as opposed to 0, which means it was told
    // to have none.
    int key(const char *component) const { return shortcuts.value(QString::fromLatin1(component), -1); }
};
} // namespace

TEST(MenuShortcuts, GlobalBindingsBecomeShortcutsAndAreRebound)
{
    ASSERT_EQ(GlobalShortcutTargets().size(), 35);
    THotKeys store(testsupport::makeTempDir(QStringLiteral("menushortcuts")) + QStringLiteral("/Hotkeys.mvh"));
    HotKeysStore = &store;
    auto owned = std::make_unique<ShortcutWindow>();
    // The settings take over the window, so this pointer is valid only as long as they live.
    ShortcutWindow *window = owned.get();
    TSettings settings(std::move(owned));
    settings.AssignMenuShortcuts();
    // The hash keeps one entry per component, so 35 entries also prove that no two targets share a
    // component.
    EXPECT_EQ(window->shortcuts.size(), 35);
    EXPECT_EQ(window->key("Mit_mrv_Editors_SaveFile"), (Qt::ControlModifier | Qt::Key_S).toCombined());
    EXPECT_EQ(window->key("Act_ChapEdit_Matroska"), (Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_M).toCombined());
    EXPECT_EQ(window->key("Mit_mrv_mVSettings"), (Qt::AltModifier | Qt::Key_P).toCombined());
    EXPECT_EQ(window->key("Mit_mrv_Editors_Clear"), 0); // key 0: no shortcut
    EXPECT_EQ(window->side, QStringList{QStringLiteral("Act_Exit")});

    // "Save File" bound to Ctrl+P: the menu item follows at once; clearing removes it.
    int position = -1;
    // SetGlobalBinding takes a position in the store, not a caption number, so caption 350 is
    // looked up first.
    for (int i = 0; i < store.GlobalHotkeyCount(); ++i)
        if (store.GlobalHotkeyCaptionID(i) == 350)
            position = i;
    ASSERT_GE(position, 0);
    // 80 is 'P' and 4 carries Ctrl; the store packs them as 0x4000 + 80 = 0x4050.
    settings.SetGlobalBinding(position, 80, 4);
    EXPECT_EQ(window->key("Mit_mrv_Editors_SaveFile"), (Qt::ControlModifier | Qt::Key_P).toCombined());
    EXPECT_EQ(store.GlobalHotkeyShortcut(QStringLiteral("Save File")), 0x4000 + 80);
    settings.SetGlobalBinding(position, 0, 0);
    EXPECT_EQ(window->key("Mit_mrv_Editors_SaveFile"), 0);
    // Unlisted caption numbers change nothing.
    const auto before = window->shortcuts;
    // Ctrl+A is a usable shortcut, so only the caption number can keep these two calls from
    // changing the record.
    RebindGlobalShortcut(*window, -1, 0x4000 + 65);
    RebindGlobalShortcut(*window, 99999, 0x4000 + 65);
    EXPECT_EQ(window->shortcuts, before);
    // The store is a local of this test, so the global pointer must let go of it before it is
    // destroyed.
    HotKeysStore = nullptr;
}
