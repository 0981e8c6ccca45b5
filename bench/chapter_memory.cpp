// Memory a chapter costs on its way from a file into the window: the flat list the loader reads
// (a DGIndexNV index and an OGG list), the chapter tree read from chapters XML, and the
// Matroska editor's tab (tree, model and view) a flat list is imported into. Reported as the
// counter "bytes_per_chapter" (heap growth while the result is held, divided by the chapters);
// the time is that of the step. The chapter limit (model/ChapterLimits.h) times these figures
// is what the program may need for one file.
#include "BenchSmoke.h"
#include "editors/ui/MatroskaEditor.h"
#include "editors/ui/MatroskaTreeView.h"
#include "model/ChapterLimits.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "shell/MorvaneBase.h"
#include "shell/ui/Controls.h"
#include "sources/LoadSystem.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

// Bytes the heap holds now (small blocks and mapped ones).
qint64 HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks) + qint64(m.hblkhd);
}

QString DgiText(int frames)
{
    QString t = QStringLiteral("DGMPGIndexFileNV16 DGIndexNV 2053 X64\nFPS 25 / 1\n");
    for (int i = 0; i < frames; ++i)
        t += QString::number(i * 12) + QStringLiteral(":FRM I\n");
    return t;
}

QString OggText(int chapters)
{
    QString t;
    for (int i = 0; i < chapters; ++i)
        t += QStringLiteral("CHAPTER%1=%2:%3:%4.000\r\nCHAPTER%1NAME=Chapter %1\r\n")
                 .arg(i + 1)
                 .arg(i / 3600, 2, 10, QLatin1Char('0'))
                 .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                 .arg(i % 60, 2, 10, QLatin1Char('0'));
    return t;
}

// Chapters with two displays each, as mkvextract writes them.
QString ChaptersXmlText(int chapters)
{
    QString t = QStringLiteral("<?xml version=\"1.0\"?><Chapters><EditionEntry>");
    for (int i = 0; i < chapters; ++i)
        t += QStringLiteral("<ChapterAtom><ChapterUID>%1</ChapterUID><ChapterTimeStart>00:00:%2.000000000"
                            "</ChapterTimeStart><ChapterFlagHidden>0</ChapterFlagHidden><ChapterFlagEnabled>1"
                            "</ChapterFlagEnabled><ChapterDisplay><ChapterString>Chapter %1</ChapterString>"
                            "<ChapLanguageIETF>en</ChapLanguageIETF></ChapterDisplay><ChapterDisplay><ChapterString>"
                            "Kapitel %1</ChapterString><ChapLanguageIETF>de</ChapLanguageIETF></ChapterDisplay>"
                            "</ChapterAtom>")
                 .arg(i + 1)
                 .arg(i % 60, 2, 10, QLatin1Char('0'));
    return t + QStringLiteral("</EditionEntry></Chapters>");
}

void Report(benchmark::State &state, qint64 bytes, int chapters)
{
    state.counters["bytes_per_chapter"] = double(bytes) / double(chapters);
    state.counters["chapters"] = chapters;
}

void BM_LoaderDgi(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QString text = DgiText(n);
    TLoadSystem ls;
    qint64 bytes = 0;
    for (auto _ : state) {
        TSimpleChaps list;
        list.Text = text;
        list.Format = cfDGIndexMPG_dgi;
        const qint64 before = HeapInUse();
        if (ls.ReadDGIndex(list, false, false) != leOK || list.Count() != n)
            state.SkipWithError("not every frame read");
        bytes = HeapInUse() - before;
    }
    Report(state, bytes, n);
}
BENCHMARK(BM_LoaderDgi)->Arg(benchsmoke::Size(100000))->Arg(benchsmoke::Size(MaxChapters))->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(3));

void BM_LoaderOgg(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QString text = OggText(n);
    TLoadSystem ls;
    qint64 bytes = 0;
    for (auto _ : state) {
        TSimpleChaps list;
        list.Text = text;
        list.Format = cfOGG_txt;
        const qint64 before = HeapInUse();
        if (ls.ReadOggChapters(list) != leOK || list.Count() != n)
            state.SkipWithError("not every chapter read");
        bytes = HeapInUse() - before;
    }
    Report(state, bytes, n);
}
BENCHMARK(BM_LoaderOgg)->Arg(benchsmoke::Size(100000))->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(3));

void BM_ChaptersXmlTree(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QString text = ChaptersXmlText(n);
    qint64 bytes = 0;
    for (auto _ : state) {
        const qint64 before = HeapInUse();
        TMkChapters tree;
        QString error;
        if (!LoadChaptersXmlText(tree, text, error))
            state.SkipWithError(error.toStdString().c_str());
        bytes = HeapInUse() - before;
    }
    Report(state, bytes, n);
}
BENCHMARK(BM_ChaptersXmlTree)->Arg(benchsmoke::Size(100000))->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(3));

// A flat list (the index's key frames) imported into a new Matroska tab and painted, as the
// window does with a loaded index: the tab's tree, model and view together.
void BM_MatroskaEditorTab(benchmark::State &state)
{
    const int n = int(state.range(0));
    TSimpleChaps list;
    list.Text = DgiText(n);
    list.Format = cfDGIndexMPG_dgi;
    TLoadSystem ls;
    ls.ReadDGIndex(list, false, false);
    list.Text.clear();
    QWidget host;
    host.resize(1000, 800);
    auto *pages = new TPageControl(&host);
    pages->setGeometry(0, 0, 1000, 800);
    TMatroskaEditorWidgets w;
    w.Pages = pages;
    ActiveEditor = mvMatroska;
    auto editor = std::make_unique<TMatroska>(w);
    host.show();
    QApplication::processEvents();
    qint64 bytes = 0;
    for (auto _ : state) {
        const qint64 before = HeapInUse();
        editor->AddSimpleChapsToMatroska(&list, false);
        editor->CurrentTab()->Tree->viewport()->repaint();
        QApplication::processEvents();
        bytes = HeapInUse() - before;
        state.PauseTiming();
        editor->CloseMatroskaTabs(true, true);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    Report(state, bytes, n);
}
BENCHMARK(BM_MatroskaEditorTab)->Arg(benchsmoke::Size(100000))->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(2));

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
