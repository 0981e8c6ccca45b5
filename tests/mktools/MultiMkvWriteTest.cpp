// Create mode against real mkvpropedit: the editions, the segment edition and the TITLE tags go
// into the file; each file keeps its own backup and Restore brings back the state before the
// first write; files of the user are not replaced without asking.
#include "MultiMkvTestSupport.h"

#include "base/Texts.h"
#include "common/DiscFixtures.h"
#include "common/TestSupport.h"
#include "mktools/MultiMkvJob.h"
#include "model/MatroskaChaptersXml.h"
#include "sources/MatroskaReader.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace mmkv;

namespace {

struct TEditionLayout
{
    QString Name;
    // Counted from 0, while the fixture's chapters are named from One: index 3 is "Four".
    QList<int> Parts; // job part indexes
};

// Reads file in create mode and fills the editions.
bool PrepareCreate(TMultiMKV &job, const QString &file, const QList<TEditionLayout> &editions,
                   TMKVChapterOption option, int defaultEdition = 0)
{
    // Reading comes first, because the parts handed to AddPart below are the ones the job made
    // from the file.
    if (!job.ReadSource(file))
        return false;
    for (const TEditionLayout &layout : editions) {
        TMultiEdition *e = job.AddMultiEdition();
        e->Name = layout.Name;
        for (int i : layout.Parts)
            e->AddPart(job.GetPart(i));
    }
    job.ChapterOption = option;
    // An index into editions, counted from 0: with "Short" and "Long", 1 makes "Long" the default.
    job.DefaultEdition = defaultEdition;
    return true;
}

// mkvpropedit gives every simple tag an IETF language; "und" is what an absent one means.
QString WithoutUnd(const QString &tags)
{
    QStringList lines = tags.split(QLatin1Char('\n'));
    // Drops just the lines that hold this element alone. A tag with another language stays, so a
    // real difference still shows in the comparison.
    lines.removeIf([](const QString &l) { return l.trimmed() == QLatin1String("<TagLanguageIETF>und</TagLanguageIETF>"); });
    return lines.join(QLatin1Char('\n'));
}

// One text per edition in file order, a letter for a set flag and a dash for a clear one: "od-" is
// ordered, default and visible, "o-h" is ordered, not default and hidden.
QStringList FlagsOf(const TMkChapters &chapters)
{
    QStringList r;
    for (const TEditionEntry *e : chapters.Editions)
        r << QStringLiteral("%1%2%3").arg(e->FlagOrdered ? "o" : "-", e->FlagDefault ? "d" : "-",
                                           e->FlagHidden ? "h" : "-");
    return r;
}

} // namespace

TEST(MultiMkvWrite, WriteAndRestoreKeepEachFilesBackup)
{
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("mkvextract");
    QString log;
    const QString segments = discfix::MkvWithSegmentChapters(&log);
    const QString editions = discfix::MkvWithEditionsAndTags(&log);
    ASSERT_FALSE(segments.isEmpty() || editions.isEmpty()) << log.toStdString();
    const QString dir = testsupport::makeTempDir(QStringLiteral("multimkv-write"));
    const QString film = CopyInto(segments, dir, QStringLiteral("Film.mkv"));
    const QString other = CopyInto(editions, dir, QStringLiteral("Other.mkv"));
    // Taken before the first write, as the measure for the restores at the end.
    const QString filmChapters = ExtractedChapters(film), filmTags = ExtractedTags(film);
    const QString otherChapters = ExtractedChapters(other), otherTags = ExtractedTags(other);
    // If the extraction had given nothing, comparing empty texts after the restore would prove
    // nothing.
    ASSERT_FALSE(filmChapters.isEmpty() || filmTags.isEmpty() || otherChapters.isEmpty());

    // First write: two editions of visible chapters, the second one default.
    TMultiMKV first(false);
    ASSERT_TRUE(PrepareCreate(first, film, {{"Short", {0, 1, 2}}, {"Long", {0, 1, 3, 4}}}, mcoParts, 1));
    QStringList written;
    // Collects the edition names while the job still holds its full output; the segment edition
    // comes after those of the user.
    first.AfterWrite = [&](TMultiMKV &job) {
        for (const TEditionEntry *e : job.OutputChapters->Editions)
            written << e->Comment;
    };
    ASSERT_TRUE(first.WriteChaptersAndTags(QString())) << first.ErrorText.toStdString();
    EXPECT_EQ(written, QStringList({"Short", "Long", "Segment Info"}));
    const QString backup = dir + "/Film.mkv.chapters_org.xml";
    EXPECT_EQ(first.ChaptersBackupFile(), backup);
    ASSERT_TRUE(QFileInfo::exists(backup));
    ASSERT_TRUE(QFileInfo::exists(dir + "/Film.mkv.tags_org.xml"));
    // Kept to show byte for byte that neither later writes nor a refused restore touch the first
    // backup.
    const QByteArray backupBytes = testsupport::readFile(backup);

    TMkChapters segs;
    QString err;
    LoadChaptersXml(segs, err, dir + "/chapters_segments.xml", false);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    ASSERT_EQ(segs.Count(), 1);
    EXPECT_EQ(segs.GetEdition(0)->Comment.trimmed(), QStringLiteral("Segment Info"));
    // All five segments are listed, although "Short" plays three of them and "Long" four.
    EXPECT_EQ(segs.GetEdition(0)->Atoms.Count(), 5);

    {
        // What the file holds now: read back by a split job and the reader.
        TMultiMKV check(true);
        ASSERT_TRUE(check.ReadSource(film)) << check.ErrorText.toStdString();
        EXPECT_TRUE(check.SegmentInfo);
        EXPECT_EQ(check.PartCount(), 5);
        // The file holds three editions. The hidden one with the segments is reported through
        // SegmentInfo and the parts, and is not counted here.
        ASSERT_EQ(check.EditionCount(), 2);
        EXPECT_EQ(check.GetEdition(0)->Name, QStringLiteral("Short"));
        EXPECT_EQ(check.GetEdition(1)->Name, QStringLiteral("Long"));
        EXPECT_EQ(check.GetEdition(1)->Count(), 4);
        EXPECT_EQ(FlagsOf(check.SourceChapters), QStringList({"o--", "od-", "o-h"}));
        // The third chapter of "Long" comes from part index 3, since index 2 is left out: it runs
        // from 3 to 4 s and is named "Four".
        const TChapterAtom *a = check.SourceChapters.GetEdition(1)->GetAtom(2);
        EXPECT_EQ(a->Start, Ns(3));
        EXPECT_EQ(a->End, Ns(4));
        EXPECT_FALSE(a->FlagHidden);
        EXPECT_EQ(a->Name, QStringLiteral("Four"));
        // The statistics tags stay, the file's other tags give way to the TITLE tags.
        const QString tags = ExtractedTags(film);
        EXPECT_TRUE(tags.contains(QLatin1String("_STATISTICS_TAGS")));
        EXPECT_FALSE(tags.contains(QLatin1String("<String>Segments</String>")));
    }

    // A second write (hidden chapters) replaces the program's own files only when allowed, and
    // leaves the backup as it was.
    TMultiMKV second(false);
    ASSERT_TRUE(PrepareCreate(second, film, {{"Only", {0, 1}}}, mcoNone));
    // No AskOverwrite is set yet and the files of the first write are still there, so the job has
    // to refuse.
    EXPECT_FALSE(second.WriteChaptersAndTags(QString()));
    EXPECT_TRUE(second.ErrorText.startsWith(LangDialogText(297)));
    QStringList asked;
    // Set on the job that was just refused: it can write after all, without reading the source
    // again.
    second.AskOverwrite = [&](const QStringList &files) {
        asked = files;
        return true;
    };
    ASSERT_TRUE(second.WriteChaptersAndTags(QString())) << second.ErrorText.toStdString();
    // The backup is not in the question, as it is not going to be replaced.
    EXPECT_EQ(asked, QStringList({dir + "/chapters.xml", dir + "/tags.xml", dir + "/chapters_segments.xml"}));
    EXPECT_EQ(testsupport::readFile(backup), backupBytes);
    // After the call OutputChapters holds just the segment edition, while the file has both, as
    // the reader shows below. A test that wants the full output has to take it in AfterWrite.
    EXPECT_EQ(FlagsOf(*second.OutputChapters), QStringList({"o-h"}));
    {
        TMatroska_Parser parser(film, {mptChaps});
        TMkChapters now;
        ASSERT_TRUE(parser.GetChapters(now, false));
        EXPECT_EQ(FlagsOf(now), QStringList({"od-", "o-h"}));
        // With mcoNone the chapters are written hidden; with mcoParts above they were visible.
        EXPECT_TRUE(now.GetEdition(0)->GetAtom(0)->FlagHidden);
    }

    // The other file of the folder gets a backup of its own.
    TMultiMKV third(false);
    // Needed from the start: the writes for Film.mkv left their XML files in this folder, under
    // names that are not tied to the movie.
    third.AskOverwrite = [](const QStringList &) { return true; };
    ASSERT_TRUE(PrepareCreate(third, other, {{"Other", {0}}}, mcoParts));
    ASSERT_TRUE(third.WriteChaptersAndTags(QString())) << third.ErrorText.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir + "/Other.mkv.chapters_org.xml"));
    EXPECT_EQ(testsupport::readFile(backup), backupBytes);

    // The second job restores from the backup that the first one made, so the file goes back to
    // its state before both writes, not to the one between them.
    ASSERT_TRUE(second.RestoreOriginal()) << second.ErrorText.toStdString();
    EXPECT_EQ(ExtractedChapters(film), filmChapters);
    EXPECT_EQ(WithoutUnd(ExtractedTags(film)), WithoutUnd(filmTags));
    ASSERT_TRUE(third.RestoreOriginal()) << third.ErrorText.toStdString();
    EXPECT_EQ(ExtractedChapters(other), otherChapters);
    EXPECT_EQ(WithoutUnd(ExtractedTags(other)), WithoutUnd(otherTags));

    // Another file under the name of the first one: the backup does not belong to it.
    CopyInto(editions, dir, QStringLiteral("Film.mkv"));
    TMultiMKV stranger(false);
    ASSERT_TRUE(stranger.ReadSource(film));
    EXPECT_FALSE(stranger.RestoreOriginal());
    EXPECT_TRUE(stranger.ErrorText.contains(backup)) << stranger.ErrorText.toStdString();
    // The content copied in came from the fixture of Other.mkv, so its chapters are the ones to
    // find when the refused restore changed nothing.
    EXPECT_EQ(ExtractedChapters(film), otherChapters);
    EXPECT_EQ(testsupport::readFile(backup), backupBytes);

    // Without a backup there is nothing to restore: said, naming the missing backup.
    TMultiMKV none(false);
    ASSERT_TRUE(none.ReadSource(other));
    // Removed after ReadSource, so the refusal has to come from what is on disk when
    // RestoreOriginal runs.
    QFile::remove(dir + "/Other.mkv.chapters_org.xml");
    EXPECT_FALSE(none.RestoreOriginal());
    EXPECT_TRUE(none.ErrorText.contains(dir + "/Other.mkv.chapters_org.xml")) << none.ErrorText.toStdString();
}

TEST(MultiMkvWrite, UserFilesAreNotReplacedWithoutAsking)
{
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("mkvextract");
    QString log;
    const QString segments = discfix::MkvWithSegmentChapters(&log);
    ASSERT_FALSE(segments.isEmpty()) << log.toStdString();
    const QString dir = testsupport::makeTempDir(QStringLiteral("multimkv-user"));
    const QString film = CopyInto(segments, dir, QStringLiteral("Film.mkv"));
    testsupport::writeFile(dir + "/chapters.xml", "the user's own chapters\n");
    const QString before = ExtractedChapters(film);

    // The refusal goes first: it has to leave the user's file and the movie as they were, which
    // the second pass then starts from. The other way round the user's text would already be gone.
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        TMultiMKV job(false);
        ASSERT_TRUE(PrepareCreate(job, film, {{"A", {0, 1}}}, mcoParts));
        QStringList asked;
        job.AskOverwrite = [&](const QStringList &files) {
            asked = files;
            return answer;
        };
        EXPECT_EQ(job.WriteChaptersAndTags(QString()), answer);
        // The same single file in both passes, which also shows that the refused write left no
        // tags.xml or chapters_segments.xml behind.
        EXPECT_EQ(asked, QStringList({dir + "/chapters.xml"}));
        if (!answer) {
            EXPECT_TRUE(job.ErrorText.contains(dir + "/chapters.xml"));
            EXPECT_EQ(testsupport::readFile(dir + "/chapters.xml"), QByteArray("the user's own chapters\n"));
            EXPECT_EQ(ExtractedChapters(film), before);
        } else {
            EXPECT_NE(ExtractedChapters(film), before);
        }
    }
}

TEST(MultiMkvWrite, ExternalChaptersAndTheirFallback)
{
    REQUIRE_TOOL("mkvpropedit");
    QString log;
    const QString segments = discfix::MkvWithSegmentChapters(&log);
    ASSERT_FALSE(segments.isEmpty()) << log.toStdString();
    const QString dir = testsupport::makeTempDir(QStringLiteral("multimkv-extern"));
    const QString film = CopyInto(segments, dir, QStringLiteral("Film.mkv"));
    const QString external = dir + "/external.xml";
    // The chapters have no end, so "Y" lasts from 0.5 s to the start of "Z" at 1.5 s and crosses
    // the segment border at 1 s.
    testsupport::writeFile(external, ChaptersXml({{1, false, false, {{0, -1, "X"}, {0.5, -1, "Y"}, {1.5, -1, "Z"}}}})
                                         .toUtf8());

    struct Case {
        const char *what;
        QString chapterFile;
        QStringList firstNames;
        QList<qint64> firstStarts;
    };
    const Case cases[] = {
        {"edition 1 from the file, edition 2 one chapter per segment", external, {"X", "Y", "Z"},
         {0, Ns(0.5), Ns(1.5)}},
        {"a missing file: one chapter per segment everywhere", dir + "/missing.xml", {"One", "Two"}, {0, Ns(1)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TMultiMKV job(false);
        // The second case can meet the XML files of the first one, so replacing them is allowed.
        job.AskOverwrite = [](const QStringList &) { return true; };
        ASSERT_TRUE(PrepareCreate(job, film, {{"A", {0, 1}}, {"B", {2}}}, mcoExtern, 1));
        std::unique_ptr<TMkChapters> out;
        // A clone, because the job changes OutputChapters before the call returns.
        job.AfterWrite = [&](TMultiMKV &j) { out = j.OutputChapters->Clone(); };
        ASSERT_TRUE(job.WriteChaptersAndTags(c.chapterFile)) << job.ErrorText.toStdString();
        ASSERT_TRUE(out);
        // In this mode the default index 1 given above sets no flag: none of the three texts has a
        // "d".
        EXPECT_EQ(FlagsOf(*out), QStringList({"o--", "o--", "o-h"}));
        QStringList names;
        QList<qint64> starts;
        // Visible chapters only: a chapter running over a segment's end goes on as a hidden one.
        for (const TChapterAtom *a : out->GetEdition(0)->Atoms) {
            // For "Y" this skips the hidden piece that starts at 1 s, which leaves 0, 0.5 and 1.5
            // s.
            if (a->FlagHidden)
                continue;
            names << a->Name;
            starts << a->Start;
        }
        EXPECT_EQ(names, c.firstNames);
        EXPECT_EQ(starts, c.firstStarts);
        // Edition "B" plays part index 2, so it has the one chapter "Three" at 2 s in both cases:
        // the external file reaches just the first edition.
        ASSERT_EQ(out->GetEdition(1)->Atoms.Count(), 1);
        EXPECT_EQ(out->GetEdition(1)->GetAtom(0)->Name, QStringLiteral("Three"));
        EXPECT_EQ(out->GetEdition(1)->GetAtom(0)->Start, Ns(2));
        // Puts the original chapters back, so that the next case reads the same five segments
        // again.
        TMultiMKV restore(false);
        ASSERT_TRUE(restore.ReadSource(film));
        ASSERT_TRUE(restore.RestoreOriginal()) << restore.ErrorText.toStdString();
    }
}

TEST(MultiMkvWrite, FileWithoutTags)
{
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("mkvextract");
    const QString file = MkvWithChapters(ChaptersXml({{1, false, false, {{0, -1, "A"}, {0.5, -1, "B"}}}}));
    ASSERT_FALSE(file.isEmpty());
    // An empty file name after "all:" makes mkvpropedit remove all tags, the track statistics
    // included.
    ASSERT_EQ(testsupport::runTool(QStringLiteral("mkvpropedit"), {file, "--tags", "all:"}), 0);
    const QString chapters = ExtractedChapters(file);

    TMultiMKV job(false);
    ASSERT_TRUE(PrepareCreate(job, file, {{"Both", {0, 1}}}, mcoParts));
    EXPECT_FALSE(job.SourceTags);
    ASSERT_TRUE(job.WriteChaptersAndTags(QString())) << job.ErrorText.toStdString();
    // There were no tags to save, so no backup of them is made.
    EXPECT_FALSE(QFileInfo::exists(job.TagsBackupFile()));
    const QString tags = ExtractedTags(file);
    EXPECT_TRUE(tags.contains(QLatin1String("<String>Both</String>")));
    // Statistics tags are kept when the source has them, not made anew.
    EXPECT_FALSE(tags.contains(QLatin1String("_STATISTICS_TAGS")));

    // The chapters come back; the tags, without a backup, stay as they are.
    ASSERT_TRUE(job.RestoreOriginal()) << job.ErrorText.toStdString();
    EXPECT_EQ(ExtractedChapters(file), chapters);
    // The TITLE tag "Both" is therefore still in the file after the restore.
    EXPECT_EQ(ExtractedTags(file), tags);
}
