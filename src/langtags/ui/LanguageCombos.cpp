/*
 * Connects the language lists to Qt's combo boxes in two ways. For ordinary combos, an adapter
 * offers a QComboBox as an ILanguageCombo and keeps tag and image number in item data roles, so it
 * needs no state of its own and is created for a single call. For long lists, TFilterComboBox
 * shows a TTagListModel, which reads a shared constant list and can put one temporary row at index
 * 1. Its completer searches the same model, and the edit text is put back to the current item's
 * caption whenever typing chose nothing.
 */
#include "LanguageCombos.h"

#include "langtags/LanguageLists.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QListView>
#include <QSignalBlocker>

// ---- Image combo box -------------------------------------------------------------------------

TComboBoxEx::TComboBoxEx(QWidget *parent) : QComboBox(parent) {}

void TComboBoxEx::SetImages(std::function<QIcon(int)> images)
{
    // Items may have been added earlier; their stored image numbers are enough to rebuild the
    // icons.
    m_images = std::move(images);
    for (int i = 0; i < count(); ++i)
        setItemIcon(i, ImageIcon(itemData(i, LanguageImageRole).toInt()));
}

// ---- Adapter ---------------------------------------------------------------------------------

int TLanguageComboAdapter::Count() const { return m_combo->count(); }

QString TLanguageComboAdapter::ItemCaption(int index) const { return m_combo->itemText(index); }

QString TLanguageComboAdapter::ItemTag(int index) const { return LanguageComboTag(m_combo, index); }

int TLanguageComboAdapter::ItemImage(int index) const
{
    const QVariant v = m_combo->itemData(index, LanguageImageRole);
    // An unset role would also read as 0 through toInt, so -1 keeps "no image" apart from image 0.
    return v.isValid() ? v.toInt() : -1;
}

bool TLanguageComboAdapter::HasImages() const
{
    const auto *ex = qobject_cast<const TComboBoxEx *>(m_combo);
    return ex && ex->HasImages();
}

int TLanguageComboAdapter::AddItem(const QString &caption, int image, const QString &tag)
{
    // The first item added to an empty combo becomes current, which would otherwise emit
    // currentIndexChanged while the list is still being filled.
    const QSignalBlocker block(m_combo);
    // addItem stores the tag under Qt::UserRole, so reading it back through LanguageComboTag
    // relies on LanguageTagRole being that same role.
    m_combo->addItem(caption, tag);
    const int index = m_combo->count() - 1;
    SetItemImage(index, image);
    return index;
}

void TLanguageComboAdapter::SetItemImage(int index, int image)
{
    if (index < 0 || index >= m_combo->count())
        return;
    // The number is stored for a plain QComboBox too; only a TComboBoxEx also gets an icon from
    // it.
    m_combo->setItemData(index, image, LanguageImageRole);
    if (const auto *ex = qobject_cast<const TComboBoxEx *>(m_combo))
        m_combo->setItemIcon(index, ex->ImageIcon(image));
}

void TLanguageComboAdapter::SetItemTag(int index, const QString &tag)
{
    if (index >= 0 && index < m_combo->count())
        m_combo->setItemData(index, tag, LanguageTagRole);
}

void TLanguageComboAdapter::Clear()
{
    const QSignalBlocker block(m_combo);
    m_combo->clear();
}

void TLanguageComboAdapter::Select(int index)
{
    // Handlers of currentIndexChanged don't run for this change, so a caller that depends on them
    // must do their work itself. An index of -1 clears the selection.
    const QSignalBlocker block(m_combo);
    m_combo->setCurrentIndex(index);
}

int TLanguageComboAdapter::Selected() const { return m_combo->currentIndex(); }

void TLanguageComboAdapter::RemoveItem(int index)
{
    const QSignalBlocker block(m_combo);
    if (index >= 0 && index < m_combo->count())
        m_combo->removeItem(index);
}

int AddLanguageToCombo(QComboBox *combo, const QString &tag, bool select)
{
    TLanguageComboAdapter a(combo);
    return AddLanguageToCombo(static_cast<ILanguageCombo &>(a), tag, select);
}

void MarkSelectedLanguages(QComboBox *combo, const QStringList &tags, bool markFirstWhenNone, int fromIndex)
{
    TLanguageComboAdapter a(combo);
    MarkSelectedLanguages(static_cast<ILanguageCombo &>(a), tags, markFirstWhenNone, fromIndex);
}

bool FillIETFLanguageCombo(QComboBox *combo)
{
    // The object name decides what is filled in: a combo whose name has no kind is left untouched
    // and gives false.
    const TIETFComboKind *kind = IETFLanguageComboKind(combo->objectName());
    if (!kind)
        return false;
    TLanguageComboAdapter a(combo);
    FillIETFLanguageCombo(a, *kind);
    return true;
}

QString LanguageComboTag(const QComboBox *combo, int index)
{
    if (index < 0 || index >= combo->count())
        return {};
    return combo->itemData(index, LanguageTagRole).toString();
}

// ---- Shared list model -----------------------------------------------------------------------

void TTagListModel::SetList(std::shared_ptr<const TSharedTagList> list)
{
    // List and temporary row change together inside the reset, so a view can't see the old extra
    // row in the new list.
    beginResetModel();
    m_list = std::move(list);
    m_temporary.reset();
    endResetModel();
}

int TTagListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent must report no rows.
    if (parent.isValid() || !m_list)
        return 0;
    return int(m_list->Items.size()) + (m_temporary ? 1 : 0);
}

namespace {
// Maps a view row to its item. With a temporary row, 0 is Items[0], 1 is the temporary one and 2
// is Items[1]; without it, rows and items agree. The pointer holds only until the list or the
// temporary row changes.
const TTagListItem *itemAt(const TSharedTagList *list, const std::optional<TTagListItem> &temporary, int index)
{
    if (!list || index < 0)
        return nullptr;
    if (temporary) {
        if (index == 1)
            return &*temporary;
        if (index > 1)
            --index;
    }
    return size_t(index) < list->Items.size() ? &list->Items[size_t(index)] : nullptr;
}
} // namespace

QVariant TTagListModel::data(const QModelIndex &index, int role) const
{
    const TTagListItem *item = itemAt(m_list.get(), m_temporary, index.row());
    if (!item)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return item->Caption;
    if (role == Qt::UserRole)
        return item->Row;
    return {};
}

int TTagListModel::RowAt(int index) const
{
    const TTagListItem *item = itemAt(m_list.get(), m_temporary, index);
    return item ? item->Row : -1;
}

void TTagListModel::SetTemporary(const QString &caption, int row)
{
    if (!m_list)
        return;
    if (m_temporary) {
        // Replacing in place keeps the row count, so the combo's current index doesn't move as it
        // would with a removal and an insertion.
        m_temporary = TTagListItem{caption, row};
        emit dataChanged(index(1), index(1));
        return;
    }
    // The rows from 1 on move down by one, and these calls let the combo follow: current index 5
    // becomes 6 and still means the same item. Row 1 needs a row 0 before it, so the list must not
    // be empty.
    beginInsertRows(QModelIndex(), 1, 1);
    m_temporary = TTagListItem{caption, row};
    endInsertRows();
}

void TTagListModel::RemoveTemporary()
{
    if (!m_temporary)
        return;
    beginRemoveRows(QModelIndex(), 1, 1);
    m_temporary.reset();
    endRemoveRows();
}

// ---- Filterable drop-down list ---------------------------------------------------------------

TFilterComboBox::TFilterComboBox(QWidget *parent) : QComboBox(parent), m_model(new TTagListModel(this))
{
    setModel(m_model);
    // The line edit exists only from here on; setCompleter and the lineEdit() connection below
    // depend on it.
    setEditable(true);
    // Typed text is only a search and must not become an item of the model.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(30);
    // Sizing by contents would measure thousands of captions; the layout gives the width.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    auto *completer = new QCompleter(m_model, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Matches anywhere in the caption, so "man" also finds "German".
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setMaxVisibleItems(30);
    setCompleter(completer);
    if (auto *list = qobject_cast<QListView *>(view()))
        list->setUniformItemSizes(true);
    // Enter on a text that chose nothing, and emptying the field, settle on a real item.
    connect(lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // An emptied field selects item 0. If that is already current, setCurrentIndex would
        // change nothing, so the other branch restores its caption.
        if (lineEdit()->text().isEmpty() && currentIndex() != 0 && count() > 0)
            setCurrentIndex(0);
        else
            restoreText();
    });
}

void TFilterComboBox::restoreText()
{
    const QString caption = currentIndex() >= 0 ? itemText(currentIndex()) : QString();
    if (lineEdit() && lineEdit()->text() != caption) {
        // Blocked so that putting the caption back isn't taken for typing and reported as a text
        // change.
        const QSignalBlocker block(lineEdit());
        lineEdit()->setText(caption);
    }
}

void TFilterComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    // While the completer's popup is open the user is still choosing, and restoring now would wipe
    // the typed search text.
    if (!completer() || !completer()->popup() || !completer()->popup()->isVisible())
        restoreText();
}

void TFilterComboBox::FitDropDown(int scrollBar)
{
    const auto &list = m_model->List();
    if (!list)
        return;
    int width = list->WidestCaption + 8;
    // Positive always reserves room for a scroll bar, 0 never does, and negative decides by the
    // row count. With 31 rows, 30 visible and a widest caption of 200, -1 gives 200 + 8 + 24 =
    // 232.
    if (scrollBar > 0 || (scrollBar < 0 && count() > maxVisibleItems()))
        width += 24;
    view()->setMinimumWidth(width);
}
