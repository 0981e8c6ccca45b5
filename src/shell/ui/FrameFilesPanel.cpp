/*
 * Builds the page for queued frame-based files and ties it to the global SourceFPS queue, which
 * holds the rate and the three load options. Show fills the rows from the queue and either loads
 * them at once or runs the window modally. Buttons, double click and key actions all end in Load,
 * which passes the work to LoadFrameFiles, reports the result and decides whether the window
 * closes. Most methods fetch the queue anew and do without it when it is null.
 */
#include "FrameFilesPanel.h"
#include "shell/ui/ControlServicesUi.h"

#include "SideWindow.h"

#include "base/Texts.h"
#include "editors/EditorsInterface.h"
#include "shell/ControlServices.h"
#include "shell/FeatureServices.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/ui/ColorsUi.h"
#include "shell/ui/PageBuilder.h"
#include "sources/LoadSystem.h"
#include "sources/SourceFps.h"
#include "EventHooks.h"

#include <QGridLayout>
#include <QBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>

namespace {
// Left strip of a row whose left click toggles the check.
constexpr int CheckStrip = 30;
} // namespace

TFrameFilesPanel::TFrameFilesPanel(TFrm_DFF &window, TPageBuilder &b, TPanel *panel) : QObject(&window), m_window(window)
{
    TComponentRegistry &r = b.Registry();
    QBoxLayout *box = TPageBuilder::VBox(panel);
    box->setSpacing(6);
    auto *top = new QWidget(panel);
    box->addWidget(top);
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel *label =
        NamedLabel(r, top, QStringLiteral("Lbl_Frames_SourceFPS"), TLangText::Component(169) + QStringLiteral(":"));
    auto *rate = new QComboBox(top);
    r.Register(rate, QStringLiteral("CoB_Frames_SourceFPS"), TComponentKind::ComboBox);
    rate->setEditable(true);
    rate->setInsertPolicy(QComboBox::NoInsert);
    rate->addItems(StandardFrameRates());
    rate->setMinimumWidth(120);
    SetLanguageText(rate, TLanguageTextSlot::Hint, 'c', 169);
    label->setBuddy(rate);
    row->addWidget(label);
    row->addWidget(rate);
    row->addStretch(1);

    auto *list = new QTreeView(panel);
    r.Register(list, QStringLiteral("LiV_Frames_Files"), TComponentKind::ListView);
    box->addWidget(list, 1);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);

    const QList<TBarButton> buttons = {
        {QStringLiteral("SpB_FrameFiles_XBar_All"), 19, QString()},
        {QStringLiteral("SpB_FrameFiles_XBar_Checked"), 21, QString()},
        {QStringLiteral("SpB_FrameFiles_XBar_Selected"), 20, QString()},
        {QStringLiteral("SpB_FrameFiles_XBar_DirectLoad"), 7, QString()},
        {QStringLiteral("SpB_FrameFiles_XBar_DelAfterLoad"), 7, QString()},
        {QStringLiteral("SpB_FrameFiles_XBar_AutoExit"), 7, QString()},
        {QStringLiteral("SpB_FrameFiles_XBar_Exit"), 22, QString()},
    };
    b.ButtonRow(panel, QStringLiteral("Pan_FrameFiles_XBar"), buttons, &window.Images(24), 34);
    // The controls are looked up in the registry, so they have to be registered before this point.
    // The code below and the event filter reach them through m_c.
    m_c = BoundControls<TFrameFilesControls>(r);
    m_window.SetUpBar(m_c.Pan_FrameFiles_XBar, {{m_c.SpB_FrameFiles_XBar_All, 185},
                                                 {m_c.SpB_FrameFiles_XBar_Checked, 186},
                                                 {m_c.SpB_FrameFiles_XBar_Selected, 187},
                                                 {m_c.SpB_FrameFiles_XBar_DirectLoad, 188},
                                                 {m_c.SpB_FrameFiles_XBar_DelAfterLoad, 189},
                                                 {m_c.SpB_FrameFiles_XBar_AutoExit, 190},
                                                 {m_c.SpB_FrameFiles_XBar_Exit, 44}});

    m_model = new TFrameFilesModel(::SourceFPS, this);
    list->setModel(m_model);
    // The second column takes the spare width instead of the last one; the other three fit their
    // contents.
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    list->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    list->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    // A press on the tick strip or with the right button ticks the row.
    FilterEvent(list->viewport(), QEvent::MouseButtonPress, this, [this](QEvent *event) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos = mouse->position().toPoint();
        const QModelIndex at = m_c.LiV_Frames_Files->indexAt(pos);
        // A right press counts anywhere in the row, a left press only up to x = 30. At x = 31 the
        // left press is left to the view and selects the row as usual.
        if (!at.isValid() || !(mouse->button() == Qt::RightButton || (mouse->button() == Qt::LeftButton && pos.x() <= CheckStrip)))
            return false;
        // The view does not handle a press taken here, so the row is made current by hand.
        m_c.LiV_Frames_Files->setCurrentIndex(m_model->index(at.row(), 0));
        m_model->Toggle(at.row());
        return true;
    });

    // Connected after the box is filled: adding items to an empty box selects the first one, and
    // that change must not overwrite the queue's rate.
    connect(rate, &QComboBox::currentTextChanged, this, [this] { SourceFPSChange(); });
    connect(m_c.SpB_FrameFiles_XBar_Selected, &QToolButton::clicked, this, [this] { Load(flkSelected); });
    connect(m_c.SpB_FrameFiles_XBar_Checked, &QToolButton::clicked, this, [this] { Load(flkChecked); });
    connect(m_c.SpB_FrameFiles_XBar_All, &QToolButton::clicked, this, [this] { Load(flkAll); });
    connect(m_c.SpB_FrameFiles_XBar_DirectLoad, &QToolButton::clicked, this, [this] { ToggleDirectLoad(); });
    connect(m_c.SpB_FrameFiles_XBar_DelAfterLoad, &QToolButton::clicked, this, [this] { ToggleDelAfterLoad(); });
    connect(m_c.SpB_FrameFiles_XBar_AutoExit, &QToolButton::clicked, this, [this] { ToggleAutoExit(); });
    connect(m_c.SpB_FrameFiles_XBar_Exit, &QToolButton::clicked, this, [this] { m_window.CloseWindow(); });
    // The double-clicked row is the current one by then, so loading the selected file loads that
    // row.
    connect(list, &QTreeView::doubleClicked, this, [this] { Load(flkSelected); });
}

// The views forget their models through the models' destroyed signal.
TFrameFilesPanel::~TFrameFilesPanel() = default;

// Image 5 stands for on and 7 for off. The option buttons are built with 7 and get their real
// state on the first Show that finds a queue.
void TFrameFilesPanel::setGlyph(TSpeedButton *button, bool on)
{
    button->setIcon(m_window.Images(24).Icon(on ? 5 : 7));
}

// With onlyShow the window comes up with the rows it has, as far as they still match the queue.
// Without it the list is rebuilt and may be loaded straight away.
void TFrameFilesPanel::Show(bool onlyShow)
{
    SetStatusText(StatusColorDefault, QString());
    TSourceFPS *queue = ::SourceFPS;
    // Done once, but only when a queue exists; until then a later call tries again.
    if (!m_prepared && queue) {
        m_prepared = true;
        setGlyph(m_c.SpB_FrameFiles_XBar_DirectLoad, queue->DirectLoad);
        setGlyph(m_c.SpB_FrameFiles_XBar_DelAfterLoad, queue->DelAfterLoad);
        setGlyph(m_c.SpB_FrameFiles_XBar_AutoExit, queue->AutoExit);
        // Without the blocker, setting the text would run SourceFPSChange and write the queue's
        // own rate back to it.
        const QSignalBlocker block(m_c.CoB_Frames_SourceFPS);
        m_c.CoB_Frames_SourceFPS->setCurrentText(queue->FPSText);
    }
    if (m_window.VisiblePanel() != spFrameFiles || !m_window.isVisible()) {
        m_window.SetPanelIcon(50);
        m_window.ShowPanel(spFrameFiles);
    }
    m_window.SetCaption(TLangText::Component(241));
    // Only the counts are compared: 4 rows against 5 queued files cause a rebuild, 4 against 4
    // leave the rows alone.
    if (onlyShow && queue && m_model->rowCount() != queue->Count())
        m_model->Rebuild(queue);
    if (!onlyShow) {
        m_model->Rebuild(queue);
        if (m_model->rowCount() > 0) {
            const QModelIndex first = m_model->index(0, 0);
            m_c.LiV_Frames_Files->setCurrentIndex(first);
        }
        // Direct loading takes the whole queue and returns before the modal loop starts.
        if (queue && queue->DirectLoad) {
            Load(flkAll);
            return;
        }
    }
    m_window.ShowModal();
}

// A text that is no rate only colours the box. The queue keeps the last valid rate, so a
// half-typed number does not affect a load.
void TFrameFilesPanel::SourceFPSChange()
{
    TSourceFPS *queue = ::SourceFPS;
    QComboBox *box = m_c.CoB_Frames_SourceFPS;
    const QString text = box->currentText().trimmed();
    const TSourceRate rate = SourceRateOfText(text);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, rate.Valid ? QColor(Qt::white) : ToQColor(TimeErrorColor()));
    box->setPalette(p);
    // The editable box draws its text in an inner line edit, which needs the palette as well.
    if (box->lineEdit())
        box->lineEdit()->setPalette(p);
    if (!rate.Valid || !queue)
        return;
    // Value and text are stored together so both describe the same rate; Show puts the text back
    // into the box.
    queue->FPSValue = rate.Value;
    queue->FPSText = text;
}

// Goes by the current row, not by the ticks, and gives -1 when there is none.
int TFrameFilesPanel::selectedRow() const
{
    const QModelIndex current = m_c.LiV_Frames_Files->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TFrameFilesPanel::Load(TFrameLoadKind kind)
{
    TSourceFPS *queue = ::SourceFPS;
    TLoadSystem *loader = ::LoadSystem;
    if (!queue || !loader)
        return;
    TFrameLoadTarget target;
    // The editor is noted once here, and the message below is chosen by this copy.
    target.Editor = ActiveEditor;
    if (IConverter *c = Features().Converter)
        target.ConverterDirectSave = c->DirectSave();
    // The load system is looked up when a list is handed over. If there is none, the list stays
    // with the caller.
    target.HandOver = [](std::unique_ptr<TSimpleChaps> &list, bool append) {
        if (ILoadSystem *l = Features().LoadSystem)
            l->HandOverList(list, append);
    };
    loader->TargetEditor = ActiveEditor;
    const TFrameLoadResult result = LoadFrameFiles(kind, selectedRow(), *queue, *m_model, *loader, target);
    // Nothing was chosen, for instance no ticked file: no message appears and the window stays
    // open, even with AutoExit on.
    if (result.Chosen == 0)
        return;
    // Success is reported only when no error text was collected. One file saved directly by the
    // converter gives text 57, three give 58; in other cases one gives 49 and three give 48. If
    // errors were collected they are shown instead, even when some files loaded.
    if (result.Collected.isEmpty() && result.Loaded > 0) {
        const bool direct = target.Editor == mvConverter && target.ConverterDirectSave;
        const int text = result.Loaded == 1 ? (direct ? 57 : 49) : (direct ? 58 : 48);
        SetStatusText(StatusColorOK, LangDialogText(text), true);
    } else if (!result.Collected.isEmpty()) {
        ShowErrorMessage(result.Collected);
    }
    // If the load left no current row, the first becomes current, so the next load of the selected
    // file has a row to work on.
    if (m_model->rowCount() > 0 && !m_c.LiV_Frames_Files->currentIndex().isValid())
        m_c.LiV_Frames_Files->setCurrentIndex(m_model->index(0, 0));
    // Counted after the load, so files it took out of the queue no longer count.
    const bool empty = queue->Count() == 0;
    bool close = false;
    switch (kind) {
    // A failed selected file keeps the window open even with AutoExit on. The checked load closes
    // regardless of failures once the queue is empty or AutoExit is set. Loading all closes on an
    // empty queue only if DelAfterLoad is on: with AutoExit off and 2 files left, the window
    // stays.
    case flkSelected: close = result.Failed == 0 && (empty || queue->AutoExit); break;
    case flkChecked: close = empty || queue->AutoExit; break;
    case flkAll: close = queue->AutoExit || (queue->DelAfterLoad && empty); break;
    }
    if (close)
        m_window.CloseWindow();
}

// The option is kept in the queue and the button merely mirrors it, so both change together.
// Without a queue neither does. The next two toggles work the same way.
void TFrameFilesPanel::ToggleDirectLoad()
{
    if (TSourceFPS *q = ::SourceFPS) {
        q->DirectLoad = !q->DirectLoad;
        setGlyph(m_c.SpB_FrameFiles_XBar_DirectLoad, q->DirectLoad);
    }
}

void TFrameFilesPanel::ToggleDelAfterLoad()
{
    if (TSourceFPS *q = ::SourceFPS) {
        q->DelAfterLoad = !q->DelAfterLoad;
        setGlyph(m_c.SpB_FrameFiles_XBar_DelAfterLoad, q->DelAfterLoad);
    }
}

void TFrameFilesPanel::ToggleAutoExit()
{
    if (TSourceFPS *q = ::SourceFPS) {
        q->AutoExit = !q->AutoExit;
        setGlyph(m_c.SpB_FrameFiles_XBar_AutoExit, q->AutoExit);
    }
}

// Keyboard counterpart of the press on the tick strip, applied to the current row.
void TFrameFilesPanel::ToggleSelectedCheck()
{
    m_model->Toggle(selectedRow());
}

// Action names are compared exactly, including case. False means the name is not one of this
// panel's; true means it was recognised, even if the action had nothing to do, such as a load
// without a queue.
bool TFrameFilesPanel::KeyAction(const QString &action)
{
    if (action == QLatin1String("Remove Files After Loading"))
        ToggleDelAfterLoad();
    else if (action == QLatin1String("Load Selected File"))
        Load(flkSelected);
    else if (action == QLatin1String("Load Files Immediately"))
        ToggleDirectLoad();
    else if (action == QLatin1String("Load Checked Files"))
        Load(flkChecked);
    else if (action == QLatin1String("Load All Files"))
        Load(flkAll);
    else if (action == QLatin1String("Exit After Loading"))
        ToggleAutoExit();
    else if (action == QLatin1String("Check-Uncheck File"))
        ToggleSelectedCheck();
    else
        return false;
    return true;
}

