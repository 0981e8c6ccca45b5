// The settings page as data: the control tables read from data/, and the page's decisions.
#include "common/TestSupport.h"
#include "settings/SettingsPageTable.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Ends the running test with the control's name in the exception when the table has no such row,
// so a misspelt or renamed control is reported as that and not as a null pointer. The reference
// stays tied to the table's own entry; nothing is copied.
const TPageBinding &row(const char *control)
{
    const TPageBinding *b = FindPageBinding(QString::fromLatin1(control));
    if (!b)
        throw std::runtime_error(std::string("no row for ") + control);
    return *b;
}

TEST(SettingsPageTableTest, EveryRowNamesAKnownControlKindAndEveryKeyExists)
{
    const auto &all = PageBindings();
    // A lower bound, so rows can be added freely. It has to stop the test: with an empty table the
    // loop below would check nothing and pass.
    ASSERT_GT(all.size(), 150);
    const QSet<QString> kinds = {"ChB", "SpE", "LaE", "Edt", "CoB", "CBE", "RaB", "Pan", "SpB", "LiV", "Lbl"};
    QSet<QString> names;
    int withSetting = 0;
    for (const TPageBinding &b : all) {
        // The kind is the part before the first underscore: "ChB_Set_GUI_TabsUserNaming" gives
        // "ChB".
        EXPECT_TRUE(kinds.contains(b.Control.section('_', 0, 0))) << b.Control.toStdString();
        // Rows are looked up by control name and the lookup gives one row, so a second row of the
        // same name could not be told from the first.
        EXPECT_FALSE(names.contains(b.Control)) << "twice: " << b.Control.toStdString();
        names.insert(b.Control);
        if (!b.Setting.isEmpty()) {
            ++withSetting;
            // Splits at the first dot: "Morvane.NewTabInsertType" is section "Morvane", key
            // "NewTabInsertType". Find gives a position, so 0 is a hit and only a negative result
            // means no key.
            EXPECT_GE(TSettingsKeyTable::Instance().Find(b.Setting.section('.', 0, 0), b.Setting.section('.', 1)), 0)
                << b.Setting.toStdString();
        }
    }
    // Rows without a setting skip the key check, so a settings column read as empty would pass
    // unnoticed without this count.
    EXPECT_GT(withSetting, 120);
}

TEST(SettingsPageTableTest, CellsGiveCaptionsRangesItemsValueMapsSwitchesAndHelp)
{
    const TPageBinding &tabs = row("CBE_Set_GUI_TabsNewTabPos");
    EXPECT_EQ(tabs.Setting, "Morvane.NewTabInsertType");
    EXPECT_EQ(tabs.LabelId, 267);
    // Texts and stored values run in parallel: item 0 shows text 268 and stores itFirst, item 3
    // shows 271 and stores itLast.
    EXPECT_EQ(tabs.ItemIds, (QList<int>{268, 269, 270, 271}));
    EXPECT_EQ(tabs.ValueOf(0), "itFirst");
    EXPECT_EQ(tabs.ValueOf(3), "itLast");
    EXPECT_EQ(tabs.ItemOf("itAfter"), 2);

    const TPageBinding &seg = row("CBE_Set_MVs_MatroskaSegLinkTime");
    // Index -1 is a box with nothing selected. In this row that state has a stored value of its
    // own, while the next box gives an empty text for it.
    EXPECT_EQ(seg.ValueOf(-1), "mvoNO");
    EXPECT_EQ(seg.ValueOf(3), "mvoPlayTime");
    EXPECT_EQ(seg.ItemOf("mvoASK"), 1);
    EXPECT_EQ(row("CoB_Set_D2m_TrackEditTool").ValueOf(-1), ""); // no item: nothing stored
    EXPECT_EQ(row("CoB_Set_D2m_TrackEditTool").ItemTexts, (QStringList{"eac3to", "tsMuxeR"}));
    EXPECT_EQ(row("CoB_Set_MkT_MenuChapStructure").ValueOf(0), "csoTopChapsOnly");
    EXPECT_EQ(row("CoB_Set_MkT_MenuChapStructure").Help, (QList<int>{153, 154}));

    const TPageBinding &tol = row("SpE_Set_MVs_DelChapsByDupTimes_Tolerance");
    EXPECT_TRUE(tol.HasRange);
    EXPECT_EQ(tol.Min, -10000);
    EXPECT_EQ(tol.Max, 10000);
    EXPECT_EQ(tol.LabelId, 915);
    // From index 11 on, index and number part: item 10 is "10", but item 11 is "15" and item 14 is
    // "60". The item's text has to be used as the number, not its index.
    EXPECT_EQ(row("CoB_Set_D2m_m2tsMinTimeFirst").ItemTexts,
              (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "15", "20", "30", "60"}));
    EXPECT_TRUE(row("CoB_Set_Disc2mkv_MinChapCount").Editable);

    // Switches: the naming box leaves the number controls to the numbering box.
    const TPageBinding &naming = row("ChB_Set_MVs_MatroskaAutoChapNaming");
    EXPECT_TRUE(naming.Switches.contains("ChB_Set_MVs_MatroskaAutoChapNumbering"));
    EXPECT_FALSE(naming.Switches.contains("SpE_Set_MVs_MatroskaNumLenght"));
    EXPECT_TRUE(row("ChB_Set_MVs_MatroskaAutoChapNumbering").Switches.contains("SpE_Set_MVs_MatroskaNumLenght"));
    EXPECT_EQ(row("ChB_Set_GUI_TabsUserNaming").Switches,
              (QStringList{"LaE_Set_GUI_TabsUserName", "ChB_Set_GUI_TabsUserNameFirst"}));
    EXPECT_EQ(row("ChB_Set_Disc2mkv_QPFile").Switches, QStringList{"ChB_Set_Disc2mkv_QPFileMeGUI"});

    // The comparison includes the order, so these ids must not be sorted.
    EXPECT_EQ(row("ChB_Set_MVs_MatroskaAutoLastEndTimeAsDuration").Help, (QList<int>{114, 116, 115}));
    EXPECT_TRUE(row("CBE_Set_Disc2mkv_LngIETF").HelpOnLabel);
    EXPECT_EQ(row("CBE_Set_MkT_Menu_LngIETF").LabelId, 721);
    EXPECT_EQ(row("CoB_Set_D2m_m2tsMinTimeLast").ItemTexts, row("CoB_Set_D2m_m2tsMinTimeFirst").ItemTexts);
    EXPECT_EQ(row("ChB_Set_GUI_GeneralUnique").Help, QList<int>{249});
    EXPECT_EQ(row("ChB_Set_GUI_GeneralLooping").CaptionId, 261);
    EXPECT_EQ(row("ChB_Set_ExT_MTX_NoLanguageIETF").FixedCaption, "MKVToolNix: --disable-language-ietf");

    // Rows of several controls pair them with the settings in order.
    EXPECT_EQ(row("LaE_Set_MVs_AVCHDAutoChapName3").Setting, "ChapEdit_AVCHD.autoChapName3");
    EXPECT_EQ(row("Pan_Set_GUI_StBColorHelp").Setting, "Statusbar.ColorHelp");
    // A procedure name with a dot is no setting.
    EXPECT_EQ(row("SpB_Set_GUI_XBarsColors_Reset").Setting, "");
}

TEST(SettingsPageTableTest, NavigationTreeHasFifteenNodesAndToolsShareTheTagsPage)
{
    const auto &nodes = SettingsNavNodes();
    // The nodes below are checked by position; a node inserted further up shifts the numbers used
    // here.
    ASSERT_EQ(nodes.size(), 15);
    EXPECT_EQ(nodes.first().Caption, "Morvane GUI");
    EXPECT_EQ(nodes.first().TextId, 0);
    EXPECT_EQ(nodes.first().Page, "TaS_Set_GUI");
    EXPECT_EQ(nodes.at(2).TextId, 256);
    EXPECT_EQ(nodes.at(10).Caption, "Matroska Tools");
    // Two neighbouring nodes open one page, so the page name alone does not tell which of them is
    // meant.
    EXPECT_EQ(nodes.at(10).Page, nodes.at(11).Page);
    EXPECT_EQ(nodes.last().Page, "TaS_Set_ExternTools");
}

TEST(SettingsPageTableTest, EditorDecisions)
{
    // Page 0 leads to nodes 4 to 8 or 11 depending on the editor, so the page number alone decides
    // nothing there. Node -1 means that no node belongs to the pair; mvNone has no sidebar button
    // either and gives image 0.
    struct Case
    {
        TMorvanes editor;
        int page;
        int node;
        const char *sidebar;
        int image;
    } cases[] = {
        {mvMatroska, 0, 5, "SpB_Sidebar_chapters", 2}, {mvOGG, 0, 6, "SpB_Sidebar_chapters", 3},
        {mvAVCHD, 0, 7, "SpB_Sidebar_chapters", 4},     {mvConverter, 0, 4, "SpB_Sidebar_chapters", 5},
        {mvDatabase, 0, 8, "SpB_Sidebar_database", 36}, {mvMTTags, 0, 11, "SpB_Sidebar_Matroska", 35},
        {mvDVD2mkv, 0, -1, "SpB_Sidebar_Disk2mkv", 37}, {mvBD2mkv, 9, 14, "SpB_Sidebar_Disk2mkv", 61},
        {mvMTMenu, 3, -1, "SpB_Sidebar_Matroska", 63},  {mvNone, 0, -1, "", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SettingsNodeForPage(c.page, c.editor), c.node) << int(c.editor);
        EXPECT_EQ(SidebarButtonFor(c.editor), c.sidebar) << int(c.editor);
        EXPECT_EQ(BackToEditorImage(c.editor), c.image) << int(c.editor);
    }
}

TEST(SettingsPageTableTest, FieldChecks)
{
    // -1 stands for no usable number: "-3" is refused in the same way as letters or an empty
    // field, not passed on as -3.
    EXPECT_EQ(NumberComboValue("x"), -1);
    EXPECT_EQ(NumberComboValue("-3"), -1);
    EXPECT_EQ(NumberComboValue("12"), 12);
    EXPECT_EQ(NumberComboValue(""), -1);
    EXPECT_FALSE(MenuMainFileNameAllowed("a:b"));
    EXPECT_FALSE(MenuMainFileNameAllowed("a|b"));
    EXPECT_TRUE(MenuMainFileNameAllowed("Main play"));
    EXPECT_TRUE(SimpleTagTypeFor("__________Audio", true).Skip);
    const TSimpleTagTypeState mcdi = SimpleTagTypeFor("MCDI", true);
    EXPECT_FALSE(mcdi.StringEnabled);
    // StringChecked is an optional with three outcomes. An empty one does not equal false, so this
    // demands a stated false; the typed name further down must leave it empty.
    EXPECT_EQ(mcdi.StringChecked, false);
    const TSimpleTagTypeState listed = SimpleTagTypeFor("TITLE", true);
    EXPECT_FALSE(listed.BinaryEnabled);
    EXPECT_EQ(listed.StringChecked, true);
    const TSimpleTagTypeState typed = SimpleTagTypeFor("MY_TAG", false);
    EXPECT_TRUE(typed.StringEnabled && typed.BinaryEnabled);
    EXPECT_FALSE(typed.StringChecked.has_value());
    // With true, a second argument above the third is returned: 15 over 12 gives 15, while 12
    // against 15 is in order and gives nullopt. With false the comparison is reversed: 11 lies
    // below 14 and gives 11.
    EXPECT_EQ(CoupledUidDigits(true, 15, 12), 15);
    EXPECT_EQ(CoupledUidDigits(true, 12, 15), std::nullopt);
    EXPECT_EQ(CoupledUidDigits(false, 11, 14), 11);
}

TEST(SettingsPageTableTest, DroppedFolderFindsTheFirstToolInTableOrder)
{
    // The numbers FindExternalToolIn returns below are positions in this table, so reordering it
    // changes which tool wins.
    ASSERT_EQ(ExternalTools().size(), 7);
    EXPECT_EQ(ExternalTools().at(0).Field, "LaE_Set_ExT_PathMTX");
    EXPECT_EQ(ExternalTools().at(0).Setting, "MKVToolNix.Folder");
    EXPECT_EQ(ExternalTools().at(2).Files, (QStringList{"PgcDemux.exe", "PgcDemuxMod.exe"}));
    EXPECT_EQ(ExternalTools().at(5).StatusName, "Java");
    EXPECT_EQ(ExternalTools().at(3).DialogKind, "ddDGIndexNV");
    auto in = [](QStringList files) {
        // Stands in for the file system: a path exists when it is in the list, compared as exact
        // text. The list is captured by value because the returned function outlives the
        // parameter.
        return [files](const QString &path) { return files.contains(path); };
    };
    // Two tools lie in the folder and the one earlier in the table wins, whatever the order of the
    // list.
    EXPECT_EQ(FindExternalToolIn("/d", in({"/d/tsMuxeR", "/d/eac3to.exe"})), 1);
    // The closing slash must not be doubled, since "/d//PgcDemuxMod.exe" would not match. One of
    // the tool's two file names is enough.
    EXPECT_EQ(FindExternalToolIn("/d/", in({"/d/PgcDemuxMod.exe"})), 2);
    EXPECT_EQ(FindExternalToolIn("/d", in({"/d/mkvmerge"})), 0);
    EXPECT_EQ(FindExternalToolIn("/d", in({"/e/mkvmerge"})), -1);
}

TEST(SettingsPageTableTest, ListDropAndMove)
{
    EXPECT_TRUE(AcceptListDrop(true, 0, 2));
    EXPECT_FALSE(AcceptListDrop(true, 1, 1));  // onto itself
    EXPECT_FALSE(AcceptListDrop(true, 1, -1)); // empty space
    EXPECT_FALSE(AcceptListDrop(false, 0, 2)); // another control
    // No entry is being dragged.
    EXPECT_FALSE(AcceptListDrop(true, -1, 2));
    QStringList l = {"de", "en", "fr"};
    // The target is the position after the entry was taken out: without "de" the list is en, fr,
    // and inserting at 2 puts "de" last.
    MoveListEntry(l, 0, 2);
    EXPECT_EQ(l, (QStringList{"en", "fr", "de"}));
    MoveListEntry(l, 2, 0);
    EXPECT_EQ(l, (QStringList{"de", "en", "fr"}));
    // A target outside the list leaves it unchanged; it is not moved to the end instead.
    MoveListEntry(l, 0, 5);
    EXPECT_EQ(l, (QStringList{"de", "en", "fr"}));
}

// Values with and without an owner reach the file at the next save.
TEST(SettingsPageTableTest, ValueStoreWritesOwnersAndKeptKeys)
{
    const QString dir = testsupport::makeTempDir("pagevalues");
    const QString path = dir + "/Morvane.ini";
    testsupport::writeFile(path, "[Morvane]\nLooping=1\n[ChapEdit_OGG]\nautoChapName=Old\n");
    bool userNaming = false;
    TSettingsRegistry registry;
    // Only this key gets an owner. Looping and autoChapName stay unbound, so their values have to
    // be kept by the settings file itself.
    registry.BindTable("Morvane", {{"UserTabNaming", BindVar(userNaming)}});
    TSettingsFile file(TSettingsKeyTable::Instance(), registry);
    ASSERT_EQ(file.Load(path), "");
    TSettingsValueStore store(file, TSettingsKeyTable::Instance(), registry);
    EXPECT_TRUE(store.Bool("Morvane.Looping"));
    EXPECT_EQ(store.Text("ChapEdit_OGG.autoChapName"), "Old");
    EXPECT_FALSE(store.SetValue("No.Such", true));
    ASSERT_TRUE(store.SetValue("Morvane.Looping", false));
    ASSERT_TRUE(store.SetValue("ChapEdit_OGG.autoChapName", QString("New")));
    ASSERT_TRUE(store.SetValue("Morvane.UserTabNaming", true));
    // The owner's variable changes at once, before any save.
    EXPECT_TRUE(userNaming);
    EXPECT_FALSE(store.Bool("Morvane.Looping"));
    ASSERT_EQ(file.Save(path), "");
    // Read afresh from disk, so the checks see what was written and not what the store still
    // holds.
    TIniDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(path));
    EXPECT_EQ(doc.Value("Morvane", "Looping"), QString("0"));
    EXPECT_EQ(doc.Value("Morvane", "UserTabNaming"), QString("1"));
    EXPECT_EQ(doc.Value("ChapEdit_OGG", "autoChapName"), QString("New"));
}

} // namespace
