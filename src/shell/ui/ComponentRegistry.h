#pragma once
// Every named component of the main window, by name. Features find their controls here,
// always by the component's name: MainForm->Component<TSpeedButton>("SpB_mV_FiBa_Open_Files").
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

// The control kinds named by the component-name prefixes.
enum class TComponentKind {
    Panel, MenuItem, SpeedButton, CheckBox, Label, LabelledEdit, TabSheet, ExtComboBox,
    ComboBox, BitButton, SpinEdit, PageControl, RadioButton, VirtualStringTree, Memo, Action,
    PopupMenu, PlainButton, ListView, ListBox, Splitter, StringGrid, ImageList, Divider, Edit,
    DateEdit, StatusBar, TrackBar, FloatSpinEdit, MainMenu, OpenDialog, SaveDialog,
    FolderDialog, FontDialog, ColorDialog, ActionList
};

// Kind text as the component manifest writes it ("speed button"); empty for none.
QString ComponentKindName(TComponentKind kind);
bool ComponentKindFromName(const QString &name, TComponentKind &kind);
// Whether an object is of the toolkit class that stands for the kind.
bool ObjectIsKind(const QObject *object, TComponentKind kind);

class TComponentRegistry
{
public:
    // Registers the object under its name (also set as its object name). A second object
    // with a name already taken is refused (false).
    bool Register(QObject *object, const QString &name, TComponentKind kind);
    QObject *Find(const QString &name) const;
    template <class T> T *Get(const QString &name) const { return qobject_cast<T *>(Find(name)); }
    bool Contains(const QString &name) const { return Find(name) != nullptr; }
    // Kind given at registration; false when the name is unknown.
    bool KindOf(const QString &name, TComponentKind &kind) const;
    QStringList Names() const;
    int Count() const { return int(m_entries.size()); }

private:
    struct Entry
    {
        QPointer<QObject> Object;
        TComponentKind Kind;
    };
    QHash<QString, Entry> m_entries;
};
