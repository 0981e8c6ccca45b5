#include "ChapterDbFixture.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

std::vector<int> ids(const QList<TMovieData> &results)
{
    std::vector<int> out;
    for (const TMovieData &m : results)
        out.push_back(m.m_id.toInt());
    return out;
}

} // namespace

class ChapterDbSearchTest : public ChapterDbTest
{
protected:
    void SetUp() override
    {
        ChapterDbTest::SetUp();
        if (HasFatalFailure())
            return;
        const int a = SeedAlice.id, b = SeedBob.id, cg = SeedGrabber.id;
        const QString en = QStringLiteral("en");
        const QString f25 = QStringLiteral("25");
        addMovie(a, QStringLiteral("A_B"), {}, 1, en, f25, true, 3);                             // 1
        addMovie(a, QStringLiteral("AxB"), {}, 0, QStringLiteral("de"), QStringLiteral("23.976"), true, 0); // 2
        addMovie(b, QStringLiteral("50% Off"), {}, 1, en, f25, true, 0);                         // 3
        addMovie(b, QStringLiteral("50 Percent"), {}, 1, en, f25, false, 0);                     // 4
        addMovie(a, QStringLiteral("O'Brien"), {}, 1, en, f25, true, 0);                         // 5
        addMovie(a, QStringLiteral("C:\\Dir"), {}, 1, en, f25, true, 0);                          // 6
        addMovie(a, QStringLiteral("' OR 1=1 -- "), {}, 1, en, f25, true, 0);                    // 7
        addMovie(cg, QStringLiteral("Zeta"), QStringLiteral("E01"), 1, en, f25, true, 5, 4711);  // 8
        addMovie(cg, QStringLiteral("Zeta"), QStringLiteral("E01"), 1, en, f25, true, 9, 4712);  // 9
        addMovie(a, QStringLiteral("Zeta"), QStringLiteral("E01"), 6, QStringLiteral("fr"), QStringLiteral("50"), true, 1); // 10
        ASSERT_TRUE(login(SeedAlice)) << cdb.ErrorText.toStdString();
    }
};

// What a typed title finds: "_" and "\" only themselves, "%" anything, always a prefix match,
// quotes and SQL in the text are just text.
TEST_F(ChapterDbSearchTest, TitlesAndFilters)
{
    const struct Case
    {
        const char *what;
        std::function<void(TChapterDataBase &)> setup;
        std::vector<int> expected;
    } cases[] = {
        {"underscore is literal", [](auto &d) { d.SearchTitle = QStringLiteral("A_B"); }, {1}},
        {"underscore alone", [](auto &d) { d.SearchTitle = QStringLiteral("_"); }, {}},
        {"percent is a wildcard", [](auto &d) { d.SearchTitle = QStringLiteral("A%B"); }, {1, 2}},
        {"prefix", [](auto &d) { d.SearchTitle = QStringLiteral("50"); }, {3}},
        {"names-only filter off", [](auto &d) { d.SearchTitle = QStringLiteral("50"); d.MoviesWithChapNames = false; },
         {3, 4}},
        {"quote", [](auto &d) { d.SearchTitle = QStringLiteral("O'B"); }, {5}},
        {"backslash", [](auto &d) { d.SearchTitle = QStringLiteral("C:\\"); }, {6}},
        {"backslash does not escape", [](auto &d) { d.SearchTitle = QStringLiteral("C:\\%"); }, {6}},
        {"sql in the text", [](auto &d) { d.SearchTitle = QStringLiteral("' OR 1=1 -- "); }, {7}},
        {"language", [](auto &d) { d.SearchTitle = QStringLiteral("Zeta"); d.SearchLangIETF = QStringLiteral("fr"); }, {10}},
        {"disc", [](auto &d) { d.SearchTitle = QStringLiteral("Zeta"); d.SearchDisc = QStringLiteral("6"); }, {10}},
        {"frame rate", [](auto &d) { d.SearchTitle = QStringLiteral("Zeta"); d.SearchFPS = QStringLiteral("25"); }, {9, 8}},
        {"uploader", [](auto &d) { d.SearchTitle = QStringLiteral("Zeta"); d.SearchUser = QStringLiteral("2"); }, {9, 8}},
        {"uploader given as SQL", [](auto &d) { d.SearchTitle = QStringLiteral("Zeta"); d.SearchUser = QStringLiteral("2 OR 1=1"); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TChapterDataBase &d = cdb;
        d.SearchLangIETF.clear();
        d.SearchDisc.clear();
        d.SearchFPS.clear();
        d.SearchUser.clear();
        d.MoviesWithChapNames = true;
        c.setup(d);
        ASSERT_TRUE(d.SearchMovies(false, false, oboDef)) << d.ErrorText.toStdString();
        std::vector<int> got = ids(d.SearchResults), want = c.expected;
        if (want.size() > 1 && want[0] < want[1]) { // order of different titles is the collation's
            std::sort(got.begin(), got.end());
        }
        EXPECT_EQ(got, want);
    }
}

TEST_F(ChapterDbSearchTest, OwnRecordsShowAllIdsAndOrder)
{
    const struct Case
    {
        const char *what;
        bool own, showAll;
        TOrderByOption order;
        std::function<void(TChapterDataBase &)> setup;
        std::vector<int> expected; // in order; empty with refused = no statement ran
        bool refused;
    } cases[] = {
        {"own records, all", true, true, oboDef, [](auto &) {}, {1, 2, 5, 6, 7, 10}, false},
        {"own records by title", true, false, oboDef, [](auto &d) { d.EditSearchTitle = QStringLiteral("Ze"); }, {10}, false},
        {"own records without title", true, false, oboDef, [](auto &d) { d.EditSearchTitle.clear(); }, {}, true},
        {"all of one uploader", false, true, oboDef, [](auto &d) { d.SearchUser = QStringLiteral("4"); }, {3, 4}, false},
        {"all without uploader", false, true, oboDef, [](auto &) {}, {}, true},
        {"empty title", false, false, oboDef, [](auto &) {}, {}, true},
        {"record id", false, false, oboDef, [](auto &d) { d.IDSearchType = istmV; d.SearchTitle = QStringLiteral("5"); }, {5}, false},
        {"grabber id", false, false, oboDef, [](auto &d) { d.IDSearchType = istCG; d.SearchTitle = QStringLiteral("4712"); }, {9}, false},
        // The id search is not hers: her edit list holds her own records only.
        {"own record id", true, false, oboDef, [](auto &d) { d.IDSearchType = istmV; d.EditSearchTitle = QStringLiteral("8"); }, {}, false},
        {"id 0", false, false, oboDef, [](auto &d) { d.IDSearchType = istmV; d.SearchTitle = QStringLiteral("0"); }, {}, true},
        {"id with SQL", false, false, oboDef, [](auto &d) { d.IDSearchType = istmV; d.SearchTitle = QStringLiteral("5 OR 1=1"); }, {}, true},
        {"default order", false, false, oboDef, [](auto &d) { d.SearchTitle = QStringLiteral("Zeta"); }, {9, 8, 10}, false},
        {"downloads ascending", false, false, oboDownloadASC, [](auto &d) { d.SearchTitle = QStringLiteral("Zeta"); }, {10, 8, 9}, false},
        {"frame rate descending", false, false, oboFPS_DESC, [](auto &d) { d.SearchTitle = QStringLiteral("Zeta"); }, {10, 8, 9}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        cdb.IDSearchType = istNone;
        cdb.SearchTitle.clear();
        cdb.SearchUser.clear();
        cdb.EditSearchTitle.clear();
        c.setup(cdb);
        std::vector<int> got;
        const bool ok = cdb.SearchMovies(c.own, c.showAll, c.order);
        EXPECT_EQ(ok, !c.refused);
        EXPECT_TRUE(cdb.ErrorText.isEmpty()) << cdb.ErrorText.toStdString();
        got = ids(cdb.SearchResults);
        if (c.showAll)
            std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(ChapterDbSearchTest, ResultRowsAndUploaders)
{
    cdb.SearchTitle = QStringLiteral("Zeta");
    ASSERT_TRUE(cdb.SearchMovies(false, false, oboDef));
    ASSERT_EQ(cdb.SearchResults.size(), 3);
    const TMovieData &m = cdb.SearchResults[0];
    EXPECT_EQ(m.m_id, "9");
    EXPECT_EQ(m.m_uid, "2");
    EXPECT_EQ(m.u_name, "ChapterGrabber");
    EXPECT_EQ(m.m_disc, "1");
    EXPECT_EQ(m.m_episode, "E01");
    EXPECT_EQ(m.m_duration, "01:30:00.000000000");
    EXPECT_EQ(m.m_chapters, "12");
    EXPECT_EQ(m.m_downloads, "9");
    EXPECT_TRUE(m.m_chapnaming);
    EXPECT_EQ(m.m_cgid, "4712");
    EXPECT_EQ(cdb.SearchResults[2].m_cgid, "");
    EXPECT_TRUE(m.m_chaps.isEmpty());

    // Uploads above 0, never the grabber account, fewest uploads first.
    ASSERT_TRUE(cdb.LoadUploaders());
    QStringList names;
    for (; !cdb.Eof(); cdb.Next())
        names << cdb.FieldAsString(QStringLiteral("u_id")) + QLatin1Char(':') + cdb.FieldAsString(QStringLiteral("u_name"));
    EXPECT_EQ(names, QStringList({"4:bob", "3:alice"}));
}

// The title search reads only the movies of the title through the key that holds its whole
// default order (title, episode, disc, language, frame rate, downloads), without a temporary
// table and without sorting, whatever share of the movies matches: so it stays fast among 100,000.
TEST_F(ChapterDbSearchTest, TitleSearchReadsTheKeyInTitleOrder)
{
    ASSERT_TRUE(admin(QStringLiteral("INSERT INTO movies (m_uid,m_title,m_episode,m_notes,m_chapnaming,m_chaps) "
                                     "SELECT 3 + seq % 3, CONCAT(IF(seq % 10 = 0, 'The', 'Other'), ' ', seq), '', '', 1, '' "
                                     "FROM seq_1_to_5000")));
    ASSERT_TRUE(admin(QStringLiteral("ANALYZE TABLE movies, users")));
    cdb.SearchTitle = QStringLiteral("The");
    ASSERT_TRUE(cdb.SearchMovies(false, false, oboDef)) << cdb.ErrorText.toStdString();
    EXPECT_EQ(cdb.SearchResults.size(), 500);
    ASSERT_EQ(cdb.SQLText.size(), 1);

    ASSERT_TRUE(admin(QStringLiteral("SELECT 1"))); // the chapter database is the admin's current one
    QSqlQuery explain(server().admin());
    ASSERT_TRUE(explain.prepare(QStringLiteral("EXPLAIN ") + cdb.SQLText.first().Text));
    for (auto it = cdb.SQLText.first().Params.cbegin(); it != cdb.SQLText.first().Params.cend(); ++it)
        explain.bindValue(it.key(), it.value());
    ASSERT_TRUE(explain.exec());
    int movies = 0;
    while (explain.next()) {
        const QSqlRecord row = explain.record();
        const QString table = row.value(QStringLiteral("table")).toString();
        const QString extra = row.value(QStringLiteral("Extra")).toString();
        SCOPED_TRACE(table.toStdString() + " " + extra.toStdString());
        EXPECT_FALSE(extra.contains(QLatin1String("temporary")));
        if (table == QLatin1String("M")) {
            ++movies;
            EXPECT_EQ(row.value(QStringLiteral("key")).toString(), QStringLiteral("m_title_order"));
            EXPECT_EQ(row.value(QStringLiteral("type")).toString(), QStringLiteral("range"));
            EXPECT_FALSE(extra.contains(QLatin1String("filesort")));
        }
    }
    EXPECT_EQ(movies, 1);
}
