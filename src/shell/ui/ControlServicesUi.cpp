/*
 * Applies shared control behaviour to real widgets: filling combo boxes, stepping through trees
 * and lists, enabling, focusing, and routing the mouse wheel. The functions read the widget's
 * state, leave choices such as the next index or the matching rate to helpers, and write the
 * result back. The refills block the combo's signals, so callers must react to the new selection
 * themselves; stepping and clearing leave signals on, so connected handlers run. The wheel guard
 * is the one lasting piece: once installed, it filters the application's events until its owner is
 * destroyed.
 */
#include "ControlServicesUi.h"

#include "ColorsUi.h"
#include "Controls.h"
#include "MainWindow.h"
#include "base/Texts.h"
#include "shell/ControlServices.h"
#include "shell/StatusBar.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QWheelEvent>
#include <QAbstractButton>
#include <QTabWidget>
#include <QLabel>
#include <QGroupBox>
#include <QAction>
#include <QHash>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTreeWidget>

void FillFpsLists(TFrm_mrv &window)
{
    const QStringList &rates = StandardFrameRates();
    // Boxes are fetched with TryFind, so one that is absent or of another class is skipped without
    // a miss being reported.
    auto fill = [&](const char *name, bool all) {
        auto *c = qobject_cast<QComboBox *>(window.Components().TryFind(QString::fromLatin1(name)));
        if (!c)
            return;
        const QSignalBlocker block(c);
        c->clear();
        // The extra entry goes in before the rates and shifts them by one: the first rate is at
        // index 0 in the other boxes but at index 1 in this one.
        if (all)
            AddLanguageItems(c, {TLangText::Component(595)});
        c->addItems(rates);
        c->setCurrentIndex(0);
    };
    for (const char *n : {"CoB_TimeEdit_FPS_Source", "CoB_TimeEdit_FPS_Target", "CoB_mV_Convert_OutFPS",
                          "CoB_mV_Convert_InFPS", "CoB_Frames_SourceFPS", "CoB_DB_Main_TopInfo_FPS"})
        fill(n, false);
    fill("CoB_DB_Main_TopSearch_FPS", true);
}

void SetComboEditable(QComboBox *combo)
{
    // The line edit exists only from here on, so the Tab order cannot be set earlier.
    combo->setEditable(true);
    QLineEdit *edit = combo->lineEdit();
    if (!edit)
        return;
    // setTabOrder follows the edit's focus proxy (the combo) and would take the combo out of
    // the chain instead: the edit moves without it.
    edit->setFocusProxy(nullptr);
    QWidget::setTabOrder(combo, edit);
    // With the proxy back, focus given to the edit lands on the combo again.
    edit->setFocusProxy(combo);
}

// The rate is returned even without a combo, so the function also serves as a plain conversion.
long double FpsTextToIndex(const QString &text, QComboBox *combo)
{
    const TFpsChoice c = FpsChoice(text);
    if (combo) {
        const QSignalBlocker block(combo);
        // This must come before the text is set: selecting -1 empties the edit field of an
        // editable box and would wipe the text.
        combo->setCurrentIndex(c.Index);
        if (c.Index < 0) {
            // setEditText has no effect on a box that is not editable. The box stays editable
            // afterwards, even when a later rate is found in the list.
            if (!combo->isEditable())
                SetComboEditable(combo);
            combo->setEditText(c.Text);
        }
    }
    return c.Value;
}

void FillTargetTypeList(QComboBox *combo, int value, const TImageList *images)
{
    if (!combo)
        return;
    const QSignalBlocker block(combo);
    // Read before clear(), which resets the current index to -1.
    const int previous = combo->currentIndex();
    combo->clear();
    auto icon = [images](int i) { return images ? images->Icon(i) : QIcon(); };
    combo->addItem(icon(46), QString());
    SetLanguageItem(combo, 0, TLangText::Component(126));
    for (const TTargetTypeItem &item : TargetTypeNames(value))
        combo->addItem(icon(item.ImageIndex), item.Caption);
    // The new list can be shorter than the old one, so the index is capped at the last row: a
    // wanted index of 5 in a box of 4 rows becomes 3.
    combo->setCurrentIndex(qMin(TargetTypeSelectionAfter(previous), combo->count() - 1));
}

void FitComboDropDownWidth(QComboBox *combo)
{
    if (!combo)
        return;
    const QFontMetrics fm(Frm_mrv ? Frm_mrv->font() : combo->font());
    QList<int> widths;
    for (int i = 0; i < combo->count(); ++i)
        widths.append(fm.horizontalAdvance(combo->itemText(i)));
    // The width goes to the popup list, not the box, so long entries can be read in a narrow box.
    // It is measured from the present items; call again after a refill.
    combo->view()->setMinimumWidth(DropDownListWidth(widths, combo->maxVisibleItems()));
}

void StepTreeNode(QTreeWidget *tree, bool forward)
{
    if (!tree || tree->topLevelItemCount() == 0)
        return;
    QList<QTreeWidgetItem *> visible;
    // Collects the rows a user could see, in display order. An item counts only if it and its
    // ancestors are not hidden and those ancestors are expanded: with A collapsed over A1 and
    // followed by B, the list is A, B.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        QTreeWidgetItem *item = *it;
        bool shown = !item->isHidden();
        for (QTreeWidgetItem *p = item->parent(); shown && p; p = p->parent())
            shown = p->isExpanded() && !p->isHidden();
        if (shown)
            visible.append(item);
    }
    // The current position is -1 when there is no current item or it lies in a collapsed branch.
    // The result indexes `visible`, not the tree.
    const int next = StepTreeIndex(int(visible.indexOf(tree->currentItem())), int(visible.size()), forward, Looping);
    if (next < 0)
        return; // no node: the selection stays where it is
    tree->setCurrentItem(visible.at(next));
}

// Other widget classes and null are ignored. With nothing selected, the index passed on is -1.
void StepListItem(QWidget *control, bool forward, bool wrapForward)
{
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        combo->setCurrentIndex(StepListIndex(combo->currentIndex(), combo->count(), forward, wrapForward, Looping));
    } else if (auto *list = qobject_cast<QListWidget *>(control)) {
        list->setCurrentRow(StepListIndex(list->currentRow(), list->count(), forward, wrapForward, Looping));
    }
}

void SetControlEnabled(QWidget *control, bool enable, bool clear)
{
    if (!control)
        return;
    // Done before the clearing below, so handlers run by the emptied control already find it
    // disabled.
    control->setEnabled(enable);
    auto *check = qobject_cast<QCheckBox *>(control);
    if (!check) {
        QPalette p = control->palette();
        const QColor c = enable ? ToQColor(clWhite) : ToQColor(clBtnFace);
        // setColor without a group writes all colour groups, so the disabled base colour has to be
        // set after these two lines or it would be overwritten.
        p.setColor(QPalette::Base, c);
        p.setColor(QPalette::Window, c);
        // The disabled colour group is what a disabled control paints with.
        p.setColor(QPalette::Disabled, QPalette::Base, ToQColor(clBtnFace));
        control->setPalette(p);
    }
    if (enable)
        return;
    if (check) {
        check->setChecked(false);
        return;
    }
    // Memos return before `clear` is tested, which is why they are emptied whatever its value.
    if (auto *memo = qobject_cast<QPlainTextEdit *>(control)) {
        memo->clear();
        return;
    }
    if (auto *memo = qobject_cast<QTextEdit *>(control)) {
        memo->clear();
        return;
    }
    if (!clear)
        return;
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->clear();
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        combo->setCurrentIndex(-1);
}

void AutoFocusControl(QWidget *control)
{
    // The focus policy has to be checked here because setFocus works regardless of it.
    if (!AutoFocusValues || !control || !control->isVisible() || !control->isEnabled()
        || control->focusPolicy() == Qt::NoFocus)
        return;
    const bool was = EventsSuppressed;
    EventsSuppressed = true;
    control->setFocus(Qt::OtherFocusReason);
    // Restores the earlier value instead of false, so a caller that had already suppressed events
    // keeps them suppressed.
    EventsSuppressed = was;
}

bool MouseOverControlStart(const QWidget *control)
{
    // Both positions are in screen coordinates, and only the horizontal one is compared.
    return control && IsOnControlStart(QCursor::pos().x(), control->mapToGlobal(QPoint(0, 0)).x());
}

void SetMenuImages(TFrm_mrv &window)
{
    const TImageList *im = window.Component<TImageList>(QStringLiteral("ImL_16"));
    auto set = [&](const char *name, int index) {
        // The action gets the icon as it is now. If the image list is changed later, this function
        // has to run again; a number without an icon clears the action's icon.
        if (auto *a = qobject_cast<QAction *>(window.Components().TryFind(QString::fromLatin1(name))))
            a->setIcon(im->Icon(index));
    };
    const std::pair<const char *, int> items[] = {
        {"Mit_mrv_mVSettings", 77},          {"Mit_mrv_mVChapEdits", 55},
        {"Mit_mrv_mVDatabase", 56},          {"Mit_mrv_mVDisc2mkv", 78},
        {"Mit_mrv_mVMatroskaTools", 0},      {"Mit_mrv_mVExit", 79},
        {"Mit_mrv_Editors_Clear", 47},       {"Mit_mrv_Editors_OpenFile", 80},
        {"Mit_mrv_Editors_AppendFile", 80},  {"Mit_mrv_Editors_OpenFileReload", 8},
        {"Mit_mrv_Editors_OpenFileRecent", 43}, {"Mit_mrv_Editors_TabManagement", 119},
        {"Mit_mrv_Editors_Close", 23},       {"Mit_mrv_Editors_DelMkChaps", 47},
        {"Mit_mrv_Editors_DelMkTags", 81},   {"Mit_mrv_Editors_DelMkStatsTags", 81},
        {"Mit_mrv_Editors_AddMkStatsTags", 71},
        {"Mit_mrv_DB_ChapUpload", 113},      {"Mit_mrv_DB_ChapEdit", 48},
        {"Mit_mrv_DB_Acc", 110},             {"Mit_mrv_DB_Acc_Edit", 111},
        {"Mit_mrv_DB_Logs", 106},            {"Mit_mrv_DB_LogOut", 79},
    };
    for (const auto &i : items)
        set(i.first, i.second);
    // A menu-bar entry with an icon shows the icon instead of its caption here; the database
    // menu keeps its caption and takes image 56 inside its submenu only.
}

namespace {
class TComboWheelGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *combo = qobject_cast<QComboBox *>(watched);
        if (!combo)
            return false;
        // Strong focus is wheel focus without the wheel. A box that took the focus from the wheel
        // would pass the hasFocus test below and change its value. Boxes with another policy keep
        // it.
        if (event->type() == QEvent::Polish && combo->focusPolicy() == Qt::WheelFocus)
            combo->setFocusPolicy(Qt::StrongFocus);
        if (event->type() != QEvent::Wheel || combo->hasFocus() || !combo->parentWidget())
            return false;
        // Unfocused: the wheel goes to the page around it, as if the box were not there. A
        // passed-on event does not travel up by itself: each parent in turn until one takes it.
        auto *wheel = static_cast<QWheelEvent *>(event);
        for (QWidget *w = combo->parentWidget(); w; w = w->parentWidget()) {
            QWheelEvent passed(w->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(), wheel->pixelDelta(),
                               wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(),
                               wheel->inverted(), wheel->source());
            // A new wheel event starts out accepted; it is cleared so that acceptance afterwards
            // shows that this parent took it.
            passed.setAccepted(false);
            QCoreApplication::sendEvent(w, &passed);
            if (passed.isAccepted() || w->isWindow())
                break;
        }
        // The combo never gets the event, even if no parent wanted it.
        return true;
    }
};
} // namespace

void InstallComboWheelGuard(QObject *owner)
{
    if (!owner || !QCoreApplication::instance())
        return;
    // The guard is a child of `owner` and is deleted with it, and Qt then drops the filter by
    // itself. `owner` must live in the application object's thread.
    QCoreApplication::instance()->installEventFilter(new TComboWheelGuard(owner));
}
