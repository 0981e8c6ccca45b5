// Every reader of outside files on what is no regular file: a FIFO (which blocks a plain open
// until a writer comes), links to devices (one of them endless) and files beyond the size limit.
#include "common/TestSupport.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTags.h"
#include "model/MatroskaTagsXml.h"
#include "sources/MatroskaReader.h"
#include "base/TextFiles.h"
#include "base/XmlGuard.h"
#include "sources/IfoParser.h"
#include "sources/MplsChapterNames.h"
#include "sources/MplsParser.h"
#include "sources/LoadSystem.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <malloc.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

struct Reader {
    const char *name;
    std::function<QString(const QString &path)> errorOf;
    qint64 maxBytes = MaxTextFileBytes; // the largest file it reads
};

const Reader Readers[] = {
    {"text", [](const QString &path) {
         QString text, error;
         LoadTextFile(text, path, error);
         return error;
     }},
    {"chapters xml", [](const QString &path) {
         TMkChapters chapters;
         QString error;
         LoadChaptersXml(chapters, error, path, false);
         return error;
     }, MaxXmlFileBytes},
    {"chapter names", [](const QString &path) {
         QString error;
         QStringList names;
         LoadChapterNamesXml(error, path, names);
         return error;
     }, MaxXmlFileBytes},
    {"tags xml", [](const QString &path) {
         TMkTags tags;
         QString error;
         LoadTagsXml(&tags, error, path, false);
         return error;
     }, MaxXmlFileBytes},
    {"playlist", [](const QString &path) {
         TmplsParser p(path);
         p.ParseChapters();
         return p.ErrorText;
     }},
    {"ifo", [](const QString &path) {
         TIFOvtsParser p(path);
         p.Parse(ptChaptersOnly);
         return p.ErrorText;
     }},
    {"name list", [](const QString &path) {
         QStringList names;
         Ttnmt_Parser::ReadNames(path, names);
         return names.value(0);
     }},
    {"matroska", [](const QString &path) {
         TMatroska_Parser p(path, {mptChaps, mptTags});
         return p.ErrorText;
     }},
    {"format peek", [](const QString &path) {
         TLoadSystem ls;
         QDomDocument document;
         QString error;
         EXPECT_EQ(ls.PeekXmlFormat(path, document, &error), cfUnknown);
         return error;
     }, MaxXmlFileBytes},
    {"ChapterGrabber", [](const QString &path) {
         TLoadSystem ls;
         TSimpleChaps list;
         list.FileName = path;
         EXPECT_EQ(ls.ReadChapterGrabber(list, false, false), leLoading);
         return list.ErrorText;
     }, MaxXmlFileBytes},
    {"XSPF", [](const QString &path) {
         TLoadSystem ls;
         TSimpleChaps list;
         list.FileName = path;
         EXPECT_EQ(ls.ReadVlcXspf(list, false), leLoading);
         return list.ErrorText;
     }, MaxXmlFileBytes},
};

// Should a reader still block in open on the FIFO, a writer that comes and goes lets it go on
// (to fail the test rather than hang it).
class FifoRelease
{
public:
    explicit FifoRelease(const QString &fifo)
        : m_path(QFile::encodeName(fifo)), m_thread([this] { Run(); })
    {
    }
    ~FifoRelease()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    void Run()
    {
        using namespace std::chrono;
        const auto start = steady_clock::now();
        while (!m_stop) {
            std::this_thread::sleep_for(milliseconds(50));
            if (steady_clock::now() - start < seconds(3))
                continue;
            // Succeeds only while a reader waits in open.
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    }
    QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST(SpecialFiles, EveryReaderRefusesThemWithoutWaiting)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("special"));
    const QString fifo = dir + QStringLiteral("/chapters.xml");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString null = dir + QStringLiteral("/null.mpls");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), null));
    const QString zero = dir + QStringLiteral("/zero.txt");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    FifoRelease release(fifo);

    for (const QString &path : {fifo, null, zero}) {
        for (const Reader &r : Readers) {
            SCOPED_TRACE(r.name);
            SCOPED_TRACE(path.toStdString());
            const QString error = r.errorOf(path);
            EXPECT_TRUE(error.contains(QStringLiteral("no regular file")) && error.contains(path))
                << error.toStdString();
        }
    }
}

// A file that cannot be read is no file of another format: the message says why.
TEST(SpecialFiles, UnreadableFilesSayWhy)
{
    const QString missing = testsupport::makeTempDir(QStringLiteral("unreadable")) + QStringLiteral("/gone.xml");
    for (const Reader &r : Readers) {
        if (r.name == std::string("text"))
            continue; // a missing text file reads as empty, by design
        SCOPED_TRACE(r.name);
        const QString error = r.errorOf(missing);
        EXPECT_TRUE(error.contains(missing) && error.contains(qt_error_string(ENOENT))) << error.toStdString();
    }
}

// The chapter loads name what the path is, whatever its name: no "invalid format" without a
// word for a device, no "does not exist" for a pipe.
TEST(SpecialFiles, ChapterLoadsSayWhatThePathIs)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("specialload"));
    const QString fifo = dir + QStringLiteral("/list.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString bareFifo = dir + QStringLiteral("/list");
    ASSERT_EQ(::mkfifo(QFile::encodeName(bareFifo).constData(), 0600), 0);
    const QString folder = dir + QStringLiteral("/folder.txt");
    ASSERT_TRUE(QDir().mkpath(folder));
    FifoRelease release(fifo), releaseBare(bareFifo);
    const struct {
        QString path;
        const char *says;
    } cases[] = {
        {QStringLiteral("/dev/zero"), "no regular file"},
        {fifo, "no regular file"},
        {bareFifo, "no regular file"},
        {folder, "is a folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        TLoadSystem ls;
        TSimpleChaps read;
        EXPECT_EQ(ls.ReadChapterFile(c.path, read), leLoading);
        EXPECT_TRUE(read.ErrorText.contains(QLatin1String(c.says)) && read.ErrorText.contains(c.path))
            << read.ErrorText.toStdString();
        TSimpleChaps split;
        split.FileName = c.path;
        EXPECT_EQ(ls.LoadTextChapters(split), leLoading);
        EXPECT_TRUE(split.ErrorText.contains(QLatin1String(c.says))) << split.ErrorText.toStdString();
    }
}

// A file that gives fewer bytes than its size (cut or rewritten while it is read) is refused
// with that reason, not with "Unknown error" nor read in part. The kernel's attribute files
// report a size of a page and hold a few bytes: such a file made by the system.
TEST(SpecialFiles, AFileEndingBeforeItsSizeSaysSo)
{
    const QString path = QStringLiteral("/sys/devices/system/cpu/online");
    const QFileInfo info(path);
    const QByteArray content = testsupport::readFile(path);
    if (!info.isFile() || content.isEmpty() || info.size() <= content.size())
        GTEST_SKIP() << "no attribute file of the kernel here";
    const QString expected = QStringLiteral("ended after %1 of its %2 bytes").arg(content.size()).arg(info.size());
    QString text, error;
    EXPECT_FALSE(LoadTextFile(text, path, error));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(error.contains(expected) && error.contains(path)) << error.toStdString();
    QByteArray bytes;
    EXPECT_FALSE(ReadFileBytes(path, bytes, error));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_TRUE(error.contains(expected)) << error.toStdString();
}

TEST(SpecialFiles, WholeFileReadersStopAtTheSizeLimit)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("oversize"));
    const QString big = dir + QStringLiteral("/big.xml");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (const Reader &r : Readers) {
        if (r.name == std::string("matroska"))
            continue; // reads what it visits, never the whole file
        SCOPED_TRACE(r.name);
        {
            QFile f(big);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(r.maxBytes + 1)); // sparse: no disk space
        }
        const QString error = r.errorOf(big);
        EXPECT_TRUE(error.contains(QStringLiteral("larger than")) && error.contains(big))
            << error.toStdString();
    }
}

TEST(SpecialFiles, NoMemoryForTheFileIsAnErrorText)
{
#ifdef MORVANE_SANITIZED_ALLOCATOR
    GTEST_SKIP() << "the sanitizer's allocator reserves its own address space";
#else
    const QString dir = testsupport::makeTempDir(QStringLiteral("nomemory"));
    const QString file = dir + QStringLiteral("/big.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(MaxTextFileBytes - 1));
    }
    // Room freed by earlier tests of this process stays in the heap, within the address space:
    // the read would then find it (ctest runs each test in a process of its own).
    if (qint64(mallinfo2().fordblks) >= MaxTextFileBytes)
        GTEST_SKIP() << "the heap holds free room for the file already";
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    // The address space in use now plus a little: the file's bytes do not fit.
    const QByteArray statm = testsupport::readFile(QStringLiteral("/proc/self/statm"));
    const qint64 pages = statm.split(' ').value(0).toLongLong();
    ASSERT_GT(pages, 0);
    rlimit tight = old;
    tight.rlim_cur = rlim_t(pages * sysconf(_SC_PAGESIZE) + 16 * 1024 * 1024);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    QString text, error;
    bool read = false;
    try {
        read = LoadTextFile(text, file, error);
    } catch (...) {
        setrlimit(RLIMIT_AS, &old);
        FAIL() << "the allocation failure left the reader";
    }
    setrlimit(RLIMIT_AS, &old);
    EXPECT_FALSE(read);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("memory")) && error.contains(file)) << error.toStdString();
#endif
}

} // namespace
