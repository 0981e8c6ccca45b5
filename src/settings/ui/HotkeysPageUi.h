#pragma once
// The key bindings page of the settings: the global bindings in a list, the component
// bindings in a tree, both over the key-binding store's document. A double click, Enter or
// Space captures a new key in the shortcut dialog; Esc or Delete clears the binding.
#include <QList>
#include <QModelIndex>
#include <QObject>

#include <functional>

class QCheckBox;
class QTreeView;
class QWidget;
class TFrm_mrv;
class TGlobalHotkeyModel;
class THotKeys;
class THotkeyTreeModel;
class TSettings;

class THotkeysPageUi : public QObject
{
    Q_OBJECT
public:
    // `add` registers a control under its name with its component kind.
    THotkeysPageUi(TSettings &settings, TFrm_mrv &window,
                   std::function<void(QWidget *, const QString &, int)> add, QObject *parent = nullptr);

    // Fills the page: with rebuild the list and the tree are made anew over the store's
    // document (first opening of the settings); without, only their texts change (language).
    void BuildHotkeyEditorTree(bool rebuild);
    // The group box shows the setting (while the page is filled nothing is stored).
    void FillGroupChange(bool on);

    void CaptureComponentHotkey();
    void ClearComponentHotkey();
    void CaptureGlobalHotkey();
    void ClearGlobalHotkey();

    QTreeView *GlobalList() const { return m_list; }
    QTreeView *ComponentTree() const { return m_tree; }
    QCheckBox *GroupChangeBox() const { return m_group; }
    THotkeyTreeModel *TreeModel() const { return m_treeModel; }
    TGlobalHotkeyModel *ListModel() const { return m_listModel; }

private:
    THotKeys *store() const;
    // Shows the dialog; true with the captured key and modifiers when it caught one.
    bool capture(int &key, int &shift);
    void done(bool cleared);
    // Row of the selected global binding, -1 for none.
    int selectedGlobalRow() const;
    // An action row as the key question names it: caption (component, sub-component).
    QString actionName(const QModelIndex &row) const;
    // Asks whether the command takes the key from the global bindings and action rows that hold
    // it; true (they lost it) or with no holders, false to leave every binding as it is.
    bool takeKey(int key, int shift, const QString &command, const QList<int> &globals,
                 const QList<QModelIndex> &actions);

    TSettings &m_settings;
    TFrm_mrv &m_window;
    QTreeView *m_list = nullptr;
    QTreeView *m_tree = nullptr;
    QCheckBox *m_group = nullptr;
    TGlobalHotkeyModel *m_listModel = nullptr;
    THotkeyTreeModel *m_treeModel = nullptr;
    bool m_filling = false;
};
