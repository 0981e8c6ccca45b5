// The segment-linking and favourites panels' data: the linked file's chapters by both reader
// routes, the whole play time of a file without chapters, and the favourites list model that
// keeps the store and the rows in step.
#include "common/DiscFixtures.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "model/MatroskaChapters.h"
#include "settings/SettingsInterface.h"
#include "shell/FavoritesModel.h"
#include "settings/SettingsKeysInterface.h"
#include "shell/SegmentLinking.h"
#include "shell/SideWindowSettings.h"
#include "sources/DiscFiles.h"
#include "sources/MatroskaReader.h"

#include <QDir>
#include <QMimeData>
#include <memory>
#include <gtest/gtest.h>

namespace {
QStringList treeRows(const TSegLinkModel &model, const QModelIndex &parent = {}, int depth = 0)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex at = model.index(r, 0, parent);
        out << QString(depth, QLatin1Char('-')) + at.data().toString() + QLatin1Char('|')
                   + model.index(r, 1, parent).data().toString() + QLatin1Char('|')
                   + model.index(r, 2, parent).data().toString();
        out += treeRows(model, at, depth + 1);
    }
    return out;
}
} // namespace

TEST(SegmentLinking, FileWithoutChaptersLinksItsWholePlayTime)
{
    REQUIRE_TOOL("mkvextract");
    const QString file = toolmedia::videoMkv();
    ASSERT_FALSE(file.isEmpty());
    TMkChapters chapters;
    TSegmentLinkHandOver link;
    QString error;
    const qint64 duration = 3723500000000LL; // 1 h 2 min 3.5 s
    const TSegLinkRead read = ReadLinkedChapters(file, duration, nullptr, false, testsupport::makeTempDir(QStringLiteral("seglink")),
                                                 chapters, link, error);
    ASSERT_EQ(read, slrNoChapters) << error.toStdString();
    EXPECT_EQ(link.Start, QStringLiteral("00:00:00.000000000"));
    EXPECT_EQ(link.End, QStringLiteral("01:02:03.500000000"));
    EXPECT_EQ(link.Duration, link.End);
    EXPECT_TRUE(link.Message.startsWith(QLatin1Char(' ')));
    EXPECT_TRUE(link.Message.contains(QStringLiteral("entire duration"))) << link.Message.toStdString();

    // The built-in reader finds no chapters either and takes the file's own play time.
    const TSegLinkRead parsed = ReadLinkedChapters(file, duration, nullptr, true, QString(), chapters, link, error);
    EXPECT_EQ(parsed, slrNoChapters);
    EXPECT_NE(link.End, QStringLiteral("01:02:03.500000000"));
}

TEST(SegmentLinking, BothReaderRoutesGiveTheSameOrderedList)
{
    REQUIRE_TOOL("mkvextract");
    QString log;
    const QString file = discfix::MkvWithSegmentChapters(&log);
    ASSERT_FALSE(file.isEmpty()) << log.toStdString();
    TMatroska_Parser parser(file, {mptChaps, mptDuration});
    ASSERT_TRUE(parser.ChaptersFound);

    TMkChapters viaParser, viaTool;
    TSegmentLinkHandOver a, b;
    QString error;
    ASSERT_EQ(ReadLinkedChapters(file, 0, &parser, true, QString(), viaParser, a, error), slrChapters) << error.toStdString();
    ASSERT_EQ(ReadLinkedChapters(file, parser.Duration, nullptr, false, testsupport::makeTempDir(QStringLiteral("seglink2")),
                                 viaTool, b, error),
              slrChapters)
        << error.toStdString();
    TSegLinkModel ma(&viaParser), mb(&viaTool);
    const QStringList rows = treeRows(ma);
    EXPECT_EQ(rows, treeRows(mb));
    EXPECT_EQ(a.Duration, b.Duration);
    ASSERT_EQ(rows.size(), 6) << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Edition entry|")));
    // The plain edition was made ordered: every chapter has an end, the last the play time.
    EXPECT_EQ(rows[1], QStringLiteral("-One|00:00:00.000000000|00:00:01.000000000"));
    EXPECT_TRUE(rows[5].startsWith(QStringLiteral("-Five|00:00:04.000000000|00:00:0"))) << rows[5].toStdString();

    // Linking a chapter hands its times over; an edition links nothing.
    TSegmentLinkHandOver link;
    EXPECT_FALSE(LinkChapterAt(viaParser, {0}, link));
    EXPECT_TRUE(link.Start.isEmpty());
    ASSERT_TRUE(LinkChapterAt(viaParser, {0, 1}, link));
    EXPECT_EQ(link.Start, QStringLiteral("00:00:01.000000000"));
    EXPECT_EQ(link.End, QStringLiteral("00:00:02.000000000"));
}

TEST(SegmentLinking, UnreadableFileIsAFailureWithText)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("seglink-bad"));
    const QString file = dir + QStringLiteral("/bad.mkv");
    ASSERT_TRUE(testsupport::writeFile(file, "no matroska here"));
    TMkChapters chapters;
    TSegmentLinkHandOver link;
    QString error;
    EXPECT_EQ(ReadLinkedChapters(file, 0, nullptr, true, QString(), chapters, link, error), slrFailed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(link.Start.isEmpty());
}

// ---- favourites ---------------------------------------------------------------------------------

namespace {
// A store of one category, as the real one keeps its lists.
struct ListStore : IFavorites
{
    QStringList items;
    TFavoriteTextType current = fttNone;
    TFavoriteTextType CurrentFavoriteType() const override { return current; }
    void SetCurrentFavoriteType(TFavoriteTextType type) override { current = type; }
    QStringList FavoriteList(TFavoriteTextType type) const override { return type == fttChapName ? items : QStringList(); }
    void AddFavorite(const QString &text) override { items << text; }
    bool EditFavorite(const QString &text, int index) override
    {
        if (index < 0 || index >= items.size())
            return false;
        items[index] = text;
        return true;
    }
    bool DeleteFavorite(int index) override
    {
        if (index < 0 || index >= items.size())
            return false;
        items.removeAt(index);
        return true;
    }
    void MoveFavorite(int from, int to) override
    {
        if (from >= 0 && to >= 0 && from < items.size() && to < items.size())
            items.move(from, to);
    }
};

struct FavoritesFixture
{
    ListStore store;
    TFavoritesModel model;
    FavoritesFixture()
    {
        store.SetCurrentFavoriteType(fttChapName);
        model.SetStore(&store);
        model.ShowCategory(fttChapName);
        for (const char *t : {"Intro", "Main", "Credits"})
            model.Add(QString::fromLatin1(t));
    }
    QStringList rows() const
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.index(r).data().toString();
        return out;
    }
};
} // namespace

TEST(FavoritesModel, DragAndDeleteKeepStoreAndRowsInStep)
{
    FavoritesFixture f;
    // Dropped below the last entry: the first becomes the last.
    const int to = TFavoritesModel::DropTarget(0, -1, -1, f.model.rowCount());
    EXPECT_EQ(to, 2);
    ASSERT_TRUE(f.model.Move(0, to));
    EXPECT_EQ(f.rows(), (QStringList{"Main", "Credits", "Intro"}));
    EXPECT_EQ(f.store.FavoriteList(fttChapName), f.rows());
    ASSERT_TRUE(f.model.Remove(1));
    EXPECT_EQ(f.rows(), (QStringList{"Main", "Intro"}));
    EXPECT_EQ(f.store.FavoriteList(fttChapName), f.rows());
    EXPECT_TRUE(f.model.Replace(0, QStringLiteral("Opening")));
    EXPECT_EQ(f.store.FavoriteList(fttChapName), (QStringList{"Opening", "Intro"}));
    EXPECT_FALSE(f.model.Remove(5));
    EXPECT_FALSE(f.model.Move(0, 9));
    EXPECT_EQ(f.store.FavoriteList(fttChapName), (QStringList{"Opening", "Intro"}));
}

TEST(FavoritesModel, DraggedRowMovesOnlyWithinItsOwnList)
{
    FavoritesFixture f, other;
    std::unique_ptr<QMimeData> drag(f.model.mimeData({f.model.index(0)}));
    ASSERT_TRUE(drag);
    // A drag from another list (even of the same kind) is no move of this one.
    EXPECT_FALSE(other.model.canDropMimeData(drag.get(), Qt::MoveAction, -1, 0, {}));
    EXPECT_FALSE(other.model.dropMimeData(drag.get(), Qt::MoveAction, -1, 0, {}));
    EXPECT_EQ(other.rows(), (QStringList{"Intro", "Main", "Credits"}));
    EXPECT_FALSE(other.model.JustDropped);
    // Dropped on the last entry: moved by the model, so the view must not remove a row itself.
    ASSERT_TRUE(f.model.canDropMimeData(drag.get(), Qt::MoveAction, -1, 0, f.model.index(2)));
    EXPECT_FALSE(f.model.dropMimeData(drag.get(), Qt::MoveAction, -1, 0, f.model.index(2)));
    EXPECT_EQ(f.rows(), (QStringList{"Main", "Credits", "Intro"}));
    EXPECT_EQ(f.store.FavoriteList(fttChapName), f.rows());
    EXPECT_TRUE(f.model.JustDropped);
    // Rows are moved, never copied.
    EXPECT_FALSE(f.model.canDropMimeData(drag.get(), Qt::CopyAction, -1, 0, {}));
    // Plain text is no row.
    QMimeData text;
    text.setText(QStringLiteral("1"));
    EXPECT_FALSE(f.model.canDropMimeData(&text, Qt::MoveAction, 0, 0, {}));
}

TEST(FavoritesModel, DropTargets)
{
    // from, row between items (-1 none), item under the mouse (-1 none), count -> target
    const struct { int from, row, parent, count, to; } cases[] = {
        {0, -1, -1, 3, 2}, // below the last entry
        {0, -1, 1, 3, 1},  // on the second entry
        {2, 0, -1, 3, 0},  // above the first
        {0, 2, -1, 3, 1},  // between the second and the third, moving down
        {1, 3, -1, 3, 2},  // after the last
    };
    for (const auto &c : cases)
        EXPECT_EQ(TFavoritesModel::DropTarget(c.from, c.row, c.parent, c.count), c.to)
            << c.from << " " << c.row << " " << c.parent;
}

TEST(SideWindowSettings, EveryKeyIsASettingsKeyOfItsKind)
{
    TSettingsRegistry registry;
    RegisterSideWindowSettings(registry);
    EXPECT_TRUE(SettingsBindingFaults(registry).isEmpty()) << SettingsBindingFaults(registry).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(registry.BoundNames().size(), 17);
    // Without the disc-file lists their keys stay as stored.
    EXPECT_EQ(registry.Find(QStringLiteral("Disc_Files"), QStringLiteral("HideIFO")), nullptr);
    TDiscFilesObject lists;
    const TSettingBinding *b = registry.Find(QStringLiteral("Disc_Files"), QStringLiteral("AutoLoadOption"));
    ASSERT_NE(b, nullptr);
    b->set(QStringLiteral("aloAll"));
    EXPECT_EQ(lists.Files().AutoLoad, aloAll);
    b->set(QStringLiteral("whatever"));
    EXPECT_EQ(std::get<QString>(b->get()), QStringLiteral("aloFiltered"));
}
