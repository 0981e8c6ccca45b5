#include "base/TextFiles.h"
#include "base/Texts.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString Path(const QString &dir, const char *name) { return dir + QLatin1Char('/') + QLatin1String(name); }

QByteArray Utf16(const QString &text, bool little)
{
    QByteArray out;
    for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out.append(little ? lo : hi).append(little ? hi : lo);
    }
    return out;
}

const QString ChapterText = QString::fromUtf8("CHAPTER01=00:00:00.000\r\nCHAPTER01NAME=Größe €\r\n");
const QString JapaneseText = QString::fromUtf8("CHAPTER01=00:00:00.000\r\nCHAPTER01NAME=第一章 一\r\n");

TEST(TextFiles, EncodingsAreDecidedOnLoad)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("textload"));
    struct Case {
        const char *what;
        QByteArray bytes;
        QString text;
    } const cases[] = {
        {"empty", QByteArray(), QString()},
        {"utf-8 bom dropped", QByteArray("\xEF\xBB\xBF" "Kapitel \xC3\xA9"), QString::fromUtf8("Kapitel é")},
        {"bom only", QByteArray("\xEF\xBB\xBF"), QString()},
        {"cp1252 e9", QByteArray("\xE9"), QString::fromUtf8("é")},
        {"cp1252 euro", QByteArray("\x80"), QString::fromUtf8("€")},
        {"cp1252 mixed", QByteArray("CHAPTER01NAME=Caf\xE9 \x84quoted\x93\r\n"),
         QString::fromUtf8("CHAPTER01NAME=Café „quoted“\r\n")},
        {"utf-8", QByteArray("CHAPTER01NAME=\xC5\x9A\xC4\x85 \xE2\x82\xAC\r\n"), QString::fromUtf8("CHAPTER01NAME=Śą €\r\n")},
        {"utf-16le bom", QByteArray("\xFF\xFE" "A\0\xE9\0", 6), QString::fromUtf8("Aé")},
        {"utf-16be bom", QByteArray("\xFE\xFF" "\0A\0\xE9", 6), QString::fromUtf8("Aé")},
        {"directive", QByteArray("{%encoding cp1250}\n\x8C"), QString::fromUtf8("{%encoding cp1250}\nŚ")},
        // UTF-16 without BOM, told by its zero bytes.
        {"utf-16le", Utf16(ChapterText, true), ChapterText},
        {"utf-16be", Utf16(ChapterText, false), ChapterText},
        {"utf-16le japanese", Utf16(JapaneseText, true), JapaneseText},
        // Zero bytes without the pattern, or not decodable: the fixed rule.
        {"nul in latin text", QByteArray("ab\0cdefg", 8), QString::fromLatin1("ab\0cdefg", 8)},
        {"odd length", QByteArray("A\0B\0C", 5), QString::fromLatin1("A\0B\0C", 5)},
        {"lone surrogate", QByteArray("A\0B\0C\0D\0\0\xD8" "E\0F\0G\0H\0", 18),
         QString::fromLatin1("A\0B\0C\0D\0\0\xD8" "E\0F\0G\0H\0", 18)},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString file = dir + QStringLiteral("/f%1.txt").arg(n++);
        ASSERT_TRUE(testsupport::writeFile(file, c.bytes));
        QString text = QStringLiteral("stale"), error = QStringLiteral("stale");
        EXPECT_TRUE(LoadTextFile(text, file, error)) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_TRUE(error.isEmpty()) << c.what << ": " << error.toStdString();
    }
}

TEST(TextFiles, Utf8FileComesBackByteForByte)
{
    const QString dir = testsupport::makeTempDir();
    QByteArray bytes;
    for (char32_t cp : {U'A', U'é', U'€', U'Ś', U'中', U'😀', U'\r', U'\n', U'\t'})
        bytes += QString::fromUcs4(&cp, 1).toUtf8();
    ASSERT_TRUE(testsupport::writeFile(Path(dir, "u.txt"), bytes));
    QString text, error;
    ASSERT_TRUE(LoadTextFile(text, Path(dir, "u.txt"), error));
    EXPECT_EQ(text.toUtf8(), bytes);
}

TEST(TextFiles, MissingFolderAndRanges)
{
    const QString dir = testsupport::makeTempDir();
    QString text = QStringLiteral("x"), error = QStringLiteral("x");
    EXPECT_TRUE(LoadTextFile(text, Path(dir, "missing.txt"), error));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(error.isEmpty());

    EXPECT_FALSE(LoadTextFile(text, dir, error)); // a folder
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(error.isEmpty());

    ASSERT_TRUE(testsupport::writeFile(Path(dir, "r.txt"), "0123456789"));
    struct Case {
        qint32 offset, length;
        const char *text;
    } const ranges[] = {{0, 0, "0123456789"}, {2, 0, "23456789"}, {2, 5, "234"}, {-3, 4, "0123"},
                        {0, 100, "0123456789"}, {10, 0, ""}, {5, 5, ""}, {7, 3, ""}};
    for (const auto &r : ranges) {
        EXPECT_TRUE(LoadTextFile(text, Path(dir, "r.txt"), error, r.offset, r.length));
        EXPECT_EQ(text, QString::fromLatin1(r.text)) << r.offset << "," << r.length;
    }
}

TEST(TextFiles, OversizedFilesAreRefused)
{
    const QString dir = testsupport::makeTempDir();
    QFile big(Path(dir, "big.txt"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(MaxTextFileBytes + 1)); // sparse: costs no disk space
    big.close();
    QString text, error;
    EXPECT_FALSE(LoadTextFile(text, big.fileName(), error));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("64 MiB"))) << error.toStdString();
    // A range within the limit is still readable.
    EXPECT_TRUE(LoadTextFile(text, big.fileName(), error, 0, 16));
    EXPECT_EQ(text.size(), 16);
}

TEST(TextFiles, UnreadableFileGivesAnError)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not apply to root";
    const QString dir = testsupport::makeTempDir();
    ASSERT_TRUE(testsupport::writeFile(Path(dir, "locked.txt"), "abc"));
    QFile::setPermissions(Path(dir, "locked.txt"), QFileDevice::Permissions());
    QString text, error;
    EXPECT_FALSE(LoadTextFile(text, Path(dir, "locked.txt"), error));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(TextFiles, SaveWritesUtf8WithoutBom)
{
    const QString dir = testsupport::makeTempDir();
    QString error = QStringLiteral("stale");
    EXPECT_TRUE(SaveTextFile(Path(dir, "empty.txt"), QString(), error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(QFile::exists(Path(dir, "empty.txt")));
    EXPECT_EQ(testsupport::readFile(Path(dir, "empty.txt")), QByteArray());

    ASSERT_TRUE(testsupport::writeFile(Path(dir, "over.txt"), QByteArray(1000, 'x')));
    const QString text = QString::fromUtf8("CHAPTER01NAME=Śą €\n");
    EXPECT_TRUE(SaveTextFile(Path(dir, "over.txt"), text, error));
    EXPECT_EQ(testsupport::readFile(Path(dir, "over.txt")), text.toUtf8());

    EXPECT_FALSE(SaveTextFile(Path(dir, "no/such/folder/x.txt"), text, error));
    EXPECT_FALSE(error.isEmpty());
}

// A file written in pieces: a pair of surrogates may be split between two pieces, the file's
// name changes only in the commit, and a writer ended without one leaves the old file.
TEST(TextFiles, WriterInPieces)
{
    const QString dir = testsupport::makeTempDir();
    const QString file = Path(dir, "pieces.txt");
    const QString text = QString::fromUtf8("Name=\U0001F3AC Größe\n");
    const qsizetype split = text.indexOf(QChar(0xD83C)) + 1;
    ASSERT_TRUE(testsupport::writeFile(file, "old"));
    {
        TTextFileWriter writer(file);
        ASSERT_TRUE(writer.Open());
        EXPECT_TRUE(writer.WriteText(QStringView(text).left(split)));
        EXPECT_TRUE(writer.Write("|", 1));
        EXPECT_EQ(testsupport::readFile(file), QByteArray("old"));
    }
    EXPECT_EQ(testsupport::readFile(file), QByteArray("old"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("pieces.txt")});

    TTextFileWriter writer(file);
    ASSERT_TRUE(writer.Open());
    EXPECT_TRUE(writer.WriteText(QStringView(text).left(split)));
    EXPECT_TRUE(writer.WriteText(QStringView(text).mid(split)));
    EXPECT_TRUE(writer.Write("end", 3));
    EXPECT_TRUE(writer.Commit());
    EXPECT_TRUE(writer.ErrorText().isEmpty());
    EXPECT_EQ(testsupport::readFile(file), text.toUtf8() + "end");

    TTextFileWriter nowhere(Path(dir, "no/such/folder/x.txt"));
    EXPECT_FALSE(nowhere.Open());
    EXPECT_FALSE(nowhere.WriteText(text));
    EXPECT_FALSE(nowhere.Commit());
    EXPECT_TRUE(nowhere.ErrorText().contains(QStringLiteral("no/such/folder")));
}

// A write that fails half-way leaves the previous file as it was.
TEST(TextFiles, FailedSaveKeepsThePreviousFile)
{
    const QString dir = testsupport::makeTempDir();
    const QString file = Path(dir, "keep.txt");
    ASSERT_TRUE(testsupport::writeFile(file, "previous content"));

    // Limit the size of files this process may write, so the save fails part-way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool saved = SaveTextFile(file, QString(100000, QLatin1Char('n')), error);
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(testsupport::readFile(file), QByteArray("previous content"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("keep.txt")}); // no leftovers
}


// Sets a file's (or a link's own) modification time an hour back: a leftover of a save long past.
bool MakeOld(const QString &path)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

QStringList Entries(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// A save puts its file only over what it found when it began, or what it was told it read: a file
// another program makes, saves, rewrites or removes meanwhile stays as that program left it, and
// the save fails with Changed() and says which. Nothing is left beside it.
TEST(TextFiles, ASaveNeverReplacesWhatAnotherProgramDidMeanwhile)
{
    auto createAsOther = [](const QString &f) {
        const int fd = ::open(QFile::encodeName(f).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "other", 5), 5);
        ::close(fd);
    };
    auto saveAsOther = [](const QString &f) {
        ASSERT_TRUE(testsupport::writeFile(f + QStringLiteral(".tmp"), "other"));
        ASSERT_EQ(::rename(QFile::encodeName(f + QStringLiteral(".tmp")).constData(), QFile::encodeName(f).constData()), 0);
    };
    auto rewriteAsOther = [](const QString &f) { ASSERT_TRUE(testsupport::writeFile(f, "other")); };
    auto removeAsOther = [](const QString &f) { ASSERT_TRUE(QFile::remove(f)); };
    enum TOver { Found, Read, New };
    const QString made = QStringLiteral("was made by another program meanwhile; it was not replaced.");
    const QString changed = QStringLiteral("was changed by another program meanwhile; it was not written.");
    const struct
    {
        const char *what;
        bool exists;  // "old" is there before the save
        TOver over;   // what the save may replace
        std::function<void(const QString &)> before, meanwhile; // before Open; between Open and Commit
        const char *after;  // the file afterwards; nullptr: none
        QString failure;    // the end of the message; empty: saved
    } cases[] = {
        {"new file", false, Found, {}, {}, "new", {}},
        {"over the file found", true, Found, {}, {}, "new", {}},
        {"new file made by another program meanwhile", false, Found, {}, createAsOther, "other", made},
        {"file found saved by another program meanwhile", true, Found, {}, saveAsOther, "other", changed},
        {"file found rewritten by another program meanwhile", true, Found, {}, rewriteAsOther, "other", changed},
        {"file found removed by another program meanwhile", true, Found, {}, removeAsOther, nullptr, changed},
        {"over the file read", true, Read, {}, {}, "new", {}},
        {"file read saved by another program before the save", true, Read, saveAsOther, {}, "other", changed},
        {"new name only, taken before the save", false, New, createAsOther, {}, "other", made},
        {"new name only, taken meanwhile", false, New, {}, createAsOther, "other", made},
    };
    for (const bool unnamed : {true, false}) {
        SetUnnamedSaveFiles(unnamed);
        for (const auto &c : cases) {
            const std::string what = std::string(unnamed ? "unnamed, " : "named, ") + c.what;
            const QString dir = testsupport::makeTempDir(QStringLiteral("save-meanwhile"));
            const QString file = Path(dir, "file.txt");
            if (c.exists)
                ASSERT_TRUE(testsupport::writeFile(file, "old"));
            const std::optional<TFileIdentity> read = FileIdentityOf(file);
            if (c.before)
                c.before(file);
            SetBeforeCommitHook([&](const QString &) {
                if (c.meanwhile)
                    c.meanwhile(file);
            });
            TTextFileWriter writer(file);
            if (c.over != Found)
                writer.CommitOnlyOver(c.over == Read ? read : std::nullopt);
            const bool saved = writer.Open() && writer.Write("new", 3) && writer.Commit();
            SetBeforeCommitHook({});
            EXPECT_EQ(saved, c.failure.isEmpty()) << what << ": " << writer.ErrorText().toStdString();
            EXPECT_EQ(writer.Changed(), !c.failure.isEmpty()) << what;
            if (!c.failure.isEmpty())
                EXPECT_EQ(writer.ErrorText(), "\"" + file + "\" " + c.failure) << what;
            if (c.after)
                EXPECT_EQ(testsupport::readFile(file), QByteArray(c.after)) << what;
            else
                EXPECT_FALSE(QFileInfo::exists(file)) << what;
            EXPECT_EQ(Entries(dir), c.after ? QStringList{QStringLiteral("file.txt")} : QStringList()) << what;
        }
    }
    SetUnnamedSaveFiles(true);
}

// A save removes what its own earlier saves of the same file left behind when they were killed,
// and nothing else. The user's copies ("cp Morvane.ini Morvane.ini.backup") used to go at the
// next settings save when six letters or digits followed the dot and the first line matched.
// Every file the writer saves is cleaned so, the settings as the key bindings or a chapter file
// with a name too long for the whole suffix (its temporary name is cut to fit).
TEST(TextFiles, ASaveRemovesOnlyTheLeftoversOfItsOwnSaves)
{
    enum TKind { Plain, Link, HardLink, Folder };
    struct Case {
        const char *tail; // after the saved file's name
        TKind kind;
        bool old;
        bool goes;
    } const cases[] = {
        {".morvane-save-aB3dE9", Plain, true, true},
        {".morvane-save-000000", Plain, true, true},
        {".morvane-save-Zq0Wx1", Plain, false, false}, // fresh: maybe a save running now
        {".backup", Plain, true, false},               // the user's copies
        {".2026v1", Plain, true, false},
        {".aB3dE9", Plain, true, false}, // older versions' temporary name, no different from a copy
        {".morvane-save-aB3dE", Plain, true, false},
        {".morvane-save-aB3dE9x", Plain, true, false},
        {".morvane-save-aB-dE9", Plain, true, false},
        {".morvane-save-aB3d\xC3\x89" "9", Plain, true, false}, // letters and digits outside ASCII are
        {".morvane-save-aB3dE\xD9\xA3", Plain, true, false},    // none the writer makes
        {".morvane-save-Lnk123", Link, true, false}, // a link to the user's copy
        {".morvane-save-Hrd123", HardLink, true, false},
        {".morvane-save-Dir123", Folder, true, false},
    };
    // A dot-file's leftovers are hidden too.
    for (const QString &name : {QStringLiteral("Morvane.ini"), QStringLiteral("Hotkeys.mvh"), QStringLiteral(".hidden")}) {
        SCOPED_TRACE(name.toStdString());
        const QString dir = testsupport::makeTempDir(QStringLiteral("leftovers"));
        const QString file = dir + QLatin1Char('/') + name;
        const QByteArray content = "[Morvane]\nLanguage=eng_def\n";
        ASSERT_TRUE(testsupport::writeFile(file, content));
        ASSERT_TRUE(testsupport::writeFile(file + ".mine", content));
        ASSERT_TRUE(testsupport::writeFile(dir + "/Other.txt.morvane-save-aB3dE9", content)); // another file's
        ASSERT_TRUE(MakeOld(dir + "/Other.txt.morvane-save-aB3dE9"));
        for (const Case &c : cases) {
            const QString path = file + QString::fromUtf8(c.tail);
            switch (c.kind) {
            case Plain: ASSERT_TRUE(testsupport::writeFile(path, content)); break;
            case Link: ASSERT_TRUE(QFile::link(file + ".mine", path)); break;
            case HardLink:
                ASSERT_EQ(::link(QFile::encodeName(file + ".mine").constData(), QFile::encodeName(path).constData()), 0);
                break;
            case Folder: ASSERT_TRUE(QDir().mkdir(path)); break;
            }
            if (c.old) {
                ASSERT_TRUE(MakeOld(path));
            }
        }
        const QStringList before = Entries(dir);

        QString error;
        ASSERT_TRUE(SaveTextFile(file, QStringLiteral("[Morvane]\n"), error)) << error.toStdString();
        EXPECT_EQ(testsupport::readFile(file), QByteArray("[Morvane]\n"));
        QStringList expected = before;
        for (const Case &c : cases)
            if (c.goes)
                expected.removeOne(name + QString::fromUtf8(c.tail));
        EXPECT_EQ(Entries(dir), expected);
        EXPECT_EQ(testsupport::readFile(file + ".mine"), content);
    }

    // A name with no room for the whole suffix (250 bytes): it is saved all the same, and its
    // leftovers carry the name cut at a character to fit.
    const QString dir = testsupport::makeTempDir(QStringLiteral("leftovers-long"));
    const QString file = dir + QLatin1Char('/') + QString(123, QChar(0xE9)) + QStringLiteral(".xml");
    const QString cut = dir + QLatin1Char('/') + QString(117, QChar(0xE9)) + QStringLiteral(".morvane-save-aB3dE9");
    ASSERT_TRUE(testsupport::writeFile(file, "old"));
    ASSERT_TRUE(testsupport::writeFile(cut, "old"));
    ASSERT_TRUE(MakeOld(cut));
    QString error;
    ASSERT_TRUE(SaveTextFile(file, QStringLiteral("new"), error)) << error.toStdString();
    EXPECT_EQ(testsupport::readFile(file), QByteArray("new"));
    EXPECT_EQ(Entries(dir), QStringList{QFileInfo(file).fileName()});
}

// A run looks through each folder it saves into once: walking the whole folder at every save made
// a split into 10,000 parts cost the square of their number. Every save still loses the leftovers
// of its own file that the look found, and only those; a folder named another way (through a link)
// is the same folder. A leftover too fresh at the look goes at a later save of its file.
TEST(TextFiles, EachFolderIsLookedThroughOnceARun)
{
    QStringList looked;
    SetFolderSweepHook([&looked](const QString &folder) { looked.append(folder); });
    struct Unhook {
        ~Unhook() { SetFolderSweepHook({}); }
    } unhook;
    const QString parts = testsupport::makeTempDir(QStringLiteral("sweep-parts"));
    const QString other = testsupport::makeTempDir(QStringLiteral("sweep-other"));
    const QString viaLink = other + QStringLiteral("/parts-link");
    ASSERT_TRUE(QFile::link(parts, viaLink));
    const auto part = [](const QString &dir, int i) { return dir + QStringLiteral("/p_%1.xml").arg(i); };
    const QStringList old = {part(parts, 1) + ".morvane-save-aB3dE9", part(parts, 2) + ".morvane-save-000000",
                             part(parts, 30) + ".morvane-save-Zz9Yy8"};
    const QString fresh = part(parts, 1) + ".morvane-save-Zq0Wx1";
    const QStringList stay = {Path(parts, "q.xml.morvane-save-aB3dE9"), part(parts, 2) + ".backup"};
    for (const QString &path : old + stay + QStringList{fresh})
        ASSERT_TRUE(testsupport::writeFile(path, "left"));
    for (const QString &path : old + stay)
        ASSERT_TRUE(MakeOld(path));

    QString error;
    for (int i = 1; i <= 30; ++i) {
        ASSERT_TRUE(SaveTextFile(part(i % 3 ? parts : viaLink, i), QStringLiteral("part"), error)) << error.toStdString();
        ASSERT_TRUE(SaveTextFile(part(other, i), QStringLiteral("part"), error)) << error.toStdString();
    }
    ASSERT_EQ(looked.size(), 2) << looked.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(looked.contains(parts) && looked.contains(other)) << looked.join(QLatin1Char(' ')).toStdString();
    for (const QString &path : old)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString &path : stay + QStringList{fresh})
        EXPECT_EQ(testsupport::readFile(path), QByteArray("left")) << path.toStdString();

    ASSERT_TRUE(MakeOld(fresh));
    ASSERT_TRUE(SaveTextFile(part(parts, 1), QStringLiteral("again"), error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(looked.size(), 2);
    EXPECT_EQ(Entries(parts).size(), 30 + stay.size());
}

// A folder removed and made again under its name is another folder, though the file system may
// give it the removed one's inode number (ext4 does at once): the run looks through it again,
// and its leftovers go. The same holds for a file system mounted again where another was (it
// gets the unmounted one's device number), which the next test meets when it runs again.
TEST(TextFiles, AFolderMadeAgainIsLookedThroughAgain)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("sweep-again"));
    const QString folder = dir + QStringLiteral("/films");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_TRUE(testsupport::writeFile(Path(folder, "f.xml.morvane-save-aB3dE9"), "left"));
        ASSERT_TRUE(MakeOld(Path(folder, "f.xml.morvane-save-aB3dE9")));
        QString error;
        ASSERT_TRUE(SaveTextFile(Path(folder, "f.xml"), QStringLiteral("new"), error)) << error.toStdString();
        EXPECT_EQ(Entries(folder), QStringList{QStringLiteral("f.xml")});
        ASSERT_TRUE(QDir(folder).removeRecursively());
    }
}

// Another user's file of the right name in a shared folder is not ours, old or not.
// Two folders on two file systems whose folders have one inode number (each new tmpfs numbers
// from 1) are two folders: each is looked through, and the leftovers of both go.
TEST(TextFiles, FoldersOfOneInodeNumberOnTwoFileSystemsAreEachLookedThrough)
{
    QString why;
    if (!testsupport::canMount(why))
        GTEST_SKIP() << why.toStdString();
    const QString first = testsupport::makeTempDir(QStringLiteral("sweep-fs1"));
    const QString second = testsupport::makeTempDir(QStringLiteral("sweep-fs2"));
    ASSERT_TRUE(testsupport::mountSmallFileSystem(first, why)) << why.toStdString();
    struct Unmount {
        QStringList dirs;
        ~Unmount()
        {
            for (const QString &d : dirs)
                testsupport::unmountFileSystem(d);
        }
    } unmount{{first}};
    ASSERT_TRUE(testsupport::mountSmallFileSystem(second, why)) << why.toStdString();
    unmount.dirs << second;
    struct stat a {}, b {};
    ASSERT_EQ(::stat(QFile::encodeName(first).constData(), &a), 0);
    ASSERT_EQ(::stat(QFile::encodeName(second).constData(), &b), 0);
    ASSERT_EQ(a.st_ino, b.st_ino);
    ASSERT_NE(a.st_dev, b.st_dev);
    for (const QString &dir : {first, second}) {
        ASSERT_TRUE(testsupport::writeFile(Path(dir, "f.xml.morvane-save-aB3dE9"), "left"));
        ASSERT_TRUE(MakeOld(Path(dir, "f.xml.morvane-save-aB3dE9")));
    }
    QString error;
    for (const QString &dir : {first, second}) {
        ASSERT_TRUE(SaveTextFile(Path(dir, "f.xml"), QStringLiteral("new"), error)) << error.toStdString();
        EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("f.xml")}) << dir.toStdString();
    }
}

TEST(TextFiles, AnotherUsersLeftoverStays)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("leftovers-foreign"));
    const QString file = Path(dir, "Favorites.mvf");
    const QString foreign = file + ".morvane-save-aB3dE9";
    ASSERT_TRUE(testsupport::writeFile(file, "old"));
    ASSERT_TRUE(testsupport::writeFile(foreign, "theirs"));
    if (::chown(QFile::encodeName(foreign).constData(), ::geteuid() + 1, ::getegid()) != 0)
        GTEST_SKIP() << "cannot give a file to another user: " << qt_error_string(errno).toStdString();
    ASSERT_TRUE(MakeOld(foreign));
    QString error;
    ASSERT_TRUE(SaveTextFile(file, QStringLiteral("new"), error)) << error.toStdString();
    EXPECT_EQ(testsupport::readFile(foreign), QByteArray("theirs"));
    EXPECT_EQ(testsupport::readFile(file), QByteArray("new"));
}

// A save killed half-way (the process ends between a write and the commit) keeps the old file.
// Where the file system has files without a name nothing else remains; where it has none, the
// temporary file carries the writer's own name, which the next save removes once it is old.
class TextFilesKilledSave : public ::testing::TestWithParam<bool>
{
protected:
    void TearDown() override { SetUnnamedSaveFiles(true); }
};

TEST_P(TextFilesKilledSave, KeepsTheOldFileAndLeavesNothingTheNextSaveKeeps)
{
    SetUnnamedSaveFiles(GetParam());
    const QString dir = testsupport::makeTempDir(QStringLiteral("killed-save"));
    const QString file = Path(dir, "Morvane.ini");
    ASSERT_TRUE(testsupport::writeFile(file, "[Morvane]\nServer_Pass=\n"));
    ASSERT_TRUE(testsupport::writeFile(file + ".backup", "[Morvane]\nServer_Pass=\n"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TTextFileWriter writer(file);
        if (writer.Open() && writer.Write("[Morvane]\nServer_Pass=s3cret\n", 29))
            ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer failed before the kill";
    EXPECT_EQ(testsupport::readFile(file), QByteArray("[Morvane]\nServer_Pass=\n"));

    QStringList left = Entries(dir);
    left.removeOne(QStringLiteral("Morvane.ini"));
    left.removeOne(QStringLiteral("Morvane.ini.backup"));
    if (GetParam()) {
        EXPECT_EQ(left, QStringList());
    } else {
        ASSERT_EQ(left.size(), 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Morvane\\.ini\\.morvane-save-[A-Za-z0-9]{6}$"))
                        .match(left.first())
                        .hasMatch())
            << left.first().toStdString();
        ASSERT_TRUE(MakeOld(dir + QLatin1Char('/') + left.first()));
    }
    QString error;
    ASSERT_TRUE(SaveTextFile(file, QStringLiteral("[Morvane]\n"), error)) << error.toStdString();
    EXPECT_EQ(Entries(dir), QStringList({QStringLiteral("Morvane.ini"), QStringLiteral("Morvane.ini.backup")}));
}

INSTANTIATE_TEST_SUITE_P(UnnamedAndNamed, TextFilesKilledSave, ::testing::Bool());

// What the replaced file was stays: a link keeps pointing at the file, which takes the new text;
// the new file has the old one's permissions; a folder is no file to replace.
TEST(TextFiles, ASaveKeepsLinksAndPermissions)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("save-keeps"));
    const QString real = Path(dir, "real.xml");
    const QString link = Path(dir, "link.xml");
    ASSERT_TRUE(testsupport::writeFile(real, "old"));
    ASSERT_TRUE(QFile::link(QStringLiteral("real.xml"), link));
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    QString error;
    ASSERT_TRUE(SaveTextFile(link, QStringLiteral("new"), error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(testsupport::readFile(real), QByteArray("new"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A new file gets what the process's mask allows.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(SaveTextFile(Path(dir, "fresh.xml"), QStringLiteral("x"), error)) << error.toStdString();
    ::umask(mask);
    ASSERT_EQ(::stat(QFile::encodeName(Path(dir, "fresh.xml")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    EXPECT_FALSE(SaveTextFile(dir, QStringLiteral("x"), error));
    EXPECT_TRUE(error.contains(dir) && error.contains(qt_error_string(EISDIR))) << error.toStdString();
    EXPECT_EQ(Entries(dir), QStringList({QStringLiteral("fresh.xml"), QStringLiteral("link.xml"), QStringLiteral("real.xml")}));
}

// A file made aside for a program to write, renamed over its target when whole, is new in the
// target's folder under a name the sweep of leftovers knows, with the target's permissions or
// what a new file gets; a target that may not be written, and a folder where none can be made,
// are refused with the target's name.
TEST(TextFiles, AFileAsideForAProgramTakesTheTargetsPermissions)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("aside"));
    const QString target = Path(dir, "Menu.mkv");
    ASSERT_TRUE(testsupport::writeFile(target, "the user's"));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    const mode_t mask = ::umask(022);
    QString error;
    const QString aside = MakeSaveTempFile(target, error);
    const QString fresh = MakeSaveTempFile(Path(dir, "New.mkv"), error);
    ::umask(mask);
    ASSERT_TRUE(aside.startsWith(SaveTempPrefix(target)) && aside.size() == SaveTempPrefix(target).size() + 6)
        << aside.toStdString();
    ASSERT_FALSE(fresh.isEmpty()) << error.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(aside).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_size, 0);
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(testsupport::readFile(target), QByteArray("the user's"));

    EXPECT_TRUE(MakeSaveTempFile(Path(dir, "no folder/Menu.mkv"), error).isEmpty());
    EXPECT_EQ(error, OwnText(QStringLiteral("Cannot create \"%1\": %2")).arg(Path(dir, "no folder/Menu.mkv"), SystemErrorText(ENOENT)));
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not apply to root";
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0440), 0);
    EXPECT_TRUE(MakeSaveTempFile(target, error).isEmpty());
    EXPECT_EQ(error, OwnText(QStringLiteral("Cannot create \"%1\": %2")).arg(target, SystemErrorText(EACCES)));
}

// What the writer says when a save fails comes in the user's language, as every other message,
// the system's words for the error included: refused at the start (a folder), in a write (the
// file size limit) and in the commit (the folder turns read-only just before the rename).
class TextFilesInGerman : public ::testing::Test
{
protected:
    void SetUp() override { SetLanguage(QStringLiteral("ger_def")); }
    void TearDown() override { SetLanguage(QStringLiteral("eng_def")); }
};

TEST_F(TextFilesInGerman, AFailedSaveIsReportedInTheUsersLanguage)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("save-german"));
    QString error;
    EXPECT_FALSE(SaveTextFile(dir, QStringLiteral("x"), error));
    EXPECT_EQ(error, QStringLiteral("\"%1\" kann nicht angelegt werden: Ist ein Ordner").arg(dir));

    const QString file = Path(dir, "keep.txt");
    ASSERT_TRUE(testsupport::writeFile(file, "previous content"));
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = SaveTextFile(file, QString(100000, QLatin1Char('n')), error);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, QStringLiteral("\"%1\" kann nicht geschrieben werden: Die Datei ist zu groß").arg(file));

    testsupport::TCommitFault fault;
    const bool committed = SaveTextFile(file, QStringLiteral("new"), error);
    if (!fault.Mounted())
        GTEST_SKIP() << "no read-only mount for the commit: " << fault.Why().toStdString();
    EXPECT_FALSE(committed);
    EXPECT_EQ(error, QStringLiteral("\"%1\" kann nicht geschrieben werden: Das Dateisystem ist schreibgeschützt").arg(file));
    EXPECT_EQ(testsupport::readFile(file), QByteArray("previous content"));
}

// The system's words for an error, by number and as a toolkit hands them on, in the language of
// the moment: ours in German for the errors files meet, the system's for the rest.
TEST_F(TextFilesInGerman, TheSystemsWordsForAnErrorComeInTheUsersLanguage)
{
    const struct
    {
        int error;
        const char *german;
    } cases[] = {
        {EPERM, "Der Vorgang ist nicht erlaubt"}, {EACCES, "Keine Berechtigung"},
        {ENOSPC, "Auf dem Datenträger ist kein Platz mehr frei"}, {EROFS, "Das Dateisystem ist schreibgeschützt"},
        {ENOENT, "Die Datei oder der Ordner ist nicht vorhanden"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SystemErrorText(c.error), QString::fromUtf8(c.german)) << c.error;
        EXPECT_EQ(SystemErrorText(qt_error_string(c.error)), QString::fromUtf8(c.german)) << c.error;
    }
    // A temporary folder that cannot be made says it in the system's words.
    QTemporaryDir none(QStringLiteral("/proc/no-such-place-XXXXXX"));
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(SystemErrorText(none.errorString()), QStringLiteral("Die Datei oder der Ordner ist nicht vorhanden"))
        << none.errorString().toStdString();
    EXPECT_EQ(SystemErrorText(QStringLiteral("Kein Text des Systems")), QStringLiteral("Kein Text des Systems"));
    EXPECT_EQ(SystemErrorText(EHWPOISON), qt_error_string(EHWPOISON));
    SetLanguage(QStringLiteral("eng_def"));
    EXPECT_EQ(SystemErrorText(EPERM), qt_error_string(EPERM));
}

} // namespace
