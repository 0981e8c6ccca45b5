// Chapter database against a private local MariaDB server: title searches, and uploads of a
// 500-chapter record with tags (pack, compress, one transaction with counter and log row).
#include <benchmark/benchmark.h>

#include <QCoreApplication>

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
BENCHMARK(BM_Upload500Chapters)->Iterations(1000)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_Search)->Iterations(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    testsupport::ChapterDbServer db;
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
