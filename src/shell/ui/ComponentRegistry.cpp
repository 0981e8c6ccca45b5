/*
 * Keeps a table from component names to live objects and answers whether an object's toolkit class
 * fits a component kind. Register puts an object and its kind into the table, TryFind reads it
 * silently, and Find adds a report when nothing is there. Reports go through one handler shared by
 * the whole process, which SetComponentMissHandler swaps. The table holds guarded pointers and
 * owns no object, so a destroyed component turns into a failed look-up while its name and kind
 * stay in the table.
 */
#include "ComponentRegistry.h"

#include "Controls.h"
#include "StatusBarUi.h"
#include "shell/FileDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeView>

namespace {
struct KindText
{
    TComponentKind Kind;
    const char *Text;
};
// One row per kind, read in both directions: kind to text and text to kind. The texts must stay
// distinct, since the reverse search stops at the first match. A kind without a row would get an
// empty name and could not be read back.
const KindText kKinds[] = {
    {TComponentKind::Panel, "panel"},
    {TComponentKind::MenuItem, "menu item"},
    {TComponentKind::SpeedButton, "speed button"},
    {TComponentKind::CheckBox, "check box"},
    {TComponentKind::Label, "label"},
    {TComponentKind::LabelledEdit, "labelled edit"},
    {TComponentKind::TabSheet, "tab sheet"},
    {TComponentKind::ExtComboBox, "extended combo box"},
    {TComponentKind::ComboBox, "combo box"},
    {TComponentKind::BitButton, "bit button"},
    {TComponentKind::SpinEdit, "spin edit"},
    {TComponentKind::PageControl, "page control"},
    {TComponentKind::RadioButton, "radio button"},
    {TComponentKind::VirtualStringTree, "virtual string tree"},
    {TComponentKind::Memo, "memo"},
    {TComponentKind::Action, "action"},
    {TComponentKind::PopupMenu, "popup menu"},
    {TComponentKind::PlainButton, "plain button"},
    {TComponentKind::ListView, "list view"},
    {TComponentKind::ListBox, "list box"},
    {TComponentKind::Splitter, "splitter"},
    {TComponentKind::StringGrid, "string grid"},
    {TComponentKind::ImageList, "image list"},
    {TComponentKind::Divider, "captioned divider line"},
    {TComponentKind::Edit, "edit"},
    {TComponentKind::DateEdit, "date edit"},
    {TComponentKind::StatusBar, "status bar"},
    {TComponentKind::TrackBar, "track bar"},
    {TComponentKind::FloatSpinEdit, "floating-point spin edit"},
    {TComponentKind::MainMenu, "main menu"},
    {TComponentKind::OpenDialog, "open dialog"},
    {TComponentKind::SaveDialog, "save dialog"},
    {TComponentKind::FolderDialog, "select-folder dialog"},
    {TComponentKind::FontDialog, "font dialog"},
    {TComponentKind::ColorDialog, "colour dialog"},
    {TComponentKind::ActionList, "action list"},
};

// Open, save and folder dialogs share one class, so only the mode tells them apart. It is read at
// the time of the call: changing Mode later changes the kind the object answers to.
bool isFileDialog(const QObject *o, TFileDialogMode mode)
{
    auto *d = qobject_cast<const TFileDialog *>(o);
    return d && d->Mode == mode;
}
} // namespace

QString ComponentKindName(TComponentKind kind)
{
    for (const KindText &k : kKinds)
        if (k.Kind == kind)
            return QString::fromLatin1(k.Text);
    return {};
}

// The comparison is exact, including case and spaces: "menu item" is found, "Menu item" is not. On
// failure `kind` keeps the value the caller gave it.
bool ComponentKindFromName(const QString &name, TComponentKind &kind)
{
    for (const KindText &k : kKinds) {
        if (name == QLatin1String(k.Text)) {
            kind = k.Kind;
            return true;
        }
    }
    return false;
}

// The test is by class, not by the kind given at registration, and kinds overlap: a TDivider is a
// QLabel, so it passes as Divider, Label and LabelledEdit. A true result therefore does not single
// out one kind. Derived classes pass too, which is how a QListWidget counts as a list view. A null
// object is of no kind.
bool ObjectIsKind(const QObject *o, TComponentKind kind)
{
    if (!o)
        return false;
    // There is no default branch, so a compiler that checks enum switches can point out a newly
    // added kind. The return after the switch serves values outside the enum.
    switch (kind) {
    case TComponentKind::Panel: return qobject_cast<const TPanel *>(o);
    case TComponentKind::MenuItem:
        return qobject_cast<const QAction *>(o) && !o->parent()->inherits("TActionList");
    case TComponentKind::SpeedButton: return qobject_cast<const TSpeedButton *>(o);
    case TComponentKind::CheckBox: return qobject_cast<const QCheckBox *>(o);
    case TComponentKind::Label: return qobject_cast<const QLabel *>(o);
    case TComponentKind::LabelledEdit: return qobject_cast<const QLineEdit *>(o) || qobject_cast<const QLabel *>(o);
    case TComponentKind::TabSheet: return qobject_cast<const TTabSheet *>(o);
    case TComponentKind::ExtComboBox:
    case TComponentKind::ComboBox: return qobject_cast<const QComboBox *>(o);
    // TFocusButton derives from QPushButton and has its own kind, PlainButton, so it must be
    // excluded here or it would count as both.
    case TComponentKind::BitButton: return qobject_cast<const QPushButton *>(o) && !qobject_cast<const TFocusButton *>(o);
    // A speed button is accepted as well as a spin box, so true here does not mean the object can
    // be cast to QSpinBox.
    case TComponentKind::SpinEdit: return qobject_cast<const QSpinBox *>(o) || qobject_cast<const TSpeedButton *>(o);
    case TComponentKind::PageControl: return qobject_cast<const TPageControl *>(o);
    case TComponentKind::RadioButton: return qobject_cast<const QRadioButton *>(o);
    // Trees over a model of their own data are plain tree views.
    case TComponentKind::VirtualStringTree: return qobject_cast<const QTreeView *>(o);
    case TComponentKind::Memo: return qobject_cast<const QPlainTextEdit *>(o);
    case TComponentKind::Action:
        // Menu items and actions are both QAction; the parent decides. One owned directly by a
        // TActionList is an action, so moving it to another parent changes its kind.
        return qobject_cast<const QAction *>(o) && o->parent() && o->parent()->inherits("TActionList");
    case TComponentKind::PopupMenu: return qobject_cast<const QMenu *>(o);
    case TComponentKind::PlainButton: return qobject_cast<const TFocusButton *>(o);
    // A list view with columns is a tree view without branches.
    case TComponentKind::ListView: return qobject_cast<const QListView *>(o) || qobject_cast<const QTreeView *>(o);
    case TComponentKind::ListBox: return qobject_cast<const QListView *>(o);
    case TComponentKind::Splitter: return qobject_cast<const QSplitter *>(o);
    // Grids over a model of their own data are plain table views.
    case TComponentKind::StringGrid: return qobject_cast<const QTableView *>(o);
    case TComponentKind::ImageList: return qobject_cast<const TImageList *>(o);
    case TComponentKind::Divider: return qobject_cast<const TDivider *>(o);
    case TComponentKind::Edit: return qobject_cast<const QLineEdit *>(o);
    case TComponentKind::DateEdit: return qobject_cast<const QDateEdit *>(o);
    case TComponentKind::StatusBar: return qobject_cast<const TStatusBarUi *>(o);
    case TComponentKind::TrackBar: return qobject_cast<const QSlider *>(o);
    case TComponentKind::FloatSpinEdit: return qobject_cast<const QDoubleSpinBox *>(o);
    case TComponentKind::MainMenu: return qobject_cast<const QMenuBar *>(o);
    case TComponentKind::OpenDialog: return isFileDialog(o, TFileDialogMode::Open);
    case TComponentKind::SaveDialog: return isFileDialog(o, TFileDialogMode::Save);
    case TComponentKind::FolderDialog: return isFileDialog(o, TFileDialogMode::Folder);
    case TComponentKind::FontDialog: return qobject_cast<const TFontDialog *>(o);
    case TComponentKind::ColorDialog: return qobject_cast<const TColorDialog *>(o);
    case TComponentKind::ActionList: return qobject_cast<const TActionList *>(o);
    }
    return false;
}

// The kind is stored as given, without a check against the object's class; ObjectIsKind is the
// separate test for that.
bool TComponentRegistry::Register(QObject *object, const QString &name, TComponentKind kind)
{
    // Contains looks for a live object, so a name whose object has been destroyed is free again,
    // and the insert below replaces the dead entry. A refused call changes neither the table nor
    // the object's name.
    if (!object || name.isEmpty() || Contains(name))
        return false;
    object->setObjectName(name);
    m_entries.insert(name, Entry{object, kind});
    return true;
}

// Null has two causes here: the name was never registered, or its object has since been destroyed.
// Callers cannot tell them apart by this result.
QObject *TComponentRegistry::TryFind(const QString &name) const
{
    const auto it = m_entries.constFind(name);
    return it == m_entries.constEnd() ? nullptr : it->Object.data();
}

QObject *TComponentRegistry::Find(const QString &name) const
{
    // A null type name marks the look-up itself as failed; Get passes a class name only when an
    // object was found but has another type. Each failed look-up is thus reported once.
    QObject *object = TryFind(name);
    if (!object)
        ReportMiss(name, nullptr);
    return object;
}

namespace {
void defaultMissHandler(const QString &name, const char *typeName)
{
    if (typeName)
        qWarning("Component %s is no %s", qUtf8Printable(name), typeName);
    else
        qWarning("Component %s is not registered", qUtf8Printable(name));
}

TComponentMissHandler &missHandler()
{
    // Being local to the function, the handler is built on first use, so it is ready even for code
    // that runs during static initialisation. Later calls and swaps take no lock.
    static TComponentMissHandler handler = defaultMissHandler;
    return handler;
}
} // namespace

TComponentMissHandler SetComponentMissHandler(TComponentMissHandler handler)
{
    // The old handler is moved out, which leaves the stored one in an unspecified state until the
    // next line assigns it. The caller can hand the returned one back to restore it.
    TComponentMissHandler previous = std::move(missHandler());
    missHandler() = handler ? std::move(handler) : TComponentMissHandler(defaultMissHandler);
    return previous;
}

void TComponentRegistry::ReportMiss(const QString &name, const char *typeName)
{
    missHandler()(name, typeName);
}

bool TComponentRegistry::KindOf(const QString &name, TComponentKind &kind) const
{
    const auto it = m_entries.constFind(name);
    if (it == m_entries.constEnd())
        return false;
    // The object is not looked at, so the kind is still given after the component has been
    // destroyed, when TryFind already returns null.
    kind = it->Kind;
    return true;
}

QStringList TComponentRegistry::Names() const
{
    // The hash gives its keys in no fixed order; sorting makes the list the same from run to run.
    // Names of destroyed components are included, as they are in Count.
    QStringList names = m_entries.keys();
    names.sort();
    return names;
}
