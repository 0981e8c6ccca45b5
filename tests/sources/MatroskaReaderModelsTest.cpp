// Chapters and tags of hand-built files into the models.
#include "MatroskaTestEbml.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTags.h"
#include "sources/MatroskaReader.h"

#include <gtest/gtest.h>

using namespace ebml;

namespace {

// An empty list is allowed and gives a ChapterDisplay without children, which DefaultsAndValues
// uses for its second display.
QByteArray Display(std::initializer_list<QByteArray> children) { return Master("ChapterDisplay", children); }

// Wraps the given Chapters element into a file of its own and reads it into a new model. The error
// pointer decides how a failed read is treated: without it the test fails here, with it the
// parser's text is handed back and the caller has to check it. The model is returned in both
// cases, so a caller can look at what a failed read left behind.
std::unique_ptr<TMkChapters> ReadChapters(const QByteArray &chapters, QString *error = nullptr)
{
    TMatroska_Parser p(File({chapters}), TMkParserTasks{mptChaps});
    // Checked before GetChapters runs, so the constructor alone must have found the element. This
    // is EXPECT and not ASSERT because gtest's ASSERT macros return without a value and can't be
    // used in a function that returns one.
    EXPECT_TRUE(p.ChaptersFound);
    std::unique_ptr<TMkChapters> out;
    const bool ok = p.GetChapters(out, false);
    // Written on success too, so a text left from an earlier call with the same variable can't
    // satisfy a later check.
    if (error)
        *error = ok ? QString() : p.ErrorText;
    else
        EXPECT_TRUE(ok) << p.ErrorText.toStdString();
    return out;
}

// Works as ReadChapters does, for a Tags element: a null error makes a failed read fail the test,
// otherwise the text goes to the caller and is empty on success.
std::unique_ptr<TMkTags> ReadTags(const QByteArray &tags, QString *error = nullptr)
{
    TMatroska_Parser p(File({tags}), TMkParserTasks{mptTags});
    EXPECT_TRUE(p.TagsFound);
    std::unique_ptr<TMkTags> out;
    const bool ok = p.GetTags(out, false);
    if (error)
        *error = ok ? QString() : p.ErrorText;
    else
        EXPECT_TRUE(ok) << p.ErrorText.toStdString();
    return out;
}

} // namespace

TEST(MatroskaParserChapters, DefaultsAndValues)
{
    // The edition has no EditionUID and the outer atom no ChapterUID, so the checks below expect
    // generated ones. The nested atom carries only a UID and a display, which leaves its flags to
    // the defaults, while the outer atom sets both flags to the opposite values.
    const QByteArray chapters = Master("Chapters", {
        Master("EditionEntry", {
            UInt("EditionFlagDefault", 1, 2), UInt("EditionFlagHidden", 0), UInt("EditionFlagOrdered", 1, 3),
            Master("ChapterAtom", {
                UInt("ChapterTimeStart", 1500000000), UInt("ChapterTimeEnd", 2500000000),
                Str("ChapterStringUID", "abc"), UInt("ChapterFlagHidden", 1, 2), UInt("ChapterFlagEnabled", 0),
                El("ChapterSegmentUID", QByteArray::fromHex("00112233445566778899aabbccddeeff")),
                UInt("ChapterSegmentEditionUID", 77), UInt("ChapterPhysicalEquiv", 70, 2),
                Master("ChapterTrack", {UInt("ChapterTrackNumber", 1), UInt("ChapterTrackNumber", 0xFFFFFFFFFFFFFFFFULL)}),
                Display({Str("ChapString", QByteArray("Erster\0\0", 8)), Str("ChapLanguage", "ger"), Str("ChapCountry", "at")}),
                Display({}),
                Display({Str("ChapString", "Second"), Str("ChapLanguageIETF", "es-419"), Str("ChapLanguage", "spa")}),
                Master("ChapProcess", {UInt("ChapProcessCodecID", 1, 2), El("ChapProcessPrivate", QByteArray::fromHex("0a0b")),
                                       Master("ChapProcessCommand", {UInt("ChapProcessTime", 1), El("ChapProcessData", QByteArray::fromHex("ff00"))})}),
                Master("ChapterAtom", {UInt("ChapterUID", 5), Display({Str("ChapString", "Nested")})}),
            }),
        }),
    });
    const auto ch = ReadChapters(chapters);
    ASSERT_EQ(ch->Count(), 1);
    const TEditionEntry *ed = ch->GetEdition(0);
    EXPECT_FALSE(ed->EditionUID.isEmpty()); // generated
    EXPECT_NE(ed->EditionUID, "0");
    EXPECT_TRUE(ed->FlagDefault);
    EXPECT_FALSE(ed->FlagHidden);
    EXPECT_TRUE(ed->FlagOrdered);
    ASSERT_EQ(ed->Atoms.Count(), 1);
    const TChapterAtom *a = ed->GetAtom(0);
    // Without one, mkvextract writes none and the XML reader makes one: so does this reader.
    EXPECT_TRUE(IsValidUIDText(a->ChapterUID)) << a->ChapterUID.toStdString();
    // Matroska chapter times are in nanoseconds and reach the model unscaled: 1500000000 is 1.5
    // seconds.
    EXPECT_EQ(a->Start, 1500000000);
    EXPECT_EQ(a->End, 2500000000);
    EXPECT_FALSE(a->EndText.isEmpty());
    EXPECT_EQ(a->ChapterStringUID, "abc");
    EXPECT_TRUE(a->FlagHidden);
    EXPECT_FALSE(a->FlagEnabled);
    // The 16 raw bytes become 32 lower-case hex digits, whereas the edition UID in the next check
    // is an integer and becomes decimal text.
    EXPECT_EQ(a->SegmentUID, "00112233445566778899aabbccddeeff");
    EXPECT_EQ(a->SegmentEditionUID, "77");
    EXPECT_EQ(a->PhysicalEquiv, "70");
    ASSERT_EQ(a->Tracks.Count(), 2);
    // The largest unsigned 64-bit value. Passing it through a signed type on the way to text would
    // give -1.
    EXPECT_EQ(a->Tracks.At(1)->TrackUID, "18446744073709551615");
    // The display without children counts as well, so the indexes below match the order in the
    // file.
    ASSERT_EQ(a->Displays.Count(), 3);
    // The string was stored as eight bytes, six letters and two zero bytes; the explicit length in
    // the test data keeps those zeros. They must be cut here, and the atom's own name comes from
    // its first display.
    EXPECT_EQ(a->Name, "Erster");
    EXPECT_EQ(a->GetDisplay(0)->ChapterString, "Erster");
    // Language and country are joined into one tag: "ger" becomes "de", "at" becomes the region
    // "AT". The legacy list stays empty, as the next check shows.
    EXPECT_EQ(a->GetDisplay(0)->LanguagesIETF, QStringList{"de-AT"});
    EXPECT_TRUE(a->GetDisplay(0)->Languages.isEmpty());
    EXPECT_EQ(a->GetDisplay(1)->ChapterString, ""); // as mkvextract writes it: an empty ChapString
    // With no language element the display takes Matroska's default, English.
    EXPECT_EQ(a->GetDisplay(1)->LanguagesIETF, QStringList{"en"});
    // the IETF tag stands; the legacy code of the same display adds nothing
    EXPECT_EQ(a->GetDisplay(2)->LanguagesIETF, QStringList{"es-419"});
    ASSERT_EQ(a->Processes.Count(), 1);
    EXPECT_EQ(a->GetProcess(0)->CodecID, "1");
    // Lower-cased before comparing, so the check doesn't depend on the case of the hex digits.
    EXPECT_EQ(a->GetProcess(0)->PrivateData.toLower(), "0a0b");
    ASSERT_EQ(a->GetProcess(0)->Commands.Count(), 1);
    EXPECT_EQ(a->GetProcess(0)->GetCommand(0)->Time, "1");
    EXPECT_EQ(a->GetProcess(0)->GetCommand(0)->Data.toLower(), "ff00");
    ASSERT_EQ(a->Atoms.Count(), 1);
    EXPECT_EQ(a->Atoms.At(0)->ChapterUID, "5");
    EXPECT_EQ(a->Atoms.At(0)->Name, "Nested");
    // Absent flags take Matroska's defaults: enabled 1, hidden 0.
    EXPECT_TRUE(a->Atoms.At(0)->FlagEnabled);
    EXPECT_FALSE(a->Atoms.At(0)->FlagHidden);
    EXPECT_FALSE(ch->Loading);
}

TEST(MatroskaParserChapters, EditionDurationsAndAppend)
{
    // A negative end leaves ChapterTimeEnd out altogether, which is not the same as writing a
    // zero; that is why this parameter is signed and start is not.
    auto atom = [](quint64 start, qint64 end) {
        QByteArray c = UInt("ChapterTimeStart", start);
        if (end >= 0)
            c += UInt("ChapterTimeEnd", quint64(end));
        return El("ChapterAtom", c);
    };
    const QByteArray chapters = Master("Chapters", {
        Master("EditionEntry", {UInt("EditionUID", 11), atom(0, 1000), atom(1000, 3000), atom(3000, -1)}),
        Master("EditionEntry", {UInt("EditionUID", 12), atom(0, -1)}),
    });
    const auto ch = ReadChapters(chapters);
    ASSERT_EQ(ch->Count(), 2);
    // The ends are 1000, 3000 and none. The third atom is passed over although it starts at 3000,
    // and the duration comes from the second.
    EXPECT_EQ(ch->GetEdition(0)->Duration, 3000); // the last top-level atom with an end
    // No atom of this edition has an end, so the duration stays 0 and its text empty.
    EXPECT_EQ(ch->GetEdition(1)->Duration, 0);
    EXPECT_TRUE(ch->GetEdition(1)->DurationText.isEmpty());

    // Appending places the file's editions behind the model's own.
    TMatroska_Parser p(File({chapters}), TMkParserTasks{mptChaps});
    TMkChapters model;
    // The second argument is the edition's UID, which the checks after the append use to tell the
    // model's own editions from those of the file.
    model.AddEdition(0, 1, false, false, false);
    model.AddEdition(1, 2, false, false, false);
    ASSERT_TRUE(p.GetChapters(model, true));
    ASSERT_EQ(model.Count(), 4);
    EXPECT_EQ(model.GetEdition(0)->EditionUID, "1");
    EXPECT_EQ(model.GetEdition(2)->EditionUID, "11");
    EXPECT_EQ(model.GetEdition(3)->EditionUID, "12");
    // a second read of the same parser works the same way
    ASSERT_TRUE(p.GetChapters(model, true));
    // Editions 11 and 12 are added again although the model already holds them: 4 + 2 = 6.
    EXPECT_EQ(model.Count(), 6);

    // Only btTrue takes the last end as the duration.
    for (BoolTri mode : {btFalse, btUndetermined}) {
        TChapterEditOptions options;
        options.LastEndTimeAsDuration = mode;
        TMkChapters plain;
        // The same bytes read without options gave 3000 for this edition, so leaving the options
        // out behaves like btTrue.
        ASSERT_TRUE(p.GetChapters(plain, false, options));
        EXPECT_EQ(plain.GetEdition(0)->Duration, 0) << mode;
        EXPECT_TRUE(plain.GetEdition(0)->DurationText.isEmpty()) << mode;
    }
}

TEST(MatroskaParserChapters, NoChaptersAndBrokenChapters)
{
    TMatroska_Parser none(File({Master("Info", {})}), TMkParserTasks{mptChaps});
    std::unique_ptr<TMkChapters> ch;
    // Chapters missing from the file are no error. The pointer is null before the call, and the
    // read must still create an empty model for it.
    EXPECT_TRUE(none.GetChapters(ch, false));
    ASSERT_TRUE(ch);
    EXPECT_EQ(ch->Count(), 0);

    // A display whose size runs past its atom: false, the error kept, nothing of it taken (the
    // edition read before it neither).
    const QByteArray good = Master("EditionEntry", {Master("ChapterAtom", {UInt("ChapterUID", 1)})});
    // The display claims 50 bytes but its atom holds only one, the "x". The 60 bytes appended in
    // the next step keep the claimed range inside the file, so the failure is about the parent's
    // end and not the end of the data.
    const QByteArray bad = El("EditionEntry", El("ChapterAtom", IdBytes(Id("ChapterDisplay")) + SizeBytes(50) + "x"));
    QString error;
    const auto partial = ReadChapters(El("Chapters", good + bad + QByteArray(60, '\xEC')), &error);
    EXPECT_TRUE(error.contains("beyond its parent")) << error.toStdString();
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->Count(), 0);
    // The flag has to be reset on the failing way out too, not just after a complete read.
    EXPECT_FALSE(partial->Loading);

    // The nesting limit of the chapters XML route holds here too: as deep is read, deeper is
    // refused with the limit and the position.
    for (const int depth : {65, MaxChapterNesting, MaxChapterNesting + 1}) {
        SCOPED_TRACE(depth);
        // Only the innermost atom has a UID. Each pass of the loop wraps one more ChapterAtom
        // around it, so depth counts the atoms without the edition.
        QByteArray deep = UInt("ChapterUID", 1);
        for (int i = 0; i < depth; ++i)
            deep = El("ChapterAtom", deep);
        error.clear();
        const auto nested = ReadChapters(Master("Chapters", {El("EditionEntry", deep)}), &error);
        if (depth <= MaxChapterNesting) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            ASSERT_TRUE(nested);
            // The first index picks the edition and each further one an atom, so a depth of 65
            // gives a path of 66 zeros that ends at the innermost atom.
            TXMLIndex path = {0};
            for (int i = 0; i < depth; ++i)
                path.append(0);
            EXPECT_TRUE(nested->GetAtomAtPath(path));
        } else {
            EXPECT_TRUE(error.contains(QStringLiteral("nested deeper than %1 levels at position").arg(MaxChapterNesting)))
                << error.toStdString();
        }
    }
}

// As the chapters XML reader reads what mkvextract writes of it: a chapter's second ChapterTrack
// is refused (mkvmerge refuses such a chapter), naming the element and its position.
TEST(MatroskaParserChapters, ASecondChapterTrackIsRefused)
{
    // Kept in a variable so that its bytes can be searched for in the finished file. The track
    // numbers must differ: with equal ones indexOf would find the first ChapterTrack and the
    // expected position would be wrong.
    const QByteArray second = Master("ChapterTrack", {UInt("ChapterTrackNumber", 2)});
    const QByteArray atom = Master("ChapterAtom", {UInt("ChapterUID", 7), UInt("ChapterTimeStart", 0),
                                                   Master("ChapterTrack", {UInt("ChapterTrackNumber", 1)}), second});
    const QByteArray file = File({Master("Chapters", {Master("EditionEntry", {atom})})});
    TMatroska_Parser parser(file, TMkParserTasks{mptChaps});
    TMkChapters chapters;
    EXPECT_FALSE(parser.GetChapters(chapters, false));
    EXPECT_EQ(parser.ErrorText, QStringLiteral("The ChapterTrack element (0x8F) at position %1 is a second one beneath "
                                               "ChapterAtom, where mkvmerge allows only one.")
                                    .arg(file.indexOf(second)));
    // The edition and atom around the refused element are not kept either.
    EXPECT_EQ(chapters.Count(), 0);
}

TEST(MatroskaParserTags, ValuesAndLanguages)
{
    const QByteArray tags = Master("Tags", {
        Master("Tag", {
            Master("Targets", {UInt("TargetTypeValue", 50, 2), Str("TargetType", "MOVIE"),
                               UInt("TagTrackUID", 0xFFFFFFFFFFFFFFFFULL), UInt("TagEditionUID", 3),
                               UInt("TagChapterUID", 4), UInt("TagAttachmentUID", 5)}),
            Master("SimpleTag", {Str("TagName", QByteArray("TITLE\0", 6)), Str("TagString", "Film"),
                                 Str("TagLanguage", "und"), UInt("TagDefault", 1, 2),
                                 Master("SimpleTag", {Str("TagName", "SUB"), Str("TagLanguage", "ger"),
                                                      El("TagBinary", QByteArray::fromHex("00ff10"))})}),
            Master("SimpleTag", {Str("TagName", "NOLANG"), Str("TagString", "x")}),
            Master("SimpleTag", {Str("TagName", "BOTH"), Str("TagString", "b"), Str("TagLanguage", "ger"),
                                 Str("TagLanguageIETF", "de-CH"), UInt("TagDefault", 0)}),
        }),
        Master("Tag", {Master("Targets", {UInt("TargetTypeValue", 30)}), Master("SimpleTag", {Str("TagName", "T"), Str("TagString", "t")})}),
    });
    const auto t = ReadTags(tags);
    // One Tags element gives one set, and its two Tag elements are the entries of that set.
    ASSERT_EQ(t->Count(), 1);
    const TTagsClass *set = t->GetTags(0);
    ASSERT_EQ(set->Count(), 2);
    const TTagClass *tag = set->GetTag(0);
    const TTargetsClass *targets = tag->GetTargets();
    EXPECT_EQ(targets->TargetTypeValue, "50");
    EXPECT_EQ(targets->TargetType, "MOVIE");
    // Only the four UID elements become targets, in file order; TargetTypeValue and TargetType are
    // fields of their own.
    ASSERT_EQ(targets->Count(), 4);
    EXPECT_EQ(targets->GetTarget(0)->Kind, utTrack);
    EXPECT_EQ(targets->GetTarget(0)->UID, "18446744073709551615");
    EXPECT_EQ(targets->GetTarget(1)->Kind, utEdition);
    EXPECT_EQ(targets->GetTarget(2)->Kind, utChapter);
    EXPECT_EQ(targets->GetTarget(3)->Kind, utAttachment);
    ASSERT_EQ(tag->SimpleTagCount(), 3);
    // Simple tags directly below a tag are numbered from 1 here: 1 is TITLE, 2 is NOLANG, 3 is
    // BOTH. GetTag, GetTarget and GetChild count from 0.
    const TSimpleTagClass *title = tag->GetSimpleTag(1);
    // Stored with a trailing zero byte, six bytes in all, which must not end up in the name.
    EXPECT_EQ(title->Name, "TITLE");
    EXPECT_EQ(title->Value, "Film");
    EXPECT_TRUE(title->IsString);
    EXPECT_EQ(title->TagLanguageIETF, "und");
    EXPECT_TRUE(title->DefaultLanguage);
    ASSERT_EQ(title->Count(), 1);
    EXPECT_EQ(title->GetChild(0)->TagLanguageIETF, "de");
    // The child has TagBinary instead of TagString, so its value is the bytes as hex text and
    // IsString tells the two apart.
    EXPECT_FALSE(title->GetChild(0)->IsString);
    EXPECT_EQ(title->GetChild(0)->Value.toLower(), "00ff10");
    EXPECT_EQ(tag->GetSimpleTag(2)->TagLanguageIETF, "und"); // Matroska's default, as the XML reader takes it
    EXPECT_TRUE(tag->GetSimpleTag(2)->DefaultLanguage); // TagDefault absent: its default 1
    EXPECT_FALSE(tag->GetSimpleTag(3)->DefaultLanguage);
    // The IETF element wins over the legacy one, which alone would have given "de".
    EXPECT_EQ(tag->GetSimpleTag(3)->TagLanguageIETF, "de-CH");
    EXPECT_EQ(set->GetTag(1)->GetTargets()->TargetTypeValue, "30");
    EXPECT_EQ(set->GetTag(1)->SimpleTagCount(), 1);
}

TEST(MatroskaParserTags, AppendReplaceAndFailures)
{
    const QByteArray tags = Master("Tags", {Master("Tag", {Master("SimpleTag", {Str("TagName", "A"), Str("TagString", "a")})})});
    TMatroska_Parser p(File({tags}), TMkParserTasks{mptTags});
    TMkTags model;
    ASSERT_TRUE(p.GetTags(model, false));
    // Appending adds a second set even though its content equals the first. The read without
    // append further down replaces both, so the count goes 1, 2, 1.
    ASSERT_TRUE(p.GetTags(model, true));
    EXPECT_EQ(model.Count(), 2);
    ASSERT_TRUE(p.GetTags(model, false));
    EXPECT_EQ(model.Count(), 1);

    // One level more than allowed, with the name in the innermost SimpleTag. Tags share the
    // nesting limit of the chapters.
    QByteArray deep = Str("TagName", "x");
    for (int i = 0; i < MaxChapterNesting + 1; ++i)
        deep = El("SimpleTag", deep);
    QString error;
    ReadTags(Master("Tags", {El("Tag", deep)}), &error);
    EXPECT_TRUE(error.contains(QStringLiteral("nested deeper than %1 levels").arg(MaxChapterNesting))) << error.toStdString();

    // An EBML integer has at most eight bytes, so nine must be refused and not cut down to a
    // value. The error variable can be reused because ReadTags overwrites it on each call.
    ReadTags(Master("Tags", {Master("Tag", {Master("Targets", {El("TagTrackUID", QByteArray(9, '\1'))})})}), &error);
    EXPECT_TRUE(error.contains("9 bytes")) << error.toStdString();

    TMatroska_Parser none(File({Master("Info", {})}), TMkParserTasks{mptTags});
    std::unique_ptr<TMkTags> t;
    // As with chapters, a file without tags reads successfully and yields an empty model, not a
    // null pointer.
    EXPECT_TRUE(none.GetTags(t, false));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Count(), 0);
}
