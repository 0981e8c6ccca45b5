// What the user waits for in the window, under X11 (run it under `xvfb-run -a`): each figure is
// a new process started the way the program starts, timed by its own CPU time (user + system,
// every thread) up to the first paint of its main window:
//   bare      a bare Qt main window of the program's size (the floor)
//   startup   the program with its settings, key bindings and 350 favourites
//   chapters  the program opening a chapters XML file of 10,000 chapters (4 editions, nested
//             3 deep, 2 displays each), to the Matroska editor's tree drawn with its rows
//   tags      the program opening 10,000 simple tags in the tags editor (-l mvMTTags), to the
//             tags tree drawn with its rows
//   earlier   with MORVANE_BENCH_EARLIER naming the bench_window of another build (an earlier
//             commit built alike): that build's program started on the same settings, the
//             start-up of the same work in the same rounds
// The kinds run in turn within each iteration, so they share the machine's load alike. The
// benchmark's time is the program's start-up; the counters give the median of every kind and of
// the differences within a round.
//
// BM_OpenRoutes: the program opening 100,000 chapters by each route a file takes (the built-in
// Matroska reader, mkvextract, a chapters XML file), each figure over the start-up of its round,
// and with MORVANE_BENCH_EARLIER the earlier build's figures and the ratio to them.
//
// A kind can be run alone (for a profiler): bench_window --child bare
//                                            bench_window --child program CONFIG [ARGS...]
#include "BenchSmoke.h"
#include "BenchChild.h"
#include "ManyChaptersFiles.h"
#include "app/RegisterFeatures.h"
#include "editors/ui/MatroskaTreeView.h"
#include "mktools/ui/TagsEditorUi.h"
#include "settings/Favorites.h"
#include "shell/FeatureServices.h"
#include "shell/MorvaneBase.h"
#include "shell/Startup.h"
#include "shell/ui/MainWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>
#include <unistd.h>

namespace {

// Watches the application for the first paint of what the user waits for once armed: the main
// window, or with a file the editor's tree holding its rows (a Matroska chapters or a tags tree;
// the file is read after the window first shows). After that paint has been flushed it prints
// the process's CPU time and ends the process (or, with close, closes the window so the program
// ends the normal way and writes its files).
class TFirstPaint : public QObject
{
public:
    TFirstPaint(bool close, bool tree) : m_close(close), m_tree(tree) {}
    bool m_armed = true;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_armed || m_seen || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        if (m_tree ? !IsFilledTree(watched) : !qobject_cast<QMainWindow *>(watched))
            return false;
        m_seen = true;
        QWidget *window = static_cast<QWidget *>(watched)->window();
        QTimer::singleShot(0, window, [this, window] {
            std::printf("cpu_ns %lld\n", static_cast<long long>(benchchild::ProcessCpuNs()));
            std::fflush(stdout);
            if (m_close)
                window->close();
            else
                _exit(0); // the exit is not what the user waits for
        });
        return false;
    }

private:
    // The viewport of an editor's tree that shows rows.
    static bool IsFilledTree(QObject *watched)
    {
        QObject *view = watched->parent();
        auto *tree = qobject_cast<QTreeView *>(view);
        if (!tree || (!dynamic_cast<TMatroskaTreeView *>(tree) && !dynamic_cast<TTagsTreeView *>(tree)))
            return false;
        return tree->viewport() == watched && tree->model() && tree->model()->rowCount() > 0 && tree->isVisible();
    }

    bool m_close;
    bool m_tree;
    bool m_seen = false;
};

int BareChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    TFirstPaint watch(false, false);
    app.installEventFilter(&watch);
    QMainWindow window;
    window.resize(990, 620);
    window.setWindowTitle(QStringLiteral("Morvane"));
    window.show();
    return app.exec();
}

// args: CONFIG [ARGS...]. CONFIG with the suffix "+close": the program ends by closing the
// window (the preparation run, which writes the settings).
int ProgramChild(const QStringList &args)
{
    QString config = args.value(0);
    const bool close = config.endsWith(QLatin1String("+close"));
    if (close)
        config.chop(6);
    ConfigFolder = config;
    RegisterFeatures(FeatureFactories());

    // With files, the paint that counts is the editor's tree showing them, after they were
    // opened.
    static TFirstPaint watch(close, args.size() >= 2);
    TStartupHooks &hooks = StartupHooks();
    // The application object exists from the channel's server on (the single-instance check
    // runs before it).
    auto serve = hooks.ServeSingleInstance;
    hooks.ServeSingleInstance = [serve] {
        qApp->installEventFilter(&watch);
        if (serve)
            serve();
    };
    watch.m_armed = args.size() < 2;
    auto open = hooks.OpenCommandLineFiles;
    hooks.OpenCommandLineFiles = [open](const QStringList &params) {
        open(params);
        watch.m_armed = true;
    };

    static QByteArrayList storage;
    storage = {QByteArrayLiteral("morvane")};
    for (qsizetype i = 1; i < args.size(); ++i)
        storage.append(QFile::encodeName(args.at(i)));
    static std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return RunProgram(int(storage.size()), argv.data());
}

// ---- fixtures ---------------------------------------------------------------------------------

QString Time(qint64 ns)
{
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ns / 3600000000000LL, 2, 10, QLatin1Char('0'))
        .arg(ns / 60000000000LL % 60, 2, 10, QLatin1Char('0'))
        .arg(ns / 1000000000LL % 60, 2, 10, QLatin1Char('0'))
        .arg(ns % 1000000000LL, 9, 10, QLatin1Char('0'));
}

// 4 editions of 100 chapters, each with 4 nested ones that hold 5 each: 10,000 chapters, each
// with an English and a German display.
QByteArray ChaptersXml()
{
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters>\n");
    int n = 0;
    std::function<void(int, int)> atom = [&](int depth, int indent) {
        const QString pad(indent, QLatin1Char(' '));
        const qint64 start = qint64(n) * 1000000000LL;
        x += pad + QStringLiteral("<ChapterAtom>\n");
        x += pad + QStringLiteral("  <ChapterUID>%1</ChapterUID>\n").arg(1000000000ULL + quint64(n));
        x += pad + QStringLiteral("  <ChapterTimeStart>%1</ChapterTimeStart>\n").arg(Time(start));
        x += pad + QStringLiteral("  <ChapterTimeEnd>%1</ChapterTimeEnd>\n").arg(Time(start + 1000000000LL));
        x += pad + QStringLiteral("  <ChapterFlagHidden>0</ChapterFlagHidden>\n");
        x += pad + QStringLiteral("  <ChapterFlagEnabled>1</ChapterFlagEnabled>\n");
        x += pad + QStringLiteral("  <ChapterDisplay>\n") + pad
            + QStringLiteral("    <ChapterString>Chapter %1</ChapterString>\n").arg(n) + pad
            + QStringLiteral("    <ChapterLanguage>eng</ChapterLanguage>\n") + pad
            + QStringLiteral("    <ChapLanguageIETF>en</ChapLanguageIETF>\n") + pad + QStringLiteral("  </ChapterDisplay>\n");
        x += pad + QStringLiteral("  <ChapterDisplay>\n") + pad
            + QStringLiteral("    <ChapterString>Kapitel %1</ChapterString>\n").arg(n) + pad
            + QStringLiteral("    <ChapterLanguage>ger</ChapterLanguage>\n") + pad
            + QStringLiteral("    <ChapLanguageIETF>de</ChapLanguageIETF>\n") + pad + QStringLiteral("  </ChapterDisplay>\n");
        ++n;
        if (depth < 3)
            for (int i = 0; i < (depth == 1 ? 4 : 5); ++i)
                atom(depth + 1, indent + 2);
        x += pad + QStringLiteral("</ChapterAtom>\n");
    };
    for (int e = 0; e < 4; ++e) {
        x += QStringLiteral("  <EditionEntry>\n    <EditionUID>%1</EditionUID>\n").arg(100 + e);
        for (int i = 0; i < benchsmoke::Size(100, 4); ++i)
            atom(1, 4);
        x += QStringLiteral("  </EditionEntry>\n");
    }
    x += QStringLiteral("</Chapters>\n");
    return x.toUtf8();
}

// 100 tags of 100 simple tags each.
QByteArray TagsXml()
{
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tags>\n");
    for (int t = 0; t < benchsmoke::Size(100, 10); ++t) {
        x += QStringLiteral("  <Tag>\n    <Targets>\n      <TargetTypeValue>30</TargetTypeValue>\n"
                            "      <ChapterUID>%1</ChapterUID>\n    </Targets>\n")
                 .arg(1000000000ULL + quint64(t));
        for (int s = 0; s < 100; ++s)
            x += QStringLiteral("    <Simple>\n      <Name>NAME_%1</Name>\n      <String>Text %2</String>\n"
                                "      <TagLanguage>eng</TagLanguage>\n    </Simple>\n")
                     .arg(s)
                     .arg(t * 100 + s);
        x += QStringLiteral("  </Tag>\n");
    }
    x += QStringLiteral("</Tags>\n");
    return x.toUtf8();
}

// The median of a kind's rounds.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct TChildRun
{
    double cpuMs = -1;
    double wallMs = 0;
    QString error;
};

TChildRun RunChild(const QStringList &args, const QString &program = QString())
{
    TChildRun run;
    QProcess p;
    QElapsedTimer wall;
    wall.start();
    p.start(program.isEmpty() ? QCoreApplication::applicationFilePath() : program,
            QStringList{QStringLiteral("--child")} + args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        run.error = QStringLiteral("child run failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return run;
    }
    run.wallMs = double(wall.nsecsElapsed()) / 1e6;
    const QByteArray out = p.readAllStandardOutput();
    const qsizetype at = out.lastIndexOf("cpu_ns ");
    if (at < 0)
        run.error = QStringLiteral("child gave no time: ") + QString::fromLocal8Bit(p.readAllStandardError());
    else
        run.cpuMs = out.mid(at + 7, out.indexOf('\n', at) - at - 7).toDouble() / 1e6;
    return run;
}

struct TFixture
{
    QTemporaryDir dir;
    QString config;
    QString chapters;
    QString tags;
    QString error;

    TFixture()
    {
        config = dir.filePath(QStringLiteral("config"));
        chapters = dir.filePath(QStringLiteral("chapters.xml"));
        tags = dir.filePath(QStringLiteral("tags.xml"));
        QDir().mkpath(config);
        for (const auto &[path, bytes] : {std::pair{chapters, ChaptersXml()}, std::pair{tags, TagsXml()}}) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                error = QStringLiteral("fixture not written");
        }
        // One run that ends the normal way writes the settings and key bindings; then the
        // favourites.
        const TChildRun prepare = RunChild({QStringLiteral("program"), config + QStringLiteral("+close")});
        if (!prepare.error.isEmpty()) {
            error = prepare.error;
            return;
        }
        TFavorites favorites(config + QStringLiteral("/Favorites.mvf"));
        favorites.LoadFavorites();
        for (int type = fttTagName; type <= fttMenuEdition; ++type) {
            favorites.SetCurrentFavoriteType(TFavoriteTextType(type));
            for (int i = 0; i < 35; ++i)
                favorites.AddFavorite(QStringLiteral("Favourite %1 of kind %2").arg(i).arg(type));
            favorites.SaveFavoritesCategory();
        }
        if (favorites.FavoriteList(fttChapName).size() != 35 || !QFile::exists(config + QStringLiteral("/Morvane.ini")))
            error = QStringLiteral("settings or favourites not written");
    }
};

// The fixture of a benchmark in the window, made once; nullptr (the benchmark skipped) without
// an X display or when it could not be made.
template <class Fixture>
const Fixture *WindowFixture(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs an X display: run under xvfb-run -a");
        return nullptr;
    }
    static Fixture fx;
    if (!fx.error.isEmpty()) {
        state.SkipWithError(fx.error.toStdString().c_str());
        return nullptr;
    }
    return &fx;
}

void BM_WindowSideBySide(benchmark::State &state)
{
    const TFixture *const found = WindowFixture<TFixture>(state);
    if (!found)
        return;
    const TFixture &fx = *found;
    const QStringList kinds[] = {
        {QStringLiteral("bare")},
        {QStringLiteral("program"), fx.config},
        {QStringLiteral("program"), fx.config, fx.chapters},
        {QStringLiteral("program"), fx.config, QStringLiteral("-l"), QStringLiteral("mvMTTags"), fx.tags},
    };
    const char *names[] = {"bare", "startup", "chapters", "tags", "earlier"};
    const QString earlier = qEnvironmentVariable("MORVANE_BENCH_EARLIER");
    const int count = earlier.isEmpty() ? 4 : 5;
    std::vector<double> cpu[5], wall[5], overBare, chaptersOver, tagsOver, overEarlier;
    for (auto _ : state) {
        double these[5] = {};
        for (int k = 0; k < count; ++k) {
            const TChildRun run = k < 4 ? RunChild(kinds[k]) : RunChild(kinds[1], earlier);
            if (!run.error.isEmpty()) {
                state.SkipWithError(run.error.toStdString().c_str());
                return;
            }
            these[k] = run.cpuMs;
            cpu[k].push_back(run.cpuMs);
            wall[k].push_back(run.wallMs);
        }
        // The differences within one round, where the kinds met the same load.
        overBare.push_back(these[1] - these[0]);
        chaptersOver.push_back(these[2] - these[1]);
        tagsOver.push_back(these[3] - these[1]);
        if (count > 4)
            overEarlier.push_back(these[1] - these[4]);
        state.SetIterationTime(these[1] / 1e3);
    }
    // Medians: one round that met a burst of other work does not move them.
    for (int k = 0; k < count; ++k) {
        state.counters[std::string(names[k]) + "_cpu_ms"] = Median(cpu[k]);
        state.counters[std::string(names[k]) + "_wall_ms"] = Median(wall[k]);
    }
    state.counters["startup_over_bare_ms"] = Median(overBare);
    if (count > 4)
        state.counters["startup_over_earlier_ms"] = Median(overEarlier);
    state.counters["chapters_over_startup_ms"] = Median(chaptersOver);
    state.counters["tags_over_startup_ms"] = Median(tagsOver);
}
BENCHMARK(BM_WindowSideBySide)->UseManualTime()->Iterations(benchsmoke::Iterations(10))->Unit(benchmark::kMillisecond);

// ---- the open routes ----------------------------------------------------------------------------

// One edition of 100,000 chapters with two displays each, opened from the command line into the
// Matroska editor to its tree drawn, by each route a file takes: a Matroska file of mkvmerge's
// through the built-in reader, the same file through mkvextract (the reader off in the settings),
// and the same chapters as a chapters XML file. The program's own CPU time: mkvextract's and
// mkvmerge's is their processes'. MORVANE_BENCH_KEEP keeps the files (mkvmerge takes minutes).
struct TRouteFixture
{
    QTemporaryDir dir;
    QString reader;     // settings with the built-in reader on (the default)
    QString extract;    // settings with it off: Matroska files are read by mkvextract
    QString xml, mkv;
    QString error;

    TRouteFixture()
    {
        QString keep = qEnvironmentVariable("MORVANE_BENCH_KEEP");
        if (keep.isEmpty() || benchsmoke::On())
            keep = dir.path();
        const int chapters = int(benchsmoke::Size(100000, 100));
        xml = manychapters::XmlFile(keep, chapters, 2);
        mkv = manychapters::MkvFile(keep, chapters);
        if (xml.isEmpty() || mkv.isEmpty()) {
            error = QStringLiteral("files of many chapters not made");
            return;
        }
        reader = dir.filePath(QStringLiteral("reader"));
        extract = dir.filePath(QStringLiteral("extract"));
        for (const QString &config : {reader, extract}) {
            QDir().mkpath(config);
            const TChildRun prepare = RunChild({QStringLiteral("program"), config + QStringLiteral("+close")});
            if (!prepare.error.isEmpty()) {
                error = prepare.error;
                return;
            }
        }
        QFile ini(extract + QStringLiteral("/Morvane.ini"));
        QByteArray text;
        if (ini.open(QIODevice::ReadOnly))
            text = ini.readAll();
        ini.close();
        const qsizetype at = text.indexOf("\nmVMatroskaParser=");
        if (at < 0) {
            error = QStringLiteral("the reader's setting not found");
            return;
        }
        const qsizetype end = text.indexOf('\n', at + 1);
        text.replace(at, (end < 0 ? text.size() : end) - at, "\nmVMatroskaParser=0");
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate) || ini.write(text) != text.size())
            error = QStringLiteral("settings not written");
    }
};

void BM_OpenRoutes(benchmark::State &state)
{
    const TRouteFixture *const found = WindowFixture<TRouteFixture>(state);
    if (!found)
        return;
    const TRouteFixture &fx = *found;
    // The start-up first: each route's figure is what it adds to it in the same round.
    const QStringList kinds[] = {
        {QStringLiteral("program"), fx.reader},
        {QStringLiteral("program"), fx.reader, fx.mkv},
        {QStringLiteral("program"), fx.extract, fx.mkv},
        {QStringLiteral("program"), fx.reader, fx.xml},
    };
    const char *names[] = {"startup", "reader", "mkvextract", "xml"};
    // The earlier build opens the same files with the same settings, in the same rounds.
    const QString earlier = qEnvironmentVariable("MORVANE_BENCH_EARLIER");
    const int builds = earlier.isEmpty() ? 1 : 2;
    std::vector<double> over[2][4], toEarlier[4];
    for (auto _ : state) {
        double these[2][4] = {};
        for (int b = 0; b < builds; ++b)
            for (int k = 0; k < 4; ++k) {
                const TChildRun run = RunChild(kinds[k], b ? earlier : QString());
                if (!run.error.isEmpty()) {
                    state.SkipWithError(run.error.toStdString().c_str());
                    return;
                }
                these[b][k] = run.cpuMs;
                if (k > 0)
                    over[b][k].push_back(run.cpuMs - these[b][0]);
            }
        if (builds > 1)
            for (int k = 1; k < 4; ++k)
                toEarlier[k].push_back((these[0][k] - these[0][0]) / std::max(1.0, these[1][k] - these[1][0]));
        state.SetIterationTime(these[0][2] / 1e3);
    }
    for (int k = 1; k < 4; ++k) {
        state.counters[std::string(names[k]) + "_over_startup_ms"] = Median(over[0][k]);
        if (builds > 1) {
            state.counters[std::string("earlier_") + names[k] + "_over_startup_ms"] = Median(over[1][k]);
            state.counters[std::string(names[k]) + "_to_earlier"] = Median(toEarlier[k]);
        }
    }
}
BENCHMARK(BM_OpenRoutes)->UseManualTime()->Iterations(benchsmoke::Iterations(5))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--child") {
        if (std::string(argv[2]) == "bare")
            return BareChild(argc, argv);
        QStringList args;
        for (int i = 3; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        return ProgramChild(args);
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
