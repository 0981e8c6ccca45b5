// The multi-MKV and linking jobs write into Matroska files with mkvpropedit through the same
// guard as the editors. On a small disk that also holds the user's cache folder (one partition),
// full when mkvpropedit runs, each write fails, the file is put back byte for byte (mkvmerge -J,
// mkvextract and the bytes agree) and the message names the full disk and says that the file is
// unchanged. Full before the files for mkvpropedit could be written (the temporary folder on the
// same disk), the file is never touched and the message says the same, naming no temporary file.
// A file of which nothing can be kept is written by no job without its question.
#include "LinkingTestMedia.h"
#include "MultiMkvTestSupport.h"

#include "base/TextFiles.h"
#include "base/Texts.h"
#include "common/DamagedMatroska.h"
#include "common/DiscFixtures.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "mktools/LinkingJob.h"
#include "mktools/MultiMkvJob.h"
#include "model/MatroskaChapters.h"
#include "sources/tools/MKVToolNix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A small file system with the user's cache folder on it; the environment is restored at the end.
class TFullDiskPlace
{
public:
    TFullDiskPlace() : m_oldCache(qgetenv("XDG_CACHE_HOME")), m_oldTemp(qgetenv("TMPDIR")) {}
    ~TFullDiskPlace()
    {
        SetBeforeCommitHook({});
        qputenv("XDG_CACHE_HOME", m_oldCache);
        qputenv("TMPDIR", m_oldTemp);
        if (!Disk.isEmpty())
            testsupport::unmountFileSystem(Disk);
    }
    bool Mount(qint64 bytes, QString &why)
    {
        const QString disk = testsupport::makeTempDir(QStringLiteral("mktools-full")) + QStringLiteral("/disk");
        QDir().mkpath(disk);
        if (!testsupport::mountSmallFileSystem(disk, why, bytes))
            return false;
        Disk = disk;
        QDir().mkpath(Disk + QStringLiteral("/home/.cache"));
        QDir().mkpath(Disk + QStringLiteral("/tmp"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(Disk + QStringLiteral("/home/.cache")));
        return true;
    }
    // Full from now on, and the temporary folder on it too.
    bool FillNow()
    {
        qputenv("TMPDIR", QFile::encodeName(Disk + QStringLiteral("/tmp")));
        return testsupport::fillFileSystem(Disk);
    }
    // Full the moment the arguments of the next MKVToolNix run are saved: what a job writes
    // beside the file before that still fits, mkvpropedit then finds no room.
    void FillBeforeTheTool()
    {
        SetBeforeCommitHook([disk = Disk](const QString &name) {
            if (name.endsWith(QStringLiteral("/arguments.json")) && !QFileInfo::exists(disk + QStringLiteral("/filler")))
                testsupport::fillFileSystem(disk);
        });
    }
    // One of the two; false when the disk could not be filled now.
    bool Fill(bool now)
    {
        if (now)
            return FillNow();
        FillBeforeTheTool();
        return true;
    }
    // Room again, the temporary folder back where it was.
    void Free()
    {
        SetBeforeCommitHook({});
        qputenv("TMPDIR", m_oldTemp);
        QFile::remove(Disk + QStringLiteral("/filler"));
    }

    QString Disk;

private:
    QByteArray m_oldCache, m_oldTemp;
};

// The linking settings of these tests, the main play file named "Menu"; the old ones come back.
class TMenuSettings
{
public:
    explicit TMenuSettings(THardLinkingOption hard = TLinkingSettings().HardLinkingOption) : m_saved(LinkingSettings())
    {
        TLinkingSettings s;
        s.HardLinkingOption = hard;
        s.MainMkFile_NameOption = mnoFix;
        s.MainMkFile_Name = QStringLiteral("Menu");
        SetLinkingSettings(s);
    }
    ~TMenuSettings() { SetLinkingSettings(m_saved); }
    TMenuSettings(const TMenuSettings &) = delete;
    TMenuSettings &operator=(const TMenuSettings &) = delete;

private:
    TLinkingSettings m_saved;
};

// How a failed write on the full disk reads: the full disk with the file's name, no temporary
// file named, and the verdict at the end.
void ExpectFullDiskMessage(const QString &message, const QString &file, const QString &verdict)
{
    const QString full = OwnText(QStringLiteral("There is not enough free space on the disk that holds \"%1\" (%2 bytes free)."))
                             .arg(file)
                             .section(QLatin1Char('('), 0, 0);
    EXPECT_TRUE(message.contains(full)) << message.toStdString();
    EXPECT_TRUE(message.trimmed().endsWith(verdict)) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("arguments.json"))) << message.toStdString();
    // The paths named are the user's: the file and what lies beside it, wherever the tests run.
    static const QRegularExpression named(QStringLiteral("/[^\\s\"]+"));
    const QString folder = QFileInfo(file).absolutePath() + QLatin1Char('/');
    for (auto it = named.globalMatch(message); it.hasNext();) {
        const QString path = it.next().captured();
        EXPECT_TRUE(path.startsWith(folder)) << path.toStdString() << "\n" << message.toStdString();
    }
}

const QString &PutBack()
{
    static const QString text = OwnText(QStringLiteral("The file is unchanged: its previous chapters and tags were put back."));
    return text;
}

const QString &Untouched()
{
    static const QString text = OwnText(QStringLiteral("The file is unchanged."));
    return text;
}

QByteArray IdentifiedBy(const QString &file)
{
    QByteArray json;
    testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-J"), file}, &json);
    return json;
}

// A copy of made at path whose segment information fills all the room in front of the tracks
// (a long title): a neighbour's UID then moves all of it, some 9 KB, to the end of the file.
bool EpisodeWithoutRoomForItsInfo(const QString &made, const QString &path)
{
    // mkvmerge puts a long title in front, with its usual room behind the head.
    const QString title = QStringLiteral("title=");
    if (testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-q"), QStringLiteral("-o"), path, QStringLiteral("--title"),
                                                         QString(5000, QLatin1Char('T')), made})
        > 1)
        return false;
    const QByteArray base = testsupport::readFile(path);
    // The longest title that still fits where the information stands (the file keeps its size).
    int fits = 5000, tooLong = 5000 + 8192;
    while (tooLong - fits > 1) {
        const int middle = (fits + tooLong) / 2;
        testsupport::writeFile(path, base);
        testsupport::runTool(QStringLiteral("mkvpropedit"), {path, QStringLiteral("-s"), title + QString(middle, QLatin1Char('T'))});
        (QFileInfo(path).size() == base.size() ? fits : tooLong) = middle;
    }
    testsupport::writeFile(path, base);
    return testsupport::runTool(QStringLiteral("mkvpropedit"), {path, QStringLiteral("-s"), title + QString(fits, QLatin1Char('T'))}) == 0
           && QFileInfo(path).size() == base.size();
}

// n one-second episodes in a new folder, for a linking to read.
QStringList linkingEpisodes(int n)
{
    const QString folder = testsupport::makeTempDir(QStringLiteral("mktools-episodes"));
    QStringList episodes;
    for (int i = 1; i <= n; ++i) {
        const QString e = linkmedia::Episode(folder, QStringLiteral("ep%1.mkv").arg(i));
        if (e.isEmpty())
            return {};
        episodes << e;
    }
    return episodes;
}

// Everything the oracles see of a file: its bytes, mkvmerge -J and mkvextract's chapters and tags.
struct TSeenFile
{
    QByteArray Bytes, Identified;
    QString Chapters, Tags;
    bool operator==(const TSeenFile &) const = default;
};

TSeenFile Seen(const QString &file)
{
    return {testsupport::readFile(file), IdentifiedBy(file), mmkv::ExtractedChapters(file), mmkv::ExtractedTags(file)};
}

} // namespace

TEST(MkToolsFullDisk, MultiMkvWritesLeaveTheFileAsItWas)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("mkvextract");
    QString log;
    const QString segments = discfix::MkvWithSegmentChapters(&log);
    ASSERT_FALSE(segments.isEmpty()) << log.toStdString();
    TFullDiskPlace place;
    QString why;
    if (!place.Mount(QFileInfo(segments).size() * 6 + 4 * 1024 * 1024, why))
        GTEST_SKIP() << "no small file system: " << why.toStdString();
    const QString film = mmkv::CopyInto(segments, place.Disk + QStringLiteral("/films"), QStringLiteral("Film.mkv"));
    const TSeenFile source = Seen(film);
    ASSERT_FALSE(source.Chapters.isEmpty());

    // Create mode: forty editions over the five segments, far more chapters than any room the
    // file has for them (the second plays segments 2 and 3 only).
    TMultiMKV job(false);
    ASSERT_TRUE(job.ReadSource(film)) << job.ErrorText.toStdString();
    ASSERT_EQ(job.PartCount(), 5);
    for (int i = 0; i < 40; ++i) {
        TMultiEdition *e = job.AddMultiEdition();
        e->Name = QStringLiteral("Cut %1").arg(i + 1);
        const QList<int> parts = i == 1 ? QList<int>{1, 2} : QList<int>{i % 5, (i + 1) % 5, (i + 2) % 5, (i + 3) % 5, (i + 4) % 5};
        for (int p : parts)
            e->AddPart(job.GetPart(p));
    }
    job.ChapterOption = mcoParts;
    int asked = 0;
    job.ConfirmUnguarded = [&asked](const QString &, const QString &) { return ++asked > 0; };
    job.AskOverwrite = [](const QStringList &) { return true; };

    const struct {
        const char *name;
        bool fullFromTheStart;
    } moments[] = {{"full when mkvpropedit runs", false}, {"full from the start", true}};
    for (const auto &m : moments) {
        SCOPED_TRACE(m.name);
        ASSERT_TRUE(place.Fill(m.fullFromTheStart));
        EXPECT_FALSE(job.WriteChaptersAndTags(QString()));
        place.Free();
        ExpectFullDiskMessage(job.ErrorText, film, m.fullFromTheStart ? Untouched() : PutBack());
        EXPECT_TRUE(Seen(film) == source);
    }
    // With room the editions go in.
    ASSERT_TRUE(job.WriteChaptersAndTags(QString())) << job.ErrorText.toStdString();
    const TSeenFile written = Seen(film);
    ASSERT_NE(written.Chapters, source.Chapters);

    // The restore: a backup with far more chapters than the file holds now does not fit.
    ASSERT_TRUE(testsupport::writeFile(job.ChaptersBackupFile(), toolmedia::manyChaptersXml()));
    for (const auto &m : moments) {
        SCOPED_TRACE(std::string("restore, ") + m.name);
        ASSERT_TRUE(place.Fill(m.fullFromTheStart));
        EXPECT_FALSE(job.RestoreOriginal());
        place.Free();
        ExpectFullDiskMessage(job.ErrorText, film, m.fullFromTheStart ? Untouched() : PutBack());
        EXPECT_TRUE(Seen(film) == written);
    }

    // The split puts an edition's chapters into its cut afterwards (segments 2 and 3 start
    // later than 0): on a full disk the cut stays as mkvmerge made it.
    TMultiMKV split(true);
    ASSERT_TRUE(split.ReadSource(film)) << split.ErrorText.toStdString();
    split.AskOverwrite = [](const QStringList &) { return true; };
    for (int i = 0; i < split.EditionCount(); ++i)
        split.GetEdition(i)->Selected = i == 1;
    ASSERT_TRUE(split.SplitEditions()) << split.ErrorText.toStdString();
    const TMultiEdition &later = *split.GetEdition(1);
    ASSERT_EQ(later.Task, mstSplitAddChapters);
    QString error;
    const int code = RunMkvMergeOptions(TMultiMKV::SplitOptionsFile(later), nullptr, {}, error);
    ASSERT_TRUE(code == 0 || code == 1) << error.toStdString();
    ASSERT_TRUE(testsupport::writeFile(TMultiMKV::EditionChaptersFile(later), toolmedia::manyChaptersXml()));
    const QString cut = split.EditionOutputFile(later);
    const TSeenFile made = Seen(cut);
    place.FillBeforeTheTool();
    EXPECT_FALSE(InsertEditionChapters(split, later, nullptr, job.ConfirmUnguarded, error));
    place.Free();
    ExpectFullDiskMessage(error, cut, PutBack());
    EXPECT_TRUE(Seen(cut) == made);
    // Every file could be kept: no question.
    EXPECT_EQ(asked, 0);
}

TEST(MkToolsFullDisk, LinkingWritesLeaveTheFilesAsTheyWere)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("mkvextract");
    REQUIRE_TOOL("ffmpeg");
    const QString folderOff = testsupport::makeTempDir(QStringLiteral("linking-full-media"));
    QString log;
    const QString made = linkmedia::Episode(folderOff, QStringLiteral("made.mkv"), QString(), &log);
    ASSERT_FALSE(made.isEmpty()) << log.toStdString();
    TFullDiskPlace place;
    QString why;
    if (!place.Mount(QFileInfo(made).size() * 8 + 4 * 1024 * 1024, why))
        GTEST_SKIP() << "no small file system: " << why.toStdString();
    const TMenuSettings settings(hloFull);

    // Two episodes whose segment information has no room left where it stands: a neighbour's
    // UID moves it to the end of the file.
    const QString folder = place.Disk + QStringLiteral("/series");
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList episodes;
    for (const QString &name : {QStringLiteral("ep1.mkv"), QStringLiteral("ep2.mkv")}) {
        episodes << folder + QLatin1Char('/') + name;
        ASSERT_TRUE(EpisodeWithoutRoomForItsInfo(made, episodes.last()));
    }
    QList<TSeenFile> before;
    for (const QString &e : episodes)
        before << Seen(e);
    int asked = 0;
    const TConfirmUnguarded count = [&asked](const QString &, const QString &) { return ++asked > 0; };

    TMatroskaLinking hard(mltHard);
    QStringList list = episodes;
    ASSERT_TRUE(hard.ReadFileList(list, true)) << hard.ErrorText.toStdString();
    hard.ConfirmUnguarded = count;
    const QString segmentPutBack = OwnText(QStringLiteral("The file is unchanged: its previous segment information was put back."));
    const struct {
        const char *name;
        bool fullFromTheStart;
    } moments[] = {{"full when mkvpropedit runs", false}, {"full from the start", true}};
    for (const auto &m : moments) {
        SCOPED_TRACE(std::string("hard links, ") + m.name);
        ASSERT_TRUE(place.Fill(m.fullFromTheStart));
        EXPECT_FALSE(hard.HardLinking(false));
        place.Free();
        // One message per file, each ending with its verdict.
        const QStringList parts = hard.ErrorText.split(episodes[1] + QLatin1Char('\n'));
        ASSERT_EQ(parts.size(), 2) << hard.ErrorText.toStdString();
        ASSERT_TRUE(parts[0].startsWith(episodes[0] + QLatin1Char('\n'))) << hard.ErrorText.toStdString();
        ExpectFullDiskMessage(parts[0], episodes[0], m.fullFromTheStart ? Untouched() : segmentPutBack);
        ExpectFullDiskMessage(parts[1], episodes[1], m.fullFromTheStart ? Untouched() : segmentPutBack);
        for (int i = 0; i < episodes.size(); ++i)
            EXPECT_TRUE(Seen(episodes[i]) == before[i]) << i;
    }
    // With room the links go in.
    ASSERT_TRUE(hard.HardLinking(false)) << hard.ErrorText.toStdString();
    EXPECT_TRUE(IdentifiedBy(episodes[1]).contains("previous_segment_uid"));

    // The main play file of a simple medium linking, its chapters grown far beyond any room.
    TMatroskaLinking medium(mltMediumSimple);
    ASSERT_TRUE(medium.ReadFolder(folder, true)) << medium.ErrorText.toStdString();
    medium.ConfirmUnguarded = count;
    ASSERT_TRUE(medium.CreateSimpleMediumLinking()) << medium.ErrorText.toStdString();
    TEditionEntry *edition = medium.MainFile->Chapters->GetEdition(0);
    for (int i = 0; i < 3000; ++i)
        edition->AppendAtom(medium.ChapterOptions)->AddDisplay(0, QStringLiteral("A chapter with a long name, number %1").arg(i),
                                                               QStringLiteral("en"), ntNone, false, 0);
    const QString main = medium.MainFile->Path;
    const TSeenFile mainBefore = Seen(main);
    for (const auto &m : moments) {
        SCOPED_TRACE(std::string("main play file, ") + m.name);
        ASSERT_TRUE(place.Fill(m.fullFromTheStart));
        EXPECT_FALSE(medium.SaveMainFile());
        place.Free();
        ExpectFullDiskMessage(medium.ErrorText, main, m.fullFromTheStart ? Untouched() : PutBack());
        EXPECT_TRUE(Seen(main) == mainBefore);
    }
    EXPECT_EQ(asked, 0);
}

// The main play file on a full disk, over a file of that name the user keeps and allowed to be
// replaced, and where there is none; full from the start (the temporary folder on it too) and
// full when mkvmerge runs: the user's file stays byte for byte, nothing is left beside it, and
// the message names the full disk and says what became of each file. With room again the same
// job makes it without asking again.
TEST(MkToolsFullDisk, TheMainPlayFileLeavesTheUsersFileAsItWas)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("ffmpeg");
    const QString made = linkmedia::Episode(testsupport::makeTempDir(QStringLiteral("main-full-media")), QStringLiteral("made.mkv"));
    ASSERT_FALSE(made.isEmpty());
    TFullDiskPlace place;
    QString why;
    if (!place.Mount(QFileInfo(made).size() * 8 + 4 * 1024 * 1024, why))
        GTEST_SKIP() << "no small file system: " << why.toStdString();
    const TMenuSettings settings;
    QByteArray mine(42 * 1024, '\0');
    for (int i = 0; i < mine.size(); ++i)
        mine[i] = char(i * 7 + 3);
    int n = 0;
    for (const bool fullFromTheStart : {true, false})
        for (const bool there : {true, false}) {
            SCOPED_TRACE(std::string(fullFromTheStart ? "full from the start, " : "full when mkvmerge runs, ")
                         + (there ? "the user's file there" : "no file there"));
            const QString folder = place.Disk + QStringLiteral("/case%1").arg(++n);
            ASSERT_TRUE(QDir().mkpath(folder));
            QStringList episodes;
            for (const QString &name : {QStringLiteral("ep1.mkv"), QStringLiteral("ep2.mkv")}) {
                episodes << folder + QLatin1Char('/') + name;
                ASSERT_TRUE(QFile::copy(made, episodes.last()));
            }
            const QString main = folder + QStringLiteral("/Menu.mkv");
            if (there)
                ASSERT_TRUE(testsupport::writeFile(main, mine));
            TMatroskaLinking job(mltMediumSimple);
            QStringList list = episodes;
            ASSERT_TRUE(job.ReadFileList(list, true)) << job.ErrorText.toStdString();
            int asked = 0;
            job.ConfirmReplace = [&asked](const QStringList &) { return ++asked > 0; };
            const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            ASSERT_TRUE(place.Fill(fullFromTheStart));
            EXPECT_FALSE(job.CreateMainPlayFile(0));
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
            place.Free();
            EXPECT_EQ(asked, there ? 1 : 0);
            EXPECT_FALSE(job.MainFile);
            if (there)
                EXPECT_EQ(testsupport::readFile(main), mine);
            const QString notMade = OwnText(QStringLiteral("The main play file \"%1\" was not made; nothing of it is left.")).arg(main);
            // mkvmerge's own words first, when it ran ("reading from/writing to" is no path), then
            // ours: the full disk, the main play file not made, the user's file unchanged. Neither
            // the file aside nor a temporary file is named.
            const QString full = OwnText(QStringLiteral("There is not enough free space on the disk that holds \"%1\" (%2 bytes free)."))
                                     .arg(main)
                                     .section(QLatin1Char('('), 0, 0);
            const QStringList paragraphs = job.ErrorText.split(QStringLiteral("\n\n"));
            ASSERT_EQ(paragraphs.size(), (fullFromTheStart ? 2 : 3) + (there ? 1 : 0)) << job.ErrorText.toStdString();
            EXPECT_TRUE(paragraphs[fullFromTheStart ? 0 : 1].startsWith(full)) << job.ErrorText.toStdString();
            EXPECT_EQ(paragraphs.mid(fullFromTheStart ? 1 : 2), (there ? QStringList{notMade, Untouched()} : QStringList{notMade}));
            EXPECT_FALSE(job.ErrorText.contains(SaveTempPrefix(main)) || job.ErrorText.contains(QStringLiteral("arguments.json")))
                << job.ErrorText.toStdString();
            // Room again: made, and the user's yes still holds for the file as it was.
            ASSERT_TRUE(job.CreateMainPlayFile(0)) << job.ErrorText.toStdString();
            EXPECT_EQ(asked, there ? 1 : 0);
            EXPECT_TRUE(IdentifiedBy(main).contains(job.MainFile->SegmentUID.toUtf8())) << IdentifiedBy(main).toStdString();
            QFile::remove(main);
            for (const QString &e : episodes)
                QFile::remove(e);
        }
}

// Chapters whose size reaches beyond the end of the file (the reader repairs it) leave nothing
// safe to keep before mkvpropedit writes. Every write of the jobs asks first: answered no, and
// without a question at all, the file stays as it was and the message says why.
TEST(MkToolsUnkept, EveryJobWriteAsksBeforeAFileThatCannotBeKept)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("mkvextract");
    REQUIRE_TOOL("ffmpeg");
    const QString damaged = damagedmkv::ChaptersWithSize(testsupport::makeTempDir(QStringLiteral("mktools-unkept")),
                                                         QStringLiteral("damaged.mkv"), damagedmkv::TPlace::AtEnd, qint64(1) << 30);
    ASSERT_FALSE(damaged.isEmpty());
    const TMenuSettings settings;

    // Each write on fresh copies: the files it writes into, and its error text.
    struct TRun
    {
        bool Written = true;
        QStringList Files;
        QString Error;
    };
    auto copies = [&damaged](int n) {
        const QString folder = testsupport::makeTempDir(QStringLiteral("mktools-unkept-case"));
        QStringList files;
        for (int i = 1; i <= n; ++i)
            files << mmkv::CopyInto(damaged, folder, QStringLiteral("ep%1.mkv").arg(i));
        return files;
    };
    const struct {
        const char *name;
        std::function<void(const TConfirmUnguarded &, TRun &)> write;
    } writes[] = {
        {"multi-MKV editions",
         [&](const TConfirmUnguarded &ask, TRun &r) {
             r.Files = copies(1);
             TMultiMKV job(false);
             ASSERT_TRUE(job.ReadSource(r.Files[0])) << job.ErrorText.toStdString();
             ASSERT_EQ(job.PartCount(), 2);
             TMultiEdition *e = job.AddMultiEdition();
             e->AddPart(job.GetPart(1));
             e->AddPart(job.GetPart(0));
             job.ChapterOption = mcoParts;
             job.AskOverwrite = [](const QStringList &) { return true; };
             job.ConfirmUnguarded = ask;
             r.Written = job.WriteChaptersAndTags(QString());
             r.Error = job.ErrorText;
         }},
        {"multi-MKV restore",
         [&](const TConfirmUnguarded &ask, TRun &r) {
             r.Files = copies(1);
             TMultiMKV job(false);
             ASSERT_TRUE(job.ReadSource(r.Files[0])) << job.ErrorText.toStdString();
             ASSERT_TRUE(QFileInfo::exists(job.ChaptersBackupFile()));
             job.ConfirmUnguarded = ask;
             r.Written = job.RestoreOriginal();
             r.Error = job.ErrorText;
         }},
        {"hard links",
         [&](const TConfirmUnguarded &ask, TRun &r) {
             r.Files = copies(2);
             TMatroskaLinking job(mltHard);
             QStringList list = r.Files;
             ASSERT_TRUE(job.ReadFileList(list, true)) << job.ErrorText.toStdString();
             job.ConfirmUnguarded = ask;
             r.Written = job.HardLinking(false);
             r.Error = job.ErrorText;
         }},
        {"main play file",
         [&](const TConfirmUnguarded &ask, TRun &r) {
             const QStringList episodes = linkingEpisodes(2);
             ASSERT_EQ(episodes.size(), 2);
             TMatroskaLinking job(mltMediumSimple);
             ASSERT_TRUE(job.ReadFolder(QFileInfo(episodes[0]).absolutePath(), true)) << job.ErrorText.toStdString();
             ASSERT_TRUE(job.CreateSimpleMediumLinking()) << job.ErrorText.toStdString();
             // The main play file laid out like the damaged one.
             r.Files = {job.MainFile->Path};
             ASSERT_TRUE(QFile::remove(job.MainFile->Path) && QFile::copy(damaged, job.MainFile->Path));
             job.ConfirmUnguarded = ask;
             r.Written = job.SaveMainFile();
             r.Error = job.ErrorText;
         }},
    };
    const QString declined = OwnText(QStringLiteral("Not saved: writing without a way to put the file back was declined."));
    const QString unasked = OwnText(QStringLiteral("Not saved: nothing of the file could be kept to put it back if writing fails (%1)."))
                                .section(QLatin1Char('('), 0, 0);
    const QByteArray before = testsupport::readFile(damaged);
    for (const auto &w : writes) {
        for (const bool withQuestion : {true, false}) {
            SCOPED_TRACE(std::string(w.name) + (withQuestion ? ", answered no" : ", no question"));
            QStringList asked;
            TConfirmUnguarded ask;
            if (withQuestion) {
                ask = [&asked](const QString &file, const QString &why) {
                    asked << file + QStringLiteral(": ") + why;
                    return false;
                };
            }
            TRun r;
            w.write(ask, r);
            if (HasFatalFailure())
                return;
            EXPECT_FALSE(r.Written);
            EXPECT_TRUE(r.Error.contains(withQuestion ? declined : unasked)) << r.Error.toStdString();
            ASSERT_EQ(asked.size(), withQuestion ? r.Files.size() : 0) << asked.join('|').toStdString();
            for (int i = 0; i < asked.size(); ++i) {
                EXPECT_TRUE(asked[i].startsWith(r.Files[i] + QStringLiteral(": "))) << asked[i].toStdString();
                EXPECT_TRUE(asked[i].contains(QStringLiteral("reaches beyond the end of the file"))) << asked[i].toStdString();
            }
            for (const QString &f : r.Files)
                EXPECT_TRUE(testsupport::readFile(f) == before) << f.toStdString();
        }
    }
}

// The question about a file that cannot be kept is the last one before mkvpropedit writes: a
// save of another program made while it shows is left as that program made it, whether the
// caller brought the file as a question of its own saw it (an editor's tab) or not.
TEST(MkToolsUnkept, AFileSavedWhileTheLastQuestionShowsIsNotWritten)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("ffmpeg");
    const QString folder = testsupport::makeTempDir(QStringLiteral("mktools-asked-last"));
    const QString damaged = damagedmkv::ChaptersWithSize(folder, QStringLiteral("damaged.mkv"), damagedmkv::TPlace::AtEnd,
                                                         qint64(1) << 30);
    const QString other = toolmedia::videoMkv();
    ASSERT_FALSE(damaged.isEmpty());
    ASSERT_FALSE(other.isEmpty());
    const QByteArray others = testsupport::readFile(other);
    const QString chapters = folder + QStringLiteral("/new.xml");
    ASSERT_TRUE(testsupport::writeFile(chapters, "<?xml version=\"1.0\"?>\n<Chapters><EditionEntry><ChapterAtom><ChapterUID>7</ChapterUID>"
                                                 "<ChapterTimeStart>00:00:00.000000000</ChapterTimeStart></ChapterAtom></EditionEntry></Chapters>\n"));
    for (const bool seenBefore : {false, true}) {
        SCOPED_TRACE(seenBefore ? "the file as the caller saw it" : "no view of the caller");
        const QString file = mmkv::CopyInto(damaged, folder, QStringLiteral("film.mkv"));
        TMTX mtx;
        if (seenBefore)
            mtx.WriteOver = TSaveOver::AsNow(file);
        int asked = 0;
        mtx.ConfirmUnguarded = [&](const QString &, const QString &) {
            ++asked;
            const QString aside = file + QStringLiteral(".other");
            testsupport::writeFile(aside, others);
            QFile::remove(file);
            QFile::rename(aside, file);
            return true;
        };
        EXPECT_FALSE(mtx.SaveChapsTags(file, chapters, QString()));
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(mtx.Declined);
        EXPECT_EQ(testsupport::readFile(file), others);
        EXPECT_EQ(mtx.ErrorText, OwnText(QStringLiteral("\"%1\" was changed by another program meanwhile; it was not written.")).arg(file));
    }
}
