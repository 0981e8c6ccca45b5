// The text-favourites store: the empty document, reading by member order, saving a category,
// list edits with their bounds and the split of a favourite into text and languages.
#include "common/TestSupport.h"
#include "settings/Favorites.h"

#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Returns a path whose file does not exist yet; only its directory is made here. Each test
// therefore decides whether the store meets a missing file or one written beforehand.
QString freshPath()
{
    return testsupport::makeTempDir(QStringLiteral("favorites")) + QStringLiteral("/Favorites.mvf");
}

// Compared byte for byte with what the store writes, so indentation, the space before each colon,
// member order and the final newline all count. It also serves as a loadable starting file in the
// nesting test further down.
const char *const kEmptyDocument = R"({
  "Morvane Text Favorites" : {
    "version" : 0
  },
  "Matroska Tags" : {
    "TagName" : {},
    "TagString_Binary" : {}
  },
  "Chapter Name" : {},
  "Converter" : {
    "Album Title" : {},
    "Performer" : {}
  },
  "eac3to Option" : {},
  "Audio" : {},
  "Subtitle" : {},
  "Video" : {},
  "Matroska Menu" : {
    "Edition" : {}
  }
}
)";

// Parses the bytes on disk without going through TFavorites, so a check of saved content does not
// depend on the store reading back its own mistakes.
StoreJson readJson(const QString &path)
{
    return StoreJson::parse(testsupport::readFile(path).toStdString());
}

} // namespace

// Construction and loading are separate steps: the constructor puts the empty document on disk,
// while the document pointer stays null until LoadFavorites runs.
TEST(Favorites, MissingFileGetsTheEmptyDocument)
{
    const QString path = freshPath();
    TFavorites store(path);
    EXPECT_TRUE(store.FavoritesError().isEmpty());
    EXPECT_EQ(testsupport::readFile(path), QByteArray(kEmptyDocument));
    EXPECT_EQ(store.FavoritesDocument(), nullptr) << "the file is not read at start";
    EXPECT_FALSE(store.FavoritesModified());
    EXPECT_EQ(store.CurrentFavoriteType(), fttNone);

    // An existing file is left alone.
    ASSERT_TRUE(testsupport::writeFile(path, "{}"));
    // "{}" has none of the categories, so a constructor that completed or replaced a sparse file
    // would show up here as changed bytes.
    TFavorites again(path);
    EXPECT_EQ(testsupport::readFile(path), "{}");
}

// Keys inside a category carry no meaning when read: position alone gives the list order. A save
// then replaces the keys with 0, 1, 2 and so on.
TEST(Favorites, ReadByMemberOrderAndSavedRenumbered)
{
    const QString path = freshPath();
    { TFavorites writer(path); } // writes the empty document
    StoreJson doc = readJson(path);
    doc["Chapter Name"] = StoreJson::object();
    // The keys go in as "b", "a", "7". Sorting them would give 42, Credits, Opening, so the
    // expected order Opening, Credits, 42 can come only from the member order.
    doc["Chapter Name"]["b"] = "Opening";
    doc["Chapter Name"]["a"] = "Credits||en,de";
    // A number among the texts: it is read as the string "42" and comes back from the save as a
    // string too, not as a number.
    doc["Chapter Name"]["7"] = 42;
    // This category sits one level down, under "Matroska Menu", and its text has a letter outside
    // ASCII, so the nested path and the character conversion are both covered.
    doc["Matroska Menu"]["Edition"]["x"] = "Menü";
    ASSERT_TRUE(testsupport::writeFile(path, FormatStoreJson(doc)));

    TFavorites store(path);
    ASSERT_TRUE(store.LoadFavorites()) << store.FavoritesError().toStdString();
    EXPECT_EQ(store.FavoriteList(fttChapName), (QStringList{"Opening", "Credits||en,de", "42"}));
    EXPECT_EQ(store.FavoriteList(fttMenuEdition), QStringList{QStringLiteral("Menü")});
    EXPECT_TRUE(store.FavoriteList(fttVideo).isEmpty());
    EXPECT_TRUE(store.FavoriteList(fttNone).isEmpty());

    // Unchanged: nothing is written.
    store.SetCurrentFavoriteType(fttChapName);
    // The file still has the keys "b", "a" and "7". Had the save written despite there being no
    // change, they would have been renumbered and the bytes would differ.
    const QByteArray before = testsupport::readFile(path);
    EXPECT_TRUE(store.SaveFavoritesCategory());
    EXPECT_EQ(testsupport::readFile(path), before);

    store.AddFavorite(QStringLiteral("Ending"));
    EXPECT_TRUE(store.FavoritesModified());
    ASSERT_TRUE(store.SaveFavoritesCategory()) << store.FavoritesError().toStdString();
    const StoreJson saved = readJson(path);
    EXPECT_EQ(saved.at("Chapter Name"),
              (StoreJson{{"0", "Opening"}, {"1", "Credits||en,de"}, {"2", "42"}, {"3", "Ending"}}));
    EXPECT_EQ(saved.at("Matroska Menu").at("Edition"), (StoreJson{{"x", "Menü"}})) << "other categories stay as read";
    // The member order of the document is kept.
    std::vector<std::string> roots;
    // Collects the root keys as the iterator meets them, because looking members up by name would
    // not reveal a changed order.
    for (auto it = saved.begin(); it != saved.end(); ++it)
        roots.push_back(it.key());
    EXPECT_EQ(roots, (std::vector<std::string>{"Morvane Text Favorites", "Matroska Tags", "Chapter Name", "Converter",
                                               "eac3to Option", "Audio", "Subtitle", "Video", "Matroska Menu"}));
}

// Saving a category puts that category over the file as it is then: another program's change of
// another category meanwhile stays, and this run's list of it shows the change from then on.
// A pipe, a link to a device or a loop of links as the file is named as such, never written over.
TEST(Favorites, AnotherProgramsCategoryStaysAndOddFilesAreNamed)
{
    const QString path = freshPath();
    TFavorites store(path);
    ASSERT_TRUE(store.LoadFavorites());
    store.SetCurrentFavoriteType(fttChapName);
    store.AddFavorite(QStringLiteral("Opening"));
    // The other program starts from the file on disk, which lacks "Opening": so far that exists
    // only in the store's memory. Each side now holds a change the other has not seen.
    StoreJson other = readJson(path);
    other["Audio"]["0"] = "DTS";
    ASSERT_TRUE(testsupport::writeFile(path, FormatStoreJson(other)));
    ASSERT_TRUE(store.SaveFavoritesCategory()) << store.FavoritesError().toStdString();
    const StoreJson saved = readJson(path);
    EXPECT_EQ(saved.at("Chapter Name"), (StoreJson{{"0", "Opening"}}));
    EXPECT_EQ(saved.at("Audio"), (StoreJson{{"0", "DTS"}}));
    // No LoadFavorites comes between, so the new entry can have reached this list only through the
    // save.
    EXPECT_EQ(store.FavoriteList(fttAudio), QStringList{"DTS"});
    store.SetCurrentFavoriteType(fttAudio);
    // Appending shows that the list taken over is really used: DTS keeps 0 and AC-3 gets 1. With a
    // stale empty list, AC-3 would be written at 0 and DTS would be lost.
    store.AddFavorite(QStringLiteral("AC-3"));
    ASSERT_TRUE(store.SaveFavoritesCategory()) << store.FavoritesError().toStdString();
    EXPECT_EQ(readJson(path).at("Audio"), (StoreJson{{"0", "DTS"}, {"1", "AC-3"}}));
    EXPECT_EQ(readJson(path).at("Chapter Name"), (StoreJson{{"0", "Opening"}}));

    for (const testsupport::TOddFile &odd : testsupport::oddFiles()) {
        SCOPED_TRACE(odd.name);
        const QString oddPath = freshPath();
        ASSERT_TRUE(odd.make(oddPath));
        TFavorites odds(oddPath);
        EXPECT_FALSE(odds.LoadFavorites());
        EXPECT_TRUE(odds.FavoritesError().contains(oddPath) && odds.FavoritesError().contains(odd.says))
            << odds.FavoritesError().toStdString();
        // isFile follows links, so true here would mean that a regular document had taken the
        // place of the odd thing.
        EXPECT_FALSE(QFileInfo(oddPath).isFile());
        testsupport::removeOddFile(oddPath);
    }
}

TEST(Favorites, ListEditsCheckTheirBounds)
{
    TFavorites store(freshPath());
    ASSERT_TRUE(store.LoadFavorites());
    store.AddFavorite(QStringLiteral("ignored")); // no category chosen yet
    // An ignored addition must leave the flag down as well, or a later save would believe there is
    // something to write.
    EXPECT_FALSE(store.FavoritesModified());

    store.SetCurrentFavoriteType(fttAudio);
    for (const char *t : {"a", "b", "c"})
        store.AddFavorite(QString::fromLatin1(t));
    const QStringList abc{"a", "b", "c"};

    struct Case { const char *what; std::function<bool()> op; QStringList after; };
    // The cases share one store and run in order, so each starts from the list the previous one
    // left: the move gives b, c, a, the edit b, c, z, the deletion c, z. MoveFavorite's lambdas
    // return a fixed value that states whether a change is expected.
    const Case cases[] = {
        {"edit at count", [&] { return store.EditFavorite("x", 3); }, abc},
        {"edit below 0", [&] { return store.EditFavorite("x", -1); }, abc},
        {"delete at count", [&] { return store.DeleteFavorite(3); }, abc},
        {"delete below 0", [&] { return store.DeleteFavorite(-1); }, abc},
        {"move to count", [&] { store.MoveFavorite(0, 3); return false; }, abc},
        {"move from count", [&] { store.MoveFavorite(3, 0); return false; }, abc},
        {"move from below 0", [&] { store.MoveFavorite(-1, 0); return false; }, abc},
        {"move first to last", [&] { store.MoveFavorite(0, 2); return true; }, {"b", "c", "a"}},
        {"edit last", [&] { return store.EditFavorite("z", 2); }, {"b", "c", "z"}},
        {"delete first", [&] { return store.DeleteFavorite(0); }, {"c", "z"}},
    };
    for (const Case &c : cases) {
        const QStringList before = store.FavoriteList(fttAudio);
        const bool changed = c.op();
        EXPECT_EQ(store.FavoriteList(fttAudio), c.after) << c.what;
        // Ties the reported result to the effect: deleting index 3 of three entries must report
        // false and leave a, b, c, while deleting index 0 of b, c, z must report true.
        EXPECT_EQ(changed, c.after != before) << c.what;
    }
    EXPECT_TRUE(store.FavoriteList(fttSubs).isEmpty());
}

TEST(Favorites, SplitIntoTextAndLanguages)
{
    // LoadFavorites is not called, since splitting works on the text passed in and needs no
    // document.
    TFavorites store(freshPath());
    struct Case { QString text; QString favText; QStringList langs; };
    // Unknown languages are dropped and the case of known ones is normalised. In "A||de,x||fr" the
    // language part is "de,x||fr"; its second item "x||fr" is no language, so "de" alone remains.
    // The limit of 1,000 characters applies after the separator: 998 commas and "de" just fit,
    // while 999 commas push the "e" to position 1,001.
    const Case cases[] = {
        {"", "", {}},
        {"Chapter 1", "Chapter 1", {}},
        {"Chapter 1||en,123,de", "Chapter 1", {"en", "de"}},
        {"Chapter 1||EN-us", "Chapter 1", {"en-US"}},
        {"||fr", "", {"fr"}},
        {"A||de,x||fr", "A", {"de"}},      // split at the first "||"
        {"Chapter|1||it", "Chapter|1", {"it"}},
        {"T||" + QString(998, ',') + "de", "T", {"de"}}, // "de" ends at the 1,000th character
        {"T||" + QString(999, ',') + "de", "T", {}},     // only "d" is read
    };
    for (const Case &c : cases) {
        // Leaves a text and a language behind first, so a case expecting an empty result fails if
        // the split does not clear the previous one.
        store.SplitFavoriteText(QStringLiteral("stale||en"));
        store.SplitFavoriteText(c.text);
        EXPECT_EQ(store.FavText(), c.favText) << c.text.left(40).toStdString();
        EXPECT_EQ(store.FavLangList(), c.langs) << c.text.left(40).toStdString();
    }
}

TEST(Favorites, FailuresAreReportedAndNothingIsLost)
{
    // Not JSON: the lists still exist and take texts, but there is no document to save into.
    {
        const QString path = freshPath();
        ASSERT_TRUE(testsupport::writeFile(path, "{ broken"));
        TFavorites store(path);
        EXPECT_FALSE(store.LoadFavorites());
        EXPECT_FALSE(store.FavoritesError().isEmpty());
        store.SetCurrentFavoriteType(fttChapName);
        // Edits work on the list in memory and so succeed without a document; it is the save below
        // that has to refuse.
        store.AddFavorite(QStringLiteral("kept"));
        EXPECT_EQ(store.FavoriteList(fttChapName), QStringList{"kept"});
        EXPECT_FALSE(store.SaveFavoritesCategory());
        EXPECT_FALSE(store.FavoritesError().isEmpty());
        EXPECT_EQ(testsupport::readFile(path), "{ broken");
    }
    // The category's object is missing from the document.
    {
        const QString path = freshPath();
        // Valid JSON with "Audio" but no "Video". Loading accepts the gap as an empty list,
        // whereas saving that category is refused instead of adding the member.
        ASSERT_TRUE(testsupport::writeFile(path, R"({ "Morvane Text Favorites" : { "version" : 0 }, "Audio" : { "0" : "DTS" } })"));
        TFavorites store(path);
        ASSERT_TRUE(store.LoadFavorites());
        EXPECT_EQ(store.FavoriteList(fttAudio), QStringList{"DTS"});
        store.SetCurrentFavoriteType(fttVideo);
        store.AddFavorite(QStringLiteral("HEVC"));
        const QByteArray before = testsupport::readFile(path);
        EXPECT_FALSE(store.SaveFavoritesCategory());
        EXPECT_FALSE(store.FavoritesError().isEmpty());
        EXPECT_EQ(testsupport::readFile(path), before);
        EXPECT_EQ(store.FavoriteList(fttVideo), QStringList{"HEVC"});
    }
    // 100,000 nested arrays, at the reading and written by another program before the panel's
    // save (whose copy of the document overflowed the stack): refused in words, the file kept.
    {
        // The brackets balance, so the text is well formed and its depth is the sole ground for
        // refusing it.
        const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
        const QString path = freshPath();
        ASSERT_TRUE(testsupport::writeFile(path, deep));
        TFavorites refused(path);
        EXPECT_FALSE(refused.LoadFavorites());
        EXPECT_TRUE(refused.FavoritesError().contains(path) && refused.FavoritesError().contains("deeper than 64"))
            << refused.FavoritesError().toStdString();
        ASSERT_TRUE(testsupport::writeFile(path, kEmptyDocument));
        // This store loads a good document first, so the deep one is met inside
        // SaveFavoritesCategory, which reads the file again before writing.
        TFavorites store(path);
        ASSERT_TRUE(store.LoadFavorites());
        store.SetCurrentFavoriteType(fttChapName);
        store.AddFavorite(QStringLiteral("Opening"));
        ASSERT_TRUE(testsupport::writeFile(path, deep));
        EXPECT_FALSE(store.SaveFavoritesCategory());
        EXPECT_TRUE(store.FavoritesError().contains(path) && store.FavoritesError().contains("deeper than 64"))
            << store.FavoritesError().toStdString();
        EXPECT_EQ(testsupport::readFile(path), deep);
        EXPECT_EQ(store.FavoriteList(fttChapName), QStringList{"Opening"});
    }
    // The file cannot be written.
    {
        // The folder "missing" is never made, so the constructor's own attempt to write the empty
        // document already fails and sets the error.
        const QString path = testsupport::makeTempDir() + QStringLiteral("/missing/Favorites.mvf");
        TFavorites store(path);
        EXPECT_FALSE(store.FavoritesError().isEmpty());
        EXPECT_FALSE(store.CreateDefaultFavoritesFile());
        EXPECT_FALSE(store.LoadFavorites());
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}
