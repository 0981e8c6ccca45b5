// One rule for a chapter's track numbers in the pre-save check, the writer and the readers:
// blanks and leading zeros do not count, an empty number is left out, a number that is no track
// UID is refused before a save; a second ChapterTrack of a chapter is left out with a note. The
// writer's output is what mkvmerge takes.
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "editors/MatroskaSaveRules.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"

#include <gtest/gtest.h>

namespace {

const char *const kOneTrack = R"(<?xml version="1.0"?>
<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>00:00:00.000</ChapterTimeStart>
<ChapterTrack><ChapterTrackNumber>5</ChapterTrackNumber></ChapterTrack>
<ChapterDisplay><ChapterString>One</ChapterString></ChapterDisplay></ChapterAtom></EditionEntry></Chapters>
)";

TEST(ChapterTrackNumber, CheckWriterAndMkvmergeAgree)
{
    const struct
    {
        const char *typed;
        const char *written; // nullptr: refused before the save; "": left out
    } cases[] = {
        {" 12 ", "12"}, {"007", "7"}, {"", ""}, {"  ", ""}, {"18446744073709551615", "18446744073709551615"},
        {"0", nullptr}, {"abc", nullptr}, {"18446744073709551616", nullptr}, {"-3", nullptr},
    };
    const bool peer = !testsupport::findTool(QStringLiteral("mkvmerge")).isEmpty()
                      && !testsupport::findTool(QStringLiteral("mkvextract")).isEmpty() && !toolmedia::videoMkv().isEmpty();
    const QString dir = testsupport::makeTempDir(QStringLiteral("track_numbers"));
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        TMkChapters chapters;
        QString error;
        ASSERT_TRUE(LoadChaptersXmlText(chapters, QString::fromLatin1(kOneTrack), error)) << error.toStdString();
        TChapterAtom *atom = chapters.GetAtomAtPath({0, 0});
        ASSERT_TRUE(atom && atom->Tracks.Count() == 1);
        atom->Tracks.At(0)->TrackUID = QString::fromLatin1(c.typed);

        const QString bad = UnwritableChapterValue(chapters);
        QString xml;
        const bool written = SaveChaptersXmlText(chapters, xml);
        if (!c.written) {
            EXPECT_FALSE(bad.isEmpty());
            EXPECT_FALSE(written);
            continue;
        }
        EXPECT_TRUE(bad.isEmpty()) << bad.toStdString();
        ASSERT_TRUE(written) << xml.toStdString();
        const QString element = QStringLiteral("<ChapterTrackNumber>%1</ChapterTrackNumber>").arg(QString::fromLatin1(c.written));
        EXPECT_EQ(xml.contains(element), *c.written != '\0') << xml.toStdString();
        EXPECT_EQ(xml.contains(QStringLiteral("ChapterTrack")), *c.written != '\0') << xml.toStdString();
        if (!peer)
            continue;
        const QString xmlFile = dir + QStringLiteral("/written.xml");
        const QString mkv = dir + QStringLiteral("/written.mkv");
        ASSERT_TRUE(testsupport::writeFile(xmlFile, xml.toUtf8()));
        QByteArray out;
        ASSERT_LE(testsupport::runTool(QStringLiteral("mkvmerge"),
                                       {QStringLiteral("-q"), QStringLiteral("-o"), mkv, QStringLiteral("--chapters"), xmlFile,
                                        toolmedia::videoMkv()},
                                       &out),
                  1)
            << out.toStdString();
        out.clear();
        testsupport::runTool(QStringLiteral("mkvextract"), {mkv, QStringLiteral("chapters"), QStringLiteral("-")}, &out);
        EXPECT_EQ(out.contains(element.toUtf8()), *c.written != '\0') << out.toStdString();
    }
}

// mkvmerge refuses a chapter with two ChapterTrack elements, and so does the reader, naming the
// second and its line (the Matroska reader alike, tests/sources).
TEST(ChapterTrackNumber, ASecondChapterTrackIsRefused)
{
    TMkChapters fromXml;
    QString error;
    EXPECT_FALSE(LoadChaptersXmlText(fromXml,
                                     QStringLiteral("<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>00:00:00.000"
                                                    "</ChapterTimeStart><ChapterTrack><ChapterTrackNumber>1</ChapterTrackNumber>"
                                                    "</ChapterTrack>\n<ChapterTrack><ChapterTrackNumber>2</ChapterTrackNumber>"
                                                    "</ChapterTrack></ChapterAtom></EditionEntry></Chapters>"),
                                     error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("<ChapterTrack> in line 2 is a second <ChapterTrack> beneath <ChapterAtom>")))
        << error.toStdString();
    EXPECT_EQ(fromXml.Count(), 0);
}

} // namespace
