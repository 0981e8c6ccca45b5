// Split and join plans: the ranges and maps of each edition, the options files, scripts and
// chapters written beside the source, and the folder join. Nothing is run here.
#include "MultiMkvTestSupport.h"

#include "base/Texts.h"
#include "common/TestSupport.h"
#include "mktools/MultiMkvJob.h"
#include "model/MatroskaChaptersXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace mmkv;

namespace {

QStringList OptionItems(const QString &file)
{
    QStringList r;
    const QByteArray bytes = testsupport::readFile(file);
    if (bytes.isEmpty())
        return r;
    for (const auto &v : nlohmann::json::parse(bytes.toStdString()))
        r << QString::fromStdString(v.get<std::string>());
    return r;
}

// A split job on "Film.mkv" with six 10 s segments numbered 1 to 6; source edition 0 has one
// visible chapter per segment, source edition 1 hidden ones.
struct TPlanJob
{
    QString Dir = testsupport::makeTempDir(QStringLiteral("multimkv-plan"));
    TMultiMKV Job{true};

    TPlanJob()
    {
        Job.SourceFile = Dir + "/Film.mkv";
        Job.SourceName = QStringLiteral("Film.mkv");
        Job.SourceFolder = Dir + "/";
        for (int i = 0; i < 6; ++i) {
            auto part = std::make_unique<TSegmentPart>();
            part->SetStart(Ns(10 * i));
            part->SetEnd(Ns(10 * (i + 1)));
            part->Number = i + 1;
            part->NumberText = QString::number(i + 1);
            Job.Parts.Append(std::move(part));
        }
        for (bool hidden : {false, true}) {
            TEditionEntry *e = Job.SourceChapters.AddEdition(Job.SourceChapters.Count(), 0, true, false, false);
            for (int i = 0; i < 6; ++i) {
                TChapterAtom *a = e->AppendAtom();
                a->SetStart(Ns(10 * i));
                a->SetEnd(Ns(10 * (i + 1)));
                a->FlagHidden = hidden;
                a->AddDisplay(0, QStringLiteral("C%1").arg(i + 1), QStringLiteral("en"), ntNone, false, 0);
            }
        }
    }
    TMultiEdition *Add(const QList<int> &numbers, int sourceEdition = 0)
    {
        TMultiEdition *e = Job.AddMultiEdition();
        e->SourceEdition = sourceEdition;
        for (int n : numbers)
            e->AddPart(Job.GetPart(n - 1));
        return e;
    }
    QString Folder(int position) const { return Dir + "/" + QString::number(position) + "/"; }
};

QStringList LastTwo(const QStringList &items) { return items.mid(items.size() - 2); }

QString S(int n) { return T(10 * (n - 1)); } // start text of segment n
QString E(int n) { return T(10 * n); }       // end text of segment n

} // namespace

TEST(MultiMkvPlans, EditionRanges)
{
    struct Case {
        const char *what;
        QList<int> parts;
        int sourceEdition;
        QString partsText;
        QString splitMap;
        TMKVSplitTask task;
        bool chaptersToMkvmerge; // "--chapters" in the split options
        bool propeditLine;
    };
    const Case cases[] = {
        {"contiguous from 0", {1, 2, 3}, 0, S(1) + "-" + E(3), "1-3", mstSplitSimple, true, false},
        {"contiguous later", {2, 3}, 0, S(2) + "-" + E(3), "2-3", mstSplitAddChapters, false, true},
        {"one segment", {3}, 0, S(3) + "-" + E(3), "1", mstSplitAddChapters, false, true},
        {"gaps", {1, 2, 3, 5, 6}, 0, S(1) + "-" + E(3) + ",+" + S(5) + "-" + E(6), "1-3+5-6",
         mstSplitAddChapters, false, true},
        {"gap after a single one", {1, 3, 4}, 0, S(1) + "-" + E(1) + ",+" + S(3) + "-" + E(4), "1+3-4",
         mstSplitAddChapters, false, true},
        {"back in time", {4, 2}, 0, S(2) + "-" + E(2) + "," + S(4) + "-" + E(4), "2,4", mstSplitAndJoin,
         false, false},
        // Hidden chapters leave no chapter for the file: mkvmerge refuses an empty edition.
        {"hidden chapters", {2, 3}, 1, S(2) + "-" + E(3), "2-3", mstSplitSimple, false, false},
    };
    TPlanJob p;
    for (const Case &c : cases)
        p.Add(c.parts, c.sourceEdition);
    ASSERT_TRUE(p.Job.SplitEditions()) << p.Job.ErrorText.toStdString();

    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        const TMultiEdition *e = p.Job.GetEdition(i);
        const QString folder = p.Folder(i + 1);
        EXPECT_EQ(e->OutputFolder, folder);
        EXPECT_EQ(e->SplitMap, c.splitMap);
        EXPECT_EQ(e->Task, c.task);
        const QStringList split = OptionItems(folder + "mtxOptions.json");
        const QStringList expected = QStringList{"--ui-language", "en_US", "--output", folder + "Film.mkv",
                                                 "--no-chapters", "--no-global-tags", "(", p.Dir + "/Film.mkv",
                                                 ")", "--split", "parts:" + c.partsText}
                                     + (c.chaptersToMkvmerge ? QStringList{"--chapters", folder + "chapters.xml"}
                                                             : QStringList());
        EXPECT_EQ(split, expected);
        const QString script = QString::fromUtf8(testsupport::readFile(folder + "mtxMKVmerge"));
        EXPECT_TRUE(script.contains("@mtxOptions.json"));
        EXPECT_EQ(script.contains("mkvpropedit"), c.propeditLine) << script.toStdString();
        EXPECT_EQ(QFileInfo::exists(folder + "chapters.xml"), c.sourceEdition == 0);
        EXPECT_EQ(QFileInfo::exists(folder + "mtxOptionsJoin.json"), c.task == mstSplitAndJoin);
    }

    // The edition going back in time: cut in time order, joined in the edition's order.
    const TMultiEdition *back = p.Job.GetEdition(5);
    const QString folder = p.Folder(6);
    ASSERT_EQ(back->SplitFiles.Count(), 2);
    EXPECT_EQ(back->SplitFiles.At(0)->SplitFile, folder + "Film-001.mkv");
    EXPECT_EQ(back->SplitFiles.At(0)->Number, 2);
    EXPECT_EQ(back->SplitFiles.At(1)->SplitFile, folder + "Film-002.mkv");
    EXPECT_EQ(OptionItems(folder + "mtxOptionsJoin.json"),
              QStringList({"--ui-language", "en_US", "--output", folder + "Film.mkv", "--no-chapters",
                           "--no-global-tags", "(", folder + "Film-002.mkv", ")", "--no-chapters",
                           "--no-global-tags", "+", "(", folder + "Film-001.mkv", ")", "--chapters",
                           folder + "chapters.xml"}));
    EXPECT_TRUE(QFileInfo::exists(folder + "mtxMKVmergeJoin"));

    // The chapters of an edition lie end to end on the output's timeline.
    TMkChapters chapters;
    QString err;
    LoadChaptersXml(chapters, err, folder + "chapters.xml", false);
    ASSERT_EQ(chapters.Count(), 1);
    ASSERT_EQ(chapters.GetEdition(0)->Atoms.Count(), 6);
    EXPECT_FALSE(chapters.GetEdition(0)->FlagOrdered);
    EXPECT_EQ(chapters.GetEdition(0)->GetAtom(1)->Start, Ns(10));
}

TEST(MultiMkvPlans, SegmentExtraction)
{
    struct Case {
        TMKVSplitOption option;
        QStringList maps;
        QList<QStringList> files; // split files per edition
    };
    const Case cases[] = {
        // A segment goes into the folder of the first edition that uses it.
        {msoSegments, {"1,2", "3", ""}, {{"1/Film-001.mkv", "1/Film-002.mkv"}, {"2/Film.mkv"}, {}}},
        {msoSegmentsFull, {"1,2", "2,3", "2"},
         {{"1/Film-001.mkv", "1/Film-002.mkv"}, {"2/Film-001.mkv", "2/Film-002.mkv"}, {"3/Film.mkv"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        TPlanJob p;
        p.Add({2, 1});
        p.Add({2, 3});
        p.Add({2});
        p.Job.SplitOption = c.option;
        ASSERT_TRUE(p.Job.SplitEditions()) << p.Job.ErrorText.toStdString();
        for (int i = 0; i < 3; ++i) {
            const TMultiEdition *e = p.Job.GetEdition(i);
            EXPECT_EQ(e->SplitMap, c.maps[i]);
            EXPECT_EQ(e->Task, mstSplitSegs);
            QStringList files;
            for (const TSegmentPart *item : e->SplitFiles)
                files << item->SplitFile.mid(p.Dir.size() + 1);
            EXPECT_EQ(files, c.files[i]);
            const QStringList split = OptionItems(p.Folder(i + 1) + "mtxOptions.json");
            EXPECT_EQ(split.isEmpty(), c.maps[i].isEmpty());
            EXPECT_EQ(QFileInfo::exists(p.Folder(i + 1) + "mtxMKVmerge"), !c.maps[i].isEmpty());
            EXPECT_FALSE(split.contains("--chapters"));
        }
        if (c.option == msoSegments) {
            EXPECT_EQ(OptionItems(p.Folder(1) + "mtxOptions.json").last(),
                      "parts:" + S(1) + "-" + E(1) + "," + S(2) + "-" + E(2));
            // Extracted files take their segment numbers; a file of that name that another
            // program made after the plan asked (while mkvmerge ran) stays, and the segment keeps
            // its extracted name, said.
            testsupport::writeFile(p.Folder(1) + "Film-001.mkv", "segment 1");
            testsupport::writeFile(p.Folder(1) + "Film-002.mkv", "segment 2");
            testsupport::writeFile(p.Folder(1) + "1.mkv", "made meanwhile");
            EXPECT_FALSE(p.Job.RenameSegmentFiles());
            EXPECT_EQ(p.Job.ErrorText,
                      OwnText(QStringLiteral("\"%1\" was made by another program meanwhile; the segment keeps the name \"%2\"."))
                          .arg(p.Folder(1) + "1.mkv", p.Folder(1) + "Film-001.mkv"));
            EXPECT_EQ(testsupport::readFile(p.Folder(1) + "1.mkv"), QByteArray("made meanwhile"));
            EXPECT_EQ(testsupport::readFile(p.Folder(1) + "Film-001.mkv"), QByteArray("segment 1"));
            EXPECT_EQ(testsupport::readFile(p.Folder(1) + "2.mkv"), QByteArray("segment 2"));
        }
    }
}

// A segment that cannot take its number keeps its extracted name, the older file of that name
// stays, and the run says which ones. The older file used to be removed before the rename,
// whose failure went unnoticed. Here segment 2's name is taken by a folder with a file in it;
// segment 1 takes its number over the older file, as the plan asked.
TEST(MultiMkvPlans, ARenameThatFailsKeepsBothFilesAndIsTold)
{
    TPlanJob p;
    p.Add({1, 2});
    p.Job.SplitOption = msoSegments;
    const QString folder = p.Folder(1);
    QDir().mkpath(folder + "2.mkv");
    testsupport::writeFile(folder + "1.mkv", "old 1");
    testsupport::writeFile(folder + "2.mkv/inside", "x");
    p.Job.AskOverwrite = [](const QStringList &) { return true; };
    ASSERT_TRUE(p.Job.SplitEditions()) << p.Job.ErrorText.toStdString();
    testsupport::writeFile(folder + "Film-001.mkv", "segment 1");
    testsupport::writeFile(folder + "Film-002.mkv", "segment 2");
    EXPECT_FALSE(p.Job.RenameSegmentFiles());
    EXPECT_TRUE(p.Job.ErrorText.contains(folder + "Film-002.mkv") && p.Job.ErrorText.contains(folder + "2.mkv"))
        << p.Job.ErrorText.toStdString();
    EXPECT_FALSE(p.Job.ErrorText.contains(folder + "Film-001.mkv")) << p.Job.ErrorText.toStdString();
    EXPECT_EQ(testsupport::readFile(folder + "Film-002.mkv"), QByteArray("segment 2"));
    EXPECT_TRUE(QFileInfo(folder + "2.mkv/inside").isFile());
    EXPECT_EQ(testsupport::readFile(folder + "1.mkv"), QByteArray("segment 1"));
}

// A segment that is busy (a file bound over it cannot be renamed) keeps the older file of its
// number, which could have been removed all the same, and is told.
TEST(MultiMkvPlans, ABusySegmentKeepsTheOlderFileAndIsTold)
{
    TPlanJob p;
    p.Add({1, 2});
    p.Job.SplitOption = msoSegments;
    const QString folder = p.Folder(1);
    QDir().mkpath(folder);
    testsupport::writeFile(folder + "1.mkv", "old 1");
    p.Job.AskOverwrite = [](const QStringList &) { return true; };
    ASSERT_TRUE(p.Job.SplitEditions()) << p.Job.ErrorText.toStdString();
    testsupport::writeFile(folder + "Film-001.mkv", "segment 1");
    testsupport::writeFile(folder + "Film-002.mkv", "segment 2");
    const QString other = p.Dir + "/other";
    testsupport::writeFile(other, "segment 1");
    QString why;
    if (!testsupport::bindMount(other, folder + "Film-001.mkv", false, why))
        GTEST_SKIP() << "no busy segment: " << why.toStdString();
    const bool renamed = p.Job.RenameSegmentFiles();
    const QString error = p.Job.ErrorText;
    const QByteArray older = testsupport::readFile(folder + "1.mkv");
    testsupport::unmountFileSystem(folder + "Film-001.mkv");
    EXPECT_FALSE(renamed);
    EXPECT_TRUE(error.contains(folder + "Film-001.mkv") && error.contains(folder + "1.mkv")) << error.toStdString();
    EXPECT_FALSE(error.contains(folder + "Film-002.mkv")) << error.toStdString();
    EXPECT_EQ(older, QByteArray("old 1"));
    EXPECT_EQ(testsupport::readFile(folder + "2.mkv"), QByteArray("segment 2"));
}

TEST(MultiMkvPlans, ExistingFilesAndFolders)
{
    {
        // A file of the user where mkvmerge would write: asked, and nothing written on a no.
        TPlanJob p;
        p.Add({1, 2});
        QDir().mkpath(p.Folder(1));
        testsupport::writeFile(p.Folder(1) + "Film.mkv", "mine");
        EXPECT_FALSE(p.Job.SplitEditions());
        EXPECT_TRUE(p.Job.ErrorText.contains(p.Folder(1) + "Film.mkv"));
        EXPECT_FALSE(QFileInfo::exists(p.Folder(1) + "mtxOptions.json"));
        QStringList asked;
        p.Job.AskOverwrite = [&](const QStringList &files) {
            asked = files;
            return true;
        };
        EXPECT_TRUE(p.Job.SplitEditions());
        EXPECT_EQ(asked, QStringList({p.Folder(1) + "Film.mkv"}));
        EXPECT_TRUE(QFileInfo::exists(p.Folder(1) + "mtxOptions.json"));
    }
    {
        // A file where the second edition's folder belongs: the first edition stays planned.
        TPlanJob p;
        p.Add({1});
        p.Add({2})->Selected = true;
        p.Add({3})->Selected = false;
        testsupport::writeFile(p.Dir + "/2", "a file");
        EXPECT_FALSE(p.Job.SplitEditions());
        EXPECT_TRUE(p.Job.ErrorText.contains(p.Folder(2))) << p.Job.ErrorText.toStdString();
        EXPECT_TRUE(QFileInfo::exists(p.Folder(1) + "mtxOptions.json"));
        EXPECT_FALSE(QFileInfo::exists(p.Folder(3)));
    }
}

// The plan's files are written where their names say: a link of such a name, asked about, goes
// itself, and the file it names outside the folder stays as it was.
TEST(MultiMkvPlans, AnOptionsFileNamedByALinkIsWrittenWhereItsNameSays)
{
    TPlanJob p;
    p.Add({1, 2});
    QDir().mkpath(p.Folder(1));
    const QString outside = testsupport::makeTempDir(QStringLiteral("multimkv-outside")) + "/precious.txt";
    ASSERT_TRUE(testsupport::writeFile(outside, "precious"));
    const QString options = p.Folder(1) + "mtxOptions.json";
    ASSERT_TRUE(QFile::link(outside, options));
    QStringList asked;
    p.Job.AskOverwrite = [&](const QStringList &files) {
        asked = files;
        return true;
    };
    ASSERT_TRUE(p.Job.SplitEditions()) << p.Job.ErrorText.toStdString();
    EXPECT_TRUE(asked.contains(options)) << asked.join('|').toStdString();
    EXPECT_EQ(testsupport::readFile(outside), "precious");
    EXPECT_FALSE(QFileInfo(options).isSymLink());
    EXPECT_TRUE(OptionItems(options).contains("--split"));
}

TEST(MultiMkvPlans, OptionsFileLanguage)
{
    // mkvmerge speaks the window's language, whatever language the chapters and tags get (the
    // multi-MKV language): it knows only full translations ("de" alone ends the run).
    struct Case {
        const char *window;
        const char *multiMkv;
        const char *ui;
    };
    const Case cases[] = {{"eng_def", "de", "en_US"}, {"ger_def", "en", "de_DE"}, {"ger_def", "fr", "de_DE"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        SetLanguage(QString::fromLatin1(c.window));
        SetMultiMKVLanguage(QString::fromLatin1(c.multiMkv));
        TPlanJob p;
        p.Add({1});
        const bool planned = p.Job.SplitEditions();
        SetLanguage(QStringLiteral("eng_def"));
        SetMultiMKVLanguage(QStringLiteral("en"));
        ASSERT_TRUE(planned) << p.Job.ErrorText.toStdString();
        EXPECT_EQ(OptionItems(p.Folder(1) + "mtxOptions.json").mid(0, 2), QStringList({"--ui-language", c.ui}));
    }
}

TEST(MultiMkvPlans, FolderJoin)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("multimkv-join"));
    QStringList files;
    for (const char *name : {"B.mkv", "a.mkv", "a_Final.mkv", "x.mka", "a.mkv.chapters_org.xml", "c.MKV"}) {
        testsupport::writeFile(dir + "/" + name, "x");
        files << dir + "/" + name;
    }
    QString output, error;
    // The earlier result is no input, but it would be replaced.
    EXPECT_FALSE(JoinFilesFinal(nullptr, files, output, error));
    EXPECT_TRUE(error.contains(dir + "/a_Final.mkv"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/mtxOptionsJoin.json"));

    const auto yes = [](const QStringList &) { return true; };
    ASSERT_TRUE(JoinFilesFinal(nullptr, files, output, error, yes)) << error.toStdString();
    EXPECT_EQ(output, dir + "/a_Final.mkv");
    const QStringList group = {"--no-chapters", "--no-global-tags"};
    const QStringList expected = QStringList({"--ui-language", "en_US", "--output", dir + "/a_Final.mkv"}) + group
                                 + QStringList{"(", dir + "/a.mkv", ")"} + group
                                 + QStringList{"+", "(", dir + "/B.mkv", ")"} + group
                                 + QStringList{"+", "(", dir + "/c.MKV", ")"}
                                 + QStringList{"--generate-chapters-name-template", "Part <NUM:2>",
                                               "--generate-chapters", "when-appending"};
    EXPECT_EQ(OptionItems(dir + "/mtxOptionsJoin.json"), expected);
    EXPECT_TRUE(QFileInfo::exists(dir + "/mtxMKVmergeJoin"));

    // Chapter files of the folder win over generated chapters, chapters.xml over chapters.txt.
    testsupport::writeFile(dir + "/chapters.txt", "CHAPTER01=00:00:00.000\nCHAPTER01NAME=a\n");
    ASSERT_TRUE(JoinFilesFinal(nullptr, files, output, error, yes));
    EXPECT_EQ(LastTwo(OptionItems(dir + "/mtxOptionsJoin.json")), QStringList({"--chapters", dir + "/chapters.txt"}));
    testsupport::writeFile(dir + "/chapters.xml", "x");
    ASSERT_TRUE(JoinFilesFinal(nullptr, files, output, error, yes));
    EXPECT_EQ(LastTwo(OptionItems(dir + "/mtxOptionsJoin.json")), QStringList({"--chapters", dir + "/chapters.xml"}));

    // The kind most files share decides.
    const QString audio = testsupport::makeTempDir(QStringLiteral("multimkv-join-mka"));
    QStringList mka;
    for (const char *name : {"1.mkv", "2.mka", "3.mka"}) {
        testsupport::writeFile(audio + "/" + name, "x");
        mka << audio + "/" + name;
    }
    ASSERT_TRUE(JoinFilesFinal(nullptr, mka, output, error, yes));
    EXPECT_EQ(output, audio + "/2_Final.mka");

    // One file is too few.
    EXPECT_FALSE(JoinFilesFinal(nullptr, {dir + "/a.mkv", dir + "/x.mka"}, output, error, yes));
    EXPECT_EQ(error, LangDialogText(216));
}
