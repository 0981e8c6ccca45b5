// The work folder of a disc title across runs: what a step of a run wrote there is the program's
// while it stays as written, and goes without a question when the folder is made ready again;
// a result the user changed, a file put beside it, a file another program put in the place of
// one of ours, anything under an older program's empty marker is the user's: the question names
// it, "keep" leaves every file byte for byte and writes nothing, "remove" lets it go.
#include "common/TestSupport.h"
#include "base/Texts.h"
#include "disc2mkv/DiscShared.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

class DiscWorkFolder : public ::testing::Test
{
protected:
    void SetUp() override { SetDisc2mkvSettings(TDisc2mkvSettings()); }
    void TearDown() override { SetDisc2mkvSettings(TDisc2mkvSettings()); }
};

// Every file below folder (the marker and its record left out) with the hash of its bytes.
QMap<QString, QByteArray> Contents(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).fileName() == QLatin1String(WorkFolderMarkerName))
            continue;
        out.insert(QDir(folder).relativeFilePath(path),
                   QCryptographicHash::hash(testsupport::readFile(path), QCryptographicHash::Sha256));
    }
    return out;
}

// What a run leaves in a title's work folder: the demux files, its job files, the MKV, and the
// folder of an appended title with its own marker; all of it written inside steps.
void MakeRun(const QString &work)
{
    QString why;
    ASSERT_TRUE(PrepareWorkFolder(work, {}, why)) << why.toStdString();
    {
        TWorkFolderStep demux(work);
        testsupport::writeFile(work + "/VideoFile.m2v", "video");
        testsupport::writeFile(work + "/AudioFile_80.ac3", "audio");
        testsupport::writeFile(work + "/LogFile.txt", "[Audio Streams]\n");
        QDir().mkdir(work + "/streams");
        testsupport::writeFile(work + "/streams/extra.sup", "made by a tool in a folder of its own");
        ASSERT_TRUE(PrepareWorkFolder(work + "/0x02", {}, why)) << why.toStdString();
        TWorkFolderStep vob(work + "/0x02");
        testsupport::writeFile(work + "/0x02/VideoFile.m2v", "vob");
    }
    {
        TWorkFolderStep mux(work);
        testsupport::writeFile(work + "/chapters.xml", "<Chapters/>");
        testsupport::writeFile(work + "/I1_T1.mkv", "the title as mkvmerge made it");
        // The job file written again by the next step is still the program's.
        testsupport::writeFile(work + "/LogFile.txt", "[Audio Streams]\n[Subs Streams]\n");
    }
}

} // namespace

TEST_F(DiscWorkFolder, PreparingAgainRemovesWhatTheProgramMadeAndAsksAboutTheUsersFiles)
{
    const QString outside = testsupport::makeTempDir(QStringLiteral("wf-outside")) + "/holiday.mkv";
    const struct
    {
        const char *what;
        std::function<void(const QString &work)> change;
        QStringList users; // what the question names; empty: no question
    } cases[] = {
        {"nothing changed", [](const QString &) {}, {}},
        {"the result changed in place",
         [](const QString &w) { testsupport::writeFile(w + "/I1_T1.mkv", "the title with the user's title set"); },
         {"I1_T1.mkv"}},
        {"the result changed, its size and time as before",
         [](const QString &w) {
             struct stat st {};
             ::stat(QFile::encodeName(w + "/I1_T1.mkv").constData(), &st);
             QFile f(w + "/I1_T1.mkv");
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.write("T");
             f.close();
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ::utimensat(AT_FDCWD, QFile::encodeName(w + "/I1_T1.mkv").constData(), times, 0);
         },
         {"I1_T1.mkv"}},
        {"a file of the user's beside it", [](const QString &w) { testsupport::writeFile(w + "/notes.txt", "mine"); },
         {"notes.txt"}},
        {"another file in the place of one of ours",
         [](const QString &w) {
             testsupport::writeFile(w + "/other", "video");
             ::rename(QFile::encodeName(w + "/other").constData(), QFile::encodeName(w + "/VideoFile.m2v").constData());
         },
         {"VideoFile.m2v"}},
        {"a file of the user's in a folder a tool made",
         [](const QString &w) { testsupport::writeFile(w + "/streams/mine.srt", "mine"); }, {"streams/mine.srt"}},
        {"a file of the user's in the folder of an appended title",
         [](const QString &w) { testsupport::writeFile(w + "/0x02/cut.txt", "mine"); }, {"0x02/cut.txt"}},
        {"a link to a file of the user's elsewhere",
         [&outside](const QString &w) {
             testsupport::writeFile(outside, "holiday");
             QFile::link(outside, w + "/holiday.mkv");
         },
         {"holiday.mkv"}},
        {"an older program's marker names nothing",
         [](const QString &w) { testsupport::writeFile(w + "/" + WorkFolderMarkerName, QByteArray()); },
         // The appended title's folder keeps a record of its own.
         {"AudioFile_80.ac3", "I1_T1.mkv", "LogFile.txt", "VideoFile.m2v", "chapters.xml", "streams/extra.sup"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString work = testsupport::makeTempDir(QStringLiteral("wf")) + "/I1_T1";
        MakeRun(work);
        c.change(work);
        QStringList expected = c.users;
        expected.sort();
        EXPECT_EQ(WorkFolderUserFiles(work), expected);

        // Kept: the question names the files, and nothing of the folder changes.
        const QMap<QString, QByteArray> before = Contents(work);
        QList<QStringList> asked;
        QString why;
        const bool ready = PrepareWorkFolder(work, [&](const QString &folder, const QStringList &files) {
            EXPECT_EQ(folder, work);
            asked << files;
            return false;
        }, why);
        if (expected.isEmpty()) {
            EXPECT_TRUE(ready) << why.toStdString();
            EXPECT_TRUE(asked.isEmpty());
            EXPECT_TRUE(Contents(work).isEmpty()) << Contents(work).keys().join(' ').toStdString();
            EXPECT_TRUE(IsMarkedWorkFolder(work));
            continue;
        }
        EXPECT_FALSE(ready);
        EXPECT_EQ(asked, QList<QStringList>{expected});
        EXPECT_EQ(Contents(work), before);
        for (const QString &file : expected)
            EXPECT_TRUE(why.contains(file)) << why.toStdString();
        if (QFileInfo::exists(outside))
            EXPECT_EQ(testsupport::readFile(outside), "holiday");

        // Removed: the folder is fresh, the target of a link stays.
        asked.clear();
        EXPECT_TRUE(PrepareWorkFolder(work, [&](const QString &, const QStringList &files) {
            asked << files;
            return true;
        }, why)) << why.toStdString();
        EXPECT_EQ(asked, QList<QStringList>{expected});
        EXPECT_TRUE(Contents(work).isEmpty()) << Contents(work).keys().join(' ').toStdString();
        EXPECT_TRUE(IsMarkedWorkFolder(work));
        if (QFileInfo::exists(outside))
            EXPECT_EQ(testsupport::readFile(outside), "holiday");
    }
}

// A step notes what it made and what it wrote again of the program's files, not a file of the
// user's that it touched: that one stays the user's.
TEST_F(DiscWorkFolder, AStepDoesNotMakeTheUsersFileItsOwn)
{
    const QString work = testsupport::makeTempDir(QStringLiteral("wf-step")) + "/I1_T1";
    QString why;
    ASSERT_TRUE(PrepareWorkFolder(work, {}, why));
    testsupport::writeFile(work + "/chapters.xml", "the user's chapters");
    {
        TWorkFolderStep step(work);
        testsupport::writeFile(work + "/chapters.xml", "written over by a step");
        testsupport::writeFile(work + "/tags.xml", "new");
    }
    EXPECT_EQ(WorkFolderUserFiles(work), QStringList{"chapters.xml"});
    EXPECT_TRUE(WorkFolderOwnFiles(work).IsOwn(work + "/tags.xml"));
    // Gone files leave the record.
    QFile::remove(work + "/tags.xml");
    { TWorkFolderStep step(work); }
    EXPECT_TRUE(WorkFolderOwnFiles(work).Paths().isEmpty());
}

// The folder of a user's that carries the work folder's name is left as it is; an empty one is
// taken over; what cannot be made ready says why.
TEST_F(DiscWorkFolder, FoldersThatCannotBeMadeReadySayWhy)
{
    const QString target = testsupport::makeTempDir(QStringLiteral("wf-why"));
    testsupport::writeFile(target + "/afile", "x");
    QDir().mkdir(target + "/users");
    testsupport::writeFile(target + "/users/holiday.mkv", "mine");
    QDir().mkdir(target + "/empty");
    QFile::link(target + "/empty", target + "/link");
    const struct
    {
        const char *folder;
        bool ready;
        QString reason; // a part of the reason
    } cases[] = {
        {"/afile", false, "in the way"},
        {"/link", false, "in the way"},
        {"/users", false, "did not make"},
        {"/no/such", false, SystemErrorText(ENOENT)},
        {"/empty", true, {}},
        {"/new", true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        QString why;
        EXPECT_EQ(PrepareWorkFolder(target + c.folder, {}, why), c.ready);
        EXPECT_TRUE(why.contains(c.reason)) << why.toStdString();
        EXPECT_EQ(IsMarkedWorkFolder(target + c.folder), c.ready);
    }
    EXPECT_EQ(testsupport::readFile(target + "/users/holiday.mkv"), "mine");
    EXPECT_FALSE(IsMarkedWorkFolder(target + "/users"));
    QString why;
    EXPECT_FALSE(PrepareWorkFolder(QString(), {}, why));
    EXPECT_FALSE(why.isEmpty());
}
