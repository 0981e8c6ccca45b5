// The reader against files made by mkvmerge and ffmpeg: chapters and tags must equal what
// mkvextract extracts, duration, segment UID and track UIDs what mkvmerge -J reports.
#include "common/TestSupport.h"
#include "langtags/LegacyLanguages.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaTags.h"
#include "sources/MatroskaReader.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLockFile>
#include <QProcess>

#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using testsupport::runTool;

// A fixed directory below the test work directory, not a temporary one: files made by one test
// process are found again by the next. mkpath also succeeds when the directory exists, so each
// call may ask for it.
QString FixtureDir()
{
    const QString dir = QStringLiteral(MORVANE_TEST_WORK_DIR) + "/matroska_fixtures";
    QDir().mkpath(dir);
    return dir;
}

// The first edition mixes the cases a display can have: IETF language only, legacy language only,
// a country, and for "Main" no language. Its first ChapterUID is 2^64-1, the largest a 64-bit
// field holds. The second edition has no EditionUID and its chapter no display, which takes the
// branches for a generated UID and for an empty display list.
const char *kChaptersXml = R"(<?xml version="1.0"?>
<Chapters>
  <EditionEntry>
    <EditionUID>123456</EditionUID>
    <EditionFlagDefault>1</EditionFlagDefault>
    <ChapterAtom>
      <ChapterUID>18446744073709551615</ChapterUID>
      <ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>
      <ChapterTimeEnd>00:00:01.000000000</ChapterTimeEnd>
      <ChapterDisplay><ChapterString>Intro</ChapterString><ChapLanguageIETF>en-US</ChapLanguageIETF></ChapterDisplay>
      <ChapterDisplay><ChapterString>Einführung</ChapterString><ChapterLanguage>ger</ChapterLanguage></ChapterDisplay>
      <ChapterDisplay><ChapterString>Introducción</ChapterString><ChapLanguageIETF>es-419</ChapLanguageIETF></ChapterDisplay>
      <ChapterAtom><ChapterTimeStart>00:00:00.500000000</ChapterTimeStart>
        <ChapterDisplay><ChapterString>Nested</ChapterString><ChapterLanguage>fre</ChapterLanguage><ChapterCountry>ca</ChapterCountry></ChapterDisplay></ChapterAtom>
    </ChapterAtom>
    <ChapterAtom>
      <ChapterTimeStart>00:00:01.000000000</ChapterTimeStart>
      <ChapterFlagHidden>1</ChapterFlagHidden>
      <ChapterFlagEnabled>0</ChapterFlagEnabled>
      <ChapterDisplay><ChapterString>Main</ChapterString></ChapterDisplay>
    </ChapterAtom>
  </EditionEntry>
  <EditionEntry><EditionFlagOrdered>1</EditionFlagOrdered><EditionFlagHidden>1</EditionFlagHidden>
    <ChapterAtom><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart><ChapterTimeEnd>00:00:01.900000000</ChapterTimeEnd>
      <ChapterTrack><ChapterTrackNumber>1</ChapterTrackNumber><ChapterTrackNumber>2</ChapterTrackNumber></ChapterTrack></ChapterAtom>
  </EditionEntry>
</Chapters>
)";

// The first tag names no UID and has a nested simple tag and a binary one. The second points at
// the EditionUID and the first ChapterUID of kChaptersXml, so the target list has two kinds of UID
// to compare.
const char *kTagsXml = R"(<?xml version="1.0"?>
<Tags>
  <Tag><Targets><TargetTypeValue>50</TargetTypeValue><TargetType>MOVIE</TargetType></Targets>
    <Simple><Name>TITLE</Name><String>Test film</String><TagLanguage>ger</TagLanguage>
      <Simple><Name>SUBTITLE</Name><String>Nested</String><TagLanguageIETF>de-CH</TagLanguageIETF><DefaultLanguage>0</DefaultLanguage></Simple></Simple>
    <Simple><Name>COVER</Name><Binary>AQKg/w==</Binary></Simple>
  </Tag>
  <Tag><Targets><TargetTypeValue>30</TargetTypeValue><EditionUID>123456</EditionUID><ChapterUID>18446744073709551615</ChapterUID></Targets>
    <Simple><Name>ARTIST</Name><String>Somebody</String><TagLanguage>und</TagLanguage></Simple></Tag>
</Tags>
)";

// Simple chapters at 0 s and 1.25 s, both inside the two seconds of the generated clip, with names
// but without languages.
const char *kOggChapters = "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Opening\nCHAPTER02=00:00:01.250\nCHAPTER02NAME=Ende\n";

const char *kSrt = "1\n00:00:00,100 --> 00:00:00,900\nHello\n\n2\n00:00:01,000 --> 00:00:01,800\nWorld\n";

// Runs a tool in dir, so the relative file names in args belong to the fixtures there. A failure
// is recorded with the command and its output and answered as false, which lets a chain of && stop
// at the first broken step.
bool Run(const QString &tool, const QStringList &args, const QString &dir)
{
    QByteArray out;
    const int rc = runTool(tool, args, &out, dir);
    // mkvmerge exits with 1 when it only warned and still wrote its file, so that code passes. For
    // every other tool, anything but 0 is a failure.
    if (rc != 0 && !(tool == "mkvmerge" && rc == 1)) {
        ADD_FAILURE() << tool.toStdString() << " " << args.join(' ').toStdString() << ": " << out.toStdString();
        return false;
    }
    return true;
}

// ffmpeg writing Matroska to a pipe: the Segment gets an unknown size.
bool FfmpegToPipe(const QStringList &args, const QString &outFile, const QString &dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    // The redirection has to be set before start(). ffmpeg itself still writes to "pipe:", where
    // it does not seek back to fill in the sizes it learns only at the end; that is what leaves
    // the Segment size unknown.
    p.setStandardOutputFile(outFile);
    p.start("ffmpeg", args);
    // waitForFinished is false both when ffmpeg could not be started and when two minutes (120000
    // ms) have passed. A crash is caught by exitStatus, since exitCode means something only after
    // a normal exit.
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        ADD_FAILURE() << "ffmpeg to a pipe: " << p.readAllStandardError().toStdString();
    return ok;
}

// Makes the test files once per build tree; answers the list of files.
QStringList MakeFixturesOnce()
{
    const QString dir = FixtureDir();
    // The marker alone decides whether the files are made again; the files themselves are not
    // looked at. Whoever changes the inputs or commands below must change this name too, or build
    // trees that already have the marker go on testing the old files.
    const QString done = dir + "/done.v4";
    const QStringList files = {"full.mkv", "scale.mkv", "audio.mka", "subs.mks", "web.webm",
                               "ffmpeg.mkv", "pipe.mkv", "biguid.mkv"};
    QStringList paths;
    for (const QString &f : files)
        paths << dir + "/" + f;
    if (QFile::exists(done))
        return paths;
    testsupport::writeFile(dir + "/chapters.xml", kChaptersXml);
    testsupport::writeFile(dir + "/tags.xml", kTagsXml);
    testsupport::writeFile(dir + "/chapters.txt", kOggChapters);
    testsupport::writeFile(dir + "/subs.srt", kSrt);
    // AttachmentsThroughTheSeekHead compares this text, the file name and the description "notes"
    // literally.
    testsupport::writeFile(dir + "/attach.txt", "attached text\n");
    // With a time base of 1/1000 the numbers are milliseconds: the chapters run from 0 to 0.8 s
    // and from 0.8 to 2 s. The file is the third input of the ffmpeg calls after the two lavfi
    // sources, hence index 2 in -map_metadata and -map_chapters.
    testsupport::writeFile(dir + "/meta.txt",
                           ";FFMETADATA1\ntitle=Pipe title\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=800\ntitle=First\n"
                           "[CHAPTER]\nTIMEBASE=1/1000\nSTART=800\nEND=2000\ntitle=Second\n");
    // Two seconds at 25 frames a second, 50 frames of 40 ms. -y overwrites what an interrupted
    // earlier run may have left, where ffmpeg would otherwise refuse or ask.
    const QStringList lavfi = {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=duration=2:size=160x120:rate=25",
                               "-f", "lavfi", "-i", "sine=duration=2"};
    // Default flags on, so that the video track counts for the video times.
    const QStringList flags = {"-disposition:v:0", "default", "-disposition:a:0", "default"};
    // The order matters: src.mkv and src.webm feed the mkvmerge calls, and biguid.mkv is a copy of
    // the finished full.mkv. QFile::copy does not overwrite, so an old copy is removed first, and
    // "|| true" keeps the chain going when there was none. The UID set at the end is 2^64-59, too
    // large for a signed 64-bit number.
    bool ok = Run("ffmpeg", lavfi + flags + QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "src.mkv"}, dir)
              && Run("ffmpeg", lavfi + flags + QStringList{"-c:v", "libvpx-vp9", "-deadline", "realtime", "-c:a", "libopus", "src.webm"}, dir)
              && Run("mkvmerge", {"-q", "-o", "full.mkv", "--chapters", "chapters.xml", "--global-tags", "tags.xml",
                                  "--attachment-description", "notes", "--attach-file", "attach.txt", "src.mkv", "subs.srt"}, dir)
              && Run("mkvmerge", {"-q", "-o", "scale.mkv", "--timestamp-scale", "100000", "--chapters", "chapters.txt",
                                  "src.mkv"}, dir)
              && Run("mkvmerge", {"-q", "-o", "audio.mka", "--chapters", "chapters.txt", "--global-tags", "tags.xml",
                                  "-D", "src.mkv"}, dir)
              && Run("mkvmerge", {"-q", "-o", "subs.mks", "--chapters", "chapters.xml", "subs.srt"}, dir)
              && Run("mkvmerge", {"-q", "--webm", "-o", "web.webm", "--chapters", "chapters.txt", "src.webm"}, dir)
              && Run("ffmpeg", lavfi + QStringList{"-i", "meta.txt", "-map_metadata", "2", "-map_chapters", "2",
                                                   "-map", "0", "-map", "1"} + flags + QStringList{"-c:v", "libx264", "-preset", "ultrafast",
                                                   "-c:a", "aac", "-metadata:s:a:0", "language=ger", "ffmpeg.mkv"}, dir)
              && FfmpegToPipe(lavfi + QStringList{"-i", "meta.txt", "-map_metadata", "2", "-map_chapters", "2",
                                                  "-map", "0", "-map", "1"} + flags + QStringList{"-c:v", "libx264", "-preset", "ultrafast",
                                                  "-c:a", "aac", "-f", "matroska", "pipe:"},
                              dir + "/pipe.mkv", dir)
              && (QFile::remove(dir + "/biguid.mkv") || true) && QFile::copy(dir + "/full.mkv", dir + "/biguid.mkv")
              && Run("mkvpropedit", {"biguid.mkv", "--edit", "track:1", "--set", "track-uid=18446744073709551557"}, dir);
    // Written last and only after every step worked, so a run that fails or is killed half way
    // leaves no marker and the next one starts over.
    if (ok)
        testsupport::writeFile(done, "ok");
    return ok ? paths : QStringList();
}

// Nanoseconds of a time as mkvextract writes it, or -1 if the text does not have three parts, as
// with a missing element. Whole numbers are used throughout, because a double could lose the last
// digits of a long time.
qint64 TimeNs(const QString &text)
{
    // HH:MM:SS.nnnnnnnnn
    const QStringList hms = text.split(':');
    if (hms.size() != 3)
        return -1;
    const QStringList sec = hms[2].split('.');
    qint64 ns = (hms[0].toLongLong() * 3600 + hms[1].toLongLong() * 60 + sec[0].toLongLong()) * 1000000000LL;
    // The fraction is filled with zeros on the right to nine digits and cut there: "00:00:01.9"
    // gives 1 s plus "900000000", which is 1900000000, and not 1 s plus 9 ns.
    if (sec.size() > 1)
        ns += sec[1].leftJustified(9, '0').left(9).toLongLong();
    return ns;
}

// Direct children only, in document order. ChapterAtom and Simple nest in themselves, so a search
// at any depth such as elementsByTagName would count the inner ones with the outer. A null element
// gives an empty list, which the comparison of ChapterTrack relies on.
QList<QDomElement> Children(const QDomElement &e, const QString &name)
{
    QList<QDomElement> out;
    for (QDomElement c = e.firstChildElement(name); !c.isNull(); c = c.nextSiblingElement(name))
        out << c;
    return out;
}

// def stands in only for an element that is absent; one that is there but empty gives an empty
// text. The callers pass Matroska's default values here.
QString Text(const QDomElement &e, const QString &name, const QString &def = QString())
{
    const QDomElement c = e.firstChildElement(name);
    return c.isNull() ? def : c.text();
}

// Walks the XML and the read chapters side by side and calls itself for nested chapters. where
// grows into a path such as "full.mkv edition0/atom0/atom0" that names the place of a difference.
// A failing ASSERT leaves only this call, before a wrong count could lead to an index beyond the
// list; the caller goes on with the next chapter.
void CompareAtoms(const QList<QDomElement> &xml, const TOwningList<TChapterAtom> &atoms, const std::string &where)
{
    ASSERT_EQ(atoms.Count(), xml.size()) << where;
    for (int i = 0; i < xml.size(); ++i) {
        const QDomElement &x = xml[i];
        const TChapterAtom *a = atoms.At(i);
        const std::string w = where + "/atom" + std::to_string(i);
        // UIDs are compared as text, so 18446744073709551615 has to come through with every digit.
        EXPECT_EQ(a->ChapterUID, Text(x, "ChapterUID", "0")) << w;
        EXPECT_EQ(a->Start, TimeNs(Text(x, "ChapterTimeStart"))) << w;
        const QString end = Text(x, "ChapterTimeEnd");
        // A chapter without an end is told by its empty EndText; the number in End is not looked
        // at then.
        if (end.isEmpty()) {
            EXPECT_TRUE(a->EndText.isEmpty()) << w;
        } else {
            EXPECT_EQ(a->End, TimeNs(end)) << w;
        }
        EXPECT_EQ(a->FlagHidden, Text(x, "ChapterFlagHidden", "0") == "1") << w;
        EXPECT_EQ(a->FlagEnabled, Text(x, "ChapterFlagEnabled", "1") == "1") << w;
        EXPECT_EQ(a->SegmentUID.toLower(), Text(x, "ChapterSegmentUID").toLower()) << w;
        QStringList tracks;
        for (const QDomElement &t : Children(x.firstChildElement("ChapterTrack"), "ChapterTrackNumber"))
            tracks << t.text();
        // Both sides are lists, so the order of the track numbers counts as well as their values.
        QStringList ours;
        for (const TChapterTrackNumber *t : a->Tracks)
            ours << t->TrackUID;
        EXPECT_EQ(ours, tracks) << w;
        const QList<QDomElement> displays = Children(x, "ChapterDisplay");
        ASSERT_EQ(a->Displays.Count(), displays.size()) << w;
        for (int d = 0; d < displays.size(); ++d) {
            const TChapterDisplay *disp = a->Displays.At(d);
            EXPECT_EQ(disp->ChapterString, Text(displays[d], "ChapterString")) << w << " display " << d;
            QStringList langs;
            for (const QDomElement &l : Children(displays[d], "ChapLanguageIETF"))
                langs << l.text();
            // Without IETF tags the legacy codes are converted; without either "eng" counts.
            if (langs.isEmpty()) {
                for (const QDomElement &l : Children(displays[d], "ChapterLanguage"))
                    langs << LanguageToBCP47(l.text());
                if (langs.isEmpty())
                    langs << "en";
            }
            EXPECT_EQ(disp->LanguagesIETF, langs) << w << " display " << d;
            // EBML strings may be padded with zero bytes; none of that padding may end up in the
            // text.
            EXPECT_FALSE(disp->ChapterString.contains(QChar(0)));
        }
        // The name of a chapter is the text of its first display, whatever languages the others
        // have.
        if (!displays.isEmpty()) {
            EXPECT_EQ(a->Name, Text(displays[0], "ChapterString")) << w;
        }
        CompareAtoms(Children(x, "ChapterAtom"), a->Atoms, w);
    }
}

// Compares every edition with what mkvextract writes to standard output ("-"). An exit code other
// than 0 ends the comparison, warnings included.
void CompareChapters(const QString &file, const TMkChapters &ours)
{
    QByteArray xml;
    ASSERT_EQ(runTool("mkvextract", {file, "chapters", "-"}, &xml), 0) << xml.toStdString();
    QDomDocument doc;
    // Empty output means no chapters and is not given to the XML parser, which would reject it.
    // The comma expression first fills doc and then takes the editions from it.
    const QList<QDomElement> editions =
        xml.trimmed().isEmpty() ? QList<QDomElement>() : (doc.setContent(xml), Children(doc.documentElement(), "EditionEntry"));
    ASSERT_EQ(ours.Count(), editions.size()) << file.toStdString();
    for (int e = 0; e < editions.size(); ++e) {
        const TEditionEntry *ed = ours.GetEdition(e);
        const QDomElement &x = editions[e];
        const std::string w = QFileInfo(file).fileName().toStdString() + " edition" + std::to_string(e);
        // without one the edition keeps a generated UID
        if (Text(x, "EditionUID").isEmpty()) {
            EXPECT_FALSE(ed->EditionUID.isEmpty()) << w;
        } else {
            EXPECT_EQ(ed->EditionUID, Text(x, "EditionUID")) << w;
        }
        EXPECT_EQ(ed->FlagHidden, Text(x, "EditionFlagHidden", "0") == "1") << w;
        EXPECT_EQ(ed->FlagDefault, Text(x, "EditionFlagDefault", "0") == "1") << w;
        EXPECT_EQ(ed->FlagOrdered, Text(x, "EditionFlagOrdered", "0") == "1") << w;
        CompareAtoms(Children(x, "ChapterAtom"), ed->Atoms, w);
    }
}

// One function for both levels: with parent null it compares the simple tags directly below tag,
// otherwise the children of parent. On the deeper levels tag is only passed along.
void CompareSimpleTags(const QList<QDomElement> &xml, const TSimpleTagClass *parent, const TTagClass *tag,
                       const std::string &where)
{
    const int count = parent ? parent->Count() : tag->SimpleTagCount();
    ASSERT_EQ(count, xml.size()) << where;
    for (int i = 0; i < xml.size(); ++i) {
        // The two getters count differently: GetChild starts at 0 and GetSimpleTag at 1, so the
        // first entry is GetChild(0) but GetSimpleTag(1).
        const TSimpleTagClass *s = parent ? parent->GetChild(i) : tag->GetSimpleTag(i + 1);
        const QDomElement &x = xml[i];
        const std::string w = where + "/simple" + std::to_string(i);
        EXPECT_EQ(s->Name, Text(x, "Name")) << w;
        const QDomElement bin = x.firstChildElement("Binary");
        if (bin.isNull()) {
            EXPECT_TRUE(s->IsString) << w;
            EXPECT_EQ(s->Value, Text(x, "String")) << w;
        } else {
            EXPECT_FALSE(s->IsString) << w;
            EXPECT_EQ(s->Value.toLower(), bin.text().toLower()) << w;
        }
        // The IETF tag wins. A legacy "und" alone stays "und"; any other legacy code alone becomes
        // "?", a mark that is no language tag and so shows up as a difference. The fixtures
        // therefore count on mkvextract giving the IETF tag for languages such as "ger".
        QString lang = Text(x, "TagLanguageIETF");
        if (lang.isEmpty() && !Text(x, "TagLanguage").isEmpty())
            lang = Text(x, "TagLanguage") == "und" ? "und" : QString("?");
        // Neither: Matroska's default, as the tags XML reader takes what mkvextract writes.
        if (lang.isEmpty() && x.firstChildElement("TagLanguage").isNull())
            lang = "und";
        EXPECT_EQ(s->TagLanguageIETF, lang) << w;
        // An absent TagDefault is 1 (mkvextract leaves it out then), as the tags XML reader
        // takes an absent DefaultLanguage; any other number is kept.
        EXPECT_EQ(s->DefaultLanguage, Text(x, "DefaultLanguage", "1").toULongLong()) << w;
        CompareSimpleTags(Children(x, "Simple"), s, tag, w);
    }
}

void CompareTags(const QString &file, const TMkTags &ours)
{
    QByteArray xml;
    ASSERT_EQ(runTool("mkvextract", {file, "tags", "-"}, &xml), 0) << xml.toStdString();
    QList<QDomElement> tags;
    QDomDocument doc;
    if (!xml.trimmed().isEmpty()) {
        doc.setContent(xml);
        tags = Children(doc.documentElement(), "Tag");
    }
    // A file without tags must give no set at all, not one empty set. With tags, all of them are
    // expected in a single set, matched by position.
    if (tags.isEmpty()) {
        EXPECT_EQ(ours.Count(), 0);
        return;
    }
    ASSERT_EQ(ours.Count(), 1);
    const TTagsClass *set = ours.GetTags(0);
    ASSERT_EQ(set->Count(), tags.size());
    for (int t = 0; t < tags.size(); ++t) {
        const TTagClass *tag = set->GetTag(t);
        const std::string w = QFileInfo(file).fileName().toStdString() + " tag" + std::to_string(t);
        const QDomElement targets = tags[t].firstChildElement("Targets");
        // 50 is Matroska's default for an absent TargetTypeValue. It also applies when the whole
        // Targets element is missing, since Text on a null element answers the default.
        EXPECT_EQ(tag->GetTargets()->TargetTypeValue, Text(targets, "TargetTypeValue", "50")) << w;
        EXPECT_EQ(tag->GetTargets()->TargetType, Text(targets, "TargetType")) << w;
        QStringList uids;
        // All children are walked, not one kind after the other, so that UIDs of different kinds
        // keep their order in the file. The position in kinds is compared with the number of the
        // reader's Kind, so this list must stay in the order of that enum: an EditionUID of 123456
        // becomes "1:123456" on both sides.
        for (QDomElement c = targets.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            static const QStringList kinds = {"TrackUID", "EditionUID", "ChapterUID", "AttachmentUID"};
            if (kinds.contains(c.tagName()))
                uids << QString::number(kinds.indexOf(c.tagName())) + ":" + c.text();
        }
        QStringList ourUids;
        for (int i = 0; i < tag->GetTargets()->Count(); ++i)
            ourUids << QString::number(int(tag->GetTargets()->GetTarget(i)->Kind)) + ":" + tag->GetTargets()->GetTarget(i)->UID;
        EXPECT_EQ(ourUids, uids) << w;
        CompareSimpleTags(Children(tags[t], "Simple"), nullptr, tag, w);
    }
}

// ctest runs each test in its own process, possibly at the same time: one makes the files.
QStringList MakeFixtures()
{
    // The static is filled once per process, and a failure is kept too: later tests in the same
    // process get the empty list at once instead of running the tools again.
    static const QStringList files = [] {
        QLockFile lock(FixtureDir() + "/make.lock");
        // Zero switches off the age limit of the lock. With the default of 30 seconds, a waiting
        // process could take a lock for abandoned while its owner is still encoding, and both
        // would write the same files. Once the lock is free, the waiting process finds the marker
        // and uses the finished files.
        lock.setStaleLockTime(0);
        if (!lock.lock())
            return QStringList();
        return MakeFixturesOnce();
    }();
    return files;
}

// What mkvmerge -J reports. Output that is no JSON gives a discarded value instead of an
// exception, which callers can test with is_discarded().
nlohmann::json Identify(const QString &file)
{
    QByteArray out;
    EXPECT_EQ(runTool("mkvmerge", {"-J", file}, &out), 0);
    return nlohmann::json::parse(out.toStdString(), nullptr, false);
}

// SetUp runs before every test, but only the first one in a build tree makes the files. A fatal
// failure in it keeps the test body from running, so the tests can take the files as given.
class MatroskaPeers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_TOOL("mkvmerge");
        REQUIRE_TOOL("mkvextract");
        REQUIRE_TOOL("mkvpropedit");
        REQUIRE_TOOL("ffmpeg");
        files = MakeFixtures();
        ASSERT_FALSE(files.isEmpty()) << "could not make the test files";
    }
    QStringList files;
};

} // namespace

TEST_F(MatroskaPeers, ChaptersAndTagsEqualMkvextract)
{
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        TMatroska_Parser p(file, TMkParserTasks{mptChaps, mptTags, mptDuration});
        ASSERT_TRUE(p.SegmentFound);
        // The constructor already locates the elements, so an error at this point comes from there
        // and not from reading the chapters or tags below.
        ASSERT_TRUE(p.ErrorText.isEmpty()) << p.ErrorText.toStdString();
        std::unique_ptr<TMkChapters> chapters;
        ASSERT_TRUE(p.GetChapters(chapters, false)) << p.ErrorText.toStdString();
        ASSERT_TRUE(chapters);
        CompareChapters(file, *chapters);
        std::unique_ptr<TMkTags> tags;
        ASSERT_TRUE(p.GetTags(tags, false)) << p.ErrorText.toStdString();
        CompareTags(file, *tags);
    }
}

// Chapters of two displays each as mkvmerge writes them (every display with its legacy and IETF
// language) open up to the chapter limit: each counted entry is an element of the same chapters
// as XML (with its text or its first child, two of the XML route's nodes), and the bound is half
// the nodes that route reads. Read here with the bound lowered in
// proportion to a file of this many chapters; the languages used to count against four entries a
// chapter, and 120,000 such chapters were refused. At one entry fewer than the file holds, the
// file is refused with what was counted and the tree stays as it was.
TEST(MatroskaPeersManyChapters, TwoDisplaysEachOpenUpToTheLimit)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    constexpr int count = 1000;
    const QString dir = testsupport::makeTempDir(QStringLiteral("many-displays"));
    QByteArray xml = "<?xml version=\"1.0\"?>\n<Chapters><EditionEntry>\n";
    // Chapter i starts at i minutes, written as hours and minutes: chapter 75 gets 01:15:00 and
    // the last one, 999, gets 16:39:00. All times and UIDs differ.
    for (int i = 0; i < count; ++i)
        xml += "<ChapterAtom><ChapterUID>" + QByteArray::number(1000 + i) + "</ChapterUID><ChapterTimeStart>"
            + QByteArray::number(i / 60).rightJustified(2, '0') + ":" + QByteArray::number(i % 60).rightJustified(2, '0')
            + ":00.000000000</ChapterTimeStart><ChapterDisplay><ChapterString>Chapter " + QByteArray::number(i)
            + "</ChapterString><ChapterLanguage>eng</ChapterLanguage><ChapLanguageIETF>en</ChapLanguageIETF>"
              "</ChapterDisplay><ChapterDisplay><ChapterString>Kapitel " + QByteArray::number(i)
            + "</ChapterString><ChapterLanguage>ger</ChapterLanguage><ChapLanguageIETF>de-CH</ChapLanguageIETF>"
              "<ChapterCountry>ch</ChapterCountry></ChapterDisplay></ChapterAtom>\n";
    ASSERT_TRUE(testsupport::writeFile(dir + "/many.xml", xml + "</EditionEntry></Chapters>\n"));
    // The leading :: is needed: inside a test body plain Run would find the member function of
    // testing::Test first.
    ASSERT_TRUE(::Run("mkvmerge", {"-q", "-o", "many.mkv", "--chapters", "many.xml"}, dir));
    const QString file = dir + "/many.mkv";

    // The entries the file holds: the elements of these kinds in mkvextract's XML of it.
    QByteArray extracted;
    ASSERT_EQ(runTool("mkvextract", {file, "chapters", "-"}, &extracted), 0);
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(extracted));
    // Here the search at any depth is wanted, as every element of these kinds counts, wherever it
    // stands.
    qint64 entries = 0;
    for (const char *kind : {"EditionEntry", "ChapterAtom", "ChapterDisplay", "ChapterLanguage", "ChapLanguageIETF",
                             "ChapterCountry", "ChapterTrackNumber", "ChapterProcess", "ChapterProcessCommand"})
        entries += doc.elementsByTagName(QString::fromLatin1(kind)).size();
    // One edition and at least seven entries a chapter: the atom, two displays, and a legacy and
    // an IETF language for each display. That makes 7001 for 1000 chapters; the country of the
    // second display comes on top. A lower count would mean the file does not test what it should.
    ASSERT_GE(entries, 1 + count * 7);

    // The multiplication comes first, because dividing the limit by MaxChapters first would drop
    // the remainder before scaling.
    const qint64 inProportion = TMatroska_Parser::MaxChapterEntries * count / MaxChapters;
    // The second bound is exactly the number of entries in the file, which must still be accepted;
    // the refusal below begins at one less.
    for (const qint64 bound : {inProportion, entries}) {
        SCOPED_TRACE(bound);
        TMatroska_Parser p(file, TMkParserTasks{mptChaps});
        p.ChapterEntryLimit = bound;
        TMkChapters chapters;
        ASSERT_TRUE(p.GetChapters(chapters, false)) << p.ErrorText.toStdString();
        ASSERT_EQ(chapters.Count(), 1);
        EXPECT_EQ(chapters.GetEdition(0)->Atoms.Count(), count);
        CompareChapters(file, chapters);
    }
    TMatroska_Parser p(file, TMkParserTasks{mptChaps});
    p.ChapterEntryLimit = entries - 1;
    TMkChapters held;
    // One edition with one chapter is put in beforehand, so that a refused read which had already
    // emptied or extended the tree would be noticed.
    held.AddEdition(0, 0, false, false, false)->AppendAtom();
    EXPECT_FALSE(p.GetChapters(held, true));
    EXPECT_EQ(p.ErrorText, QStringLiteral("The chapters hold more than %1 editions, chapters, displays, languages, "
                                          "countries, tracks, processes and process commands together")
                               .arg(entries - 1));
    ASSERT_EQ(held.Count(), 1);
    EXPECT_EQ(held.GetEdition(0)->Atoms.Count(), 1);
}

TEST_F(MatroskaPeers, InfoAndTracksEqualMkvmergeIdentify)
{
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        TMatroska_Parser p(file, TMkParserTasks{mptDuration, mptSegUID, mptTracks});
        ASSERT_TRUE(p.ErrorText.isEmpty()) << p.ErrorText.toStdString();
        const nlohmann::json j = Identify(file);
        ASSERT_FALSE(j.is_discarded());
        const auto &props = j["container"]["properties"];
        // A file without a duration is reported as -1 by the reader, which keeps it apart from a
        // duration of 0.
        if (props.contains("duration"))
            EXPECT_EQ(p.Duration, props["duration"].get<qint64>());
        else
            EXPECT_EQ(p.Duration, -1);
        EXPECT_EQ(p.SegmentUID.toStdString(), props.value("segment_uid", std::string()));
        const auto &tracks = j["tracks"];
        ASSERT_EQ(size_t(p.TrackCount()), tracks.size());
        for (size_t i = 0; i < tracks.size(); ++i) {
            const TTrackEntry *t = p.Track(int(i));
            EXPECT_EQ(t->TrackUID, tracks[i]["properties"]["uid"].get<quint64>()) << i;
            EXPECT_EQ(quint64(t->TrackNumber), tracks[i]["properties"]["number"].get<quint64>()) << i;
            EXPECT_EQ(t->CodecID.toStdString(), tracks[i]["properties"]["codec_id"].get<std::string>()) << i;
            const std::string type = tracks[i]["type"];
            // Matroska's track types: 1 is video, 2 audio and 17 subtitles. Whatever mkvmerge
            // calls neither video nor audio is expected to be subtitles, which holds for these
            // files.
            EXPECT_EQ(t->TrackType, type == "video" ? 1 : type == "audio" ? 2 : 17) << i;
        }
    }
    // the UID above 2^63 set by mkvpropedit
    TMatroska_Parser big(FixtureDir() + "/biguid.mkv", TMkParserTasks{mptTracks});
    ASSERT_GE(big.TrackCount(), 1);
    // Through a signed 64-bit number this UID would come out as -59.
    EXPECT_EQ(big.Track(0)->TrackUID, 18446744073709551557ULL);
}

TEST_F(MatroskaPeers, ScaleAndPipeSpecifics)
{
    TMatroska_Parser scaled(FixtureDir() + "/scale.mkv", TMkParserTasks{mptDuration});
    // In nanoseconds: one tick of this file is 0.1 ms, where Matroska's default is 1000000, or 1
    // ms.
    EXPECT_EQ(scaled.TimestampScale, 100000);
    TMatroska_Parser pipe(FixtureDir() + "/pipe.mkv", TMkParserTasks{mptChaps, mptTracks});
    // Without a size, the end of the Segment is not known from its header; the chapters have to be
    // found all the same.
    EXPECT_TRUE(pipe.SegmentElement.SizeUnknown);
    EXPECT_TRUE(pipe.ChaptersFound);
}

// First video time and end of the last video frame as ffprobe sees the packets.
bool ProbeVideoTimes(const QString &file, qint64 &first, qint64 &last)
{
    QByteArray out;
    if (runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                            "packet=pts_time,duration_time", "-of", "csv=p=0", file}, &out) != 0)
        return false;
    // Until the first usable packet, first and last hold no measured value, so any decides whether
    // to set or to compare them. It is also the answer: false if there was no packet.
    bool any = false;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() < 2 || f[0].isEmpty())
            continue;
        // Rounded, not cut, since a decimal fraction has no exact double. A packet at 1.96 s
        // lasting 0.04 s ends at 1960000000 + 40000000 = 2000000000 ns.
        const qint64 pts = std::llround(f[0].toDouble() * 1e9);
        const qint64 end = pts + std::llround(f[1].toDouble() * 1e9);
        // Packets come in decoding order, which can differ from the order of display, so the
        // smallest start and the largest end are kept instead of the first and last line.
        first = any ? qMin(first, pts) : pts;
        last = any ? qMax(last, end) : end;
        any = true;
    }
    return any;
}

TEST_F(MatroskaPeers, VideoTimes)
{
    REQUIRE_TOOL("ffprobe");
    // The fixtures that have a video track, apart from biguid.mkv, which is a copy of full.mkv
    // with another track UID.
    for (const char *name : {"full.mkv", "scale.mkv", "ffmpeg.mkv", "pipe.mkv", "web.webm"}) {
        SCOPED_TRACE(name);
        const QString file = FixtureDir() + "/" + QString::fromLatin1(name);
        qint64 first = 0, last = 0;
        ASSERT_TRUE(ProbeVideoTimes(file, first, last));
        TMatroska_Parser p(file, TMkParserTasks{mptTracks, mptVidTimes_Clusters});
        ASSERT_TRUE(p.ErrorText.isEmpty()) << p.ErrorText.toStdString();
        ASSERT_NE(p.VideoData.VideoTrackNumber, 0u);
        int reports = 0;
        p.OnProgress = [&](qint32, bool &) { ++reports; };
        ASSERT_TRUE(p.GetVideoTimes(false)) << p.ErrorText.toStdString();
        EXPECT_EQ(p.VideoData.FirstVideoTime, first);
        EXPECT_EQ(p.VideoData.LastVideoTime, last);
        // One report fewer than there are clusters is expected.
        EXPECT_EQ(reports, p.ClusterCount() - 1);
        // The second way takes the times with the help of the statistics tags. It must find the
        // same first time while having looked at two clusters at most, which shows that it did not
        // walk the whole file.
        TMatroska_Parser q(file, TMkParserTasks{mptTracks, mptVidTimes_StatsTags});
        ASSERT_TRUE(q.GetVideoTimes(true));
        EXPECT_EQ(q.VideoData.FirstVideoTime, first);
        EXPECT_LE(q.ClusterCount(), 2);
    }
}

TEST_F(MatroskaPeers, AttachmentsThroughTheSeekHead)
{
    TMatroska_Parser p(FixtureDir() + "/full.mkv", TMkParserTasks{mptAttachments});
    ASSERT_TRUE(p.AttachmentsFound);
    ASSERT_EQ(p.AttachmentCount(), 1);
    EXPECT_EQ(p.Attachment(0)->FileName, "attach.txt");
    EXPECT_EQ(p.Attachment(0)->FileDescription, "notes");
    EXPECT_EQ(p.Attachment(0)->FileMimeType, "text/plain");
    // The data is asked for separately, after the attachment's name, description and type are
    // known, and has to be loaded before Data is compared.
    ASSERT_TRUE(p.LoadAttachmentData(0));
    EXPECT_EQ(p.Attachment(0)->Data, "attached text\n");
    const nlohmann::json j = Identify(FixtureDir() + "/full.mkv");
    EXPECT_EQ(p.Attachment(0)->FileUID, j["attachments"][0]["properties"]["uid"].get<quint64>());
}
