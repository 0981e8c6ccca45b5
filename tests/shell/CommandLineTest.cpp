#include "shell/CommandLine.h"

#include "base/TextFiles.h"
#include "base/Texts.h"
#include "base/XmlGuard.h"
#include "common/TestSupport.h"
#include "common/XmlDeclarationForms.h"
#include "model/ChapterLimits.h"
#include "model/MatroskaChaptersXml.h"
#include "shell/FeatureServices.h"
#include "shell/MorvaneBase.h"
#include "sources/LoadSystem.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDomDocument>
#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringEncoder>
#include <QTextStream>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A chapters XML file with editions of the given chapter counts, chapter i at i minutes.
QByteArray chaptersXml(const QList<int> &editions)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters>\n";
    for (int count : editions) {
        xml += "<EditionEntry>\n";
        for (int i = 0; i < count; ++i)
            xml += QStringLiteral("<ChapterAtom><ChapterTimeStart>00:%1:00.000000000</ChapterTimeStart>"
                                  "<ChapterDisplay><ChapterString>C%2</ChapterString>"
                                  "<ChapterLanguage>eng</ChapterLanguage></ChapterDisplay></ChapterAtom>\n")
                       .arg(i, 2, 10, QLatin1Char('0'))
                       .arg(i + 1)
                       .toUtf8();
        xml += "</EditionEntry>\n";
    }
    return xml + "</Chapters>\n";
}

QByteArray oggText(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("CHAPTER%1=00:%2:00.000\nCHAPTER%1NAME=N%3\n")
                    .arg(i + 1, 2, 10, QLatin1Char('0'))
                    .arg(i * 5, 2, 10, QLatin1Char('0'))
                    .arg(i + 1)
                    .toUtf8();
    return text;
}

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

struct SplitRunCase
{
    const char *what;
    QStringList args; // after the program path; "@" stands for the folder
    int exitCode;
    QStringList files; // the folder's files afterwards
};

TEST(CommandLineTest, SplitRunsByModesAndOptions)
{
    const QList<SplitRunCase> cases = {
        {"individual over two files", {"-S", "individual", "2,4", "-i", "@/a.xml", "@/b.txt"}, 0,
         {"a.xml", "a_1.xml", "a_2.xml", "a_3.xml", "b.txt", "b_1.txt", "b_2.txt", "b_3.txt"}},
        {"blanks separate points too", {"-S", "individual", "2 4", "@/b.txt"}, 0,
         {"a.xml", "b.txt", "b_1.txt", "b_2.txt", "b_3.txt"}},
        {"X below 2 is refused", {"-S", "x-chapters", "1", "@/a.xml"}, 1, {"a.xml", "b.txt"}},
        {"ranges, the second open", {"-S", "by-parts", "1-3,4-", "@/b.txt"}, 0,
         {"a.xml", "b.txt", "b_1.txt", "b_2.txt"}},
        {"every edition, new name cleaned", {"-S", "x-chapters", "3", "--edition-nr", "0", "--NEW-NAME", "../x:y", "@/a.xml"}, 0,
         {"a.xml", "b.txt", "xy_E1_1.xml", "xy_E1_2.xml", "xy_E2_1.xml", "xy_E2_2.xml"}},
        {"second edition only", {"-S", "x-chapters", "2", "--edition-nr", "2", "@/a.xml"}, 0,
         {"a.xml", "a_1.xml", "a_2.xml", "b.txt"}},
        {"edition beyond the file", {"-S", "x-chapters", "2", "--edition-nr", "3", "@/a.xml"}, 1, {"a.xml", "b.txt"}},
        {"three parameters", {"-S", "x-chapters", "5"}, 1, {"a.xml", "b.txt"}},
        {"X not a number", {"-S", "x-chapters", "five", "@/a.xml"}, 1, {"a.xml", "b.txt"}},
        {"edition number missing", {"-S", "x-chapters", "2", "@/a.xml", "--edition-nr"}, 1, {"a.xml", "b.txt"}},
        {"too few chapters", {"-S", "x-chapters", "5", "@/b.txt"}, 1, {"a.xml", "b.txt"}},
        {"-i without files", {"-S", "x-chapters", "2", "--new-name", "n", "-i"}, 1, {"a.xml", "b.txt"}},
        {"unknown mode splits every 5", {"-S", "halves", "0", "@/a.xml"}, 0, {"a.xml", "a_1.xml", "a_2.xml", "b.txt"}},
    };
    for (const SplitRunCase &c : cases) {
        const QString dir = testsupport::makeTempDir(QStringLiteral("cli"));
        // a.xml: editions of 6 and 4 chapters; b.txt: 4 OGG chapters.
        testsupport::writeFile(dir + "/a.xml", chaptersXml({6, 4}));
        testsupport::writeFile(dir + "/b.txt", oggText(4));
        QStringList params = {"/usr/bin/morvane"};
        for (const QString &a : c.args)
            params << QString(a).replace(QLatin1Char('@'), dir);
        TGUIcli cl(params);
        QString errors;
        QTextStream err(&errors);
        EXPECT_EQ(SplitCommandLine(cl, err), c.exitCode) << c.what << ": " << errors.toStdString();
        EXPECT_EQ(filesIn(dir), c.files) << c.what;
        EXPECT_EQ(errors.isEmpty(), c.exitCode == 0 && QString(c.what) != "unknown mode splits every 5") << c.what;
    }
}

// What the parts do not hold as the source does is said on standard error, the reading's notes as
// the window gives them, and the exit code says the parts are not whole. mkvmerge keeps every
// element of these files (EditionDisplay, ChapterSkipType, EditionFlagOrdered).
TEST(CommandLineTest, SplitSaysWhatThePartsLeaveOutAsTheWindowDoes)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters>\n<EditionEntry>\n";
    const auto atom = [](const char *start, const char *name, const QByteArray &inside = {}) {
        return QByteArray("<ChapterAtom><ChapterTimeStart>") + start + "</ChapterTimeStart>" + inside
               + "<ChapterDisplay><ChapterString>" + name + "</ChapterString></ChapterDisplay></ChapterAtom>\n";
    };
    const QByteArray three = atom("00:00:00", "one") + atom("00:05:00", "two") + atom("00:10:00", "three");
    const struct
    {
        const char *what;
        QByteArray xml;
        int exitCode;
        QStringList says; // the starts of the lines on standard error, after the file's name
    } cases[] = {
        {"nothing left out", head + three + "</EditionEntry>\n</Chapters>\n", 0, {}},
        {"an edition's names and a skip type",
         head + "<EditionDisplay><EditionString>Director</EditionString><EditionLanguageIETF>en</EditionLanguageIETF>"
                "</EditionDisplay>\n"
             + atom("00:00:00", "one") + atom("00:05:00", "two", "<ChapterSkipType>1</ChapterSkipType>")
             + atom("00:10:00", "three") + "</EditionEntry>\n</Chapters>\n",
         SplitPartsNotWhole,
         {"2 elements that mkvmerge takes but the chapters editor cannot keep were left out; the first: "
          "<EditionDisplay> in line 4."}},
        {"an ordered edition", head + "<EditionFlagOrdered>1</EditionFlagOrdered>\n" + three + "</EditionEntry>\n</Chapters>\n",
         SplitPartsNotWhole, {"EditionEntry 1 - EditionFlagOrdered was left out: the parts' editions are not ordered."}},
        {"a chapter before its part's start",
         head + atom("00:00:00", "one") + atom("00:05:00", "two") + atom("00:01:00", "early") + "</EditionEntry>\n</Chapters>\n",
         SplitPartsNotWhole,
         {"ChapterAtom 1.3 - ChapterTimeStart 00:01:00.000 lies before the start of part 2 (00:05:00.000): the part "
          "holds it at 00:00:00.000."}},
    };
    for (const auto &c : cases) {
        const QString dir = testsupport::makeTempDir(QStringLiteral("cli-left-out"));
        const QString file = dir + "/a.xml";
        testsupport::writeFile(file, c.xml);
        TGUIcli cl({"/usr/bin/morvane", "-S", "individual", "2", file});
        QString errors;
        QTextStream err(&errors);
        EXPECT_EQ(SplitCommandLine(cl, err), c.exitCode) << c.what << ": " << errors.toStdString();
        EXPECT_EQ(filesIn(dir), (QStringList{"a.xml", "a_1.xml", "a_2.xml"})) << c.what;
        QStringList lines = errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), c.says.size()) << c.what << ": " << errors.toStdString();
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], file + ": " + c.says[i]) << c.what;
        // The window reads the same file with the same note.
        TMkChapters window;
        QString error;
        LoadChaptersXml(window, error, file, false);
        for (const QString &note : window.LoadNotes)
            EXPECT_TRUE(errors.contains(note)) << c.what << ": " << note.toStdString();
    }
}

// The split says why it splits nothing, in true words: a part size below 2 and a chapter past the
// last are refused as such; a list line it cannot read is named with its line, as the window names
// it; the forms mkvmerge reads are split.
TEST(CommandLineTest, SplitSaysTheTrueReason)
{
    const QByteArray first = "CHAPTER01=00:00:00.000\nCHAPTER01NAME=one\n";
    const struct
    {
        QStringList args;
        QByteArray text;
        int exitCode;
        QString says; // on stderr; for a split, the second part's first time line
    } cases[] = {
        {{"x-chapters", "1"}, oggText(4), 1, "x-chapters needs a whole number of 2 or more, not \"1\""},
        {{"x-chapters", "0"}, oggText(4), 1, "x-chapters needs a whole number of 2 or more, not \"0\""},
        {{"x-chapters", "-1"}, oggText(4), 1, "x-chapters needs a whole number of 2 or more, not \"-1\""},
        {{"individual", "99"}, oggText(4), 1, "not split: chapter 99 lies beyond the last chapter (4)"},
        {{"individual", "2"}, first + "CHAPTER02=00:00:01.000\nCHAPTER02NAME=two\nCHAPTER03NAME=x\n", 1, "not split: Line 5 "},
        {{"individual", "2"}, first + "CHAPTER02NAME=two\nCHAPTER03=00:00:02.000\nCHAPTER03NAME=three\n", 1,
         "not split: Line 3 "},
        {{"individual", "2"}, first + "CHAPTER02=00:00:01\nCHAPTER02NAME=two\n", 1, "no time mkvmerge reads"},
        {{"individual", "2"}, first + "CHAPTER02=999999999999999999:00:00.000\nCHAPTER02NAME=two\n", 1, "out of range"},
        {{"individual", "2"}, "00:00:00.000\t \tone\t00:00:02.000\n00:00:02.000\t\ttwo\t00:00:04.000\n", 1, "not split: Line 2 "},
        {{"individual", "2"}, first + "CHAPTER02 = 0:0:01,500000\nCHAPTER02NAME=two\nCHAPTER03=00:00:03.5000000001\nCHAPTER03NAME=\n",
         0, "CHAPTER02=00:00:02.000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.args.join(' ') + " " + QString::fromUtf8(c.text)).toStdString());
        const QString dir = testsupport::makeTempDir(QStringLiteral("cli-true"));
        ASSERT_TRUE(testsupport::writeFile(dir + "/b.txt", c.text));
        TGUIcli cl(QStringList{"morvane", "-S"} + c.args + QStringList{dir + "/b.txt"});
        QString errors;
        QTextStream err(&errors);
        EXPECT_EQ(SplitCommandLine(cl, err), c.exitCode) << errors.toStdString();
        if (c.exitCode != 0) {
            EXPECT_TRUE(errors.contains(c.says)) << errors.toStdString();
            EXPECT_EQ(filesIn(dir), QStringList{"b.txt"});
            continue;
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        ASSERT_EQ(filesIn(dir), (QStringList{"b.txt", "b_1.txt", "b_2.txt"}));
        const QString second = QString::fromUtf8(testsupport::readFile(dir + "/b_2.txt"));
        EXPECT_TRUE(second.contains("CHAPTER01=00:00:00.000")) << second.toStdString();
        EXPECT_TRUE(second.contains(c.says)) << second.toStdString();
        EXPECT_TRUE(second.contains("NAME=Chapter 03")) << second.toStdString();
    }
}

// Lists of the other kinds, whole or with a line in another form, are no list the split takes (a
// frame list has no frame rate here): each is refused as such, no part written, whatever its lines.
TEST(CommandLineTest, SplitRefusesTheListsItDoesNotTake)
{
    const struct
    {
        const char *name;
        QByteArray text;
    } cases[] = {
        {"premiere.csv", "Marker Name\tDescription\tIn\tOut\tDuration\tMarker Type\n"
                         "one\ta\t00:00:10:00\t00:00:20:00\t\tComment\nfoo\ntwo\tb\t00:01:00:00\t00:01:10:00\t\tComment\n"},
        {"edius.csv", "# EDIUS Marker list\n# Format Version 2\n# Created Date : x\n#\n# No, Position, Duration, Comment\n"
                      "1,\"00:00:10:00\", ,\"one\"\n2,\"00:01:00:00\", ,\"two\"\n3,\"00:02:00:00\", ,\"three\"\n"},
        {"svcd.txt", "one = 00:00:00:00\nfoo\ntwo = 00:00:02:50\nthree = 00:00:04:00\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = testsupport::makeTempDir(QStringLiteral("cli-kinds"));
        const QString file = dir + "/" + c.name;
        ASSERT_TRUE(testsupport::writeFile(file, c.text));
        TGUIcli cl({"morvane", "-S", "x-chapters", "2", file});
        QString errors;
        QTextStream err(&errors);
        EXPECT_EQ(SplitCommandLine(cl, err), 1);
        EXPECT_EQ(errors, file + ": not split: no OGG or multiAVCHD chapter text\n");
        EXPECT_EQ(filesIn(dir), QStringList{QString::fromLatin1(c.name)});
    }
}

// A value mkvmerge refuses in a part is never written: the split names it with its place, as the
// window's save does, writes no part and exits with 1. What mkvmerge takes is read as it reads
// it, and every part written is one mkvmerge takes.
TEST(CommandLineTest, SplitWritesNoPartMkvmergeRefuses)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    const QString dir = testsupport::makeTempDir(QStringLiteral("cli-unwritable"));
    const struct
    {
        const char *element; // in the second of three chapters
        const char *value;
        const char *read; // as mkvextract shows it after mkvmerge read the part; none: refused
    } cases[] = {
        {"ChapterSegmentEditionUID", "0", nullptr},
        {"ChapterSegmentEditionUID", "-1", nullptr},
        {"ChapterSegmentEditionUID", "AP8=", nullptr},
        {"ChapterSegmentEditionUID", "0x10", nullptr},
        {"ChapterSegmentEditionUID", "18446744073709551616", nullptr},
        {"ChapterSegmentEditionUID", "+8", "8"},
        {"ChapterSegmentEditionUID", "08", "8"},
        {"ChapterSegmentEditionUID", " +08 ", "8"},
        {"ChapterSegmentEditionUID", "18446744073709551615", "18446744073709551615"},
        {"ChapterPhysicalEquiv", "-1", nullptr},
        {"ChapterPhysicalEquiv", "1.5", nullptr},
        {"ChapterPhysicalEquiv", "18446744073709551616", nullptr},
        {"ChapterPhysicalEquiv", "0", "0"},
        {"ChapterPhysicalEquiv", " +70 ", "70"},
        // Blanks and tabs around a number, no other space.
        {"ChapterPhysicalEquiv", "\t70\t", "70"},
        {"ChapterPhysicalEquiv", "\n70\n", nullptr},
        {"ChapterPhysicalEquiv", "\u00A070", nullptr},
        {"ChapterPhysicalEquiv", "70\u0085", nullptr},
        {"ChapterProcessCodecID", "1\n", nullptr},
        {"ChapterProcessCodecID", "\u00A01", nullptr},
        {"ChapterProcessTime", "\n2", nullptr},
        {"ChapterProcessTime", "2\u0085", nullptr},
        {"ChapterProcessTime", "\t2 ", "2"},
        {"ChapLanguageIETF", "xx-!!", nullptr},
        {"ChapLanguageIETF", "en-US-x", nullptr},
        {"ChapLanguageIETF", "en-aao", nullptr},
        {"ChapLanguageIETF", "de-1901-1901", nullptr},
        {"ChapLanguageIETF", "es-valencia", "es-valencia"},
        {"ChapLanguageIETF", "qtz", "qtz"},
        {"ChapLanguageIETF", "yue", "yue"}, // no ISO 639-2 code: the legacy code is "und"
        {"ChapLanguageIETF", "ase", "ase"},
        {"ChapterProcessCodecID", "-1", nullptr},
        {"ChapterProcessCodecID", "1", "1"},
        {"ChapterProcessTime", "x", nullptr},
        {"ChapterProcessTime", "2", "2"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.element) + " \"" + c.value + "\"");
        const QString base = QStringLiteral("s%1").arg(++n);
        const QString file = dir + "/" + base + ".xml";
        const QByteArray element = c.element, value = c.value;
        auto tagged = [](const QByteArray &name, const QByteArray &text) { return "<" + name + ">" + text + "</" + name + ">"; };
        QByteArray atom, display, process;
        if (element == "ChapterSegmentEditionUID")
            atom = "<ChapterSegmentUID format=\"hex\">00112233445566778899aabbccddeeff</ChapterSegmentUID>"
                   + tagged(element, value);
        else if (element == "ChapterPhysicalEquiv")
            atom = tagged(element, value);
        else if (element == "ChapLanguageIETF")
            display = tagged(element, value);
        else if (element == "ChapterProcessCodecID")
            process = "<ChapterProcess>" + tagged(element, value) + "</ChapterProcess>";
        else
            process = "<ChapterProcess><ChapterProcessCodecID>0</ChapterProcessCodecID><ChapterProcessCommand>"
                      + tagged(element, value) + "<ChapterProcessData>00</ChapterProcessData></ChapterProcessCommand></ChapterProcess>";
        QByteArray xml = "<?xml version=\"1.0\"?>\n<Chapters><EditionEntry>\n";
        for (int i = 0; i < 3; ++i) {
            xml += QStringLiteral("<ChapterAtom><ChapterTimeStart>00:0%1:00.000000000</ChapterTimeStart>").arg(i).toUtf8();
            xml += "<ChapterDisplay><ChapterString>C</ChapterString>" + QByteArray(i == 1 ? display : QByteArray())
                   + "</ChapterDisplay>";
            if (i == 1)
                xml += atom + process;
            xml += "</ChapterAtom>\n";
        }
        xml += "</EditionEntry></Chapters>\n";
        ASSERT_TRUE(testsupport::writeFile(file, xml));
        // The oracle: mkvmerge takes the source file or refuses it.
        QByteArray out;
        EXPECT_EQ(testsupport::runTool("mkvmerge", {"-o", dir + "/" + base + ".mks", "--chapters", file}, &out),
                  c.read ? 0 : 2)
            << out.toStdString();

        TGUIcli cl({"morvane", "-S", "individual", "2", file});
        QString errors;
        QTextStream err(&errors);
        const int code = SplitCommandLine(cl, err);
        const QStringList parts = QDir(dir).entryList({base + "_*"}, QDir::Files);
        if (!c.read) {
            EXPECT_EQ(code, 1);
            // A number the reader refuses as mkvmerge does, with its line; a language the check
            // before any part is written.
            if (element == "ChapLanguageIETF")
                EXPECT_EQ(errors, file + ": not split: ChapterAtom 1.2 - " + c.element + ": " + c.value + "\n");
            else
                EXPECT_TRUE(errors.startsWith(file + ": not split: <" + c.element + "> in line 4 holds \""
                                              + QString::fromUtf8(c.value) + "\""))
                    << errors.toStdString();
            EXPECT_TRUE(parts.isEmpty()) << parts.join(' ').toStdString();
            continue;
        }
        ASSERT_EQ(code, 0) << errors.toStdString();
        ASSERT_EQ(parts, (QStringList{base + "_1.xml", base + "_2.xml"}));
        for (const QString &part : parts) {
            const QString mks = dir + "/" + part + ".mks";
            ASSERT_EQ(testsupport::runTool("mkvmerge", {"-o", mks, "--chapters", dir + "/" + part}, &out), 0)
                << out.toStdString();
            if (part.endsWith("_2.xml")) {
                ASSERT_EQ(testsupport::runTool("mkvextract", {mks, "chapters", "-"}, &out), 0);
                EXPECT_TRUE(out.contains(tagged(element, c.read))) << out.toStdString();
            }
        }
    }
}

// A file that is not split says why: what the path is, or why its text was not read.
TEST(CommandLineTest, SplitSaysWhyAFileWasNotRead)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("cli-why"));
    const QString fifo = dir + "/pipe.txt";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString loop = dir + "/loop.xml";
    ASSERT_TRUE(QFile::link(loop, loop));
    // One character past what detection searches, in an OGG list.
    QByteArray longList = oggText(4);
    longList += QByteArray(TLoadSystem::MaxDetectChars + 1 - longList.size(), ' ');
    ASSERT_TRUE(testsupport::writeFile(dir + "/long.txt", longList));
    QByteArray tooMany;
    for (int i = 1; i <= MaxChapters + 1; ++i)
        tooMany += "CHAPTER" + QByteArray::number(i) + "=" + QByteArray::number(i / 3600).rightJustified(2, '0') + ":"
            + QByteArray::number(i / 60 % 60).rightJustified(2, '0') + ":"
            + QByteArray::number(i % 60).rightJustified(2, '0') + ".000\nCHAPTER" + QByteArray::number(i) + "NAME=N\n";
    ASSERT_TRUE(testsupport::writeFile(dir + "/too-many.txt", tooMany));
    ASSERT_TRUE(testsupport::writeFile(dir + "/too-many.xml", "<Chapters><EditionEntry>"
                                           + QByteArray("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>")
                                                 .repeated(MaxChapters + 1)
                                           + "</EditionEntry></Chapters>"));
    const struct
    {
        QString file;
        QString says;
    } cases[] = {
        {fifo, "no regular file"},
        {"/dev/zero", "no regular file"},
        {dir, "is a folder"},
        {dir + "/long.txt", "too long"},
        {dir + "/gone.txt", "the file does not exist"},
        // A link to itself is there but names no file: not "does not exist".
        {loop, "Too many levels of symbolic links"},
        // Beyond the chapter limit, by the limit's own words on either route.
        {dir + "/too-many.txt", TooManyChaptersText()},
        {dir + "/too-many.xml", TooManyChaptersText()},
        // Bytes of the name that were no UTF-8 were lost on the way in.
        {dir + "/gone" + QChar(QChar::ReplacementCharacter) + ".xml", "no UTF-8 text; no file can be opened by it"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        TGUIcli cl({"morvane", "-S", "x-chapters", "2", c.file});
        QString errors;
        QTextStream err(&errors);
        EXPECT_EQ(SplitCommandLine(cl, err), 1);
        EXPECT_TRUE(errors.contains(c.file + ": not split: ") && errors.contains(c.says)) << errors.toStdString();
    }
}

// A file too deep to read says so, in the words the loader of the window finds for it.
TEST(CommandLineTest, SplitSaysWhyAnXmlFileIsRefusedAsTheWindowDoes)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("cli-deep"));
    const int levels = 10000;
    struct TCase
    {
        QString name;
        QByteArray content;
        QString says;
    };
    // One blank more than a text may hold between the first two chapters, in place of the line end.
    const auto blanksAfterTheFirstChapter = [](QByteArray xml) {
        const qsizetype at = xml.indexOf("</ChapterAtom>\n") + 14;
        return xml.replace(at, 1, QByteArray(MaxXmlTextLength + 1, ' '));
    };
    QList<TCase> cases = {
        {"deep.xml", "<a>" + QByteArray("<b>").repeated(levels) + QByteArray("</b>").repeated(levels) + "</a>",
         "Elements nested deeper than 1024 levels (line 1)"},
        {"deep-chapters.xml",
         "<Chapters><EditionEntry>" + QByteArray("<ChapterAtom>").repeated(levels)
             + QByteArray("</ChapterAtom>").repeated(levels) + "</EditionEntry></Chapters>",
         "Elements nested deeper than 1024 levels (line 1)"},
        {"crowded.xml",
         [] {
             QByteArray attributes;
             for (int i = 0; i < 200000; ++i)
                 attributes += " a" + QByteArray::number(i) + "=\"\"";
             return "<Chapters>\n<EditionEntry" + attributes + "><ChapterAtom/></EditionEntry></Chapters>";
         }(),
         "The element in line 2 carries more than 256 attributes"},
        // Forms that once took the count around it, with the split stalling for minutes.
        {"crowded-behind-doctype.xml",
         [] {
             QByteArray attributes;
             for (int i = 0; i < 200000; ++i)
                 attributes += " a" + QByteArray::number(i) + "=\"\"";
             return "<!DOCTYPE Chapters [ <?note don't ?> ]>\n<Chapters>\n<EditionEntry" + attributes
                    + "><ChapterAtom/></EditionEntry></Chapters>";
         }(),
         "The element in line 3 carries more than 256 attributes"},
        {"crowded-ebcdic.xml",
         [] {
             QByteArray attributes;
             for (int i = 0; i < 200000; ++i)
                 attributes += " a" + QByteArray::number(i) + "=\"\"";
             QStringEncoder ebcdic("IBM037");
             return "<?xml version=\"1.0\" encoding=\"IBM037\"?>"
                    + QByteArray(ebcdic(QString::fromLatin1("\n<Chapters>\n<EditionEntry" + attributes
                                                            + "><ChapterAtom/></EditionEntry></Chapters>")));
         }(),
         "The file is written in the encoding IBM037, which the program does not read"},
        // 40 million characters from 34 KB: the split stalled for seconds and wrote them.
        {"expanding.xml",
         chaptersXml({4})
             .replace("?>\n", "?>\n<!DOCTYPE Chapters [<!ENTITY a '" + QByteArray(4000, 'a') + "'>]>\n")
             .replace(">C1<", ">\n" + QByteArray("&a;").repeated(10000) + "<"),
         "Up to line 6, entity references and the defaults of attribute lists add more than 1048576 characters"},
        // Defaults given to 100,250 elements' attributes; a chapter name of 16 Mi characters and one.
        {"defaulted.xml",
         [] {
             QByteArray attributes;
             for (int i = 0; i < 250; ++i)
                 attributes += " a" + QByteArray::number(i) + " CDATA 'v'";
             return chaptersXml({401}).replace("?>\n", "?>\n<!DOCTYPE Chapters [<!ATTLIST ChapterString" + attributes + ">]>\n");
         }(),
         "Up to line 405, the defaults of attribute lists give the elements more than 100000 attributes"},
        {"long-name.xml", chaptersXml({4}).replace(">C1<", ">" + QByteArray(MaxXmlTextLength + 1, 'n') + "<"),
         "The text that begins in line 4 is longer than 16777216 characters"},
        // One text as the gate counts it, on every route alike (the split once took these, a
        // document type or an instruction in front refused them).
        {"long-blanks.xml", blanksAfterTheFirstChapter(chaptersXml({4})),
         "The text that begins in line 4 is longer than 16777216 characters as the file writes them"},
        {"long-blanks-behind-an-instruction.xml", blanksAfterTheFirstChapter(chaptersXml({4}).replace("?>\n", "?>\n<?pi x?>\n")),
         "The text that begins in line 5 is longer than 16777216 characters as the file writes them"},
        {"long-references.xml", chaptersXml({4}).replace(">C1<", ">" + QByteArray("&amp;").repeated(MaxXmlTextLength / 4) + "<"),
         "The text that begins in line 4 is longer than 16777216 characters as the file writes them"},
        // A UTF-16 file whose characters are a UTF-16 document: the split wrote its parts.
        {"hidden-utf16.xml", testsupport::HiddenUtf16Document(chaptersXml({4})), testsupport::NulInLineOneSays()},
        {"nul.xml", chaptersXml({4}).replace(">C2<", QByteArray(">C\0 2<", 6)),
         "Line 5 of the file holds the character U+0000, which XML does not allow; the file is not read."},
        // Bytes that are no character of the file's encoding, as iconv and mkvmerge refuse them.
        {"us-ascii.xml", chaptersXml({4}).replace("UTF-8", "US-ASCII").replace(">C3<", ">caf\xC3\xA9<"),
         "Line 6 of the file holds a byte that is no character of the encoding US-ASCII; the file is not read."},
        {"windows-1252.xml", chaptersXml({4}).replace("UTF-8", "windows-1252").replace(">C4<", ">a\x81<"),
         "Line 7 of the file holds a byte that is no character of the encoding windows-1252"},
        {"gb18030.xml", chaptersXml({4}).replace("UTF-8", "GB18030").replace(">C2<", ">A\x81\x30\x81" "B<"),
         "Line 5 of the file holds a byte that is no character of the encoding GB18030"},
        {"big5.xml", chaptersXml({4}).replace("UTF-8", "Big5").replace(">C1<", ">A\xA1 B<"),
         "Line 4 of the file holds a byte that is no character of the encoding Big5"},
        {"shift-jis.xml", chaptersXml({4}).replace("UTF-8", "Shift_JIS").replace(">C3<", ">A\x81 B<"),
         "Line 6 of the file holds a byte that is no character of the encoding Shift_JIS"},
        {"euc-jp.xml", chaptersXml({4}).replace("UTF-8", "EUC-JP").replace(">C2<", ">A\xA1 B<"),
         "Line 5 of the file holds a byte that is no character of the encoding EUC-JP"},
        {"shift-jis-cut-off.xml", chaptersXml({4}).replace("UTF-8", "Shift_JIS") + "\x81",
         "Line 10 of the file holds a byte that is no character of the encoding Shift_JIS"},
        // The most common bad byte: Latin-1 in UTF-8, refused as the others, not as the
        // readers' "incorrectly encoded content" of line 1.
        {"latin-1-in-utf-8.xml", chaptersXml({4}).replace(">C2<", ">Caf\xE9<"),
         "Line 5 of the file holds a byte that is no character of the encoding UTF-8; the file is not read."},
    };
    // Two encodings named: the split read the EBCDIC of the second for seconds and wrote its parts.
    QByteArray attributes;
    for (int i = 0; i < 50000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"\"";
    QByteArray body = chaptersXml({12}).replace("<EditionEntry>", "<EditionEntry" + attributes + ">");
    body = body.mid(body.indexOf('\n')); // behind the form's declaration
    int form = 0;
    for (const testsupport::TTwoEncodingsForm &f : testsupport::TwoEncodingsForms(body))
        cases.append({QStringLiteral("two-encodings-%1.xml").arg(++form), f.bytes, testsupport::DeclarationRefusedSays(f.line)});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString file = dir + "/" + c.name;
        ASSERT_TRUE(testsupport::writeFile(file, c.content));
        // As the window's loader asks: the chapters of a chapters file read with the kind.
        TLoadSystem loader;
        QDomDocument document;
        QString window;
        TMkChapters read;
        QString failure;
        EXPECT_EQ(loader.PeekXmlFormat(file, document, &window, &read, &failure), cfUnknown);
        EXPECT_TRUE(window.contains(c.says)) << window.toStdString();
        TGUIcli cl({"morvane", "-S", "x-chapters", "2", file});
        QString errors;
        QTextStream err(&errors);
        EXPECT_EQ(SplitCommandLine(cl, err), 1);
        EXPECT_EQ(errors, file + ": not split: " + window + "\n");
    }
}

// Elements mkvmerge refuses where they stand: the split refuses the file with the words the
// window's loader finds for it and writes nothing; a root of another name (a prefix makes one)
// is no chapters file, said as the window says it. A Chapters root without an edition gives no
// chapters (mkvmerge reads none of it), and both say so.
TEST(CommandLineTest, SplitRefusesElementsMkvmergeRefusesAsTheWindowDoes)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("cli-elements"));
    QByteArray prefixed = chaptersXml({4});
    for (const char *name : {"Chapters", "EditionEntry", "ChapterAtom", "ChapterTimeStart", "ChapterDisplay",
                             "ChapterString", "ChapterLanguage"})
        prefixed.replace("<" + QByteArray(name), "<x:" + QByteArray(name)).replace("</" + QByteArray(name), "</x:" + QByteArray(name));
    prefixed.replace("<x:Chapters>", "<x:Chapters xmlns:x=\"urn:x\">");
    const struct
    {
        const char *name;
        QByteArray content;
        QString says; // empty: another kind of file
    } cases[] = {
        {"unknown.xml", chaptersXml({4}).replace("<Chapters>\n", "<Chapters>\n<Foo/>\n"),
         "<Foo> in line 3 is no valid child element of <Chapters>; mkvmerge refuses such a file."},
        {"twice.xml", chaptersXml({4}).replace("<ChapterAtom>", "<ChapterAtom><ChapterTimeEnd>00:00:01.000</ChapterTimeEnd>"
                                                                "<ChapterTimeEnd>00:00:02.000</ChapterTimeEnd>"),
         "<ChapterTimeEnd> in line 4 is a second <ChapterTimeEnd> beneath <ChapterAtom>, where mkvmerge allows only "
         "one; mkvmerge refuses such a file."},
        {"wrapped.xml", chaptersXml({4}).replace("EditionEntry>", "Foo>"),
         "<Foo> in line 3 is no valid child element of <Chapters>; mkvmerge refuses such a file."},
        {"no-edition.xml", "<?xml version=\"1.0\"?>\n<Chapters>\n" + QByteArray("<EBMLVoid/>\n").repeated(3) + "</Chapters>\n",
         "<Chapters> in line 2 holds no <EditionEntry>; the file holds no chapters."},
        // The same behind an instruction, which the quick reader leaves to the stream reader.
        {"no-edition-behind-an-instruction.xml", "<?xml version=\"1.0\"?>\n<?pi?>\n<Chapters>\n<EBMLVoid/>\n</Chapters>\n",
         "<Chapters> in line 3 holds no <EditionEntry>; the file holds no chapters."},
        {"prefixed.xml", prefixed, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir + "/" + c.name;
        ASSERT_TRUE(testsupport::writeFile(file, c.content));
        TLoadSystem loader;
        QDomDocument document;
        QString window, failure;
        TMkChapters read;
        const TChapterFormat format = loader.PeekXmlFormat(file, document, &window, &read, &failure);
        if (c.says.isEmpty()) {
            EXPECT_NE(format, cfMatroskaChapters_xml);
        } else {
            EXPECT_EQ(format, cfMatroskaChapters_xml);
            EXPECT_EQ(failure, c.says);
        }
        TGUIcli cl({"morvane", "-S", "x-chapters", "2", file});
        QString errors;
        QTextStream err(&errors);
        EXPECT_EQ(SplitCommandLine(cl, err), 1);
        EXPECT_EQ(errors, file + ": not split: " + (c.says.isEmpty() ? LangDialogText(45) : c.says) + "\n");
        EXPECT_EQ(QDir(dir).entryList(QDir::Files).filter(QStringLiteral("_")), QStringList());
    }
}

// Chapter names written through entities are split with their text.
TEST(CommandLineTest, SplitReadsNamesFromEntities)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("cli-entities"));
    const QString file = dir + QStringLiteral("/named.xml");
    QByteArray xml = chaptersXml({4});
    xml.replace("?>\n", "?>\n<!DOCTYPE Chapters [<!ENTITY part 'Part'>]>\n").replace(">C", ">&part; &#67;");
    ASSERT_TRUE(testsupport::writeFile(file, xml));
    TGUIcli cl({"morvane", "-S", "individual", "2", file});
    QString errors;
    QTextStream err(&errors);
    ASSERT_EQ(SplitCommandLine(cl, err), 0) << errors.toStdString();
    TMkChapters part;
    QString error;
    LoadChaptersXml(part, error, dir + QStringLiteral("/named_2.xml"), false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const TOwningList<TChapterAtom> &atoms = part.GetEdition(0)->Atoms;
    ASSERT_FALSE(atoms.IsEmpty());
    EXPECT_EQ(atoms.At(atoms.Count() - 1)->GetDisplay(0)->ChapterString, QStringLiteral("Part C4"));
}

// The nesting limit holds on this route as on the others: a chapter nested as deep as the limit
// is split off whole, one level more is refused with the limit's message.
TEST(CommandLineTest, SplitTakesChaptersNestedToTheLimit)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("cli-nesting"));
    for (const int levels : {MaxChapterNesting, MaxChapterNesting + 1}) {
        SCOPED_TRACE(levels);
        // Three chapters, the first nested so deep, in the lines from 3 on.
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters><EditionEntry>\n";
        for (int i = 0; i < levels; ++i)
            xml += "<ChapterAtom><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>\n";
        xml += QByteArray("</ChapterAtom>").repeated(levels) + "\n";
        for (const char *start : {"00:01:00.000000000", "00:02:00.000000000"})
            xml += QByteArray("<ChapterAtom><ChapterTimeStart>") + start + "</ChapterTimeStart></ChapterAtom>\n";
        xml += "</EditionEntry></Chapters>\n";
        const QString file = dir + QStringLiteral("/n%1.xml").arg(levels);
        ASSERT_TRUE(testsupport::writeFile(file, xml));
        TGUIcli cl({"morvane", "-S", "individual", "2", file});
        QString errors;
        QTextStream err(&errors);
        const int code = SplitCommandLine(cl, err);
        if (levels > MaxChapterNesting) {
            EXPECT_EQ(code, 1);
            EXPECT_EQ(errors, file + ": not split: " + NestedTooDeepText(true) + QStringLiteral(" (line %1)\n").arg(2 + levels));
            continue;
        }
        ASSERT_EQ(code, 0) << errors.toStdString();
        TMkChapters part;
        QString error;
        LoadChaptersXml(part, error, dir + QStringLiteral("/n%1_1.xml").arg(levels), false);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        int depth = 0;
        for (const TOwningList<TChapterAtom> *atoms = &part.GetEdition(0)->Atoms; !atoms->IsEmpty();
             atoms = &atoms->At(0)->Atoms)
            ++depth;
        EXPECT_EQ(depth, levels);
    }
}

TEST(CommandLineTest, SplitTextKeepsNamesAndShiftsTimes)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("cli-text"));
    testsupport::writeFile(dir + "/b.TXT", oggText(5));
    TGUIcli cl({"morvane", "-S", "individual", "3", dir + "/b.TXT"});
    QString errors;
    QTextStream err(&errors);
    ASSERT_EQ(SplitCommandLine(cl, err), 0) << errors.toStdString();
    EXPECT_EQ(testsupport::readFile(dir + "/b_2.txt"),
              "CHAPTER01=00:00:00.000\nCHAPTER01NAME=N3\nCHAPTER02=00:05:00.000\nCHAPTER02NAME=N4\n"
              "CHAPTER03=00:10:00.000\nCHAPTER03NAME=N5\n");
}

// The program itself, without any display: parts that mkvmerge takes, with the expected times.
TEST(CommandLineTest, ProgramSplitsWithoutDisplayIntoPartsMkvmergeAccepts)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    const QString exe = QCoreApplication::applicationDirPath() + "/../src/morvane";
    if (!QFile::exists(exe))
        GTEST_SKIP() << "program not built";
    const QString dir = testsupport::makeTempDir(QStringLiteral("cli-peer"));
    const struct
    {
        QStringList args;
        QString part;
        QByteArray simple; // mkvextract --simple of the part
    } runs[] = {
        {{"-S", "x-chapters", "4", "--edition-nr", "1", "-i", dir + "/x.xml"}, "x_2.xml",
         "CHAPTER01=00:00:00.000\nCHAPTER01NAME=C5\nCHAPTER02=00:01:00.000\nCHAPTER02NAME=C6\n"
         "CHAPTER03=00:02:00.000\nCHAPTER03NAME=C7\nCHAPTER04=00:03:00.000\nCHAPTER04NAME=C8\n"},
        {{"-S", "individual", "3,5", "--edition-nr", "2", "-i", dir + "/i.xml"}, "i_3.xml",
         "CHAPTER01=00:00:00.000\nCHAPTER01NAME=C5\nCHAPTER02=00:01:00.000\nCHAPTER02NAME=C6\n"
         "CHAPTER03=00:02:00.000\nCHAPTER03NAME=C7\n"},
        {{"-S", "by-parts", "2-3,7-", "--edition-nr", "0", "-i", dir + "/p.xml"}, "p_E1_2.xml",
         "CHAPTER01=00:00:00.000\nCHAPTER01NAME=C7\nCHAPTER02=00:01:00.000\nCHAPTER02NAME=C8\n"},
    };
    for (const char *name : {"x", "i", "p"})
        testsupport::writeFile(dir + "/" + QString::fromLatin1(name) + ".xml", chaptersXml({8, 7}));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    for (const auto &run : runs) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(exe, run.args);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QString mks = dir + "/" + run.part + ".mks";
        QByteArray out;
        ASSERT_EQ(testsupport::runTool("mkvmerge", {"-o", mks, "--chapters", dir + "/" + run.part}, &out), 0)
            << out.toStdString();
        const QString simple = dir + "/" + run.part + ".txt";
        ASSERT_EQ(testsupport::runTool("mkvextract", {mks, "chapters", "--simple", simple}, &out), 0);
        EXPECT_EQ(testsupport::readFile(simple), run.simple) << run.part.toStdString();
    }
    EXPECT_TRUE(QFile::exists(dir + "/p_E2_2.xml"));
}

// The program as a user starts it with a name of bytes that are no UTF-8 (made in another
// locale): the reason the window gives, not "the file does not exist".
TEST(CommandLineTest, ProgramSaysWhyANameOfNoUtf8OpensNothing)
{
    const QString exe = QCoreApplication::applicationDirPath() + "/../src/morvane";
    if (!QFile::exists(exe))
        GTEST_SKIP() << "program not built";
    const QString dir = testsupport::makeTempDir(QStringLiteral("cli-latin1"));
    // The name in Latin-1: "Kapitel-\xE9.xml"; the file is there and readable.
    const QByteArray name = QFile::encodeName(dir) + "/Kapitel-\xE9.xml";
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const QByteArray xml = chaptersXml({4});
    ASSERT_EQ(::write(fd, xml.constData(), size_t(xml.size())), ssize_t(xml.size()));
    ::close(fd);
    const QByteArray errFile = QFile::encodeName(dir) + "/stderr.txt";
    const QByteArray program = QFile::encodeName(exe);
    const char *argv[] = {program.constData(), "-S", "x-chapters", "2", name.constData(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QByteArrayList env;
    for (const QString &e : QProcessEnvironment::systemEnvironment().toStringList())
        if (!e.startsWith("DISPLAY=") && !e.startsWith("WAYLAND_DISPLAY="))
            env << e.toLocal8Bit();
    env << "QT_QPA_PLATFORM=xcb";
    std::vector<char *> envp;
    for (QByteArray &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char *const *>(argv), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const QString errors = QString::fromUtf8(testsupport::readFile(QString::fromLocal8Bit(errFile)));
    EXPECT_TRUE(errors.contains(": not split: The name holds bytes that are no UTF-8 text; no file can be opened by it."))
        << errors.toStdString();
    // Nothing written beside it (counted by bytes: the platform leaves out names it cannot decode).
    int files = 0;
    if (DIR *d = ::opendir(QFile::encodeName(dir).constData())) {
        while (const dirent *e = ::readdir(d))
            files += e->d_name[0] != '.';
        ::closedir(d);
    }
    EXPECT_EQ(files, 2);
}

// A part whose name another program takes while the split writes it stays that program's file:
// the split names it and ends with 1; the other parts are written.
TEST(CommandLineTest, SplitKeepsAPartNameAnotherProgramTakesMeanwhile)
{
    for (const char *kind : {"xml", "txt"}) {
        SCOPED_TRACE(kind);
        const QString dir = testsupport::makeTempDir(QStringLiteral("cli-taken"));
        const QString ext = QLatin1Char('.') + QLatin1String(kind);
        const QString source = dir + "/a" + ext;
        testsupport::writeFile(source, ext == ".xml" ? chaptersXml({6}) : oggText(6));
        const QString part2 = dir + "/a_2" + ext;
        SetBeforeCommitHook([&](const QString &file) {
            if (file != part2)
                return;
            const int fd = ::open(QFile::encodeName(part2).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, "other", 5), 5);
            ::close(fd);
        });
        TGUIcli cl({"morvane", "-S", "x-chapters", "2", source});
        QString errors;
        QTextStream err(&errors);
        const int code = SplitCommandLine(cl, err);
        SetBeforeCommitHook({});
        EXPECT_EQ(code, 1);
        EXPECT_EQ(errors, part2 + ": not written: \"" + part2 + "\" was made by another program meanwhile; it was not "
                                                                  "replaced.\n");
        EXPECT_EQ(testsupport::readFile(part2), "other");
        EXPECT_EQ(filesIn(dir), (QStringList{"a" + ext, "a_1" + ext, "a_2" + ext, "a_3" + ext}));
    }
}

// The program itself splitting a file while another program makes part 2 (O_EXCL) after part 1
// was written: the other program's file stays, the split says so and ends with 1.
TEST(CommandLineTest, ProgramSplitKeepsAPartAnotherProgramMakesMeanwhile)
{
    const QString exe = QCoreApplication::applicationDirPath() + "/../src/morvane";
    if (!QFile::exists(exe))
        GTEST_SKIP() << "program not built";
    const QString dir = testsupport::makeTempDir(QStringLiteral("cli-race"));
    // 50,000 chapters, one a second: 5 parts of 10,000, each written for a while.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters>\n<EditionEntry>\n";
    for (int i = 0; i < 50000; ++i)
        xml += QStringLiteral("<ChapterAtom><ChapterUID>%1</ChapterUID><ChapterTimeStart>%2:%3:%4.000000000</ChapterTimeStart>"
                              "<ChapterDisplay><ChapterString>C%1</ChapterString><ChapterLanguage>eng</ChapterLanguage>"
                              "</ChapterDisplay></ChapterAtom>\n")
                   .arg(i + 1)
                   .arg(i / 3600, 2, 10, QLatin1Char('0'))
                   .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .toUtf8();
    xml += "</EditionEntry>\n</Chapters>\n";
    ASSERT_TRUE(testsupport::writeFile(dir + "/x.xml", xml));
    const QString part2 = dir + "/x_2.xml";

    // The program stops itself once part 1 is written; the other program makes part 2 then.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("MORVANE_STOP_AT", "split-part-written");
    p.setProcessEnvironment(env);
    p.start(exe, {"-S", "x-chapters", "10000", dir + "/x.xml"});
    ASSERT_TRUE(p.waitForStarted());
    const auto state = [&p] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(p.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return '?';
        const QByteArray text = stat.readAll();
        const qsizetype at = text.lastIndexOf(')');
        return at >= 0 && at + 2 < text.size() ? text.at(at + 2) : '?';
    };
    QDeadlineTimer stopped(120000);
    while (state() != 'T' && p.state() == QProcess::Running && !stopped.hasExpired())
        p.waitForFinished(20);
    ASSERT_EQ(state(), 'T') << "the program did not stop after part 1";
    ASSERT_TRUE(QFile::exists(dir + "/x_1.xml"));
    ASSERT_FALSE(QFile::exists(part2));
    const int fd = ::open(QFile::encodeName(part2).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const bool made = fd >= 0 && ::write(fd, "other", 5) == 5;
    if (fd >= 0)
        ::close(fd);
    ASSERT_EQ(::kill(pid_t(p.processId()), SIGCONT), 0);
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    ASSERT_TRUE(made);
    EXPECT_EQ(testsupport::readFile(part2), "other");
    EXPECT_EQ(p.exitCode(), 1);
    // Found before part 2 was written, or at its commit.
    const QStringList said = {
        part2 + ": not written: The file exists and was not replaced.\n",
        part2 + ": not written: \"" + part2 + "\" was made by another program meanwhile; it was not replaced.\n"};
    EXPECT_TRUE(said.contains(errors)) << errors.toStdString();
    EXPECT_EQ(filesIn(dir), (QStringList{"x.xml", "x_1.xml", "x_2.xml", "x_3.xml", "x_4.xml", "x_5.xml"}));
}

struct OpenCase
{
    const char *what;
    TMorvanes active;
    QStringList params;
    QStringList calls;
};

TEST(CommandLineTest, OpeningFilesPicksTheEditor)
{
    // After the files the tree of the opened one takes the focus (the keys work at once).
    const QList<OpenCase> cases = {
        {"files alone, last editor the database", mvDatabase, {"m", "a", "b"},
         {"show mvMatroska", "load a, b", "focus"}},
        {"files alone, tags editor active", mvMTTags, {"m", "a"}, {"load a", "focus"}},
        {"-l with an editor", mvMatroska, {"m", "-l", "mvOGG", "a", "b"}, {"show mvOGG", "load a, b", "focus"}},
        {"-l with an editor and no file", mvMatroska, {"m", "-l", "mvOGG"}, {"show mvOGG"}},
        {"-l with no editor id", mvMatroska, {"m", "-l", "mvSettings", "f"}, {}},
        {"-l alone", mvMatroska, {"m", "-l"}, {}},
        {"lower-case -s is a file", mvOGG, {"m", "-s", "f.xml"}, {"load -s, f.xml", "focus"}},
        {"no parameters", mvNone, {"m"}, {}},
    };
    for (const OpenCase &c : cases) {
        QStringList calls;
        TCommandLineTargets &t = CommandLineTargets();
        t.ShowEditorByName = [&](const QString &id) { calls << "show " + id; };
        // All paths in one load: one box for the files that could not be read.
        t.LoadCommandLinePaths = [&](const QStringList &paths) { calls << "load " + paths.join(QStringLiteral(", ")); };
        t.FocusOpenedTree = [&] { calls << "focus"; };
        ActiveEditor = c.active;
        OpenCommandLineFiles(TGUIcli(c.params));
        EXPECT_EQ(calls, c.calls) << c.what;
    }
    ActiveEditor = mvNone;
    ResetCommandLineTargets();
}

TEST(CommandLineTest, HandedOverTextBecomesParameters)
{
    std::unique_ptr<TGUIcli> cl = TGUIcli::FromText("/bin/morvane\n-l\nmvOGG\n/a b.txt\n");
    EXPECT_EQ(cl->Params, (QStringList{"/bin/morvane", "-l", "mvOGG", "/a b.txt"}));
    EXPECT_EQ(cl->Count, 3);
    EXPECT_EQ(TGUIcli::FromText("/bin/morvane\n")->Count, 0);
    EXPECT_TRUE(IsEditorId("mvAVCHD"));
    EXPECT_FALSE(IsEditorId("mvavchd"));
    EXPECT_FALSE(IsEditorId("mvSettings"));
}

} // namespace
