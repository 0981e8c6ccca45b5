/*
 * Checks the readers that turn ChapterGrabber, VLC, ffprobe and Matroska sources into flat chapter
 * lists. Small fixtures are written to a temporary folder or held as strings, one TLoadSystem
 * method is called directly, and then its answer code, the times in nanoseconds, the names and the
 * duration are compared. ffprobe data passes through two steps, a parse or check that fills a
 * document and a reader that takes this document. The Matroska reader returns no list: it hands
 * one list per usable edition to the callback of the target editor, so those tests collect what
 * the callbacks receive. One test makes its input with real tools and expects the JSON and XML
 * forms to give the same chapters.
 */
#include "base/RegEx.h"
#include "common/TestSupport.h"
#include "model/MatroskaChapters.h"
#include "sources/LoadSystem.h"

#include <QDomDocument>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using testtimes::S;
using testtimes::MS;

// Puts a fixture on disk and returns its path for the readers that work from a file. The folder is
// made on the first call and then shared by the tests of this file, so each fixture needs its own
// name: a second one with the same name would take the place of the first.
QString WriteTemp(const QString &name, const QByteArray &content)
{
    static const QString dir = testsupport::makeTempDir("readers_xml");
    const QString path = dir + "/" + name;
    testsupport::writeFile(path, content);
    return path;
}

// Sets only the file name and the extension and leaves Text alone, so the reader has to fetch the
// content through the path. The extension is lower case with its dot: "movie.chapters" gives
// ".chapters".
TSimpleChaps XmlListFor(const QString &path)
{
    TSimpleChaps list;
    list.FileName = path;
    list.Extension = "." + QFileInfo(path).suffix().toLower();
    return list;
}

} // namespace

TEST(ReadChapterGrabber, TimesFpsDurationAndFlags)
{
    // The four chapter elements differ on purpose: a whole-second time, a short fraction without a
    // name, a name without a time, and a fraction of 13 digits.
    const QString path = WriteTemp("movie.chapters", R"(<?xml version="1.0" encoding="UTF-8"?>
<chapterInfo xml:lang="deu" version="2">
  <title>Movie</title>
  <source><name>00800.mpls</name><type>Blu-Ray</type><hash>x</hash><fps>23.976</fps><duration>01:45:12.3450000</duration></source>
  <chapters>
    <chapter time="00:00:00" name="Anfang"/>
    <chapter time="00:01:00.5"/>
    <chapter name="no time"/>
    <chapter time="01:00:00.1234567891234" name="Long"/>
  </chapters>
</chapterInfo>)");
    TLoadSystem ls;
    TSimpleChaps list = XmlListFor(path);
    ASSERT_EQ(ls.ReadChapterGrabber(list, false, false), leOK);
    // The seven decimals of the source are padded to nine. As a number it is 3600 + 2700 + 12 =
    // 6312 seconds and 345 ms.
    EXPECT_EQ(list.DurationText, "01:45:12.345000000");
    EXPECT_EQ(list.DurationNs, (3600 + 45 * 60 + 12) * S + 345 * MS);
    EXPECT_EQ(list.FpsText, "23.976");
    EXPECT_DOUBLE_EQ(list.Fps, 23.976);
    EXPECT_EQ(list.Language, "deu");
    // Three of the four elements count: without a time there is no entry, while a missing name
    // only leaves Name1 empty.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetChapter(0)->TimeText, "00:00:00.000000000");
    EXPECT_EQ(list.GetChapter(0)->Name1, "Anfang");
    EXPECT_EQ(list.GetChapter(1)->TimeText, "00:01:00.500000000");
    EXPECT_EQ(list.GetChapter(1)->StartNs, 60 * S + 500 * MS);
    EXPECT_EQ(list.GetChapter(1)->Name1, "");
    EXPECT_EQ(list.GetChapter(2)->TimeText, "01:00:00.123456789");

    // Play-time use: no chapters, no language.
    TSimpleChaps durationOnly = XmlListFor(path);
    // With the first flag set the frame rate stays empty too; the duration is the one value taken
    // over.
    ASSERT_EQ(ls.ReadChapterGrabber(durationOnly, true, false), leOK);
    EXPECT_EQ(durationOnly.Count(), 0);
    EXPECT_EQ(durationOnly.FpsText, "");
    EXPECT_EQ(durationOnly.DurationText, "01:45:12.345000000");

    TSimpleChaps wrong = XmlListFor(WriteTemp("wrong.chapters", "<chapterInfo><title/><chapters><chapter/></chapters></chapterInfo>"));
    // The format is set beforehand so that the last check shows the reader taking it back to
    // cfUnknown when it refuses the file.
    wrong.Format = cfChapterGrabber_chapters;
    EXPECT_EQ(ls.ReadChapterGrabber(wrong, false, false), leInvalidFormat);
    EXPECT_EQ(wrong.Format, cfUnknown);
}

TEST(NineDigitTimeText, PadsAndCuts)
{
    // Three cases of the fraction: none gets a point and nine zeros, seven digits get two zeros
    // more, and the tenth digit is dropped.
    EXPECT_EQ(TLoadSystem::NineDigitTimeText("00:00:00"), "00:00:00.000000000");
    EXPECT_EQ(TLoadSystem::NineDigitTimeText("00:05:12.3450000"), "00:05:12.345000000");
    EXPECT_EQ(TLoadSystem::NineDigitTimeText("00:05:12.1234567891"), "00:05:12.123456789");
}

TEST(ReadVlc, XspfAndM3u8)
{
    // The duration is in milliseconds: 5025500 is 5025.5 s, or 1 h 23 min 45.5 s. The bookmark
    // times are in seconds, and the second bookmark has a bytes field between name and time that
    // must not end up in either.
    const QString xspf = WriteTemp("list.xspf", R"(<?xml version="1.0" encoding="UTF-8"?>
<playlist xmlns="http://xspf.org/ns/0/" xmlns:vlc="http://www.videolan.org/vlc/playlist/ns/0/" version="1">
  <trackList><track><location>file:///a.mkv</location><duration>5025500</duration>
    <extension application="http://www.videolan.org/vlc/playlist/0"><vlc:id>0</vlc:id>
      <vlc:option>bookmarks={name=Intro,time=0},{name=Main,bytes=12345,time=95.5},{name=x,time=3600}</vlc:option>
    </extension></track></trackList>
</playlist>)");
    TLoadSystem ls;
    TSimpleChaps list = XmlListFor(xspf);
    ASSERT_EQ(ls.ReadVlcXspf(list, false), leOK);
    EXPECT_EQ(list.DurationNs, 5025500 * MS);
    EXPECT_EQ(list.DurationText, "01:23:45.500000000");
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetChapter(1)->Name1, "Main");
    // TimeText keeps the seconds as they stand in the file, not as a clock time; only StartNs is
    // converted.
    EXPECT_EQ(list.GetChapter(1)->TimeText, "95.5");
    EXPECT_EQ(list.GetChapter(1)->StartNs, 95 * S + 500 * MS);
    EXPECT_EQ(list.GetChapter(2)->StartNs, 3600 * S);

    // This track has an element of the vlc namespace but no bookmarks, which is a valid file
    // without chapters. The next one has a bare extension element and no namespace at all, and
    // that is refused as the wrong format.
    TSimpleChaps noMarks = XmlListFor(WriteTemp("nomarks.xspf", R"(<playlist xmlns="x"><trackList><track>
      <extension><vlc:id xmlns:vlc="v">0</vlc:id></extension></track></trackList></playlist>)"));
    EXPECT_EQ(ls.ReadVlcXspf(noMarks, false), leNoContent);
    EXPECT_EQ(noMarks.DurationText, "");

    TSimpleChaps noNs = XmlListFor(WriteTemp("nons.xspf", "<playlist><trackList><track><extension/></track></trackList></playlist>"));
    EXPECT_EQ(ls.ReadVlcXspf(noNs, false), leInvalidFormat);

    // One playlist with the expected answer, duration and chapter count. #EXTINF gives the
    // duration in seconds, with or without a fraction. In the third case the bookmark has no time,
    // so no chapter results, yet the 95 s are still read. A playlist lacking both # lines is an
    // invalid format, and a header alone is a loading error.
    struct M3uCase {
        const char *text;
        TLoadError answer;
        qint64 duration;
        int count;
    } cases[] = {
        {"#EXTM3U\n#EXTINF:95,Film\n#EXTVLCOPT:bookmarks={name=A,time=0},{name=B,time=60}\nfilm.mkv\n", leOK, 95 * S, 2},
        {"#EXTM3U\r\n#EXTINF:95.5,Film\r\n#EXTVLCOPT:bookmarks={name=A,time=1.25}\r\nfilm.mkv", leOK, 95 * S + 500 * MS, 1},
        {"#EXTM3U\n#EXTINF:95,Film\n#EXTVLCOPT:bookmarks={name=A}\nfilm.mkv\n", leNoContent, 95 * S, 0},
        {"#EXTM3U\nfilm.mkv\n", leInvalidFormat, 0, 0},
        {"#EXTM3U\n", leLoading, 0, 0},
    };
    int n = 0;
    for (const M3uCase &c : cases) {
        SCOPED_TRACE(c.text);
        // The counter gives each case its own file, p0.m3u8, p1.m3u8 and so on, because WriteTemp
        // uses one folder for all.
        TSimpleChaps m = XmlListFor(WriteTemp(QString("p%1.m3u8").arg(n++), c.text));
        EXPECT_EQ(ls.ReadVlcM3u8(m, false), c.answer);
        EXPECT_EQ(m.DurationNs, c.duration);
        EXPECT_EQ(m.Count(), c.count);
    }
}

// The bookmark reader avoids the nested lazy search of its expression: compare it with the
// expression run as written on hand-made and mutated texts.
TEST(ReadVlcBookmarkText, AgreesWithTheExpression)
{
    // The odd texts fix where lazy matching stops. In the second, the name is "a,b", the bytes
    // part takes both bytes fields and the time is "3,time=4", up to the first brace. In the last,
    // the bytes part runs over the closing brace into the next bookmark, which gives the single
    // entry n with time 9.
    const QStringList texts = {
        "bookmarks={name=A,time=0},{name=B,bytes=10,time=5.5}",
        "{name=a,b,bytes=1,bytes=2,time=3,time=4}x}",
        "{name=,time=}",
        "{name={name=x,time=1}",
        "{name=a,time=1{name=b,time=2}",
        "{name=a,bytes=,time=7}{name=q",
        "{name=a,time=1,bytes=2}",
        "{name=a,time=1",
        "x{name=n,bytes=5}{name=m,time=9}",
    };
    // Group 1 is the name and group 3 the time; group 2, the optional bytes part, is matched only
    // to be left out.
    TRegEx re("{name=(.*?)(,bytes=.*?)?,time=(.*?)}");
    TLoadSystem ls;
    for (const QString &t : texts) {
        SCOPED_TRACE(t.toStdString());
        QStringList expected;
        for (bool ok = re.exec(t); ok; ok = re.execNext())
            expected << re.group(1) + "|" + re.group(3);
        TSimpleChaps list;
        // The answer is not looked at, since a text without a complete bookmark is a valid case
        // too: both lists are then empty and compare equal.
        ls.ReadVlcBookmarkText(t, list);
        QStringList got;
        for (int i = 0; i < list.Count(); ++i)
            got << list.GetChapter(i)->Name1 + "|" + list.GetChapter(i)->TimeText;
        EXPECT_EQ(got, expected);
    }
    // A crafted line of open bookmarks comes back.
    QString hostile;
    // About 100,000 openings and not one closing brace, so no bookmark can ever be complete. A
    // search that ran to the end of the text again from each opening would take quadratic time.
    while (hostile.size() < 2 * 1024 * 1024)
        hostile += "{name=a,bytes=1,time=";
    TSimpleChaps big;
    EXPECT_EQ(ls.ReadVlcBookmarkText(hostile, big), leNoContent);
}

namespace {

// Three chapters in two time bases. The last one counts in 1/90000 s, so 450000 to 900000 is 5 s
// to 10 s, and it has no tags. The first starts at -500 ms, which sets off the shift.
const char *ProbeJson = R"({"chapters": [
  {"id": 1, "time_base": "1/1000", "start": -500, "end": 1000, "tags": {"title": "One"}},
  {"id": 2, "time_base": "1/1000", "start": 1000, "end": 5000, "tags": {"title": "Two"}},
  {"id": 3, "time_base": "1/90000", "start": 450000, "end": 900000}
]})";

// Runs the two steps in their required order: the check turns Text into data, and the reader works
// on data alone. A failed check is returned as it is, so a caller sees one answer whichever step
// refused the text.
TLoadError ReadJson(const QString &text, TSimpleChaps &list)
{
    TLoadSystem ls;
    list.Text = text;
    nlohmann::ordered_json data;
    const TLoadError check = ls.CheckFFprobeJson(list, data);
    if (check != leOK)
        return check;
    return ls.ReadFFprobeJson(list, data);
}

} // namespace

TEST(ReadFFprobe, JsonShiftNamesAndDuration)
{
    TSimpleChaps list;
    ASSERT_EQ(ReadJson(ProbeJson, list), leOK);
    ASSERT_EQ(list.Count(), 3);
    // The negative first start becomes 0; the shift of 500 ms moves every later start and every
    // end but the last chapter's.
    EXPECT_EQ(list.GetChapter(0)->StartNs, 0);
    // Worked through with the 500 ms shift: the first end 1000 becomes 1500, the second chapter
    // 1000 to 5000 becomes 1500 to 5500, and the third start 5000 becomes 5500. The last end stays
    // at 10 s and is also the duration.
    EXPECT_EQ(list.GetChapter(0)->EndNs, 1500 * MS);
    EXPECT_EQ(list.GetChapter(1)->StartNs, 1500 * MS);
    EXPECT_EQ(list.GetChapter(1)->EndNs, 5500 * MS);
    EXPECT_EQ(list.GetChapter(2)->StartNs, 5500 * MS);
    EXPECT_EQ(list.GetChapter(2)->EndNs, 10 * S);
    EXPECT_EQ(list.GetChapter(0)->Name1, "One");
    EXPECT_EQ(list.GetChapter(2)->Name1, ""); // no title: read all the same
    // ffprobe times are counts of a time base, so this reader fills the nanoseconds and leaves the
    // time text empty.
    EXPECT_EQ(list.GetChapter(0)->TimeText, "");
    EXPECT_EQ(list.DurationNs, 10 * S);
    EXPECT_EQ(list.DurationText, "00:00:10.000000000");
}

TEST(ReadFFprobe, BrokenChaptersAreErrorsNotDivisions)
{
    // A single bad chapter fails the whole list, even after a good one. The limit for the large
    // values is 2^63 - 1 ns, about 9223372036 s: 9000000000 s fits, but shifted by another
    // 9000000000 s it does not. So the same end is an error in the first chapter, where it is
    // shifted, and fine in the last.
    struct Case {
        const char *text;
        TLoadError answer;
    } cases[] = {
        {R"({"chapters":[{"time_base":"1/0","start":0,"end":1}]})", leLoading},
        {R"({"chapters":[{"time_base":"1","start":0,"end":1}]})", leLoading},
        {R"({"chapters":[{"time_base":"x/y","start":0,"end":1}]})", leLoading},
        {R"({"chapters":[{"time_base":"1/1000","start":0}]})", leLoading},
        {R"({"chapters":[{"time_base":"1/1000","start":0,"end":1},{"start":1,"end":2}]})", leLoading},
        {R"({"chapters":[{"time_base":"1000000/1","start":9223372036854775807,"end":1}]})", leLoading},
        {R"({"chapters":[{"time_base":"0/1","start":5,"end":7}]})", leOK}, // zero numerator: time 0
        // The shift of a negative first start must not carry a later start or end past 64 bits.
        {R"({"chapters":[{"time_base":"1/1","start":-9000000000,"end":0},{"time_base":"1/1","start":9000000000,"end":1}]})",
         leLoading},
        {R"({"chapters":[{"time_base":"1/1","start":-9000000000,"end":9000000000},{"time_base":"1/1","start":0,"end":1}]})",
         leLoading},
        {R"({"chapters":[{"time_base":"1/1","start":-9000000000,"end":0},{"time_base":"1/1","start":0,"end":9000000000}]})",
         leOK}, // the last end is not shifted
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TSimpleChaps list;
        EXPECT_EQ(ReadJson(c.text, list), c.answer);
        // A loading error has to come with a message for the user, whichever step found it.
        if (c.answer == leLoading) {
            EXPECT_FALSE(list.ErrorText.isEmpty());
        }
    }
    TLoadSystem ls;
    QDomDocument doc;
    // The XML form must refuse a zero denominator in the same way, although it takes the values
    // from attributes.
    doc.setContent(QByteArray(R"(<ffprobe><chapters><chapter id="0" time_base="1/0" start="0" end="1"/></chapters></ffprobe>)"));
    TSimpleChaps list;
    EXPECT_EQ(ls.ReadFFprobeXml(list, doc), leLoading);
}

TEST(ReadFFprobe, XmlForm)
{
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QByteArray(R"(<ffprobe><chapters>
      <chapter id="0" time_base="1/1000" start="0" start_time="0.000000" end="5000" end_time="5.000000">
        <tag key="title" value="First"/></chapter>
      <chapter id="1" time_base="1/90000" start="90000" end="180000"><tag key="other" value="x"/></chapter>
    </chapters></ffprobe>)")));
    TLoadSystem ls;
    TSimpleChaps list;
    ASSERT_EQ(ls.ReadFFprobeXml(list, doc), leOK);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetChapter(0)->EndNs, 5 * S);
    // A name comes only from the tag whose key is "title"; the second chapter has a tag with
    // another key and stays unnamed.
    EXPECT_EQ(list.GetChapter(0)->Name1, "First");
    EXPECT_EQ(list.GetChapter(1)->StartNs, S); // exactly 10^9
    EXPECT_EQ(list.GetChapter(1)->Name1, "");
    // The duration is the end of the last chapter, 180000 / 90000 = 2 s, not the largest end,
    // which is the 5 s of the first.
    EXPECT_EQ(list.DurationNs, 2 * S);
    // An empty chapter list is no error, and no loaded list either.
    QDomDocument empty;
    empty.setContent(QByteArray("<ffprobe><chapters/></ffprobe>"));
    TSimpleChaps none;
    EXPECT_EQ(ls.ReadFFprobeXml(none, empty), leNoContent);
    EXPECT_EQ(none.Count(), 0);
    // The duration text is written even when there are no chapters, unlike in the XSPF reader,
    // which leaves it empty when the file gives none.
    EXPECT_EQ(none.DurationText, "00:00:00.000000000");
}

// Real ffprobe output of a Matroska file made by mkvmerge, in both forms.
TEST(ReadFFprobe, PeerOutputOfARealFile)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("ffmpeg");
    REQUIRE_TOOL("ffprobe");
    const QString dir = testsupport::makeTempDir("ffprobepeer");
    const QString wav = dir + "/a.wav";
    // Three seconds of silence give the file a length, so that the last chapter, which starts at
    // 1.25 s, has room for an end.
    ASSERT_EQ(testsupport::runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono",
                                              "-t", "3", "-c:a", "pcm_s16le", wav}), 0);
    const QString chapters = dir + "/chapters.txt";
    ASSERT_TRUE(testsupport::writeFile(chapters, "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Anfang\n"
                                                 "CHAPTER02=00:00:01.250\nCHAPTER02NAME=Mitte\n"));
    const QString mka = dir + "/a.mka";
    // mkvmerge ends with 1 when it only had warnings and with 2 on errors, so 1 still means that
    // the file was written.
    ASSERT_LE(testsupport::runTool("mkvmerge", {"-q", "-o", mka, "--chapters", chapters, wav}), 1);

    QByteArray json, xml;
    ASSERT_EQ(testsupport::runTool("ffprobe", {"-v", "error", "-show_chapters", "-of", "json", mka}, &json), 0);
    ASSERT_EQ(testsupport::runTool("ffprobe", {"-v", "error", "-show_chapters", "-of", "xml", mka}, &xml), 0);

    TSimpleChaps fromJson;
    fromJson.Extension = ".json";
    ASSERT_EQ(ReadJson(QString::fromUtf8(json), fromJson), leOK);
    EXPECT_EQ(fromJson.Format, cfffprobe_json);

    const QString xmlPath = dir + "/probe.xml";
    ASSERT_TRUE(testsupport::writeFile(xmlPath, xml));
    TLoadSystem ls;
    QDomDocument doc;
    // This call must come before the reader: it not only names the format but also loads the file
    // into doc, which the reader then takes instead of a path.
    ASSERT_EQ(ls.PeekXmlFormat(xmlPath, doc), cfffprobe_xml);
    TSimpleChaps fromXml;
    ASSERT_EQ(ls.ReadFFprobeXml(fromXml, doc), leOK);

    for (const TSimpleChaps *list : {&fromJson, &fromXml}) {
        ASSERT_EQ(list->Count(), 2);
        EXPECT_EQ(list->GetChapter(0)->StartNs, 0);
        EXPECT_EQ(list->GetChapter(1)->StartNs, 1250 * MS);
        // The chapter text gives starts only; the end of the first chapter is the start of the
        // second.
        EXPECT_EQ(list->GetChapter(0)->EndNs, 1250 * MS);
        EXPECT_EQ(list->GetChapter(0)->Name1, "Anfang");
        EXPECT_EQ(list->GetChapter(1)->Name1, "Mitte");
        // Only a lower bound is checked, as the exact end depends on the length the tools give the
        // file.
        EXPECT_GT(list->DurationNs, 1250 * MS);
    }
}

namespace {

// The editions are unequal so that they can be told apart: the first has nothing but a hidden
// chapter, the second has two chapters, the third has one.
const char *ThreeEditions = R"(<?xml version="1.0"?>
<Chapters>
  <EditionEntry><EditionUID>1</EditionUID>
    <ChapterAtom><ChapterUID>1</ChapterUID><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>
      <ChapterFlagHidden>1</ChapterFlagHidden></ChapterAtom></EditionEntry>
  <EditionEntry><EditionUID>2</EditionUID>
    <ChapterAtom><ChapterUID>11</ChapterUID><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>
      <ChapterDisplay><ChapterString>Eins</ChapterString><ChapterLanguage>ger</ChapterLanguage></ChapterDisplay></ChapterAtom>
    <ChapterAtom><ChapterUID>12</ChapterUID><ChapterTimeStart>00:01:00.000000000</ChapterTimeStart>
      <ChapterDisplay><ChapterString>Zwei</ChapterString><ChapterLanguage>ger</ChapterLanguage></ChapterDisplay></ChapterAtom>
  </EditionEntry>
  <EditionEntry><EditionUID>3</EditionUID>
    <ChapterAtom><ChapterUID>21</ChapterUID><ChapterTimeStart>00:00:05.000000000</ChapterTimeStart>
      <ChapterDisplay><ChapterString>Only</ChapterString><ChapterLanguage>eng</ChapterLanguage></ChapterDisplay></ChapterAtom>
  </EditionEntry>
</Chapters>)";

// What one callback call delivered, copied by value, because the checks run only after the reader
// has returned.
struct Received {
    QString title;
    int edition;
    int count;
    bool append;
    QString first;
};

} // namespace

TEST(ReadMatroskaXmlAsFlat, EditionsGoToTheTargetEditor)
{
    const QString path = WriteTemp("three.xml", ThreeEditions);
    TLoadSystem ls;
    QList<Received> got;
    ls.FlatChapsTargets.FillOGGTab = [&](TSimpleChaps &l, bool append) {
        // The count is asked first, since an empty list has no chapter 0 to take a name from.
        got.append({l.Title, l.EditionIndex, l.Count(), append, l.Count() ? l.GetChapter(0)->Name1 : QString()});
        EXPECT_EQ(l.Format, cfMatroskaChapters_xml);
        EXPECT_EQ(l.Extension, ".xml");
        EXPECT_EQ(l.FileName, path);
    };
    // The converter callback receives ownership of each list. Moving the lists into this vector
    // keeps them alive for the checks below.
    std::vector<std::unique_ptr<TSimpleChaps>> kept;
    QList<QPair<bool, bool>> firstLast;
    ls.FlatChapsTargets.ConverterLoad = [&](std::unique_ptr<TSimpleChaps> l, bool first, bool last) {
        firstLast.append({first, last});
        kept.push_back(std::move(l));
    };

    ls.TargetEditor = mvOGG;
    QString error;
    ASSERT_EQ(ls.ReadMatroskaXmlAsFlat(path, true, error, nullptr, {}, false), leOK) << error.toStdString();
    ASSERT_EQ(got.size(), 2); // the first edition, of a hidden chapter only, gives no tab
    // The title counts from 1 and the index from 0, and both go by the place in the file: the
    // edition that was left out keeps its number.
    EXPECT_EQ(got[0].title, "2. Edition");
    EXPECT_EQ(got[0].edition, 1);
    EXPECT_EQ(got[0].count, 2);
    EXPECT_EQ(got[0].first, "Eins");
    EXPECT_TRUE(got[0].append);
    EXPECT_EQ(got[1].title, "3. Edition");

    // A reload reads only its edition; the MP4 flag marks the lists as Apple chapters.
    got.clear();
    ls.ReloadMode = true;
    // The index counts from 0 and includes the edition that gives no tab, so 2 is the third
    // edition, with the chapter "Only".
    ls.ReloadEditionIndex = 2;
    ASSERT_EQ(ls.ReadMatroskaXmlAsFlat(path, false, error, nullptr, {}, false), leOK);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].first, "Only");
    // The same loader serves the rest of the test; left on, the mode would limit the later calls
    // to this edition as well.
    ls.ReloadMode = false;

    ls.TargetEditor = mvConverter;
    auto doc = std::make_unique<QDomDocument>();
    ASSERT_TRUE(doc->setContent(QByteArray(ThreeEditions)));
    // Here the document is already parsed and is moved into the call, so doc must not be used
    // afterwards.
    ASSERT_EQ(ls.ReadMatroskaXmlAsFlat(path, false, error, std::move(doc), {}, false), leOK);
    ASSERT_EQ(kept.size(), 2u);
    // The flags follow the position in the file, not the order of delivery: edition 0 gave no
    // list, so neither of the two arrives with first set.
    EXPECT_EQ(firstLast[0], qMakePair(false, false));
    EXPECT_EQ(firstLast[1], qMakePair(false, true));
    EXPECT_EQ(kept[1]->Title, "3. Edition");

    // A parsed source that fails, and a file that cannot be read.
    ls.TargetEditor = mvOGG;
    // Takes the place of a source that fills the chapter tree itself. Its false must become
    // leLoading, and its message must reach the caller unchanged.
    auto failing = [](TMkChapters &, QString &e) {
        e = "broken segment";
        return false;
    };
    EXPECT_EQ(ls.ReadMatroskaXmlAsFlat(path, false, error, nullptr, failing, false), leLoading);
    EXPECT_EQ(error, "broken segment");
    EXPECT_EQ(ls.ReadMatroskaXmlAsFlat(WriteTemp("bad.xml", "<Chapters><Edition"), false, error, nullptr, {}, false),
              leLoading);
    EXPECT_FALSE(error.isEmpty());

    // One edition in the OGG editor: no title, edition index 0; MP4 chapters are Apple lists.
    got.clear();
    const QString one = WriteTemp("one.xml", R"(<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>00:00:01.000000000</ChapterTimeStart></ChapterAtom></EditionEntry></Chapters>)");
    // The callback is replaced because the old one expects the path of three.xml and the Matroska
    // format. This one stores the name of the format in the field for the first chapter name.
    ls.FlatChapsTargets.FillOGGTab = [&](TSimpleChaps &l, bool) {
        got.append({l.Title, l.EditionIndex, l.Count(), false, ChapterFormatName(l.Format)});
    };
    ASSERT_EQ(ls.ReadMatroskaXmlAsFlat(one, false, error, nullptr, {}, false), leOK);
    // Only the last argument differs from the call before, so the changed format comes from it
    // alone.
    ASSERT_EQ(ls.ReadMatroskaXmlAsFlat(one, false, error, nullptr, {}, true), leOK);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].title, "");
    EXPECT_EQ(got[0].edition, 0);
    EXPECT_EQ(got[1].first, "cfAppleFile");

    // Chapters that give no list (only chapters left out as hidden) are no content, never a
    // loaded file; an edition without chapters is refused as mkvmerge refuses it.
    got.clear();
    ls.UseHiddenChaps = false;
    const QString empty = WriteTemp("empty.xml", "<Chapters>\n<EditionEntry/></Chapters>");
    EXPECT_EQ(ls.ReadMatroskaXmlAsFlat(empty, false, error, nullptr, {}, false), leLoading);
    EXPECT_TRUE(error.startsWith(QStringLiteral("<EditionEntry> in line 2 holds no <ChapterAtom>"))) << error.toStdString();
    const QString hidden = WriteTemp("hidden.xml", R"(<Chapters><EditionEntry><ChapterAtom><ChapterFlagHidden>1</ChapterFlagHidden>)"
                                                   R"(<ChapterTimeStart>00:00:01.000000000</ChapterTimeStart></ChapterAtom></EditionEntry></Chapters>)");
    EXPECT_EQ(ls.ReadMatroskaXmlAsFlat(hidden, false, error, nullptr, {}, false), leNoContent);
    // The refusal above left its message in the same variable, so this also shows that the reader
    // clears an old error.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(got.isEmpty());
    ls.UseHiddenChaps = true;
    // The same file with the option on: the hidden chapter now counts, and the edition gives its
    // one list.
    EXPECT_EQ(ls.ReadMatroskaXmlAsFlat(hidden, false, error, nullptr, {}, false), leOK);
    EXPECT_EQ(got.size(), 1);
}
