#pragma once
// Widgets of the language lists: the image combo box of IETF tags that the main window's pages
// use, its adapter for the list operations, and the filterable drop-down list of the
// language-tag dialog whose items come from one list built once and shared by every box of a
// part.
#include "langtags/LanguageListsInterface.h"
#include "langtags/LanguageTagDialogLists.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QIcon>

#include <functional>
#include <memory>
#include <optional>

// Item roles of an IETF combo box: the hidden tag and the image number.
constexpr int LanguageTagRole = Qt::UserRole;
constexpr int LanguageImageRole = Qt::UserRole + 1;

// Image combo box ("CBE_" components): items with caption, image number and hidden text.
class TComboBoxEx : public QComboBox
{
    Q_OBJECT
public:
    explicit TComboBoxEx(QWidget *parent = nullptr);
    // Icons by number (the window's 16-pixel list); without it the box shows no images.
    void SetImages(std::function<QIcon(int)> images);
    bool HasImages() const { return bool(m_images); }
    QIcon ImageIcon(int index) const { return m_images && index >= 0 ? m_images(index) : QIcon(); }

private:
    std::function<QIcon(int)> m_images;
};

// ILanguageCombo over any QComboBox (images only with a TComboBoxEx that has them).
class TLanguageComboAdapter : public ILanguageCombo
{
public:
    explicit TLanguageComboAdapter(QComboBox *combo) : m_combo(combo) {}
    int Count() const override;
    QString ItemCaption(int index) const override;
    QString ItemTag(int index) const override;
    int ItemImage(int index) const override;
    bool HasImages() const override;
    int AddItem(const QString &caption, int image, const QString &tag) override;
    void SetItemImage(int index, int image) override;
    void SetItemTag(int index, const QString &tag) override;
    void Clear() override;
    void Select(int index) override;
    int Selected() const override;
    void RemoveItem(int index) override;

private:
    QComboBox *m_combo;
};

// The list operations on widgets, for the pages that hold IETF combo boxes.
int AddLanguageToCombo(QComboBox *combo, const QString &tag, bool select);
void MarkSelectedLanguages(QComboBox *combo, const QStringList &tags, bool markFirstWhenNone, int fromIndex);
// Fills a box named like one of the main window's IETF boxes; false for another name.
bool FillIETFLanguageCombo(QComboBox *combo);
// The hidden tag of an item (empty for head items and out-of-range indexes).
QString LanguageComboTag(const QComboBox *combo, int index);

// One list of the dialog, built once per fill and shared.
struct TSharedTagList
{
    TTagList Items;
    int WidestCaption = 0; // pixels in the font it was measured with
};

// A box's view of a shared list, with the box's own temporary item at position 1 (a row that
// the list does not offer but the tag holds).
class TTagListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit TTagListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    void SetList(std::shared_ptr<const TSharedTagList> list);
    const std::shared_ptr<const TSharedTagList> &List() const { return m_list; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Table row of an item, -1 for item 0 and out of range.
    int RowAt(int index) const;
    bool HasTemporary() const { return m_temporary.has_value(); }
    void SetTemporary(const QString &caption, int row);
    void RemoveTemporary();

private:
    std::shared_ptr<const TSharedTagList> m_list;
    std::optional<TTagListItem> m_temporary;
};

// A drop-down list of the dialog: typing narrows the list to the items that contain the typed
// text; leaving the field without choosing brings back the chosen item's caption.
class TFilterComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TFilterComboBox(QWidget *parent = nullptr);
    TTagListModel *TagModel() const { return m_model; }
    // Table row of the chosen item (-1 for item 0 or nothing).
    int SelectedRow() const { return m_model->RowAt(currentIndex()); }
    // Width of the drop-down: widest caption plus 8, plus 24 with a scroll bar (`scrollBar`:
    // 1 always, 0 never, -1 when there are more items than the drop-down shows).
    void FitDropDown(int scrollBar);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void restoreText();
    TTagListModel *m_model;
};
