// What the Matroska reader says of a damaged file is said in German when German is chosen: the
// element and where it stands, what could not be read, the note of a size read up to the file's
// end; only the element's Matroska name, its ID and the numbers stay as they are.
#include "base/Texts.h"
#include "common/DamagedMatroska.h"
#include "common/EnglishWords.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaTags.h"
#include "sources/MatroskaReader.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using damagedmkv::TPlace;

// What a read of the file said: its error and its notes.
using TBeforeValues = std::function<void(const TMatroska_Parser &, const QString &)>;

QStringList readMessages(const QString &file, TMkParserTasks tasks, const TBeforeValues &beforeValues = {})
{
    TMatroska_Parser reader(file, tasks);
    if (beforeValues)
        beforeValues(reader, file);
    if (reader.ChaptersFound) {
        TMkChapters chapters;
        reader.GetChapters(chapters, false);
    }
    QStringList said = reader.Notes;
    if (!reader.ErrorText.isEmpty())
        said << reader.ErrorText;
    if (!reader.NoSegmentReason.isEmpty())
        said << reader.NoSegmentReason;
    return said;
}

class MatroskaGermanMessages : public ::testing::Test
{
protected:
    void SetUp() override { SetLanguage(QStringLiteral("ger_def")); }
    void TearDown() override { SetLanguage(QStringLiteral("eng_def")); }
};

} // namespace

TEST_F(MatroskaGermanMessages, NoEnglishWordsInWhatTheReaderSaysOfDamagedFiles)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("ffmpeg");
    const QString dir = testsupport::makeTempDir(QStringLiteral("german_messages"));
    struct TCase
    {
        const char *Name;
        QString File;
        TMkParserTasks Tasks;
        TBeforeValues BeforeValues; // what happens to the file after it was opened
    };
    QList<TCase> cases;
    // The file: mkvmerge's file cut inside its clusters, its tags behind them (the
    // SeekHead names them) cut off.
    const QString chapters = dir + QStringLiteral("/kapitel.xml");
    ASSERT_TRUE(testsupport::writeFile(chapters, damagedmkv::OneTwoChapters));
    const QString cut = dir + QStringLiteral("/schnitt.mkv");
    ASSERT_LE(testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-q"), QStringLiteral("-o"), cut,
                                                                QStringLiteral("--chapters"), chapters, toolmedia::videoMkv()}),
              1);
    ASSERT_TRUE(QFile::resize(cut, QFileInfo(cut).size() * 2 / 3));
    cases.append({"cut inside the clusters", cut, {mptChaps, mptTags, mptDuration, mptTracks}, {}});
    // Chapters whose size reaches beyond the end: read up to it (a note), or refused.
    cases.append({"chapters 1 GiB, last element",
                  damagedmkv::ChaptersWithSize(dir, QStringLiteral("gross.mkv"), TPlace::AtEnd, qint64(1) << 30),
                  {mptChaps, mptDuration}, {}});
    cases.append({"chapters cut inside the edition",
                  damagedmkv::ChaptersWithSize(dir, QStringLiteral("kante.mkv"), TPlace::AtEnd, qint64(1) << 30, 10),
                  {mptChaps, mptDuration}, {}});
    cases.append({"chapters 8 bytes short", damagedmkv::ChaptersWithSize(dir, QStringLiteral("kurz.mkv"), TPlace::AtEnd, 0, 8),
                  {mptChaps, mptDuration}, {}});
    // A file cut while it is read: what could not be read is named. A chapter name far larger
    // than one read ahead.
    const QString longName = dir + QStringLiteral("/lang.xml");
    ASSERT_TRUE(testsupport::writeFile(longName, "<?xml version=\"1.0\"?>\n<Chapters><EditionEntry><ChapterAtom>"
                                                 "<ChapterTimeStart>00:00:00.000000000</ChapterTimeStart><ChapterDisplay>"
                                                 "<ChapterString>" + QByteArray(300000, 'x') + "</ChapterString>"
                                                 "</ChapterDisplay></ChapterAtom></EditionEntry></Chapters>\n"));
    for (const qint64 cut : {1000, 100000}) { // before the name's header, inside the name's value
        const QString shrinking = dir + QStringLiteral("/schrumpft%1.mkv").arg(cut);
        ASSERT_LE(testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-q"), QStringLiteral("-o"), shrinking,
                                                                    QStringLiteral("--chapters"), longName, toolmedia::videoMkv()}),
                  1);
        cases.append({"cut while it is read", shrinking, {mptChaps, mptDuration},
                      [cut](const TMatroska_Parser &reader, const QString &file) {
                          QFile::resize(file, reader.ChaptersElement.DataPosition + cut);
                      }});
    }

    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_FALSE(c.File.isEmpty());
        const QStringList said = readMessages(c.File, c.Tasks, c.BeforeValues);
        ASSERT_FALSE(said.isEmpty()) << "the reader said nothing";
        for (const QString &text : said)
            EXPECT_EQ(englishwords::EnglishWordsIn(text, {c.File}), QStringList()) << text.toStdString();
    }
}
