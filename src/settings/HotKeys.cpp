/*
 * Keeps the key bindings as one JSON document in memory, answers which action a key runs and which
 * key an action has, and writes changes back. The constructor builds, loads or migrates the
 * document; lookups and edits then work on it directly, reaching the global and component bindings
 * through their position in the root. Edits set m_modified, and SaveHotkeys passes them to
 * writeChanges. That compares the document with m_base, the state last read or written, so both
 * must be replaced together after a write. A file that does not read as bindings is renamed before
 * a new one is written.
 */
#include "HotKeys.h"

#include "base/FileCommit.h"
#include "base/Texts.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <iterator>

namespace {

const char *const kVersionMember = "Morvane Hotkeys";
const char *const kGlobalMember = "Global GUI ShortCuts";
const char *const kComponentMember = "Component Hotkeys";

// The values of one entry. Key 0 means that no key is assigned, which is why the searches for
// shared keys leave it out.
struct TBinding
{
    int Key = 0;
    bool Shift = false, Ctrl = false, Alt = false;
};

// The binding of an entry; false when a member is missing or of another type (such entries
// bind nothing).
bool readBinding(const StoreJson &entry, TBinding &b)
{
    if (!entry.is_object())
        return false;
    const auto key = entry.find("KEY"), shift = entry.find("SHIFT"), ctrl = entry.find("CTRL"),
               alt = entry.find("ALT");
    if (key == entry.end() || shift == entry.end() || ctrl == entry.end() || alt == entry.end())
        return false;
    // Everything is checked before the first assignment, so a false return leaves b as it was.
    if (!key->is_number_integer() || !shift->is_boolean() || !ctrl->is_boolean() || !alt->is_boolean())
        return false;
    b.Key = key->get<int>();
    b.Shift = shift->get<bool>();
    b.Ctrl = ctrl->get<bool>();
    b.Alt = alt->get<bool>();
    return true;
}

// Folds the three flags into one set of bits, so that two bindings can be compared with a single
// test.
TShiftState shiftOf(const TBinding &b)
{
    return (b.Shift ? ssShift : 0) | (b.Ctrl ? ssCtrl : 0) | (b.Alt ? ssAlt : 0);
}

// Replaces the four key members and leaves the others, such as "Caption ID", alone. Bits of shift
// other than these three are not stored.
void setBinding(StoreJson &entry, int key, TShiftState shift)
{
    entry["KEY"] = key;
    entry["SHIFT"] = (shift & ssShift) != 0;
    entry["CTRL"] = (shift & ssCtrl) != 0;
    entry["ALT"] = (shift & ssAlt) != 0;
}

// Copies the four key members; throws when the old entry lacks one, before anything changed.
void copyBinding(const StoreJson &from, StoreJson &to)
{
    // A missing member or an unfitting type, such as a text for the key, throws here;
    // MigrateHotkeys catches it and gives up the migration.
    const int key = from.at("KEY").get<int>();
    const bool shift = from.at("SHIFT").get<bool>();
    const bool ctrl = from.at("CTRL").get<bool>();
    const bool alt = from.at("ALT").get<bool>();
    to["KEY"] = key;
    to["SHIFT"] = shift;
    to["CTRL"] = ctrl;
    to["ALT"] = alt;
}

// A missing member and one that is no object both give null, so callers can go down level by level
// with one test each.
const StoreJson *objectMember(const StoreJson &parent, const std::string &name)
{
    if (!parent.is_object())
        return nullptr;
    const auto it = parent.find(name);
    return it != parent.end() && it->is_object() ? &*it : nullptr;
}

// Casting const away is allowed here because the parent itself came in as changeable.
StoreJson *objectMember(StoreJson &parent, const std::string &name)
{
    return const_cast<StoreJson *>(objectMember(std::as_const(parent), name));
}

// Whether the document binds anything where the program looks for bindings: an entry of the
// global bindings (the root's second member) or of a component's (its third) that reads as one.
// Valid JSON without any ("[]", "{}") would leave every shortcut without a key, unsaid.
bool holdsBindings(const StoreJson &document)
{
    // With fewer than three members the steps to the second and third below would run past the
    // end.
    if (!document.is_object() || document.size() < 3)
        return false;
    TBinding b;
    const StoreJson &globals = *std::next(document.begin(), 1);
    if (globals.is_object())
        for (const StoreJson &entry : globals)
            if (readBinding(entry, b))
                return true;
    // Global entries lie directly in their member, component entries two levels deeper: component,
    // sub-component, action. One readable entry anywhere is enough.
    const StoreJson &components = *std::next(document.begin(), 2);
    if (components.is_object())
        for (const StoreJson &component : components)
            if (component.is_object())
                for (const StoreJson &sub : component)
                    if (sub.is_object())
                        for (const StoreJson &entry : sub)
                            if (readBinding(entry, b))
                                return true;
    return false;
}

TLangText noBindingsText(const QString &fileName)
{
    return TLangText::Own(QStringLiteral("\"%1\" holds no key bindings.")).Arg(fileName);
}

// The stores' form, less documents without bindings: a save keeps such a file aside as one it
// cannot read, instead of taking it for another program's bindings.
TJsonStoreForm hotkeysForm(const QString &fileName)
{
    // The name is captured by value, as the form may be used after the argument is gone. A false
    // return with a text makes a document without bindings count as a failed parse.
    return {[fileName](const QByteArray &bytes, StoreJson &document, QString &errorText) {
                if (!StoreJsonForm().Parse(bytes, document, errorText))
                    return false;
                if (holdsBindings(document))
                    return true;
                errorText = noBindingsText(fileName).Text();
                return false;
            },
            StoreJsonForm().Format};
}

} // namespace

THotKeys::THotKeys(const QString &fileName)
    : m_fileName(fileName)
{
    if (StorePathMissing(fileName)) {
        BuildDefaultHotkeys();
        return;
    }
    if (LoadHotkeys()) {
        MigrateHotkeys();
        return;
    }
    // A file we cannot read stays as it is for the user to mend; the keys work meanwhile.
    StoreJson defaults;
    // Kept before the defaults are built, since makeDefaultDocument may put its own message into
    // m_error. The last line of the constructor restores the reason the file could not be read.
    m_readError = m_loadError;
    if (makeDefaultDocument(defaults)) {
        // Base and document start out equal, so the defaults themselves do not count as changes of
        // this run.
        m_base = defaults;
        m_document = std::move(defaults);
    }
    m_error = m_readError.Text();
}

QString THotKeys::UnreadableCopyName() const
{
    const QString base = m_fileName + QStringLiteral(".unreadable");
    QString name = base;
    // Tries "x.unreadable", then "x.unreadable.1", "x.unreadable.2" and so on. The link test is
    // needed because exists() follows links and reports a dangling one as absent, though its name
    // is taken.
    for (int n = 1; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = base + QLatin1Char('.') + QString::number(n);
    return name;
}

QByteArray THotKeys::DefaultHotkeysText()
{
    QFile f(QStringLiteral(":/data/settings/default_hotkeys.json"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Shared by the first start, the unreadable file and the migration. A resource that cannot be
// opened comes as empty text, which is no valid JSON, and fails here with a message in m_error.
bool THotKeys::makeDefaultDocument(StoreJson &document)
{
    QString parseError;
    if (!ParseStoreJson(QString::fromUtf8(DefaultHotkeysText()), document, parseError)
        || !document.is_object()) {
        m_error = OwnText(QStringLiteral("The built-in key bindings cannot be read: %1")).arg(parseError);
        return false;
    }
    return true;
}

bool THotKeys::BuildDefaultHotkeys()
{
    m_error.clear();
    StoreJson defaults;
    if (!makeDefaultDocument(defaults))
        return false;
    // Set before the write, so that the keys work even when the file cannot be written.
    m_document = std::move(defaults);
    // No earlier state: the whole default document counts as new.
    m_base = StoreJson();
    return writeChanges();
}

// The document and its base are replaced after all checks have passed; a failed load leaves both
// alone. The reason is also kept as a TLangText, from which HotkeysReadError can form the text
// again later.
bool THotKeys::LoadHotkeys()
{
    m_error.clear();
    StoreJson document;
    if (!ReadStoreFile(m_fileName, document, m_loadError, &m_notJson)) {
        m_error = m_loadError.Text();
        return false;
    }
    // Valid JSON without bindings is treated like a file that is no JSON, the same rule
    // hotkeysForm applies when saving.
    if (!holdsBindings(document)) {
        m_loadError = noBindingsText(m_fileName);
        m_notJson = true;
        m_error = m_loadError.Text();
        return false;
    }
    // Copied before the move below empties the local document. The copy stays as the file had it
    // while edits change m_document.
    m_base = document;
    m_document = std::move(document);
    return true;
}

// Builds a fresh default document and carries the user's keys into it. A version other than
// CurrentVersion starts this, a higher one too.
bool THotKeys::MigrateHotkeys()
{
    if (!m_document)
        return false;
    int version = 0;
    try {
        version = m_document->at(kVersionMember).at("version").get<int>();
    } catch (const std::exception &) {
        // The document stays in use as it was read.
        m_error = OwnText(QStringLiteral("\"%1\" names no version of its key bindings; they are used as they are."))
                      .arg(m_fileName);
        return false;
    }
    if (version == CurrentVersion)
        return true;

    // Made before the old document is moved away, so that a failure here leaves the user's
    // bindings in use.
    StoreJson fresh;
    if (!makeDefaultDocument(fresh))
        return false;
    // From here m_document is moved from and must not be read; both ways out below put the fresh
    // document in its place.
    const StoreJson old = std::move(*m_document);
    try {
        // Keys go over by name; captions and group signs stay as in the defaults, and what the
        // defaults no longer have is dropped.
        if (const StoreJson *oldGlobals = objectMember(old, kGlobalMember)) {
            StoreJson &globals = fresh[kGlobalMember];
            // An old action without a counterpart in the defaults is passed over, and a new action
            // without an old entry keeps its default key.
            for (auto it = oldGlobals->begin(); it != oldGlobals->end(); ++it)
                if (StoreJson *entry = objectMember(globals, it.key()))
                    copyBinding(it.value(), *entry);
        }
        if (const StoreJson *oldComponents = objectMember(old, kComponentMember)) {
            StoreJson &components = fresh[kComponentMember];
            for (auto c = oldComponents->begin(); c != oldComponents->end(); ++c) {
                // Component, sub-component and action must each exist in the defaults under the
                // same name; where one is missing, everything below it is left out.
                StoreJson *component = objectMember(components, c.key());
                if (!component || !c->is_object())
                    continue;
                for (auto s = c->begin(); s != c->end(); ++s) {
                    StoreJson *sub = objectMember(*component, s.key());
                    if (!sub || !s->is_object())
                        continue;
                    for (auto a = s->begin(); a != s->end(); ++a)
                        if (StoreJson *entry = objectMember(*sub, a.key()))
                            copyBinding(a.value(), *entry);
                }
            }
        }
    } catch (const std::exception &) {
        // What was copied stays in memory, but the user's file is not replaced by a half
        // migration (nothing is marked as changed).
        m_error = OwnText(QStringLiteral("\"%1\": the key bindings of the older version could not all be carried over."))
                      .arg(m_fileName);
        m_document = std::move(fresh);
        return false;
    }
    // m_base still holds the old document as read, so the write sees the whole migration as this
    // run's change.
    m_document = std::move(fresh);
    // Set before the write, so that SaveHotkeys tries again after a failure instead of finding
    // nothing to do.
    m_modified = true;
    // One write of the finished result; a failed write leaves the old file whole and the next
    // save tries again.
    return writeChanges();
}

// Index 1 gives the global bindings and 2 the component bindings. The document has to keep its
// members in file order for this to hold.
const StoreJson *THotKeys::rootMember(int index) const
{
    if (!m_document || !m_document->is_object() || index < 0 || std::size_t(index) >= m_document->size())
        return nullptr;
    return &*std::next(m_document->begin(), index);
}

StoreJson *THotKeys::rootMember(int index)
{
    return const_cast<StoreJson *>(std::as_const(*this).rootMember(index));
}

// Positions count all members in document order. One that is no object still takes a position but
// gives null, so loops up to GlobalHotkeyCount must test the result.
const StoreJson *THotKeys::globalEntry(int position) const
{
    const StoreJson *globals = rootMember(1);
    if (!globals || !globals->is_object() || position < 0 || std::size_t(position) >= globals->size())
        return nullptr;
    const StoreJson *entry = &*std::next(globals->begin(), position);
    return entry->is_object() ? entry : nullptr;
}

StoreJson *THotKeys::globalEntry(int position)
{
    return const_cast<StoreJson *>(std::as_const(*this).globalEntry(position));
}

// Finds the action name for a pressed key within one sub-component. The modifiers must match
// exactly: an entry with Ctrl alone is not found when Ctrl and Shift are down. An empty result
// means no match.
QString THotKeys::FindComponentAction(const QString &component, const QString &subComponent,
                                      int key, int shift)
{
    const StoreJson *components = rootMember(2);
    if (!components)
        return {};
    const StoreJson *comp = objectMember(*components, component.toStdString());
    const StoreJson *sub = comp ? objectMember(*comp, subComponent.toStdString()) : nullptr;
    if (!sub)
        return {};
    const bool wantShift = shift & ssShift, wantCtrl = shift & ssCtrl, wantAlt = shift & ssAlt;
    // The first match in document order wins.
    for (auto it = sub->begin(); it != sub->end(); ++it) {
        TBinding b;
        if (readBinding(it.value(), b) && b.Key == key && b.Shift == wantShift
            && b.Ctrl == wantCtrl && b.Alt == wantAlt)
            return QString::fromStdString(it.key());
    }
    return {};
}

// Gives 0 when the action is unknown or its entry cannot be read as a binding.
quint16 THotKeys::GlobalHotkeyShortcut(const QString &actionName)
{
    const StoreJson *globals = rootMember(1);
    const StoreJson *entry = globals ? objectMember(*globals, actionName.toStdString()) : nullptr;
    TBinding b;
    if (!entry || !readBinding(*entry, b))
        return 0;
    return MenuShortcutValue(b.Key, shiftOf(b));
}

int THotKeys::GlobalHotkeyCount() const
{
    const StoreJson *globals = rootMember(1);
    return globals && globals->is_object() ? int(globals->size()) : 0;
}

int THotKeys::GlobalHotkeyCaptionID(int position) const
{
    const StoreJson *entry = globalEntry(position);
    if (!entry)
        return -1;
    const auto id = entry->find("Caption ID");
    return id != entry->end() && id->is_number_integer() ? id->get<int>() : -1;
}

// key and shift are written on success alone; after false they hold what the caller had in them.
bool THotKeys::GlobalHotkey(int position, int &key, TShiftState &shift) const
{
    const StoreJson *entry = globalEntry(position);
    TBinding b;
    if (!entry || !readBinding(*entry, b))
        return false;
    key = b.Key;
    shift = shiftOf(b);
    return true;
}

// Changes the document in memory; the file follows with SaveHotkeys. A position without an entry
// changes nothing and marks nothing.
void THotKeys::SetGlobalHotkey(int position, int key, TShiftState shift)
{
    if (StoreJson *entry = globalEntry(position)) {
        setBinding(*entry, key, shift);
        m_modified = true;
    }
}

QList<int> THotKeys::GlobalHolders(int position, int key, TShiftState shift) const
{
    QList<int> holders;
    if (key == 0)
        return holders;
    // Further bits in shift are dropped, since shiftOf yields these three at most and the
    // comparison would otherwise never match.
    const TShiftState wanted = shift & (ssShift | ssCtrl | ssAlt);
    for (int p = 0; p < GlobalHotkeyCount(); ++p) {
        const StoreJson *entry = globalEntry(p);
        TBinding b;
        // The entry being edited is not its own rival. A position of -1 matches no entry and so
        // leaves none out.
        if (p != position && entry && readBinding(*entry, b) && b.Key == key && shiftOf(b) == wanted)
            holders.append(p);
    }
    return holders;
}

namespace {
// Parsed once, apart from the store's own document, so that edits by the user do not alter what
// counts as shared by default. Null when the defaults are unreadable or have fewer than three root
// members, which defaultEntry relies on.
const StoreJson &defaultDocument()
{
    static const StoreJson defaults = [] {
        StoreJson document;
        QString error;
        ParseStoreJson(QString::fromUtf8(THotKeys::DefaultHotkeysText()), document, error);
        return document.is_object() && document.size() >= 3 ? document : StoreJson();
    }();
    return defaults;
}

// The default binding of a global action (a name) or of a component action (three names).
const StoreJson *defaultEntry(const QStringList &path)
{
    const StoreJson &defaults = defaultDocument();
    if (defaults.is_null())
        return nullptr;
    // One name starts in the global bindings, the root's second member; three names start in the
    // component bindings, the third, and go down one level per name.
    const StoreJson *node = &*std::next(defaults.begin(), path.size() == 1 ? 1 : 2);
    for (const QString &name : path)
        if (!(node = objectMember(*node, name.toStdString())))
            return nullptr;
    return node;
}

// Two actions without a key do not count as sharing one, and neither does a pair of which one is
// missing in the defaults.
bool defaultsShare(const QStringList &one, const QStringList &other)
{
    const StoreJson *a = defaultEntry(one), *b = defaultEntry(other);
    TBinding x, y;
    return a && b && readBinding(*a, x) && readBinding(*b, y) && x.Key != 0 && x.Key == y.Key
           && shiftOf(x) == shiftOf(y);
}
} // namespace

bool THotKeys::DefaultsShareKey(const QString &component, const QString &subComponent, const QString &action,
                                const QString &other)
{
    return defaultsShare({component, subComponent, action}, {component, subComponent, other});
}

bool THotKeys::DefaultsShareGlobalKey(const QString &globalAction, const QStringList &componentAction)
{
    // The length is checked because a path of one name would be looked up among the global
    // bindings instead.
    return componentAction.size() == 3 && defaultsShare({globalAction}, componentAction);
}

QString THotKeys::GlobalHotkeyName(int position) const
{
    const StoreJson *globals = rootMember(1);
    // An entry found here also proves that globals is not null and that the position is in range,
    // which the step below needs.
    if (!globalEntry(position))
        return {};
    return QString::fromStdString(std::next(globals->begin(), position).key());
}

QList<int> THotKeys::GlobalHoldersOfComponentKey(const QStringList &componentAction, int key, TShiftState shift) const
{
    QList<int> holders;
    // No global entry is being edited here, so -1 has all of them compared.
    for (int p : GlobalHolders(-1, key, shift))
        if (!DefaultsShareGlobalKey(GlobalHotkeyName(p), componentAction))
            holders.append(p);
    return holders;
}

void THotKeys::ClearGlobalHotkey(int position)
{
    // The entry stays with key 0 instead of being removed, so the positions of the other entries
    // do not shift.
    SetGlobalHotkey(position, 0, 0);
}

bool THotKeys::SaveHotkeys()
{
    // Nothing to write counts as success.
    if (!m_modified || !m_document)
        return true;
    return writeChanges();
}

// Needs a document, which the callers ensure. m_base tells this run's changes from those of
// others: a binding that equals the base here but differs in the file was changed elsewhere and is
// taken over into merged.
bool THotKeys::writeChanges()
{
    StoreJson merged;
    bool unreadable = false;
    const TJsonStoreForm form = hotkeysForm(m_fileName);
    m_error.clear();
    // The first try reports through unreadable whether the file itself was the obstacle; another
    // failure ends the save at once. The second try comes after the rename and its failure is
    // final.
    if (!SaveJsonStoreChanges(m_fileName, form, m_base, *m_document, merged, m_error, &unreadable)) {
        // A file that cannot be read (or binds nothing) is never written over: it goes aside
        // first, and the key bindings are written anew.
        if (!unreadable || !keepUnreadable()
            || !SaveJsonStoreChanges(m_fileName, form, m_base, *m_document, merged, m_error))
            return false;
    }
    // What another program wrote meanwhile is this run's too now, so that a later save does not
    // take it for a change of its own.
    m_base = merged;
    *m_document = std::move(merged);
    return true;
}

// Moves the file to a free name, which clears the way for the second try in writeChanges. When
// that fails, the save is given up and the file stays where it is.
bool THotKeys::keepUnreadable()
{
    const QString copy = UnreadableCopyName();
    int error = 0;
    // Never over a file of that name, also not one made the moment before.
    const TCommitResult moved = CommitFileName(m_fileName, copy, std::nullopt, error);
    if (moved != TCommitResult::Done) {
        // The system's error code is used for Failed; any other outcome is reported as a name
        // already taken.
        m_error = OwnText(QStringLiteral("The key bindings were not saved: \"%1\" could not be read and cannot be kept "
                                         "as \"%2\": %3"))
                      .arg(m_fileName, copy, SystemErrorText(moved == TCommitResult::Failed ? error : EEXIST));
        return false;
    }
    // The file the reading error spoke of is no longer under this name, so the notice takes the
    // error's place.
    m_readError = TLangText();
    m_notice = OwnText(QStringLiteral("\"%1\" could not be read; it was kept as \"%2\" and the key bindings were saved "
                                      "anew."))
                   .arg(m_fileName, copy);
    return true;
}
