// Every route takes up to the one chapter limit and refuses a file beyond it with the limit's
// message, never reading on until memory runs out nor cutting the list without a word.
#include "MatroskaTestEbml.h"
#include "common/TestSupport.h"
#include "model/ChapterLimits.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "sources/LoadSystem.h"
#include "sources/MatroskaReader.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Route {
    const char *name;
    const char *fileName;
    std::function<QByteArray(int chapters)> content;
    // The chapters read and the error text.
    std::function<int(const QString &path, QString &error)> read;
};

QByteArray Repeat(const QByteArray &head, int count, const std::function<QByteArray(int)> &entry, const QByteArray &tail = {})
{
    QByteArray out = head;
    for (int i = 0; i < count; ++i)
        out += entry(i);
    return out + tail;
}

QByteArray Clock(int s)
{
    return QStringLiteral("%1:%2:%3").arg(s / 3600, 2, 10, QLatin1Char('0')).arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0')).toLatin1();
}

// The loader's route of a file: detection and reader, frame lists at 25 fps.
int ReadChapterFile(const QString &path, QString &error)
{
    TLoadSystem ls;
    ls.AVCKeyFrameOption = mvoALL;
    TSimpleChaps list;
    TLoadError answer = ls.ReadChapterFile(path, list);
    if (answer == leOK && TLoadSystem::IsFrameFormat(list.Format)) {
        list.Fps = 25;
        answer = ls.LoadFrameFormat(list);
    }
    error = list.ErrorText;
    return answer == leOK ? list.Count() : -1;
}

int CountAtoms(const TOwningList<TChapterAtom> &atoms)
{
    int n = 0;
    for (const TChapterAtom *a : atoms)
        n += 1 + CountAtoms(a->Atoms);
    return n;
}

const Route Routes[] = {
    {"OGG", "c.txt",
     [](int n) {
         return Repeat({}, n, [](int i) {
             return "CHAPTER" + QByteArray::number(i + 1) + "=" + Clock(i) + ".000\nCHAPTER" + QByteArray::number(i + 1)
                 + "NAME=x\n";
         });
     },
     ReadChapterFile},
    {"DGIndexNV", "c.dgi",
     [](int n) {
         return Repeat("DGMPGIndexFileNV16 DGIndexNV 2053 X64\nFPS 25 / 1\n", n,
                       [](int i) { return QByteArray::number(i * 12) + ":FRM I\n"; });
     },
     ReadChapterFile},
    {"frame list", "c.qpf", [](int n) { return Repeat({}, n, [](int i) { return QByteArray::number(i * 25) + " K\n"; }); },
     ReadChapterFile},
    {"cue sheet", "c.cue",
     [](int n) {
         // A track and its index point are two entries.
         return Repeat("FILE \"a.wav\" WAVE\n", (n + 1) / 2, [](int i) {
             return "  TRACK " + QByteArray::number(i % 90 + 10) + " AUDIO\n    INDEX 01 "
                 + QStringLiteral("%1:%2:00").arg(i / 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')).toLatin1()
                 + "\n";
         });
     },
     ReadChapterFile},
    {"chapters XML", "c.xml",
     [](int n) {
         // Nested chapters count like the others.
         return Repeat("<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart>", n - 1, [](int) { return QByteArray("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>"); },
                       "</ChapterAtom></EditionEntry></Chapters>");
     },
     [](const QString &path, QString &error) {
         TMkChapters tree;
         LoadChaptersXml(tree, error, path, false);
         return error.isEmpty() ? CountAtoms(tree.GetEdition(0)->Atoms) : -1;
     }},
    {"Matroska file", "c.mkv",
     [](int n) {
         // Nested chapters count like the others here too.
         const QByteArray nested = ebml::El("ChapterAtom", {}).repeated(n - 1);
         return ebml::File({ebml::El("Chapters", ebml::El("EditionEntry", ebml::El("ChapterAtom", nested)))});
     },
     [](const QString &path, QString &error) {
         TMatroska_Parser p(path, TMkParserTasks{mptChaps});
         TMkChapters tree;
         if (!p.GetChapters(tree, false)) {
             error = p.ErrorText;
             return -1;
         }
         return CountAtoms(tree.GetEdition(0)->Atoms);
     }},
};

} // namespace

TEST(ChapterLimit, EveryRouteTakesTheLimitAndRefusesMore)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("chapterlimit"));
    for (const Route &r : Routes) {
        SCOPED_TRACE(r.name);
        for (const int count : {MaxChapters, MaxChapters + 1}) {
            SCOPED_TRACE(count);
            const QString path = dir + QLatin1Char('/') + QString::number(count) + QLatin1String(r.fileName);
            ASSERT_TRUE(testsupport::writeFile(path, r.content(count)));
            QString error;
            const int read = r.read(path, error);
            if (count <= MaxChapters) {
                EXPECT_EQ(read, count) << error.toStdString();
            } else {
                EXPECT_EQ(read, -1);
                EXPECT_EQ(error, TooManyChaptersText());
            }
        }
    }
}

// Appending a file beyond the limit to a tab adds nothing: the chapters XML routes (the
// document reader and the quick one the loader runs first) leave the tree as it was. They
// used to add the first 200,000 of its chapters while the message said it was not loaded.
TEST(ChapterLimit, AFileBeyondTheLimitIsNotAppended)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("chapterlimit-append"));
    const QString path = dir + QStringLiteral("/many.xml");
    ASSERT_TRUE(testsupport::writeFile(path, Routes[4].content(MaxChapters + 1)));
    const QByteArray bytes = testsupport::readFile(path);
    struct Way {
        const char *name;
        std::function<QString(TMkChapters &tree)> append;
    } const ways[] = {
        {"file", [&](TMkChapters &tree) {
             QString error;
             LoadChaptersXml(tree, error, path, true);
             return error;
         }},
        {"text", [&](TMkChapters &tree) {
             QString error;
             LoadChaptersXmlText(tree, QString::fromUtf8(bytes), error, true);
             return error;
         }},
        {"read first", [&](TMkChapters &tree) {
             TMkChapters read;
             QString failure, error;
             EXPECT_TRUE(ReadPlainChaptersXml(bytes, read, failure));
             LoadReadChaptersXml(tree, error, read, failure, true);
             return error;
         }},
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.name);
        TMkChapters tree;
        tree.AddEdition(0, 0, false, false, false)->AppendAtom();
        EXPECT_EQ(w.append(tree), TooManyChaptersText());
        ASSERT_EQ(tree.Count(), 1);
        EXPECT_EQ(CountAtoms(tree.GetEdition(0)->Atoms), 1);
    }
}
