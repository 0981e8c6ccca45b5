#pragma once
// Every named component of the main window, by name. Features use the typed control sets of
// the pages (pages/*.h); look-ups by name serve the key bindings, the settings binder and the
// manifest test. A name the program asks for must be registered: a miss is a fault, reported to
// the miss handler (tests fail on any), never a silent nothing.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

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

// Called with the name (and the type asked for) of every failed look-up by Find or Get. By
// default it writes a warning; the widget tests' main installs one that fails the running test.
using TComponentMissHandler = std::function<void(const QString &name, const char *typeName)>;
// Installs a handler (an empty one restores the default) and returns the previous one.
TComponentMissHandler SetComponentMissHandler(TComponentMissHandler handler);

class TComponentRegistry
{
public:
    // Registers the object under its name (also set as its object name). A second object
    // with a name already taken is refused (false).
    bool Register(QObject *object, const QString &name, TComponentKind kind);
    // The component of a name the program knows; a miss goes to the miss handler.
    QObject *Find(const QString &name) const;
    // The same with its type; another type is a miss as well.
    template <class T> T *Get(const QString &name) const
    {
        QObject *object = Find(name);
        T *typed = qobject_cast<T *>(object);
        if (object && !typed)
            ReportMiss(name, T::staticMetaObject.className());
        return typed;
    }
    // For names from outside the program (a user's file): nullptr for an unknown name, no miss.
    QObject *TryFind(const QString &name) const;
    bool Contains(const QString &name) const { return TryFind(name) != nullptr; }
    // Kind given at registration; false when the name is unknown.
    bool KindOf(const QString &name, TComponentKind &kind) const;
    QStringList Names() const;
    int Count() const { return int(m_entries.size()); }

    static void ReportMiss(const QString &name, const char *typeName);

private:
    struct Entry
    {
        QPointer<QObject> Object;
        TComponentKind Kind;
    };
    QHash<QString, Entry> m_entries;
};
