// How a Windows tool is started on Linux: which programs go through Wine, and the command line they
// are given. The runs under Wine itself are in tests/wine.
#include "common/TestSupport.h"
#include "sources/tools/ProcessUTF8.h"
#include "sources/tools/WineRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

TEST(WineRun, PathsAndArgumentsInWindowsForm)
{
    const struct
    {
        QString Unix, Windows;
    } cases[] = {
        {"/disc/BDMV/STREAM/00001.m2ts", "Z:\\disc\\BDMV\\STREAM\\00001.m2ts"},
        {"\"/my disc/a.m2ts\"+\"/my disc/b.m2ts\"", "\"Z:\\my disc\\a.m2ts\"+\"Z:\\my disc\\b.m2ts\""},
        {"-log=\"/w d/[a03] en, AC3_Log.txt\"", "-log=\"Z:\\w d\\[a03] en, AC3_Log.txt\""},
        {"\"/w/VTS_01_1.VOB\",\"/w/VTS_01_2.VOB\"", "\"Z:\\w\\VTS_01_1.VOB\",\"Z:\\w\\VTS_01_2.VOB\""},
        // Options, numbers and relative names stay as they are.
        {"-minPlayListRuntime=0:15:00", "-minPlayListRuntime=0:15:00"},
        {"3:", "3:"},
        {"-pgc", "-pgc"},
        {"work/x.txt", "work/x.txt"},
        {"\"name\"", "\"name\""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WindowsArgument(c.Unix), c.Windows) << c.Unix.toStdString();
    EXPECT_EQ(WindowsPath("/a/b c"), "Z:\\a\\b c");
}

TEST(WineRun, CommandLineQuotesOnlyWhatTheToolsSyntaxLeavesOpen)
{
    const QString exe = "Z:\\tools dir\\eac3to.exe";
    const struct
    {
        QStringList Arguments;
        QString Line;
    } cases[] = {
        {{"\"/bd/00001.m2ts\"+\"/bd/00002.m2ts\"", "-progressnumbers", "-logpids"},
         "\"Z:\\bd\\00001.m2ts\"+\"Z:\\bd\\00002.m2ts\" -progressnumbers -logpids"},
        {{"3:", "/w d/[a03] en.ac3", "-log=\"/w d/[a03] en_Log.txt\""},
         "3: \"Z:\\w d\\[a03] en.ac3\" -log=\"Z:\\w d\\[a03] en_Log.txt\""},
        {{"-pgc", "1", "-vob", "/dvd/VIDEO_TS/VTS_01_0.IFO", "/work/I1_T1"},
         "-pgc 1 -vob Z:\\dvd\\VIDEO_TS\\VTS_01_0.IFO Z:\\work\\I1_T1"},
        // An empty argument stays one; a trailing backslash does not escape the closing quote.
        {{"", "a\tb", "C:\\a b\\"}, "\"\" \"a\tb\" \"C:\\a b\\\\\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WindowsCommandLine("/tools dir/eac3to.exe", c.Arguments), "\"" + exe + "\" " + c.Line);
}

TEST(WineRun, OnlyWindowsProgramsGoThroughWine)
{
    const QString dir = testsupport::makeTempDir("wineprogs");
    ASSERT_TRUE(testsupport::writeFile(dir + "/tool.exe", QByteArray("MZ\x90\0", 4)));
    ASSERT_TRUE(testsupport::writeFile(dir + "/script.exe", "#!/bin/sh\nexit 0\n"));
    ASSERT_TRUE(testsupport::writeFile(dir + "/tool", QByteArray("MZ\x90\0", 4)));
    EXPECT_TRUE(IsWindowsProgram(dir + "/tool.exe"));
    EXPECT_FALSE(IsWindowsProgram(dir + "/script.exe")); // a Linux stand-in under the Windows name
    EXPECT_FALSE(IsWindowsProgram(dir + "/tool"));
    EXPECT_FALSE(IsWindowsProgram(dir + "/missing.exe"));

    // A Linux program is started as it is.
    QString program, error;
    QStringList args;
    ASSERT_TRUE(WineStart(dir + "/script.exe", {"\"/a\"+\"/b\""}, program, args, error));
    EXPECT_EQ(program, dir + "/script.exe");
    EXPECT_EQ(args, QStringList{"\"/a\"+\"/b\""});

    // A Windows program without Wine: the start fails with a message that names Wine.
    const QByteArray old = qgetenv(WineEnvironmentVariable);
    qputenv(WineEnvironmentVariable, "/nonexistent/wine");
    EXPECT_TRUE(WineProgram().isEmpty());
    TProcessUTF8 p;
    p.Executable = dir + "/tool.exe";
    EXPECT_FALSE(p.Execute(error));
    EXPECT_TRUE(error.contains("Wine")) << error.toStdString();
    EXPECT_TRUE(error.contains(WineEnvironmentVariable)) << error.toStdString();
    if (old.isNull())
        qunsetenv(WineEnvironmentVariable);
    else
        qputenv(WineEnvironmentVariable, old);
}

// The Windows programs are checked in as built files: each folder records the hashes of the C
// source and of the program built from it (written by its build.sh). A source changed without a
// rebuild, or a program replaced without its source, no longer matches the record.
TEST(WineRun, CheckedInWindowsProgramsMatchTheirSources)
{
    const QString root = QStringLiteral(MORVANE_SOURCE_DIR);
    for (const QString &base : {QStringLiteral("src/sources/tools/wine/CommandLineStart"),
                                QStringLiteral("tests/programs/winetool/WineTool")}) {
        SCOPED_TRACE(base.toStdString());
        const QString folder = QFileInfo(root + QLatin1Char('/') + base).absolutePath();
        const QString name = QFileInfo(base).fileName();
        QStringList recorded;
        for (const QByteArray &line : testsupport::readFile(root + QLatin1Char('/') + base + ".sha256").split('\n'))
            if (!line.trimmed().isEmpty())
                recorded << QString::fromUtf8(line.trimmed());
        QStringList actual;
        for (const QString &file : {name + ".c", name + ".exe"}) {
            QFile f(folder + QLatin1Char('/') + file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
            QCryptographicHash hash(QCryptographicHash::Sha256);
            ASSERT_TRUE(hash.addData(&f));
            actual << QString::fromLatin1(hash.result().toHex()) + "  " + file;
        }
        EXPECT_EQ(recorded, actual) << "source and program differ from the record: run build.sh in "
                                    << folder.toStdString();
    }
}
