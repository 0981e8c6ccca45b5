/*
 * Checks the chapter tree by building small trees of editions, chapters and nested chapters,
 * running one model operation on them and comparing fields, paths and texts afterwards. The
 * helpers return raw pointers into a tree that keeps ownership, so a pointer is good only until
 * its element is deleted or the tree is cleared or destroyed. Times are whole nanoseconds built
 * from S and MS, and an absent end shows as an empty text beside the number 0. The later tests
 * cover cut and copy buffers that watch a tree, and then the time and language tools that work
 * over a range of chapters, for which a second fixture sets up a common tree.
 */
#include "ChapterTestSupport.h"
#include "model/MatroskaChaptersXml.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using namespace chaptest;
using testtimes::MS;

class ChapterModel : public ChapterTreeTest
{
protected:
    ChapterModel() : ChapterTreeTest(12345) {}
};

// The tree takes ownership through Append, and the returned pointer stays usable while the edition
// remains in the tree. Numbers are renewed at once, so the edition already has its NumberText when
// chapters are added to it.
TEditionEntry *addEdition(TMkChapters &tree, bool ordered = false)
{
    auto e = std::make_unique<TEditionEntry>();
    e->EditionUID = GenerateChapterUID();
    e->FlagOrdered = ordered;
    TEditionEntry *raw = tree.Editions.Append(std::move(e));
    tree.UpdateNumbering();
    return raw;
}

// With the default end of 0 the chapter has no end at all: SetEnd(0) on a fresh atom leaves
// EndText empty. A test that needs a real end at 0 has to go through SetEndText instead.
TChapterAtom *addAtom(TEditionEntry *e, qint64 start, qint64 end = 0, const QString &name = {})
{
    TChapterAtom *a = e->AppendAtom();
    a->SetStart(start);
    a->SetEnd(end);
    // Without a name the atom gets no display, so GetDisplay(0) is of use only on atoms made with
    // a name.
    if (!name.isEmpty())
        a->AddDisplay(-1, name, QStringLiteral("en"), ntNone, false, 0);
    return a;
}

// Appends straight to the parent's list instead of going through AppendAtom, so the UID must be
// set here. Numbers are not renewed either: a test that reads NumberText of a nested chapter calls
// UpdateNumbering first.
TChapterAtom *addChild(TChapterAtom *parent, qint64 start, qint64 end = 0)
{
    auto a = std::make_unique<TChapterAtom>();
    a->ChapterUID = GenerateChapterUID();
    a->SetStart(start);
    a->SetEnd(end);
    return parent->Atoms.Append(std::move(a));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// UIDs

TEST_F(ChapterModel, UIDLengthsStayInRangeAndFit64Bits)
{
    // The first pair is what is asked for, the second what must come out once both bounds are
    // clamped to 1 to 20: 0/0 gives one digit, 25/30 gives 20, and 0/255 spans the full 1 to 20.
    struct Case { int min, max, expectMin, expectMax; };
    const Case cases[] = {
        {10, 20, 10, 20}, {20, 20, 20, 20}, {10, 10, 10, 10}, {1, 1, 1, 1}, {1, 20, 1, 20},
        {5, 12, 5, 12},   {19, 20, 19, 20}, {0, 0, 1, 1},     {25, 30, 20, 20}, {0, 255, 1, 20},
    };
    const QString maxU64 = QStringLiteral("18446744073709551615");
    for (const Case &c : cases) {
        TChapterEditOptions o;
        o.SetUIDDigitsMin(c.min);
        o.SetUIDDigitsMax(c.max);
        bool sawMin = false, sawMax = false;
        // The number of rounds has to be high enough for the shortest and the longest length to
        // turn up at least once, since the check after the loop fails otherwise.
        for (int i = 0; i < 4000; ++i) {
            const QString uid = GenerateChapterUID(o);
            ASSERT_GE(uid.size(), c.expectMin) << c.min << "/" << c.max << " " << uid.toStdString();
            ASSERT_LE(uid.size(), c.expectMax) << c.min << "/" << c.max << " " << uid.toStdString();
            ASSERT_TRUE(IsValidUIDText(uid)) << uid.toStdString();
            if (uid.size() == 20) {
                // The largest 64-bit value has 20 digits and starts with 18, so a 20-digit text
                // starting with 2 or more cannot fit.
                ASSERT_TRUE(uid.startsWith(QLatin1Char('1')));
                ASSERT_LE(uid, maxU64); // same length: text order is numeric order
            }
            sawMin |= uid.size() == c.expectMin;
            sawMax |= uid.size() == c.expectMax;
        }
        // The range checks alone would also pass for a generator that avoids one of the bounds, so
        // both end lengths must have been seen.
        EXPECT_TRUE(sawMin && sawMax) << c.min << "/" << c.max;
    }
}

// Assigning the fields bypasses the setters and their clamping, so the generator has to limit the
// values itself: 0/0 yields one digit and 30/200 yields 20.
TEST_F(ChapterModel, UIDDigitsWrittenDirectlyAreClampedToo)
{
    TChapterEditOptions o;
    o.UIDDigitsMin = 0;
    o.UIDDigitsMax = 0;
    EXPECT_EQ(GenerateChapterUID(o).size(), 1);
    o.UIDDigitsMin = 30;
    o.UIDDigitsMax = 200;
    for (int i = 0; i < 200; ++i) {
        const QString uid = GenerateChapterUID(o);
        ASSERT_EQ(uid.size(), 20);
        ASSERT_TRUE(IsValidUIDText(uid));
    }
    // Minimum above maximum: the minimum wins.
    o.UIDDigitsMin = 12;
    o.UIDDigitsMax = 3;
    EXPECT_EQ(GenerateChapterUID(o).size(), 12);
}

// The digits reach every element the tree makes without a UID, through the options passed in.
TEST_F(ChapterModel, NewElementsTakeTheDigitsOfTheOptionsPassed)
{
    TChapterEditOptions o;
    // From the defaults 10/20 this gives 10/12, and the next call gives 12/12. A fixed length
    // makes each check below exact, and 12 differs from both default bounds.
    o.SetUIDDigitsMax(12);
    o.SetUIDDigitsMin(12);
    TMkChapters tree;
    TEditionEntry *e = tree.AddEdition(0, 0, false, false, false, o);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->EditionUID.size(), 12);
    // The path {0, 0} leads into the edition made just before, so the edition has to exist first.
    TChapterAtom *a = tree.AddAtom({0, 0}, 0, 0, 0, true, false, o);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->ChapterUID.size(), 12);
    EXPECT_EQ(e->AppendAtom(o)->ChapterUID.size(), 12);
    EXPECT_EQ(CloneChapterAtom(a, o)->ChapterUID.size(), 12);
    EXPECT_EQ(CloneEditionEntry(e, o)->EditionUID.size(), 12);
    // Nothing kept between calls: without options the defaults (10 to 20 digits) hold.
    for (int i = 0; i < 50; ++i)
        ASSERT_GE(GenerateChapterUID().size(), 10);
}

TEST_F(ChapterModel, SeededGeneratorRepeatsItsSequence)
{
    // Seeding restarts the sequence, so the same number of calls with the same options after it
    // gives the same UIDs in the same order.
    SeedChapterUIDGenerator(99);
    const QString a1 = GenerateChapterUID(), a2 = GenerateChapterUID();
    SeedChapterUIDGenerator(99);
    EXPECT_EQ(GenerateChapterUID(), a1);
    EXPECT_EQ(GenerateChapterUID(), a2);
    // Guards against a generator that passes the two checks above by returning one constant text.
    EXPECT_NE(a1, a2);
}

// Each setter clamps its value to 1 to 20 and drags the other bound along when the two would
// cross, so the minimum stays at or below the maximum. The steps build on each other: 10/20,
// 20/20, 12/12, 15/15, 15/18 and finally 1/1.
TEST_F(ChapterModel, CoupledDigitSetters)
{
    TChapterEditOptions o;
    EXPECT_EQ(o.UIDDigitsMin, 10);
    EXPECT_EQ(o.UIDDigitsMax, 20);
    o.SetUIDDigitsMin(25);
    EXPECT_EQ(o.UIDDigitsMin, 20); // clamped, and the maximum follows
    EXPECT_EQ(o.UIDDigitsMax, 20);
    o.SetUIDDigitsMax(12);
    EXPECT_EQ(o.UIDDigitsMin, 12);
    EXPECT_EQ(o.UIDDigitsMax, 12);
    o.SetUIDDigitsMin(15);
    EXPECT_EQ(o.UIDDigitsMin, 15);
    EXPECT_EQ(o.UIDDigitsMax, 15);
    o.SetUIDDigitsMax(18);
    EXPECT_EQ(o.UIDDigitsMin, 15);
    EXPECT_EQ(o.UIDDigitsMax, 18);
    o.SetUIDDigitsMax(0);
    EXPECT_EQ(o.UIDDigitsMin, 1);
    EXPECT_EQ(o.UIDDigitsMax, 1);
}

TEST_F(ChapterModel, ValidUIDTexts)
{
    // A valid text is a plain decimal number from 1 to 18446744073709551615, with no leading zero,
    // sign or space. The value one above that limit has the same length, so a check of the length
    // alone would let it through.
    const struct { const char *text; bool valid; } cases[] = {
        {"", false},   {"0", false},  {"0123", false}, {"18446744073709551616", false},
        {"1", true},   {"18446744073709551615", true}, {"12a", false}, {"-5", false},
        {" 5", false}, {"99999999999999999999", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsValidUIDText(QString::fromLatin1(c.text)), c.valid) << c.text;
}

TEST_F(ChapterModel, DuplicateUIDsAcrossEditionsAndNestedChapters)
{
    TMkChapters tree;
    TEditionEntry *e = addEdition(tree);
    TChapterAtom *a = addAtom(e, 0);
    TChapterAtom *b = addAtom(e, 10 * S);
    TChapterAtom *nested = addChild(b, 12 * S);
    // The UIDs are overwritten by hand to force a clash between an edition and a chapter two
    // levels below it. Editions and chapters share one pool here, so "111" counts as a duplicate,
    // while "222" occurs once and "999" not at all.
    e->EditionUID = QStringLiteral("111");
    a->ChapterUID = QStringLiteral("222");
    b->ChapterUID = QStringLiteral("333");
    nested->ChapterUID = QStringLiteral("111");
    EXPECT_TRUE(tree.IsUIDDuplicate(QStringLiteral("111")));
    EXPECT_FALSE(tree.IsUIDDuplicate(QStringLiteral("222")));
    EXPECT_FALSE(tree.IsUIDDuplicate(QStringLiteral("999")));
    // Now the clash lies between a parent and its own child, both chapters.
    nested->ChapterUID = QStringLiteral("333");
    EXPECT_TRUE(tree.IsUIDDuplicate(QStringLiteral("333")));
}

TEST_F(ChapterModel, HexUIDForms)
{
    // The recognised forms all describe 16 bytes: 32 digits, 16 pairs split by spaces, or the same
    // with a 0x before each pair. One pair fewer, as in the next text, makes the form unknown.
    const QString groups16 = QStringLiteral("0a 1b 2c 3d 4e 5f 60 71 82 93 a4 b5 c6 d7 e8 f9");
    const QString groups15 = QStringLiteral("0a 1b 2c 3d 4e 5f 60 71 82 93 a4 b5 c6 d7 e8");
    const QString hex16 = QStringLiteral("0xAB").repeated(16);
    QStringList hexSpaced;
    for (int i = 0; i < 16; ++i)
        hexSpaced << QStringLiteral("0xAB");
    // Several rejected texts have exactly the right length, 32 or 64 characters, so the characters
    // themselves must be checked. An upper-case 0X prefix is refused although upper-case digits
    // are accepted.
    const struct { QString text; TUIDHexType type; } cases[] = {
        {QString(), uhEmpty},
        {QStringLiteral("0123456789abcdefABCDEF0123456789"), uhNormal},
        {groups16, uhNormalSpace},
        {groups15, uhUnknown},
        {hex16, uhHex},
        {hexSpaced.join(QLatin1Char(' ')), uhHexSpace},
        // A comma is no hex digit.
        {QStringLiteral("0123456789abcdef,123456789abcdef"), uhUnknown},
        {QStringLiteral(",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,"), uhUnknown},
        {QStringLiteral("0x,,").repeated(16), uhUnknown},
        {QStringLiteral("0XAB").repeated(16), uhUnknown},
        {QStringLiteral("0123456789abcdef0123456789abcdeg"), uhUnknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DetectUIDHexType(c.text), c.type) << c.text.toStdString();

    // Normalising removes the spaces and 0x prefixes that the given type calls for and lowers the
    // case.
    EXPECT_EQ(NormalizeUIDHex(hexSpaced.join(QLatin1Char(' ')), uhHexSpace),
              QStringLiteral("ab").repeated(16));
    EXPECT_EQ(NormalizeUIDHex(hex16, uhHex), QStringLiteral("ab").repeated(16));
    EXPECT_EQ(NormalizeUIDHex(groups16, uhNormalSpace),
              QStringLiteral("0a1b2c3d4e5f60718293a4b5c6d7e8f9"));
    // An unknown type returns the text untouched, with its case and space. A known type is taken
    // at its word: "ABCD" is lowered although it is far too short to be detected as that type.
    EXPECT_EQ(NormalizeUIDHex(QStringLiteral("AB CD"), uhUnknown), QStringLiteral("AB CD"));
    EXPECT_EQ(NormalizeUIDHex(QStringLiteral("ABCD"), uhNormal), QStringLiteral("abcd"));
}

// ---------------------------------------------------------------------------------------------
// Paths

TEST_F(ChapterModel, ParseAndFormatPaths)
{
    EXPECT_TRUE(ParseNodePath(QString()).isEmpty());
    // Path texts count from 1 and indexes from 0, so "2.1" means the second edition's first
    // chapter, {1, 0}.
    EXPECT_EQ(ParseNodePath(QStringLiteral("2.1")), (TXMLIndex{1, 0}));
    EXPECT_EQ(ParseNodePath(QStringLiteral("1.2.3")), (TXMLIndex{0, 1, 2}));
    EXPECT_EQ(NodePathToText({0, 1, 2}), QStringLiteral("1.2.3"));
    EXPECT_EQ(NodePathToText({}), QString());
    // Bad texts give an empty path (which resolves to nothing), never a failure.
    for (const char *bad : {"a", "1.x", "1..2", ".", "1.", "99999999999", "1.2.3a"}) {
        // Starts as true so that the check below proves the parser reports the failure. The list
        // includes a number too large for a 32-bit position.
        bool ok = true;
        EXPECT_TRUE(ParseNodePath(QString::fromLatin1(bad), &ok).isEmpty()) << bad;
        EXPECT_FALSE(ok) << bad;
    }
    bool ok = false;
    // Parsing judges only whether each part is a number, not whether the position can exist: 0
    // becomes -1 and -3 becomes -4, and ok is true. Such positions are turned away later, when the
    // path is resolved.
    EXPECT_EQ(ParseNodePath(QStringLiteral("0.-3"), &ok), (TXMLIndex{-1, -4}));
    EXPECT_TRUE(ok);
}

TEST_F(ChapterModel, ResolvePathFindsOrAnswersNone)
{
    TMkChapters tree;
    TEditionEntry *e = addEdition(tree);
    TChapterAtom *a0 = addAtom(e, 0);
    TChapterAtom *a1 = addAtom(e, 10 * S);
    addAtom(e, 20 * S);
    TChapterAtom *n0 = addChild(a1, 11 * S);

    EXPECT_EQ(tree.GetItemAtPath({0}), e);
    EXPECT_EQ(tree.GetItemAtPath({0, 0}), a0);
    EXPECT_EQ(tree.GetItemAtPath({0, 1, 0}), n0);
    // With the last argument true the answer is the owner of the addressed node: the edition for a
    // top-level chapter, the chapter above for a nested one, and nothing for an edition. With the
    // middle argument true the edition is returned instead, even for a nested path.
    EXPECT_EQ(tree.ResolvePath({0, 1}, false, true), e);
    EXPECT_EQ(tree.ResolvePath({0, 1, 0}, false, true), a1);
    EXPECT_EQ(tree.ResolvePath({0}, false, true), nullptr);
    EXPECT_EQ(tree.ResolvePath({0, 1, 0}, true, true), e);
    EXPECT_EQ(tree.GetEditionOfPath({0, 2}), e);
    EXPECT_EQ(tree.PathOf(n0), (TXMLIndex{0, 1, 0}));

    // Covers an empty path, negative positions, positions one past the end, a step below a chapter
    // without children, and the extremes of the integer type, where careless arithmetic on the
    // index would overflow.
    const TXMLIndex bad[] = {{}, {0, 5}, {1}, {-1}, {0, -1}, {0, 1, 1}, {0, 1, 0, 0},
                             {0, 1, -7}, {INT32_MAX}, {INT32_MIN, 0}};
    for (const TXMLIndex &p : bad)
        EXPECT_EQ(tree.GetItemAtPath(p), nullptr) << NodePathToText(p).toStdString();
    // The bad position need not be the last one: asking for the owner or the edition still fails
    // when the part of the path that leads there does not exist.
    EXPECT_EQ(tree.ResolvePath({0, 1, -1, 0}, false, true), nullptr);
    EXPECT_EQ(tree.ResolvePath({-3, 0}, false, true), nullptr);
    EXPECT_EQ(tree.ResolvePath({-3, 0}, true, false), nullptr);
    EXPECT_EQ(tree.GetEdition(-1), nullptr);
    EXPECT_EQ(tree.GetEdition(1), nullptr);
    // An unreadable text gives an empty path, which resolves to nothing, so the two calls can be
    // chained without a check in between.
    EXPECT_EQ(tree.GetItemAtPath(ParseNodePath(QStringLiteral("1.x"))), nullptr);
    EXPECT_TRUE(tree.IsOrderedAt({0, 1}) == false);
    EXPECT_FALSE(tree.IsOrderedAt({3}));
}

TEST_F(ChapterModel, NumberingFollowsTheModes)
{
    TMkChapters tree;
    TEditionEntry *e1 = addEdition(tree);
    TEditionEntry *e2 = addEdition(tree);
    TChapterAtom *a = addAtom(e2, 0);
    TChapterAtom *b = addAtom(e2, 5 * S);
    TChapterAtom *c = addChild(b, 6 * S);
    // Needed because addChild leaves the numbers alone. The chapters sit in the second edition, so
    // theirs begin with 2, and the nested one reads 2.2.1.
    tree.UpdateNumbering();
    EXPECT_EQ(e1->NumberText, QStringLiteral("1"));
    EXPECT_EQ(a->NumberText, QStringLiteral("2.1"));
    EXPECT_EQ(c->NumberText, QStringLiteral("2.2.1"));

    tree.SetLoading(true, false);
    EXPECT_TRUE(tree.Loading);
    EXPECT_FALSE(tree.NumberingActive);
    // Swapping the editions makes every number in the second one out of date, which shows whether
    // UpdateNumbering really does nothing in this mode.
    tree.Editions.Move(1, 0);
    tree.UpdateNumbering();
    EXPECT_EQ(a->NumberText, QStringLiteral("2.1")); // not maintained in bulk mode
    // Switching numbering back on renews the numbers by itself, with no separate call: 2.1 becomes
    // 1.1 and 2.2.1 becomes 1.2.1.
    tree.SetLoading(false, true);
    EXPECT_FALSE(tree.Loading);
    EXPECT_TRUE(tree.NumberingActive);
    EXPECT_EQ(a->NumberText, QStringLiteral("1.1"));
    EXPECT_EQ(c->NumberText, QStringLiteral("1.2.1"));
}

// ---------------------------------------------------------------------------------------------
// Names, displays, tracks, processes

TEST_F(ChapterModel, ChapterNameFormats)
{
    // For "1.2.3", ntNumbered takes the last position and pads it to the digits asked for, giving
    // 03; ntNestedNum drops the edition's position, giving 2.3; ntIndexed uses the whole text.
    // Only the first of these pads. A number with a single position has nothing to drop, so "12"
    // stays whole, and an empty name leaves the number alone without a separator.
    const struct {
        const char *name, *number;
        TNumberingType type;
        int digits;
        bool nameFirst;
        const char *expect;
    } cases[] = {
        {"Chapter", "1.2.3", ntNumbered, 2, true, "Chapter 03"},
        {"Chapter", "1.2.3", ntNumbered, 2, false, "03. Chapter"},
        {"Chapter", "1.2.3", ntNestedNum, 2, true, "Chapter 2.3"},
        {"Chapter", "1.2.3", ntIndexed, 2, true, "Chapter 1.2.3"},
        {"", "1.7", ntNumbered, 3, true, "007"},
        {"", "", ntNone, 3, true, ""},
        {"Intro", "1.7", ntNone, 3, false, "Intro"},
        {"X", "12", ntNumbered, 1, true, "X 12"},
        {"X", "12", ntNestedNum, 1, true, "X 12"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatChapterName(QString::fromLatin1(c.name), QString::fromLatin1(c.number),
                                    c.type, c.digits, c.nameFirst),
                  QString::fromLatin1(c.expect))
            << c.name << " " << c.number;
}

TEST_F(ChapterModel, DisplaysKeepTheNameCurrent)
{
    TMkChapters tree;
    TEditionEntry *e = addEdition(tree);
    TChapterAtom *a = addAtom(e, 0);
    // Position -1 appends. The atom's Name follows whichever display is first, so each insert,
    // move or delete below is judged by whether the first place changed.
    a->AddDisplay(-1, QStringLiteral("One"), QStringLiteral("en"), ntNone, false, 0);
    EXPECT_EQ(a->Name, QStringLiteral("One"));
    // A position past the end also appends, so the first display and with it the Name stay as they
    // were.
    a->AddDisplay(5, QStringLiteral("Two"), QStringLiteral("de"), ntNone, false, 0);
    EXPECT_EQ(a->Name, QStringLiteral("One"));
    // The order is now Zero, One, Two. The number comes from the atom's own place, 1.1, whose last
    // position padded to two digits gives 01. An empty language adds no entry to the list.
    a->AddDisplay(0, QStringLiteral("Zero"), QString(), ntNumbered, true, 2);
    EXPECT_EQ(a->Name, QStringLiteral("Zero 01"));
    EXPECT_TRUE(a->GetDisplay(0)->LanguagesIETF.isEmpty());
    // The order becomes Two, Zero, One. The following move from -1 and the delete at 3 are out of
    // range and change nothing.
    a->MoveDisplay(2, 0);
    EXPECT_EQ(a->Name, QStringLiteral("Two"));
    a->MoveDisplay(-1, 0);
    EXPECT_EQ(a->Name, QStringLiteral("Two"));
    EXPECT_FALSE(a->DeleteDisplay(3));
    EXPECT_TRUE(a->DeleteDisplay(0));
    EXPECT_EQ(a->Name, QStringLiteral("Zero 01"));
    EXPECT_TRUE(a->DeleteDisplay(0));
    EXPECT_TRUE(a->DeleteDisplay(0));
    // With the last display gone the Name is emptied too, rather than keeping the old text.
    EXPECT_EQ(a->Name, QString());

    TChapterAtom *b = addAtom(e, 10 * S);
    b->AddDisplay(-1, QStringLiteral("Kept"), QString(), ntNone, false, 0);
    TChapterAtom *src = addAtom(e, 20 * S);
    src->AddDisplay(-1, QStringLiteral("Eins"), QStringLiteral("de"), ntNone, false, 0);
    src->GetDisplay(0)->AddLanguage(QStringLiteral("ger"));
    src->AddDisplay(-1, QStringLiteral("One"), QStringLiteral("en"), ntNone, false, 0);
    // Copies go in front of what the target already has, in their own order, giving Eins, One,
    // Kept. The target's Name therefore changes to the first copied one.
    src->CopyDisplaysTo(b);
    ASSERT_EQ(b->Displays.Count(), 3);
    EXPECT_EQ(b->Name, QStringLiteral("Eins"));
    EXPECT_EQ(b->GetDisplay(1)->ChapterString, QStringLiteral("One"));
    EXPECT_EQ(b->GetDisplay(2)->ChapterString, QStringLiteral("Kept"));
    // Only the IETF languages travel with a copy; the "ger" added to the other list of the source
    // is left behind.
    EXPECT_TRUE(b->GetDisplay(0)->Languages.isEmpty());
    src->CopyDisplaysTo(nullptr);
    // Onto itself: a copy of the displays as they were (once looped without end).
    src->CopyDisplaysTo(src);
    // The two displays become four, because just those present at the start are copied, even
    // though the list grows meanwhile.
    ASSERT_EQ(src->Displays.Count(), 4);
    QStringList names;
    for (const TChapterDisplay *display : src->Displays)
        names << display->ChapterString + QLatin1Char('/') + display->LanguagesIETF.join(QLatin1Char(','));
    EXPECT_EQ(names, QStringList({"Eins/de", "One/en", "Eins/de", "One/en"}));
    EXPECT_EQ(src->Name, QStringLiteral("Eins"));

    TChapterDisplay d;
    // Languages are compared without regard to case, both when adding and when removing, and an
    // empty one is ignored, so a single entry remains.
    d.AddLanguageIETF(QStringLiteral("en"));
    d.AddLanguageIETF(QStringLiteral("EN"));
    d.AddLanguageIETF(QString());
    EXPECT_EQ(d.LanguagesIETF, QStringList{QStringLiteral("en")});
    d.RemoveLanguageIETF(QStringLiteral("En"));
    EXPECT_TRUE(d.LanguagesIETF.isEmpty());

    TChapterAtom *c = addAtom(e, 30 * S);
    // The last argument picks the entry from each language's list. Index 1 gives B for de, while
    // en has just one entry and so adds no display.
    c->AddDisplaysByLanguage({{QStringLiteral("de"), {QStringLiteral("A"), QStringLiteral("B")}},
                              {QStringLiteral("en"), {QStringLiteral("X")}}},
                             1);
    ASSERT_EQ(c->Displays.Count(), 1);
    EXPECT_EQ(c->GetDisplay(0)->ChapterString, QStringLiteral("B"));
    EXPECT_EQ(c->GetDisplay(0)->LanguagesIETF, QStringList{QStringLiteral("de")});
}

TEST_F(ChapterModel, ProcessesAndCommandsAreValidated)
{
    TChapterAtom a;
    // A codec that is not accepted falls back to "0", and private data that is not hex is dropped
    // instead of failing the call.
    TChapterProcess *p = a.AddProcess(QStringLiteral("5"), QStringLiteral("zz"));
    EXPECT_EQ(p->CodecID, QStringLiteral("0"));
    EXPECT_EQ(p->PrivateData, QString());
    TChapterProcess *q = a.AddProcess(QStringLiteral("1"), QStringLiteral("0A 1B"));
    EXPECT_EQ(q->CodecID, QStringLiteral("1"));
    // Accepted data is stored as it was typed, with its space and upper case; it is checked but
    // not normalised.
    EXPECT_EQ(q->PrivateData, QStringLiteral("0A 1B"));
    EXPECT_EQ(a.AddProcess(QStringLiteral("0"), QStringLiteral("0A,1B"))->PrivateData, QString());

    // A time that is not accepted falls back to "2", unlike the codec, whose fallback is "0".
    TChapterProcessCommand *c = p->AddCommand(QStringLiteral("3"), QString());
    EXPECT_EQ(c->Time, QStringLiteral("2"));
    EXPECT_EQ(c->Data, QString());
    // Three hex digits do not make whole bytes, so the data is dropped while the command itself is
    // still added.
    EXPECT_EQ(p->AddCommand(QStringLiteral("1"), QStringLiteral("ABC"))->Data, QString());
    EXPECT_EQ(p->AddCommand(QStringLiteral("0"), QStringLiteral("0xab0xcd"))->Time,
              QStringLiteral("0"));
    // Three commands exist by now, since those with dropped data count as well. One goes, the
    // second delete finds nothing, and two remain.
    EXPECT_TRUE(p->DeleteCommand(1));
    EXPECT_FALSE(p->DeleteCommand(5));
    EXPECT_EQ(p->Commands.Count(), 2);

    EXPECT_EQ(a.AddTrack(QStringLiteral("77"))->TrackUID, QStringLiteral("77"));
    EXPECT_TRUE(a.DeleteTrack(0));
    EXPECT_FALSE(a.DeleteTrack(0));

    // The result is the command's text as lower-case hex, one pair for each character: the digits
    // of "123" show up as 31, 32 and 33.
    EXPECT_EQ(MakeGotoAndPlayCommand(QStringLiteral("123")),
              QStringLiteral("476f746f416e64506c617928313233293b"));
}

TEST_F(ChapterModel, MoveProcessItems)
{
    TChapterAtom a;
    TChapterProcess *p0 = a.AddProcess(QStringLiteral("0"), QString());
    TChapterProcess *p1 = a.AddProcess(QStringLiteral("1"), QString());
    TChapterProcessCommand *c0 = p0->AddCommand(QStringLiteral("0"), QString());
    TChapterProcessCommand *c1 = p0->AddCommand(QStringLiteral("1"), QString());
    // A path of one position moves a whole process; two positions name a process and then a
    // command in it.
    a.MoveProcessItem({1}, {0});
    EXPECT_EQ(a.GetProcess(0), p1);
    a.MoveProcessItem({1, 1}, {1, 0}); // within process p0 (now index 1)
    EXPECT_EQ(p0->GetCommand(0), c1);
    // Indexes are read after the earlier moves, so p1 is now process 0. Comparing pointers shows
    // that the command object itself changes owner and is not replaced by a copy.
    a.MoveProcessItem({1, 0}, {0, 0}); // into the other process, not freed
    EXPECT_EQ(p1->GetCommand(0), c1);
    EXPECT_EQ(p0->Commands.Count(), 1);
    EXPECT_EQ(p0->GetCommand(0), c0);
    // Nothing for empty paths, mixed lengths or positions outside the lists.
    a.MoveProcessItem({}, {});
    a.MoveProcessItem({0}, {0, 0});
    // The target position 9 lies beyond p1's single command. Unlike AddDisplay, which appends in
    // such a case, a move with a target outside the list is dropped.
    a.MoveProcessItem({1, 0}, {0, 9});
    a.MoveProcessItem({1, 4}, {0, 0});
    a.MoveProcessItem({7}, {0});
    EXPECT_EQ(p0->Commands.Count(), 1);
    EXPECT_EQ(p1->Commands.Count(), 1);
}

// ---------------------------------------------------------------------------------------------
// Times of atoms and editions

TEST_F(ChapterModel, AtomAndEditionTimes)
{
    TChapterAtom a;
    EXPECT_EQ(a.StartText, QStringLiteral("00:00:00.000000000"));
    // What SetEnd(0) does depends on the state: an atom without an end stays without one, but once
    // an end exists, as after the next call, 0 is stored as a real time with its own text. Only
    // EndText tells the two apart, since End is 0 in both.
    a.SetEnd(0);
    EXPECT_EQ(a.EndText, QString());
    a.SetEnd(5 * S);
    EXPECT_EQ(a.EndText, QStringLiteral("00:00:05.000000000"));
    a.SetEnd(0);
    EXPECT_EQ(a.EndText, QStringLiteral("00:00:00.000000000"));
    // An empty text is the way to remove an end that is there.
    a.SetEndText(QString());
    EXPECT_EQ(a.End, 0);
    a.SetStartText(QStringLiteral("00:01:00.500000000"));
    EXPECT_EQ(a.Start, 60 * S + S / 2);
    // The second argument selects the end when true and the start when false. Negative times are
    // clamped to 0, and the text returned belongs to the clamped value.
    EXPECT_EQ(a.SetTimeAsText(-5, false), QStringLiteral("00:00:00.000000000"));
    EXPECT_EQ(a.Start, 0);
    EXPECT_EQ(a.SetTimeAsText(3 * S, true), QStringLiteral("00:00:03.000000000"));

    TEditionEntry e;
    e.SetDuration(90 * S);
    EXPECT_EQ(e.DurationText, QStringLiteral("00:01:30.000000000"));
    // A duration has no such distinction: 0 means there is none and empties the text, and a
    // negative value is treated the same way.
    e.SetDuration(0);
    EXPECT_EQ(e.DurationText, QString());
    e.SetDurationText(QStringLiteral("00:00:02.000000000"));
    EXPECT_EQ(e.Duration, 2 * S);
    EXPECT_EQ(e.SetDurationAsText(-4), QString());
    EXPECT_EQ(e.Duration, 0);
}

TEST_F(ChapterModel, AppendAtomDefaultsAndRemoveOrdering)
{
    TMkChapters tree;
    TEditionEntry *e = addEdition(tree, true);
    TChapterAtom *a = e->AppendAtom();
    EXPECT_TRUE(IsValidUIDText(a->ChapterUID));
    // A new atom takes the ordered flag from its edition and is numbered at once, without a call
    // to UpdateNumbering.
    EXPECT_TRUE(a->EditionOrdered);
    EXPECT_TRUE(a->FlagEnabled);
    EXPECT_FALSE(a->FlagHidden);
    EXPECT_EQ(a->NumberText, QStringLiteral("1.1"));
    EXPECT_EQ(e->AppendAtom()->NumberText, QStringLiteral("1.2"));
    a->SetEnd(4 * S);
    addChild(a, S, 2 * S);
    // Besides clearing the flag this removes the ends of the chapters, nested ones included, so
    // they read as absent and not as 0.
    e->RemoveOrdering();
    EXPECT_FALSE(e->FlagOrdered);
    EXPECT_EQ(a->EndText, QString());
    EXPECT_EQ(a->Atoms.At(0)->End, 0);
    EXPECT_EQ(a->Atoms.At(0)->EndText, QString());
}

// ---------------------------------------------------------------------------------------------
// Shared state

TEST_F(ChapterModel, TreeLifetimeClearsSharedState)
{
    // Held by pointer so that the test can choose the moment the tree is destroyed while the
    // source and the buffer live on.
    auto tree = std::make_unique<TMkChapters>();
    addAtom(addEdition(*tree), 0);
    TDisplaySource source;
    source.Remember(tree.get());
    EXPECT_EQ(source.Tree(), tree.get());
    clipboard.Fill(tree.get(), {0, 0}, true);
    EXPECT_FALSE(clipboard.IsEmpty());
    EXPECT_TRUE(clipboard.Cut());

    TMkChapters other;
    EXPECT_EQ(source.Tree(), nullptr); // any new tree forgets it
    // Remembered again because constructing the second tree has just cleared it; the following
    // checks need a known tree to start from.
    source.Remember(tree.get());
    // A reader's working tree does not, and clearing the tree does not either.
    QString errorText;
    EXPECT_TRUE(LoadChaptersXmlText(other, QStringLiteral("<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom></EditionEntry></Chapters>"), errorText));
    tree->Clear();
    EXPECT_EQ(source.Tree(), tree.get());
    // The buffer is filled again after Clear, since clearing empties a buffer that points into the
    // tree. Without this, the checks after the reset would pass without the tree's destruction
    // doing anything.
    addAtom(addEdition(*tree), 0);
    clipboard.Fill(tree.get(), {0, 0}, true);
    tree.reset();
    EXPECT_EQ(source.Tree(), nullptr);
    EXPECT_TRUE(clipboard.IsEmpty());
    EXPECT_FALSE(clipboard.Cut());
    EXPECT_TRUE(clipboard.Path().isEmpty());

    // The loaded text gave this tree one edition with one chapter, so {0, 3} names nothing and the
    // buffer stays empty.
    clipboard.Fill(&other, {0, 3}, false);
    EXPECT_TRUE(clipboard.IsEmpty());
}

TEST_F(ChapterModel, EachBufferIsItsOwnAndOutlivesOrPrecedesItsTree)
{
    auto tree = std::make_unique<TMkChapters>();
    TEditionEntry *e = addEdition(*tree);
    addAtom(e, 0);
    TChapterAtom *b = addAtom(e, 10 * S);
    // Two editors' buffers on one tree: a cut pasted through one leaves the other alone.
    TChapterClipboard other;
    clipboard.Fill(tree.get(), {0, 0}, true);
    other.Fill(tree.get(), {0, 1}, false);
    // A pasted cut is used up and empties its own buffer. The other buffer still leads to the same
    // atom, although the paste may have changed that atom's position.
    EXPECT_EQ(tree->PasteItem({0, 1}, false, clipboard), psPasted);
    EXPECT_TRUE(clipboard.IsEmpty());
    ASSERT_FALSE(other.IsEmpty());
    EXPECT_EQ(other.Item(), b);
    {
        // A buffer gone before its tree leaves nothing behind in the tree.
        TChapterClipboard brief;
        // The buffer dies at the end of this block while the tree lives on, so the tree must drop
        // its link to it before the reset below.
        brief.Fill(tree.get(), {0, 0}, false);
    }
    tree.reset();
    EXPECT_TRUE(other.IsEmpty());
    EXPECT_EQ(other.Source(), nullptr);
    EXPECT_EQ(other.Item(), nullptr);
}

TEST_F(ChapterModel, BufferFindsItsItemOnlyWhileItExists)
{
    TMkChapters tree;
    TEditionEntry *e = addEdition(tree);
    addAtom(e, 0);
    TChapterAtom *b = addAtom(e, 10 * S);
    clipboard.Fill(&tree, {0, 1}, false);
    TXMLIndex path;
    // Besides returning the item, the call writes its present path to the argument, which may
    // differ from the path given to Fill.
    EXPECT_EQ(clipboard.Item(&path), b);
    EXPECT_EQ(path, (TXMLIndex{0, 1}));

    // Moved: found at its new place.
    e->Atoms.Move(1, 0);
    EXPECT_EQ(clipboard.Item(&path), b);
    EXPECT_EQ(path, (TXMLIndex{0, 0}));

    // Freed, and another atom now sits at the old path: not found, buffer emptied.
    e->Atoms.Delete(0);
    addAtom(e, 20 * S);
    EXPECT_EQ(clipboard.Item(), nullptr);
    EXPECT_TRUE(clipboard.IsEmpty());

    // A cleared (reloaded) tree empties a buffer pointing into it.
    clipboard.Fill(&tree, {0, 0}, false);
    tree.Clear();
    EXPECT_TRUE(clipboard.IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// Operations over an action range

class RangeOps : public ChapterModel
{
protected:
    // Edition 0: four top-level chapters at 0, 100, 200, 300 s; the first and the second have
    // a nested chapter at +10 s.
    void SetUp() override
    {
        // The base set-up runs first, before the tree is filled.
        ChapterModel::SetUp();
        e = addEdition(tree);
        // Naming the top-level chapters gives each one a display with the language en, which the
        // language tests rely on. The nested chapters get none.
        for (int i = 0; i < 4; ++i)
            top[i] = addAtom(e, i * 100 * S, 0, QStringLiteral("C%1").arg(i));
        nested0 = addChild(top[0], 10 * S);
        nested1 = addChild(top[1], 110 * S);
        tree.UpdateNumbering();
    }
    TMkChapters tree;
    // This and the pointers below refer to elements owned by the tree above and are not to be
    // deleted here.
    TEditionEntry *e = nullptr;
    TChapterAtom *top[4] = {};
    TChapterAtom *nested0 = nullptr;
    TChapterAtom *nested1 = nullptr;
};

TEST_F(RangeOps, SelectedAndNoneRangesChangeNothing)
{
    const QStringList langs{QStringLiteral("de")};
    // The path is valid and each tool gets values that would visibly change the chapter, so it is
    // the range alone that keeps the tree as it was.
    for (TActionRange r : {arSelected, arNone, arTags, arTag}) {
        tree.MoveTimes({0, 0}, 5 * S, r, 10);
        tree.ScaleTimes({0, 0}, r, 10, 0, 2.0L);
        tree.CutTimes({0, 0}, 0, 50 * S, r, 10);
        tree.SetDisplayLanguages({0, 0}, &langs, r, 10);
    }
    EXPECT_EQ(startsOf(e->Atoms), (QList<qint64>{0, 100 * S, 200 * S, 300 * S}));
    EXPECT_EQ(nested0->Start, 10 * S);
    EXPECT_EQ(top[0]->GetDisplay(0)->LanguagesIETF, QStringList{QStringLiteral("en")});
}

// Every time tool takes an end that is there with its start, in ordered and unordered editions
// alike: no chapter of the range ends before it starts afterwards. An end the chapter lacks stays
// absent.
TEST_F(RangeOps, TimeToolsTakeAnEndWithItsStartInEveryEdition)
{
    // Marks a missing end in the table; 0 cannot serve because it is also a time an end may really
    // have.
    constexpr qint64 none = -1;
    using Tool = std::function<void(TMkChapters &)>;
    // The amounts are captured by value because the tools are stored in the table and run long
    // after these makers have returned.
    const auto move = [](qint64 d) { return Tool([d](TMkChapters &t) { t.MoveTimes({0}, d, arEdition, 0); }); };
    const auto cut = [](qint64 from, qint64 to) {
        return Tool([from, to](TMkChapters &t) { t.CutTimes({0}, from, to, arEdition, 0); });
    };
    const Tool twice = [](TMkChapters &t) { t.ScaleTimes({0}, arEdition, 0, 0, 2.0L); };
    struct Case { const char *what; Tool tool; qint64 start, end, newStart, newEnd; };
    // Worked cases: an end at 2 s moved by 3 s would be 5 s, below the new start of 13 s, and is
    // raised to it. Cutting 10.5 to 20 s leaves the start at 10 s and pulls the end from 11 back
    // to 10.5 s. Cutting 9 to 10.5 s drops the start to 9 s and shifts the end by 1.5 s to 9.5 s.
    const Case cases[] = {
        {"+2 s, one second long", move(2 * S), 10 * S, 11 * S, 12 * S, 13 * S},
        {"+1 s, one second long", move(1 * S), 10 * S, 11 * S, 11 * S, 12 * S},
        {"-10 s, start clamped", move(-10 * S), 5 * S, 8 * S, 0, 0},
        {"-10 s", move(-10 * S), 20 * S, 40 * S, 10 * S, 30 * S},
        {"no end stays none", move(2 * S), 5 * S, none, 7 * S, none},
        {"an end of 0 that is there", move(2 * S), 0, 0, 2 * S, 2 * S},
        {"end before start as read: raised", move(3 * S), 10 * S, 2 * S, 13 * S, 13 * S},
        {"cut before", cut(0, 5 * S), 10 * S, 11 * S, 5 * S, 6 * S},
        {"cut from inside to after", cut(10500 * MS, 20 * S), 10 * S, 11 * S, 10 * S, 10500 * MS},
        {"cut round the start", cut(9 * S, 10500 * MS), 10 * S, 11 * S, 9 * S, 9500 * MS},
        {"cut no end", cut(0, 5 * S), 10 * S, none, 5 * S, none},
        {"scaled", twice, 10 * S, 11 * S, 20 * S, 22 * S},
    };
    for (const bool ordered : {false, true})
        for (const Case &c : cases) {
            // Each case gets its own tree rather than the fixture's, so that the results of one do
            // not feed into the next.
            TMkChapters t;
            TChapterAtom *a = addAtom(addEdition(t, ordered), c.start);
            // Set through the text, since SetEnd(0) would leave the end absent in the case that
            // needs one at 0.
            if (c.end != none)
                a->SetEndText(NsToTimeText(c.end, tfHHMMSSNS));
            c.tool(t);
            const std::string where = std::string(c.what) + (ordered ? " (ordered)" : " (unordered)");
            EXPECT_EQ(a->Start, c.newStart) << where;
            if (c.newEnd == none) {
                EXPECT_TRUE(a->EndText.isEmpty()) << where << ": " << a->EndText.toStdString();
            } else {
                // Number and text are separate fields, so a tool that changes one and forgets the
                // other is caught.
                EXPECT_EQ(a->End, c.newEnd) << where;
                EXPECT_EQ(a->EndText, NsToTimeText(c.newEnd, tfHHMMSSNS)) << where;
            }
        }
}

TEST_F(RangeOps, FromChapterTakesLaterSiblingsWithNested)
{
    // Starts at the second chapter: it and the later siblings move along with what is nested in
    // them, while the first chapter and its child stay.
    tree.MoveTimes({0, 1}, 1 * S, arEditionFromChapter, 0);
    EXPECT_EQ(startsOf(e->Atoms), (QList<qint64>{0, 101 * S, 201 * S, 301 * S}));
    EXPECT_EQ(nested0->Start, 10 * S);
    EXPECT_EQ(nested1->Start, 111 * S);

    // From a nested chapter only its own list is walked.
    tree.MoveTimes({0, 1, 0}, 1 * S, arEditionFromChapter, 0);
    // The shifts add up over the test: the nested chapter goes from 110 to 111 and now to 112 s,
    // while the sibling after its parent keeps the 201 s of the first move.
    EXPECT_EQ(nested1->Start, 112 * S);
    EXPECT_EQ(top[2]->Start, 201 * S);

    // A one-position path means the whole edition.
    tree.MoveTimes({0}, 1 * S, arEditionFromChapter, 0);
    EXPECT_EQ(top[0]->Start, 1 * S);
    EXPECT_EQ(nested0->Start, 11 * S);
}

TEST_F(RangeOps, CountedRangeCountsNestedChapters)
{
    // Times are in seconds. Chapters are counted in depth-first order: first, its child, second,
    // its child, third, fourth. From {0, 0} a count of 2 thus takes the first chapter and its
    // child, and 3 adds the second chapter. A count beyond the end just stops there, and 0 takes
    // nothing.
    struct Case { TXMLIndex path; int count; QList<qint64> top; qint64 n0, n1; };
    const Case cases[] = {
        {{0, 0}, 2, {1, 100, 200, 300}, 11, 110},
        {{0, 0}, 3, {1, 101, 200, 300}, 11, 110},
        {{0, 0}, 0, {0, 100, 200, 300}, 10, 110},
        {{0, 1}, 3, {0, 101, 201, 300}, 10, 111},
        {{0, 3}, 9, {0, 100, 200, 301}, 10, 110},
        {{0}, 1, {1, 100, 200, 300}, 10, 110}, // an edition counts from its first chapter
        {{0, 9}, 5, {0, 100, 200, 300}, 10, 110}, // nothing there
    };
    for (const Case &c : cases) {
        // Built anew for each case, because the moves would otherwise accumulate.
        TMkChapters t;
        TEditionEntry *ed = addEdition(t);
        TChapterAtom *tops[4];
        for (int i = 0; i < 4; ++i)
            tops[i] = addAtom(ed, i * 100 * S);
        TChapterAtom *n0 = addChild(tops[0], 10 * S);
        TChapterAtom *n1 = addChild(tops[1], 110 * S);
        t.MoveTimes(c.path, 1 * S, arCounted, c.count);
        QList<qint64> expect;
        for (qint64 v : c.top)
            expect.append(v * S);
        EXPECT_EQ(startsOf(ed->Atoms), expect) << NodePathToText(c.path).toStdString() << " " << c.count;
        EXPECT_EQ(n0->Start, c.n0 * S);
        EXPECT_EQ(n1->Start, c.n1 * S);
    }
}

TEST_F(RangeOps, ScalingIsRelativeToUnscaledTimes)
{
    top[1]->SetEnd(150 * S);
    const long double f = 25.0L / 23.976L;
    // Each atom keeps the factor it was last scaled by in TimeFactor, which is how a later call
    // can get back to the unscaled time. The factor here is about 1.0427 and gives times that are
    // not whole, so coming back may be off by a few nanoseconds.
    tree.ScaleTimes({0}, arEdition, 0, 0, f);
    EXPECT_NE(top[1]->Start, 100 * S);
    EXPECT_DOUBLE_EQ(double(top[1]->TimeFactor), double(f));
    // A factor of 1 therefore undoes the scaling instead of doing nothing.
    tree.ScaleTimes({0}, arEdition, 0, 0, 1.0L);
    EXPECT_NEAR(double(top[1]->Start), double(100 * S), 2.0);
    EXPECT_NEAR(double(top[1]->End), double(150 * S), 2.0);
    EXPECT_EQ(top[0]->Start, 0); // zero stays zero

    // a then b gives unscaled × b, not a × b.
    tree.ScaleTimes({0}, arEdition, 0, 0, 3.0L);
    // For the chapter at 200 s the first call gives 600 s and this one 400 s, not 1200 s, because
    // the 3 is divided out before the 2 is applied.
    tree.ScaleTimes({0}, arEdition, 0, 0, 2.0L);
    EXPECT_NEAR(double(top[2]->Start), double(400 * S), 4.0);
    EXPECT_NEAR(double(nested1->Start), double(220 * S), 4.0);
}

TEST_F(RangeOps, ScalingRejectsExtremeFactorsAndKeepsOffset)
{
    // Zero, a huge and a tiny factor are all ignored, leaving the times and the stored factor
    // alone. A stored 0 could not be divided out by the next call.
    tree.ScaleTimes({0}, arEdition, 0, 0, 0.0L);
    tree.ScaleTimes({0}, arEdition, 0, 0, 20000.0L);
    tree.ScaleTimes({0}, arEdition, 0, 0, 1e-10L);
    EXPECT_EQ(startsOf(e->Atoms), (QList<qint64>{0, 100 * S, 200 * S, 300 * S}));
    EXPECT_EQ(top[1]->TimeFactor, 1.0L);

    TMkChapters t;
    TEditionEntry *ed = addEdition(t);
    TChapterAtom *early = addAtom(ed, 30 * S);
    TChapterAtom *late = addAtom(ed, 90 * S, 80 * S); // end before start
    TChapterAtom *on = addAtom(ed, 60 * S, 60 * S);  // sits on the offset
    // The distance from the offset is what gets scaled: 90 s lies 30 s after it and moves to 60 +
    // 2 × 30 = 120 s. Its end at 80 s would come to 60 + 2 × 20 = 100 s, before the new start, and
    // is raised to 120 s.
    t.ScaleTimes({0}, arEdition, 0, 60 * S, 2.0L);
    EXPECT_EQ(early->Start, 60 * S);
    // The offset is the fixed point: what sits on it stays.
    EXPECT_EQ(on->Start, 60 * S);
    EXPECT_EQ(on->End, 60 * S);
    EXPECT_EQ(late->Start, 120 * S);
    EXPECT_EQ(late->End, 120 * S); // raised to the new start
    EXPECT_EQ(late->StartText, QStringLiteral("00:02:00.000000000"));
}

TEST_F(RangeOps, CutTimesRemovesTheSpan)
{
    TMkChapters t;
    TEditionEntry *ed = addEdition(t);
    addAtom(ed, 30 * S, 65 * S);
    addAtom(ed, 70 * S, 100 * S);
    addAtom(ed, 120 * S);
    // Thirty seconds go. Times inside the span fall to its start, so the end at 65 and the start
    // at 70 both become 60 s; later ones move back by 30, as 100 to 70 and 120 to 90 s. The
    // missing end of the third chapter stays missing, which endsOf gives as 0.
    t.CutTimes({0}, 60 * S, 90 * S, arEdition, 0);
    EXPECT_EQ(startsOf(ed->Atoms), (QList<qint64>{30 * S, 60 * S, 90 * S}));
    EXPECT_EQ(endsOf(ed->Atoms), (QList<qint64>{60 * S, 70 * S, 0}));
    t.CutTimes({0}, 90 * S, 90 * S, arEdition, 0); // empty span: nothing
    EXPECT_EQ(ed->Atoms.At(2)->Start, 90 * S);
}

TEST_F(RangeOps, DisplayLanguagesAreReplaced)
{
    // A second display in another language shows that the whole list is replaced on each display
    // of a chapter, not just on the first.
    top[2]->AddDisplay(-1, QStringLiteral("second"), QStringLiteral("fr"), ntNone, false, 0);
    const QStringList langs{QStringLiteral("de"), QStringLiteral("en")};
    // The range begins at the third chapter, so the second one keeps en.
    tree.SetDisplayLanguages({0, 2}, &langs, arEditionFromChapter, 0);
    EXPECT_EQ(top[2]->GetDisplay(0)->LanguagesIETF, langs);
    EXPECT_EQ(top[2]->GetDisplay(1)->LanguagesIETF, langs);
    EXPECT_EQ(top[3]->GetDisplay(0)->LanguagesIETF, langs);
    EXPECT_EQ(top[1]->GetDisplay(0)->LanguagesIETF, QStringList{QStringLiteral("en")});
    // A null list leaves the languages as they are, even with the widest range; it does not clear
    // them.
    tree.SetDisplayLanguages({0}, nullptr, arAll, 0);
    EXPECT_EQ(top[3]->GetDisplay(0)->LanguagesIETF, langs);
}
