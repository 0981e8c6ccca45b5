/*
 * Turns the store's key bindings into rows for Qt views and writes key edits back into the same
 * JSON document. Captions and icons come from small resource tables that are parsed once, while
 * names, keys, modifiers and group signs are read from the document at each request. A tree row
 * carries only its position and a packed parent id, so the document has to be walked again from
 * its root to reach an entry. Edits go through ApplyKey, which picks the target rows, writes them
 * and marks the store as modified; the holder queries report conflicts separately and change
 * nothing.
 */
#include "HotkeyEditor.h"

#include "HotKeys.h"
#include "KeyTexts.h"
#include "base/Texts.h"

#include <QFile>
#include <QHash>
#include <iterator>

namespace {

const char *const kCaption = "Caption ID";
const char *const kGroup = "Group Sign";

QByteArray resource(const QString &name)
{
    QFile f(QStringLiteral(":/data/settings/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Exceptions are switched off for the parse, so a missing or malformed resource ends as an empty
// array and the lookups fall back to their defaults.
StoreJson tableRows(const QString &name)
{
    const QByteArray data = resource(name);
    const StoreJson doc = StoreJson::parse(data.constBegin(), data.constEnd(), nullptr, false);
    return doc.is_object() && doc.contains("rows") && doc["rows"].is_array() ? doc["rows"] : StoreJson::array();
}

// The leading number of a cell such as 393 "Chapter editor: Matroska".
int leadingNumber(const std::string &cell)
{
    return QString::fromStdString(cell).section(QLatin1Char(' '), 0, 0).toInt();
}

// Names of a cell such as "VST - Chapters" and "VST - Chapter Segment Linking".
QStringList quotedNames(const std::string &cell)
{
    // Splitting at the quotes leaves the quoted text at the odd positions: the two names above
    // land at 1 and 3, with the " and " between them at 2.
    const QStringList parts = QString::fromStdString(cell).split(QLatin1Char('"'));
    QStringList names;
    for (int i = 1; i < parts.size(); i += 2)
        names << parts.at(i);
    return names;
}

// Builds a name table from rows of names, caption cell and icon cell. Every cell must be a JSON
// string, the numbers too. A row that quotes several names gives each of them the same look, and a
// name met again replaces the earlier entry.
QHash<QString, THotkeyRowLook> looks(const QString &file)
{
    QHash<QString, THotkeyRowLook> map;
    for (const StoreJson &row : tableRows(file)) {
        if (!row.is_array() || row.size() < 3)
            continue;
        const THotkeyRowLook look{leadingNumber(row[1].get<std::string>()),
                                  QString::fromStdString(row[2].get<std::string>()).toInt()};
        for (const QString &name : quotedNames(row[0].get<std::string>()))
            map.insert(name, look);
    }
    return map;
}

// Icons by caption number: rows "action" and "global".
const QHash<int, int> &icons(bool global)
{
    static const auto tables = [] {
        std::pair<QHash<int, int>, QHash<int, int>> t;
        for (const StoreJson &row : tableRows(QStringLiteral("hotkey_icons.json"))) {
            if (!row.is_array() || row.size() < 3)
                continue;
            const int id = QString::fromStdString(row[1].get<std::string>()).toInt();
            const int icon = QString::fromStdString(row[2].get<std::string>()).toInt();
            (row[0].get<std::string>() == "global" ? t.second : t.first).insert(id, icon);
        }
        return t;
    }();
    return global ? tables.second : tables.first;
}

// Member of an object by position. A null object or a position out of range gives null, which lets
// calls be nested without a check at each level. The pointer leads into the document itself and
// must not be kept across changes to its structure.
const StoreJson *nth(const StoreJson *object, int i)
{
    if (!object || !object->is_object() || i < 0 || std::size_t(i) >= object->size())
        return nullptr;
    return &*std::next(object->begin(), i);
}

QString nthName(const StoreJson *object, int i)
{
    if (!object || !object->is_object() || i < 0 || std::size_t(i) >= object->size())
        return {};
    return QString::fromStdString(std::next(object->begin(), i).key());
}

// A member that is missing or of another type, a fraction for example, gives the fallback instead
// of an exception.
int intMember(const StoreJson &entry, const char *name, int fallback = 0)
{
    if (!entry.is_object())
        return fallback;
    const auto it = entry.find(name);
    return it != entry.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

bool boolMember(const StoreJson &entry, const char *name)
{
    if (!entry.is_object())
        return false;
    const auto it = entry.find(name);
    return it != entry.end() && it->is_boolean() && it->get<bool>();
}

QString textMember(const StoreJson &entry, const char *name)
{
    if (!entry.is_object())
        return {};
    const auto it = entry.find(name);
    return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Builds the modifier bits from three separate flags, a missing flag counting as not pressed. No
// other bit can appear, which is why the holder queries mask their input before comparing.
TShiftState shiftOf(const StoreJson &entry)
{
    return (boolMember(entry, "SHIFT") ? ssShift : 0) | (boolMember(entry, "CTRL") ? ssCtrl : 0)
           | (boolMember(entry, "ALT") ? ssAlt : 0);
}

QString keyText(const StoreJson &entry)
{
    return KeyComboToText(intMember(entry, "KEY"), shiftOf(entry));
}

// Internal ids: 0 for the component rows; for the rows below a component, that component's
// position + 1 in the low half; for the action rows also their sub-component's position + 1
// in the high half.
constexpr quintptr kHalf = quintptr(1) << 16;
int componentOf(quintptr id) { return int(id % kHalf) - 1; }
int subOf(quintptr id) { return int(id / kHalf) - 1; }

} // namespace

// The table is read from the resource at the first call and kept from then on.
THotkeyRowLook HotkeyComponentLook(const QString &component)
{
    static const QHash<QString, THotkeyRowLook> map = looks(QStringLiteral("hotkey_components.json"));
    return map.value(component);
}

THotkeyRowLook HotkeySubComponentLook(const QString &subComponent)
{
    static const QHash<QString, THotkeyRowLook> map = looks(QStringLiteral("hotkey_subcomponents.json"));
    return map.value(subComponent);
}

int HotkeyActionImage(int captionId) { return icons(false).value(captionId, 0); }
int HotkeyGlobalImage(int captionId) { return icons(true).value(captionId, -1); }

// ---- shared by both models ---------------------------------------------------------------------

template <class Model>
THotkeyModelBase<Model>::THotkeyModelBase(THotKeys &store, QList<int> headers, QObject *parent)
    : Model(parent), m_store(store), m_headers(std::move(headers))
{
}

template <class Model>
QVariant THotkeyModelBase<Model>::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section >= 0 && section < m_headers.size() ? LangComponentText(m_headers.at(section)) : QVariant();
}

// Nothing stands between the two calls because the model has no data of its own to replace. The
// reset makes views drop their indexes, which are plain positions and could point at other rows
// after a reload.
template <class Model>
void THotkeyModelBase<Model>::Reload()
{
    this->beginResetModel();
    this->endResetModel();
}

template <class Model>
void THotkeyModelBase<Model>::RefreshTexts()
{
    const int last = int(m_headers.size()) - 1;
    // dataChanged may only span rows of one parent, so the walk emits once for each parent that
    // has rows and then goes down into each of them. In the flat list it ends after the first
    // level, since valid parents have no rows there.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        const int rows = this->rowCount(parent);
        if (rows == 0)
            return;
        emit this->dataChanged(this->index(0, 0, parent), this->index(rows - 1, last, parent));
        for (int r = 0; r < rows; ++r)
            walk(this->index(r, 0, parent));
    };
    walk(QModelIndex());
    emit this->headerDataChanged(Qt::Horizontal, 0, last);
}

// The template's members are defined in this source file, so the two base classes in use have to
// be instantiated here for other sources to link against them.
template class THotkeyModelBase<QAbstractTableModel>;
template class THotkeyModelBase<QAbstractItemModel>;

// ---- global list ----------------------------------------------------------------------------

TGlobalHotkeyModel::TGlobalHotkeyModel(THotKeys &store, QObject *parent)
    : THotkeyModelBase(store, {401, 402}, parent)
{
}

int TGlobalHotkeyModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_store.GlobalHotkeyCount();
}

int TGlobalHotkeyModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

QVariant TGlobalHotkeyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int caption = m_store.GlobalHotkeyCaptionID(index.row());
    int key = 0;
    TShiftState shift = 0;
    m_store.GlobalHotkey(index.row(), key, shift);
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 0 ? LangComponentText(caption) : KeyComboToText(key, shift);
    // An icon number below 0 means the row has no picture, and without the Image callback there is
    // none to ask for.
    case Qt::DecorationRole:
        if (index.column() == 0 && Image && HotkeyGlobalImage(caption) >= 0)
            return Image(HotkeyGlobalImage(caption));
        return {};
    case HotkeyImageRole: return HotkeyGlobalImage(caption);
    case HotkeyCaptionRole: return caption;
    case HotkeyKeyRole: return key;
    case HotkeyShiftRole: return shift;
    default: return {};
    }
}

// Reports both columns of the row as changed; a position outside the list is ignored.
void TGlobalHotkeyModel::RowChanged(int row)
{
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, 0), index(row, 1));
}

// ---- component tree ---------------------------------------------------------------------------

THotkeyTreeModel::THotkeyTreeModel(THotKeys &store, QObject *parent)
    : THotkeyModelBase(store, {426, 427, 429}, parent)
{
}

const StoreJson *THotkeyTreeModel::components() const
{
    // The component bindings are the third root member, whatever it is called.
    return nth(m_store.HotkeysDocument(), 2);
}

// Reads the level from the id alone, without touching the document: 0 is a component, an empty
// high half a sub-component, anything else an action.
int THotkeyTreeModel::Level(const QModelIndex &index)
{
    if (!index.isValid())
        return -1;
    const quintptr id = index.internalId();
    return id == 0 ? 0 : subOf(id) < 0 ? 1 : 2;
}

// An invalid index stands for the root and gives the object that holds the components, which is
// what rowCount, NamePath and Find rely on. Each further level is reached by position, and a
// position that no longer exists gives null.
const StoreJson *THotkeyTreeModel::node(const QModelIndex &index) const
{
    if (!index.isValid())
        return components();
    const quintptr id = index.internalId();
    switch (Level(index)) {
    case 0: return nth(components(), index.row());
    case 1: return nth(nth(components(), componentOf(id)), index.row());
    default: return nth(nth(nth(components(), componentOf(id)), subOf(id)), index.row());
    }
}

// The cast allows setEntry to write into the store's own document. Component and sub-component
// rows give null, so they cannot be overwritten as if they were bindings.
StoreJson *THotkeyTreeModel::entryOf(const QModelIndex &index)
{
    return Level(index) == 2 ? const_cast<StoreJson *>(node(index)) : nullptr;
}

QModelIndex THotkeyTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= 3 || row >= rowCount(parent))
        return {};
    switch (Level(parent)) {
    case -1: return createIndex(row, column, quintptr(0));
    case 0: return createIndex(row, column, quintptr(parent.row() + 1));
    // The parent's id already holds the component in its low half; adding its own row + 1 in the
    // high half completes the id of an action row.
    case 1: return createIndex(row, column, parent.internalId() + quintptr(parent.row() + 1) * kHalf);
    default: return {};
    }
}

// Undoes the packing of index() and must be changed together with it. Parents are returned in
// column 0, the only column that has children.
QModelIndex THotkeyTreeModel::parent(const QModelIndex &child) const
{
    const quintptr id = child.internalId();
    switch (Level(child)) {
    case 1: return createIndex(componentOf(id), 0, quintptr(0));
    case 2: return createIndex(subOf(id), 0, quintptr(componentOf(id) + 1));
    default: return {};
    }
}

int THotkeyTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && (parent.column() != 0 || Level(parent) == 2))
        return 0;
    const StoreJson *n = node(parent);
    return n && n->is_object() ? int(n->size()) : 0;
}

int THotkeyTreeModel::columnCount(const QModelIndex &) const { return 3; }

QVariant THotkeyTreeModel::data(const QModelIndex &index, int role) const
{
    const StoreJson *n = node(index);
    // The validity check is needed beside the null check, because node() answers an invalid index
    // with the root object.
    if (!index.isValid() || !n)
        return {};
    const int level = Level(index);
    int caption = 0, image = 0;
    if (level == 2) {
        caption = intMember(*n, kCaption);
        image = HotkeyActionImage(caption);
    } else {
        // The index is valid here, so the path has at least one name and constLast is allowed; the
        // last one is the row's own.
        const QString name = NamePath(index).constLast();
        const THotkeyRowLook look = level == 0 ? HotkeyComponentLook(name) : HotkeySubComponentLook(name);
        caption = look.CaptionID;
        image = look.ImageIndex;
    }
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0)
            return LangComponentText(caption);
        if (level != 2)
            return QString();
        return index.column() == 1 ? keyText(*n) : textMember(*n, kGroup);
    case Qt::DecorationRole:
        return index.column() == 0 && Image ? Image(image) : QVariant();
    case HotkeyImageRole: return image;
    case HotkeyCaptionRole: return caption;
    case HotkeyKeyRole: return level == 2 ? QVariant(intMember(*n, "KEY")) : QVariant();
    case HotkeyShiftRole: return level == 2 ? QVariant(shiftOf(*n)) : QVariant();
    case HotkeyGroupRole: return level == 2 ? QVariant(textMember(*n, kGroup)) : QVariant();
    default: return {};
    }
}

// Climbs from the row to the root and looks up each name in the parent's object, putting it in
// front, so the result reads from component to action. An invalid index gives an empty list.
QStringList THotkeyTreeModel::NamePath(const QModelIndex &index) const
{
    QStringList path;
    for (QModelIndex i = index; i.isValid(); i = parent(i))
        path.prepend(nthName(node(parent(i)), i.row()));
    return path;
}

// Goes down one level for each name and stops at the first empty one, so a component name alone
// finds the component row. A name that is not found gives an invalid index, not the deepest row
// reached.
QModelIndex THotkeyTreeModel::Find(const QString &component, const QString &subComponent,
                                   const QString &action) const
{
    QModelIndex at;
    for (const QString &name : {component, subComponent, action}) {
        if (name.isEmpty())
            break;
        const StoreJson *n = node(at);
        if (!n || !n->is_object())
            return {};
        // The row is counted along with the iterator because an index is made from a position, not
        // from a name.
        int row = 0;
        auto it = n->begin();
        for (; it != n->end() && it.key() != name.toStdString(); ++it)
            ++row;
        if (it == n->end())
            return {};
        at = index(row, 0, at);
    }
    return at;
}

void THotkeyTreeModel::setEntry(const QModelIndex &action, int key, int shift)
{
    // All three modifier flags are written, set or not, so no old modifier survives; a member the
    // entry lacks is created by the assignment.
    StoreJson *entry = entryOf(action);
    if (!entry || !entry->is_object())
        return;
    (*entry)["KEY"] = key;
    (*entry)["SHIFT"] = (shift & ssShift) != 0;
    (*entry)["CTRL"] = (shift & ssCtrl) != 0;
    (*entry)["ALT"] = (shift & ssAlt) != 0;
    emit dataChanged(action.siblingAtColumn(0), action.siblingAtColumn(2));
}

QList<QModelIndex> THotkeyTreeModel::KeyTargets(const QModelIndex &action, bool groupChange) const
{
    const StoreJson *entry = Level(action) == 2 ? node(action) : nullptr;
    if (!entry || !entry->is_object())
        return {};
    const QString group = textMember(*entry, kGroup);
    // Column 0 is used whichever column was chosen: KeyHolders compares these indexes with rows of
    // column 0, and indexes of different columns are not equal.
    if (!groupChange || group.isEmpty())
        return {action.siblingAtColumn(0)};
    // Every action row of the whole tree with the same sign and the same action, the chosen
    // one included: a sign is shared by different actions too ("Chapter Naming" and
    // "Focus - Chapter Name"), which must keep their own keys.
    QList<QModelIndex> rows;
    const QString name = NamePath(action).value(2);
    for (const QModelIndex &row : actionRows()) {
        const StoreJson *e = node(row);
        if (e && textMember(*e, kGroup) == group && NamePath(row).value(2) == name)
            rows.append(row);
    }
    return rows;
}

QList<QModelIndex> THotkeyTreeModel::actionRows() const
{
    QList<QModelIndex> rows;
    for (int c = 0; c < rowCount(); ++c) {
        const QModelIndex comp = index(c, 0);
        for (int s = 0; s < rowCount(comp); ++s) {
            const QModelIndex sub = index(s, 0, comp);
            for (int a = 0; a < rowCount(sub); ++a)
                rows.append(index(a, 0, sub));
        }
    }
    return rows;
}

// Looks only inside the sub-components of the targets, so the same key elsewhere in the tree is no
// conflict here. With groupChange the targets may lie in several sub-components, and each of them
// is searched.
QList<QModelIndex> THotkeyTreeModel::KeyHolders(const QModelIndex &action, int key, int shift, bool groupChange) const
{
    QList<QModelIndex> holders;
    if (key == 0)
        return holders;
    // Bits other than these three are never stored; left in, they would make every comparison
    // below fail and hide the conflicts.
    const TShiftState wanted = shift & (ssShift | ssCtrl | ssAlt);
    const QList<QModelIndex> targets = KeyTargets(action, groupChange);
    for (const QModelIndex &target : targets) {
        const QModelIndex sub = parent(target);
        const QStringList path = NamePath(target);
        for (int a = 0; a < rowCount(sub); ++a) {
            const QModelIndex row = index(a, 0, sub);
            const StoreJson *e = node(row);
            // A target is about to take the key itself, so it is not its own rival even when it
            // already holds that key.
            if (!e || targets.contains(row) || holders.contains(row) || intMember(*e, "KEY") != key
                || shiftOf(*e) != wanted)
                continue;
            if (!THotKeys::DefaultsShareKey(path.value(0), path.value(1), path.value(2), NamePath(row).value(2)))
                holders.append(row);
        }
    }
    return holders;
}

// Asks the store once for each target path and merges the answers, so a global binding that
// collides with several targets is listed once.
QList<int> THotkeyTreeModel::GlobalKeyHolders(const QModelIndex &action, int key, int shift, bool groupChange) const
{
    QList<int> holders;
    for (const QModelIndex &target : KeyTargets(action, groupChange))
        for (int h : m_store.GlobalHoldersOfComponentKey(NamePath(target), key, shift))
            if (!holders.contains(h))
                holders.append(h);
    return holders;
}

// The reverse check, for a key about to go to a global binding. It covers the whole tree instead
// of one sub-component, as a global key works across all of them.
QList<QModelIndex> THotkeyTreeModel::KeyHoldersOfGlobal(int globalPosition, int key, int shift) const
{
    QList<QModelIndex> holders;
    if (key == 0)
        return holders;
    const TShiftState wanted = shift & (ssShift | ssCtrl | ssAlt);
    const QString global = m_store.GlobalHotkeyName(globalPosition);
    for (const QModelIndex &row : actionRows()) {
        const StoreJson *e = node(row);
        if (e && intMember(*e, "KEY") == key && shiftOf(*e) == wanted
            && !THotKeys::DefaultsShareGlobalKey(global, NamePath(row)))
            holders.append(row);
    }
    return holders;
}

// Conflicts are not refused here; a caller that cares asks KeyHolders and GlobalKeyHolders. The
// store is marked as modified even when the rows already had this key.
bool THotkeyTreeModel::ApplyKey(const QModelIndex &action, int key, int shift, bool groupChange)
{
    const QList<QModelIndex> rows = KeyTargets(action, groupChange);
    if (rows.isEmpty())
        return false;
    for (const QModelIndex &row : rows)
        setEntry(row, key, shift);
    m_store.SetHotkeysModified();
    return true;
}
