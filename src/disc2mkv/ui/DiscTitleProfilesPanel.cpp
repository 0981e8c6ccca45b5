#include "DiscTitleProfilesPanel.h"

#include "base/Texts.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/PageBuilder.h"
#include "shell/ui/SideWindow.h"
#include "shell/ui/Icons.h"
#include "shell/ui/EventHooks.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

QPointer<TDisc_Title_Profiles> g_controller;

// The match images: a full green disc for a profile that fits, emptier and redder the less.
QIcon matchIcon(int image)
{
    static QHash<int, QIcon> cache;
    if (cache.contains(image))
        return cache.value(image);
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const int step = image == 63 ? 0 : image - 119; // 0 best .. 6 worst
    const QColor colors[] = {QColor(0x2E, 0xA0, 0x43), QColor(0x7C, 0xB3, 0x42), QColor(0xC0, 0xCA, 0x33),
                             QColor(0xF9, 0xA8, 0x25), QColor(0xEF, 0x6C, 0x00), QColor(0xD8, 0x43, 0x15),
                             QColor(0xB7, 0x1C, 0x1C)};
    const QColor c = colors[qBound(0, step, 6)];
    p.setPen(QPen(c.darker(130), 1));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The filled share shrinks with the mismatch.
    const int span = (6 - qBound(0, step, 6)) * 360 * 16 / 6;
    if (step == 0)
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    else if (span > 0)
        p.drawPie(QRectF(1.5, 1.5, 13, 13), 90 * 16, span);
    p.end();
    const QIcon icon(pm);
    cache.insert(image, icon);
    return icon;
}

} // namespace

int MatchImageIndex(int value)
{
    if (value == 0)
        return 63;
    if (value >= 1 && value <= 30)
        return 120;
    if (value >= 31 && value <= 45)
        return 121;
    if (value >= 46 && value <= 55)
        return 122;
    if (value >= 56 && value <= 70)
        return 123;
    if (value >= 71 && value <= 99)
        return 124;
    if (value == 100)
        return 125;
    return -1;
}

int ProfileDropPosition(int from, int row, int onRow, int count)
{
    if (from < 0 || from >= count)
        return -1;
    int d;
    if (onRow >= 0) {
        d = onRow;
    } else if (row >= 0 && row < count) {
        // Above row `row`.
        d = row;
        if (from < d)
            --d;
    } else {
        // Below the last row or over no row: the last position.
        if (from == count - 1)
            return -1;
        d = count - 1;
    }
    return d == from ? -1 : d;
}

// ---- model ---------------------------------------------------------------------------------------

TDiscTitleProfilesModel::TDiscTitleProfilesModel(QObject *parent) : TRowMoveListModel(parent) {}

void TDiscTitleProfilesModel::Refill()
{
    beginResetModel();
    endResetModel();
}

void TDiscTitleProfilesModel::RepaintAll()
{
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
}

int TDiscTitleProfilesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_store ? 0 : m_store->Count();
}

QVariant TDiscTitleProfilesModel::data(const QModelIndex &index, int role) const
{
    const TTitleProfile *profile = index.isValid() && m_store ? m_store->GetProfile(index.row()) : nullptr;
    if (!profile)
        return {};
    if (role == Qt::DisplayRole)
        return profile->Name;
    if (role == Qt::DecorationRole) {
        const int image = MatchImageIndex(profile->MatchValue);
        return image < 0 ? QVariant() : QVariant(matchIcon(image));
    }
    if (role == Qt::ToolTipRole && profile->MatchValue != TTitleProfile::NotCompared)
        return QStringLiteral("%1 %").arg(100 - profile->MatchValue);
    return {};
}

// ---- controller ----------------------------------------------------------------------------------

TDisc_Title_Profiles::TDisc_Title_Profiles(TFrm_DFF &window, const QString &folder)
    : QObject(&window), m_window(window), m_store(std::make_unique<TDiscTitleProfiles>(folder))
{
    TComponentRegistry &r = window.Components();
    TPanel *panel = window.PanelOf(spDiscTitleProfiles);
    QBoxLayout *box = static_cast<QBoxLayout *>(panel->layout());
    box->setSpacing(6);

    auto *split = new QHBoxLayout;
    split->setSpacing(10);
    auto *list = new QTreeView(panel);
    r.Register(list, QStringLiteral("VST_DiscTitleProfiles"), TComponentKind::VirtualStringTree);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setDragEnabled(true);
    list->setAcceptDrops(true);
    list->setDragDropMode(QAbstractItemView::InternalMove);
    list->setDefaultDropAction(Qt::MoveAction);
    list->setDropIndicatorShown(true);
    SetLanguageText(list, TLanguageTextSlot::Hint, QStringLiteral("Double or right click: apply the profile; middle click: delete it; drag: reorder"));
    split->addWidget(list, 2);

    auto *right = new QVBoxLayout;
    auto *nameRow = new QHBoxLayout;
    auto *name = new QLineEdit(panel);
    r.Register(name, QStringLiteral("LaE_DTProfiles_Name"), TComponentKind::LabelledEdit);
    name->setClearButtonEnabled(true);
    SetLanguageText(name, TLanguageTextSlot::Placeholder, TLangText::Component(851));
    nameRow->addWidget(name, 1);
    auto *rename = new TSpeedButton(panel);
    r.Register(rename, QStringLiteral("SpB_DTProfiles_ChangeName"), TComponentKind::SpeedButton);
    QIcon renameIcon = ThemeIcon(QStringLiteral("edit-rename"));
    if (renameIcon.isNull()) {
        renameIcon = ThemeIcon(QStringLiteral("document-edit"));
        // As QIcon::fromTheme with a fallback decides.
        if (renameIcon.isNull() || renameIcon.availableSizes().isEmpty())
            renameIcon = QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    }
    rename->setIcon(renameIcon);
    rename->setAutoRaise(true);
    SetLanguageText(rename, TLanguageTextSlot::Hint, 'c', 853);
    nameRow->addWidget(rename);
    right->addLayout(nameRow);
    QLabel *label = NamedLabel(r, panel, QStringLiteral("Lbl_DTProfiles_Tracks"), TLangText::Component(95));
    right->addWidget(label);
    auto *memo = new QPlainTextEdit(panel);
    r.Register(memo, QStringLiteral("Mem_DTProfiles_Tracks"), TComponentKind::Memo);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    right->addWidget(memo, 1);
    label->setBuddy(memo);
    split->addLayout(right, 3);
    box->addLayout(split, 1);

    m_c = BoundControls<TDiscTitleProfilesControls>(r);
    m_model = new TDiscTitleProfilesModel(this);
    m_model->SetStore(m_store.get());
    m_model->OnMove = [this](int from, int to) { moveProfile(from, to); };
    list->setModel(m_model);
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { focusChanged(); });
    connect(rename, &QToolButton::clicked, this, [this] { RenameSelected(); });
    // The drag carries the focused row; a drag begins where it was pressed.
    OnEvent(list->viewport(), QEvent::MouseButtonPress, this, [this, list](QEvent *event) {
        const QModelIndex at = list->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        m_model->DragRow = at.isValid() ? at.row() : -1;
    });
    FilterEvent(list->viewport(), QEvent::MouseButtonDblClick, this, [this, list](QEvent *event) {
        auto *me = static_cast<QMouseEvent *>(event);
        const QModelIndex at = list->indexAt(me->position().toPoint());
        if (me->button() != Qt::LeftButton || !at.isValid())
            return false;
        selectRow(at.row());
        ChooseSelected();
        return true;
    });
    // Right: choose the row under the mouse; middle: delete it.
    FilterEvent(list->viewport(), QEvent::MouseButtonRelease, this, [this, list](QEvent *event) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::RightButton && me->button() != Qt::MiddleButton)
            return false;
        const QModelIndex at = list->indexAt(me->position().toPoint());
        if (at.isValid())
            selectRow(at.row());
        if (me->button() == Qt::RightButton)
            ChooseSelected();
        else
            DeleteSelected();
        return true;
    });
    window.SetPanelKeyAction(spDiscTitleProfiles, [this](const QString &action) { KeyAction(action); });
    window.HookKeys();
}

TDisc_Title_Profiles::~TDisc_Title_Profiles() = default;

bool TDisc_Title_Profiles::Show(std::unique_ptr<TTitleProfile> &reference, bool addMode)
{
    m_chosen = false;
    TDiscType kind = dtNone;
    QString kindText;
    if (ActiveEditor == mvBD2mkv) {
        kind = dtBluray;
        kindText = QStringLiteral("Blu-ray");
    } else if (ActiveEditor == mvDVD2mkv) {
        kind = dtDVD;
        kindText = QStringLiteral("DVD");
    } else {
        return false;
    }
    if (int(ActiveEditor) != m_pageShownLast) {
        m_pageShownLast = int(ActiveEditor);
        m_chosenProfile = nullptr;
        m_focused = nullptr;
        m_model->Refill();
        if (!m_store->ReadProfiles(kind)) {
            // Nothing is read for this page: the next showing tries again.
            m_pageShownLast = -1;
            m_model->Refill();
            return false;
        }
    }
    TTitleProfile *ref = reference.get();
    if (addMode && reference)
        m_store->InsertProfile(std::move(reference), true);
    m_store->ComputeMatches(ref);
    if (m_window.VisiblePanel() != spDiscTitleProfiles || !m_window.PanelOf(spDiscTitleProfiles)->isVisible()) {
        m_window.SetPanelIcon(126);
        m_window.ShowPanel(spDiscTitleProfiles);
    }
    m_window.SetCaption(TLangText::Component(844) + QStringLiteral(": ") + kindText);
    m_busy = true;
    m_model->Refill();
    if (m_model->rowCount() > 0) {
        m_busy = false;
        selectRow(0);
    } else {
        m_focused = nullptr;
        m_c.Mem_DTProfiles_Tracks->clear();
        m_c.LaE_DTProfiles_Name->clear();
        m_busy = false;
    }
    return true;
}

void TDisc_Title_Profiles::selectRow(int row)
{
    QTreeView *list = m_c.VST_DiscTitleProfiles;
    const QModelIndex at = m_model->index(row);
    list->setCurrentIndex(at);
    list->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect);
    list->scrollTo(at);
    focusChanged();
}

void TDisc_Title_Profiles::focusChanged()
{
    if (m_busy)
        return;
    const QModelIndex current = m_c.VST_DiscTitleProfiles->currentIndex();
    TTitleProfile *profile = current.isValid() ? m_store->GetProfile(current.row()) : nullptr;
    m_focused = profile;
    if (!profile) {
        m_c.Mem_DTProfiles_Tracks->clear();
        return;
    }
    m_c.Mem_DTProfiles_Tracks->setPlainText(TracksDescription(*profile));
    m_c.LaE_DTProfiles_Name->setText(profile->Name);
}

QString TDisc_Title_Profiles::TracksDescription(const TTitleProfile &profile)
{
    auto flag = [](quint8 v) {
        return LangComponentText(v == 1 ? 848 : v == 0 ? 849 : 850);
    };
    QStringList lines;
    for (int i = 0; i < profile.Count(); ++i) {
        const TTitleTrack *t = profile.GetTrack(i);
        const int kindText = t->Kind == 0 ? 549 : t->Kind == 1 ? 550 : 384;
        QString line = QString::number(i + 1) + QStringLiteral(".") + LangComponentText(kindText) + QStringLiteral(": ")
                       + t->Name + QStringLiteral(" [") + t->Language + QStringLiteral("]");
        if (t->Kind == 1)
            line += QStringLiteral(", ") + LangComponentText(845) + QStringLiteral("=") + t->Delay;
        else if (t->Kind == 2)
            line += QStringLiteral(", ") + LangComponentText(88) + QStringLiteral("=") + flag(t->Default)
                    + QStringLiteral(", ") + LangComponentText(846) + QStringLiteral("=") + flag(t->Compression)
                    + QStringLiteral(", ") + LangComponentText(533) + QStringLiteral("=")
                    + LangComponentText(t->Forced ? 848 : 849);
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

void TDisc_Title_Profiles::ChooseSelected()
{
    if (!m_focused)
        return;
    m_chosen = true;
    m_chosenProfile = m_focused;
    m_window.CloseWindow();
}

void TDisc_Title_Profiles::DeleteSelected()
{
    if (!m_focused)
        return;
    const int row = m_c.VST_DiscTitleProfiles->currentIndex().row();
    if (row < 0)
        return;
    if (m_chosenProfile == m_focused)
        m_chosenProfile = nullptr;
    m_focused = nullptr;
    m_busy = true;
    m_store->DeleteProfile(row);
    m_model->Refill();
    m_busy = false;
    const int rows = m_model->rowCount();
    if (rows > 0) {
        selectRow(row < rows ? row : rows - 1);
    } else {
        m_c.Mem_DTProfiles_Tracks->clear();
        m_chosen = false;
        m_window.CloseWindow();
    }
    QApplication::beep();
}

void TDisc_Title_Profiles::RenameSelected()
{
    const QString name = m_c.LaE_DTProfiles_Name->text();
    if (!m_focused || name.isEmpty())
        return;
    const int row = m_c.VST_DiscTitleProfiles->currentIndex().row();
    if (row >= 0)
        m_store->RenameProfile(row, name);
    m_model->RepaintAll();
    QApplication::beep();
}

void TDisc_Title_Profiles::moveProfile(int from, int to)
{
    if (!m_store->MoveProfile(from, to))
        return;
    m_busy = true;
    m_model->Refill();
    m_busy = false;
    selectRow(to);
}

void TDisc_Title_Profiles::KeyAction(const QString &action)
{
    if (action == QLatin1String("Apply Profile"))
        ChooseSelected();
    else if (action == QLatin1String("Delete Profile"))
        DeleteSelected();
    else if (action == QLatin1String("Change Profile Name"))
        RenameSelected();
}

// ---- entries -------------------------------------------------------------------------------------

TDisc_Title_Profiles *DiscTitleProfilesController()
{
    return g_controller;
}

void ShowDiscTitleProfiles(std::unique_ptr<TTitleProfile> &reference, bool addMode)
{
    if (!Frm_DFF)
        return;
    if (!g_controller)
        g_controller = new TDisc_Title_Profiles(*Frm_DFF, UserFilesFolder());
    if (g_controller->Show(reference, addMode))
        Frm_DFF->ShowModal();
    else
        ShowErrorMessage(g_controller->Store().ErrorText);
}

bool SaveDiscTitleProfiles(TDisc_Title_Profiles *controller)
{
    return controller && controller->Store().SaveToFile();
}
