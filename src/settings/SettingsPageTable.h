#pragma once
// The settings page as data: which control edits which setting, how a list item maps to an
// enumeration name, which controls a switch turns on or off, which help text a control shows,
// and what the navigation tree holds (data/settings/page/*.json, made from the page tables and
// read here by column name). Also the page's decisions that need no widgets: field checks,
// the node and side-bar button of an editor, the tool found in a dropped folder.
#include "SettingsFile.h"
#include "SettingsKeyTable.h"
#include "SettingsKeysInterface.h"
#include "base/SharedEnums.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

// One control row of a page table.
struct TPageBinding
{
    QString Page;      // tab sheet the table belongs to
    QString Control;   // component name
    QString Procedure; // control procedure ("SetGUILooping"), empty for none
    QString Setting;   // "Section.Key", empty when the control stores through a setter only
    int CaptionId = 0; // components text of the control's own caption (0: none)
    int LabelId = 0;   // components text of its label (0: none)
    QString FixedCaption; // a caption given as text ("TagName", "MKVToolNix: ...")
    QList<int> ItemIds;   // components texts of the fixed list items
    QStringList ItemTexts; // list items given as texts ("eac3to", "tsMuxeR")
    bool HasRange = false;
    int Min = 0;
    int Max = 0;
    // Item index -> enumeration name, and the name for "no item" (empty: store nothing).
    QList<QPair<int, QString>> ItemValues;
    QString NoItemValue;
    QString OtherItemValue; // "any other" item
    QStringList Switches;    // controls switched with this one
    QList<int> Help;         // help numbers (several for three-state boxes)
    bool HelpOnLabel = false; // the help belongs to the control's language label
    bool Editable = false;    // a combo that takes typed text

    // Item index of an enumeration name, -1 when the map has none.
    int ItemOf(const QString &name) const;
    // Name stored for an item index; empty when nothing is stored.
    QString ValueOf(int item) const;
};

// Parses one page table (the JSON that md2data made); rows without a component name are left
// out. Pure: the tests feed it table texts.
QVector<TPageBinding> ParsePageTable(const QString &page, const QByteArray &json);
// Every control row of every page, from the compiled-in tables.
const QVector<TPageBinding> &PageBindings();
// The row of a control, nullptr when it has none.
const TPageBinding *FindPageBinding(const QString &control);

// The navigation tree's nodes in order.
struct TSettingsNavNode
{
    int Level = 0;
    int TextId = 0;   // components text of the caption, 0 for a fixed caption
    QString Caption;  // the fixed caption (or the English text of TextId)
    int Image = -1;
    QString Page;
};
QVector<TSettingsNavNode> ParseNavTable(const QByteArray &json);
const QVector<TSettingsNavNode> &SettingsNavNodes();

// The cells of one of the small tables (columns by header), from the compiled-in data.
QVector<QStringList> PageDataRows(const QString &file, const QStringList &columns);

// ---- decisions ---------------------------------------------------------------------------------

// The node (index into SettingsNavNodes) opened on `page` with `previous` the editor before
// the settings; -1 for none.
int SettingsNodeForPage(int page, TMorvanes previous);
// The side-bar group button that leads back to `previous`; empty for none.
QString SidebarButtonFor(TMorvanes previous);
// The back button's image in the 32-pixel list.
int BackToEditorImage(TMorvanes previous);

// A number combo's text as a whole number; -1 for anything that is not one of 0 or more.
qint64 NumberComboValue(const QString &text);
// A main-play-file name holds none of \ / : * ? " < > |.
bool MenuMainFileNameAllowed(const QString &text);

// How the SimpleTag name check leaves the two type buttons.
struct TSimpleTagTypeState
{
    bool Skip = false; // a separator entry: nothing changes
    bool StringEnabled = true;
    bool BinaryEnabled = true;
    std::optional<bool> StringChecked; // set when the choice is forced
};
TSimpleTagTypeState SimpleTagTypeFor(const QString &name, bool listed);

// The two UID digit spin edits after one of them changed: the other's new value, or nothing.
std::optional<int> CoupledUidDigits(bool minChanged, int newValue, int otherValue);

// The external tools in the page's order.
struct TExternalTool
{
    QString Field;   // LaE_Set_ExT_...
    QString Button;  // SpB_Set_ExT_...
    QString Setting; // "Section.Key"
    QStringList Files; // searched in a dropped folder, in order
    QString StatusName;
    QString DialogKind; // ddMKVToolNix ...
};
const QVector<TExternalTool> &ExternalTools();
// The first tool (index) whose file exists in `folder` (a "/" is added when missing); -1 none.
int FindExternalToolIn(const QString &folder, const std::function<bool(const QString &)> &exists);

// Drag over a page list: only within the same view, with a selected item, onto another item.
bool AcceptListDrop(bool sameView, int selected, int underPointer);
// Moves entry `from` to `to` (the entries between shift by one).
void MoveListEntry(QStringList &list, int from, int to);

// ---- values ------------------------------------------------------------------------------------

// The settings as the page sees them: a key's owner when it exists, else the text kept for
// it in the settings file (written back at the next save).
class TSettingsValueStore
{
public:
    TSettingsValueStore(TSettingsFile &file, const TSettingsKeyTable &table, const TSettingsRegistry &registry)
        : m_file(file), m_table(table), m_registry(registry)
    {
    }
    std::optional<TSettingValue> Value(const QString &name) const;
    // False for an unknown key.
    bool SetValue(const QString &name, const TSettingValue &value);

    bool Bool(const QString &name) const;
    qint64 Int(const QString &name) const;
    QString Text(const QString &name) const;
    QStringList List(const QString &name) const;

private:
    int index(const QString &name) const;
    TSettingsFile &m_file;
    const TSettingsKeyTable &m_table;
    const TSettingsRegistry &m_registry;
};
