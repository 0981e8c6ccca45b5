#include "CaptionPass.h"

#include "BarsUi.h"

#include "ControlServicesUi.h"
#include "Controls.h"
#include "DiscFilesPanel.h"
#include "MainWindow.h"
#include "SideWindow.h"
#include "TabsOverviewUi.h"
#include "editors/EditorsInterface.h"
#include "shell/EditorDispatch.h"
#include "shell/FeatureServices.h"
#include "shell/MorvaneBase.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QSignalBlocker>
#include <QFormLayout>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QTableWidget>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>
#include <utility>

namespace {
// The pseudo-name of a labelled edit's label in the map.
const QLatin1String kLabelSuffix(".f0x618");

TPageControl *pageControlOf(QWidget *page)
{
    for (QWidget *w = page->parentWidget(); w; w = w->parentWidget())
        if (auto *pc = qobject_cast<TPageControl *>(w))
            return pc;
    return nullptr;
}

// Whether a form field (a widget or a nested layout) holds the widget.
bool layoutHolds(QLayoutItem *item, QWidget *w)
{
    if (item->widget())
        return item->widget() == w;
    if (QLayout *l = item->layout())
        for (int i = 0; i < l->count(); ++i)
            if (layoutHolds(l->itemAt(i), w))
                return true;
    return false;
}

// Item i of a list shown as a menu (a check list that stays open): its i-th entry.
QAction *menuItem(QObject *o, int index)
{
    auto *menu = qobject_cast<QMenu *>(o);
    if (!menu)
        return nullptr;
    QList<QAction *> items;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            items << a;
    return index >= 0 && index < items.size() ? items.at(index) : nullptr;
}

// Icon-only speed buttons show their caption as the hint.
bool captionIsHint(const QAbstractButton *b)
{
    return qobject_cast<const TSpeedButton *>(b) && b->text().isEmpty() && !b->toolTip().isEmpty();
}
} // namespace

TCaptionPass::TCaptionPass(TFrm_mrv &window) : QObject(&window), m_window(window)
{
    RegisterCaptionPass(this);
    SetWindowLanguagePass(true);
    // While the settings page is shown the window caption names it; the other editors set
    // theirs when they are switched to.
    OnLanguageChange(this, [this] {
        if (ActiveEditor == mvSettings)
            m_window.setWindowTitle(EditorWindowCaption(mvSettings));
    });
}

TCaptionPass::~TCaptionPass()
{
    SetWindowLanguagePass(false);
    UnregisterCaptionPass(this);
}

namespace {
// While a pass runs, the labels of each window by their buddy, found in one walk of the window:
// a walk of the whole window for each labelled edit cost every start some 1% of its work.
// Nothing makes labels or sets buddies during a pass.
struct TBuddyIndex
{
    QHash<const QWidget *, QHash<const QWidget *, QLabel *>> ByWindow;
    TBuddyIndex *Outer = nullptr;
};
TBuddyIndex *g_buddies = nullptr;

class TBuddyScope
{
public:
    TBuddyScope() { m_index.Outer = std::exchange(g_buddies, &m_index); }
    ~TBuddyScope() { g_buddies = m_index.Outer; }
    TBuddyScope(const TBuddyScope &) = delete;
    TBuddyScope &operator=(const TBuddyScope &) = delete;

private:
    TBuddyIndex m_index;
};

// The first label of the window (in the order of a search of its children) whose buddy is edit.
QLabel *buddyLabel(QWidget *edit)
{
    QWidget *window = edit->window();
    if (!g_buddies) {
        for (QLabel *l : window->findChildren<QLabel *>())
            if (l->buddy() == edit)
                return l;
        return nullptr;
    }
    auto it = g_buddies->ByWindow.find(window);
    if (it == g_buddies->ByWindow.end()) {
        QHash<const QWidget *, QLabel *> labels;
        for (QLabel *l : window->findChildren<QLabel *>())
            if (l->buddy() && !labels.contains(l->buddy()))
                labels.insert(l->buddy(), l);
        it = g_buddies->ByWindow.insert(window, labels);
    }
    return it->value(edit);
}
} // namespace

QLabel *TCaptionPass::EditLabel(QWidget *edit)
{
    if (!edit)
        return nullptr;
    if (QWidget *parent = edit->parentWidget()) {
        if (auto *form = qobject_cast<QFormLayout *>(parent->layout()))
            if (auto *l = qobject_cast<QLabel *>(form->labelForField(edit)))
                return l;
        for (QLabel *l : parent->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (l->buddy() == edit)
                return l;
    }
    if (QLabel *l = buddyLabel(edit))
        return l;
    // An edit that shares its form row with buttons: the row's label.
    for (QWidget *w = edit; w && w->parentWidget() && !w->isWindow(); w = w->parentWidget()) {
        auto *form = qobject_cast<QFormLayout *>(w->parentWidget()->layout());
        if (!form)
            continue;
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem *field = form->itemAt(row, QFormLayout::FieldRole);
            QLayoutItem *label = form->itemAt(row, QFormLayout::LabelRole);
            if (field && label && qobject_cast<QLabel *>(label->widget()) && layoutHolds(field, w))
                return static_cast<QLabel *>(label->widget());
        }
        break;
    }
    return nullptr;
}

QObject *TCaptionPass::Target(const QString &name) const
{
    QString base = CaptionControlName(name);
    const bool label = base.endsWith(kLabelSuffix);
    if (label)
        base.chop(kLabelSuffix.size());
    const TCaptionArea *area = CaptionAreaOf(name);
    QObject *o = nullptr;
    switch (area ? area->Window : cwMain) {
    case cwMain: o = m_window.Components().TryFind(base); break;
    case cwSide: o = Frm_DFF ? Frm_DFF->Components().TryFind(base) : nullptr; break;
    case cwShortcut:
        // The dialog is made by its feature; it is found by its object name.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Frm_Shortcut"))
                o = base == QLatin1String("Frm_Shortcut") ? w : w->findChild<QObject *>(base);
        break;
    }
    if (label)
        return EditLabel(qobject_cast<QWidget *>(o));
    return o;
}

namespace {
// Where one property of a control keeps its text: how it is read and how it is written. A
// property may be readable but not writable (a selection outside the list).
struct TCaptionSlot
{
    std::function<QString()> Read;
    std::function<void(const QString &)> Write;
};

// The model of a view when it has the column.
QAbstractItemModel *columnModel(QAbstractItemView *view, int index)
{
    QAbstractItemModel *model = view ? view->model() : nullptr;
    return model && index >= 0 && index < model->columnCount() ? model : nullptr;
}

TCaptionSlot labelSlot(QLabel *l)
{
    return {[l] { return l->text(); }, [l](const QString &t) { l->setText(t); }};
}

TCaptionSlot placeholderSlot(QObject *o)
{
    auto *e = qobject_cast<QLineEdit *>(o);
    if (!e)
        return {};
    return {[e] { return e->placeholderText(); }, [e](const QString &t) { e->setPlaceholderText(t); }};
}

TCaptionSlot captionSlot(QObject *o, TCaptionProperty p, int index)
{
    using P = TCaptionProperty;
    switch (p) {
    case P::Caption:
        if (auto *a = qobject_cast<QAction *>(o))
            return {[a] { return a->text(); }, [a](const QString &t) { a->setText(t); }};
        if (auto *page = qobject_cast<TTabSheet *>(o)) {
            TPageControl *pc = pageControlOf(page);
            if (!pc || pc->indexOf(page) < 0)
                return {};
            const int tab = pc->indexOf(page);
            return {[pc, tab] { return pc->tabText(tab); }, [pc, tab](const QString &t) { pc->setTabText(tab, t); }};
        }
        if (auto *b = qobject_cast<QAbstractButton *>(o)) {
            if (captionIsHint(b))
                return {[b] { return b->toolTip(); }, [b](const QString &t) { b->setToolTip(t); }};
            return {[b] { return b->text(); }, [b](const QString &t) { b->setText(t); }};
        }
        if (auto *l = qobject_cast<QLabel *>(o))
            return labelSlot(l);
        if (auto *g = qobject_cast<QGroupBox *>(o))
            return {[g] { return g->title(); }, [g](const QString &t) { g->setTitle(t); }};
        if (qobject_cast<QLineEdit *>(o))
            return captionSlot(o, P::Label, index);
        if (auto *w = qobject_cast<QWidget *>(o); w && w->isWindow())
            return {[w] { return w->windowTitle(); }, [w](const QString &t) { w->setWindowTitle(t); }};
        // A control without a caption of its own (a colour panel) shows it on its row's label.
        if (QLabel *l = TCaptionPass::EditLabel(qobject_cast<QWidget *>(o)))
            return labelSlot(l);
        return {};
    case P::Label:
        if (QLabel *l = TCaptionPass::EditLabel(qobject_cast<QWidget *>(o)))
            return labelSlot(l);
        // A labelled edit without a label of its own shows its caption as the grey text.
        return placeholderSlot(o);
    case P::Item:
        if (auto *cb = qobject_cast<QComboBox *>(o); cb && index >= 0 && index < cb->count())
            return {[cb, index] { return cb->itemText(index); },
                    [cb, index](const QString &t) {
                        // A new caption is no choice of the user's: an editable box would report
                        // the current item's new text as typed, and its handler would start work
                        // (a database search).
                        const QSignalBlocker quiet(cb);
                        cb->setItemText(index, t);
                    }};
        if (QAction *a = menuItem(o, index))
            return {[a] { return a->text(); }, [a](const QString &t) { a->setText(t); }};
        return {};
    case P::Column:
        if (auto *tw = qobject_cast<QTreeWidget *>(o)) {
            if (index < 0 || index >= tw->columnCount())
                return {};
            return {[tw, index] { return tw->headerItem()->text(index); },
                    [tw, index](const QString &t) { tw->headerItem()->setText(index, t); }};
        }
        if (auto *tv = qobject_cast<QTreeView *>(o); QAbstractItemModel *m = columnModel(tv, index))
            return {[m, index] { return m->headerData(index, Qt::Horizontal).toString(); },
                    [tv, m, index](const QString &t) {
                        // Models that make their titles from the text tables refuse; a repaint
                        // shows them.
                        if (!m->setHeaderData(index, Qt::Horizontal, t))
                            tv->header()->viewport()->update();
                    }};
        return {};
    case P::GridCell:
        if (auto *g = qobject_cast<QTableWidget *>(o); g && index >= 0 && index < g->columnCount())
            return {[g, index] {
                        const QTableWidgetItem *item = g->horizontalHeaderItem(index);
                        return item ? item->text() : QString();
                    },
                    [g, index](const QString &t) {
                        if (QTableWidgetItem *item = g->horizontalHeaderItem(index))
                            item->setText(t);
                        else
                            g->setHorizontalHeaderItem(index, new QTableWidgetItem(t));
                    }};
        if (QAbstractItemModel *m = columnModel(qobject_cast<QTableView *>(o), index))
            return {[m, index] { return m->headerData(index, Qt::Horizontal).toString(); },
                    [m, index](const QString &t) { m->setHeaderData(index, Qt::Horizontal, t); }};
        return {};
    case P::Placeholder:
        return placeholderSlot(o);
    case P::Hint:
        if (auto *w = qobject_cast<QWidget *>(o))
            return {[w] { return w->toolTip(); }, [w](const QString &t) { w->setToolTip(t); }};
        return {};
    case P::Selection:
        // The text is the chosen item's number; a write chooses the row's item.
        if (auto *cb = qobject_cast<QComboBox *>(o)) {
            TCaptionSlot slot{[cb] { return QString::number(cb->currentIndex()); }, {}};
            if (index >= 0 && index < cb->count())
                slot.Write = [cb, index](const QString &) { cb->setCurrentIndex(index); };
            return slot;
        }
        return {};
    }
    return {};
}
} // namespace

bool TCaptionPass::ReadProperty(QObject *o, TCaptionProperty p, int index, QString &text)
{
    const TCaptionSlot slot = o ? captionSlot(o, p, index) : TCaptionSlot{};
    if (!slot.Read)
        return false;
    text = slot.Read();
    return true;
}

bool TCaptionPass::WriteProperty(QObject *o, TCaptionProperty p, int index, const QString &text)
{
    const TCaptionSlot slot = o ? captionSlot(o, p, index) : TCaptionSlot{};
    if (!slot.Write)
        return false;
    slot.Write(text);
    return true;
}

TCaptionState TCaptionPass::State() const
{
    TCaptionState s;
    s.Editor = ActiveEditor;
    s.Tool = ActiveFeatureTool;
    s.ToolEditor = ActiveEditor == mvOGG || ActiveEditor == mvAVCHD ? ActiveEditor : mvMatroska;
    const TComponentRegistry &r = m_window.Components();
    const QList<QPair<const char *, TMorvanes>> pages = {
        {"PgC_ChapsMatroska", mvMatroska}, {"PgC_ChapsOGG", mvOGG}, {"PgC_ChapsAVCHD", mvAVCHD}};
    for (const auto &[name, editor] : pages)
        if (auto *w = qobject_cast<QWidget *>(r.TryFind(QString::fromLatin1(name))); w && !w->isHidden()) {
            s.SplitEditor = editor;
            break;
        }
    if (Features().Converter)
        s.ConverterFormat = Features().Converter->OutputFormat();
    // The database page keeps its account task on the button; none until it sets one.
    if (QObject *acc = r.TryFind(QStringLiteral("BiB_DB_Acc_Edit")))
        s.AccountTask = acc->property("AccountTask").toInt();
    if (auto *split = qobject_cast<QAbstractButton *>(r.TryFind(QStringLiteral("ChB_MT_MultiMKV_Split"))))
        s.MultiMkvSplit = split->isChecked();
    if (auto *proc = qobject_cast<QComboBox *>(r.TryFind(QStringLiteral("CBE_ChapSet_Matroska_ChapterProcessCodecID_Time")));
        proc && proc->count() > 0)
        s.ProcessCodecTag = proc->property("Tag").isValid() ? proc->property("Tag").toInt() : 0;
    if (auto *range = qobject_cast<QComboBox *>(r.TryFind(QStringLiteral("CBE_ChapNaming_ActionRange"))))
        s.NamingRangeItems = range->count();
    if (auto *range = qobject_cast<QComboBox *>(r.TryFind(QStringLiteral("CBE_TimeEdit_ActionRange"))))
        s.TimeRangeItems = range->count();
    if (auto *names = qobject_cast<QComboBox *>(r.TryFind(QStringLiteral("CoB_ChapNaming_Name1"))))
        s.NameComboSelected = names->currentIndex() >= 0;
    s.LanguageName = LanguageName();
    return s;
}

void TCaptionPass::applyRow(const TCaptionRow &row)
{
    QObject *o = Target(row.Target);
    if (!o)
        return;
    if (row.OnlyWhenFilled)
        if (auto *cb = qobject_cast<QComboBox *>(o); cb && cb->count() == 0)
            return;
    WriteProperty(o, row.Property, row.Index, CaptionText(row.Pieces));
}

void TCaptionPass::ApplyCaptions()
{
    if (m_held)
        return;
    const TBuddyScope buddies;
    // The texts bound to controls first, in every window: where a control has a row of the map
    // as well, the row (and the state's rows) has the last word.
    ReapplyLanguageTexts();
    for (const TCaptionRow &row : CaptionRows())
        applyRow(row);
    for (const TCaptionRow &row : StateCaptionRows(State()))
        applyRow(row);
    // Contents their owners make again from the tables (the settings navigation, the database
    // page's lists of tabs).
    RunLanguageRefills();
    // The tag-target options select their first item after a refill of their texts.
    if (auto *cb = qobject_cast<QComboBox *>(Target(QStringLiteral("CBE_MT_Edit_TagTargets_ActRngOptions")));
        cb && cb->count() > 0)
        cb->setCurrentIndex(0);
    // Bar captions break again for their new length.
    for (TBarsView *bars : m_window.findChildren<TBarsView *>(QString(), Qt::FindDirectChildrenOnly))
        bars->RefitCaptions();
    // A box sized to its items at its first showing keeps that width through new item texts:
    // it measures them again (the German ones are often longer).
    for (QObject *root : {static_cast<QObject *>(&m_window), static_cast<QObject *>(Frm_DFF)})
        if (root)
            for (QComboBox *cb : root->findChildren<QComboBox *>())
                if (cb->sizeAdjustPolicy() == QComboBox::AdjustToContentsOnFirstShow) {
                    cb->setSizeAdjustPolicy(QComboBox::AdjustToContents);
                    cb->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
                }
    // The converter's file-path label sits right of its caption.
    auto *file = qobject_cast<QWidget *>(Target(QStringLiteral("Lbl_mV_Converter_File")));
    auto *path = qobject_cast<QWidget *>(m_window.Components().TryFind(QStringLiteral("Lbl_mV_Converter_FilePath")));
    if (file && path && !path->parentWidget()->layout())
        path->move(file->sizeHint().width() + 10, path->y());
}
