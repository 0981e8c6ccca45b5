// Chapter database against a private local MariaDB server: title searches, and uploads of a
// 500-chapter record with tags (pack, compress, one transaction with counter and log row); then
// the title search among 100,000 movies (run last: it adds them).
#include "BenchSmoke.h"
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>

#include "common/MariaDbServer.h"
#include "database/ChapterDataBase.h"

namespace {

testsupport::ChapterDbServer *server = nullptr;

QString chaptersXml(int count)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters><EditionEntry>");
    for (int i = 0; i < count; ++i)
        xml += QStringLiteral("<ChapterAtom><ChapterUID>%1</ChapterUID><ChapterTimeStart>00:%2:00.000000000"
                              "</ChapterTimeStart><ChapterDisplay><ChapterString>Chapter %1</ChapterString>"
                              "<ChapLanguageIETF>en</ChapLanguageIETF></ChapterDisplay></ChapterAtom>")
                   .arg(1000000 + i)
                   .arg(i % 60, 2, 10, QLatin1Char('0'));
    return xml + QStringLiteral("</EditionEntry></Chapters>\n");
}

bool loggedIn(TChapterDataBase &db, benchmark::State &state)
{
    SetChapterDBServerHost(QStringLiteral("127.0.0.1"));
    SetChapterDBServerPort(server->server.port());
    SetChapterDBServerDatabase(server->database);
    SetChapterDBServerUser(server->user);
    SetChapterDBServerPassword(server->password);
    if (db.ConnectDataBase(dbhBuiltInServer, QString()) && db.LoginUser(QStringLiteral("bench"), QStringLiteral("bench-pw")))
        return true;
    state.SkipWithError(db.ErrorText.toStdString().c_str());
    return false;
}

void BM_Upload500Chapters(benchmark::State &state)
{
    TChapterDataBase db;
    if (!loggedIn(db, state))
        return;
    TMovieData m;
    m.m_title = QStringLiteral("Benchmark upload");
    m.m_chapters = QStringLiteral("500");
    m.m_chaps = chaptersXml(500);
    m.m_tags = QStringLiteral("<Tags><Tag><Simple><Name>TITLE</Name><String>Bench</String></Simple></Tag></Tags>");
    int n = 0;
    for (auto _ : state) {
        m.m_episode = QString::number(++n);
        if (!db.UploadMovie(m)) {
            state.SkipWithError(db.ErrorText.toStdString().c_str());
            break;
        }
    }
}
BENCHMARK(BM_Upload500Chapters)->Iterations(benchsmoke::Iterations(1000))->Unit(benchmark::kMillisecond);

void BM_Search(benchmark::State &state)
{
    TChapterDataBase db;
    if (!loggedIn(db, state))
        return;
    const QStringList titles{QStringLiteral("Bench"), QStringLiteral("Benchmark u"), QStringLiteral("Film 1"),
                             QStringLiteral("Film_2"), QStringLiteral("Nothing")};
    int i = 0;
    for (auto _ : state) {
        db.SearchTitle = titles[i++ % titles.size()];
        if (!db.SearchMovies(false, false, oboDef)) {
            state.SkipWithError(db.ErrorText.toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(db.SearchResults.size());
    }
}
BENCHMARK(BM_Search)->Iterations(benchsmoke::Iterations(10000))->Unit(benchmark::kMicrosecond);

// 100,000 movies, a tenth of them starting with "The", searched by that word: through the
// program (rows read into records), and the same statement on a plain connection of the same
// kind with the rows only stepped through (the server's share and the transfer).
const int kManyMovies = int(benchsmoke::Size(100000, 5000));

// The program's statement of that search, as it sends it.
TSqlStatement searchStatement(TChapterDataBase &db)
{
    db.SearchTitle = QStringLiteral("The");
    if (!db.SearchMovies(false, false, oboDef) || db.SQLText.isEmpty())
        return {};
    return db.SQLText.first();
}

bool seedManyMovies(benchmark::State &state)
{
    static bool seeded = false;
    if (seeded)
        return true;
    const qint64 have = server->server.adminValue(QStringLiteral("SELECT COUNT(*) FROM movies")).toLongLong();
    const QVariant chaps = TChapterDataBase::PackBlob(chaptersXml(20));
    // Some movies are there already (the other benchmarks' uploads): only the rest is added.
    const bool ok = kManyMovies <= have || server->server.adminExec(
        QStringLiteral("INSERT INTO movies (m_uid,m_title,m_episode,m_notes,m_chapnaming,m_chaps) "
                       "SELECT 2 + seq % 300, CONCAT(IF(seq % 10 = 0, 'The', ELT(1 + (seq DIV 10) % 12, 'Star', 'Love', "
                       "'Night', 'Last', 'Dark', 'Blue', 'Lost', 'City', 'Deep', 'Wild', 'Silent', 'Golden')), ' ', "
                       "ELT(1 + seq % 9, 'Road', 'House', 'River', 'Story', 'Game', 'Man', 'World', 'Sea', 'Time'), ' ', seq), "
                       "IF(seq % 7 = 0, CONCAT('E', seq % 24), ''), 'notes', 1, ? FROM seq_1_to_%1")
            .arg(kManyMovies - have),
        {chaps});
    if (!ok || !server->server.adminExec(QStringLiteral("ANALYZE TABLE movies"))) {
        state.SkipWithError(server->server.lastAdminError().toStdString().c_str());
        return false;
    }
    // What the server makes of the statement, for the notes of a run.
    TChapterDataBase db;
    if (!loggedIn(db, state))
        return false;
    const TSqlStatement st = searchStatement(db);
    QSqlQuery explain(server->server.admin());
    explain.prepare(QStringLiteral("EXPLAIN ") + st.Text);
    for (auto it = st.Params.cbegin(); it != st.Params.cend(); ++it)
        explain.bindValue(it.key(), it.value());
    if (explain.exec()) {
        while (explain.next()) {
            QStringList cells;
            for (int i = 0; i < explain.record().count(); ++i)
                cells << explain.record().fieldName(i) + QLatin1Char('=') + explain.value(i).toString();
            std::fprintf(stderr, "EXPLAIN %s\n", qPrintable(cells.join(QLatin1Char(' '))));
        }
    }
    seeded = true;
    return true;
}

void BM_SearchCommonFirstWord(benchmark::State &state)
{
    if (!seedManyMovies(state))
        return;
    TChapterDataBase db;
    if (!loggedIn(db, state))
        return;
    qsizetype found = 0;
    for (auto _ : state) {
        db.SearchTitle = QStringLiteral("The");
        if (!db.SearchMovies(false, false, oboDef)) {
            state.SkipWithError(db.ErrorText.toStdString().c_str());
            break;
        }
        found = db.SearchResults.size();
    }
    state.counters["rows"] = double(found);
}
BENCHMARK(BM_SearchCommonFirstWord)->Iterations(benchsmoke::Iterations(20))->Unit(benchmark::kMillisecond);

void BM_SearchCommonFirstWordStatementOnly(benchmark::State &state)
{
    if (!seedManyMovies(state))
        return;
    TChapterDataBase db;
    if (!loggedIn(db, state))
        return;
    const TSqlStatement st = searchStatement(db);
    QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("bench-plain"));
    connection.setHostName(QStringLiteral("127.0.0.1"));
    connection.setPort(server->server.port());
    connection.setDatabaseName(server->database);
    connection.setUserName(server->user);
    connection.setPassword(server->password);
    if (st.Text.isEmpty() || !connection.open()) {
        state.SkipWithError("no statement or no connection");
        return;
    }
    qsizetype rows = 0;
    for (auto _ : state) {
        QSqlQuery q(connection);
        q.prepare(st.Text);
        for (auto it = st.Params.cbegin(); it != st.Params.cend(); ++it)
            q.bindValue(it.key(), it.value());
        if (!q.exec()) {
            state.SkipWithError(q.lastError().text().toStdString().c_str());
            break;
        }
        rows = 0;
        while (q.next())
            ++rows;
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_SearchCommonFirstWordStatementOnly)->Iterations(benchsmoke::Iterations(20))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    testsupport::ChapterDbServer db;
    // The tests' server keeps a 16 MB buffer pool, below InnoDB's target of free pages: it drops
    // every page right after reading it and reads the searched movies from disk on every search.
    // A server of its own default size keeps what it has read, as any configured server does.
    db.server.setExtraArgs({QStringLiteral("--innodb-buffer-pool-size=128M")});
    if (!db.start()) {
        std::fprintf(stderr, "test MariaDB server: %s %s\n", qPrintable(db.server.error()),
                     qPrintable(db.server.lastAdminError()));
        return 1;
    }
    server = &db;
    db.server.adminExec(QStringLiteral("USE chapterdb"));
    // 300 uploaders with 2000 records between them, so that the server plans as for real data.
    db.server.adminExec(QStringLiteral("INSERT INTO users (u_name,u_pass,u_email,u_uploads) VALUES ('bench',?,'',0)"),
                        {TChapterDataBase::PasswordDigest(QStringLiteral("bench-pw"))});
    db.server.adminExec(QStringLiteral("INSERT INTO users (u_name,u_pass,u_email,u_uploads) "
                                       "SELECT CONCAT('user',seq),'','',7 FROM seq_1_to_300"));
    const QVariant chaps = TChapterDataBase::PackBlob(chaptersXml(20));
    for (int i = 0; i < 2000; ++i)
        db.server.adminExec(QStringLiteral("INSERT INTO movies (m_uid,m_title,m_notes,m_chapnaming,m_chaps) "
                                           "VALUES (?,?,'',1,?)"),
                            {2 + i % 300, QStringLiteral("Film %1").arg(i), chaps});
    db.server.adminExec(QStringLiteral("ANALYZE TABLE users, movies"));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server = nullptr;
    return 0;
}
