// The tags edit panel's decisions (ranges over tabs, kinds, values) and the tags profile store.
#include "base/Texts.h"
#include "common/TestSupport.h"
#include "mktools/MatroskaTagsProfiles.h"
#include "mktools/TagsEditPanel.h"
#include "model/MatroskaTagsXml.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <cerrno>

using namespace testsupport;

namespace {

// Tags 1: Tag 1.1 (S 1.1.2 with nested 1.1.2.1 and 1.1.2.2, S 1.1.3, S 1.1.4), Tag 1.2 (S),
// Tag 1.3 (S); Tags 2: Tag 2.1 (S). Every element starts named "n" and valued "50".
std::unique_ptr<TMkTags> panelFixture()
{
    // Indexes in these trees start at 0 and the dotted paths at 1. The Targets take the first
    // place in a Tag, so the first AppendSimpleTag here makes 1.1.2 and not 1.1.1. The expected
    // sets below are written against this exact shape, so an element added or moved here changes
    // them all.
    auto tags = std::make_unique<TMkTags>();
    TTagsClass *a = tags->AppendTags();
    TTagClass *t = a->AppendTag();
    TSimpleTagClass *s = t->AppendSimpleTag();
    s->AppendChild();
    s->AppendChild();
    t->AppendSimpleTag();
    t->AppendSimpleTag();
    a->AppendTag()->AppendSimpleTag();
    a->AppendTag()->AppendSimpleTag();
    tags->AppendTags()->AppendTag()->AppendSimpleTag();
    return tags;
}

void collect(TTagsNode *n, const TXMLIndex &p, QList<std::pair<TXMLIndex, TTagsNode *>> &out)
{
    // Parents go in before their children, so the list is in document order. p is the path counted
    // from 0. Targets match none of the branches below and so end the descent.
    out.append({p, n});
    if (TTagsClass *set = n->AsTags())
        for (int i = 0; i < set->Count(); ++i)
            collect(set->GetTag(i), p + TXMLIndex{i}, out);
    else if (TTagClass *tag = n->AsTag())
        for (int i = 0; i < tag->Count(); ++i)
            collect(tag->GetItem(i), p + TXMLIndex{i}, out);
    else if (TSimpleTagClass *simple = n->AsSimpleTag())
        for (int i = 0; i < simple->Count(); ++i)
            collect(simple->GetChild(i), p + TXMLIndex{i}, out);
}

// Dotted paths of the simple tags named `name` and of the Targets whose value is `value`.
QSet<QString> marked(const TMkTags &tags, const QString &name, const QString &value)
{
    // The list only borrows the nodes, so the tags must outlive it, which they do within this
    // call.
    QList<std::pair<TXMLIndex, TTagsNode *>> all;
    for (int s = 0; s < tags.Count(); ++s)
        collect(tags.GetTags(s), {s}, all);
    QSet<QString> out;
    for (const auto &[path, n] : all) {
        // Both tests run on every node, and a caller interested in one of them passes a word the
        // fixture never holds for the other, such as "none".
        if (TSimpleTagClass *simple = n->AsSimpleTag(); simple && simple->Name == name)
            out << NodePathToText(path);
        if (TTargetsClass *targets = n->AsTargets(); targets && targets->TargetTypeValue == value)
            out << NodePathToText(path);
    }
    return out;
}

QSet<QString> set(std::initializer_list<const char *> items)
{
    // A set is enough, since each path occurs once in a tree and the order of the edits is not
    // what is checked.
    QSet<QString> s;
    for (const char *i : items)
        s << QString::fromLatin1(i);
    return s;
}

} // namespace

TEST(TagsEditPanel, EveryRangeReachesExactlyItsElements)
{
    struct Case
    {
        TActionRange range;
        // Only the arCounted rows depend on this; the others pass 1.
        int count;
        const char *path;
        QSet<QString> simple;  // a SimpleTag name edit at path
        QSet<QString> targets; // a TargetTypeValue edit at the Targets of path's Tag
    };
    const Case cases[] = {
        {arNone, 1, "1.1.2", set({"1.1.2"}), set({"1.1.1"})},
        {arAll, 1, "1.1.2",
         set({"1.1.2", "1.1.2.1", "1.1.2.2", "1.1.3", "1.1.4", "1.2.2", "1.3.2", "2.1.2"}),
         set({"1.1.1", "1.2.1", "1.3.1", "2.1.1"})},
        {arTags, 1, "1.1.2", set({"1.1.2", "1.1.2.1", "1.1.2.2", "1.1.3", "1.1.4", "1.2.2", "1.3.2"}),
         set({"1.1.1", "1.2.1", "1.3.1"})},
        {arTag, 1, "1.1.2", set({"1.1.2", "1.1.2.1", "1.1.2.2", "1.1.3", "1.1.4"}), set({})},
        {arSelected, 1, "1.1.3", set({"1.1.3", "1.1.4"}), set({"1.1.1", "1.2.1", "1.3.1"})},
        {arSelected, 1, "1.1.2.2", set({"1.1.2.2"}), set({"1.1.1", "1.2.1", "1.3.1"})},
        {arCounted, 3, "1.1.2", set({"1.1.2", "1.1.2.1", "1.1.2.2"}), set({"1.1.1", "1.2.1", "1.3.1"})},
        {arCounted, 2, "1.1.2", set({"1.1.2", "1.1.2.1"}), set({"1.1.1", "1.2.1"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.range << " at " << c.path);
        auto tags = panelFixture();
        // The first flag stands for all tabs, the second for a range. The callback does the edit
        // in one tab at the path it is handed, so the range and count have to be captured from the
        // case.
        const TTagsRangeEdit s = RunTagsRangeEdit({tags.get()}, tags.get(), QString::fromLatin1(c.path), false,
                                                  c.range != arNone, QStringLiteral("SimpleTag: "),
                                                  [&c](TMkTags *t, const TXMLIndex &p) {
                                                      return t->EditSimpleTags(p, stvName, "X", true, c.range, c.count);
                                                  });
        // With arNone and one tab Ranged comes back false and nothing has been edited yet, so the
        // test plays the panel's part; without this the arNone row would find no "X".
        if (!s.Ranged) // the panel writes into the focused element itself
            tags->GetItemAtPath(ParseNodePath(QString::fromLatin1(c.path)))->AsSimpleTag()->Name = "X";
        EXPECT_TRUE(s.Errors.isEmpty()) << s.Errors.toStdString();
        EXPECT_EQ(marked(*tags, "X", "none"), c.simple);

        // A fresh tree keeps the name edit above from mixing with the Targets edit.
        auto other = panelFixture();
        const QString targetsPath = QString::fromLatin1(c.path).section('.', 0, 1) + ".1";
        const TTagsRangeEdit t = RunTagsRangeEdit({other.get()}, other.get(), targetsPath, false, c.range != arNone,
                                                  QStringLiteral("Targets: "), [&c](TMkTags *m, const TXMLIndex &p) {
                                                      return m->EditTargets(p, tvTargetTypeValue, "30", "TRACK", 0,
                                                                            utEdition, {}, c.range, c.count);
                                                  });
        if (!t.Ranged)
            other->GetItemAtPath(ParseNodePath(targetsPath))->AsTargets()->TargetTypeValue = "30";
        if (c.range != arTag) // Targets have no Tag range
            EXPECT_EQ(marked(*other, "none", "30"), c.targets);
    }
}

TEST(TagsEditPanel, AllTabsReachTheSamePathAndSkipTabsWithoutIt)
{
    auto a = panelFixture();
    auto b = panelFixture();
    // This tab has a Tag but no simple tags, so 1.1.3 does not exist in it. It must be passed over
    // without an error text.
    TMkTags small;
    small.AppendTags()->AppendTag();
    // The range flag is off here: several tabs alone are enough to make the edit Ranged.
    const TTagsRangeEdit r = RunTagsRangeEdit({a.get(), b.get(), &small}, a.get(), "1.1.3", true, false,
                                              QStringLiteral("SimpleTag: "), [](TMkTags *t, const TXMLIndex &p) {
                                                  return t->EditSimpleTags(p, stvLng, "de", true, arNone, 1);
                                              });
    EXPECT_TRUE(r.Ranged);
    EXPECT_TRUE(r.Errors.isEmpty());
    // GetSimpleTag takes the item index within the Tag, with the Targets at 0, so 2 is the element
    // shown as 1.1.3. Index 1 below is its neighbour 1.1.2, which must stay untouched.
    EXPECT_EQ(a->GetTags(0)->GetTag(0)->GetSimpleTag(2)->TagLanguageIETF, "de");
    EXPECT_EQ(b->GetTags(0)->GetTag(0)->GetSimpleTag(2)->TagLanguageIETF, "de");
    EXPECT_EQ(a->GetTags(0)->GetTag(0)->GetSimpleTag(1)->TagLanguageIETF, "");

    // Failures of several tabs come together, each with its path.
    const TTagsRangeEdit bad = RunTagsRangeEdit({a.get(), b.get()}, a.get(), "1.1.1", true, false,
                                                QStringLiteral("Targets: "), [](TMkTags *t, const TXMLIndex &) {
                                                    // An edit reports failure by returning false with
                                                    // its reason in the tab's ErrorText.
                                                    t->ErrorText = QStringLiteral("boom");
                                                    return false;
                                                });
    // Each failed tab adds the label with the path, its reason and an empty line, and the first
    // failure does not stop the second tab.
    EXPECT_EQ(bad.Errors, "Targets: 1.1.1\nboom\n\nTargets: 1.1.1\nboom\n\n");
    // One tab and no range: the caller writes directly.
    EXPECT_FALSE(RunTagsRangeEdit({a.get()}, a.get(), "1.1.3", true, false, {}, {}).Ranged);
}

TEST(TagsEditPanel, KindRulesAndValues)
{
    struct Case
    {
        const char *name;
        // The kind the element has now. It matters only for names without a fixed kind: MY_NOTE
        // gives a different result for each value, with both buttons enabled in one of them.
        bool currentString;
        bool stringEnabled, binaryEnabled, stringChecked;
    };
    const Case cases[] = {
        {"ICRA", true, false, true, false},    {"REPLAYGAIN_GAIN", true, false, true, false},
        {"TITLE", false, true, false, true},   {"MY_NOTE", false, true, true, false},
        {"MY_NOTE", true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TTagKindButtons k = KindButtonsForName(c.name, c.currentString);
        EXPECT_EQ(k.StringEnabled, c.stringEnabled);
        EXPECT_EQ(k.BinaryEnabled, c.binaryEnabled);
        EXPECT_EQ(k.StringChecked, c.stringChecked);
    }
    const TTagKindButtons shown = KindButtonsForShown("TITLE", true);
    EXPECT_TRUE(shown.StringEnabled);
    EXPECT_FALSE(shown.BinaryEnabled);
    EXPECT_TRUE(KindButtonsForShown("MY_NOTE", false).StringEnabled);

    EXPECT_TRUE(SimpleTagValueAccepted("0a0B ff", false) || SimpleTagValueAccepted("0a0Bff", false));
    EXPECT_TRUE(SimpleTagValueAccepted("0x0a0x0b", false));
    // An empty binary value is allowed; text that is no hex is refused for binary only.
    EXPECT_TRUE(SimpleTagValueAccepted("", false));
    EXPECT_FALSE(SimpleTagValueAccepted("not hex", false));
    EXPECT_TRUE(SimpleTagValueAccepted("not hex", true));

    // An ASSERT, because first(), at(9) and last() below need a filled list.
    ASSERT_EQ(TagNameList().size(), 112);
    EXPECT_TRUE(IsTagNameHeading(TagNameList().first()));
    EXPECT_EQ(TagNameList().at(9), "TITLE");
    EXPECT_EQ(TagNameList().last(), "TERMS_OF_USE");

    // The arguments are the deleted row and the number of rows before the deletion. Deleting row 2
    // of 3 leaves rows 0 and 1, so 1 is selected; deleting row 0 of 3 selects the row that moves
    // up into 0; deleting the only row gives -1, as none is left.
    EXPECT_EQ(UidRowAfterDelete(2, 3), 1); // the last of three: the second is selected
    EXPECT_EQ(UidRowAfterDelete(0, 3), 0);
    EXPECT_EQ(UidRowAfterDelete(0, 1), -1);
    for (TUIDType k : {utTrack, utEdition, utChapter, utAttachment})
        EXPECT_EQ(UidKindOfName(UidKindName(k)), k);
}

TEST(TagsEditPanel, ConsolidationWithTagCountZeroAndOne)
{
    // The count is how many following Tags elements are merged into the first, with 0 meaning all
    // of them: from three, 0 leaves one and 1 leaves two.
    for (int count : {0, 1}) {
        TMkTags tags;
        TTagsClass *set = tags.AppendTags();
        for (int t = 0; t < 3; ++t) {
            TTagClass *tag = set->AppendTag();
            for (int s = 0; s < 2; ++s)
                tag->AppendSimpleTag()->Name = QStringLiteral("S%1%2").arg(t).arg(s);
        }
        tags.MergeTags(0, count);
        ASSERT_EQ(set->Count(), count == 0 ? 1 : 2);
        QStringList names;
        // Starts at 1 to step over the Targets. The names show that merged simple tags go behind
        // those already there, in their old order.
        for (int k = 1; k < set->GetTag(0)->Count(); ++k)
            names << set->GetTag(0)->GetSimpleTag(k)->Name;
        EXPECT_EQ(names, count == 0 ? QStringList({"S00", "S01", "S10", "S11", "S20", "S21"})
                                    : QStringList({"S00", "S01", "S10", "S11"}));
    }
}

namespace {

void writeProfile(const QString &dir, const QString &name, const QString &title)
{
    TMkTags tags;
    tags.AppendTags()->AppendTag()->AppendSimpleTag()->Name = title;
    QString error;
    SaveTagsXml(&tags, error, dir + "/" + name + ".xml");
    // A failed ASSERT leaves only this helper, which must return void for it; the calling test
    // goes on.
    ASSERT_TRUE(error.isEmpty());
}

QStringList names(const TMatroskaTagsProfiles &store)
{
    QStringList out;
    for (int i = 0; i < store.Count(); ++i)
        out << store.GetProfile(i)->Name;
    return out;
}

// The raw bytes are compared, so the line ends and the final newline count as well.
QByteArray orderFile(const QString &dir) { return readFile(dir + "/__MatroskaTagsProfiles.txt"); }

} // namespace

TEST(TagsProfiles, OrderFileKeepsTheUsersOrderAndNewFilesComeFirst)
{
    const QString dir = makeTempDir(QStringLiteral("profiles"));
    writeProfile(dir, "A", "TITLE");
    writeProfile(dir, "B", "TITLE");
    {
        TMatroskaTagsProfiles store(dir);
        EXPECT_EQ(names(store), QStringList({"B", "A"}));
        // Read while the store is still alive: loading has already written the order file, without
        // waiting for the destructor.
        EXPECT_EQ(orderFile(dir), "B.xml\nA.xml\n");
    }
    writeProfile(dir, "C", "TITLE");
    {
        TMatroskaTagsProfiles store(dir);
        EXPECT_EQ(names(store), QStringList({"C", "B", "A"}));
        // Takes C from the front to the end: C, B, A becomes B, A, C. It is the destructor at the
        // closing brace that brings this to disk, hence the separate blocks.
        store.MoveProfile(0, 2);
    }
    {
        TMatroskaTagsProfiles store(dir); // the move was written at the end
        EXPECT_EQ(names(store), QStringList({"B", "A", "C"}));
        EXPECT_TRUE(store.NameExists("A"));
        // Names are compared with case.
        EXPECT_FALSE(store.NameExists("a"));
        // Profile 0 is B itself, so even its own present name counts as taken.
        EXPECT_FALSE(store.RenameProfile(store.GetProfile(0), "B"));
        EXPECT_TRUE(store.RenameProfile(store.GetProfile(0), "D"));
        EXPECT_TRUE(QFileInfo::exists(dir + "/D.xml"));
        // After the rename the list is D, A, C, so index 1 is A.
        store.DeleteProfile(1);
        EXPECT_FALSE(QFileInfo::exists(dir + "/A.xml"));
    }
    EXPECT_EQ(orderFile(dir), "D.xml\nC.xml\n");
    // A stale line goes at the next load.
    writeFile(dir + "/__MatroskaTagsProfiles.txt", "GONE.xml\nD.xml\nC.xml\n");
    {
        TMatroskaTagsProfiles store(dir);
        EXPECT_EQ(names(store), QStringList({"D", "C"}));
    }
    EXPECT_EQ(orderFile(dir), "D.xml\nC.xml\n");
}

// In a folder that refuses changes, a delete or rename leaves the profile as it is (the list,
// the file, the next start) and says why, naming the file.
TEST(TagsProfiles, ADeleteOrRenameTheFolderRefusesKeepsTheProfileAndSaysWhy)
{
    QString why;
    if (!canMount(why))
        GTEST_SKIP() << why.toStdString();
    const QString dir = makeTempDir(QStringLiteral("profiles-ro"));
    writeProfile(dir, "A", "TITLE");
    writeProfile(dir, "B", "TITLE");
    {
        // The store has to be loaded before the folder is made read-only, since loading without an
        // order file writes one.
        TMatroskaTagsProfiles store(dir);
        ASSERT_EQ(names(store), QStringList({"B", "A"}));
        ASSERT_TRUE(bindMount(dir, dir, true, why)) << why.toStdString();
        const QString refused = SystemErrorText(EROFS);
        // From here to the unmount there are only EXPECTs, so a failed check cannot end the test
        // with the folder still mounted.
        EXPECT_FALSE(store.DeleteProfile(1));
        EXPECT_EQ(store.ErrorText, OwnText("The tags profile \"%1\" could not be deleted: %2").arg(dir + "/A.xml", refused));
        EXPECT_FALSE(store.RenameProfile(store.GetProfile(0), "C"));
        EXPECT_EQ(store.ErrorText,
                  OwnText("The tags profile \"%1\" could not be renamed to \"%2\": %3").arg(dir + "/B.xml", dir + "/C.xml", refused));
        EXPECT_EQ(names(store), QStringList({"B", "A"}));
        EXPECT_EQ(store.GetProfile(0)->Path, dir + "/B.xml");
        // Must come before the block ends, so that the store's destructor and the second load meet
        // a writable folder again.
        unmountFileSystem(dir);
    }
    TMatroskaTagsProfiles again(dir);
    EXPECT_EQ(names(again), QStringList({"B", "A"}));
    // A rename onto a name taken says so: by another profile, or by a file another program
    // made there meanwhile (which stays as it is).
    EXPECT_FALSE(again.RenameProfile(again.GetProfile(0), "A"));
    EXPECT_EQ(again.ErrorText, LangDialogText(286) + "\n" + dir + "/A.xml");
    // Made after the store was loaded, so the list does not know it and only a look at the disk
    // can find the name taken.
    writeFile(dir + "/Other.xml", "another program's");
    EXPECT_FALSE(again.RenameProfile(again.GetProfile(0), "Other"));
    EXPECT_EQ(again.ErrorText, LangDialogText(286) + "\n" + dir + "/Other.xml");
    EXPECT_EQ(readFile(dir + "/Other.xml"), QByteArray("another program's"));
    EXPECT_EQ(names(again), QStringList({"B", "A"}));
}

TEST(TagsProfiles, InvalidFilesAddingAndOfficialNames)
{
    const QString dir = makeTempDir(QStringLiteral("profiles"));
    writeProfile(dir, "Good", "TITLE");
    // Well-formed XML with the wrong root, so it is refused as a profile.
    writeFile(dir + "/Bad.xml", "<Chapters/>");
    writeFile(dir + "/__MatroskaTagsProfiles.txt", "Bad.xml\nGood.xml\n");
    TMatroskaTagsProfiles store(dir);
    EXPECT_EQ(names(store), QStringList({"Good"}));
    EXPECT_TRUE(store.ErrorText.contains(dir + "/Bad.xml\n")) << store.ErrorText.toStdString();
    // Unlike the line of a file that is gone, the line of a file that exists but cannot be read as
    // tags is kept.
    EXPECT_EQ(orderFile(dir), "Bad.xml\nGood.xml\n"); // its line stays

    TMkTags tags;
    tags.AppendTags()->AppendTag()->AppendSimpleTag()->Name = QStringLiteral("ARTIST");
    TMatroskaTagsProfile *added = store.AddProfile("New", &tags);
    ASSERT_NE(added, nullptr);
    // An added profile goes to the front, as new files do at loading.
    EXPECT_EQ(store.GetProfile(0), added);
    // A name already taken is reported by the null result alone; the load error about Bad.xml is
    // gone from ErrorText by then too.
    EXPECT_EQ(store.AddProfile("Good", &tags), nullptr);
    EXPECT_TRUE(store.ErrorText.isEmpty());

    TMkTags target;
    added->AppendTo(&target, false);
    EXPECT_EQ(target.Count(), 1);

    // A folder that does not exist gives an empty store.
    TMatroskaTagsProfiles none(dir + "/missing");
    EXPECT_EQ(none.Count(), 0);

    EXPECT_TRUE(IsOfficialTagName("TITLE"));
    // The match is on the whole name and with case.
    EXPECT_FALSE(IsOfficialTagName("Title"));
    EXPECT_FALSE(IsOfficialTagName("TITLES"));
    EXPECT_TRUE(IsOfficialTagName("CHOREGRAPHER"));
}

// The order is written as this run changed it over the order file as it is then: a profile
// another program (another window of the program) put into it meanwhile keeps its place. A pipe,
// a link to a device or a loop of links as the order file is named (it used to block or be read
// as no order without a word) and left as it is.
TEST(TagsProfiles, AnotherProgramsOrderStaysAndOddFilesAreNamed)
{
    auto threeProfiles = [] {
        const QString dir = makeTempDir(QStringLiteral("profiles"));
        for (const char *name : {"A", "B", "C"})
            writeProfile(dir, name, "TITLE");
        writeFile(dir + "/__MatroskaTagsProfiles.txt", "A.xml\nB.xml\nC.xml\n");
        return dir;
    };
    const QString dir = threeProfiles();
    {
        TMatroskaTagsProfiles store(dir);
        store.MoveProfile(2, 0);
        writeProfile(dir, "N", "TITLE");
        // Written while the store is alive, so its destructor finds a file that differs from the
        // one it loaded, with N in it that this run never saw.
        writeFile(dir + "/__MatroskaTagsProfiles.txt", "A.xml\nN.xml\nB.xml\nC.xml\n");
    }
    // The run's own order is C, A, B. N stood behind A in the file and is put back there, giving
    // C, A, N, B.
    EXPECT_EQ(orderFile(dir), "C.xml\nA.xml\nN.xml\nB.xml\n");

    // This run's move stays when another program reordered them meanwhile.
    const QString moved = threeProfiles();
    {
        TMatroskaTagsProfiles store(moved);
        store.MoveProfile(2, 0);
        writeFile(moved + "/__MatroskaTagsProfiles.txt", "B.xml\nA.xml\nC.xml\n");
    }
    // All three names are known to this run, so its order C, A, B wins over the B, A, C found on
    // disk.
    EXPECT_EQ(orderFile(moved), "C.xml\nA.xml\nB.xml\n");

    for (const testsupport::TOddFile &odd : testsupport::oddFiles()) {
        SCOPED_TRACE(odd.name);
        const QString oddDir = makeTempDir(QStringLiteral("profiles"));
        writeProfile(oddDir, "A", "TITLE");
        const QString order = oddDir + "/__MatroskaTagsProfiles.txt";
        ASSERT_TRUE(odd.make(order));
        {
            TMatroskaTagsProfiles store(oddDir);
            // The profiles themselves still load; only the order is lost.
            EXPECT_EQ(names(store), QStringList{"A"});
            EXPECT_TRUE(store.ErrorText.contains(order) && store.ErrorText.contains(odd.says))
                << store.ErrorText.toStdString();
        }
        // Checked after the destructor has run, so neither loading nor closing may have put a
        // regular file in its place.
        EXPECT_FALSE(QFileInfo(order).isFile());
        testsupport::removeOddFile(order);
    }
}

// An order the disk does not take keeps the old order file byte for byte and stays to be
// written (it used to be cut to nothing and counted as written).
TEST(TagsProfiles, AnOrderTheDiskRefusesKeepsTheOldFile)
{
    const QString dir = makeTempDir(QStringLiteral("profiles"));
    writeProfile(dir, "A", "TITLE");
    writeProfile(dir, "B", "TITLE");
    writeFile(dir + "/__MatroskaTagsProfiles.txt", "A.xml\nB.xml\n");
    TMatroskaTagsProfiles store(dir);
    store.MoveProfile(0, 1);
    // Starts as true so that the check below fails if SaveOrder is never run or wrongly reports
    // success.
    bool saved = true;
    // The limit holds only during this call, so the second SaveOrder below can write.
    withFileSizeLimit(0, [&] { saved = store.SaveOrder(); });
    EXPECT_FALSE(saved);
    // The flag must survive the failure, as it marks the order as still to be written; the retry
    // below then succeeds with the moved order.
    EXPECT_TRUE(store.OrderChanged);
    EXPECT_EQ(orderFile(dir), "A.xml\nB.xml\n");
    EXPECT_TRUE(store.SaveOrder());
    EXPECT_EQ(orderFile(dir), "B.xml\nA.xml\n");
}
