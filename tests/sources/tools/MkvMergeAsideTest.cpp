// mkvmerge's files written aside and named only when it ended well, with the real mkvmerge: a
// file of the user's of the final name stays byte for byte after a failed run, is replaced only
// while it is the file the run was allowed to replace, and a name another program took meanwhile
// is left to it; nothing of a run is left beside the files, and a killed run's folder aside goes
// at the next run into that folder unless a running program holds it.
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/MkvMergeAside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QByteArray UsersBytes()
{
    QByteArray b(500 * 1024, '\0');
    for (int i = 0; i < b.size(); ++i)
        b[i] = char(i * 7 + 3);
    return b;
}

// The options file of a run: input into output, split as given.
QString WriteOptions(const QString &folder, const QString &input, const QString &output, const QString &split)
{
    QStringList items = {QStringLiteral("--output"), output};
    if (!split.isEmpty())
        items << QStringLiteral("--split") << split;
    items << input;
    QByteArray json = "[";
    for (int i = 0; i < items.size(); ++i)
        json += (i ? "," : "") + QByteArray("\"") + items.at(i).toUtf8() + "\"";
    json += "]";
    const QString file = folder + QStringLiteral("/options.json");
    EXPECT_TRUE(testsupport::writeFile(file, json));
    return file;
}

QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

bool Readable(const QString &file)
{
    QByteArray out;
    return testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-J"), file}, &out) == 0
           && out.contains("\"recognized\": true");
}

} // namespace

TEST(MkvMergeAside, TheFilesTakeTheirNamesOnlyWhenMkvmergeEndedWell)
{
    REQUIRE_TOOL("mkvmerge");
    const QString input = toolmedia::videoMkv();
    ASSERT_FALSE(input.isEmpty());
    SetMTXPath(QString());
    SetMTXPath(DefaultMTXFolder);
    const QByteArray mine = UsersBytes();
    const struct
    {
        const char *what;
        bool usersFile;      // a file of the user's of the final name, allowed to be replaced
        const char *input;   // "bad": a file mkvmerge cannot read
        std::function<void(const QString &final)> meanwhile; // while mkvmerge runs
        bool named;          // the new file stands under the final name
        const char *said;    // a part of the reason
    } cases[] = {
        {"new name", false, "", {}, true, ""},
        {"over the user's file", true, "", {}, true, ""},
        {"mkvmerge fails", true, "bad", {}, false, ""},
        {"mkvmerge fails, no file before", false, "bad", {}, false, ""},
        {"the user's file changed meanwhile", true, "",
         [](const QString &final) { testsupport::writeFile(final, "saved again by the user"); }, false, "was changed"},
        {"another program took the name meanwhile", false, "",
         [](const QString &final) { testsupport::writeFile(final, "another program's"); }, false, "another program"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = testsupport::makeTempDir(QStringLiteral("aside"));
        const QString final = folder + QStringLiteral("/Film.mkv");
        if (c.usersFile)
            ASSERT_TRUE(testsupport::writeFile(final, mine));
        QString source = input;
        if (QByteArray(c.input) == "bad") {
            source = folder + QStringLiteral("/bad.mkv");
            testsupport::writeFile(source, "not a Matroska file");
        }
        const QString options = WriteOptions(testsupport::makeTempDir(QStringLiteral("aside-job")), source, final, {});
        QHash<QString, TFileIdentity> allowed;
        if (c.usersFile)
            allowed.insert(final, *FileIdentityOf(final));
        const QStringList before = Entries(folder);

        TMkvMergeAside aside({final});
        QString why, copy;
        ASSERT_TRUE(aside.Prepare(why)) << why.toStdString();
        ASSERT_TRUE(aside.WriteOptions(options, copy, why)) << why.toStdString();
        EXPECT_TRUE(aside.Output().startsWith(folder + QStringLiteral("/.morvane-mux-")));
        EXPECT_EQ(QFileInfo(aside.Output()).fileName(), QStringLiteral("Film.mkv"));
        TMTX mtx;
        ASSERT_TRUE(mtx.MuxFromOptionsFile(copy));
        const int code = mtx.WaitMux();
        // A cut file never stands under the final name while mkvmerge writes.
        if (c.usersFile)
            EXPECT_EQ(testsupport::readFile(final), mine);
        else
            EXPECT_FALSE(QFileInfo::exists(final));
        if (c.meanwhile)
            c.meanwhile(final);
        const QByteArray then = QFileInfo::exists(final) ? testsupport::readFile(final) : QByteArray();
        QStringList named;
        const bool committed = (code == 0 || code == 1) && aside.Commit(allowed, named, why);
        EXPECT_EQ(committed, c.named) << why.toStdString();
        EXPECT_TRUE(why.contains(QString::fromLatin1(c.said))) << why.toStdString();
        aside.Discard();
        if (c.named) {
            EXPECT_EQ(named, QStringList{final});
            EXPECT_TRUE(Readable(final));
        } else if (QFileInfo::exists(final) || !then.isEmpty()) {
            EXPECT_EQ(testsupport::readFile(final), then) << "the file of that name is as it was";
        }
        // Nothing of the run is left beside the files.
        QStringList after = Entries(folder);
        after.removeAll(QStringLiteral("Film.mkv"));
        QStringList expected = before;
        expected.removeAll(QStringLiteral("Film.mkv"));
        EXPECT_EQ(after, expected);
    }
}

// A split: mkvmerge numbers its parts aside as it would in place, and each takes its name.
TEST(MkvMergeAside, ThePartsOfASplitTakeTheirNames)
{
    REQUIRE_TOOL("mkvmerge");
    const QString input = toolmedia::videoMkv();
    ASSERT_FALSE(input.isEmpty());
    SetMTXPath(QString());
    SetMTXPath(DefaultMTXFolder);
    const QString folder = testsupport::makeTempDir(QStringLiteral("aside-split"));
    const QString output = folder + QStringLiteral("/Film.mkv");
    const QString split = QStringLiteral("parts:00:00:00-00:00:00.400,00:00:00.500-00:00:01");
    // The names mkvmerge gives the two parts.
    const QStringList finals = {folder + QStringLiteral("/Film-001.mkv"), folder + QStringLiteral("/Film-002.mkv")};
    TMkvMergeAside aside(finals);
    QString why, copy;
    ASSERT_TRUE(aside.Prepare(why));
    ASSERT_TRUE(aside.WriteOptions(WriteOptions(testsupport::makeTempDir(QStringLiteral("aside-job")), input, output, split),
                                   copy, why));
    TMTX mtx;
    ASSERT_TRUE(mtx.MuxFromOptionsFile(copy));
    const int code = mtx.WaitMux();
    ASSERT_LE(code, 1) << mtx.Output.toStdString();
    QStringList named;
    ASSERT_TRUE(aside.Commit({}, named, why)) << why.toStdString();
    EXPECT_EQ(named, finals);
    for (const QString &f : finals)
        EXPECT_TRUE(Readable(f)) << f.toStdString();
    aside.Discard();
    EXPECT_EQ(Entries(folder), QStringList({"Film-001.mkv", "Film-002.mkv"}));
}

// What a killed run left aside goes at the next run into the folder; a folder aside a running
// program holds stays, and so does a folder of the user's that only looks like one.
TEST(MkvMergeAside, AKilledRunsFolderGoesAtTheNextRun)
{
    const QString folder = testsupport::makeTempDir(QStringLiteral("aside-left"));
    auto makeAside = [&](const char *name) {
        const QString f = folder + QLatin1Char('/') + QLatin1String(name);
        EXPECT_TRUE(QDir().mkdir(f));
        EXPECT_TRUE(testsupport::writeFile(f + QStringLiteral("/.lock"), QByteArray()));
        EXPECT_TRUE(testsupport::writeFile(f + QStringLiteral("/Film.mkv"), "cut"));
        return f;
    };
    makeAside(".morvane-mux-abc123");
    const QString held = makeAside(".morvane-mux-def456");
    const int fd = ::open(QFile::encodeName(held + QStringLiteral("/.lock")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(QDir().mkdir(folder + QStringLiteral("/.morvane-mux-mine")));
    ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("/.morvane-mux-mine/notes"), "mine"));
    ASSERT_TRUE(QDir().mkdir(folder + QStringLiteral("/.morvane-mux-sub123")));
    ASSERT_TRUE(QDir().mkdir(folder + QStringLiteral("/.morvane-mux-sub123/inner")));

    TMkvMergeAside aside({folder + QStringLiteral("/Film.mkv")});
    QString why;
    ASSERT_TRUE(aside.Prepare(why)) << why.toStdString();
    QStringList left = Entries(folder);
    left.removeAll(QFileInfo(QFileInfo(aside.Output()).path()).fileName());
    EXPECT_EQ(left, QStringList({".morvane-mux-def456", ".morvane-mux-mine", ".morvane-mux-sub123"}));
    aside.Discard();
    ::close(fd);
    EXPECT_EQ(TMkvMergeAside::RemoveLeftovers(folder), 1);
    EXPECT_EQ(Entries(folder), QStringList({".morvane-mux-mine", ".morvane-mux-sub123"}));
}
