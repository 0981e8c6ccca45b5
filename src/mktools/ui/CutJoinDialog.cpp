/*
 * Builds the cut and join panel in the shared side window and edits one title's cutting data
 * through it. The controls call TCutJoin, which changes the TCutting_Join object at once, then
 * resets or repaints the list models that read from it and shows the new play time. Since nothing
 * is held back, the OK button just closes the window, while Cancel first sets the cut mode to
 * cmNone. Key frames come from a chosen index file or from a DGIndexNV run in a thread, whose end
 * loads the result. The controller is made on first use and then serves further titles.
 */
#include "CutJoinDialog.h"

#include "base/Texts.h"
#include "model/TimesEx.h"
#include "settings/SettingsInterface.h"
#include "shell/FeatureServices.h"
#include "shell/FileDialogs.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/MessageDialogs.h"
#include "shell/StatusBar.h"
#include "shell/ui/Icons.h"
#include "shell/ui/PageBuilder.h"
#include "shell/ui/SideWindow.h"
#include "sources/LoadSystem.h"
#include "sources/tools/DGIndexNV.h"
#include "shell/ui/EventHooks.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The controller is a child of the window and dies with it. QPointer then turns null, so
// ShowCutJoinDialog makes a new one instead of using a dangling pointer.
QPointer<TCutJoin> g_cutJoinController;

QIcon rangeGlyph(bool start)
{
    // A bracket with an arrow: "[>" opens a range, "<]" closes it.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = start ? QColor(0x2E, 0x8B, 0x3A) : QColor(0xC0, 0x39, 0x2B);
    p.setPen(QPen(c, 2));
    // The closing glyph mirrors the opening one across the 16 pixel width: 3 becomes 13, and the
    // arrow tip at 13 becomes 3.
    const qreal x = start ? 3 : 13;
    p.drawLine(QPointF(x, 2), QPointF(x, 14));
    p.drawLine(QPointF(x, 2), QPointF(start ? x + 3 : x - 3, 2));
    p.drawLine(QPointF(x, 14), QPointF(start ? x + 3 : x - 3, 14));
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    const QPolygonF arrow = start ? QPolygonF({QPointF(7, 4), QPointF(13, 8), QPointF(7, 12)})
                                  : QPolygonF({QPointF(9, 4), QPointF(3, 8), QPointF(9, 12)});
    p.drawPolygon(arrow);
    return QIcon(pm);
}

void errorDialog(int text)
{
    // The status line carries the error colour while the message is up and goes back to the
    // default after it.
    SetStatusText(StatusColorError, QString(), true);
    QuestionDlg(LangDialogText(8), LangDialogText(text), TMsgDlgType::mtError, {{QStringLiteral("OK"), mrOk}});
    SetStatusText(StatusColorDefault, QString(), false);
}

} // namespace

// ---- list models ---------------------------------------------------------------------------------

TCutJoinListModel::TCutJoinListModel(TKind kind, QObject *parent) : QAbstractTableModel(parent), m_kind(kind) {}

void TCutJoinListModel::SetCutting(TCutting_Join *cutting)
{
    // Row counts and cells are read through m_cutting, so the swap has to lie inside the reset.
    // The model keeps just the pointer: the object must live as long as it is set here, and null
    // gives an empty list.
    beginResetModel();
    m_cutting = cutting;
    endResetModel();
}

void TCutJoinListModel::Refill()
{
    // The caller has already changed the data; the empty reset makes the view read it again. It
    // also drops the selection and the current row, which is why callers select a row afterwards.
    beginResetModel();
    endResetModel();
}

void TCutJoinListModel::RepaintAll()
{
    // For changes that leave the number of rows as it is: unlike Refill, this keeps the current
    // row and the selection.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int TCutJoinListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_cutting)
        return 0;
    switch (m_kind) {
    case CutTimes: return int(m_cutting->CutTimes.size());
    // The list can be longer than the count in use, or shorter; the smaller number keeps each row
    // valid for Parts.at(). A PartCount of 3 with 5 entries shows 3 rows.
    case Parts: return int(qMin<quint32>(m_cutting->PartCount, quint32(m_cutting->Parts.size())));
    case KeyFrames: return m_cutting->KeyFrames.Count();
    }
    return 0;
}

int TCutJoinListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TCutJoinListModel::data(const QModelIndex &index, int role) const
{
    // The row is checked against the present count, because the lists change outside the model and
    // at() requires a valid position.
    if (!index.isValid() || !m_cutting || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const int col = index.column();
    switch (m_kind) {
    case CutTimes:
        // Cut times pair up into ranges: row 0 opens and row 1 closes the first, rows 2 and 3 do
        // the same for the second.
        if (col == 0 && role == Qt::DecorationRole)
            return row % 2 == 0 ? Image1 : Image2;
        if (col == 1 && role == Qt::DisplayRole)
            return m_cutting->CutTimes.at(row);
        break;
    case Parts: {
        const TCutPart &part = m_cutting->Parts.at(row);
        if (col == 0 && role == Qt::DecorationRole)
            return part.Selected ? Image1 : Image2;
        if (col == 0 && role == Qt::DisplayRole)
            return QString::number(row + 1);
        if (col == 1 && role == Qt::DisplayRole)
            return part.DurationText;
        if (role == Qt::ToolTipRole)
            return LangComponentText(part.Selected ? 848 : 849);
        break;
    }
    case KeyFrames: {
        const TChapterData *c = m_cutting->KeyFrames.GetChapter(row);
        if (c && role == Qt::DisplayRole)
            return col == 0 ? c->TimeText : c->Name3;
        break;
    }
    }
    return {};
}

QVariant TCutJoinListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (m_kind) {
    case CutTimes: return section == 0 ? QString() : LangComponentText(676);
    case Parts: return LangComponentText(section == 0 ? 681 : 35);
    case KeyFrames: return LangComponentText(section == 0 ? 780 : 180);
    }
    return {};
}

// ---- controller ----------------------------------------------------------------------------------

TCutJoin::TCutJoin(TFrm_DFF &window) : QObject(&window), m_window(window)
{
    // Each control is registered under a name, and m_c is later filled from that registry, so the
    // names here have to match the members of TCutJoinControls. The models and connections follow
    // once the controls exist.
    TComponentRegistry &r = window.Components();
    TPanel *panel = window.PanelOf(spCutJoin);
    // The side window gave the panel an empty box; the panel's grid goes into it.
    auto *host = new QWidget(panel);
    panel->layout()->addWidget(host);
    auto *grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);

    auto button = [&](const QString &name, const QString &theme, QStyle::StandardPixmap fallback) {
        auto *b = new TSpeedButton(host);
        r.Register(b, name, TComponentKind::SpeedButton);
        // An icon theme may lack the name or be absent altogether; the style's own pixmap then
        // keeps the button from being blank.
        QIcon icon = QIcon::fromTheme(theme);
        b->setIcon(icon.isNull() ? QApplication::style()->standardIcon(fallback) : icon);
        b->setIconSize(QSize(16, 16));
        b->setAutoRaise(true);
        return b;
    };
    auto tree = [&](const QString &name) {
        auto *t = new QTreeView(host);
        r.Register(t, name, TComponentKind::VirtualStringTree);
        t->setRootIsDecorated(false);
        t->setUniformRowHeights(true);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setAllColumnsShowFocus(true);
        t->header()->setStretchLastSection(true);
        t->header()->setSectionsMovable(false);
        t->setIconSize(QSize(16, 16));
        return t;
    };

    auto label = [&](const QString &name, int text) { return NamedLabel(r, host, name, TLangText::Component(text)); };

    // Column 1: mode and cut times.
    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(label(QStringLiteral("Lbl_Cut_Join_Mode"), 670));
    auto *mode = new QComboBox(host);
    r.Register(mode, QStringLiteral("CoB_Cut_Join_Mode"), TComponentKind::ComboBox);
    // The order of the items carries meaning: SetCutMode and loadControls take item 0 as
    // cmTimestamps and item 1 as cmByParts_Times.
    AddLanguageItems(mode, {TLangText::Component(671), TLangText::Component(672)});
    modeRow->addWidget(mode, 1);
    grid->addLayout(modeRow, 0, 0, 1, 2);
    auto *timeRow = new QHBoxLayout;
    auto *cutTime = new QLineEdit(host);
    r.Register(cutTime, QStringLiteral("LaE_Cut_Join_CutTime"), TComponentKind::LabelledEdit);
    cutTime->setPlaceholderText(QStringLiteral("00:00:00.000000000"));
    cutTime->setClearButtonEnabled(true);
    auto *cutTimeLabel = WithLanguageText(new QLabel(host), TLanguageTextSlot::Caption, TLangText::Component(676));
    cutTimeLabel->setBuddy(cutTime);
    timeRow->addWidget(cutTimeLabel);
    timeRow->addWidget(cutTime, 1);
    timeRow->addWidget(button(QStringLiteral("SpB_Cut_Join_CutTimeAdd"), QStringLiteral("list-add"), QStyle::SP_ArrowDown));
    timeRow->addWidget(button(QStringLiteral("SpB_Cut_Join_CutTimeDel"), QStringLiteral("list-remove"), QStyle::SP_TrashIcon));
    grid->addLayout(timeRow, 1, 0, 1, 2);
    grid->addWidget(label(QStringLiteral("Lbl_Cut_Join_CutTimes"), 675), 2, 0, 1, 2);
    grid->addWidget(tree(QStringLiteral("VST_Cut_Join_CutTimes")), 3, 0, 2, 2);

    // Column 2: parts.
    auto *direct = new QCheckBox(host);
    r.Register(direct, QStringLiteral("ChB_Cut_Join_PartsDirect"), TComponentKind::CheckBox);
    SetLanguageText(direct, TLanguageTextSlot::Caption, TLangText::Component(679));
    auto *autoJoin = new QCheckBox(host);
    r.Register(autoJoin, QStringLiteral("ChB_Cut_Join_PartsAuto"), TComponentKind::CheckBox);
    SetLanguageText(autoJoin, TLanguageTextSlot::Caption, TLangText::Component(680));
    grid->addWidget(direct, 0, 2);
    grid->addWidget(autoJoin, 1, 2);
    grid->addWidget(label(QStringLiteral("Lbl_Cut_Join_Parts"), 678), 2, 2);
    QTreeView *parts = tree(QStringLiteral("VST_Cut_Join_Parts"));
    // A flat list: the branch area is the indent before the part image.
    parts->setRootIsDecorated(true);
    // PartsMouseUp tests the click against PartImageLeft and PartImageRight, so the indent must
    // follow the same constant or the image and its click area drift apart.
    parts->setIndentation(PartImageLeft - 3);
    grid->addWidget(parts, 3, 2);
    auto *newTime = new QLineEdit(host);
    r.Register(newTime, QStringLiteral("LaE_Cut_Join_NewPlaytime"), TComponentKind::LabelledEdit);
    // Shows a result only; the text comes from NewPlayTimeText of the title.
    newTime->setReadOnly(true);
    auto *newTimeBox = new QFormLayout;
    newTimeBox->setContentsMargins(0, 0, 0, 0);
    newTimeBox->addRow(LanguageLabel(TLangText::Component(682), newTime), newTime);
    grid->addLayout(newTimeBox, 4, 2);

    // Column 3: DGIndexNV key frames.
    auto *dgiRow = new QHBoxLayout;
    QLabel *keyLabel = label(QStringLiteral("Lbl_Cut_Join_DGI_KeyFrames"), 780);
    dgiRow->addWidget(keyLabel, 1);
    dgiRow->addWidget(button(QStringLiteral("SpB_Cut_Join_DGI_Create"), QStringLiteral("system-run"), QStyle::SP_MediaPlay));
    dgiRow->addWidget(button(QStringLiteral("SpB_Cut_Join_DGI_Load"), QStringLiteral("document-open"), QStyle::SP_DialogOpenButton));
    dgiRow->addWidget(button(QStringLiteral("SpB_Cut_Join_DGI_Exit"), QStringLiteral("process-stop"), QStyle::SP_BrowserStop));
    grid->addLayout(dgiRow, 0, 3, 2, 1);
    grid->addWidget(tree(QStringLiteral("VST_Cut_Join_DGI_KeyFrames")), 2, 3, 3, 1);

    // Bottom: leave with or without cutting.
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    TSpeedButton *ok = button(QStringLiteral("SpB_Cut_Join_OK"), QStringLiteral("dialog-ok"), QStyle::SP_DialogOkButton);
    TSpeedButton *exit = button(QStringLiteral("SpB_Cut_Join_Exit"), QStringLiteral("dialog-cancel"), QStyle::SP_DialogCancelButton);
    for (TSpeedButton *b : {ok, exit}) {
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(false);
        b->setMinimumWidth(120);
        bottom->addWidget(b);
    }
    SetLanguageText(ok, TLanguageTextSlot::Caption, TLangText::Component(673));
    SetLanguageText(exit, TLanguageTextSlot::Caption, TLangText::Component(674));
    grid->addLayout(bottom, 5, 0, 1, 4);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(2, 3);
    grid->setColumnStretch(3, 3);
    grid->setRowStretch(3, 1);

    // Binding has to wait until the last control is registered, and m_c must not be used above
    // this point.
    m_c = BoundControls<TCutJoinControls>(r);
    SetLanguageText(m_c.SpB_Cut_Join_CutTimeAdd, TLanguageTextSlot::Hint, 'c', 677);
    SetLanguageText(m_c.SpB_Cut_Join_CutTimeDel, TLanguageTextSlot::Hint, 'c', 119);
    SetLanguageText(m_c.SpB_Cut_Join_DGI_Create, TLanguageTextSlot::Hint, 'c', 782);
    SetLanguageText(m_c.SpB_Cut_Join_DGI_Load, TLanguageTextSlot::Hint, 'c', 781);
    SetLanguageText(m_c.SpB_Cut_Join_DGI_Exit, TLanguageTextSlot::Hint, QStringLiteral("Stop the index creation"));
    SetLanguageText(m_c.VST_Cut_Join_Parts, TLanguageTextSlot::Hint, QStringLiteral("Click a part's image (or right-click the row) to select it for joining"));
    SetLanguageText(m_c.VST_Cut_Join_DGI_KeyFrames, TLanguageTextSlot::Hint, QStringLiteral("Right-click a key frame to add its time as a cut time"));
    // There is nothing to stop yet. The first output of a run enables the button and indexEnd
    // disables it again.
    m_c.SpB_Cut_Join_DGI_Exit->setEnabled(false);

    m_times = new TCutJoinListModel(TCutJoinListModel::CutTimes, this);
    m_times->Image1 = rangeGlyph(true);
    m_times->Image2 = rangeGlyph(false);
    m_parts = new TCutJoinListModel(TCutJoinListModel::Parts, this);
    m_parts->Image1 = window.Images(24).Icon(5);
    m_parts->Image2 = window.Images(24).Icon(7);
    m_keys = new TCutJoinListModel(TCutJoinListModel::KeyFrames, this);
    // The models go in before the column widths, as a header has no sections to resize without a
    // model.
    m_c.VST_Cut_Join_CutTimes->setModel(m_times);
    m_c.VST_Cut_Join_Parts->setModel(m_parts);
    m_c.VST_Cut_Join_DGI_KeyFrames->setModel(m_keys);
    m_c.VST_Cut_Join_CutTimes->header()->resizeSection(0, 26);
    m_c.VST_Cut_Join_Parts->header()->resizeSection(0, 60);
    m_c.VST_Cut_Join_DGI_KeyFrames->header()->resizeSection(0, 128);

    // The initial item was set before this connection, so SetCutMode first runs on a later change.
    connect(mode, &QComboBox::currentIndexChanged, this, [this] { SetCutMode(); });
    connect(m_c.SpB_Cut_Join_CutTimeAdd, &QToolButton::clicked, this, [this] { AddCutTime(); });
    connect(cutTime, &QLineEdit::returnPressed, this, [this] { AddCutTime(); });
    connect(m_c.SpB_Cut_Join_CutTimeDel, &QToolButton::clicked, this, [this] { DeleteCutTime(); });
    connect(direct, &QCheckBox::toggled, this, [this] { SetJoinParts(); });
    connect(autoJoin, &QCheckBox::toggled, this, [this] { SetAutoParts(); });
    connect(m_c.SpB_Cut_Join_DGI_Load, &QToolButton::clicked, this, [this] { LoadDGIndexFrames(); });
    connect(m_c.SpB_Cut_Join_DGI_Exit, &QToolButton::clicked, this, [this] { IndexCancel = true; });
    connect(ok, &QToolButton::clicked, this, [this] { m_window.CloseWindow(); });
    connect(exit, &QToolButton::clicked, this, [this] { Cancel(); });
    // setModel gives a view a new selection model, so this connection has to come after it;
    // setting another model later would silently lose it.
    connect(m_c.VST_Cut_Join_DGI_KeyFrames->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { KeyFrameFocusChanged(); });
    // The create button reacts to either mouse button on release.
    OnEvent(m_c.SpB_Cut_Join_DGI_Create, QEvent::MouseButtonRelease, this, [this](QEvent *event) {
        auto *me = static_cast<QMouseEvent *>(event);
        // A release outside the button does nothing, as with an ordinary click: the user can still
        // slide off it.
        if (m_c.SpB_Cut_Join_DGI_Create->rect().contains(me->position().toPoint())
            && (me->button() == Qt::LeftButton || me->button() == Qt::RightButton)) {
            // Let the button come up first; the run may open a dialog.
            const bool right = me->button() == Qt::RightButton;
            // The mouse button is copied into the call, because the event no longer exists when
            // the queued call runs.
            QMetaObject::invokeMethod(this, [this, right] { CreateDGIndexFile(right); }, Qt::QueuedConnection);
        }
    });
    // An item view gets its mouse events on the viewport, and indexAt expects positions in the
    // viewport's coordinates.
    OnEvent(m_c.VST_Cut_Join_Parts->viewport(), QEvent::MouseButtonRelease, this, [this](QEvent *event) {
        auto *me = static_cast<QMouseEvent *>(event);
        PartsMouseUp(me->button(), me->position().toPoint());
    });
    OnEvent(m_c.VST_Cut_Join_DGI_KeyFrames->viewport(), QEvent::MouseButtonRelease, this, [this](QEvent *event) {
        auto *me = static_cast<QMouseEvent *>(event);
        KeyFramesMouseUp(me->button(), me->position().toPoint());
    });
    m_window.HookKeys();
}

TCutJoin::~TCutJoin()
{
    // The thread's calls to this controller are dropped once it is gone; stop the tool first.
    if (m_thread)
        m_thread->CancelAndWait();
}

void TCutJoin::Show(TCutting_Join *cutting)
{
    if (!m_prepared) {
        m_prepared = true;
        // A widget counts as disabled while its parent is. Enabling the panel before loadControls
        // makes the isEnabled tests in applyMode speak of the part list itself.
        m_window.PanelOf(spCutJoin)->setEnabled(true);
    }
    if (m_window.VisiblePanel() != spCutJoin || !m_window.PanelOf(spCutJoin)->isVisible()) {
        m_window.SetPanelIcon(114);
        m_window.ShowPanel(spCutJoin);
    }
    m_window.SetCaption(TLangText::Component(669));
    // The same title shown again keeps its controls as they are, including a half-typed cut time;
    // a different one loads them afresh.
    if (cutting != Cutting) {
        Cutting = cutting;
        loadControls();
    }
    // loadControls resets the key frame model but does not set the grey background of an empty
    // list; this call does, also for an unchanged title.
    refillKeyFrames();
}

void TCutJoin::loadControls()
{
    // While this is set, SetJoinParts below adjusts the controls without writing back to the title
    // being loaded.
    Loading = true;
    m_times->SetCutting(Cutting);
    m_parts->SetCutting(Cutting);
    m_keys->SetCutting(Cutting);
    // Setting the controls would otherwise fire their change signals and run the handlers halfway
    // through loading. The blockers last until the function returns.
    const QSignalBlocker b1(m_c.CoB_Cut_Join_Mode), b2(m_c.ChB_Cut_Join_PartsDirect), b3(m_c.ChB_Cut_Join_PartsAuto);
    // cmNone is also what Cancel leaves behind. The combo box has no item for it, so such a title
    // starts with timestamps.
    if (Cutting->CutMode == cmNone)
        Cutting->SetCutMode(cmTimestamps);
    const int item = Cutting->CutMode == cmByParts_Times ? 1 : 0;
    m_c.CoB_Cut_Join_Mode->setCurrentIndex(item);
    m_c.ChB_Cut_Join_PartsDirect->setChecked(Cutting->JoinDirectly);
    m_c.ChB_Cut_Join_PartsAuto->setChecked(Cutting->AutoJoin);
    // Called directly, since the blocked combo box does not report its new item.
    applyMode(item);
    // A title without direct joining opens its part list even when the last one had it locked.
    SetJoinParts();
    m_c.LaE_Cut_Join_CutTime->clear();
    m_c.LaE_Cut_Join_NewPlaytime->setText(Cutting->NewPlayTimeText);
    Loading = false;
}

void TCutJoin::setGreyed(QTreeView *view, bool greyed)
{
    // Only the background changes; enabling is left to the caller. The normal colour is taken from
    // the application's palette, so no earlier colour needs to be remembered.
    QPalette pal = view->palette();
    pal.setColor(QPalette::Base, greyed ? QApplication::palette().color(QPalette::Button)
                                        : QApplication::palette().color(QPalette::Base));
    view->setPalette(pal);
}

void TCutJoin::applyMode(int item)
{
    m_c.ChB_Cut_Join_PartsDirect->setVisible(item == 1);
    QTreeView *parts = m_c.VST_Cut_Join_Parts;
    if (item == 0) {
        // The first column holds the brackets that pair times into ranges, which have no meaning
        // when each time is a single cut.
        m_c.VST_Cut_Join_CutTimes->setColumnHidden(0, true);
        if (!parts->isEnabled()) {
            parts->setEnabled(true);
            setGreyed(parts, false);
            m_c.ChB_Cut_Join_PartsAuto->setEnabled(true);
        }
    } else {
        m_c.VST_Cut_Join_CutTimes->setColumnHidden(0, false);
        // Direct joining locks the part list in this mode alone. The isEnabled test skips the work
        // when the list is locked already.
        if (Cutting && Cutting->JoinDirectly && parts->isEnabled()) {
            parts->setEnabled(false);
            setGreyed(parts, true);
            m_c.ChB_Cut_Join_PartsAuto->setEnabled(false);
        }
    }
}

void TCutJoin::SetCutMode()
{
    const int item = m_c.CoB_Cut_Join_Mode->currentIndex();
    // The controls follow the item even without a title; the lines after the check need one and
    // must not run during loading.
    applyMode(item);
    if (Loading || !Cutting)
        return;
    Cutting->SetCutMode(item == 0 ? cmTimestamps : cmByParts_Times);
    // A reset rather than a repaint, because only a reset shows a changed number of parts.
    refillParts();
    showNewPlayTime();
}

void TCutJoin::showNewPlayTime()
{
    if (Cutting)
        m_c.LaE_Cut_Join_NewPlaytime->setText(Cutting->NewPlayTimeText);
}

void TCutJoin::refillParts()
{
    m_parts->Refill();
}

void TCutJoin::selectRow(QTreeView *view, int row)
{
    const QModelIndex at = view->model()->index(row, 0);
    // Changing the current row emits currentChanged. In the key frame list this is what copies the
    // frame's time into the cut time field. The row has to exist; callers check that first.
    view->setCurrentIndex(at);
    view->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(at);
}

void TCutJoin::AddCutTime()
{
    if (!Cutting)
        return;
    // Reached from the add button, the Enter key and a right click on a key frame. Empty or
    // unreadable text is ignored without a message, while a duplicate or a time too near the end
    // gets an error dialog.
    QString text = m_c.LaE_Cut_Join_CutTime->text().trimmed();
    if (text.isEmpty())
        return;
    const TTimeFormat format = DetectTimeFormat(text);
    if (format == tfUnknown)
        return;
    const qint64 ns = TimeTextToNs(text, format);
    // Times are kept in one format. Without this step the same moment written in another format
    // would pass the duplicate test, which compares texts.
    if (!IsExactTimeFormat(text, tfHHMMSSNS))
        text = NsToTimeText(ns, tfHHMMSSNS);
    if (Cutting->CutTimes.contains(text)) {
        errorDialog(208);
        m_c.LaE_Cut_Join_CutTime->setFocus();
        return;
    }
    // A cut must lie at least one second, counted in nanoseconds, before the end. With a duration
    // of 60 seconds, 59 seconds is accepted and one nanosecond more is refused.
    if (ns + 1000000000LL > Cutting->Duration) {
        errorDialog(209);
        m_c.LaE_Cut_Join_CutTime->setFocus();
        return;
    }
    Cutting->AddCutTime(text);
    m_times->Refill();
    // The new time's row is looked up, not assumed to be the last; -1 means it is not in the list
    // and leaves nothing to select.
    const int row = int(Cutting->CutTimes.indexOf(text));
    if (row >= 0)
        selectRow(m_c.VST_Cut_Join_CutTimes, row);
    refillParts();
    showNewPlayTime();
}

void TCutJoin::DeleteCutTime()
{
    if (!Cutting)
        return;
    const QModelIndex current = m_c.VST_Cut_Join_CutTimes->currentIndex();
    if (!current.isValid())
        return;
    const int row = current.row();
    Cutting->DeleteCutTime(row);
    m_times->Refill();
    const int rows = m_times->rowCount();
    // The row below moves up into the freed place and is selected. Deleting row 1 of 4 selects row
    // 1 again; deleting row 3 leaves 3 rows and selects row 2.
    if (rows > 0)
        selectRow(m_c.VST_Cut_Join_CutTimes, row < rows ? row : rows - 1);
    refillParts();
    showNewPlayTime();
}

void TCutJoin::SetJoinParts()
{
    const bool s = m_c.ChB_Cut_Join_PartsDirect->isChecked();
    QTreeView *parts = m_c.VST_Cut_Join_Parts;
    // Item 1 is the range mode, where the check box locks the list. With item 0 the check box is
    // hidden, so the list stays open whatever it says.
    if (m_c.CoB_Cut_Join_Mode->currentIndex() == 1) {
        parts->setEnabled(!s);
        setGreyed(parts, s);
    } else {
        parts->setEnabled(true);
        setGreyed(parts, false);
    }
    m_c.ChB_Cut_Join_PartsAuto->setEnabled(!s);
    // loadControls calls this method with Loading set and wants just the control states above.
    if (Loading || !Cutting)
        return;
    Cutting->SetJoinParts(s);
    m_parts->RepaintAll();
    if (s)
        showNewPlayTime();
}

void TCutJoin::SetAutoParts()
{
    // The flag is stored for later use; the part list and the play time stay as they are.
    if (!Loading && Cutting)
        Cutting->AutoJoin = m_c.ChB_Cut_Join_PartsAuto->isChecked();
}

void TCutJoin::PartsMouseUp(Qt::MouseButton button, const QPoint &pos)
{
    if (!Cutting || (button != Qt::LeftButton && button != Qt::RightButton))
        return;
    // A list locked by direct joining takes no toggles.
    if (!m_c.VST_Cut_Join_Parts->isEnabled())
        return;
    const QModelIndex at = m_c.VST_Cut_Join_Parts->indexAt(pos);
    if (!at.isValid())
        return;
    // A left click counts only on the image, both edges included, so clicking elsewhere in a row
    // merely selects it. A right click counts across the whole row.
    if (button == Qt::LeftButton && (pos.x() < PartImageLeft || pos.x() > PartImageRight))
        return;
    Cutting->TogglePart(at.row());
    // Toggling changes marks, not rows, so a repaint is enough and keeps the current row.
    m_parts->RepaintAll();
    showNewPlayTime();
}

void TCutJoin::KeyFrameFocusChanged()
{
    if (!Cutting)
        return;
    const QModelIndex current = m_c.VST_Cut_Join_DGI_KeyFrames->currentIndex();
    // GetChapter can answer null, which leaves the field untouched, as does a list without a
    // current row.
    if (const TChapterData *c = current.isValid() ? Cutting->KeyFrames.GetChapter(current.row()) : nullptr)
        m_c.LaE_Cut_Join_CutTime->setText(c->TimeText);
}

void TCutJoin::KeyFramesMouseUp(Qt::MouseButton button, const QPoint &pos)
{
    // The viewport starts below the header.
    if (button != Qt::RightButton || !Cutting)
        return;
    const QModelIndex at = m_c.VST_Cut_Join_DGI_KeyFrames->indexAt(pos);
    // Selecting the row runs KeyFrameFocusChanged at once, so its time is in the cut time field
    // before AddCutTime reads that field below. The connection has to stay a direct one for this
    // to work.
    if (at.isValid() && at.row() != m_c.VST_Cut_Join_DGI_KeyFrames->currentIndex().row())
        selectRow(m_c.VST_Cut_Join_DGI_KeyFrames, at.row());
    if (m_c.VST_Cut_Join_DGI_KeyFrames->currentIndex().isValid())
        AddCutTime();
}

void TCutJoin::refillKeyFrames()
{
    m_keys->Refill();
    const bool rows = m_keys->rowCount() > 0;
    // The grey background marks a list without key frames.
    setGreyed(m_c.VST_Cut_Join_DGI_KeyFrames, !rows);
}

void TCutJoin::LoadDGIndexFrames(const QString &file)
{
    if (!Cutting)
        return;
    QString name = file;
    // An empty name asks the user through the open dialog; indexEnd passes the finished index file
    // and skips it.
    if (name.isEmpty()) {
        TFileDialog *open = ShellDialogs().OpD_mrv;
        if (!open)
            return;
        // The dialog starts in the folder of the last index file, else in the work folder. The
        // added slash matters: absolutePath of "/a/work/" is "/a/work", but without the slash it
        // would be "/a".
        ExecuteOpenDialog(odDGI, QFileInfo(Cutting->KeyFrames.FileName.isEmpty() ? Cutting->WorkFolder + QStringLiteral("/")
                                                                                 : Cutting->KeyFrames.FileName)
                                     .absolutePath());
        if (!open->Execute())
            return;
        name = open->FileName;
    }
    if (name.isEmpty())
        return;
    Cutting->KeyFrames.Clear();
    // The view is reset right after clearing, before the file is read, so it does not hold on to
    // rows that are gone.
    m_keys->Refill();
    // The reader gets nothing but the key frame object, so the file name has to be in it before
    // the call, and set after Clear.
    Cutting->KeyFrames.FileName = name;
    TLoadSystem reader;
    // A failed read may leave part of the frames behind; clearing them gives an empty list instead
    // of a partial one. The earlier frames are not brought back.
    if (!reader.LoadDgiForCutting(Cutting->KeyFrames))
        Cutting->KeyFrames.Clear();
    refillKeyFrames();
    if (m_keys->rowCount() > 0) {
        // Making the first row current also puts its time into the cut time field.
        selectRow(m_c.VST_Cut_Join_DGI_KeyFrames, 0);
        m_c.VST_Cut_Join_DGI_KeyFrames->setFocus();
    }
}

void TCutJoin::CreateDGIndexFile(bool rightButton)
{
    // One run at a time: IndexRunning stays set until indexEnd, so further clicks are ignored.
    if (IndexRunning || !Cutting)
        return;
    const QString exe = DGIndexNVFolder() + QStringLiteral("/DGIndexNV.exe");
    if (!QFileInfo(exe).isFile()) {
        if (ExternalProgramNotFound(QStringLiteral("DGI")) == mvoSetExternProg) {
            // Choosing to set the program's path gives up the current cut and closes this window
            // before the settings page opens.
            Cancel();
            if (ISettings *settings = Features().Settings)
                settings->OpenSettingsPage(9);
        }
        return;
    }
    IndexRunning = true;
    IndexCancel = false;
    auto *thread = new TDGIndexNVThread;
    m_thread = thread;
    // Inputs, receiver, output handler and the Ended connection are all in place before start; set
    // later, they could miss the first output or even the end of a short run.
    thread->SetCutJoinRun(Cutting->VideoFile, Cutting->WorkFolder, rightButton);
    thread->SetReceiver(this);
    thread->OnOutput = [this](TDGIndexNVThread *t) { indexProgress(t); };
    // Ended comes last, also for a run stopped before it began.
    connect(thread, &TWorkerThread::Ended, this, [this, thread] { indexEnd(thread); });
    // Override cursors form a stack, so this call needs exactly one restoreOverrideCursor, which
    // indexEnd makes.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    thread->start();
}

void TCutJoin::indexProgress(TDGIndexNVThread *thread)
{
    m_c.SpB_Cut_Join_DGI_Exit->setEnabled(true);
    // The stop button merely sets IndexCancel. The request reaches the thread here, so it takes
    // effect with the tool's next output and not at the click.
    if (IndexCancel)
        thread->RequestCancel();
    // The last output line is shown as the percentage: "42" gives the label's text followed by "
    // (42%)".
    SetLanguageText(m_c.Lbl_Cut_Join_DGI_KeyFrames, TLanguageTextSlot::Caption,
                    TLangText::Component(780) + QStringLiteral(" (") + thread->LastLine + QStringLiteral("%)"));
}

void TCutJoin::indexEnd(TDGIndexNVThread *thread)
{
    // Restored first, so that an error dialog below does not appear under the busy cursor.
    QApplication::restoreOverrideCursor();
    // IndexCancel is read before it is reset below. The isFile test also rules out an empty name,
    // which would make LoadDGIndexFrames open the file dialog. An error text is reported even
    // after a cancelled run.
    if (!IndexCancel && thread->ErrorText.isEmpty() && QFileInfo(thread->IndexFile).isFile())
        LoadDGIndexFrames(thread->IndexFile);
    else if (!thread->ErrorText.isEmpty())
        ExternalToolError(QStringLiteral("DGIndexNV"), thread->ErrorText);
    IndexCancel = false;
    IndexRunning = false;
    m_c.SpB_Cut_Join_DGI_Exit->setEnabled(false);
    SetLanguageText(m_c.Lbl_Cut_Join_DGI_KeyFrames, TLanguageTextSlot::Caption, TLangText::Component(780));
    // Forgotten here so that the destructor does not try to cancel a run that is over.
    m_thread = nullptr;
}

void TCutJoin::Cancel()
{
    // The mode is set before the window closes, so whoever opened the dialog finds cmNone once it
    // returns.
    if (Cutting)
        Cutting->SetCutMode(cmNone);
    m_window.CloseWindow();
}

// ---- entry ---------------------------------------------------------------------------------------

TCutJoin *CutJoinController()
{
    // Null before the first dialog and again after the window is destroyed, so callers have to
    // test it.
    return g_cutJoinController;
}

void ShowCutJoinDialog(TCutting_Join *cutting)
{
    // Without a window or a title the call does nothing and gives no message.
    if (!Frm_DFF || !cutting)
        return;
    if (!g_cutJoinController)
        g_cutJoinController = new TCutJoin(*Frm_DFF);
    // The panel is filled and chosen before ShowModal opens the window, so the user does not see
    // the previous title's data.
    g_cutJoinController->Show(cutting);
    Frm_DFF->ShowModal();
}
