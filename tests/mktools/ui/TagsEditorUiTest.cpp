// The tags editor's tabs and tree: tab rules, element operations through the view, the item
// model under Qt's model tester, and a long run of random operations.
#include "base/Texts.h"
#include "common/ScriptedDialogs.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "langtags/ui/LanguageCombos.h"
#include "mktools/TagsEditorSettings.h"
#include "mktools/ui/TagsEditPanelUi.h"
#include "mktools/ui/TagsEditorUi.h"
#include "model/MatroskaTagsXml.h"
#include "shell/ControlServices.h"
#include "shell/FileDialogs.h"
#include "shell/MessageDialogs.h"
#include "shell/StatusBar.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/Controls.h"
#include "sources/MatroskaReader.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDomDocument>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeView>
#include <QHeaderView>
#include <QMenu>
#include <QRandomGenerator>
#include <QTabBar>

#include <gtest/gtest.h>

namespace {

class TagsEditorUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetLanguage(QStringLiteral("eng_def"));
        TagsSettings = TTagsEditorSettings();
        naming = TTabNaming();
        TabNamingSource() = [this] { return naming; };
        Looping = true;
        pages = new TPageControl(&host);
        host.resize(900, 600);
        editor = std::make_unique<TMT_Tags>(pages, registry, &popup, &header);
        host.show();
    }
    void TearDown() override
    {
        editor.reset();
        TabNamingSource() = nullptr;
        TagsSettings = TTagsEditorSettings();
    }

    TMT_TagsTab *tab() const { return editor->CurrentTab(); }
    QString path() const { return NodePathToText(editor->FocusedPath()); }
    void focus(const TXMLIndex &p) { editor->FocusPath(tab(), p); }

    // The rows the view shows against the tags tree, element by element.
    static void expectViewShowsModel(TMT_TagsTab *t)
    {
        ASSERT_EQ(t->Tree->model(), t->Model);
        const TMkTags &tags = *t->Tags;
        ASSERT_EQ(t->Model->rowCount(), tags.Count());
        std::function<void(const QModelIndex &, TTagsNode *, const TXMLIndex &)> check =
            [&](const QModelIndex &index, TTagsNode *element, const TXMLIndex &p) {
                const TTagsNodeData *d = t->Model->Node(index);
                ASSERT_NE(d, nullptr);
                EXPECT_EQ(d->Element, element);
                EXPECT_EQ(t->Model->data(index).toString(), NodePathToText(p));
                QList<TTagsNode *> children;
                if (TTagsClass *set = element->AsTags())
                    for (int i = 0; i < set->Count(); ++i)
                        children << set->GetTag(i);
                else if (TTagClass *tag = element->AsTag())
                    for (int i = 0; i < tag->Count(); ++i)
                        children << tag->GetItem(i);
                else if (TSimpleTagClass *simple = element->AsSimpleTag())
                    for (int i = 0; i < simple->Count(); ++i)
                        children << simple->GetChild(i);
                ASSERT_EQ(t->Model->rowCount(index), children.size());
                for (int i = 0; i < children.size(); ++i)
                    check(t->Model->index(i, 0, index), children[i], p + TXMLIndex{i});
            };
        for (int s = 0; s < tags.Count(); ++s)
            check(t->Model->index(s, 0), tags.GetTags(s), {s});
    }

    TTabNaming naming;
    TTabSheet host;
    TPageControl *pages = nullptr;
    TComponentRegistry registry;
    QMenu popup, header;
    std::unique_ptr<TMT_Tags> editor;
    // The editor's save commands, waited for: a write into a Matroska file runs off the
    // window's thread.
    void save(bool keepXml)
    {
        editor->SaveFile(keepXml);
        EXPECT_TRUE(testsupport::waitForToolRuns());
    }
    void saveAs(bool keepXml)
    {
        editor->SaveFileAs(keepXml);
        EXPECT_TRUE(testsupport::waitForToolRuns());
    }
    void saveAll(bool quiet)
    {
        editor->SaveAllTabs(quiet);
        EXPECT_TRUE(testsupport::waitForToolRuns());
    }
};

} // namespace

TEST_F(TagsEditorUiTest, NewTabShowsFirstElementsAndClosingTheOnlyTabRestartsTheCounter)
{
    naming.UserTabNaming = true;
    editor->AddTagsTab(true);
    editor->AddTagsTab(true);
    ASSERT_EQ(editor->TabCount(), 2);
    EXPECT_EQ(pages->tabText(1), "Tab 2");
    EXPECT_EQ(path(), "1.1.2");
    EXPECT_EQ(tab()->Model->data(tab()->Model->IndexAtPath({0, 0, 0})).toString(), "1.1.1");
    editor->CloseTagsTab(0, 2);
    editor->CloseTagsTab(0, 1);
    ASSERT_EQ(editor->TabCount(), 1);
    EXPECT_EQ(pages->tabText(0), "Tab 1");
    EXPECT_FALSE(tab()->HasNodes());

    // New tabs go where NewTabInsertType says.
    naming.NewTabInsertType = itFirst;
    editor->AddTagsTab(false);
    EXPECT_EQ(editor->CurrentIndex(), 0);
    EXPECT_EQ(pages->tabText(0), "Tab 2");
    naming.NewTabInsertType = itAfter;
    editor->AddTagsTab(false);
    EXPECT_EQ(editor->CurrentIndex(), 1);
    EXPECT_EQ(pages->tabText(1), "Tab 3");
    for (int i = 0; i < editor->TabCount(); ++i)
        EXPECT_EQ(editor->GetTagsTab(i)->Sheet, pages->widget(i));
    editor->MoveTagsTab(0, 2);
    for (int i = 0; i < editor->TabCount(); ++i)
        EXPECT_EQ(editor->GetTagsTab(i)->Sheet, pages->widget(i));
    editor->CloseTabs(true, true);
    EXPECT_EQ(editor->TabCount(), 1);
}

TEST_F(TagsEditorUiTest, ElementOperationsFollowTheRules)
{
    editor->AddTagsTab(true);
    focus({0, 0});
    editor->AddTagsElement(itFirst, dtSimpleTag); // right button on a Tag: after the Targets
    EXPECT_EQ(path(), "1.1.2");
    EXPECT_EQ(tab()->Tags->GetTags(0)->GetTag(0)->SimpleTagCount(), 2);
    editor->AddTagsElement(itAfter, dtTag); // middle button on a simple tag: after its Tag
    EXPECT_EQ(path(), "1.2.1");

    // The Targets stays where it is.
    focus({0, 1, 0});
    editor->DeleteTagsElement();
    editor->MoveTagsElement(true);
    editor->DuplicateTagsElement();
    EXPECT_EQ(StatusText(), LangDialogText(90));
    EXPECT_EQ(path(), "1.2.1");
    EXPECT_EQ(tab()->Tags->GetTags(0)->GetTag(1)->Count(), 2);

    // Looping moves the first simple tag to the end.
    focus({0, 0, 1});
    TTagsNode *first = tab()->Tags->GetItemAtPath({0, 0, 1});
    editor->MoveTagsElement(true);
    EXPECT_EQ(path(), "1.1.3");
    EXPECT_EQ(tab()->Tags->GetItemAtPath({0, 0, 2}), first);
    // And the last one down to the first place after the Targets: the focus goes with it, never
    // to the Targets row.
    editor->MoveTagsElement(false);
    EXPECT_EQ(path(), "1.1.2");
    EXPECT_EQ(tab()->Tags->GetItemAtPath({0, 0, 1}), first);
    editor->MoveTagsElement(true);
    EXPECT_EQ(path(), "1.1.3");

    // Copy in one tab, paste into another with a Tag focused: appended to that Tag.
    editor->CopyTagsElement(false);
    TMT_TagsTab *source = tab();
    editor->AddTagsTab(true);
    focus({0, 0});
    editor->PasteTagsElement(false);
    EXPECT_EQ(StatusText(), LangDialogText(97));
    EXPECT_EQ(path(), "1.1.3");
    EXPECT_EQ(source->Tags->GetTags(0)->GetTag(0)->SimpleTagCount(), 2);

    // Deleting the buffered element empties the buffer.
    editor->FocusPath(source, {0, 0, 2});
    pages->setCurrentIndex(0);
    ASSERT_EQ(tab(), source);
    focus({0, 0, 2});
    editor->DeleteTagsElement();
    EXPECT_TRUE(editor->Clipboard().IsEmpty() || !editor->Clipboard().Item());

    // Cut a Tag and paste it on its own Tags while it already is the last Tag there.
    focus({0, 1});
    editor->CopyTagsElement(true);
    focus({0});
    editor->PasteTagsElement(false);
    EXPECT_EQ(StatusText(), LangDialogText(95));

    // Closing the buffer's tab empties it.
    editor->CopyTagsElement(false);
    editor->CloseTagsTab(0, 2);
    EXPECT_TRUE(editor->Clipboard().IsEmpty());

    // Deleting the only Tags element leaves an empty tree.
    TMT_TagsTab *t = tab();
    editor->NewTagsDocument();
    editor->AddTagsElement(itLast, dtTags);
    focus({0});
    editor->DeleteTagsElement();
    EXPECT_FALSE(t->HasNodes());
    EXPECT_FALSE(t->Tree->currentIndex().isValid());
}

TEST_F(TagsEditorUiTest, TargetsDataPasteAndPopupPreparation)
{
    editor->AddTagsTab(true);
    editor->AddTagsElement(itLast, dtTag);
    TTargetsClass *a = tab()->Tags->GetTags(0)->GetTag(0)->GetTargets();
    a->TargetType = QStringLiteral("MOVIE");
    a->AppendTarget(utTrack, QStringLiteral("123"));
    focus({0, 0, 0});
    editor->CopyTagsElement(false);
    focus({0, 1, 1});
    editor->PrepareTagsTreePopup();
    EXPECT_EQ(editor->MenuItem("Mit_MT_Tags_VST_Paste")->text(), LangComponentText(254));
    EXPECT_FALSE(editor->MenuItem("Mit_MT_Tags_VST_Paste")->isEnabled());
    focus({0, 1, 0});
    editor->PrepareTagsTreePopup();
    EXPECT_TRUE(editor->MenuItem("Mit_MT_Tags_VST_Paste")->isEnabled());
    editor->PasteTagsElement(false);
    EXPECT_EQ(StatusText(), LangDialogText(98));
    TTargetsClass *b = tab()->Tags->GetTags(0)->GetTag(1)->GetTargets();
    EXPECT_EQ(b->TargetType, "MOVIE");
    ASSERT_EQ(b->Count(), 1);
    EXPECT_EQ(b->GetTarget(0)->UID, "123");
    expectViewShowsModel(tab());

    // A Tags element in the buffer and a Tag focused: the popup offers no paste.
    focus({0});
    editor->CopyTagsElement(false);
    focus({0, 1});
    editor->PrepareTagsTreePopup();
    EXPECT_FALSE(editor->MenuItem("Mit_MT_Tags_VST_Paste")->isEnabled());
    EXPECT_EQ(editor->MenuItem("Mit_MT_Tags_VST_Paste")->text(), LangComponentText(255));
}

TEST_F(TagsEditorUiTest, LoadingAndAppendingFiles)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("tagsload"));
    TMkTags two;
    for (int i = 0; i < 2; ++i)
        two.AppendTags()->AppendTag()->AppendSimpleTag()->Name = QStringLiteral("TITLE");
    QString error;
    SaveTagsXml(&two, error, dir + "/two.xml");
    ASSERT_TRUE(error.isEmpty());
    testsupport::writeFile(dir + "/bad.xml", "<Chapters/>");

    editor->LoadTagsXmlIntoTab(error, dir + "/two.xml", false, nullptr);
    ASSERT_TRUE(error.isEmpty());
    EXPECT_EQ(path(), "1.1.2");
    EXPECT_TRUE(tab()->HasFile);
    EXPECT_EQ(pages->tabText(0), "two.xml");
    // A tab showing two Tags elements numbers an appended file's one 3.
    editor->AddTagsElement(itLast, dtTags);
    ASSERT_EQ(tab()->Tags->Count(), 2);
    focus({0, 0});
    editor->LoadTagsXmlIntoTab(error, dir + "/two.xml", true, nullptr);
    ASSERT_EQ(tab()->Tags->Count(), 3);
    EXPECT_EQ(tab()->Model->data(tab()->Model->IndexAtPath({2, 1, 1})).toString(), "3.2.2");
    EXPECT_EQ(tab()->Model->data(tab()->Model->IndexAtPath({1, 0})).toString(), "2.1");

    // A file that is no tags XML: the tab keeps its tags; opened alone it leaves no tab.
    editor->LoadTagsXmlIntoTab(error, dir + "/bad.xml", true, nullptr);
    EXPECT_EQ(error, "invalid");
    EXPECT_EQ(tab()->Tags->Count(), 3);
    editor->LoadTagsXmlIntoTab(error, dir + "/bad.xml", false, nullptr);
    EXPECT_EQ(editor->TabCount(), 1);
    expectViewShowsModel(tab());

    // Save into the bound XML file.
    focus({0, 0, 1});
    editor->DeleteTagsElement();
    save(false);
    EXPECT_EQ(StatusText(), LangDialogText(88));
    TMkTags back;
    LoadTagsXml(&back, error, dir + "/two.xml", false);
    QString saved;
    back.DumpAsText(saved);
    QString shown;
    tab()->Tags->DumpAsText(shown);
    // One Tags root in the file; a Tag without simple tag is not written.
    EXPECT_EQ(saved.count("SimpleTag:"), shown.count("SimpleTag:"));
    EXPECT_EQ(saved.count("+Tag\n"), shown.count("+Tag\n") - 1);
}

// Tags handed over as a document without a file (made from chapters) open in a new tab that
// keeps the new tab's caption and path.
TEST_F(TagsEditorUiTest, TagsFromADocumentKeepTheNewTabCaptionAndPath)
{
    TMkTags one;
    one.AppendTags()->AppendTag()->AppendSimpleTag()->Name = QStringLiteral("TITLE");
    QString xml;
    ASSERT_TRUE(SaveTagsXmlText(&one, xml));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(xml));
    for (bool user : {false, true}) {
        naming.UserTabNaming = user;
        QString error;
        editor->LoadTagsXmlIntoTab(error, QString(), false, &document);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(pages->tabText(editor->CurrentIndex()), user ? QStringLiteral("Tab 2") : LangComponentText(78));
        EXPECT_EQ(tab()->FileLabel->text(), LangComponentText(78));
        EXPECT_FALSE(tab()->HasFile);
        EXPECT_EQ(tab()->Tags->Count(), 1);
    }
}

// A tab another feature fills (a disc run's tags) belongs to the file it names: "Save" writes
// there without asking; the caption is the feature's unless the user names the tabs.
TEST_F(TagsEditorUiTest, TabBoundByAnotherFeatureSavesToItsFile)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("tagsbound"));
    const QString label = dir + "/tags.xml";
    editor->AddTagsTab(false);
    const int index = editor->CurrentEditorTab();
    TMkTags source;
    source.AppendTags()->AppendTag()->AppendSimpleTag()->Name = QStringLiteral("TITLE");
    source.CloneInto(editor->TagsTabTags(index));
    editor->FillTagsTreeOfTab(index);
    editor->BindTabToFile(index, label, QStringLiteral("Film"));
    EXPECT_TRUE(tab()->HasFile);
    EXPECT_EQ(tab()->FileName(), label);
    EXPECT_EQ(pages->tabText(index), "Film");
    save(false);
    EXPECT_EQ(StatusText(), LangDialogText(88));
    TMkTags back;
    QString error;
    LoadTagsXml(&back, error, label, false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(back.Count(), 1);

    // A tab without file (a download) keeps the new-file label and gets the caption only.
    editor->AddTagsTab(false);
    editor->BindTabToFile(-1, QString(), QStringLiteral("Download"));
    EXPECT_FALSE(tab()->HasFile);
    EXPECT_EQ(tab()->FileName(), LangComponentText(78));
    EXPECT_EQ(pages->tabText(editor->CurrentEditorTab()), "Download");
    naming.UserTabNaming = true;
    editor->BindTabToFile(-1, label, QStringLiteral("Film"));
    EXPECT_EQ(pages->tabText(editor->CurrentEditorTab()), "Download");
    EXPECT_TRUE(tab()->HasFile);
}

// A tab emptied of its tags writes nothing, by Save, Save As or Save All, and says why, as a
// chapters tab does, whether its "Tags" went at once or its tags one by one (an empty "Tags"
// written into an MKV would remove every tag of it); the file keeps its tags and the tab stays
// changed. The saves used to return without a word.
TEST_F(TagsEditorUiTest, ATabEmptiedOfItsTagsSavesNothingAndSaysWhy)
{
    testsupport::TAnsweringDialogs dialogs; // every question cancelled
    SetDialogs(&dialogs);
    const QString dir = testsupport::makeTempDir(QStringLiteral("tagsemptied"));
    TMkTags two;
    TTagsClass *set = two.AppendTags();
    set->AppendTag()->AppendSimpleTag()->Name = QStringLiteral("TITLE");
    set->AppendTag()->AppendSimpleTag()->Name = QStringLiteral("ARTIST");
    const testsupport::TNamedStep ways[] = {
        {"its Tags deleted", [&] {
             focus({0});
             editor->DeleteTagsElement();
         }},
        {"its tags deleted row by row", [&] {
             while (tab()->Tags->Count() > 0 && tab()->Tags->GetTags(0)->Count() > 0) {
                 focus({0, 0});
                 editor->DeleteTagsElement();
             }
             ASSERT_EQ(tab()->Tags->Count(), 1);
         }},
    };
    const QString said = OwnText(QStringLiteral("Nothing was saved: the tab holds no tags."));
    int n = 0;
    for (const auto &way : ways) {
        SCOPED_TRACE(way.Name);
        const QString file = dir + QStringLiteral("/film%1.xml").arg(++n);
        QString error;
        SaveTagsXml(&two, error, file);
        ASSERT_TRUE(error.isEmpty());
        const QByteArray before = testsupport::readFile(file);
        editor->LoadTagsXmlIntoTab(error, file, false, nullptr);
        ASSERT_TRUE(error.isEmpty());
        way.Run();
        ASSERT_TRUE(editor->EditorTabChanged(-1));
        const testsupport::TNamedStep saves[] = {
            {"save", [&] { save(false); }},
            {"save as", [&] { saveAs(false); }},
            {"save all", [&] { saveAll(false); }},
        };
        for (const auto &save : saves) {
            SCOPED_TRACE(save.Name);
            const QString shown = testsupport::SaidBy(dialogs, save.Run);
            EXPECT_TRUE(shown.contains(said)) << shown.toStdString();
            EXPECT_EQ(testsupport::readFile(file), before);
            EXPECT_TRUE(editor->EditorTabChanged(-1));
        }
    }
    SetDialogs(nullptr);
}

TEST_F(TagsEditorUiTest, ColumnsFollowTheSettings)
{
    editor->AddTagsTab(true);
    editor->AddTagsTab(true);
    QHeaderView *h = tab()->Tree->header();
    editor->ToggleTagsColumn(0);
    editor->ToggleTagsColumn(1);
    EXPECT_TRUE(h->isSectionHidden(0));
    EXPECT_EQ(tab()->Tree->treePosition(), 2);
    EXPECT_EQ(tab()->Model->data(tab()->Model->index(0, 2)).toString(), "Tags");
    editor->FixMainColumn(1);
    EXPECT_FALSE(h->isSectionHidden(1));
    EXPECT_EQ(editor->GetTagsTab(0)->Tree->treePosition(), 1);
    // A resize reaches every tab and both width settings of the TagString column.
    h->resizeSection(3, 420);
    EXPECT_EQ(TagsSettings.ColWidthStringBinaryUserSet, 420);
    EXPECT_EQ(editor->GetTagsTab(0)->Tree->header()->sectionSize(3), 420);
    TagsSettings.ColResizeAll = false;
    h->resizeSection(2, 99);
    EXPECT_EQ(TagsSettings.ColWidth[2], 99);
    EXPECT_NE(editor->GetTagsTab(0)->Tree->header()->sectionSize(2), 99);
    editor->ResetTagsColumns();
    EXPECT_FALSE(h->isSectionHidden(0));
    EXPECT_EQ(h->sectionSize(2), 150);
    EXPECT_EQ(tab()->Tree->treePosition(), 1);
    editor->FixMainColumn(0);
    EXPECT_EQ(tab()->Tree->treePosition(), 0);
}

TEST_F(TagsEditorUiTest, RandomOperationsKeepViewAndModelEqual)
{
    editor->AddTagsTab(true);
    editor->AddTagsTab(true);
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    for (int i = 0; i < editor->TabCount(); ++i)
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            editor->GetTagsTab(i)->Model, QAbstractItemModelTester::FailureReportingMode::Fatal));
    QRandomGenerator rng(4711);
    const TDataType kinds[] = {dtTags, dtTag, dtSimpleTag, dtSubSimpleTag};
    const TInsertType modes[] = {itFirst, itLast, itBefore, itAfter, itNestedFirst, itNestedLast};
    const TTagsDropMode drops[] = {tgdAbove, tgdOn, tgdBelow, tgdNowhere};
    const TDuplicateInserType dups[] = {ditFirst, ditLast, ditBefore, ditAfter};
    auto randomPath = [&](TMT_TagsTab *t) {
        QList<QModelIndex> all;
        std::function<void(const QModelIndex &)> collect = [&](const QModelIndex &p) {
            for (int r = 0; r < t->Model->rowCount(p); ++r) {
                const QModelIndex child = t->Model->index(r, 0, p);
                all << child;
                collect(child);
            }
        };
        collect(QModelIndex());
        return all.isEmpty() ? TXMLIndex() : t->Model->PathOf(all.at(rng.bounded(int(all.size()))));
    };
    for (int step = 0; step < 1000; ++step) {
        pages->setCurrentIndex(rng.bounded(2));
        TMT_TagsTab *t = tab();
        ASSERT_NE(t, nullptr);
        focus(randomPath(t));
        switch (rng.bounded(10)) {
        case 0:
        case 1: editor->AddTagsElement(modes[rng.bounded(6)], kinds[rng.bounded(4)]); break;
        case 2:
            TagsSettings.DuplicateInsertType = dups[rng.bounded(4)];
            editor->DuplicateTagsElement();
            break;
        case 3: editor->MoveTagsElement(rng.bounded(2) == 0); break;
        case 4: editor->DeleteTagsElement(); break;
        case 5: editor->CopyTagsElement(rng.bounded(2) == 0); break;
        case 6:
        case 7: editor->PasteTagsElement(rng.bounded(3) == 0); break;
        case 8: {
            const TXMLIndex s = randomPath(t);
            const TXMLIndex target = randomPath(t);
            const TTagsDropMode mode = drops[rng.bounded(4)];
            if (!s.isEmpty() && DropAllowed(*t->Tags, s, target, mode))
                editor->DropElement(t, s, target, mode);
            break;
        }
        default:
            if (t->Tags->Count() > 12)
                editor->ClearAllNodes();
            else
                editor->AddTagsElement(itLast, dtSimpleTag);
            break;
        }
        for (int i = 0; i < editor->TabCount(); ++i)
            expectViewShowsModel(editor->GetTagsTab(i));
        if (HasFailure())
            FAIL() << "after step " << step;
    }
}

TEST_F(TagsEditorUiTest, EditPanelWritesIntoTheFocusedElement)
{
    TTabSheet settingsPage;
    TPageControl settings;
    auto *page = settings.AddPage(QStringLiteral("TaS_MT_Edit_MkTags"));
    TTagsEditPanelUi panel(*editor, &settings, page, registry, nullptr);
    editor->AddTagsTab(true);
    TSimpleTagClass *s = tab()->Tags->GetTags(0)->GetTag(0)->GetSimpleTag(1);
    ASSERT_TRUE(panel.Pan_MT_Edit_TagSimpleTag->isVisibleTo(&host) || !panel.Pan_MT_Edit_TagSimpleTag->isHidden());
    EXPECT_EQ(settings.tabText(0), "SimpleTag 1.1.2");

    // ICRA: binary only; an invalid binary value is refused and marked.
    panel.CoB_MT_Edit_TagSimpleTag_Name->setCurrentText(QStringLiteral("ICRA"));
    EXPECT_EQ(s->Name, "ICRA");
    EXPECT_FALSE(s->IsString);
    EXPECT_FALSE(panel.RaB_MT_Edit_TagSimpleTag_String->isEnabled());
    panel.LaE_MT_Edit_TagSimpleTag_StringBinary->setText(QStringLiteral("xyz"));
    panel.SetSimpleTagValue();
    EXPECT_EQ(s->Value, "");
    EXPECT_TRUE(panel.LaE_MT_Edit_TagSimpleTag_StringBinary->property("tagsInvalid").toBool());
    panel.LaE_MT_Edit_TagSimpleTag_StringBinary->setText(QStringLiteral("0a0b"));
    panel.SetSimpleTagValue();
    EXPECT_EQ(s->Value, "0a0b");
    // TITLE: string only.
    panel.CoB_MT_Edit_TagSimpleTag_Name->setCurrentText(QStringLiteral("TITLE"));
    EXPECT_TRUE(s->IsString);
    EXPECT_FALSE(panel.RaB_MT_Edit_TagSimpleTag_Binary->isEnabled());
    // A group heading is never written.
    panel.CoB_MT_Edit_TagSimpleTag_Name->setCurrentIndex(0);
    EXPECT_EQ(s->Name, "TITLE");

    // Targets: the value "30" selects its first type; the UID list follows the element.
    focus({0, 0, 0});
    EXPECT_EQ(settings.tabText(0), "Targets 1.1.1");
    TTargetsClass *t = tab()->Tags->GetTags(0)->GetTag(0)->GetTargets();
    panel.CoB_MT_Edit_TagTargetTypeValue->setCurrentText(QStringLiteral("30"));
    EXPECT_EQ(t->TargetTypeValue, "30");
    EXPECT_EQ(t->TargetType, "TRACK");
    panel.LaE_MT_Edit_TagTargetUID->setText(QString());
    panel.AddTargetUID(0);
    panel.LaE_MT_Edit_TagTargetUID->setText(QStringLiteral("0123"));
    EXPECT_TRUE(panel.LaE_MT_Edit_TagTargetUID->property("tagsInvalid").toBool());
    panel.AddTargetUID(1);
    ASSERT_EQ(t->Count(), 2);
    EXPECT_EQ(t->GetTarget(0)->UID, "0");
    EXPECT_EQ(t->GetTarget(1)->UID, "0");
    panel.LaE_MT_Edit_TagTargetUID->setText(QStringLiteral("77"));
    panel.AddTargetUID(2);
    EXPECT_EQ(t->GetTarget(2)->UID, "77");
    EXPECT_EQ(tab()->Model->data(tab()->Model->IndexAtPath({0, 0, 0}).siblingAtColumn(3)).toString(),
              "3 " + LangComponentText(248));
    QAbstractItemModel *uids = panel.LiV_MT_Edit_TagTargetUIDs->model();
    ASSERT_EQ(uids->rowCount(), 3);
    EXPECT_EQ(uids->index(2, 1).data().toString(), "77");
    panel.LiV_MT_Edit_TagTargetUIDs->setCurrentIndex(uids->index(2, 0));
    panel.DeleteTargetUID();
    EXPECT_EQ(t->Count(), 2);
    EXPECT_EQ(uids->rowCount(), 2);
    EXPECT_EQ(panel.LiV_MT_Edit_TagTargetUIDs->currentIndex().row(), 1);
    panel.ClearTargetUIDs();
    EXPECT_EQ(t->Count(), 0);

    // "are not using" writes two empty texts.
    panel.CoB_MT_Edit_TagTargetTypeValue->setCurrentIndex(0);
    EXPECT_EQ(t->TargetTypeValue, "");
    EXPECT_EQ(t->TargetType, "");
}

// The title of the target UIDs' kind column is a text of the tables in the language of the
// moment ("TagUID-Typ" in German), before any caption pass, and the UID column names the UID.
TEST_F(TagsEditorUiTest, TheTargetUidListSpeaksTheUsersLanguage)
{
    TPageControl settings;
    auto *page = settings.AddPage(QStringLiteral("TaS_MT_Edit_MkTags"));
    TTagsEditPanelUi panel(*editor, &settings, page, registry, nullptr);
    editor->AddTagsTab(true);
    focus({0, 0, 0});
    const QAbstractItemModel *uids = panel.LiV_MT_Edit_TagTargetUIDs->model();
    for (const char *language : {"eng_def", "ger_def"}) {
        SetLanguage(QString::fromLatin1(language));
        EXPECT_EQ(uids->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), LangComponentText(357)) << language;
        EXPECT_EQ(uids->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("UID")) << language;
    }
    EXPECT_EQ(LangComponentText(357), QStringLiteral("TagUID-Typ"));
    SetLanguage(QStringLiteral("eng_def"));
}

// A SimpleTag nested deep in the tree shows its whole path in the index column (the column
// grows past the indentation, the stored width stays), and a SimpleTag without a language
// shows "und".
TEST_F(TagsEditorUiTest, NestedSimpleTagsShowTheirPathAndLanguage)
{
    editor->AddTagsTab(true);
    TTagClass *tag = tab()->Tags->GetTags(0)->GetTag(0);
    for (int i = 0; i < 3; ++i)
        tag->AppendSimpleTag()->Name = QStringLiteral("S%1").arg(i);
    TSimpleTagClass *outer = tag->AppendSimpleTag();
    TSimpleTagClass *inner = outer->AppendChild();
    TSimpleTagClass *deepest = inner->AppendChild();
    outer->TagLanguageIETF = QStringLiteral("de");
    inner->TagLanguageIETF.clear();
    editor->FillTagsTree(tab(), false);
    QTreeView *tree = tab()->Tree;
    tree->expandAll();
    for (const auto &[node, path] : {std::pair{inner, "1.1.6.1"}, std::pair{deepest, "1.1.6.1.1"}}) {
        const QModelIndex i = tab()->Model->IndexOf(node);
        EXPECT_EQ(i.data().toString(), path);
        EXPECT_GE(tree->visualRect(i).width(), tree->sizeHintForIndex(i).width()) << path;
    }
    EXPECT_EQ(TagsSettings.ColWidth[0], TTagsEditorSettings().ColWidth[0]);
    // The same when the user opens the nodes one by one.
    tree->collapseAll();
    tree->header()->resizeSection(0, TagsSettings.ColWidth[0]);
    const QModelIndex deep = tab()->Model->IndexOf(deepest);
    for (QModelIndex p = deep.parent(); p.isValid(); p = p.parent())
        tree->expand(p);
    QDeadlineTimer deadline(10000);
    while (tree->visualRect(deep).width() < tree->sizeHintForIndex(deep).width() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(tree->visualRect(deep).width(), tree->sizeHintForIndex(deep).width());
    EXPECT_EQ(tab()->Model->IndexOf(outer, 4).data().toString(), "de");
    EXPECT_EQ(tab()->Model->IndexOf(inner, 4).data().toString(), "und");
    EXPECT_EQ(tab()->Model->IndexOf(tag, 4).data().toString(), "");
}

// A nested SimpleTag keeps its language elements as the file gave them (the legacy code fre
// beside de, as mkvmerge keeps it) until the user chooses its language in the panel: then both
// are made anew of the tag, also when it is the one the SimpleTag already had.
TEST_F(TagsEditorUiTest, ChoosingTheLanguageOfANestedSimpleTagReplacesBothElements)
{
    TTabSheet settingsPage;
    TPageControl settings;
    auto *page = settings.AddPage(QStringLiteral("TaS_MT_Edit_MkTags"));
    TTagsEditPanelUi panel(*editor, &settings, page, registry, nullptr);
    editor->AddTagsTab(true);
    TMkTags *tags = tab()->Tags.get();
    tags->Clear();
    QString error;
    ASSERT_TRUE(LoadTagsXmlText(tags, QStringLiteral("<Tags><Tag><Simple><Name>A</Name><String>x</String><Simple><Name>B</Name>"
                                                     "<String>y</String><TagLanguage>fre</TagLanguage>"
                                                     "<TagLanguageIETF>de</TagLanguageIETF></Simple></Simple></Tag></Tags>"),
                                error))
        << error.toStdString();
    editor->FillTagsTree(tab(), false);
    const auto languages = [tags] {
        QString text;
        EXPECT_TRUE(SaveTagsXmlText(tags, text));
        const qsizetype b = text.indexOf(QLatin1String("<Name>B</Name>"));
        const QString of = text.mid(b, text.indexOf(QLatin1String("</Simple>"), b) - b);
        return QStringList{of.section(QLatin1String("<TagLanguage>"), 1, 1).section('<', 0, 0),
                           of.section(QLatin1String("<TagLanguageIETF>"), 1, 1).section('<', 0, 0)};
    };
    EXPECT_EQ(languages(), QStringList({"fre", "de"}));
    focus({0, 0, 1, 0});
    EXPECT_EQ(settings.tabText(0), "SimpleTag 1.1.2.1");
    EXPECT_EQ(LanguageComboTag(panel.CBE_MT_Edit_TagSimpleTag_LngIETF, panel.CBE_MT_Edit_TagSimpleTag_LngIETF->currentIndex()),
              "de");
    panel.SetSimpleTagLanguage();
    EXPECT_EQ(languages(), QStringList({"ger", "de"}));
}

namespace {

// The SimpleTags of a file as mkvextract shows them, "NAME=value" in file order (track
// statistics left out); empty when it holds no tags.
QStringList extractedSimpleTags(const QString &mkv)
{
    const QByteArray xml = toolmedia::extracted(mkv, "tags");
    QDomDocument doc;
    QStringList out;
    if (!doc.setContent(xml))
        return out;
    const QDomNodeList simples = doc.elementsByTagName(QStringLiteral("Simple"));
    for (int i = 0; i < simples.size(); ++i) {
        const QDomElement e = simples.at(i).toElement();
        const QString name = e.firstChildElement(QStringLiteral("Name")).text();
        if (name != QLatin1String("_STATISTICS_TAGS") && e.parentNode().toElement().tagName() == QLatin1String("Tag")
            && e.parentNode().firstChildElement(QStringLiteral("Targets")).firstChildElement(QStringLiteral("TrackUID")).isNull())
            out << name + QLatin1Char('=') + e.firstChildElement(QStringLiteral("String")).text();
    }
    return out;
}

class TagsEditorSaveTest : public TagsEditorUiTest
{
protected:
    void SetUp() override
    {
        TagsEditorUiTest::SetUp();
        WarningOverrideFile = true;
        SetDialogs(&dialogs);
        SetFileDialogRunner(&saveDialog);
        saveFile = std::make_unique<TFileDialog>(TFileDialogMode::Save);
        ShellDialogs().SvD_mrv = saveFile.get();
    }
    void TearDown() override
    {
        SetDialogs(nullptr);
        SetFileDialogRunner(nullptr);
        ShellDialogs().SvD_mrv = nullptr;
        TagsEditorUiTest::TearDown();
    }
    // A Matroska file with the global tags ENCODER and ARTIST (and mkvmerge's statistics).
    QString mkvWithTags(const QString &name)
    {
        const QString video = toolmedia::videoMkv();
        if (video.isEmpty() || testsupport::findTool(QStringLiteral("mkvmerge")).isEmpty())
            return {};
        const QString folder = testsupport::makeTempDir(QStringLiteral("tagssave"));
        const QString xml = folder + QStringLiteral("/global.xml");
        testsupport::writeFile(xml, "<?xml version=\"1.0\"?><Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>"
                                    "<Simple><Name>ENCODER</Name><String>enc</String></Simple>"
                                    "<Simple><Name>ARTIST</Name><String>Someone</String></Simple></Tag></Tags>");
        const QString out = folder + QLatin1Char('/') + name;
        const int rc = testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-q"), QStringLiteral("-o"), out,
                                                                          QStringLiteral("--no-global-tags"), QStringLiteral("--no-track-tags"),
                                                                          QStringLiteral("--global-tags"), xml, video});
        return rc < 2 ? out : QString();
    }
    void openMkv(const QString &mkv)
    {
        TMatroska_Parser reader(mkv, {mptTags});
        ASSERT_TRUE(editor->LoadTagsFromParser(&reader, false));
    }
    TSimpleTagClass *simpleTag(TMT_TagsTab *t, const QString &name)
    {
        TTagClass *tag = t->Tags->GetTags(0)->GetTag(0);
        for (int i = 1; i < tag->Count(); ++i)
            if (tag->GetSimpleTag(i)->Name == name)
                return tag->GetSimpleTag(i);
        return nullptr;
    }

    testsupport::TAnsweringDialogs dialogs;
    testsupport::TChosenFile saveDialog;
    std::unique_ptr<TFileDialog> saveFile;
};

} // namespace

// One Matroska file in two tabs: the second adds a SimpleTag and saves; the first changes ARTIST
// and saves: that save asks, naming the file. Declined (Cancel, Escape, the window's close all
// answer so), the file keeps the second tab's tags byte for byte; answered, the first tab's tags
// replace them. The same for an XML file another program wrote.
TEST_F(TagsEditorSaveTest, ASaveOverTagsChangedSinceTheTabReadThemAsks)
{
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("mkvextract");
    const QString mkv = mkvWithTags(QStringLiteral("t.mkv"));
    if (mkv.isEmpty())
        GTEST_SKIP() << "ffmpeg or mkvmerge missing";
    const QString changed = OwnText(QStringLiteral("This file was changed on disk after this tab read it:")) + QLatin1Char('\n');
    for (const int answer : {int(mrCancel), int(mrOk)}) {
        SCOPED_TRACE(answer == mrOk ? "overwrite" : "cancel");
        const QString file = toolmedia::copyTo(mkv, QStringLiteral("t.mkv"));
        openMkv(file);
        TMT_TagsTab *first = tab();
        editor->DuplicateTagsTab();
        EXPECT_EQ(StatusText(), OwnText(QStringLiteral("This file is open in %1 tabs now: %2. A save from one of them asks "
                                                       "before it overwrites what another one saved."))
                                    .arg(QStringLiteral("2"), file));
        TMT_TagsTab *second = tab();
        ASSERT_NE(second, first);
        TSimpleTagClass *comment = second->Tags->GetTags(0)->GetTag(0)->AppendSimpleTag();
        comment->Name = QStringLiteral("COMMENT");
        comment->Value = QStringLiteral("from tab 2");
        dialogs.Messages.clear();
        save(false);
        ASSERT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Messages.join('\n').toStdString();
        const QStringList fromSecond{QStringLiteral("ENCODER=enc"), QStringLiteral("ARTIST=Someone"), QStringLiteral("COMMENT=from tab 2")};
        ASSERT_EQ(extractedSimpleTags(file), fromSecond);
        const QByteArray before = testsupport::readFile(file);

        pages->setCurrentIndex(pages->indexOf(first->Sheet));
        ASSERT_EQ(tab(), first);
        simpleTag(first, QStringLiteral("ARTIST"))->Value = QStringLiteral("Changed in tab 1");
        dialogs.Answer = answer;
        save(false);
        ASSERT_EQ(dialogs.Messages.size(), 1);
        EXPECT_TRUE(dialogs.Messages[0].startsWith(changed + file + QLatin1Char('\n'))) << dialogs.Messages[0].toStdString();
        if (answer == mrCancel) {
            EXPECT_EQ(testsupport::readFile(file), before);
            EXPECT_EQ(StatusText(), OwnText(QStringLiteral("Not saved; the file was left as it is: %1")).arg(file));
            // Save all asks again and reports the file it left.
            dialogs.Messages.clear();
            saveAll(false);
            EXPECT_EQ(testsupport::readFile(file), before);
            ASSERT_EQ(dialogs.Messages.size(), 2);
            EXPECT_TRUE(dialogs.Messages[1].contains(file + QLatin1Char('\n') + OwnText(QStringLiteral("Not saved; the file was left as it is."))))
                << dialogs.Messages[1].toStdString();
        } else {
            EXPECT_EQ(extractedSimpleTags(file), (QStringList{QStringLiteral("ENCODER=enc"), QStringLiteral("ARTIST=Changed in tab 1")}));
            dialogs.Messages.clear();
            save(false);
            EXPECT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Messages.join('\n').toStdString();
            // Now the copy did not see the last save: its save asks in turn.
            pages->setCurrentIndex(pages->indexOf(second->Sheet));
            ASSERT_EQ(tab(), second);
            dialogs.Answer = mrCancel;
            const QByteArray written = testsupport::readFile(file);
            save(false);
            EXPECT_EQ(dialogs.Messages.size(), 1);
            EXPECT_EQ(testsupport::readFile(file), written);
        }
        editor->CloseTabs(true, true);
    }

    // A tags XML file another program wrote after the tab read it.
    const QString folder = testsupport::makeTempDir(QStringLiteral("tagsxml"));
    const QString xml = folder + QStringLiteral("/t.xml");
    testsupport::writeFile(xml, "<?xml version=\"1.0\"?><Tags><Tag><Simple><Name>ARTIST</Name><String>a</String></Simple></Tag></Tags>");
    QString error;
    editor->LoadTagsXmlIntoTab(error, xml, false, nullptr);
    ASSERT_TRUE(error.isEmpty());
    const QByteArray other = "<?xml version=\"1.0\"?><Tags><Tag><Simple><Name>ARTIST</Name><String>other program</String></Simple></Tag></Tags>";
    testsupport::writeFile(xml, other);
    dialogs.Messages.clear();
    dialogs.Answer = mrCancel;
    save(false);
    ASSERT_EQ(dialogs.Messages.size(), 1);
    EXPECT_TRUE(dialogs.Messages[0].startsWith(changed + xml + QLatin1Char('\n')));
    EXPECT_EQ(testsupport::readFile(xml), other);
}

// "Save file as" onto a Matroska file asks, with the overwrite warning on, before it replaces
// the tags the file holds (naming the file and what goes); the track statistics a save from an
// XML tab keeps do not count, and a file that holds none asks nothing.
TEST_F(TagsEditorSaveTest, SaveAsAsksBeforeReplacingTheTagsOfAMatroskaFile)
{
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("mkvextract");
    const QString tagged = mkvWithTags(QStringLiteral("movie.mkv"));
    if (tagged.isEmpty())
        GTEST_SKIP() << "ffmpeg or mkvmerge missing";
    const QString statistics = toolmedia::copyTo(toolmedia::videoMkv(), QStringLiteral("plain.mkv"));
    {
        // mkvmerge's statistics only.
        const QString out = QFileInfo(statistics).absolutePath() + QStringLiteral("/stats.mkv");
        ASSERT_LT(testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-q"), QStringLiteral("-o"), out,
                                                                    QStringLiteral("--no-global-tags"), QStringLiteral("--no-track-tags"), statistics}),
                  2);
        ASSERT_TRUE(QFile::remove(statistics) && QFile::rename(out, statistics));
    }
    const QString folder = testsupport::makeTempDir(QStringLiteral("tagsas"));
    const QString source = folder + QStringLiteral("/mine.xml");
    testsupport::writeFile(source, "<?xml version=\"1.0\"?><Tags><Tag><Simple><Name>TITLE</Name><String>mine</String></Simple></Tag></Tags>");
    const QString holds = OwnText(QStringLiteral("This Matroska file already holds tags:")) + QLatin1Char('\n');
    const struct
    {
        const char *name;
        QString file;
        bool warning;
        int answer;
        bool asked, written;
    } cases[] = {
        {"global tags replaced after the question", tagged, true, mrOk, true, true},
        {"declined: the file keeps every byte", tagged, true, mrCancel, true, false},
        {"only statistics, which the save keeps", statistics, true, mrCancel, false, true},
        {"the overwrite warning off", tagged, false, mrCancel, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = toolmedia::copyTo(c.file, QStringLiteral("target.mkv"));
        const QByteArray before = testsupport::readFile(target);
        WarningOverrideFile = c.warning;
        QString error;
        editor->LoadTagsXmlIntoTab(error, source, false, nullptr);
        ASSERT_TRUE(error.isEmpty());
        dialogs.Messages.clear();
        dialogs.Answer = c.answer;
        saveDialog.Answer = target;
        saveAs(false);
        ASSERT_EQ(dialogs.Messages.size(), c.asked ? 1 : 0) << dialogs.Messages.join('\n').toStdString();
        if (c.asked)
            EXPECT_EQ(dialogs.Messages[0], holds + target + QStringLiteral("\nTag elements: 1, SimpleTag elements: 2\n\n")
                                               + OwnText(QStringLiteral("Saving replaces them with the tags of this tab. Replace them?")));
        if (c.written) {
            EXPECT_EQ(extractedSimpleTags(target), QStringList{QStringLiteral("TITLE=mine")});
            EXPECT_EQ(tab()->FileName(), target);
        } else {
            EXPECT_EQ(testsupport::readFile(target), before);
            EXPECT_EQ(tab()->FileName(), source);
            EXPECT_EQ(StatusText(), OwnText(QStringLiteral("Not saved; the file was left as it is: %1")).arg(target));
        }
    }
}
