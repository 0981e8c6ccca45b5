// The shared operations of the four tab editors reach each editor's own named operation.
#include "editors/EditorsInterface.h"
#include "mktools/MkToolsInterface.h"
#include "shell/ChapterEditorInterface.h"
#include "shell/FeatureServices.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks that the operations shared through IChapterEditor arrive at each editor's own named
// operation, and that registered editors are found by kind. The Logging fakes override the named
// operations, and runEveryOperation calls the shared ones on a fake in a fixed order; what arrives
// is appended to this list. The expected lists therefore check target, arguments and order at
// once, and an operation that an editor does not support shows as a missing entry. The list is
// shared by all fakes, so it is cleared before each run.
QStringList g_interfaceCalls;

// For operations whose name is all there is to check; those with arguments worth checking build
// their entry themselves.
void log(const char *what) { g_interfaceCalls << QString::fromLatin1(what); }

// Some overrides here, such as AddElement, carry the shared name and are called directly. Others,
// such as AddMatroskaTab, are reached only if the interface passes the shared operation on, in
// this case NewTab.
struct LoggingMatroska : IMatroska
{
    void ShowTab(const TTabFile &) override {}
    void ActivateEditor() override { log("ActivateEditor"); }
    void AddMatroskaTab() override { log("AddMatroskaTab"); }
    void ClearMatroskaTab() override { log("ClearMatroskaTab"); }
    void CloseMatroskaTab(int index, int count) override { g_interfaceCalls << QStringLiteral("CloseMatroskaTab %1 %2").arg(index).arg(count); }
    void CloseMatroskaTabs(bool right, bool all) override { g_interfaceCalls << QStringLiteral("CloseMatroskaTabs %1 %2").arg(right).arg(all); }
    // Takes no index, so the 3 given to DuplicateTab does not appear in the Matroska entry, while
    // OGG and AVCHD log it.
    void DuplicateMatroskaTab() override { log("DuplicateMatroskaTab"); }
    void MoveMatroskaTab(int from, int to) override { g_interfaceCalls << QStringLiteral("MoveMatroskaTab %1 %2").arg(from).arg(to); }
    void ReloadFile() override { log("ReloadFile"); }
    void AddElement(TInsertType t, TDataType k) override { g_interfaceCalls << QStringLiteral("AddElement %1 %2").arg(t).arg(k); }
    void DuplicateElement() override { log("DuplicateElement"); }
    void DeleteElement() override { log("DeleteElement"); }
    void MoveElement(bool up) override { g_interfaceCalls << QStringLiteral("MoveElement %1").arg(up); }
    void CopyElement(bool cut) override { g_interfaceCalls << QStringLiteral("CopyElement %1").arg(cut); }
    void PasteElement(bool nested) override { g_interfaceCalls << QStringLiteral("PasteElement %1").arg(nested); }
    void SaveChaptersAs(bool keep) override { g_interfaceCalls << QStringLiteral("SaveChaptersAs %1").arg(keep); }
    void SaveChapters(bool keep) override { g_interfaceCalls << QStringLiteral("SaveChapters %1").arg(keep); }
    void SaveAllChapters(bool quiet) override { g_interfaceCalls << QStringLiteral("SaveAllChapters %1").arg(quiet); }
    // The chapter list is passed as null by the test, so the fake leaves the pointer alone and
    // records only the append flag.
    void AddSimpleChapsToMatroska(TSimpleChaps *, bool append) override { g_interfaceCalls << QStringLiteral("AddSimpleChapsToMatroska %1").arg(append); }
    void ShowFieldHelp(QObject *) override { log("ShowFieldHelp"); }
    void EditorHotkeyAction(QObject *, int key, int) override { g_interfaceCalls << QStringLiteral("EditorHotkeyAction %1").arg(key); }
    void ResizeColumns() override { log("ResizeColumns"); }
    void OpenNameFavorites() override { log("OpenNameFavorites"); }
};

// The flat editors take fewer arguments than Matroska. What the shared call offers beyond that,
// such as the element kind or the keep flag, is dropped on the way and cannot appear in the log.
struct LoggingOGG : IOGG
{
    void ShowTab(const TTabFile &) override {}
    void ActivateEditor() override { log("ActivateEditor"); }
    // NewTab has no argument of its own, so this flag is supplied on the way; the expected entry
    // AddOGGTab 0 fixes it as false.
    void AddOGGTab(bool noFirst) override { g_interfaceCalls << QStringLiteral("AddOGGTab %1").arg(noFirst); }
    void ClearOGGTab() override { log("ClearOGGTab"); }
    void CloseOGGTab(int index, int count) override { g_interfaceCalls << QStringLiteral("CloseOGGTab %1 %2").arg(index).arg(count); }
    void CloseOGGTabs(bool right, bool all) override { g_interfaceCalls << QStringLiteral("CloseOGGTabs %1 %2").arg(right).arg(all); }
    void DuplicateOGGTab(int index) override { g_interfaceCalls << QStringLiteral("DuplicateOGGTab %1").arg(index); }
    void ReloadFile() override { log("ReloadFile"); }
    // Only the place arrives. AddElement(itAfter, dtTag) becomes InsertOGGChapter 3, without the
    // second number that Matroska logs.
    void InsertOGGChapter(TInsertType t) override { g_interfaceCalls << QStringLiteral("InsertOGGChapter %1").arg(t); }
    void DuplicateChapter() override { log("DuplicateChapter"); }
    void DeleteChapter() override { log("DeleteChapter"); }
    void MoveChapter(bool up) override { g_interfaceCalls << QStringLiteral("MoveChapter %1").arg(up); }
    void SaveChaptersAs() override { log("SaveChaptersAs"); }
    void SaveChapters() override { log("SaveChapters"); }
    void SaveAllChapters(bool quiet) override { g_interfaceCalls << QStringLiteral("SaveAllChapters %1").arg(quiet); }
    void FillOGGTabFromSimpleChaps(TSimpleChaps *, bool append, QObject *) override { g_interfaceCalls << QStringLiteral("FillOGGTabFromSimpleChaps %1").arg(append); }
    void ShowFieldHelp(QObject *) override { log("ShowFieldHelp"); }
    void EditorHotkeyAction(QObject *, int key, int) override { g_interfaceCalls << QStringLiteral("EditorHotkeyAction %1").arg(key); }
    void ResizeColumns() override { log("ResizeColumns"); }
    void OpenNameFavorites() override { log("OpenNameFavorites"); }
};

// Follows the OGG fake with the AVCHD names. The one difference in arguments is AddAVCHDTab, which
// has no flag and so logs its bare name.
struct LoggingAVCHD : IAVCHD
{
    void ShowTab(const TTabFile &) override {}
    void ActivateEditor() override { log("ActivateEditor"); }
    void AddAVCHDTab() override { log("AddAVCHDTab"); }
    void ClearAVCHDTab() override { log("ClearAVCHDTab"); }
    void CloseAVCHDTab(int index, int count) override { g_interfaceCalls << QStringLiteral("CloseAVCHDTab %1 %2").arg(index).arg(count); }
    void CloseAVCHDTabs(bool right, bool all) override { g_interfaceCalls << QStringLiteral("CloseAVCHDTabs %1 %2").arg(right).arg(all); }
    void DuplicateAVCHDTab(int index) override { g_interfaceCalls << QStringLiteral("DuplicateAVCHDTab %1").arg(index); }
    void ReloadFile() override { log("ReloadFile"); }
    void InsertAVCHDChapter(TInsertType t) override { g_interfaceCalls << QStringLiteral("InsertAVCHDChapter %1").arg(t); }
    void DuplicateChapter() override { log("DuplicateChapter"); }
    void DeleteChapter() override { log("DeleteChapter"); }
    void MoveChapter(bool up) override { g_interfaceCalls << QStringLiteral("MoveChapter %1").arg(up); }
    void SaveChaptersAs() override { log("SaveChaptersAs"); }
    void SaveChapters() override { log("SaveChapters"); }
    void SaveAllChapters(bool quiet) override { g_interfaceCalls << QStringLiteral("SaveAllChapters %1").arg(quiet); }
    void FillAVCHDTabFromSimpleChaps(TSimpleChaps *, bool append, QObject *) override { g_interfaceCalls << QStringLiteral("FillAVCHDTabFromSimpleChaps %1").arg(append); }
    void ShowFieldHelp(QObject *) override { log("ShowFieldHelp"); }
    void EditorHotkeyAction(QObject *, int key, int) override { g_interfaceCalls << QStringLiteral("EditorHotkeyAction %1").arg(key); }
    void ResizeColumns() override { log("ResizeColumns"); }
    void OpenNameFavorites() override { log("OpenNameFavorites"); }
};

// Here most shared names differ from the editor's own: ActivateEditor arrives as ShowTagsEditor,
// ReloadFile as ReloadTagsTab, ShowFieldHelp as ShowEditHelp and ResizeColumns as
// SyncTagsColumnWidths.
struct LoggingTags : IMT_Tags
{
    void ShowTab(const TTabFile &) override {}
    void ShowTagsEditor() override { log("ShowTagsEditor"); }
    void AddTagsTab(bool first) override { g_interfaceCalls << QStringLiteral("AddTagsTab %1").arg(first); }
    // The target of ClearTab: clearing a tags tab means starting a new document in it.
    void NewTagsDocument() override { log("NewTagsDocument"); }
    void CloseTagsTab(int index, int count) override { g_interfaceCalls << QStringLiteral("CloseTagsTab %1 %2").arg(index).arg(count); }
    void CloseTabs(bool right, bool all) override { g_interfaceCalls << QStringLiteral("CloseTabs %1 %2").arg(right).arg(all); }
    void DuplicateTagsTab() override { log("DuplicateTagsTab"); }
    void MoveTagsTab(int from, int to) override { g_interfaceCalls << QStringLiteral("MoveTagsTab %1 %2").arg(from).arg(to); }
    void ReloadTagsTab() override { log("ReloadTagsTab"); }
    void AddTagsElement(TInsertType t, TDataType k) override { g_interfaceCalls << QStringLiteral("AddTagsElement %1 %2").arg(t).arg(k); }
    void DuplicateTagsElement() override { log("DuplicateTagsElement"); }
    void DeleteTagsElement() override { log("DeleteTagsElement"); }
    void MoveTagsElement(bool up) override { g_interfaceCalls << QStringLiteral("MoveTagsElement %1").arg(up); }
    void CopyTagsElement(bool cut) override { g_interfaceCalls << QStringLiteral("CopyTagsElement %1").arg(cut); }
    void PasteTagsElement(bool nested) override { g_interfaceCalls << QStringLiteral("PasteTagsElement %1").arg(nested); }
    void SaveFileAs(bool keep) override { g_interfaceCalls << QStringLiteral("SaveFileAs %1").arg(keep); }
    void SaveFile(bool keep) override { g_interfaceCalls << QStringLiteral("SaveFile %1").arg(keep); }
    void SaveAllTabs(bool quiet) override { g_interfaceCalls << QStringLiteral("SaveAllTabs %1").arg(quiet); }
    void ShowEditHelp(QObject *) override { log("ShowEditHelp"); }
    void HotkeyAction(QObject *, int key, int) override { g_interfaceCalls << QStringLiteral("HotkeyAction %1").arg(key); }
    void SyncTagsColumnWidths() override { log("SyncTagsColumnWidths"); }
};

// Every shared operation once, with arguments that show where they went.
QStringList runEveryOperation(IChapterEditor &e)
{
    // Drops what an earlier editor logged, so the returned list belongs to this run alone.
    g_interfaceCalls.clear();
    e.ActivateEditor();
    e.NewTab();
    e.ClearTab();
    // The two numbers differ so that swapped arguments would show as 5 2. The flags of CloseTabs
    // and the positions of MoveTab differ for the same reason.
    e.CloseTab(2, 5);
    e.CloseTabs(true, false);
    e.DuplicateTab(3);
    e.MoveTab(1, 4);
    e.ReloadFile();
    // Both enum values print as 3, which is where AddElement 3 3 in the expected lists comes from.
    e.AddElement(itAfter, dtTag);
    e.DuplicateElement();
    e.DeleteElement();
    e.MoveElement(true);
    e.CopyElement(true);
    e.PasteElement(true);
    e.SaveTabAs(true);
    e.SaveTab(true);
    e.SaveAllTabs(true);
    // Null is enough for the list and the target object, since the fakes ignore both; a fake that
    // read them would fail here.
    e.FillTabFromSimpleChaps(nullptr, true, nullptr);
    e.ShowFieldHelp(nullptr);
    e.EditorHotkeyAction(nullptr, 7, 0);
    e.ResizeColumns();
    e.OpenNameFavorites();
    // Returned by value, so the result stays as it is when the next run clears the shared list.
    return g_interfaceCalls;
}

TEST(ChapterEditorInterface, SharedOperationsReachTheNamedOnes)
{
    struct Case
    {
        const char *editor;
        // Held as the shared interface, so a run can use nothing but the shared operations; the
        // editor's own names are out of reach from here.
        std::unique_ptr<IChapterEditor> object;
        QStringList expected;
    };
    // There are 22 shared operations. Matroska answers each of them; OGG and AVCHD log 19, without
    // MoveTab, CopyElement and PasteElement; tags log 20, without FillTabFromSimpleChaps and
    // OpenNameFavorites. A new shared operation needs a call in runEveryOperation and an entry for
    // each editor that supports it.
    Case cases[] = {
        {"Matroska", std::make_unique<LoggingMatroska>(),
         {"ActivateEditor", "AddMatroskaTab", "ClearMatroskaTab", "CloseMatroskaTab 2 5", "CloseMatroskaTabs 1 0",
          "DuplicateMatroskaTab", "MoveMatroskaTab 1 4", "ReloadFile", "AddElement 3 3", "DuplicateElement",
          "DeleteElement", "MoveElement 1", "CopyElement 1", "PasteElement 1", "SaveChaptersAs 1", "SaveChapters 1",
          "SaveAllChapters 1", "AddSimpleChapsToMatroska 1", "ShowFieldHelp", "EditorHotkeyAction 7",
          "ResizeColumns", "OpenNameFavorites"}},
        // OGG and AVCHD: one kind of element, no tab objects to move, no copy buffer, no XML to keep.
        {"OGG", std::make_unique<LoggingOGG>(),
         {"ActivateEditor", "AddOGGTab 0", "ClearOGGTab", "CloseOGGTab 2 5", "CloseOGGTabs 1 0", "DuplicateOGGTab 3",
          "ReloadFile", "InsertOGGChapter 3", "DuplicateChapter", "DeleteChapter", "MoveChapter 1", "SaveChaptersAs",
          "SaveChapters", "SaveAllChapters 1", "FillOGGTabFromSimpleChaps 1", "ShowFieldHelp",
          "EditorHotkeyAction 7", "ResizeColumns", "OpenNameFavorites"}},
        {"AVCHD", std::make_unique<LoggingAVCHD>(),
         {"ActivateEditor", "AddAVCHDTab", "ClearAVCHDTab", "CloseAVCHDTab 2 5", "CloseAVCHDTabs 1 0",
          "DuplicateAVCHDTab 3", "ReloadFile", "InsertAVCHDChapter 3", "DuplicateChapter", "DeleteChapter",
          "MoveChapter 1", "SaveChaptersAs", "SaveChapters", "SaveAllChapters 1", "FillAVCHDTabFromSimpleChaps 1",
          "ShowFieldHelp", "EditorHotkeyAction 7", "ResizeColumns", "OpenNameFavorites"}},
        // Tags: no flat chapter lists, no name favourites; "new" adds the first Tags element.
        {"tags", std::make_unique<LoggingTags>(),
         {"ShowTagsEditor", "AddTagsTab 1", "NewTagsDocument", "CloseTagsTab 2 5", "CloseTabs 1 0",
          "DuplicateTagsTab", "MoveTagsTab 1 4", "ReloadTagsTab", "AddTagsElement 3 3", "DuplicateTagsElement",
          "DeleteTagsElement", "MoveTagsElement 1", "CopyTagsElement 1", "PasteTagsElement 1", "SaveFileAs 1",
          "SaveFile 1", "SaveAllTabs 1", "ShowEditHelp", "HotkeyAction 7", "SyncTagsColumnWidths"}},
    };
    for (Case &c : cases)
        EXPECT_EQ(runEveryOperation(*c.object), c.expected) << c.editor;
}

TEST(ChapterEditorInterface, RegistryFindsTheTabEditorsByKind)
{
    TFeatureObjects &o = Features();
    // The registry is global, so its content is kept and put back at the end for the tests that
    // follow.
    const TFeatureObjects saved = o;
    LoggingMatroska matroska;
    LoggingTags tags;
    // Starts from an empty registry, so that only the two fakes set below can be found.
    o = TFeatureObjects();
    o.Matroska = &matroska;
    o.MT_Tags = &tags;
    // Editors that are not registered are left out, with no null in their place, and Matroska
    // comes before tags.
    EXPECT_EQ(ChapterEditors(), (QList<IChapterEditor *>{&matroska, &tags}));
    EXPECT_EQ(ChapterEditorOf(mvMatroska), &matroska);
    EXPECT_EQ(ChapterEditorOf(mvMTTags), &tags);
    // Null is the answer both for a tab editor that is not registered, as here, and for the
    // converter below, which is not one of the tab editors. Callers have to check for it.
    EXPECT_EQ(ChapterEditorOf(mvOGG), nullptr);
    EXPECT_EQ(ChapterEditorOf(mvConverter), nullptr);
    // The fakes are locals, so their addresses must leave the registry before the test returns.
    // The EXPECT checks go on after a failure, so this line is reached even when one of them
    // fails.
    o = saved;
}

} // namespace
