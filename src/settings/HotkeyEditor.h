#pragma once
// The key-binding editor of the settings page without its widgets: a list model over the
// global bindings and a tree model over the component bindings, both reading the store's
// document itself (a row is addressed by its member positions, no copy of the bindings is
// kept), and the edits the page makes on them.
#include "JsonStore.h"

#include <QAbstractItemModel>
#include <QAbstractListModel>

#include <functional>

// Not KeyCodes.h: the shell has a TShiftState of its own and moc puts headers together.
class THotKeys;

// Caption number and icon of a component or sub-component row, by its member name; a name
// the table does not know gets 0 and 0.
struct THotkeyRowLook
{
    int CaptionID = 0;
    int ImageIndex = 0;
};
THotkeyRowLook HotkeyComponentLook(const QString &component);
THotkeyRowLook HotkeySubComponentLook(const QString &subComponent);
// Icon of an action row by its caption number (0 when the table has none); of a global row
// (-1 when it has none: such rows show no icon).
int HotkeyActionImage(int captionId);
int HotkeyGlobalImage(int captionId);

// Roles both models answer besides the display and decoration roles.
enum THotkeyRole {
    HotkeyImageRole = Qt::UserRole + 1, // icon number in the 16-pixel image list
    HotkeyCaptionRole,                  // caption number
    HotkeyKeyRole,                      // bound key code (action and global rows)
    HotkeyShiftRole,                    // bound modifiers
    HotkeyGroupRole                     // group sign (action rows)
};

// What both models share: the store, the pictures, the column headers and the refreshes.
template <class Model>
class THotkeyModelBase : public Model
{
public:
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The picture of an icon number (the window's image list); none without it.
    std::function<QVariant(int image)> Image;
    // The document was read again or the rows' count changed.
    void Reload();
    // Texts in the current language (the rows are the same).
    void RefreshTexts();

protected:
    // One caption number a column.
    THotkeyModelBase(THotKeys &store, QList<int> headers, QObject *parent);

    THotKeys &m_store;

private:
    QList<int> m_headers;
};

// One row per global binding, in document order: the command's caption and its key text.
class TGlobalHotkeyModel : public THotkeyModelBase<QAbstractTableModel>
{
    Q_OBJECT
public:
    explicit TGlobalHotkeyModel(THotKeys &store, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // One binding changed in the store.
    void RowChanged(int row);
};

// Three levels: component, sub-component, action. Columns: caption, key text, group sign.
class THotkeyTreeModel : public THotkeyModelBase<QAbstractItemModel>
{
    Q_OBJECT
public:
    explicit THotkeyTreeModel(THotKeys &store, QObject *parent = nullptr);
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // 0 component, 1 sub-component, 2 action; -1 for no row.
    static int Level(const QModelIndex &index);
    // Member names of a row's path (component, sub-component, action as far as it goes).
    QStringList NamePath(const QModelIndex &index) const;
    // The row of a path of names; invalid when the document has none.
    QModelIndex Find(const QString &component, const QString &subComponent = QString(),
                     const QString &action = QString()) const;

    // An action row takes a key (0 clears it): with groupChange and a non-empty group sign
    // every action row of the whole tree with that sign and the same action name, otherwise the
    // row alone. Marks the store changed; false (nothing changed) for a row that is no action row.
    bool ApplyKey(const QModelIndex &action, int key, int shift, bool groupChange);
    // The action rows ApplyKey changes.
    QList<QModelIndex> KeyTargets(const QModelIndex &action, bool groupChange) const;
    // The other action rows of the targets' sub-components that hold the key and modifiers
    // (Shift, Ctrl, Alt): the key routine takes the first of a sub-component's rows with a key,
    // so one of them would take it from the other. Rows the default bindings give the same key
    // on purpose are none (THotKeys::DefaultsShareKey). None for key 0.
    QList<QModelIndex> KeyHolders(const QModelIndex &action, int key, int shift, bool groupChange) const;
    // The global bindings (positions) that hold the key and modifiers ApplyKey would give the
    // targets: a menu shortcut takes the key before any control sees it (THotKeys::
    // GlobalHoldersOfComponentKey).
    QList<int> GlobalKeyHolders(const QModelIndex &action, int key, int shift, bool groupChange) const;
    // The action rows of every component that hold the key and modifiers the global binding at
    // that position is to take: its menu shortcut would take the key from them. Rows the
    // defaults give the same key on purpose are none (THotKeys::DefaultsShareGlobalKey). None
    // for key 0.
    QList<QModelIndex> KeyHoldersOfGlobal(int globalPosition, int key, int shift) const;

private:
    const StoreJson *components() const;
    // Every action row (column 0), in tree order.
    QList<QModelIndex> actionRows() const;
    const StoreJson *node(const QModelIndex &index) const;
    StoreJson *entryOf(const QModelIndex &index);
    void setEntry(const QModelIndex &action, int key, int shift);
};
