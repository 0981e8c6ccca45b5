// The reader's read-ahead window: what it hands out must be the file's bytes whatever the order
// of the requests, and a file read from disk must give what the same bytes in memory give.
#include "MatroskaTestEbml.h"
#include "common/TestSupport.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTags.h"
#include "sources/MatroskaReadWindow.h"
#include "sources/MatroskaReader.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace ebml;

namespace {

QByteArray Pattern(qint64 size)
{
    QByteArray out(size, Qt::Uninitialized);
    quint32 x = 12345;
    for (qint64 i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = char(x >> 24);
    }
    return out;
}

std::unique_ptr<QFile> OpenRead(const QString &path)
{
    auto f = std::make_unique<QFile>(path);
    return f->open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? std::move(f) : nullptr;
}

} // namespace

TEST(MatroskaReadWindow, HandsOutTheFileBytesInAnyOrder)
{
    const qint64 size = 3 * TMkReadWindow::MaxRead + 123;
    const QByteArray data = Pattern(size);
    const QString path = testsupport::makeTempDir("mkwin") + "/p.bin";
    ASSERT_TRUE(testsupport::writeFile(path, data));

    struct Req {
        qint64 pos, n;
        bool expect = false; // announce the range instead of reading it
    };
    std::vector<Req> reqs = {
        {0, 12}, {10, 4}, {TMkReadWindow::MinRead - 3, 8}, // across the end of the first block
        {5 * TMkReadWindow::MinRead, 8}, {100, 1},          // jump on, jump back
        {700000, 2 * TMkReadWindow::MaxRead},               // more than one read loads ahead
        {size - 5, 5},                                      // the last bytes
        {200000, 300000, true}, {250000, 16}, {499990, 40}, // announced, then read across its end
        {size - 100, 1000, true}, {size - 100, 100},        // announced past the end: clipped
    };
    // Small pieces front to back over more than the largest block: the block grows on the way.
    for (qint64 pos = 1000000; pos < 1000000 + 2 * TMkReadWindow::MaxRead; pos += 997)
        reqs.push_back({pos, 13});

    TMkReadWindow file(OpenRead(path), size);
    TMkReadWindow memory(data);
    for (TMkReadWindow *w : {&file, &memory}) {
        for (const Req &r : reqs) {
            if (r.expect) {
                w->Expect(r.pos, r.n);
                continue;
            }
            const uchar *got = w->Get(r.pos, r.n);
            ASSERT_NE(got, nullptr) << r.pos << "+" << r.n;
            ASSERT_EQ(QByteArray(reinterpret_cast<const char *>(got), r.n), data.mid(r.pos, r.n))
                << r.pos << "+" << r.n;
        }
        // Outside the file: nothing, and no read.
        EXPECT_EQ(w->Get(size - 4, 5), nullptr);
        EXPECT_EQ(w->Get(-1, 2), nullptr);
        EXPECT_EQ(w->Get(size + 10, 1), nullptr);
        QByteArray copy(1000, '\0');
        ASSERT_TRUE(w->ReadInto(size - 1000, copy.data(), 1000));
        EXPECT_EQ(copy, data.right(1000));
        EXPECT_FALSE(w->ReadInto(size - 999, copy.data(), 1000));
    }
}

TEST(MatroskaReadWindow, FileShortenedAfterOpeningIsAReadError)
{
    const QByteArray data = Pattern(200000);
    const QString path = testsupport::makeTempDir("mkwin") + "/s.bin";
    ASSERT_TRUE(testsupport::writeFile(path, data));
    TMkReadWindow w(OpenRead(path), data.size());
    ASSERT_NE(w.Get(0, 16), nullptr);
    ASSERT_TRUE(QFile::resize(path, 100000));
    // Bytes now missing are not made up (nor taken from an older read).
    EXPECT_EQ(w.Get(150000, 16), nullptr);
    QByteArray buf(16, '\0');
    EXPECT_FALSE(w.ReadInto(150000, buf.data(), 16));
    const uchar *still = w.Get(50000, 16);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(still), 16), data.mid(50000, 16));
}

// Chapters larger than the largest read, behind frame data, with the tags after them: read from
// disk they must come out as from memory, and a cut-off file must fail the same way too.
TEST(MatroskaReadWindow, FileReadsLikeTheBytesInMemory)
{
    QByteArray atoms;
    for (int i = 0; i < 12000; ++i)
        atoms += Master("ChapterAtom",
                        {UInt("ChapterUID", quint64(i) + 1), UInt("ChapterTimeStart", quint64(i) * 1000000000ULL),
                         Master("ChapterDisplay", {Str("ChapString", "Chapter " + QByteArray::number(i) +
                                                                         QByteArray(60, 'x')),
                                                   Str("ChapLanguage", "ger")})});
    const QByteArray chapters = El("Chapters", El("EditionEntry", UInt("EditionUID", 77) + atoms));
    ASSERT_GT(chapters.size(), TMkReadWindow::MaxRead);
    const QByteArray tags = Master("Tags", {Master("Tag", {Master("Targets", {UInt("TargetTypeValue", 50)}),
                                                           Master("SimpleTag", {Str("TagName", "TITLE"),
                                                                                Str("TagString", "Film")})})});
    QByteArray clusters;
    for (int i = 0; i < 40; ++i)
        clusters += Master("Cluster", {UInt("Timestamp", quint64(i)), El("SimpleBlock", Pattern(50000))});
    const QByteArray bytes = File({Master("Info", {UInt("TimestampScale", 1000000)}), clusters, chapters, tags});
    const QString dir = testsupport::makeTempDir("mkwin");
    ASSERT_TRUE(testsupport::writeFile(dir + "/big.mkv", bytes));
    ASSERT_TRUE(testsupport::writeFile(dir + "/cut.mkv", bytes.left(bytes.size() - tags.size() - 5000)));

    const TMkParserTasks tasks{mptChaps, mptTags};
    auto texts = [&](TMatroska_Parser &p) {
        TMkChapters ch;
        TMkTags tg;
        const bool ok = p.GetChapters(ch, false) && p.GetTags(tg, false);
        QString xml;
        SaveChaptersXmlText(ch, xml);
        return std::make_tuple(ok, p.ErrorText, xml, tg.Count(), p.ChaptersFound, p.TagsFound);
    };
    TMatroska_Parser fromFile(dir + "/big.mkv", tasks);
    TMatroska_Parser fromMemory(bytes, tasks);
    const auto a = texts(fromFile);
    EXPECT_TRUE(std::get<0>(a)) << std::get<1>(a).toStdString();
    EXPECT_TRUE(std::get<2>(a).contains("Chapter 11999")) << "all chapters read";
    EXPECT_EQ(std::get<3>(a), 1);
    EXPECT_EQ(a, texts(fromMemory));

    TMatroska_Parser cutFile(dir + "/cut.mkv", tasks);
    TMatroska_Parser cutMemory(bytes.left(bytes.size() - tags.size() - 5000), tasks);
    const auto c = texts(cutFile);
    EXPECT_FALSE(std::get<1>(c).isEmpty());
    EXPECT_EQ(c, texts(cutMemory));
}
