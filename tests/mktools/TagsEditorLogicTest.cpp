// The tags editor's logic: column rules, the item model's paths and texts, and where the element
// operations put things (add, paste, drag and drop).
#include "base/Texts.h"
#include "common/TestSupport.h"
#include "mktools/TagsEditorSettings.h"
#include "mktools/TagsElementOps.h"
#include "mktools/TagsTreeModel.h"
#include "model/MatroskaTagsXml.h"

#include <gtest/gtest.h>

namespace {

// Tags 1: Tag 1.1 (Targets, TITLE with two nested, ARTIST), Tag 1.2 (Targets, COMMENT);
// Tags 2: Tag 2.1 (Targets only).
std::unique_ptr<TMkTags> fixture()
{
    // A new Tag already holds its Targets as item 0, so appended simple tags start at index 1:
    // TITLE is at {0, 0, 1}, its nested SUBTITLE at {0, 0, 1, 0} and ARTIST at {0, 0, 2}. The path
    // tables of the tests below count on these positions, so an element added here shifts their
    // expected values.
    auto tags = std::make_unique<TMkTags>();
    TTagsClass *set = tags->AppendTags();
    TTagClass *tag = set->AppendTag();
    tag->GetTargets()->TargetType = QStringLiteral("EPISODE");
    TSimpleTagClass *title = tag->AppendSimpleTag();
    title->Name = QStringLiteral("TITLE");
    title->Value = QStringLiteral("Pilot");
    title->TagLanguageIETF = QStringLiteral("en");
    title->AppendChild()->Name = QStringLiteral("SUBTITLE");
    title->AppendChild()->Name = QStringLiteral("URL");
    tag->AppendSimpleTag()->Name = QStringLiteral("ARTIST");
    TTagClass *second = set->AppendTag();
    // Only this Targets loses its numeric value. The first Tag's Targets keeps the default "50",
    // so the two show both forms of the text in column 2: "EPISODE (50)" and plain "EPISODE".
    second->GetTargets()->TargetTypeValue.clear();
    second->GetTargets()->TargetType = QStringLiteral("EPISODE");
    second->AppendSimpleTag()->Name = QStringLiteral("COMMENT");
    // This Tag stays without a simple tag, which the add table needs for the case where a nested
    // simple tag is asked for and there is nothing to nest it under.
    tags->AppendTags()->AppendTag();
    return tags;
}

// Collects the column 0 text depth first, a parent before its children. The recursion ends at rows
// whose rowCount is 0, so a row missing at any depth or out of order shows up in the list.
QStringList walk(const TTagsTreeModel &m, const QModelIndex &parent = QModelIndex())
{
    QStringList out;
    for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex i = m.index(r, 0, parent);
        out << m.data(i).toString();
        out << walk(m, i);
    }
    return out;
}

} // namespace

TEST(TagsColumns, MainColumnAndElementNames)
{
    struct Case
    {
        int fix;
        bool show0, show1;
        int main;
        bool nameIn2, nameIn3, iconIn2;
    };
    // A main column of 0 moves on to the next one shown: to 1 with column 0 hidden, to 2 with both
    // hidden. The element name goes to column 3 when that is the main column, else to column 2 if
    // column 1 is hidden. Column 2 also gets the icon in the last case, although the main column
    // is 3, because column 1 is hidden there.
    const Case cases[] = {
        {0, true, true, 0, false, false, false}, {0, false, true, 1, false, false, false},
        {0, false, false, 2, true, false, true}, {1, true, true, 1, false, false, false},
        {2, true, true, 2, false, false, true},  {3, true, true, 3, false, true, false},
        {3, true, false, 3, false, true, true},
    };
    for (const Case &c : cases) {
        const TTagsColumnState s{c.fix, c.show0, c.show1, true};
        SCOPED_TRACE(testing::Message() << c.fix << c.show0 << c.show1);
        EXPECT_EQ(EffectiveMainColumn(s), c.main);
        EXPECT_EQ(ElementNameInColumn(2, s), c.nameIn2);
        EXPECT_EQ(ElementNameInColumn(3, s), c.nameIn3);
        EXPECT_EQ(IconInColumn(2, s), c.iconIn2);
        EXPECT_EQ(IconInColumn(3, s), c.main == 3);
        EXPECT_FALSE(IconInColumn(4, s));
    }
}

TEST(TagsColumns, StringColumnNeverNarrowerThanUserWidth)
{
    const TTagsColumnState all{0, true, true, true};
    // 1000 - 8 - (116 + 110 + 36 + 150) - 24 = 556
    EXPECT_EQ(StringColumnWidth(1000, all, 116, 110, 150, 150), 556);
    // The space left would be 400 - 8 - 412 - 24 = -44, so the user's width of 300 is returned
    // instead.
    EXPECT_EQ(StringColumnWidth(400, all, 116, 110, 150, 300), 300);
    // With the three flags off, the widths 116, 110 and 36 drop out of the sum and only the 150 of
    // the name column is still taken off, which leaves 818.
    const TTagsColumnState bare{0, false, false, false};
    EXPECT_EQ(StringColumnWidth(1000, bare, 116, 110, 150, 150), 1000 - 8 - 150 - 24);
}

TEST(TagsTreeModel, PathsTextsAndAppendNumbering)
{
    auto tags = fixture();
    TTagsTreeModel m(tags.get());
    EXPECT_EQ(walk(m), QStringList({"1", "1.1", "1.1.1", "1.1.2", "1.1.2.1", "1.1.2.2", "1.1.3", "1.2", "1.2.1",
                                    "1.2.2", "2", "2.1", "2.1.1"}));
    const QModelIndex targets = m.IndexAtPath({0, 0, 0});
    EXPECT_EQ(m.data(targets.siblingAtColumn(1)).toString(), "Targets");
    EXPECT_EQ(m.data(targets.siblingAtColumn(2)).toString(), "EPISODE (50)");
    EXPECT_EQ(m.data(m.IndexAtPath({0, 1, 0}).siblingAtColumn(2)).toString(), "EPISODE");
    const QModelIndex title = m.IndexAtPath({0, 0, 1});
    EXPECT_EQ(m.data(title.siblingAtColumn(2)).toString(), "TITLE");
    EXPECT_EQ(m.data(title.siblingAtColumn(3)).toString(), "Pilot");
    EXPECT_EQ(m.data(title.siblingAtColumn(4)).toString(), "en");
    EXPECT_EQ(m.Node(m.IndexAtPath({0, 0, 1, 1}))->Kind, dtSubSimpleTag);
    // The node at {0, 0, 1, 1} is the nested URL, yet its SimpleTag is TITLE, the simple tag
    // directly under the Tag that holds it.
    EXPECT_EQ(m.Node(m.IndexAtPath({0, 0, 1, 1}))->SimpleTag, tags->GetTags(0)->GetTag(0)->GetSimpleTag(1));
    // Tags and Tag rows show their element name in column 2 only with column 1 hidden.
    EXPECT_EQ(m.data(m.index(0, 2)).toString(), "");
    // Columns 0 and 1 are hidden, the same state as the third case of the main column table, so
    // the name moves to column 2.
    m.SetColumnState({0, false, false, true});
    EXPECT_EQ(m.data(m.index(0, 2)).toString(), "Tags");

    // An appended file's Tags elements are numbered behind the existing ones.
    auto more = fixture();
    m.Change([&] { tags->AddTagsFrom(more.get(), false); });
    EXPECT_EQ(m.data(m.index(2, 0)).toString(), "3");
    EXPECT_EQ(m.data(m.IndexAtPath({2, 0, 1, 0})).toString(), "3.1.2.1");
    EXPECT_EQ(m.data(m.index(1, 0)).toString(), "2");
}

// A value of millions of characters (a picture as hex) is listed cut and kept whole.
TEST(TagsTreeModel, ALongValueIsListedCutAndKeptWhole)
{
    auto tags = fixture();
    TTagsTreeModel m(tags.get());
    TSimpleTagClass *simple = tags->GetTags(0)->GetTag(0)->GetSimpleTag(1);
    const QString value(16 * 1024 * 1024, QLatin1Char('0'));
    // The value is set straight on the element after the model was built. No row comes or goes,
    // and the model reads the text when it is asked for it.
    simple->Value = value;
    const QModelIndex cell = m.IndexAtPath({0, 0, 1}).siblingAtColumn(3);
    // The tooltip has to be cut as well as the cell text. Both are the first MaxListedTextLength
    // characters followed by an ellipsis, so a cut text is one character longer than the limit.
    for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)})
        EXPECT_EQ(m.data(cell, role).toString(), value.first(MaxListedTextLength) + QChar(0x2026)) << role;
    EXPECT_EQ(simple->Value.size(), value.size());
}

TEST(TagsElementOps, AddPlacementTable)
{
    // An empty focus means that no row has it. The kind asked for and the kind made can differ: a
    // Tag asked for without a focus becomes a Tags element, and a simple tag asked for on a nested
    // one becomes nested too.
    struct Case
    {
        TDataType kind;
        TXMLIndex focus;
        TInsertType mode;
        TXMLIndex expected; // the new element's path
        TDataType made;
    };
    // A focus deeper than the kind asked for is climbed to its ancestor of that kind: a Tag after
    // {0, 0, 2} goes behind {0, 0}, to {0, 1}. A focus too high is followed down to the first
    // child: a nested simple tag asked for on {0} goes under TITLE at {0, 0, 1}, behind its two
    // nested ones, to {0, 0, 1, 2}. No simple tag gets index 0 of a Tag, which belongs to the
    // Targets.
    const Case cases[] = {
        {dtTags, {}, itFirst, {2}, dtTags}, // no focus: a Tags element last
        {dtTag, {}, itLast, {2}, dtTags},
        {dtTags, {0, 0, 1}, itFirst, {0}, dtTags},
        {dtTags, {0, 0, 1}, itLast, {2}, dtTags},
        {dtTags, {1}, itBefore, {1}, dtTags},
        {dtTags, {0, 1}, itAfter, {1}, dtTags},
        {dtTag, {0}, itFirst, {0, 0}, dtTag},
        {dtTag, {0}, itAfter, {0, 2}, dtTag},
        {dtTag, {0, 1}, itFirst, {0, 0}, dtTag},
        {dtTag, {0, 0}, itAfter, {0, 1}, dtTag},
        {dtTag, {0, 0, 2}, itAfter, {0, 1}, dtTag},
        {dtTag, {0, 0, 1, 1}, itBefore, {0, 0}, dtTag},
        {dtSimpleTag, {0}, itFirst, {0, 0, 3}, dtSimpleTag}, // last of the first Tag whatever the mode
        {dtSimpleTag, {0, 0}, itFirst, {0, 0, 1}, dtSimpleTag},
        {dtSimpleTag, {0, 0}, itAfter, {0, 0, 3}, dtSimpleTag},
        {dtSimpleTag, {0, 0, 0}, itBefore, {0, 0, 1}, dtSimpleTag}, // after the Targets
        {dtSimpleTag, {0, 0, 2}, itBefore, {0, 0, 2}, dtSimpleTag},
        {dtSimpleTag, {0, 0, 1}, itAfter, {0, 0, 2}, dtSimpleTag},
        {dtSimpleTag, {0, 0, 1, 1}, itFirst, {0, 0, 1, 0}, dtSubSimpleTag},
        {dtSimpleTag, {0, 0, 1, 0}, itAfter, {0, 0, 1, 1}, dtSubSimpleTag},
        {dtSubSimpleTag, {0}, itNestedLast, {0, 0, 1, 2}, dtSubSimpleTag},
        {dtSubSimpleTag, {0, 1}, itNestedFirst, {0, 1, 1, 0}, dtSubSimpleTag},
        {dtSubSimpleTag, {0, 0, 2}, itLast, {0, 0, 2, 0}, dtSubSimpleTag},
        {dtSubSimpleTag, {0, 0, 0}, itLast, {0, 0, 1, 2}, dtSubSimpleTag},
        {dtSubSimpleTag, {1, 0, 0}, itLast, {1, 0, 1}, dtSimpleTag}, // a Tag without simple tag
        {dtSubSimpleTag, {0, 0, 1, 0}, itNestedFirst, {0, 0, 1, 0, 0}, dtSubSimpleTag},
    };
    for (const Case &c : cases) {
        // Each case inserts an element, so each starts from a fresh tree; otherwise the paths of
        // the later cases would no longer fit.
        auto tags = fixture();
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " focus " << NodePathToText(c.focus).toStdString()
                                        << " mode " << c.mode);
        const TTagsPlace p = AddPlace(*tags, c.focus, c.mode, c.kind);
        ASSERT_TRUE(p.Valid);
        EXPECT_EQ(p.Path(), c.expected);
        EXPECT_EQ(p.Kind, c.made);
        TTagsEditorSettings s;
        const TXMLIndex focus = InsertNewElement(*tags, p, s);
        ASSERT_FALSE(focus.isEmpty());
        // The element is looked up by the expected path and not by the returned focus, because the
        // two can differ: for a new Tags element the focus goes to the simple tag made inside it.
        TTagsNode *made = tags->GetItemAtPath(c.expected);
        ASSERT_NE(made, nullptr);
        // AsSimpleTag gives null for a Tags or Tag element, so the name is checked for simple tags
        // alone. "TITLE" is the start value of the default settings.
        if (TSimpleTagClass *simple = made->AsSimpleTag())
            EXPECT_EQ(simple->Name, "TITLE");
    }
    // A Tags element without Tag has no place for a simple tag.
    auto tags = fixture();
    // AppendTags makes a bare element at {2}, whereas InsertNewElement also fills a new Tags
    // element with a Tag and a simple tag.
    tags->AppendTags();
    EXPECT_FALSE(AddPlace(*tags, {2}, itLast, dtSimpleTag).Valid);
    EXPECT_FALSE(AddPlace(*tags, {2}, itLast, dtSubSimpleTag).Valid);
}

TEST(TagsElementOps, NewElementsTakeTheStartValues)
{
    TMkTags tags;
    TTagsEditorSettings s;
    s.autoTarTargetType = QStringLiteral("MOVIE");
    // One insert into the empty tree makes the whole chain of Tags, Tag, Targets and simple tag,
    // and the focus returned is that of the simple tag, behind the Targets.
    const TXMLIndex focus = InsertNewElement(tags, AddPlace(tags, {}, itLast, dtTags), s);
    EXPECT_EQ(focus, TXMLIndex({0, 0, 1}));
    EXPECT_EQ(tags.GetTags(0)->GetTag(0)->GetTargets()->TargetType, "MOVIE");
    EXPECT_EQ(tags.GetTags(0)->GetTag(0)->GetSimpleTag(1)->TagLanguageIETF, "und");
    // With both switches off the texts stay empty, but the target type value is still "50" and the
    // simple tag is still a string: these come from the new elements themselves, not from the
    // settings.
    s.autoTargetsValues = false;
    s.autoSimpleTagValues = false;
    InsertNewElement(tags, AddPlace(tags, {0, 0, 1}, itAfter, dtTag), s);
    TTagClass *plain = tags.GetTags(0)->GetTag(1);
    EXPECT_EQ(plain->GetTargets()->TargetType, "");
    EXPECT_EQ(plain->GetTargets()->TargetTypeValue, "50");
    EXPECT_EQ(plain->GetSimpleTag(1)->Name, "");
    EXPECT_TRUE(plain->GetSimpleTag(1)->IsString);
}

TEST(TagsElementOps, DuplicateMoveAndDelete)
{
    auto tags = fixture();
    // DuplicateRow only works out the row for the copy within its parent and leaves the tree
    // alone. That is why ditLast below still gives 3, the count of Targets, TITLE and ARTIST.
    EXPECT_EQ(DuplicateRow(*tags, {0, 0, 2}, ditFirst), 1); // never before the Targets
    EXPECT_EQ(DuplicateRow(*tags, {0, 1}, ditFirst), 0);
    EXPECT_EQ(DuplicateRow(*tags, {0, 0, 1}, ditLast), 3);
    EXPECT_EQ(DuplicateRow(*tags, {0, 0, 1}, ditAfter), 2);

    EXPECT_FALSE(CanMoveElement(*tags, {0, 0, 0}));
    EXPECT_FALSE(CanMoveElement(*tags, {0, 1, 1})); // the only simple tag of its Tag
    EXPECT_EQ(MovedPath(*tags, {0, 0, 1}, true, true), TXMLIndex({0, 0, 2}));
    EXPECT_EQ(MovedPath(*tags, {0, 0, 1}, true, false), TXMLIndex({0, 0, 1}));
    EXPECT_EQ(MovedPath(*tags, {1}, false, true), TXMLIndex({0}));
    // The move itself must end where MovedPath said for the same flags: TITLE goes from row 1 to
    // row 2.
    tags->MoveItemUpDown({0, 0, 1}, true, true);
    EXPECT_EQ(tags->GetTags(0)->GetTag(0)->GetSimpleTag(2)->Name, "TITLE");

    // The tree is passed as it is before the deletion. The focus stays on the same path if a
    // sibling moves up into it, else it goes to the row before, which for the only simple tag of a
    // Tag is the Targets.
    EXPECT_EQ(FocusAfterDelete(*tags, {0, 0, 1}), TXMLIndex({0, 0, 1}));
    EXPECT_EQ(FocusAfterDelete(*tags, {0, 0, 2}), TXMLIndex({0, 0, 1}));
    EXPECT_EQ(FocusAfterDelete(*tags, {0, 1, 1}), TXMLIndex({0, 1, 0}));
    EXPECT_EQ(FocusAfterDelete(*tags, {1}), TXMLIndex({0}));
}

TEST(TagsElementOps, PasteTable)
{
    using D = TTagsPasteDecision;
    struct Case
    {
        const char *what;
        TXMLIndex focus, source;
        bool move, otherCopy, asSub, targets;
        D::TResult result;
        TXMLIndex at; // before a moved element is taken out
    };
    // A move is refused if the place found is the element's own or the one directly behind it, as
    // nothing would change: Tags {1} pasted with the focus in {0} would go to {1}, where it
    // already is. A copy to such a place is allowed, as "Tag after a Tag" shows. A move to a focus
    // inside the moved element is refused as well. A Targets is not given a place as a new row;
    // its data goes onto another Targets.
    const Case cases[] = {
        {"Tags without focus", {}, {0}, false, false, false, false, D::Place, {2}},
        {"Tags copied from another tab", {0, 0}, {0}, false, true, false, false, D::Place, {0}},
        {"Tags after the focus' Tags", {0, 0, 1}, {1}, false, false, false, false, D::Place, {1}},
        {"Tags moved onto its own", {1}, {1}, true, false, false, false, D::NotPossible, {}},
        {"Tags moved directly behind", {0, 1}, {1}, true, false, false, false, D::NotPossible, {}},
        {"Tag onto Tags", {1}, {0, 0}, false, false, false, false, D::Place, {1, 1}},
        {"Tag moved onto its Tags as last", {0}, {0, 1}, true, false, false, false, D::NotPossible, {}},
        {"Tag after a Tag", {0, 0}, {0, 1}, false, false, false, false, D::Place, {0, 1}},
        {"Tag after a deep focus' Tag", {0, 1, 1}, {0, 0}, false, false, false, false, D::Place, {0, 2}},
        {"Tag without focus", {}, {0, 0}, false, false, false, false, D::NoFocus, {}},
        {"SimpleTag onto Tags", {1}, {0, 0, 1}, false, false, false, false, D::NotPossible, {}},
        {"SimpleTag onto a Tag", {0, 1}, {0, 0, 1}, false, false, false, false, D::Place, {0, 1, 2}},
        {"SimpleTag after a SimpleTag", {0, 1, 1}, {0, 0, 1}, false, false, false, false, D::Place, {0, 1, 2}},
        {"SimpleTag after the Targets", {0, 1, 0}, {0, 0, 1}, false, false, false, false, D::Place, {0, 1, 1}},
        {"SimpleTag nested", {0, 0, 2}, {0, 0, 1}, false, false, true, false, D::Place, {0, 0, 2, 0}},
        {"nested under a Targets", {0, 0, 0}, {0, 0, 1}, false, false, true, false, D::NotPossible, {}},
        {"moved into itself", {0, 0, 1, 0}, {0, 0, 1}, true, false, false, false, D::NotPossible, {}},
        {"moved behind itself", {0, 0, 1}, {0, 0, 2}, true, false, false, false, D::NotPossible, {}},
        {"Targets data", {0, 1, 0}, {0, 0, 0}, false, false, false, true, D::TargetsData, {}},
        {"Targets onto itself", {0, 0, 0}, {0, 0, 0}, false, false, false, true, D::NotPossible, {}},
        {"Targets onto a SimpleTag", {0, 1, 1}, {0, 0, 0}, false, false, false, true, D::NotTargets, {}},
    };
    for (const Case &c : cases) {
        auto tags = fixture();
        SCOPED_TRACE(c.what);
        const D d = PastePlace(*tags, c.focus, c.source, TagsLevel(c.source), c.targets, c.move, c.otherCopy, c.asSub);
        EXPECT_EQ(d.Result, c.result);
        // The other results carry no place, so their empty path in the table is not compared.
        if (c.result == D::Place)
            EXPECT_EQ(d.Where.Path(), c.at);
    }
    // The first path is the one removed. Only later siblings and what lies beneath them move up by
    // one: {0, 0, 2, 0} becomes {0, 0, 1, 0}, while a removal at {0, 1} does not touch paths under
    // {0, 0}.
    EXPECT_EQ(PathAfterRemoval({0, 0, 1}, {0, 0, 3}), TXMLIndex({0, 0, 2}));
    EXPECT_EQ(PathAfterRemoval({0, 0, 1}, {0, 0, 2, 0}), TXMLIndex({0, 0, 1, 0}));
    EXPECT_EQ(PathAfterRemoval({0, 1}, {0, 0, 3}), TXMLIndex({0, 0, 3}));
    EXPECT_EQ(PathAfterRemoval({1}, {0, 0}), TXMLIndex({0, 0}));
}

TEST(TagsElementOps, DragTables)
{
    struct Case
    {
        const char *what;
        TXMLIndex s, t;
        TTagsDropMode mode;
        bool allowed;
        TXMLIndex at;
    };
    // A drop on a parent puts the element last, one above puts it first behind any Targets, and
    // one in empty space puts a Tags element at the end. A simple tag dropped on another is nested
    // as its last child. As with paste, a drop that would leave the element where it is gets
    // refused: {0, 0, 1, 1} below {0, 0, 1, 0} would land on its own path.
    const Case cases[] = {
        {"Targets never", {0, 0, 0}, {1}, tgdOn, false, {}},
        {"onto itself", {0, 1}, {0, 1}, tgdOn, false, {}},
        {"last Tags nowhere", {1}, {}, tgdNowhere, false, {}},
        {"first Tags nowhere", {0}, {}, tgdNowhere, true, {2}},
        {"Tags above the next", {0}, {1}, tgdAbove, false, {}},
        {"Tags below the next", {0}, {1}, tgdBelow, true, {2}},
        {"Tags on an earlier", {1}, {0}, tgdOn, true, {0}},
        {"Tags onto a Tag", {0}, {1, 0}, tgdOn, false, {}},
        {"Tag onto its Tags above, first", {0, 0}, {0}, tgdAbove, false, {}},
        {"Tag onto its Tags above", {0, 1}, {0}, tgdAbove, true, {0, 0}},
        {"Tag onto its Tags on, last", {0, 1}, {0}, tgdOn, false, {}},
        {"Tag onto another Tags", {0, 1}, {1}, tgdOn, true, {1, 1}},
        {"Tag below a Tag", {0, 0}, {0, 1}, tgdBelow, true, {0, 2}},
        {"Tag above the next", {0, 0}, {0, 1}, tgdAbove, false, {}},
        {"Tag onto a Targets", {0, 0}, {0, 1, 0}, tgdOn, false, {}},
        {"SimpleTag onto Tags", {0, 0, 1}, {1}, tgdOn, false, {}},
        {"SimpleTag above its Tag's first place", {0, 0, 1}, {0, 0}, tgdAbove, false, {}},
        {"SimpleTag onto another Tag above", {0, 0, 1}, {0, 1}, tgdAbove, true, {0, 1, 1}},
        {"SimpleTag onto a Targets", {0, 0, 2}, {0, 1, 0}, tgdOn, true, {0, 1, 1}},
        {"first SimpleTag onto its Targets", {0, 0, 1}, {0, 0, 0}, tgdBelow, false, {}},
        {"SimpleTag onto a SimpleTag", {0, 0, 2}, {0, 0, 1}, tgdOn, true, {0, 0, 1, 2}},
        {"SimpleTag into its own nested", {0, 0, 1}, {0, 0, 1, 0}, tgdOn, false, {}},
        {"nested to a Tag", {0, 0, 1, 0}, {0, 1}, tgdBelow, true, {0, 1, 2}},
        {"nested onto its parent", {0, 0, 1, 1}, {0, 0, 1}, tgdOn, false, {}},
        {"nested above a SimpleTag", {0, 0, 1, 1}, {0, 0, 2}, tgdAbove, true, {0, 0, 2}},
        {"nested sibling above", {0, 0, 1, 1}, {0, 0, 1, 0}, tgdAbove, true, {0, 0, 1, 0}},
        {"nested sibling below, directly", {0, 0, 1, 1}, {0, 0, 1, 0}, tgdBelow, false, {}},
    };
    for (const Case &c : cases) {
        auto tags = fixture();
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DropAllowed(*tags, c.s, c.t, c.mode), c.allowed);
        if (!c.allowed)
            continue;
        const TTagsPlace p = DropPlace(*tags, c.s, c.t, c.mode);
        EXPECT_EQ(p.Path(), c.at);
        // The move keeps the element: it is found at its new place.
        TTagsNode *moved = tags->GetItemAtPath(c.s);
        // DropPlace counts with the element still in the tree, MoveItem with it taken out. Tag {0,
        // 0} dropped below {0, 1} gets the place {0, 2}, which becomes {0, 1} here; without this
        // step it would be one row too far.
        const TXMLIndex to = PathAfterRemoval(c.s, p.Path());
        tags->MoveItem(c.s, to);
        EXPECT_EQ(tags->GetItemAtPath(to), moved);
    }
}
