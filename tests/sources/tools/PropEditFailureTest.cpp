// mkvpropedit failing, refusing or killed half-way: the real tool writes, a stand-in around it
// dies where asked, and mkvextract tells what the file holds afterwards. Whatever happened, the
// file is as it was and the message says so, with the tool's own words or, when it said none,
// what became of it.
#include "base/Texts.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "sources/tools/MKVToolNix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

namespace {

// Makes mkvpropedit fail in chosen ways while TMTX::SaveChapsTagsXml writes chapters or tags, then
// checks the error text and what became of the file. A case points SetMTXPath at the real tool's
// folder or at one from StandIn, whose script can run the real tool, touch the file and kill
// itself. The first test leaves the file in its place and expects its old bytes back; the second
// moves, replaces or removes it during the run. The fixture gives both tests the video and a
// separate cache folder. The path set by SetMTXPath is shared state, so the tests end by setting
// the real folder again.
const QByteArray kBeforeChapters = "<?xml version=\"1.0\"?>\n<Chapters><EditionEntry>"
                                "<ChapterAtom><ChapterTimeStart>00:00:00.000</ChapterTimeStart>"
                                "<ChapterDisplay><ChapterString>Old one</ChapterString></ChapterDisplay></ChapterAtom>"
                                "</EditionEntry></Chapters>\n";
const QByteArray kBeforeTags = "<?xml version=\"1.0\"?>\n<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>"
                            "<Simple><Name>TITLE</Name><String>Old title</String></Simple></Tag></Tags>\n";
// Differs from the earlier chapters in both titles and number (two instead of one), so a write
// that was not undone shows in the extracted chapters.
const QByteArray kNewChapters = "<?xml version=\"1.0\"?>\n<Chapters><EditionEntry>"
                                "<ChapterAtom><ChapterTimeStart>00:00:00.000</ChapterTimeStart>"
                                "<ChapterDisplay><ChapterString>New one</ChapterString></ChapterDisplay></ChapterAtom>"
                                "<ChapterAtom><ChapterTimeStart>00:00:00.500</ChapterTimeStart>"
                                "<ChapterDisplay><ChapterString>New two</ChapterString></ChapterDisplay></ChapterAtom>"
                                "</EditionEntry></Chapters>\n";
const QByteArray kNewTags = "<?xml version=\"1.0\"?>\n<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>"
                            "<Simple><Name>TITLE</Name><String>New title</String></Simple></Tag></Tags>\n";

// A folder whose "mkvpropedit" runs the shell lines given (the real tool is "$REAL").
QString StandIn(const QString &lines)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("propedit-standin"));
    const QString script = dir + QStringLiteral("/mkvpropedit");
    // The lines run after REAL is set, so they can call the real tool by its full path although
    // this script bears its name. An empty result means the script could not be written; callers
    // check for it.
    if (!testsupport::writeFile(script, "#!/bin/sh\nREAL='" + testsupport::findTool(QStringLiteral("mkvpropedit")).toUtf8()
                                            + "'\n" + lines.toUtf8() + "\n"))
        return QString();
    // The script is started as a program, so its owner needs the right to execute it.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}

// The real tools, the test video, and a cache folder of the test's own for the kept copies.
class PropEditFailure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_TOOL("mkvpropedit");
        REQUIRE_TOOL("mkvmerge");
        REQUIRE_TOOL("mkvextract");
        video = toolmedia::videoMkv();
        // Skipping here comes before the environment is changed; TearDown relies on that order.
        if (video.isEmpty())
            GTEST_SKIP() << "ffmpeg could not make the test video";
        oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", testsupport::makeTempDir(QStringLiteral("propedit-cache")).toLocal8Bit());
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after SetUp skipped. A video that is not empty tells that
        // SetUp got as far as saving the old cache folder; otherwise oldCache holds nothing to
        // restore.
        if (!video.isEmpty())
            qputenv("XDG_CACHE_HOME", oldCache);
    }

    QString video;
    QByteArray oldCache;
};

} // namespace

// Runs four ways of failing, once for chapters and once for tags, so eight runs in all. Each
// starts from the same original bytes and is judged by the return value, the message, the file's
// bytes and what can be extracted from it.
TEST_F(PropEditFailure, TheFileIsAsItWasAndTheMessageSaysSo)
{
    const QString work = testsupport::makeTempDir(QStringLiteral("propedit-failure"));
    const QString source = work + QStringLiteral("/source.mkv");
    ASSERT_TRUE(testsupport::writeFile(work + "/chapters.xml", kBeforeChapters));
    ASSERT_TRUE(testsupport::writeFile(work + "/tags.xml", kBeforeTags));
    // The source needs both chapters and tags of its own, or there would be nothing old to lose or
    // to put back.
    ASSERT_EQ(testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-q"), QStringLiteral("-o"), source,
                                                               QStringLiteral("--chapters"), work + "/chapters.xml",
                                                               QStringLiteral("--global-tags"), work + "/tags.xml", video}),
              0);
    const QByteArray original = testsupport::readFile(source);
    const QByteArray oldChapters = toolmedia::extracted(source, "chapters");
    const QByteArray oldTags = toolmedia::extracted(source, "tags");
    // Without this check, two empty extractions would compare as equal later and prove nothing.
    ASSERT_TRUE(oldChapters.contains("Old one") && oldTags.contains("Old title"));

    const QString unchanged = OwnText(QStringLiteral("The file is unchanged."));
    const QString putBack = OwnText(QStringLiteral("The file is unchanged: its previous chapters and tags were put back."));
    const QString ended = OwnText(QStringLiteral("mkvpropedit was ended before it finished."));
    const QString realFolder = QFileInfo(testsupport::findTool(QStringLiteral("mkvpropedit"))).path();
    const QString killedFirst = StandIn(QStringLiteral("kill -KILL $$"));
    // The real tool finishes its write with the same arguments, and only then does the shell kill
    // itself. The caller sees a killed tool and a changed file, which is the case that needs the
    // kept copy.
    const QString killedAfter = StandIn(QStringLiteral("\"$REAL\" \"$@\" >/dev/null\nkill -KILL $$"));
    ASSERT_FALSE(killedFirst.isEmpty() || killedAfter.isEmpty());
    // Already true before the run begins, so the stop may come before or after the tool has
    // written; that is why the cancel case accepts either verdict.
    const std::atomic<bool> cancelled{true};
    const struct {
        const char *name;
        QString folder;
        bool badXml;
        bool cancel;
        QString says;    // in the message besides the verdict
        QString verdict; // empty: either verdict (when the kill struck is not ours to choose)
    } cases[] = {
        {"the tool refuses the XML", realFolder, true, false, QStringLiteral("Error"), unchanged},
        {"killed before it writes", killedFirst, false, false, ended, unchanged},
        {"killed after it wrote", killedAfter, false, false, ended, putBack},
        {"stopped by the cancel token", realFolder, false, true, ended, QString()},
    };
    const struct {
        const char *name;
        bool chapters;
    } parts[] = {{"chapters", true}, {"tags", false}};
    const QString file = work + QStringLiteral("/movie.mkv");
    for (const auto &c : cases) {
        SetMTXPath(QString());
        SetMTXPath(c.folder);
        for (const auto &part : parts) {
            SCOPED_TRACE(std::string(c.name) + ", " + part.name);
            // Written anew for each run, so that damage from one case cannot pass into the next.
            ASSERT_TRUE(testsupport::writeFile(file, original));
            // The broken XML is cut off inside a tag, so it is not well-formed whichever part it
            // is given for. Otherwise the part decides between the new chapters and the new tags.
            const QByteArray xml = c.badXml ? QByteArray("<?xml version=\"1.0\"?>\n<Chapters><Edition") : part.chapters ? kNewChapters : kNewTags;
            TMTX mtx;
            if (c.cancel)
                mtx.CancelToken = &cancelled;
            // The part given as nullopt is not to be changed; the checks below extract both parts,
            // so a loss in the other one is noticed too.
            const bool written = part.chapters ? mtx.SaveChapsTagsXml(file, xml, std::nullopt)
                                               : mtx.SaveChapsTagsXml(file, std::nullopt, xml);
            EXPECT_FALSE(written);
            EXPECT_EQ(mtx.ErrorType, metPropEditError);
            EXPECT_TRUE(mtx.ErrorText.contains(c.says)) << mtx.ErrorText.toStdString();
            // This general wording must not appear: the message is to carry the tool's own words
            // or say how it ended.
            EXPECT_FALSE(mtx.ErrorText.contains(QStringLiteral("mkvpropedit failed"))) << mtx.ErrorText.toStdString();
            // The verdict has to be the last thing in the message, after the tool's words or the
            // reason.
            if (c.verdict.isEmpty())
                EXPECT_TRUE(mtx.ErrorText.endsWith(unchanged) || mtx.ErrorText.endsWith(putBack)) << mtx.ErrorText.toStdString();
            else
                EXPECT_TRUE(mtx.ErrorText.endsWith(c.verdict)) << mtx.ErrorText.toStdString();
            // Compares whole files, which is stricter than the extractions below: equal chapters
            // in a rewritten file would not be enough. EXPECT_TRUE keeps a failure from printing
            // the video's bytes.
            EXPECT_TRUE(testsupport::readFile(file) == original);
            EXPECT_EQ(toolmedia::extracted(file, "chapters"), oldChapters);
            EXPECT_EQ(toolmedia::extracted(file, "tags"), oldTags);
        }
    }
    SetMTXPath(QString());
    SetMTXPath(realFolder);
}

// Another program moves, removes or replaces the file while mkvpropedit starts or writes, and the
// tool then fails: only the file the kept copy was taken from is put back, wherever it went, and
// another file that took its name is left byte for byte; the message says where the file went.
TEST_F(PropEditFailure, ThePutBackWritesOnlyIntoTheFileItKept)
{
    const QString work = testsupport::makeTempDir(QStringLiteral("propedit-elsewhere"));
    const QString file = work + QStringLiteral("/movie.mkv");
    const QString moved = work + QStringLiteral("/moved.mkv");
    const QString aside = work + QStringLiteral("/other.part");
    ASSERT_TRUE(testsupport::writeFile(work + "/chapters.xml", kBeforeChapters));
    ASSERT_EQ(testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-q"), QStringLiteral("-o"), file,
                                                               QStringLiteral("--chapters"), work + "/chapters.xml", video}),
              0);
    const QByteArray original = testsupport::readFile(file);
    // Another program's own file, no Matroska file: mkvpropedit fails on it.
    const QByteArray others(300000, 'o');
    ASSERT_TRUE(testsupport::writeFile(aside + ".src", others));
    const QString q = QStringLiteral("'") + file + QStringLiteral("'");
    // The mv within one folder is a rename, so the name passes to a different file instead of the
    // old file getting new contents. That is what separates the file the copy was taken from and
    // the file now at its path. The .src file stays, so the next case can copy it again.
    const QString replace = QStringLiteral("cp '%1.src' '%1' && mv '%1' %2").arg(aside, q);
    // A rename too: the same file lives on as moved.mkv and its old name is free.
    const QString move = QStringLiteral("mv %1 '%2'").arg(q, moved);
    const QString run = QStringLiteral("\"$REAL\" \"$@\" >/dev/null");
    // Needed where the real tool has succeeded, so that the run still counts as failed. The cases
    // that act before the tool starts do without it: the tool then meets foreign bytes or no file
    // at all.
    const QString kill = QStringLiteral("kill -KILL $$");
    const QString putBackThere = OwnText(QStringLiteral("Its previous chapters and tags were put back there."));
    const QString movedText = OwnText(QStringLiteral("The file was moved to \"%1\" meanwhile.")).arg(moved);
    const QString takenText = OwnText(QStringLiteral("Another program's file now has the name \"%1\"; it was left as it is, and nothing was put back.")).arg(file);
    const QString removedText = OwnText(QStringLiteral("\"%1\" was removed meanwhile; nothing was put back.")).arg(file);
    const struct {
        const char *name;
        QString lines;
        QString verdict;         // the message ends with it
        QByteArray atName;       // what has the name afterwards; empty: nothing
        bool movedAsBefore;      // moved.mkv holds the file as it was
    } cases[] = {
        {"replaced before the tool starts", replace + "\n" + run, takenText, others, false},
        {"replaced after the tool wrote", run + "\n" + replace + "\n" + kill, takenText, others, false},
        {"moved before the tool starts", move + "\n" + run, movedText + " " + OwnText(QStringLiteral("The file is unchanged.")), {}, true},
        {"moved after the tool wrote", run + "\n" + move + "\n" + kill, movedText + " " + putBackThere, {}, true},
        {"removed after the tool wrote", run + "\nrm -f " + q + "\n" + kill, removedText, {}, false},
    };
    const QString realFolder = QFileInfo(testsupport::findTool(QStringLiteral("mkvpropedit"))).path();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A moved.mkv left by an earlier case would falsify the check for its existence below.
        QFile::remove(moved);
        // Gives the name the original bytes again, because the case before left another file there
        // or nothing.
        ASSERT_TRUE(testsupport::writeFile(file, original));
        const QString standIn = StandIn(c.lines);
        ASSERT_FALSE(standIn.isEmpty());
        SetMTXPath(QString());
        SetMTXPath(standIn);
        TMTX mtx;
        // Fails in all five cases, either by the tool's own failure or by the script's kill.
        EXPECT_FALSE(mtx.SaveChapsTagsXml(file, kNewChapters, std::nullopt));
        EXPECT_TRUE(mtx.ErrorText.endsWith(c.verdict)) << mtx.ErrorText.toStdString();
        // With the name free, a put-back that went by path instead of by file would create a new
        // file here.
        if (c.atName.isEmpty())
            EXPECT_FALSE(QFileInfo::exists(file)) << "a file appeared at the old name";
        else
            EXPECT_TRUE(testsupport::readFile(file) == c.atName) << "another program's file was written into";
        EXPECT_EQ(QFileInfo::exists(moved), c.movedAsBefore);
        // For the move after the write this shows that the old contents were put back at the new
        // place; for the move before it, that the file was left alone.
        if (c.movedAsBefore)
            EXPECT_TRUE(testsupport::readFile(moved) == original);
    }
    SetMTXPath(QString());
    SetMTXPath(realFolder);
}
