// The one rule of "own" for the files pages and jobs write: a noted file is its writer's while
// nothing of it changed; every kind of change makes it the user's again, also one that keeps
// the size, one whose time is set back, and another file put in its place with both.
#include "base/OwnFiles.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

timespec ModifiedAt(const QString &file)
{
    struct stat st {};
    ::stat(QFile::encodeName(file).constData(), &st);
    return st.st_mtim;
}

bool SetModified(const QString &file, const timespec &time)
{
    const timespec times[2] = {time, time};
    return ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) == 0;
}

} // namespace

TEST(OwnFiles, AFileIsOwnUntilAnythingOfItChanges)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("own-files"));
    const QString file = dir + QStringLiteral("/made.mkv");
    const QByteArray made = "as the job wrote it";
    const struct
    {
        const char *what;
        std::function<bool()> change;
        bool own;
    } cases[] = {
        {"unchanged", [] { return true; }, true},
        {"read", [&] { return testsupport::readFile(file) == made; }, true},
        {"other bytes, the same size", [&] { return testsupport::writeFile(file, QByteArray(made.size(), 'u')); }, false},
        {"more bytes, the time set back",
         [&] {
             const timespec then = ModifiedAt(file);
             return testsupport::writeFile(file, made + " and more") && SetModified(file, then);
         },
         false},
        {"other bytes of the same size, the time set back",
         [&] {
             const timespec then = ModifiedAt(file);
             return testsupport::writeFile(file, QByteArray(made.size(), 'u')) && SetModified(file, then);
         },
         false},
        {"another file of the same size and time renamed over it",
         [&] {
             const QString other = dir + QStringLiteral("/other");
             return testsupport::writeFile(other, QByteArray(made.size(), 'u')) && SetModified(other, ModifiedAt(file))
                    && ::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()) == 0;
         },
         false},
        {"removed", [&] { return QFile::remove(file); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file);
        ASSERT_TRUE(testsupport::writeFile(file, made));
        TOwnFiles own;
        EXPECT_FALSE(own.IsOwn(file));
        own.Note(file);
        ASSERT_TRUE(own.IsOwn(file));
        ASSERT_TRUE(c.change());
        EXPECT_EQ(own.IsOwn(file), c.own);
        // Noted again as it is now, it is own again (a file that is gone is not).
        own.Note(file);
        EXPECT_EQ(own.IsOwn(file), QFile::exists(file));
    }
    // The same file by another name of its path; forgotten, it is nobody's.
    ASSERT_TRUE(testsupport::writeFile(file, made));
    TOwnFiles own;
    own.Note(file);
    const QString relative = QDir::current().relativeFilePath(file);
    EXPECT_TRUE(own.IsOwn(relative));
    EXPECT_TRUE(own.IsOwn(dir + QStringLiteral("/./made.mkv")));
    own.Forget(relative);
    EXPECT_FALSE(own.IsOwn(file));
    EXPECT_TRUE(own.IsEmpty());
}

// The record kept in a file says the same after it is read again, in another folder of the same
// files too (a renamed folder); names of any kind come back; a line that does not read, or one
// that leads out of the folder, names nothing.
TEST(OwnFiles, TheRecordReadsBackAsItWasWritten)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("own-record")) + QStringLiteral("/work");
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/sub dir")));
    const QStringList names = {QStringLiteral("plain.mkv"), QStringLiteral("with space %20 and 100%.mkv"),
                               QStringLiteral("line\nbreak.txt"), QStringLiteral("Grüße – 字幕.srt"),
                               QStringLiteral("sub dir/inner.sup")};
    TOwnFiles own;
    for (const QString &name : names) {
        ASSERT_TRUE(testsupport::writeFile(dir + QLatin1Char('/') + name, name.toUtf8()));
        own.Note(dir + QLatin1Char('/') + name);
    }
    const QString outside = QFileInfo(dir).path() + QStringLiteral("/outside.mkv");
    ASSERT_TRUE(testsupport::writeFile(outside, "x"));
    own.Note(outside);
    const QByteArray text = own.ToText(dir);
    EXPECT_EQ(text.count('\n'), names.size()) << text.toStdString();

    TOwnFiles read;
    read.FromText(text, dir);
    for (const QString &name : names)
        EXPECT_TRUE(read.IsOwn(dir + QLatin1Char('/') + name)) << name.toStdString();
    EXPECT_FALSE(read.IsOwn(outside));
    EXPECT_EQ(read.ToText(dir), text);

    // The folder renamed: the same files, by their new paths.
    const QString moved = QFileInfo(dir).path() + QStringLiteral("/moved");
    ASSERT_TRUE(QDir().rename(dir, moved));
    TOwnFiles again;
    again.FromText(text, moved);
    for (const QString &name : names)
        EXPECT_EQ(again.IsOwn(moved + QLatin1Char('/') + name), true) << name.toStdString();

    // Lines that do not read.
    TOwnFiles bad;
    bad.FromText(QByteArrayLiteral("garbage\n1 2 3 4 x plain.mkv\n1 2 3 4 5\n1 2 3 4 5 ../outside.mkv\n"
                                   "1 2 3 4 5 %2Fetc%2Fpasswd\n"),
                 moved);
    EXPECT_TRUE(bad.IsEmpty()) << bad.ToText(moved).toStdString();
}
