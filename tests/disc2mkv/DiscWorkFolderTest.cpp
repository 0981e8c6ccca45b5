// The work folder of a disc title across runs: what a step of a run wrote there is the program's
// while it stays as written, and goes without a question when the folder is made ready again;
// a result the user changed, a file put beside it, a file another program put in the place of
// one of ours, anything under an older program's empty marker is the user's: the question names
// it, "keep" leaves every file byte for byte and writes nothing, "remove" lets it go.
#include "common/TestSupport.h"
#include "base/Texts.h"
#include "disc2mkv/DiscShared.h"
#include "disc2mkv/PgcDemuxRun.h"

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
// folder of an appended title with its own marker; all of it written inside steps that named
// the files.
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
        vob.Claim({work + "/0x02/VideoFile.m2v"});
        demux.Claim({work + "/streams/extra.sup", work + "/VideoFile.m2v", work + "/AudioFile_80.ac3",
                     work + "/LogFile.txt"});
    }
    {
        TWorkFolderStep mux(work);
        mux.Claim({work + "/chapters.xml", work + "/I1_T1.mkv", work + "/LogFile.txt"});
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

// A step notes the files of the names it gave, as it left them, and nothing else: what the user
// copied in or changed while it ran stays the user's (also a file of a name like a tool's
// outputs that is not one of them, and a file of a named output that the step left as it
// was); a link is never the program's; a file the step wrote over is its own.
TEST_F(DiscWorkFolder, AStepNotesOnlyTheFilesItNamed)
{
    const auto none = [](const QString &) {};
    const auto write = [](const QStringList &names) {
        return [names](const QString &w) {
            for (const QString &name : names)
                ASSERT_TRUE(testsupport::writeFile(w + "/" + name, "the user's"));
        };
    };
    const struct
    {
        const char *what;
        std::function<void(const QString &w)> before; // before the step
        std::function<void(const QString &w)> during; // while it runs, after its tool wrote
        QStringList users;
    } cases[] = {
        {"its writes and its tool's outputs", none, none, {}},
        {"a subtitle the user copied in", none, write({"mine.srt"}), {"mine.srt"}},
        {"a VobSub pair named as subtitle rippers name it", none, write({"VTS_01_0.idx", "VTS_01_0.sub"}),
         {"VTS_01_0.idx", "VTS_01_0.sub"}},
        {"the disc's IFO", none, write({"VTS_01_0.IFO"}), {"VTS_01_0.IFO"}},
        {"a stream's file of a stream PgcDemux did not demux", none, write({"AudioFile_82.ac3", "Subpictures_21.idx"}),
         {"AudioFile_82.ac3", "Subpictures_21.idx"}},
        {"the program's chapters, edited by the user", none,
         [](const QString &w) { ASSERT_TRUE(testsupport::writeFile(w + "/chapters.xml", "<Chapters>mine</Chapters>")); },
         {"chapters.xml"}},
        {"a file of the user's of a named output, left as it was", write({"Celltimes.txt"}), none, {"Celltimes.txt"}},
        {"a file of the user's the step wrote over", write({"I1_T1.mkv"}), none, {}},
        {"a link of a named output to one of the program's files", none,
         [](const QString &w) { ASSERT_TRUE(QFile::link(w + "/AudioFile_80.ac3", w + "/AudioFile_81.ac3")); },
         {"AudioFile_81.ac3"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString work = testsupport::makeTempDir(QStringLiteral("wf-step")) + "/I1_T1";
        QString why;
        ASSERT_TRUE(PrepareWorkFolder(work, {}, why));
        {
            TWorkFolderStep chapters(work);
            chapters.Claim({work + "/chapters.xml"});
            ASSERT_TRUE(testsupport::writeFile(work + "/chapters.xml", "<Chapters/>"));
        }
        c.before(work);
        {
            TWorkFolderStep step(work);
            step.Claim({work + "/I1_T1.mkv"});
            ASSERT_TRUE(testsupport::writeFile(work + "/I1_T1.mkv", "made by mkvmerge"));
            ASSERT_TRUE(testsupport::writeFile(work + "/AudioFile_80.ac3", "audio"));
            ASSERT_TRUE(testsupport::writeFile(work + "/Subpictures_20.sup", "subpictures"));
            ASSERT_TRUE(testsupport::writeFile(work + "/Subpictures_20.idx", "converted"));
            ASSERT_TRUE(testsupport::writeFile(work + "/LogFile.txt", "[Audio Streams]\n"));
            c.during(work);
            // The names of what PgcDemux demuxed, known when it ended.
            QStringList outputs;
            for (const QString &name : PgcDemuxOutputNames({"0x80", "0x81"}, {"0x20"}))
                outputs << work + "/" + name;
            step.Claim(outputs);
        }
        EXPECT_EQ(WorkFolderUserFiles(work), c.users);
        for (const QString &user : c.users)
            EXPECT_FALSE(WorkFolderOwnFiles(work).IsOwn(work + "/" + user));
    }
    // Files that are gone leave the record.
    const QString work = testsupport::makeTempDir(QStringLiteral("wf-step")) + "/I1_T1";
    QString why;
    ASSERT_TRUE(PrepareWorkFolder(work, {}, why));
    {
        TWorkFolderStep step(work);
        step.Claim({work + "/tags.xml"});
        ASSERT_TRUE(testsupport::writeFile(work + "/tags.xml", "new"));
    }
    EXPECT_TRUE(WorkFolderOwnFiles(work).IsOwn(work + "/tags.xml"));
    QFile::remove(work + "/tags.xml");
    {
        TWorkFolderStep step(work);
        step.Claim({work + "/tags.xml"});
    }
    EXPECT_TRUE(WorkFolderOwnFiles(work).Paths().isEmpty());
}

// The names PgcDemux and the subpicture steps give the streams it demuxed, and nothing of
// another form.
TEST(PgcDemuxOutputs, NamesOfTheStreamsOnly)
{
    const QStringList names = PgcDemuxOutputNames({"0x80", "None", "0x8"}, {"0x21", ""});
    for (const char *name : {"LogFile.txt", "Celltimes.txt", "VideoFile.m2v", "VTS_01_1.VOB", "VTS_01_9.VOB",
                             "AudioFile_80.ac3", "AudioFile_80.dts", "Subpictures_21.sup", "Subpictures_21.IFO",
                             "Subpictures_21_forced.idx", "Subpictures_21_dummy.sub"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    for (const char *name : {"VTS_01_0.IFO", "VTS_01_0.idx", "VTS_01_0.sub", "VTS_01_0.VOB", "AudioFile_81.ac3",
                             "AudioFile_No", "Subpictures_20.idx", "Subpictures_.sup", "my-subs.idx"})
        EXPECT_FALSE(names.contains(QString::fromLatin1(name))) << name;
    for (const QString &name : names)
        EXPECT_FALSE(name.contains('*') || name.contains('?')) << name.toStdString();
}

// A step that never ended (the program was killed while its tool wrote, in the demux or the mux)
// noted nothing: what its tool left, and a file the user puts there afterwards under one of its
// names, is not the program's; the question names every file a removal would take, and "keep"
// keeps them all. An older program's record of such a step's names counts for nothing.
TEST_F(DiscWorkFolder, AKilledStepsFilesAreNotTheProgramsOwn)
{
    const QString work = testsupport::makeTempDir(QStringLiteral("wf-killed")) + "/I1_T1";
    const QString marker = work + "/" + WorkFolderMarkerName;
    QString why;
    ASSERT_TRUE(PrepareWorkFolder(work, {}, why));
    {
        TWorkFolderStep chapters(work);
        chapters.Claim({work + "/chapters.xml"});
        ASSERT_TRUE(testsupport::writeFile(work + "/chapters.xml", "<Chapters/>"));
    }
    QByteArray killed;
    {
        TWorkFolderStep demux(work);
        ASSERT_TRUE(testsupport::writeFile(work + "/LogFile.txt", "[General]\n"));
        ASSERT_TRUE(testsupport::writeFile(work + "/VTS_01_1.VOB", "half a VOB"));
        // The record as the kill leaves it: the step's end never comes.
        killed = testsupport::readFile(marker);
    }
    // What an older program recorded of a step that never ended.
    ASSERT_TRUE(testsupport::writeFile(marker, killed + "claim-pattern VTS_01_%2A\nclaim-name I1_T1.mkv\n"));
    ASSERT_TRUE(testsupport::writeFile(work + "/mine.srt", "1\n"));
    ASSERT_TRUE(testsupport::writeFile(work + "/I1_T1.mkv", "the user's"));
    ASSERT_TRUE(testsupport::writeFile(work + "/VTS_01_0.idx", "the user's"));
    ASSERT_TRUE(QFile::link(work + "/VTS_01_1.VOB", work + "/VTS_01_2.VOB"));
    const QStringList users{"I1_T1.mkv", "LogFile.txt", "VTS_01_0.idx", "VTS_01_1.VOB", "VTS_01_2.VOB", "mine.srt"};
    EXPECT_EQ(WorkFolderUserFiles(work), users);
    const QMap<QString, QByteArray> before = Contents(work);

    QList<QStringList> asked;
    const auto keep = [&](const QString &, const QStringList &files) {
        asked << files;
        return false;
    };
    EXPECT_FALSE(PrepareWorkFolder(work, keep, why));
    EXPECT_EQ(asked, QList<QStringList>{users});
    EXPECT_EQ(Contents(work), before);
    // With "delete the work folder" on, a run's end takes only what the program made.
    TDisc2mkvSettings s;
    s.DeleteTempFolder = btTrue;
    s.SaveMKV2TempDir = false;
    SetDisc2mkvSettings(s);
    QString kept;
    EXPECT_FALSE(RemoveWorkFolder(work, 0, &kept));
    EXPECT_TRUE(kept.contains(users.join(", "))) << kept.toStdString();
    EXPECT_FALSE(QFileInfo::exists(work + "/chapters.xml"));
    QMap<QString, QByteArray> rest = before;
    rest.remove("chapters.xml");
    EXPECT_EQ(Contents(work), rest);

    asked.clear();
    EXPECT_TRUE(PrepareWorkFolder(work, [&](const QString &f, const QStringList &files) { return !keep(f, files); }, why))
        << why.toStdString();
    EXPECT_EQ(asked, QList<QStringList>{users});
    EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList{WorkFolderMarkerName});
}

// A record that cannot be written (the disk is full) is said, naming the folder and the reason;
// what the step made stays the program's for the rest of the run, as long as it is as it was.
TEST_F(DiscWorkFolder, ARecordThatCannotBeWrittenIsSaid)
{
    QString why;
    const QString disk = testsupport::makeTempDir(QStringLiteral("wf-full"));
    if (!testsupport::mountSmallFileSystem(disk, why, 256 * 1024))
        GTEST_SKIP() << why.toStdString();
    const QString work = disk + "/I1_T1";
    ASSERT_TRUE(PrepareWorkFolder(work, {}, why)) << why.toStdString();
    QStringList said;
    {
        TWorkFolderStep demux(work, [&said](const QString &text) { said << text; });
        ASSERT_TRUE(testsupport::writeFile(work + "/LogFile.txt", "[General]\n"));
        // PgcDemux fills the disk.
        ASSERT_TRUE(testsupport::fillFileSystem(work));
        QFile::rename(work + "/filler", work + "/VTS_01_1.VOB");
        demux.Claim({work + "/LogFile.txt", work + "/VTS_01_1.VOB"});
    }
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said.first().startsWith(WorkFolderRecordFailure(work, QString()))) << said.first().toStdString();
    EXPECT_TRUE(said.first().contains(SystemErrorText(ENOSPC))) << said.first().toStdString();
    EXPECT_EQ(WorkFolderUserFiles(work), QStringList());
    // Changed meanwhile, it is the user's.
    ASSERT_TRUE(QFile::resize(work + "/VTS_01_1.VOB", 10));
    EXPECT_EQ(WorkFolderUserFiles(work), QStringList{"VTS_01_1.VOB"});
    // With room again, the next record holds what is still as the program left it.
    {
        TWorkFolderStep mux(work, [&said](const QString &text) { said << text; });
        mux.Claim({work + "/chapters.xml"});
        ASSERT_TRUE(testsupport::writeFile(work + "/chapters.xml", "<Chapters/>"));
    }
    EXPECT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(WorkFolderOwnFiles(work).IsOwn(work + "/LogFile.txt"));
    EXPECT_TRUE(WorkFolderOwnFiles(work).IsOwn(work + "/chapters.xml"));
    EXPECT_EQ(WorkFolderUserFiles(work), QStringList{"VTS_01_1.VOB"});
    testsupport::unmountFileSystem(disk);
}

// The folder of a user's that carries the work folder's name is left as it is, also when it holds
// only hidden files; an empty one is taken over; what cannot be made ready says why.
TEST_F(DiscWorkFolder, FoldersThatCannotBeMadeReadySayWhy)
{
    const QString target = testsupport::makeTempDir(QStringLiteral("wf-why"));
    testsupport::writeFile(target + "/afile", "x");
    QDir().mkdir(target + "/users");
    testsupport::writeFile(target + "/users/holiday.mkv", "mine");
    QDir().mkdir(target + "/hidden");
    testsupport::writeFile(target + "/hidden/.notes", "mine");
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
        {"/hidden", false, "did not make"},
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
    EXPECT_EQ(testsupport::readFile(target + "/hidden/.notes"), "mine");
    EXPECT_FALSE(IsMarkedWorkFolder(target + "/users"));
    QString why;
    EXPECT_FALSE(PrepareWorkFolder(QString(), {}, why));
    EXPECT_FALSE(why.isEmpty());
}
