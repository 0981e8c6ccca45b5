// The key-binding editor's models over the store's document, the group change of component
// keys, and what the capture dialog keeps of the keys it sees.
#include "common/TestSupport.h"
#include "settings/HotKeys.h"
#include "settings/HotkeyEditor.h"
#include "settings/ShortcutCapture.h"

#include <QSet>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The three levels of every action row with its key, in tree order.
struct TRowKey
{
    QStringList Path;
    int Key;
    int Shift;
};

QList<TRowKey> allActions(const THotkeyTreeModel &m)
{
    QList<TRowKey> rows;
    for (int c = 0; c < m.rowCount(); ++c) {
        const QModelIndex comp = m.index(c, 0);
        for (int s = 0; s < m.rowCount(comp); ++s) {
            const QModelIndex sub = m.index(s, 0, comp);
            for (int a = 0; a < m.rowCount(sub); ++a) {
                const QModelIndex row = m.index(a, 0, sub);
                rows.append({m.NamePath(row), row.data(HotkeyKeyRole).toInt(), row.data(HotkeyShiftRole).toInt()});
            }
        }
    }
    return rows;
}

class HotkeyEditorTest : public ::testing::Test
{
protected:
    QString file = testsupport::makeTempDir(QStringLiteral("hotkeyeditor")) + QStringLiteral("/Hotkeys.mvh");
    std::unique_ptr<THotKeys> store = std::make_unique<THotKeys>(file);
};

} // namespace

// Every component and sub-component of the defaults has its caption and icon from the tables;
// the model's parent and index agree on every row.
TEST_F(HotkeyEditorTest, TreeShowsTheWholeDocumentWithCaptionsAndIcons)
{
    THotkeyTreeModel m(*store);
    ASSERT_EQ(m.rowCount(), 16);
    EXPECT_EQ(allActions(m).size(), 305);
    for (int c = 0; c < m.rowCount(); ++c) {
        const QModelIndex comp = m.index(c, 0);
        EXPECT_EQ(THotkeyTreeModel::Level(comp), 0);
        EXPECT_GT(comp.data(HotkeyCaptionRole).toInt(), 0) << m.NamePath(comp).join('/').toStdString();
        for (int s = 0; s < m.rowCount(comp); ++s) {
            const QModelIndex sub = m.index(s, 0, comp);
            EXPECT_EQ(m.parent(sub), comp);
            EXPECT_GT(sub.data(HotkeyCaptionRole).toInt(), 0) << m.NamePath(sub).join('/').toStdString();
            for (int a = 0; a < m.rowCount(sub); ++a) {
                const QModelIndex row = m.index(a, 2, sub);
                EXPECT_EQ(m.parent(row), sub);
                EXPECT_EQ(THotkeyTreeModel::Level(row), 2);
                EXPECT_EQ(m.rowCount(row.siblingAtColumn(0)), 0);
            }
        }
    }
    // Texts and icons of one row of each level.
    const QModelIndex comp = m.Find("OGG-OGM Chapters");
    EXPECT_EQ(comp.data().toString(), "Chapter editor: OGG/OGM");
    EXPECT_EQ(comp.data(HotkeyImageRole).toInt(), 1);
    EXPECT_EQ(comp.siblingAtColumn(1).data().toString(), "");
    const QModelIndex sub = m.Find("Chapter Segment Linking", "VST - Chapter Segment Linking");
    EXPECT_EQ(sub.data().toString(), "VST - Chapters");
    EXPECT_EQ(sub.data(HotkeyImageRole).toInt(), 52);
    const QModelIndex add = m.Find("Matroska Chapters", "VST - Chapters", "Add Chapter first");
    ASSERT_TRUE(add.isValid());
    EXPECT_EQ(add.data().toString(), "Insert chapter at the beginning"); // caption 45
    EXPECT_EQ(add.siblingAtColumn(1).data().toString(), "Q");
    EXPECT_EQ(add.siblingAtColumn(2).data().toString(), "[acf]");
    EXPECT_EQ(add.data(HotkeyImageRole).toInt(), 14);
    EXPECT_EQ(m.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Group");
    EXPECT_FALSE(m.Find("Matroska Chapters", "No Such Control").isValid());
    // A name the tables do not know shows caption 0 and icon 0.
    EXPECT_EQ(HotkeyComponentLook("Unknown").CaptionID, 0);
    EXPECT_EQ(HotkeySubComponentLook("Unknown").ImageIndex, 0);
}

// A new or cleared key goes to every row of the group sign when the group change is on and
// the row has a sign; otherwise to the row alone. Only the changed rows differ afterwards.
TEST_F(HotkeyEditorTest, KeysGoToTheGroupOrTheRowAlone)
{
    struct Case
    {
        const char *name;
        QStringList row;
        bool group;
        int key;
        int shift;
        QList<QStringList> changed;
    };
    const QStringList acfMatroska{"Matroska Chapters", "VST - Chapters", "Add Chapter first"};
    const QStringList acfOgg{"OGG-OGM Chapters", "VST - Chapters", "Add Chapter first"};
    const QStringList acfAvchd{"multiAVCHD Chapters", "VST - Chapters", "Add Chapter first"};
    const QList<Case> cases = {
        {"group on: all three editors", acfMatroska, true, 'Q', ssCtrl, {acfMatroska, acfOgg, acfAvchd}},
        {"group off: the row alone", acfOgg, false, 'Q', ssCtrl, {acfOgg}},
        {"no sign: the row alone", {"Tab Management", "VST - Tab Management", "Compare Tabs"}, true, 'K', ssAlt,
         {{"Tab Management", "VST - Tab Management", "Compare Tabs"}}},
        // "[fcn]" is also the sign of "Focus - Chapter Name", which keeps its key.
        {"same sign, other action", {"Matroska Chapters", "VST - Chapters", "Chapter Naming"}, true, 119, 0,
         {{"Matroska Chapters", "VST - Chapters", "Chapter Naming"},
          {"OGG-OGM Chapters", "VST - Chapters", "Chapter Naming"},
          {"multiAVCHD Chapters", "VST - Chapters", "Chapter Naming"}}},
    };
    for (const Case &c : cases) {
        store = std::make_unique<THotKeys>(testsupport::makeTempDir("hotkeyeditor") + "/Hotkeys.mvh");
        THotkeyTreeModel m(*store);
        const QList<TRowKey> before = allActions(m);
        const QModelIndex row = m.Find(c.row.value(0), c.row.value(1), c.row.value(2));
        ASSERT_TRUE(row.isValid()) << c.name;
        ASSERT_TRUE(m.ApplyKey(row, c.key, c.shift, c.group)) << c.name;
        EXPECT_TRUE(store->HotkeysModified()) << c.name;
        const QList<TRowKey> after = allActions(m);
        QList<QStringList> changed;
        for (int i = 0; i < after.size(); ++i)
            if (after[i].Key != before[i].Key || after[i].Shift != before[i].Shift) {
                changed << after[i].Path;
                EXPECT_EQ(after[i].Key, c.key) << c.name;
                EXPECT_EQ(after[i].Shift, c.shift) << c.name;
            }
        EXPECT_EQ(changed, c.changed) << c.name;
    }
    // With the group on, the bound key is what the editors look up next.
    THotkeyTreeModel m(*store);
    m.ApplyKey(m.Find("Matroska Chapters", "VST - Chapters", "Add Chapter first"), 'Q', ssCtrl, true);
    EXPECT_EQ(store->FindComponentAction("multiAVCHD Chapters", "VST - Chapters", 'Q', ssCtrl), "Add Chapter first");
    // A new key for chapter naming leaves Enter focusing the chapter name in every editor.
    m.ApplyKey(m.Find("Matroska Chapters", "VST - Chapters", "Chapter Naming"), 119, 0, true);
    for (const char *editor : {"Matroska Chapters", "OGG-OGM Chapters", "multiAVCHD Chapters"}) {
        EXPECT_EQ(store->FindComponentAction(editor, "VST - Chapters", 13, 0), "Focus - Chapter Name") << editor;
        EXPECT_EQ(store->FindComponentAction(editor, "VST - Chapters", 119, 0), "Chapter Naming") << editor;
    }
}

// A key caught for a command that another command already holds is found before it is bound:
// among the global bindings (two menu commands with one key run neither), among the actions of
// the sub-components the key goes to (the key routine runs the first of them), and across the
// two lists (a menu shortcut takes the key before any control: a tree's command bound to it would
// never run, and a global command bound to a tree's key would take it from the tree). Pairs the
// defaults bind to one key on purpose (the edition's and the chapter's flag; the special tools'
// global "Action and Exit" and the open tool's own command) hold none.
TEST_F(HotkeyEditorTest, AKeyAnotherCommandHoldsIsFound)
{
    const QStringList shiftS = {"Matroska Chapters/VST - Chapters/Save File", "OGG-OGM Chapters/VST - Chapters/Save File",
                                "multiAVCHD Chapters/VST - Chapters/Save File", "Bluray To mkv/VST - BD2mkv/Load Empty Subtitle",
                                "DVD To mkv/VST - DVD2mkv/Load Empty Subtitle", "Matroska Tags/VST - Tags/Save File",
                                "Matroska Menu/VST - Menu Editions/Save Matroska Menu"};
    const struct
    {
        const char *name;
        int captionId; // a global binding; 0: the action row below
        QStringList row;
        bool group;
        int key;
        int shift;
        QStringList holders; // global bindings by caption, then action rows by their names joined by "/"
    } cases[] = {
        {"global held", 899, {}, false, 'S', ssCtrl, {"350"}},
        {"global held with Shift", 899, {}, false, 'S', ssCtrl | ssShift, {"835"}},
        {"global free", 899, {}, false, 113, 0, {}},
        {"global, its own key", 899, {}, false, '4', ssCtrl, {}},
        {"global, no key", 899, {}, false, 0, 0, {}},
        {"global takes the trees' key", 899, {}, false, 'S', ssShift, shiftS},
        {"global, the tools' commands it shares by the defaults", 424, {}, false, 13, ssCtrl, {}},
        {"global, another's shared key", 425, {}, false, 13, ssCtrl,
         {"424", "Source FPS Files/List - FPS Files/Load Checked Files", "Disc Files/VST - MPLS Files/Load Visible Files",
          "Disc Files/VST - IFO Files/Load Visible Files", "Matroska Tags Profile/LaE - Profile Name/Add Tags Profile"}},
        {"action held", 0, {"Matroska Chapters", "VST - Chapters", "Save File As"}, false, 'S', ssShift,
         {"Matroska Chapters/VST - Chapters/Save File"}},
        {"action held in every editor of the group", 0, {"Matroska Chapters", "VST - Chapters", "Save File As"}, true,
         'S', ssShift,
         {"Matroska Chapters/VST - Chapters/Save File", "OGG-OGM Chapters/VST - Chapters/Save File",
          "multiAVCHD Chapters/VST - Chapters/Save File", "Matroska Tags/VST - Tags/Save File"}},
        {"action takes a global key", 0, {"Matroska Chapters", "VST - Chapters", "Save File"}, false, '3', ssCtrl,
         {"168"}},
        {"action takes a global key, for the group", 0, {"Matroska Chapters", "VST - Chapters", "Save File As"}, true,
         'S', ssCtrl | ssAlt, {"349"}},
        {"same key, other modifiers", 0, {"Matroska Chapters", "VST - Chapters", "Save File As"}, false, 'S', ssAlt,
         {}},
        {"same sign, other action", 0, {"Matroska Chapters", "VST - Chapters", "Focus - Chapter Name"}, false, '2', 0,
         {"Matroska Chapters/VST - Chapters/Chapter Naming"}},
        {"shared by the defaults", 0, {"Matroska Chapters", "VST - Chapters", "Chapter Enabled"}, false, 'U', 0, {}},
        {"shared with a global by the defaults", 0, {"Source FPS Files", "List - FPS Files", "Load Checked Files"},
         false, 13, ssCtrl, {}},
        {"other sub-component, a menu command's key", 0, {"Matroska Chapters", "VST - Chapters", "Save File As"}, false,
         13, ssCtrl, {"424"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList holders;
        THotkeyTreeModel m(*store);
        if (c.captionId) {
            int position = -1;
            for (int p = 0; p < store->GlobalHotkeyCount(); ++p)
                if (store->GlobalHotkeyCaptionID(p) == c.captionId)
                    position = p;
            ASSERT_GE(position, 0);
            for (int h : store->GlobalHolders(position, c.key, c.shift))
                holders << QString::number(store->GlobalHotkeyCaptionID(h));
            for (const QModelIndex &h : m.KeyHoldersOfGlobal(position, c.key, c.shift))
                holders << m.NamePath(h).join('/');
        } else {
            const QModelIndex row = m.Find(c.row.value(0), c.row.value(1), c.row.value(2));
            ASSERT_TRUE(row.isValid());
            for (int h : m.GlobalKeyHolders(row, c.key, c.shift, c.group))
                holders << QString::number(store->GlobalHotkeyCaptionID(h));
            for (const QModelIndex &h : m.KeyHolders(row, c.key, c.shift, c.group))
                holders << m.NamePath(h).join('/');
        }
        EXPECT_EQ(holders, c.holders);
    }
}

// Clearing "Open Text Favorites" ("[cft]") with the group on clears that action in every
// component; the other "[cft]" actions keep their keys. The cleared keys are in the file after
// saving and reading it again.
TEST_F(HotkeyEditorTest, ClearingAGroupReachesEveryComponentAndIsSaved)
{
    THotkeyTreeModel m(*store);
    const QModelIndex row = m.Find("Matroska Chapters", "Edit - Chapter Name", "Open Text Favorites");
    ASSERT_EQ(row.siblingAtColumn(2).data().toString(), "[cft]");
    ASSERT_NE(row.data(HotkeyKeyRole).toInt(), 0);
    int favourites = 0;
    QStringList components;
    for (const TRowKey &r : allActions(m))
        if (r.Path[2] == "Open Text Favorites" &&
            m.Find(r.Path[0], r.Path[1], r.Path[2]).siblingAtColumn(2).data().toString() == "[cft]") {
            ++favourites;
            components << r.Path[0];
        }
    components.removeDuplicates();
    ASSERT_GT(favourites, 10);
    ASSERT_GT(components.size(), 5);
    ASSERT_TRUE(m.ApplyKey(row, 0, 0, true));
    ASSERT_TRUE(store->SaveHotkeys());

    THotKeys again(file);
    THotkeyTreeModel reread(again);
    int cleared = 0;
    QStringList kept;
    for (const TRowKey &r : allActions(reread)) {
        const QModelIndex i = reread.Find(r.Path[0], r.Path[1], r.Path[2]);
        if (i.siblingAtColumn(2).data().toString() != "[cft]") {
            if (r.Path[2] == "Add Chapter first")
                EXPECT_NE(r.Key, 0); // other groups keep their keys
        } else if (r.Path[2] == "Open Text Favorites") {
            EXPECT_EQ(r.Key, 0) << r.Path.join('/').toStdString();
            EXPECT_EQ(i.siblingAtColumn(1).data().toString(), "");
            ++cleared;
        } else {
            EXPECT_NE(r.Key, 0) << r.Path.join('/').toStdString();
            kept << r.Path[2];
        }
    }
    EXPECT_EQ(cleared, favourites);
    for (const char *name : {"Extract File Duration", "Select Alternate Folder", "Load WAV File", "Open Target Folder"})
        EXPECT_TRUE(kept.contains(name)) << name;
}

TEST_F(HotkeyEditorTest, OnlyActionRowsTakeKeys)
{
    THotkeyTreeModel m(*store);
    const QModelIndex comp = m.Find("Matroska Chapters");
    const QModelIndex sub = m.Find("Matroska Chapters", "VST - Chapters");
    EXPECT_FALSE(m.ApplyKey(comp, 'Q', 0, true));
    EXPECT_FALSE(m.ApplyKey(sub, 'Q', 0, true));
    EXPECT_FALSE(m.ApplyKey(QModelIndex(), 'Q', 0, true));
    EXPECT_FALSE(store->HotkeysModified());
}

TEST_F(HotkeyEditorTest, GlobalListShowsEachBindingInDocumentOrder)
{
    TGlobalHotkeyModel m(*store);
    ASSERT_EQ(m.rowCount(), 35);
    EXPECT_EQ(m.index(0, 0).data().toString(), "Preferences");
    EXPECT_EQ(m.index(0, 1).data().toString(), "Alt + P");
    EXPECT_EQ(m.index(0, 0).data(HotkeyImageRole).toInt(), 77);
    int save = -1;
    for (int i = 0; i < m.rowCount(); ++i)
        if (m.index(i, 0).data(HotkeyCaptionRole).toInt() == 350)
            save = i;
    ASSERT_GE(save, 0);
    EXPECT_EQ(m.index(save, 1).data().toString(), "Ctrl + S");
    store->ClearGlobalHotkey(save);
    EXPECT_EQ(m.index(save, 1).data().toString(), "");
    // A caption without an icon: global rows show none, action rows icon 0.
    EXPECT_EQ(HotkeyGlobalImage(12345), -1);
    EXPECT_EQ(HotkeyActionImage(12345), 0);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Shortcut");
}

// New texts reach every row and column of both models, the headers included; the headers end
// with the columns.
TEST_F(HotkeyEditorTest, NewTextsReachEveryRowAndColumnOfBothModels)
{
    THotkeyTreeModel tree(*store);
    TGlobalHotkeyModel global(*store);
    struct TModel
    {
        QAbstractItemModel *Model;
        int Columns;
        QStringList Headers;
    };
    const TModel models[] = {
        {&tree, 3, {"Components and commands", "Hotkey", "Group"}},
        {&global, 2, {"Command", "Shortcut"}},
    };
    for (const TModel &m : models) {
        // Rows announced under each parent, by (parent row path, row).
        QSet<QString> announced;
        int headerFirst = -1, headerLast = -1;
        const auto path = [](QModelIndex i) {
            QString p;
            for (; i.isValid(); i = i.parent())
                p.prepend(QString::number(i.row()) + QLatin1Char('/'));
            return p;
        };
        QObject::connect(m.Model, &QAbstractItemModel::dataChanged, [&](const QModelIndex &tl, const QModelIndex &br) {
            EXPECT_EQ(tl.column(), 0);
            EXPECT_EQ(br.column(), m.Columns - 1);
            EXPECT_EQ(tl.parent(), br.parent());
            for (int r = tl.row(); r <= br.row(); ++r)
                announced.insert(path(tl.parent()) + QString::number(r));
        });
        QObject::connect(m.Model, &QAbstractItemModel::headerDataChanged, [&](Qt::Orientation, int first, int last) {
            headerFirst = first;
            headerLast = last;
        });
        if (m.Model == &tree)
            tree.RefreshTexts();
        else
            global.RefreshTexts();
        int rows = 0;
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int r = 0; r < m.Model->rowCount(parent); ++r) {
                ++rows;
                EXPECT_TRUE(announced.contains(path(parent) + QString::number(r)));
                walk(m.Model->index(r, 0, parent));
            }
        };
        walk(QModelIndex());
        EXPECT_EQ(announced.size(), rows);
        EXPECT_EQ(headerFirst, 0);
        EXPECT_EQ(headerLast, m.Columns - 1);
        QStringList headers;
        for (int section = 0; section <= m.Columns; ++section)
            headers << m.Model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_EQ(headers, m.Headers + QStringList{QString()});
        EXPECT_FALSE(m.Model->headerData(-1, Qt::Horizontal, Qt::DisplayRole).isValid());
        EXPECT_FALSE(m.Model->headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
    }
}

// Sequences of keys going down (key, modifiers) and up (-1) and what the dialog holds after them.
TEST(ShortcutCapture, KeysDownAndUp)
{
    struct Case
    {
        const char *name;
        QList<std::pair<int, int>> events; // key -1: a key goes up
        bool captured;
        bool closes;                       // the last event closes the dialog
        int key;
        int shift;
        QString text;
        int value;
    };
    const QList<Case> cases = {
        {"Esc is captured, not a cancel", {{27, 0}, {-1, 0}}, true, true, 27, 0, "Escape", 27},
        {"Enter is captured", {{13, 0}}, true, false, 13, 0, "Enter", 13},
        {"Ctrl alone keeps it open", {{17, ssCtrl}, {-1, 0}}, false, false, 0, 0, "", 0},
        {"Tab and Caps Lock do nothing", {{9, 0}, {20, 0}, {91, 0}, {-1, 0}}, false, false, 0, 0, "", 0},
        {"Ctrl+K, Ctrl released first", {{17, ssCtrl}, {75, ssCtrl}, {-1, 0}}, true, true, 75, ssCtrl, "Ctrl + K",
         0x4000 + 75},
        {"the last key before a release wins", {{65, 0}, {66, ssShift | ssAlt}}, true, false, 66, ssShift | ssAlt,
         "Shift + Alt + B", 0x2000 + 0x8000 + 66},
        {"Meta counts in the value only", {{70, ssMeta}}, true, false, 70, ssMeta, "F", 0x1000 + 70},
        {"a code above 255 has no menu value", {{300, ssCtrl}}, true, false, 300, ssCtrl, "Ctrl + ?300", 0},
        {"a key without a code is ignored", {{0, 0}, {-1, 0}}, false, false, 0, 0, "", 0},
    };
    for (const Case &c : cases) {
        TShortcutCapture d;
        d.Show();
        bool closes = false;
        for (const auto &[key, shift] : c.events) {
            closes = false;
            if (key < 0)
                closes = d.KeyUp();
            else
                d.KeyDown(key, shift);
        }
        EXPECT_EQ(d.Captured, c.captured) << c.name;
        EXPECT_EQ(closes, c.closes) << c.name;
        EXPECT_EQ(d.CapturedKey, c.key) << c.name;
        EXPECT_EQ(d.CapturedShift, c.shift) << c.name;
        EXPECT_EQ(d.ShortcutText, c.text) << c.name;
        EXPECT_EQ(d.ShortcutValue, c.value) << c.name;
    }
    // Showing again forgets that something was captured, not what.
    TShortcutCapture d;
    d.KeyDown(75, ssCtrl);
    d.Show();
    EXPECT_FALSE(d.Captured);
    EXPECT_FALSE(d.KeyUp());
    EXPECT_EQ(d.ShortcutText, "Ctrl + K");
}
