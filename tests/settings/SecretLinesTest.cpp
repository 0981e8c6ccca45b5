// The password lines taken out of the settings file on its bytes, before the reader sees it.
#include "common/TestSupport.h"
#include "settings/IniDocument.h"
#include "settings/SecretLines.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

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

struct TScanned
{
    QVector<QPair<qint64, qint64>> cuts;
    QHash<int, QString> values;
};

TScanned scanInPieces(const QByteArray &bytes, qsizetype piece)
{
    TSecretLineScan scan(kKeys);
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        scan.Feed(QByteArrayView(bytes).sliced(at, qMin(piece, bytes.size() - at)));
    scan.Finish();
    return {scan.Cuts(), scan.Values()};
}

ino_t inodeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

// Every line of the two keys in every section of the name loses its value, whatever the line
// ends, the encoding and the rest of the file; the blanks after "=" stay and every other byte is
// kept. The value handed on is the one the settings reader reads (the key's first line in the
// first section of the name), and the reader finds none left afterwards. Fed in any pieces (a
// CR LF, a UTF-16 unit or the byte-order mark split between two), the pass finds the same.
TEST(SecretLinesTest, PasswordLinesLoseTheirValuesOnTheRawBytes)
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
        bool utf8 = true; // the settings reader reads it
    } cases[] = {
        {"LF", plain, plainOut, "s1", "u1"},
        {"CR LF", withEnds(plain, "\r\n"), withEnds(plainOut, "\r\n"), "s1", "u1"},
        {"CR alone", withEnds(plain, "\r"), withEnds(plainOut, "\r"), "s1", "u1"},
        {"byte-order mark, other bytes no UTF-8",
         "\xEF\xBB\xBF[Foreign]\nname=M\xFCller\n[Chapter_Database]\nServer_Pass=p\xE4ss\nUser_Pass=\xC3\xBC\n",
         "\xEF\xBB\xBF[Foreign]\nname=M\xFCller\n[Chapter_Database]\nServer_Pass=\nUser_Pass=\n",
         QString::fromUtf8("p\xE4ss"), QString::fromUtf8("\xC3\xBC")},
        {"repeated sections and lines",
         "[Chapter_Database]\nServer_Pass=first\nServer_Pass=second\n[Morvane]\nx=1\n[Chapter_Database]\n"
         "Server_Pass=third\nUser_Pass=late\n",
         "[Chapter_Database]\nServer_Pass=\nServer_Pass=\n[Morvane]\nx=1\n[Chapter_Database]\nServer_Pass=\n"
         "User_Pass=\n",
         "first", ""},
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
         "s1", "u1", false},
        {"UTF-16 big-endian", utf16(plain, true), utf16(plainOut, true), "s1", "u1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QHash<int, QString> values;
        EXPECT_EQ(WithoutSecretLines(c.in, kKeys, values), c.out);
        EXPECT_EQ(values.value(0), c.server);
        EXPECT_EQ(values.value(1), c.user);
        EXPECT_EQ(values.contains(0), !c.server.isEmpty());

        const TScanned whole = scanInPieces(c.in, c.in.size() + 1);
        for (qsizetype piece : {1, 2, 3, 7}) {
            if (c.in.size() > 100000 && piece < 7)
                continue;
            const TScanned pieces = scanInPieces(c.in, piece);
            EXPECT_EQ(pieces.cuts, whole.cuts) << piece;
            EXPECT_EQ(pieces.values, whole.values) << piece;
        }

        if (!c.utf8)
            continue;
        // The reader agrees: it reads the value taken, and finds none left.
        TIniDocument before, after;
        before.SetText(c.in);
        after.SetText(c.out);
        EXPECT_EQ(before.Value("Chapter_Database", "Server_Pass", QString()), c.server);
        EXPECT_EQ(before.Value("Chapter_Database", "User_Pass", QString()), c.user);
        for (const TSecretKey &k : kKeys)
            EXPECT_FALSE(after.ClearEveryValue(k.section, k.key)) << k.key.toStdString();
    }
}

// On a file: one larger than the settings reader reads loses its passwords all the same, in one
// step, with every other byte in place and no temporary file left; a file without one is not
// written at all, and a missing one holds none.
TEST(SecretLinesTest, FilesOfAnySizeAreWrittenAnewOnlyWhenTheyHeldOne)
{
    const QString dir = testsupport::makeTempDir("secretlines");
    const QString path = dir + "/Morvane.ini";
    QByteArray filler;
    for (int i = 0; filler.size() < 17 * 1024 * 1024; ++i)
        filler += "[Section" + QByteArray::number(i % 50) + "]\nkey=" + QByteArray(200, 'v') + "\n";
    const QByteArray stored = "[Chapter_Database]\r\nUser_Pass=early\r\n" + filler
                              + "[Chapter_Database]\r\nServer_Pass=late\r\nUser_Pass=again\r\n";
    testsupport::writeFile(path, stored);
    QHash<int, QString> values;
    QString error;
    bool rewritten = false;
    ASSERT_TRUE(TakeSecretLines(path, kKeys, values, error, &rewritten)) << error.toStdString();
    EXPECT_TRUE(rewritten);
    EXPECT_EQ(values, (QHash<int, QString>{{1, "early"}}));
    EXPECT_EQ(testsupport::readFile(path), "[Chapter_Database]\r\nUser_Pass=\r\n" + filler
                                               + "[Chapter_Database]\r\nServer_Pass=\r\nUser_Pass=\r\n");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"Morvane.ini"});

    const ino_t inode = inodeOf(path);
    ASSERT_TRUE(TakeSecretLines(path, kKeys, values, error, &rewritten));
    EXPECT_FALSE(rewritten);
    EXPECT_TRUE(values.isEmpty());
    EXPECT_EQ(inodeOf(path), inode);

    ASSERT_TRUE(TakeSecretLines(dir + "/missing.ini", kKeys, values, error, &rewritten));
    EXPECT_FALSE(rewritten);
    EXPECT_FALSE(QFileInfo::exists(dir + "/missing.ini"));
}

} // namespace
