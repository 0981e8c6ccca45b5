// What the writers of the program's files report when the disk does not take the file.
#include "base/TextFiles.h"
#include "common/TestSupport.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTags.h"
#include "model/MatroskaTagsXml.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

struct Writer {
    const char *name;
    std::function<QString(const QString &file, int size)> save;
};

// Every writer of the model's files, each saving a text of about `size` characters.
const std::vector<Writer> &Writers()
{
    static const std::vector<Writer> writers = {
        {"text", [](const QString &file, int size) {
             QString error;
             SaveTextFile(file, QString(size, QLatin1Char('n')), error);
             return error;
         }},
        {"tags xml", [](const QString &file, int size) {
             TMkTags tags;
             TTagClass *tag = tags.AppendTags()->AppendTag();
             TSimpleTagClass *simple = tag->AppendSimpleTag();
             simple->Name = QStringLiteral("TITLE");
             simple->Value = QString(size, QLatin1Char('n'));
             QString error;
             SaveTagsXml(&tags, error, file);
             return error;
         }},
        {"chapters xml", [](const QString &file, int size) {
             TMkChapters chapters;
             QString error;
             EXPECT_TRUE(LoadChaptersXmlText(chapters, QStringLiteral("<Chapters><EditionEntry><ChapterAtom>"
                                                                       "<ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>"
                                                                       "<ChapterDisplay><ChapterString>%1</ChapterString>"
                                                                       "</ChapterDisplay></ChapterAtom></EditionEntry></Chapters>")
                                                            .arg(QString(size, QLatin1Char('n'))),
                                             error));
             SaveChaptersXml(chapters, error, file, false);
             return error;
         }},
    };
    return writers;
}

// A full disk, stood in for by a limit on the size of files this process may write: every
// writer reports the system's message and the file, and the previous file stays. Small texts
// used to be reported as saved (and the file cut to nothing), large ones as "Unknown error".
TEST(WriteErrors, FullDiskGivesTheSystemsMessage)
{
    const auto &writers = Writers();
    const QString dir = testsupport::makeTempDir(QStringLiteral("fulldisk"));
    std::signal(SIGXFSZ, SIG_IGN);
    for (const Writer &w : writers) {
        // Nothing fits at all, and a part of a large text fits.
        for (const auto &[limit, size] : {std::pair<rlim_t, int>{0, 100}, std::pair<rlim_t, int>{4096, 100000}}) {
            SCOPED_TRACE(w.name);
            SCOPED_TRACE(size);
            const QString file = dir + QStringLiteral("/keep.txt");
            ASSERT_TRUE(testsupport::writeFile(file, "previous content"));
            rlimit old{};
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
            rlimit small = old;
            small.rlim_cur = limit;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
            const QString error = w.save(file, size);
            setrlimit(RLIMIT_FSIZE, &old);
            EXPECT_TRUE(error.contains(file) && error.contains(qt_error_string(EFBIG))) << error.toStdString();
            EXPECT_EQ(testsupport::readFile(file), QByteArray("previous content"));
            EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("keep.txt")});
        }
    }
}

// A save whose last step fails (the new file cannot take the old one's place: here the folder
// turned read-only after the write) is a failed save: the message names the file and the
// system's reason, and the old file stays. A commit that failed used to count as done.
TEST(WriteErrors, AFailedCommitIsAFailedSave)
{
    for (const Writer &w : Writers()) {
        SCOPED_TRACE(w.name);
        const QString dir = testsupport::makeTempDir(QStringLiteral("commitfault"));
        const QString file = dir + QStringLiteral("/keep.txt");
        ASSERT_TRUE(testsupport::writeFile(file, "previous content"));
        QString error;
        {
            testsupport::TCommitFault fault;
            error = w.save(file, 100);
            if (!fault.Mounted())
                GTEST_SKIP() << fault.Why().toStdString();
        }
        EXPECT_TRUE(error.contains(file) && error.contains(qt_error_string(EROFS))) << error.toStdString();
        EXPECT_EQ(testsupport::readFile(file), QByteArray("previous content"));
        EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("keep.txt")});
    }
}

} // namespace
