// The EBML reader on hand-built byte buffers: values, the SeekHead, clusters and video times,
// and hostile input that must end in an error text.
#include "MatroskaTestEbml.h"
#include "common/TestSupport.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaTags.h"
#include "sources/MatroskaReader.h"

#include <QFile>

#include <functional>

#include <gtest/gtest.h>

#include <malloc.h>

using namespace ebml;

namespace {

// Constructing the parser with a task set already locates the elements those tasks ask for, so
// many tests only build a file and then read fields. Heavier work waits for later calls on the
// same object: GetChapters, GetTags, GetVideoTimes and LoadAttachmentData. Settings such as
// ChapterEntryLimit and OnProgress are therefore assigned between construction and those calls.
// Failures show as a false result with ErrorText, while input that is simply not Matroska leaves
// ErrorText empty and fills NoSegmentReason. Expected positions and times are worked out from the
// sizes and timestamps of the built pieces, so changing a piece shifts the numbers that follow
// from it.
const TMkParserTasks kDuration{mptDuration};

QByteArray Info(std::initializer_list<QByteArray> children) { return Master("Info", children); }

// A SeekHead entry for the element named seekName at a Segment-relative position.
QByteArray Seek(const char *seekName, quint64 pos, int posBytes = 8)
{
    // With the default of 8 position bytes an entry has the same size whatever position it holds.
    // Tests rely on this: they build a SeekHead with position 0 to measure it, then build it again
    // with the real position.
    return Master("Seek", {El("SeekID", IdBytes(Id(seekName))), UInt("SeekPosition", pos, posBytes)});
}

} // namespace

// Separates two outcomes: a file that cannot be opened sets ErrorText, whereas a file that opens
// but holds no Segment is no error and gets its explanation in NoSegmentReason.
TEST(MatroskaParser, FileKinds)
{
    const QString dir = testsupport::makeTempDir("mkp");
    const QString text = dir + "/a.mkv";
    ASSERT_TRUE(testsupport::writeFile(text, "Just some text\r\n"));
    TMatroska_Parser t(text, kDuration);
    EXPECT_FALSE(t.SegmentFound);
    EXPECT_TRUE(t.ErrorText.isEmpty());
    // The four quoted bytes are the start of the text itself: 'J' 4A, 'u' 75, 's' 73, 't' 74.
    EXPECT_EQ(t.NoSegmentReason, "No EBML header at position 0: the file begins with the bytes 0x4A757374.");

    TMatroska_Parser missing(dir + "/none.mkv", kDuration);
    EXPECT_FALSE(missing.SegmentFound);
    EXPECT_TRUE(missing.ErrorText.contains("none.mkv")) << missing.ErrorText.toStdString();

    // EBML header but no Segment
    const QByteArray noSegBytes = Header() + El("Void", "ab");
    TMatroska_Parser noSeg(noSegBytes, kDuration);
    EXPECT_FALSE(noSeg.SegmentFound);
    EXPECT_TRUE(noSeg.ErrorText.isEmpty());
    // The end position in the message is the file's size, one past its last byte, so it is taken
    // from the buffer instead of being written out.
    EXPECT_EQ(noSeg.NoSegmentReason, QStringLiteral("No Segment element follows the EBML header: the file ends at position "
                                                    "%1 without one.")
                                         .arg(noSegBytes.size()));

    TMatroska_Parser empty(QByteArray(), kDuration);
    EXPECT_FALSE(empty.SegmentFound);
    EXPECT_TRUE(empty.ErrorText.isEmpty());
    EXPECT_EQ(empty.NoSegmentReason, "The file is too short for a Matroska file: it holds 0 bytes.");

    // Zeros where the header belongs (a file whose contents were never written): counted in the
    // first MiB, the rest is not read.
    TMatroska_Parser zeros(QByteArray(1000, '\0') + "x", kDuration);
    // The 'x' ends the run of zeros: 1000 of them in a file of 1001 bytes, an exact count because
    // the run ends within the first MiB.
    EXPECT_EQ(zeros.NoSegmentReason, "No EBML header at position 0: the file begins with 1000 zero bytes of its 1001 bytes.");
    const QString sparse = dir + "/sparse.mkv";
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Growing the file to 2 << 30 = 2147483648 bytes also takes its size past the signed
        // 32-bit range.
        ASSERT_TRUE(f.resize(qint64(2) << 30)); // no disk space taken
    }
    TMatroska_Parser big(sparse, TMkParserTasks{mptChaps, mptTags, mptDuration});
    EXPECT_FALSE(big.SegmentFound);
    EXPECT_TRUE(big.ErrorText.isEmpty()) << big.ErrorText.toStdString();
    // The run of zeros reaches the end of the examined 1048576 bytes, so the message can only say
    // "at least".
    EXPECT_EQ(big.NoSegmentReason, "No EBML header at position 0: the file begins with zero bytes, at least 1048576 of its "
                                   "2147483648 bytes.");
    QFile::remove(sparse);
}

TEST(MatroskaParser, InfoValues)
{
    // Expected duration is in nanoseconds, the stored float times the scale: 5000.0 * 1000000 =
    // 5000000000, and 5000.0 * 100000 = 500000000. -1 stands for no usable duration, which covers
    // both a missing and a negative one. A missing or zero scale yields the default 1000000, so
    // 2.0 with a zero scale gives 2000000. The 4-byte float 40a00000 is 5.0.
    struct Case {
        const char *what;
        QByteArray info;
        qint64 duration;
        qint64 scale;
    } cases[] = {
        {"default scale", Info({Float("Duration", 5000.0)}), 5000000000LL, 1000000},
        {"scale first", Info({UInt("TimestampScale", 1000000), Float("Duration", 5000.0)}), 5000000000LL, 1000000},
        {"scale 100000 first", Info({UInt("TimestampScale", 100000), Float("Duration", 5000.0)}), 500000000LL, 100000},
        // the scale counts wherever it stands
        {"scale after duration", Info({Float("Duration", 5000.0), UInt("TimestampScale", 100000)}), 500000000LL, 100000},
        {"rounded", Info({Float("Duration", 1.4999)}), 1499900LL, 1000000},
        {"4-byte float", Info({El("Duration", QByteArray::fromHex("40a00000"))}), 5000000LL, 1000000},
        {"zero scale ignored", Info({UInt("TimestampScale", 0), Float("Duration", 2.0)}), 2000000LL, 1000000},
        {"no duration", Info({UInt("TimestampScale", 1000)}), -1, 1000},
        {"negative duration", Info({Float("Duration", -3.0)}), -1, 1000000},
    };
    for (const Case &c : cases) {
        TMatroska_Parser p(File({c.info}), TMkParserTasks{mptDuration, mptSegUID});
        EXPECT_TRUE(p.SegmentFound) << c.what;
        EXPECT_TRUE(p.InfoFound) << c.what;
        EXPECT_TRUE(p.ErrorText.isEmpty()) << c.what << p.ErrorText.toStdString();
        EXPECT_EQ(p.Duration, c.duration) << c.what;
        EXPECT_EQ(p.TimestampScale, c.scale) << c.what;
    }

    const QByteArray uid = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
    TMatroska_Parser p(File({Info({El("SegmentUID", uid)})}), TMkParserTasks{mptSegUID});
    // The 16 raw bytes come out as lower-case hex without separators.
    EXPECT_EQ(p.SegmentUID, "00112233445566778899aabbccddeeff");
    EXPECT_EQ(p.Duration, -1);
    // Both values are present in this Info, but only tracks are asked for, so they keep their
    // unset states: an empty UID and -1.
    TMatroska_Parser notAsked(File({Info({El("SegmentUID", uid), Float("Duration", 1.0)})}), TMkParserTasks{mptTracks});
    EXPECT_TRUE(notAsked.SegmentUID.isEmpty());
    EXPECT_EQ(notAsked.Duration, -1);
}

TEST(MatroskaParser, TrackValuesInAnyByteCount)
{
    // Flags and small numbers stored in more bytes than usual are still numbers.
    const QByteArray tracks = Master("Tracks", {
        Master("TrackEntry", {UInt("TrackNumber", 1, 2), UInt("TrackUID", 0xFFFFFFFFFFFFFFFEULL),
                              UInt("TrackType", 1, 2), UInt("FlagDefault", 1, 2), UInt("FlagEnabled", 0, 2),
                              Str("CodecID", QByteArray("V_MPEG4/ISO/AVC\0\0", 17))}),
        Master("TrackEntry", {UInt("TrackNumber", 2), UInt("TrackUID", 7), UInt("TrackType", 2),
                              UInt("FlagDefault", 0x0100, 2), El("FlagEnabled", QByteArray())}),
        Master("TrackEntry", {UInt("TrackNumber", 3), UInt("TrackType", 17)}),
    });
    // The first entry stores its type and flags in two bytes each. The second has a flag of
    // 0x0100, whose low byte is zero, and a flag with no content at all. The third leaves out both
    // flags and the UID.
    TMatroska_Parser p(File({tracks}), TMkParserTasks{mptTracks});
    ASSERT_TRUE(p.ErrorText.isEmpty()) << p.ErrorText.toStdString();
    ASSERT_EQ(p.TrackCount(), 3);
    const TTrackEntry *t = p.Track(0);
    EXPECT_EQ(t->TrackNumber, 1);
    // The value lies above the signed 64-bit maximum, so the UID has to stay unsigned all the way
    // from the file to the field.
    EXPECT_EQ(t->TrackUID, 0xFFFFFFFFFFFFFFFEULL);
    EXPECT_EQ(t->TrackType, 1);
    EXPECT_TRUE(t->FlagDefault);
    EXPECT_FALSE(t->FlagEnabled);
    EXPECT_EQ(t->CodecID, "V_MPEG4/ISO/AVC"); // padding zeros cut
    EXPECT_FALSE(t->CodecID.contains(QChar(0)));
    EXPECT_FALSE(p.Track(1)->FlagDefault); // 256 is not 1
    EXPECT_FALSE(p.Track(1)->FlagEnabled); // empty integer is 0
    EXPECT_EQ(p.Track(2)->TrackType, 17);
    EXPECT_TRUE(p.Track(2)->FlagDefault);  // Matroska's defaults: both 1
    EXPECT_TRUE(p.Track(2)->FlagEnabled);
    // An index outside 0..TrackCount() - 1 gives a null pointer, on either side of the range.
    EXPECT_EQ(p.Track(3), nullptr);
    EXPECT_EQ(p.Track(-1), nullptr);
}

TEST(MatroskaParser, SeekHeadAvoidsTheClusters)
{
    // SeekHead, then a broken element, then Info: only the SeekHead can reach Info.
    const QByteArray broken = QByteArray("\x00\x00\x00\x00", 4);
    const QByteArray info = Info({Float("Duration", 3.0)});
    // Built first with position 0 only to learn its size; the second build has the same length, so
    // infoPos stays right.
    QByteArray seekHead = Master("SeekHead", {Seek("Info", 0)});
    // Positions count from the first byte of the Segment's content, where the SeekHead starts.
    // Info therefore lies at the SeekHead's length plus the 4 broken bytes.
    const qint64 infoPos = seekHead.size() + broken.size();
    seekHead = Master("SeekHead", {Seek("Info", quint64(infoPos))});
    TMatroska_Parser p(File({seekHead, broken, info}), kDuration);
    EXPECT_TRUE(p.ErrorText.isEmpty()) << p.ErrorText.toStdString();
    EXPECT_TRUE(p.InfoFound);
    EXPECT_EQ(p.Duration, 3000000);
    // Without the SeekHead entry the linear scan reaches the broken bytes.
    TMatroska_Parser q(File({Master("SeekHead", {Seek("Tags", 0)}), broken, info}), kDuration);
    EXPECT_FALSE(q.InfoFound);
    EXPECT_TRUE(q.ErrorText.contains("zero byte")) << q.ErrorText.toStdString();
}

TEST(MatroskaParser, ChaptersAndTagsLocated)
{
    const QByteArray cluster = Master("Cluster", {UInt("Timestamp", 0), SimpleBlock(1, 0)});
    const QByteArray chapters = Master("Chapters", {Master("EditionEntry", {})});
    const QByteArray tags = Master("Tags", {Master("Tag", {})});
    // after all clusters, no SeekHead: found by the linear scan
    const QByteArray file = File({Info({}), cluster, cluster, chapters, tags});
    TMatroska_Parser p(file, TMkParserTasks{mptChaps, mptTags});
    EXPECT_TRUE(p.ErrorText.isEmpty()) << p.ErrorText.toStdString();
    EXPECT_TRUE(p.ChaptersFound);
    EXPECT_TRUE(p.TagsFound);
    // Position is an offset in the whole file, EBML header included, and names the first byte of
    // the element's ID. It is not relative to the Segment as SeekHead positions are.
    EXPECT_EQ(p.ChaptersElement.Position, file.indexOf(chapters));
    // EndPosition is inclusive: Tags is the last element, so it ends on the file's last byte, size
    // - 1.
    EXPECT_EQ(p.TagsElement.EndPosition, file.size() - 1);
    // absent: flags stay false, no error
    TMatroska_Parser none(File({Info({}), cluster}), TMkParserTasks{mptChaps, mptTags});
    EXPECT_FALSE(none.ChaptersFound);
    EXPECT_FALSE(none.TagsFound);
    EXPECT_TRUE(none.ErrorText.isEmpty());
}

// A few bytes in the file make an entry of a few hundred bytes in memory (two million empty
// chapters in 12 MB took a gigabyte): the counts are bounded like the clusters'. Each kind of
// chapter entry counts alike, and the message names what was counted; the chapters' bound (half
// the XML route's nodes) is tried lowered, a file at it takes megabytes.
TEST(MatroskaParser, ChapterAndTagCountsAreBounded)
{
    // Repeats one encoded element, so the copies are identical and the enclosing El computes its
    // size from the whole run.
    const auto many = [](const char *name, qint64 count, const QByteArray &content = QByteArray()) {
        return El(name, content).repeated(count);
    };
    // In one chapter of one edition: the edition and the chapter count too.
    const auto inChapter = [](const QByteArray &children) {
        return El("Chapters", El("EditionEntry", El("ChapterAtom", children)));
    };
    constexpr qint64 bound = 1000;
    struct ChapterCase {
        const char *what;
        // Builds Chapters holding the given number of counted entries, and each lambda subtracts
        // the enclosing ones. For 1000 languages-case entries: one edition, one chapter, one
        // display and 997 languages. The ChapterTrack wrapper does not count, hence n - 2 track
        // numbers. Editions come in pairs with their chapter, so 1000 gives 500 editions, and 1001
        // rounds up to 501 editions, which is 1002 entries and still past the bound.
        std::function<QByteArray(qint64 entries)> chapters;
    } const chapterCases[] = {
        // Each edition holds a chapter, as mkvmerge requires: two entries an edition.
        {"editions", [&](qint64 n) { return El("Chapters", many("EditionEntry", (n + 1) / 2, El("ChapterAtom", QByteArray()))); }},
        {"chapters", [&](qint64 n) { return El("Chapters", El("EditionEntry", many("ChapterAtom", n - 1))); }},
        {"displays", [&](qint64 n) { return inChapter(many("ChapterDisplay", n - 2)); }},
        {"languages", [&](qint64 n) { return inChapter(El("ChapterDisplay", many("ChapLanguage", n - 3, "eng"))); }},
        {"IETF languages", [&](qint64 n) { return inChapter(El("ChapterDisplay", many("ChapLanguageIETF", n - 3, "en"))); }},
        {"countries", [&](qint64 n) { return inChapter(El("ChapterDisplay", many("ChapCountry", n - 3))); }},
        {"tracks", [&](qint64 n) { return inChapter(El("ChapterTrack", many("ChapterTrackNumber", n - 2, QByteArray(1, '\1')))); }},
        {"processes", [&](qint64 n) { return inChapter(many("ChapProcess", n - 2)); }},
        {"process commands", [&](qint64 n) {
             return inChapter(El("ChapProcess", many("ChapProcessCommand", n - 3,
                                                     El("ChapProcessTime", QByteArray(1, '\1')) + El("ChapProcessData", "x"))));
         }},
    };
    const QString refused = QStringLiteral("The chapters hold more than %1 editions, chapters, displays, languages, "
                                           "countries, tracks, processes and process commands together")
                                .arg(bound);
    for (const ChapterCase &c : chapterCases) {
        // Both sides of the limit are tried: exactly the bound must be read, and one more must be
        // refused.
        for (const qint64 entries : {bound, bound + 1}) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(entries));
            TMatroska_Parser p(File({Info({}), c.chapters(entries)}), TMkParserTasks{mptChaps});
            // The limit is lowered after construction and still takes effect, since the entries
            // are counted in GetChapters and not while the element is being located.
            p.ChapterEntryLimit = bound;
            TMkChapters chapters;
            if (entries <= bound) {
                EXPECT_TRUE(p.GetChapters(chapters, false)) << p.ErrorText.toStdString();
            } else {
                EXPECT_FALSE(p.GetChapters(chapters, false));
                EXPECT_EQ(p.ErrorText, refused);
                // A refusal must not leave a half-filled tree behind.
                EXPECT_EQ(chapters.Count(), 0);
            }
        }
    }
    // The tag bound is tried at its real value. The tagMost inner entries alone would just fit, so
    // the refusal shows that an element around them counts as well.
    const qint64 tagMost = TMatroska_Parser::MaxTagEntries;
    struct TagCase {
        const char *what;
        QByteArray element;
    } const tagCases[] = {
        {"simple tags", El("Tags", El("Tag", many("SimpleTag", tagMost, Str("TagName", "a") + Str("TagString", "b"))))},
        {"targets", El("Tags", El("Tag", El("Targets", many("TagTrackUID", tagMost))))},
    };
    for (const TagCase &c : tagCases) {
        SCOPED_TRACE(c.what);
        TMatroska_Parser p(File({Info({}), c.element}), TMkParserTasks{mptTags});
        // Construction only locates Tags and reports no error; the refusal belongs to GetTags.
        ASSERT_TRUE(p.ErrorText.isEmpty()) << p.ErrorText.toStdString();
        TMkTags tags;
        EXPECT_FALSE(p.GetTags(tags, false));
        EXPECT_TRUE(p.ErrorText.contains(QStringLiteral("more than %1 entries").arg(tagMost))) << p.ErrorText.toStdString();
    }
    // Chapters have the limit of every route: up to it all is read, past it the file is
    // refused with its message.
    for (const int count : {MaxChapters, MaxChapters + 1}) {
        SCOPED_TRACE(count);
        TMatroska_Parser p(File({Info({}), El("Chapters", El("EditionEntry", many("ChapterAtom", count)))}),
                           TMkParserTasks{mptChaps});
        TMkChapters chapters;
        if (count <= MaxChapters) {
            ASSERT_TRUE(p.GetChapters(chapters, false)) << p.ErrorText.toStdString();
            EXPECT_EQ(chapters.Editions.At(0)->Atoms.Count(), count);
        } else {
            EXPECT_FALSE(p.GetChapters(chapters, false));
            EXPECT_TRUE(p.ErrorText.contains(TooManyChaptersText())) << p.ErrorText.toStdString();
            // Appended to a tree that holds chapters, nothing of the file is added.
            TMkChapters held;
            held.AddEdition(0, 0, false, false, false)->AppendAtom();
            // The true argument appends to what the tree already holds. The refused file must
            // leave the one edition and its one chapter as they were.
            EXPECT_FALSE(p.GetChapters(held, true));
            ASSERT_EQ(held.Count(), 1);
            EXPECT_EQ(held.GetEdition(0)->Atoms.Count(), 1);
        }
    }
}

TEST(MatroskaParser, SeekHeadChainsAndLoopsEnd)
{
    // Head A at 0 points to itself and to head B; B points back to A. Nothing else exists.
    const QByteArray headA0 = Master("SeekHead", {Seek("SeekHead", 0), Seek("SeekHead", 0)});
    const quint64 bPos = quint64(headA0.size());
    const QByteArray headA = Master("SeekHead", {Seek("SeekHead", 0), Seek("SeekHead", bPos)});
    ASSERT_EQ(headA.size(), headA0.size());
    // Besides the way back to A, this head names a position far beyond the end of this small file.
    // Such an entry has to be dropped without an error, and the loop between the heads has to end.
    const QByteArray headB = Master("SeekHead", {Seek("SeekHead", 0), Seek("Chapters", 99999)});
    TMatroska_Parser p(File({headA, headB}), TMkParserTasks{mptChaps});
    EXPECT_FALSE(p.ChaptersFound);
    EXPECT_TRUE(p.ErrorText.isEmpty()) << p.ErrorText.toStdString();

    // A chain: head A -> head B (after a cluster) -> Chapters
    const QByteArray chapters = Master("Chapters", {});
    const QByteArray cluster = Master("Cluster", {UInt("Timestamp", 0)});
    QByteArray a = Master("SeekHead", {Seek("SeekHead", 0)});
    // Head B follows head A and the cluster, so its Segment-relative position is the sum of their
    // sizes.
    const quint64 bAt = quint64(a.size() + cluster.size());
    a = Master("SeekHead", {Seek("SeekHead", bAt)});
    QByteArray b = Master("SeekHead", {Seek("Chapters", 0)});
    // The 4 added are the broken bytes between head B and Chapters. They stop a linear scan, so
    // Chapters can only be reached through both heads.
    const quint64 chAt = bAt + quint64(b.size()) + 4;
    b = Master("SeekHead", {Seek("Chapters", chAt)});
    const QByteArray broken("\x00\x00\x00\x00", 4);
    TMatroska_Parser q(File({a, cluster, b, broken, chapters}), TMkParserTasks{mptChaps});
    EXPECT_TRUE(q.ChaptersFound);
    EXPECT_TRUE(q.ErrorText.isEmpty()) << q.ErrorText.toStdString();

    // A stale entry (pointing at the wrong element) is ignored; the scan finds the element.
    TMatroska_Parser r(File({Master("SeekHead", {Seek("Chapters", 0)}), cluster, chapters}),
                       TMkParserTasks{mptChaps});
    EXPECT_TRUE(r.ChaptersFound);
    // Position 0 would be the start of the file; a greater one shows that the scan replaced the
    // stale target, which was the SeekHead itself.
    EXPECT_GT(r.ChaptersElement.Position, 0);
    EXPECT_TRUE(r.ErrorText.isEmpty());
}

TEST(MatroskaParser, HostileHeadersGiveErrors)
{
    // The raw Segment ID lets cases declare a size that does not match the bytes behind it, which
    // the File helper's computed sizes would not allow.
    const QByteArray seg = IdBytes(Id("Segment"));
    // The first byte of an ID or a size tells its length by its highest set bit: 0x08 announces a
    // 5-byte ID, and 0x00 has no such bit at all. In "child beyond parent" the size byte 0x85
    // claims 5 bytes where Info has one left. A size with all value bits set, like 0xFF, means
    // unknown.
    struct Case {
        const char *what;
        QByteArray bytes;
        // False where the Segment's own header or the EBML header before it cannot be read. Damage
        // further inside leaves the Segment found and still sets the error.
        bool segmentFound;
        // A fragment that ErrorText must contain; an empty one means the bytes are valid and no
        // error may appear, as with the 8-byte integer.
        const char *error;
    } cases[] = {
        {"zero ID byte", Header() + seg + SizeBytes(4) + QByteArray("\x00\x81\x00\x00", 4), true, "zero byte"},
        {"5-byte ID", Header() + seg + SizeBytes(6) + QByteArray("\x08\x01\x02\x03\x04\x80", 6), true, "longer than 4 bytes"},
        {"zero size byte", Header() + seg + SizeBytes(3) + QByteArray("\xEC\x00\x00", 3), true, "Invalid element size"},
        {"child beyond parent", File({El("Info", QByteArray("\xEC\x85\x00", 3)), El("Void", QByteArray(10, '\0'))}), true, "beyond its parent"},
        {"size beyond the file", Header() + seg + SizeBytes(10) + IdBytes(Id("Info")) + SizeBytes(200) + "abc", true, "beyond the end of the file"},
        {"header cut off", Header() + seg + SizeBytes(2) + QByteArray("\x1A\x45", 2), true, "cut off"},
        {"segment header cut off", Header() + seg, false, "cut off"},
        {"unknown size inside Info", File({IdBytes(Id("Info")) + SizeBytes(6) + IdBytes(Id("Duration")) + QByteArray("\xFF", 1) + "abc"}), true, "unknown size"},
        {"8-byte integer", File({Info({UInt("TimestampScale", 1000, 8)})}), true, ""},
        {"integer of 9 bytes", File({Info({El("TimestampScale", QByteArray(9, '\x01'))})}), true, "9 bytes"},
        {"float of 3 bytes", File({Info({El("Duration", QByteArray(3, '\x01'))})}), true, "3 bytes"},
        {"unknown-size EBML header", QByteArray::fromHex("1A45DFA3FF") + QByteArray(10, '\x00'), false, "unknown size"},
    };
    for (const Case &c : cases) {
        TMatroska_Parser p(c.bytes, TMkParserTasks{mptDuration, mptTracks, mptChaps});
        EXPECT_EQ(p.SegmentFound, c.segmentFound) << c.what;
        if (*c.error)
            EXPECT_TRUE(p.ErrorText.contains(QLatin1String(c.error))) << c.what << ": " << p.ErrorText.toStdString();
        else
            EXPECT_TRUE(p.ErrorText.isEmpty()) << c.what << ": " << p.ErrorText.toStdString();
    }
}

TEST(MatroskaParser, UnknownSizes)
{
    // Segment of unknown size (written to a pipe) runs to the end of the file; a Cluster of
    // unknown size ends at the next top-level element.
    const QByteArray cluster = IdBytes(Id("Cluster")) + QByteArray("\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8)
                               + UInt("Timestamp", 100) + SimpleBlock(1, 0) + SimpleBlock(1, 40);
    // No default duration is passed for the video track, so the helper's own applies; the last
    // expected time below counts on it being 40 ms.
    const QByteArray tracks = Master("Tracks", {VideoTrack(1, 5)});
    const QByteArray bytes = Header() + IdBytes(Id("Segment")) + QByteArray("\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8)
                             + Info({Float("Duration", 9.0)}) + tracks + cluster
                             + Master("Cluster", {UInt("Timestamp", 200), SimpleBlock(1, 0)});
    TMatroska_Parser p(bytes, TMkParserTasks{mptDuration, mptTracks, mptVidTimes_Clusters});
    ASSERT_TRUE(p.ErrorText.isEmpty()) << p.ErrorText.toStdString();
    EXPECT_TRUE(p.SegmentElement.SizeUnknown);
    // An unknown size is resolved to the last byte of the file, again as an inclusive end.
    EXPECT_EQ(p.SegmentElement.EndPosition, bytes.size() - 1);
    EXPECT_EQ(p.Duration, 9000000);
    ASSERT_TRUE(p.GetVideoTimes(false)) << p.ErrorText.toStdString();
    // Two clusters show that the unknown-size one stopped at the next Cluster ID and did not
    // swallow it.
    EXPECT_EQ(p.ClusterCount(), 2);
    EXPECT_TRUE(p.Cluster(0)->SizeUnknown);
    EXPECT_EQ(p.VideoData.FirstVideoTime, 100 * 1000000LL);
    // The last block is at 200 + 0 units, which is 200 ms, and the track's default duration of 40
    // ms is added to it.
    EXPECT_EQ(p.VideoData.LastVideoTime, 200 * 1000000LL + 40000000);
}

namespace {

// The track of type 2 comes first and the video track second, so the parser has to choose by type
// and not by order. The video track has a default duration of 40 ms and a UID above the signed
// 64-bit maximum. The scale applies to cluster and block times but not to the default duration,
// which is in nanoseconds.
QByteArray VideoFile(std::initializer_list<QByteArray> clusters, quint64 scale = 1000000)
{
    QByteArray body = Info({UInt("TimestampScale", scale)})
                      + Master("Tracks", {Master("TrackEntry", {UInt("TrackNumber", 2), UInt("TrackType", 2)}),
                                          VideoTrack(1, 0xF000000000000001ULL, 40000000)});
    for (const QByteArray &c : clusters)
        body += c;
    return Header() + El("Segment", body);
}

// The timestamp is in units of the file's scale and comes before the blocks, whose own times are
// relative to it.
QByteArray ClusterAt(quint64 ts, std::initializer_list<QByteArray> blocks)
{
    return El("Cluster", UInt("Timestamp", ts) + Cat(blocks));
}

// A block in a BlockGroup can carry its own duration, in timestamp units, which a SimpleBlock
// cannot. A duration of 0 leaves the BlockDuration element out.
QByteArray Group(int track, qint16 rel, quint64 duration)
{
    QByteArray g = El("Block", BlockData(track, rel));
    if (duration)
        g += UInt("BlockDuration", duration);
    return El("BlockGroup", g);
}

// One of the two video time tasks has to be asked for at construction, or GetVideoTimes fails, as
// the notAsked case shows. The cases for the last time use this one.
const TMkParserTasks kVideo{mptTracks, mptVidTimes_Clusters};
const TMkParserTasks kVideoFirst{mptTracks, mptVidTimes_StatsTags};

} // namespace

TEST(MatroskaParser, VideoTimes)
{
    // Relative -2 in a cluster at 1000 is 998 units.
    TMatroska_Parser neg(VideoFile({ClusterAt(1000, {SimpleBlock(2, -5), SimpleBlock(1, -2)})}), kVideoFirst);
    ASSERT_EQ(neg.VideoData.VideoTrackNumber, 1u);
    EXPECT_EQ(neg.VideoData.VideoTrackUID, "17293822569102704641");
    EXPECT_EQ(neg.VideoData.VideoDefaultDuration, 40000000);
    ASSERT_TRUE(neg.GetVideoTimes(true)) << neg.ErrorText.toStdString();
    // The earlier block at 1000 - 5 = 995 belongs to track 2 and must not count.
    EXPECT_EQ(neg.VideoData.FirstVideoTime, 998 * 1000000LL);

    // First cluster starts with a video block at 0: no other cluster is located.
    TMatroska_Parser first(VideoFile({ClusterAt(7, {SimpleBlock(1, 0)}), ClusterAt(9, {SimpleBlock(1, 0)})}, 100000),
                           kVideoFirst);
    ASSERT_TRUE(first.GetVideoTimes(true));
    // With a scale of 100000 the cluster time 7 is 700000 ns.
    EXPECT_EQ(first.VideoData.FirstVideoTime, 7 * 100000LL);
    EXPECT_EQ(first.ClusterCount(), 1);

    // Video at 40 and later in the first cluster, at 0 in the second: both examined.
    TMatroska_Parser two(VideoFile({ClusterAt(0, {SimpleBlock(2, 0), SimpleBlock(1, 80), SimpleBlock(1, 40)}),
                                    ClusterAt(5000, {SimpleBlock(1, 0)})}),
                         kVideoFirst);
    ASSERT_TRUE(two.GetVideoTimes(true));
    // Within the first cluster the blocks are not in time order: 80 is stored before 40, so the
    // smallest time wins and not the first one met.
    EXPECT_EQ(two.VideoData.FirstVideoTime, 40 * 1000000LL);
    EXPECT_EQ(two.ClusterCount(), 2);

    // Last time: the latest video block of the last clusters plus its duration.
    TMatroska_Parser last(VideoFile({ClusterAt(0, {SimpleBlock(1, 0)}),
                                     ClusterAt(1000, {SimpleBlock(1, 0), Group(1, 500, 20), SimpleBlock(1, 460)}),
                                     ClusterAt(2000, {SimpleBlock(2, 900)})}),
                          kVideo);
    ASSERT_TRUE(last.GetVideoTimes(false)) << last.ErrorText.toStdString();
    EXPECT_EQ(last.ClusterCount(), 3);
    EXPECT_EQ(last.VideoData.FirstVideoTime, 0);
    // The last cluster holds no video, so the search has to go back to the one before. There the
    // block at 1000 + 500 = 1500 beats the later stored one at 1460. Its own duration of 20 gives
    // 1520 ms, in place of the track's default of 40.
    EXPECT_EQ(last.VideoData.LastVideoTime, 1500 * 1000000LL + 20 * 1000000LL);
    // a second call reuses the parsed clusters
    ASSERT_TRUE(last.GetVideoTimes(false));
    EXPECT_EQ(last.ClusterCount(), 3);
    EXPECT_EQ(last.VideoData.LastVideoTime, 1520 * 1000000LL);

    // The video track is declared, but no block belongs to it: this is a failure with an error
    // text, not a time of zero.
    TMatroska_Parser noVideo(VideoFile({ClusterAt(0, {SimpleBlock(2, 0)})}), kVideo);
    EXPECT_FALSE(noVideo.GetVideoTimes(false));
    EXPECT_FALSE(noVideo.ErrorText.isEmpty());
    TMatroska_Parser notAsked(VideoFile({ClusterAt(0, {SimpleBlock(1, 0)})}), TMkParserTasks{mptTracks});
    EXPECT_FALSE(notAsked.GetVideoTimes(true));
    EXPECT_FALSE(notAsked.ErrorText.isEmpty());
    // The content has a track number byte and one more byte, while a block header needs the track
    // number, a 2-byte time and a flags byte.
    TMatroska_Parser shortBlock(VideoFile({ClusterAt(0, {El("SimpleBlock", QByteArray("\x81\x00", 2))})}), kVideo);
    EXPECT_FALSE(shortBlock.GetVideoTimes(true));
    EXPECT_TRUE(shortBlock.ErrorText.contains("too short")) << shortBlock.ErrorText.toStdString();
}

// A crafted file of tiny blocks: the scan reads them all but keeps none of them (it kept every
// block it parsed: some hundred bytes per 8-byte block, a gigabyte for a 46 MB file).
TEST(MatroskaParser, VideoTimesScanKeepsNoBlocks)
{
#ifdef MORVANE_SANITIZED_ALLOCATOR
    // With another allocator in place, mallinfo2 would not reflect what the parser allocates.
    GTEST_SKIP() << "the heap figures come from the plain allocator";
#else
    QByteArray blocks;
    // The blocks belong to the non-video track. The modulo keeps the relative time within the
    // signed 16 bits a block has for it.
    for (int i = 0; i < 200000; ++i)
        blocks += SimpleBlock(2, qint16(i % 1000));
    const QByteArray file = VideoFile({El("Cluster", UInt("Timestamp", 0) + SimpleBlock(1, 0) + blocks),
                                       ClusterAt(5000, {SimpleBlock(1, 40), SimpleBlock(2, 80)})});
    TMatroska_Parser p(file, kVideo);
    ASSERT_TRUE(p.ErrorText.isEmpty()) << p.ErrorText.toStdString();
    auto heap = [] {
        const struct mallinfo2 m = mallinfo2();
        // Adds memory in use in the heap to memory in mapped regions, because glibc serves large
        // requests by mapping and leaves them out of the first figure.
        return qint64(m.uordblks + m.hblkhd);
    };
    // Taken after construction, so that only what GetVideoTimes leaves allocated is measured.
    const qint64 before = heap();
    ASSERT_TRUE(p.GetVideoTimes(false)) << p.ErrorText.toStdString();
    EXPECT_EQ(p.VideoData.FirstVideoTime, 0);
    // 5000 + 40 plus the 40 ms default duration; the non-video block at 5080 does not move it.
    EXPECT_EQ(p.VideoData.LastVideoTime, 5040 * 1000000LL + 40000000);
    // 1 MiB over 200000 blocks is about 5 bytes each, so even one kept 8-byte pointer per block,
    // 1.6 MB, would fail here.
    EXPECT_LT(heap() - before, 1024 * 1024);
#endif
}

TEST(MatroskaParser, ClusterScanReportsProgressAndCancels)
{
    QByteArray body = Info({}) + Master("Tracks", {VideoTrack(1, 1)});
    for (int i = 0; i < 20; ++i)
        body += ClusterAt(quint64(i) * 100, {SimpleBlock(1, 0)});
    const QByteArray file = Header() + El("Segment", body);

    TMatroska_Parser all(file, kVideo);
    std::vector<int> seen;
    all.OnProgress = [&](qint32 index, bool &) { seen.push_back(index); };
    ASSERT_TRUE(all.GetVideoTimes(false));
    EXPECT_EQ(all.ClusterCount(), 20);
    // 20 clusters give 19 calls, with indices 0 to 18: the last cluster is not reported.
    ASSERT_EQ(seen.size(), 19u);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 18);
    EXPECT_EQ(all.VideoData.LastVideoTime, 1900 * 1000000LL + 40000000);

    TMatroska_Parser byEvent(file, kVideo);
    byEvent.OnProgress = [&](qint32 index, bool &cancel) { cancel = index == 4; };
    EXPECT_FALSE(byEvent.GetVideoTimes(false));
    EXPECT_TRUE(byEvent.Cancel);
    // When the call for index 4 comes, the cluster with index 5 is already listed, so cancelling
    // there leaves six.
    EXPECT_EQ(byEvent.ClusterCount(), 6);
    // Cancelling returns false like a failure does. Callers tell the two apart by the Cancel flag
    // and the empty ErrorText.
    EXPECT_TRUE(byEvent.ErrorText.isEmpty());

    std::atomic<bool> token{false};
    // The parser gets the address of the flag, so the flag is declared first and outlives it.
    TMatroska_Parser byToken(file, kVideo, &token);
    byToken.OnProgress = [&](qint32 index, bool &) { if (index == 2) token = true; };
    EXPECT_FALSE(byToken.GetVideoTimes(false));
    EXPECT_TRUE(byToken.Cancel);
    // Only an early stop is required here; the exact cluster at which the token is noticed is left
    // open.
    EXPECT_LT(byToken.ClusterCount(), 20);
}

TEST(MatroskaParser, Attachments)
{
    const QByteArray atts = Master("Attachments", {
        Master("AttachedFile", {Str("FileDescription", "cover"), Str("FileName", "a.jpg"),
                                Str("FileMimeType", "image/jpeg"), El("FileData", "JPEGDATA"),
                                UInt("FileUID", 0x8000000000000000ULL)}),
        Master("AttachedFile", {Str("FileName", "b.txt"), El("FileData", QByteArray())}),
    });
    const QByteArray cluster = ClusterAt(0, {SimpleBlock(1, 0)});
    QByteArray head = Master("SeekHead", {Seek("Attachments", 0)});
    // The second build puts in the real position: Attachments follows the head, whose size is
    // unchanged, and the cluster.
    head = Master("SeekHead", {Seek("Attachments", quint64(head.size() + cluster.size()))});
    TMatroska_Parser p(File({head, cluster, atts}), TMkParserTasks{mptAttachments});
    ASSERT_TRUE(p.ErrorText.isEmpty()) << p.ErrorText.toStdString();
    ASSERT_TRUE(p.AttachmentsFound);
    ASSERT_EQ(p.AttachmentCount(), 2);
    const TAttachment *a = p.Attachment(0);
    EXPECT_EQ(a->FileName, "a.jpg");
    EXPECT_EQ(a->FileMimeType, "image/jpeg");
    EXPECT_EQ(a->FileDescription, "cover");
    EXPECT_EQ(a->FileUID, 0x8000000000000000ULL);
    // Listing reads names, types and UIDs only; the content is fetched by LoadAttachmentData, one
    // attachment at a time.
    EXPECT_FALSE(a->DataLoaded);
    ASSERT_TRUE(p.LoadAttachmentData(0));
    EXPECT_EQ(p.Attachment(0)->Data, "JPEGDATA");
    // An empty attachment loads successfully, so empty Data alone does not mean a failed load.
    ASSERT_TRUE(p.LoadAttachmentData(1));
    EXPECT_TRUE(p.Attachment(1)->Data.isEmpty());
    EXPECT_FALSE(p.LoadAttachmentData(2));

    // Attachments are reached only through the SeekHead.
    TMatroska_Parser noHead(File({cluster, atts}), TMkParserTasks{mptAttachments});
    EXPECT_FALSE(noHead.AttachmentsFound);
    EXPECT_EQ(noHead.AttachmentCount(), 0);
}

TEST(MatroskaParser, HugeAttachmentIsListedWithoutData)
{
    // A sparse file with a 1.5 GB FileData.
    const qint64 big = 1500LL * 1000 * 1000;
    const QByteArray fileHeader = Master("AttachedFile", {Str("FileName", "big.bin"), Str("FileMimeType", "application/octet-stream"),
                                                          UInt("FileUID", 42)});
    const QByteArray dataHead = IdBytes(Id("FileData")) + SizeBytes(quint64(big), 8);
    // The size covers the three small children without their master's 3 header bytes, the FileData
    // header, and the data that is never written. It is stored in 8 bytes like the other large
    // sizes here.
    const QByteArray afHead = IdBytes(Id("AttachedFile")) + SizeBytes(quint64(fileHeader.size() - 3 + dataHead.size() + big), 8);
    // Cutting 3 bytes holds only while the children stay below 127 bytes together; beyond that the
    // master's size field would take a second byte.
    QByteArray afBody = fileHeader.mid(3); // children of the master made above (ID 2 + size 1)
    const QByteArray attsBody = afHead + afBody + dataHead;
    const qint64 attsSize = attsBody.size() + big;
    const QByteArray atts = IdBytes(Id("Attachments")) + SizeBytes(quint64(attsSize), 8) + attsBody;
    QByteArray head = Master("SeekHead", {Seek("Attachments", 0)});
    head = Master("SeekHead", {Seek("Attachments", quint64(head.size()))});
    // Declared sizes include the missing data at each level, so they match the file once it has
    // been grown below.
    const qint64 segSize = head.size() + atts.size() + big;
    const QByteArray bytes = Header() + IdBytes(Id("Segment")) + SizeBytes(quint64(segSize), 8) + head + atts;

    const QString path = testsupport::makeTempDir("mkbig") + "/big.mks";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Only the headers are written; growing the file supplies the 1.5 GB that the sizes
        // promise, otherwise FileData would reach beyond the end.
        ASSERT_TRUE(f.resize(bytes.size() + big));
    }
    TMatroska_Parser p(path, TMkParserTasks{mptAttachments});
    ASSERT_TRUE(p.ErrorText.isEmpty()) << p.ErrorText.toStdString();
    ASSERT_EQ(p.AttachmentCount(), 1);
    EXPECT_EQ(p.Attachment(0)->FileName, "big.bin");
    EXPECT_EQ(p.Attachment(0)->FileUID, 42u);
    EXPECT_EQ(p.Attachment(0)->FileData.Size, big);
    // The size is known from the listing, so the load is refused with an error while name, UID and
    // size stay available.
    EXPECT_FALSE(p.LoadAttachmentData(0));
    EXPECT_FALSE(p.Attachment(0)->DataLoaded);
    EXPECT_TRUE(p.ErrorText.contains("too large"));
    QFile::remove(path);
}
