/*
 * Lets the user pick a chapter of another Matroska file and leaves the pick in the side window's
 * SegmentLink record. The constructor builds the tree and its button bar and sets a model over the
 * chapters the panel owns. Show empties the record, then has the file read either directly by the
 * parser or by mkvextract while the window is already open. Both ways end in showRead, which gives
 * the chapters to the model and tells whether there is something to pick. Link fills the record
 * from the current row and closes the window.
 */
#include "SegmentLinkingPanel.h"
#include "shell/ui/ControlServicesUi.h"

#include "SideWindow.h"

#include "base/Texts.h"
#include "settings/SettingsKeysInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/MkvToolNixResult.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/PageBuilder.h"
#include "sources/LoadSystem.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/ToolRun.h"
#include "EventHooks.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QWidget>

namespace {
// Setting "useNodeIcons" of the Matroska editor (on while its owner is missing).
bool useNodeIcons()
{
    const TSettingBinding *b = SettingsRegistry().Find(QStringLiteral("ChapEdit_Matroska"), QStringLiteral("useNodeIcons"));
    if (!b || !b->isPresent())
        return true;
    const TSettingValue v = b->get();
    // A value of another type than bool counts as on too, and std::get is reached only when the
    // value holds a bool, so it cannot throw.
    return !std::holds_alternative<bool>(v) || std::get<bool>(v);
}
} // namespace

TSegmentLinkingPanel::TSegmentLinkingPanel(TFrm_DFF &window, TPageBuilder &b, TPanel *panel)
    : QObject(&window), m_window(window), m_chapters(std::make_unique<TMkChapters>())
{
    TComponentRegistry &r = b.Registry();
    QBoxLayout *box = TPageBuilder::VBox(panel);
    box->setSpacing(6);
    QLabel *label = NamedLabel(r, panel, QStringLiteral("Lbl_SegLink_Chapter"), TLangText::Component(212));
    box->addWidget(label);
    auto *tree = new QTreeView(panel);
    r.Register(tree, QStringLiteral("VST_SegLink"), TComponentKind::VirtualStringTree);
    box->addWidget(tree, 1);
    // As the tree's buddy, the label passes the focus to the tree when its text has a shortcut
    // letter.
    label->setBuddy(tree);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setUniformRowHeights(true);
    tree->setAlternatingRowColors(true);

    const QList<TBarButton> buttons = {{QStringLiteral("SpB_SegLink_Xbar_Link"), 11, QString()},
                                       {QStringLiteral("SpB_SegLink_Xbar_Exit"), 8, QString()}};
    b.ButtonRow(panel, QStringLiteral("Pan_SegLink_Xbar"), buttons, &window.Images(32), 40);
    // The controls are found through the registry, so this has to come after the label, the tree
    // and the button row were made.
    m_c = BoundControls<TSegmentLinkingControls>(r);
    m_window.SetUpBar(m_c.Pan_SegLink_Xbar, {{m_c.SpB_SegLink_Xbar_Link, 213}, {m_c.SpB_SegLink_Xbar_Exit, 44}});

    m_model = new TSegLinkModel(m_chapters.get(), this);
    // The setting is asked each time the model wants an icon, so a change needs no rebuilt panel.
    // An empty QVariant means a row without icon.
    m_model->Icon = [&window](int image) -> QVariant {
        return useNodeIcons() ? QVariant(window.Images(16).Icon(image)) : QVariant();
    };
    tree->setModel(m_model);
    // The sections exist only once the model is set, so the resize modes come after setModel. The
    // first column takes the width the two others leave.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    tree->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // The right button links the row under the mouse.
    FilterEvent(tree->viewport(), QEvent::MouseButtonRelease, this, [this](QEvent *event) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::RightButton)
            return false;
        // The filter sits on the viewport, so the mouse position is already in the coordinates
        // indexAt expects.
        const QModelIndex at = m_c.VST_SegLink->indexAt(me->position().toPoint());
        if (!at.isValid())
            return false;
        // Link works on the current row, which a right click alone does not move.
        m_c.VST_SegLink->setCurrentIndex(at);
        Link();
        return true;
    });
    connect(m_c.SpB_SegLink_Xbar_Link, &QToolButton::clicked, this, [this] { Link(); });
    connect(m_c.SpB_SegLink_Xbar_Exit, &QToolButton::clicked, this, [this] { m_window.CloseWindow(); });
    connect(tree, &QTreeView::doubleClicked, this, [this](const QModelIndex &at) {
        // A path of one step is a top row, an edition; its double click is left to the tree, which
        // opens or closes the branch. From two steps on it is a chapter.
        if (m_model->PathOf(at).size() > 1)
            Link();
    });
}

// The views forget their models through the models' destroyed signal. A read still going on
// fills the chapters this panel owns: it ends first.
TSegmentLinkingPanel::~TSegmentLinkingPanel() { ToolRuns().StopRunsOf(this); }

bool TSegmentLinkingPanel::IsTree(const QObject *o) const
{
    return o == m_c.VST_SegLink;
}

void TSegmentLinkingPanel::Show(const QString &file, bool onlyShow, qint64 duration, TMatroska_Parser *parser)
{
    TSegmentLinkHandOver &link = m_window.SegmentLink();
    // Emptied before anything can fail or be cancelled, so that a window closed without a pick
    // does not leave the values of the pick before.
    link.Start.clear();
    link.End.clear();
    link.Message.clear();
    SetStatusText(StatusColorDefault, QString());
    if (m_window.VisiblePanel() != spSegmentLinking || !m_window.isVisible()) {
        m_window.SetPanelIcon(0);
        m_window.ShowPanel(spSegmentLinking);
    }
    m_window.SetCaption(TLangText::Component(209));
    // With onlyShow the chapters of the last read stay in the tree and only the window comes up
    // again.
    if (!onlyShow) {
        const bool useParser = ::LoadSystem ? ::LoadSystem->UseMatroskaParser : true;
        // The model lets go of the chapters before the read refills them; otherwise the tree could
        // ask for rows that are just being replaced.
        m_model->SetChapters(nullptr);
        if (!useParser) {
            showWhileExtracting(file, duration);
            return;
        }
        QString error;
        const TSegLinkRead read = ReadLinkedChapters(file, duration, parser, true, QString(), *m_chapters, link, error);
        if (!showRead(read, error))
            return;
    }
    m_c.VST_SegLink->setFocus();
    m_window.ShowModal();
}

void TSegmentLinkingPanel::showWhileExtracting(const QString &file, qint64 duration)
{
    // mkvextract reads the file off the window's thread while this window shows; the chapters
    // come into the tree when it has ended. Closed before (Escape, Exit), the read is stopped.
    if (RefusedWhileToolRuns({file}))
        return;
    // Both paths are copied into the work below, so it does not depend on WorkFolder staying the
    // same during the run.
    const QString folder = WorkFolder.isEmpty() ? ProgramFolder : WorkFolder;
    const TToolRun *started = StartMTX(
        QStringLiteral("mkvextract"), file, this, std::make_shared<TMTX>(),
        [file, folder](TMTX &runner) { return runner.ExtractChapsTags(file, folder, true, false); },
        [this, file, duration](TMTX &runner, bool ok, const TToolRunEnd &end) {
            // A stopped run has no chapters to show, so the result is not looked at and the window
            // closes.
            if (end.Stopped) {
                ShowStoppedToolRun(runner.ErrorText);
                m_window.CloseWindow();
                return;
            }
            QString error;
            const TSegLinkRead read =
                LinkedChaptersExtracted(file, duration, runner, ok, *m_chapters, m_window.SegmentLink(), error);
            // The window is already open here, so a read without chapters has to close it, whereas
            // Show then returns before ShowModal.
            if (showRead(read, error))
                m_c.VST_SegLink->setFocus();
            else
                m_window.CloseWindow();
        });
    if (!started) {
        RefusedWhileToolRuns({file});
        return;
    }
    m_c.VST_SegLink->setFocus();
    m_window.ShowModal();
    // Only a window that is gone ends the run; while it is still visible the read goes on and
    // fills the tree later.
    if (!m_window.isVisible())
        ToolRuns().StopRunsOf(this);
}

bool TSegmentLinkingPanel::showRead(TSegLinkRead read, const QString &error)
{
    // Done for each result, so the tree shows what the chapters hold now, even after a failed
    // read.
    m_model->SetChapters(m_chapters.get());
    m_c.VST_SegLink->expandAll();
    if (Frm_mrv)
        if (auto *open = qobject_cast<QWidget *>(
                Frm_mrv->Components().TryFind(QStringLiteral("SpB_ChapSet_Matroska_Chapter_SegmentLinkingOpen"))))
            open->setEnabled(read == slrChapters);
    // A file without chapters gives no message here; only a failed read does.
    if (read == slrNoChapters)
        return false;
    if (read == slrFailed) {
        ShowErrorMessage(error);
        return false;
    }
    // The first top row becomes current, which gives the keyboard a starting point. It is an
    // edition, so linking links nothing until a chapter below it is chosen.
    if (m_model->rowCount() > 0)
        m_c.VST_SegLink->setCurrentIndex(m_model->index(0, 0));
    return true;
}

void TSegmentLinkingPanel::Link()
{
    TSegmentLinkHandOver &link = m_window.SegmentLink();
    // When nothing could be linked the window stays open for another pick.
    if (LinkChapterAt(*m_chapters, m_model->PathOf(m_c.VST_SegLink->currentIndex()), link))
        m_window.CloseWindow();
}

bool TSegmentLinkingPanel::KeyAction(const QString &action)
{
    // The result tells whether the action belongs to this panel, not whether a chapter was linked:
    // the action named here gives true even when Link leaves the window open.
    if (action != QLatin1String("Create Chapter Linking"))
        return false;
    Link();
    return true;
}

