// A Tags element whose size field is broken: what mkvextract reads of it is read here too, and
// said to be damaged; what cannot be read is an error naming the element and its position,
// never a file without tags.
#include "common/DamagedMatroska.h"
#include "common/TestSupport.h"
#include "model/MatroskaTags.h"
#include "sources/MatroskaReader.h"

#include <QDomDocument>

#include <gtest/gtest.h>

namespace {

using damagedmkv::TDamaged;
using damagedmkv::TPlace;

// "Name=Value" of every simple tag, tag by tag.
QStringList SimpleTags(const TMkTags &tags)
{
    QStringList out;
    for (int s = 0; s < tags.Count(); ++s) {
        const TTagsClass *set = tags.GetTags(s);
        for (int t = 0; t < set->Count(); ++t) {
            const TTagClass *tag = set->GetTag(t);
            for (int i = 1; i <= tag->SimpleTagCount(); ++i)
                out << tag->GetSimpleTag(i)->Name + QLatin1Char('=') + tag->GetSimpleTag(i)->Value;
        }
    }
    return out;
}

// The same of mkvextract's tags XML.
QStringList SimpleTags(const QByteArray &xml)
{
    QStringList out;
    QDomDocument doc;
    if (!doc.setContent(xml))
        return {QStringLiteral("(no XML)")};
    for (QDomElement tag = doc.documentElement().firstChildElement(QStringLiteral("Tag")); !tag.isNull();
         tag = tag.nextSiblingElement(QStringLiteral("Tag")))
        for (QDomElement s = tag.firstChildElement(QStringLiteral("Simple")); !s.isNull();
             s = s.nextSiblingElement(QStringLiteral("Simple")))
            out << s.firstChildElement(QStringLiteral("Name")).text() + QLatin1Char('=')
                       + s.firstChildElement(QStringLiteral("String")).text();
    return out;
}

TEST(MatroskaDamagedTagsTest, ReadWholeLikeMkvextractOrRefusedWithTheElementAndPosition)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    REQUIRE_TOOL("ffmpeg");
    const struct
    {
        const char *Name;
        qint64 DeclaredSize; // 0: the true size
        int CutBytes;
        bool Readable; // mkvextract reads the tags whole
    } cases[] = {
        {"true size, last element", 0, 0, true},
        {"1 GiB, last element", qint64(1) << 30, 0, true},
        {"8 bytes short of the file end", 0, 8, false},
        {"1 GiB, cut inside the tag", qint64(1) << 30, 10, false},
    };
    const QString dir = testsupport::makeTempDir(QStringLiteral("damaged_tags"));
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = damagedmkv::ElementWithSize(dir, QStringLiteral("case%1.mkv").arg(++n), TDamaged::Tags,
                                                         TPlace::AtEnd, c.DeclaredSize, c.CutBytes);
        ASSERT_FALSE(file.isEmpty());
        // The global tags and mkvmerge's statistics tags of the track.
        QStringList expected;
        if (c.Readable) {
            QByteArray xml;
            ASSERT_EQ(testsupport::runTool(QStringLiteral("mkvextract"), {file, QStringLiteral("tags"), QStringLiteral("-")}, &xml), 0)
                << xml.toStdString();
            expected = SimpleTags(xml);
            ASSERT_GT(expected.size(), 2) << xml.toStdString();
            ASSERT_EQ(expected.mid(0, 2), QStringList({QStringLiteral("TITLE=One"), QStringLiteral("COMMENT=Two")}))
                << xml.toStdString();
        }

        TMatroska_Parser reader(file, {mptChaps, mptTags});
        ASSERT_TRUE(reader.SegmentFound);
        TMkTags tags;
        const bool read = reader.TagsFound && reader.GetTags(tags, false);
        if (!c.Readable) {
            // Never "no tags": an error that names the element and where it stands.
            EXPECT_FALSE(read);
            EXPECT_TRUE(reader.ErrorText.contains(QStringLiteral("position"))) << reader.ErrorText.toStdString();
            EXPECT_TRUE(reader.ErrorText.contains(QStringLiteral("Tag"))) << reader.ErrorText.toStdString();
            continue;
        }
        ASSERT_TRUE(read) << reader.ErrorText.toStdString();
        EXPECT_TRUE(reader.ErrorText.isEmpty()) << reader.ErrorText.toStdString();
        EXPECT_EQ(SimpleTags(tags), expected);
        // The chapters in front are not touched by the damage behind them.
        EXPECT_TRUE(reader.ChaptersFound);
        if (c.DeclaredSize == 0) {
            EXPECT_TRUE(reader.Notes.isEmpty()) << reader.Notes.join('\n').toStdString();
        } else {
            ASSERT_EQ(reader.Notes.size(), 1);
            EXPECT_TRUE(reader.Notes[0].contains(QStringLiteral("Tags"))) << reader.Notes[0].toStdString();
            EXPECT_TRUE(reader.Notes[0].contains(QString::number(reader.TagsElement.Position))) << reader.Notes[0].toStdString();
        }
    }
}

} // namespace
