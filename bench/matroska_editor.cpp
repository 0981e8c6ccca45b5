// The Matroska editor with a 10,000-chapter tree, offscreen: handing the tree to a tab and
// painting it for the first time, scrolling to the end, expanding everything, and one edit in
// the middle. Goal: model build and first paint well under 300 ms; the rest without delay.
#include "editors/MatroskaTreeModel.h"
#include "editors/ui/MatroskaEditor.h"
#include "editors/ui/MatroskaTreeView.h"
#include "model/MatroskaChapters.h"
#include "shell/MorvaneBase.h"
#include "shell/ui/Controls.h"

#include <QApplication>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace {

// Ten editions of 1,000 chapters; every tenth chapter holds two nested ones.
std::unique_ptr<TMkChapters> bigTree()
{
    // With the nested chapters the tree holds 12,000 atoms: each edition has 1,000 at the top and
    // 200 below them.
    auto t = std::make_unique<TMkChapters>();
    t->SetLoading(true, false);
    for (int e = 0; e < 10; ++e) {
        t->AddEdition(e, 0, false, false, false);
        for (int c = 0; c < 1000; ++c) {
            // Starts are in nanoseconds, one second apart. The path gives the place in the tree,
            // so a parent has to be added before its nested chapters.
            TChapterAtom *a = t->AddAtom({e, c}, 0, qint64(c) * 1000000000, 0, true, false);
            a->AddDisplay(0, QStringLiteral("Chapter"), QStringLiteral("en"), ntNumbered, true, 4);
            if (c % 10 == 0)
                for (int n = 0; n < 2; ++n)
                    t->AddAtom({e, c, n}, 0, qint64(c) * 1000000000 + n, 0, true, false);
        }
    }
    t->SetLoading(false, true);
    return t;
}

// The editor works on a page control owned by host. Members are destroyed in reverse order, so the
// editor goes before the widgets it uses.
struct Fixture
{
    QWidget host;
    TPageControl *pages;
    std::unique_ptr<TMatroska> editor;
    Fixture()
    {
        host.resize(1000, 800);
        pages = new TPageControl(&host);
        pages->setGeometry(0, 0, 1000, 800);
        TMatroskaEditorWidgets w;
        w.Pages = pages;
        ActiveEditor = mvMatroska;
        editor = std::make_unique<TMatroska>(w);
        host.show();
        // Lets the show events run here, so they don't fall into the first timed pass.
        QApplication::processEvents();
    }
};

void BM_HandOverAndFirstPaint(benchmark::State &state)
{
    Fixture f;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = bigTree();
        state.ResumeTiming();
        f.editor->AddMatroskaTab(std::move(tree), QString());
        // repaint() paints at once, where update() would only queue it, so the paint falls inside
        // the timed part.
        f.editor->CurrentTab()->Tree->viewport()->repaint();
        state.PauseTiming();
        // Closing the tab and running the queued events untimed lets each pass start without the
        // last one's tree.
        f.editor->CloseMatroskaTabs(true, true);
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HandOverAndFirstPaint)->Unit(benchmark::kMillisecond);

// One tab serves all passes, so each pass has to leave the tree ready for the next.
void BM_ScrollExpandEdit(benchmark::State &state)
{
    Fixture f;
    f.editor->AddMatroskaTab(bigTree(), QString());
    TMatroskaTab *tab = f.editor->CurrentTab();
    for (auto _ : state) {
        tab->Tree->verticalScrollBar()->setValue(tab->Tree->verticalScrollBar()->maximum());
        tab->Tree->viewport()->repaint();
        f.editor->ExpandAllNodes(true);
        tab->Tree->viewport()->repaint();
        // Indexes count from zero: the sixth edition, halfway down its chapters. 500 is a multiple
        // of ten, so this chapter has nested ones.
        tab->Focus({5, 500});
        f.editor->AddElement(itAfter, dtChapter);
        // Paired with the insertion, so the tree doesn't grow from pass to pass. One repaint then
        // shows both edits.
        f.editor->DeleteElement();
        tab->Tree->viewport()->repaint();
        // Collapsed again so that the next pass has something to expand; this is timed as well.
        f.editor->ExpandAllNodes(false);
    }
}
BENCHMARK(BM_ScrollExpandEdit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform when constructed. A value already
    // set is kept, so the run can use a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
