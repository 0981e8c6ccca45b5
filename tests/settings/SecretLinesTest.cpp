// The password lines of the settings file, found on its bytes, and emptied only of the values
// their holder took.
#include "common/TestSupport.h"
#include "base/FileCommit.h"
#include "base/TextFiles.h"
#include "settings/SecretLines.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

namespace {

const QList<TSecretKey> kKeys = {{"Chapter_Database", "Server_Pass"}, {"Chapter_Database", "User_Pass"}};

// The same text in UTF-16 with its byte-order mark (the texts here are ASCII).
QByteArray utf16(const QByteArray &ascii, bool bigEndian)
{
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (char c : ascii)
        out += bigEndian ? QByteArray(1, '\0') + c : QByteArray(1, c) + '\0';
    return out;
}

QVector<TSecretCopy> scanInPieces(const QByteArray &bytes, qsizetype piece)
{
    TSecretLineScan scan(kKeys);
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        scan.Feed(QByteArrayView(bytes).sliced(at, qMin(piece, bytes.size() - at)));
    scan.Finish();
    return scan.Copies();
}

ino_t inodeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

// The value of a key is its first line that holds one, wherever it stands (below an empty line
// of the key, in a second section of the name); the lines that hold that value lose it, whatever
// the line ends, the encoding and the rest of the file, the blanks after "=" stay and every other
// byte is kept. A line of the key with another value stays. A file that starts with a UTF-16
// byte-order mark but is 8-bit text is read as bytes. Fed in any pieces (a CR LF, a UTF-16 unit
// or the byte-order mark split between two), the pass finds the same.
TEST(SecretLinesTest, TheLinesOfTheValueTakenLoseItOnTheRawBytes)
{
    const QByteArray plain = "[Morvane]\nLanguage=ger_def\n[Chapter_Database]\nServer_Host=h\nServer_Pass=s1\n"
                             "User_Pass= u1 \nRememberUserData=1\n";
    const QByteArray plainOut = "[Morvane]\nLanguage=ger_def\n[Chapter_Database]\nServer_Host=h\nServer_Pass=\n"
                                "User_Pass= \nRememberUserData=1\n";
    auto withEnds = [](QByteArray text, const char *eol) { return text.replace("\n", eol); };
    const QByteArray large(5 * 1024 * 1024, 'A');
    const struct
    {
        const char *name;
        QByteArray in;
        QByteArray out;
        QString server; // the value taken; empty: none
        QString user;
        QList<int> others = {}; // keys with lines of another value, which stay
    } cases[] = {
        {"LF", plain, plainOut, "s1", "u1"},
        {"CR LF", withEnds(plain, "\r\n"), withEnds(plainOut, "\r\n"), "s1", "u1"},
        {"CR alone", withEnds(plain, "\r"), withEnds(plainOut, "\r"), "s1", "u1"},
        {"byte-order mark, other bytes no UTF-8",
         "\xEF\xBB\xBF[Foreign]\nname=M\xFCller\n[Chapter_Database]\nServer_Pass=p\xE4ss\nUser_Pass=\xC3\xBC\n",
         "\xEF\xBB\xBF[Foreign]\nname=M\xFCller\n[Chapter_Database]\nServer_Pass=\nUser_Pass=\n",
         QString::fromUtf8("p\xC3\xA4ss"), QString::fromUtf8("\xC3\xBC")},
        {"repeated sections and lines: the same value goes everywhere, another stays",
         "[Chapter_Database]\nServer_Pass=first\nServer_Pass=first\n[Morvane]\nx=1\n[Chapter_Database]\n"
         "Server_Pass=third\nServer_Pass= first\nUser_Pass=late\n",
         "[Chapter_Database]\nServer_Pass=\nServer_Pass=\n[Morvane]\nx=1\n[Chapter_Database]\nServer_Pass=third\n"
         "Server_Pass= \nUser_Pass=\n",
         "first", "late", {0}},
        {"below an empty line of the key", "[Chapter_Database]\nServer_Pass=\nUser_Pass=\nServer_Pass=below\n",
         "[Chapter_Database]\nServer_Pass=\nUser_Pass=\nServer_Pass=\n", "below", ""},
        {"in a second section only", "[Chapter_Database]\nServer_Host=h\n[Other]\n[Chapter_Database]\nUser_Pass=u\n",
         "[Chapter_Database]\nServer_Host=h\n[Other]\n[Chapter_Database]\nUser_Pass=\n", "", "u"},
        {"lines that are no password's",
         "Server_Pass=before any section\n; Server_Pass=c\n[chapter_database]\nServer_Pass=x\n[Other]\n"
         "Server_Pass=y\n[Chapter_Database]\nserver_pass=z\n# User_Pass=c\nUser_Pass_Old=k\nServer_Pass\n"
         "=User_Pass=v\n",
         "Server_Pass=before any section\n; Server_Pass=c\n[chapter_database]\nServer_Pass=x\n[Other]\n"
         "Server_Pass=y\n[Chapter_Database]\nserver_pass=z\n# User_Pass=c\nUser_Pass_Old=k\nServer_Pass\n"
         "=User_Pass=v\n",
         "", ""},
        {"names among blanks", "  [ Chapter_Database ] trailing\n\t Server_Pass \t=\t s1 \n",
         "  [ Chapter_Database ] trailing\n\t Server_Pass \t=\t \n", "s1", ""},
        {"a section line without its bracket, a last line without its end",
         "[Chapter_Database\nUser_Pass=a=b;c", "[Chapter_Database\nUser_Pass=", "", "a=b;c"},
        {"empty and blank values stay", "[Chapter_Database]\nServer_Pass=\nUser_Pass=   \n",
         "[Chapter_Database]\nServer_Pass=\nUser_Pass=   \n", "", ""},
        {"a value of 5 MB before them", "[Morvane]\nFontName=" + large + "\n[Chapter_Database]\nServer_Pass=s1\n",
         "[Morvane]\nFontName=" + large + "\n[Chapter_Database]\nServer_Pass=\n", "s1", ""},
        {"UTF-16 little-endian", utf16(withEnds(plain, "\r\n"), false), utf16(withEnds(plainOut, "\r\n"), false),
         "s1", "u1"},
        {"UTF-16 big-endian", utf16(plain, true), utf16(plainOut, true), "s1", "u1"},
        {"8-bit text behind the bytes of a little-endian mark", "\xFF\xFE" + plain, "\xFF\xFE" + plainOut, "s1", "u1"},
        {"8-bit text behind the bytes of a big-endian mark", "\xFE\xFF[Morvane]\n[Chapter_Database]\nServer_Pass=s\xE4\n",
         "\xFE\xFF[Morvane]\n[Chapter_Database]\nServer_Pass=\n", QString::fromUtf8("s\xC3\xA4"), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QVector<TSecretCopy> copies = scanInPieces(c.in, c.in.size() + 1);
        const QHash<int, QString> values = SecretValues(copies);
        EXPECT_EQ(values.value(0), c.server);
        EXPECT_EQ(values.value(1), c.user);
        EXPECT_EQ(values.contains(0), !c.server.isEmpty());
        EXPECT_EQ(WithoutSecretLines(c.in, copies, values), c.out);
        EXPECT_EQ(SecretKeysWithOtherValues(copies, values), c.others);
        for (qsizetype piece : {1, 2, 3, 7}) {
            if (c.in.size() > 100000 && piece < 7)
                continue;
            EXPECT_EQ(scanInPieces(c.in, piece), copies) << piece;
        }
    }
}

// On a file: one larger than the settings reader reads loses the values taken in one step, with
// every other byte in place and no temporary file left; a file without one is not written at
// all, and a missing one holds none.
TEST(SecretLinesTest, FilesOfAnySizeAreWrittenAnewOnlyWhenTheyHeldOne)
{
    const QString dir = testsupport::makeTempDir("secretlines");
    const QString path = dir + "/Morvane.ini";
    QByteArray filler;
    for (int i = 0; filler.size() < 17 * 1024 * 1024; ++i)
        filler += "[Section" + QByteArray::number(i % 50) + "]\nkey=" + QByteArray(200, 'v') + "\n";
    const QByteArray stored = "[Chapter_Database]\r\nUser_Pass=early\r\n" + filler
                              + "[Chapter_Database]\r\nServer_Pass=late\r\nUser_Pass=early\r\n";
    testsupport::writeFile(path, stored);
    TSecretFile read;
    QString error;
    ASSERT_TRUE(ReadSecretLines(path, kKeys, read, error)) << error.toStdString();
    const QHash<int, QString> values = SecretValues(read.copies);
    EXPECT_EQ(values, (QHash<int, QString>{{0, "late"}, {1, "early"}}));
    // Only the login password's holder took it.
    EXPECT_EQ(CutSecretLines(path, kKeys, {{1, "early"}}, read, error), TSecretCut::Cut) << error.toStdString();
    EXPECT_EQ(testsupport::readFile(path), "[Chapter_Database]\r\nUser_Pass=\r\n" + filler
                                               + "[Chapter_Database]\r\nServer_Pass=late\r\nUser_Pass=\r\n");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"Morvane.ini"});

    const ino_t inode = inodeOf(path);
    ASSERT_TRUE(ReadSecretLines(path, kKeys, read, error));
    EXPECT_EQ(CutSecretLines(path, kKeys, {{1, "early"}}, read, error), TSecretCut::Nothing);
    EXPECT_EQ(inodeOf(path), inode);

    ASSERT_TRUE(ReadSecretLines(dir + "/missing.ini", kKeys, read, error));
    EXPECT_FALSE(read.exists);
    EXPECT_EQ(CutSecretLines(dir + "/missing.ini", kKeys, values, read, error), TSecretCut::Nothing);
    EXPECT_FALSE(QFileInfo::exists(dir + "/missing.ini"));
}

// The cut renames its new text only over the file it read. Another program's save between the
// read and the rename stays: the file is read again and the value taken leaves the new text. A
// file written in place to the same size and time between the two passes is caught by the second
// pass (it finds other lines) and read again. A file that changes at every try keeps its text and
// the value; the cut says why.
TEST(SecretLinesTest, TheCutCommitsOnlyOverTheFileItRead)
{
    const QString dir = testsupport::makeTempDir("secretcut");
    const QString path = dir + "/Morvane.ini";
    const QByteArray stored = "[Chapter_Database]\nServer_Pass=s1\nUser_Pass=u1\n";
    auto saveFromOutside = [&](const QByteArray &text) {
        const QString aside = dir + "/outside.tmp";
        testsupport::writeFile(aside, text);
        ASSERT_EQ(::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()), 0);
    };
    auto inPlaceKeepingTime = [&](const QByteArray &text) {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(text.size(), f.size());
        f.write(text);
        f.close();
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    };
    const struct
    {
        const char *name;
        std::function<void(int commit)> beforeCommit; // the commit's number, from 0
        std::function<void()> afterRead;
        TSecretCut result;
        QByteArray after;
        std::function<void(int commit)> inGap = {}; // in the moment between the look and the rename
    } cases[] = {
        {"a save from outside, once",
         [&](int commit) {
             if (commit == 0)
                 saveFromOutside("[Chapter_Database]\nServer_Pass=s1\nUser_Pass=u1\n[Outside]\nsaved=1\n");
         },
         {}, TSecretCut::Cut, "[Chapter_Database]\nServer_Pass=\nUser_Pass=\n[Outside]\nsaved=1\n"},
        {"a save from outside that took the passwords itself",
         [&](int commit) {
             if (commit == 0)
                 saveFromOutside("[Chapter_Database]\nServer_Pass=\nUser_Pass=\n; by hand\n");
         },
         {}, TSecretCut::Nothing, "[Chapter_Database]\nServer_Pass=\nUser_Pass=\n; by hand\n"},
        {"written in place to the same size and time", {},
         [&] { inPlaceKeepingTime("[Chapter_Database]\nUser_Pass=u1\nServer_Pass=s1\n"); }, TSecretCut::Cut,
         "[Chapter_Database]\nUser_Pass=\nServer_Pass=\n"},
        {"a save from outside in the moment before the rename, once", {}, {}, TSecretCut::Cut,
         "[Chapter_Database]\nServer_Pass=\nUser_Pass=\n[Outside]\nsaved=1\n",
         [&](int commit) {
             if (commit == 0)
                 saveFromOutside("[Chapter_Database]\nServer_Pass=s1\nUser_Pass=u1\n[Outside]\nsaved=1\n");
         }},
        {"saved from outside at every try",
         [&](int commit) { saveFromOutside(stored + "[Outside]\nsaved=" + QByteArray::number(commit) + "\n"); }, {},
         TSecretCut::Failed, stored + "[Outside]\nsaved=2\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile(path, stored);
        TSecretFile read;
        QString error;
        ASSERT_TRUE(ReadSecretLines(path, kKeys, read, error));
        if (c.afterRead)
            c.afterRead();
        int commits = 0;
        if (c.beforeCommit)
            SetBeforeCommitHook([&](const QString &) { c.beforeCommit(commits++); });
        if (c.inGap)
            SetCommitStepHookForTests([&](TCommitStep step, const QString &target) {
                if (step == TCommitStep::BeforeRename && target == path)
                    c.inGap(commits++);
            });
        const TSecretCut cut = CutSecretLines(path, kKeys, {{0, "s1"}, {1, "u1"}}, read, error);
        SetBeforeCommitHook({});
        SetCommitStepHookForTests({});
        EXPECT_EQ(cut, c.result) << error.toStdString();
        EXPECT_EQ(testsupport::readFile(path), c.after);
        EXPECT_EQ(error.isEmpty(), c.result != TSecretCut::Failed) << error.toStdString();
        if (c.result == TSecretCut::Failed) {
            EXPECT_TRUE(error.contains(path)) << error.toStdString();
        }
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"Morvane.ini"});
    }
}

} // namespace
