#pragma once
// The key-binding store: the document "Hotkeys.mvh", read once at start, kept in memory and
// written back when a binding changed. Its root holds, in this order, "Morvane Hotkeys" (the
// version), the global bindings and the component bindings; the two binding members are
// addressed by their position, not by name, as every reader of the file does.
#include "JsonStore.h"
#include "KeyCodes.h"
#include "settings/SettingsInterface.h"

#include <QString>
#include <optional>

class THotKeys : public IHotKeys
{
public:
    static constexpr int CurrentVersion = 13;

    // Reads the file, or builds and writes the defaults when there is none. A file of another
    // version is rebuilt from the defaults with the user's keys kept. A file that cannot be
    // read (also a folder, a pipe, a device or a loop of links, said in words) leaves the
    // defaults in memory and the file untouched (message in HotkeysError and HotkeysReadError).
    // Every write puts only what this run changed over the file as it is then (SaveStoreChanges):
    // another program's change of another binding meanwhile stays. A file that cannot be read
    // then is kept under UnreadableCopyName first.
    explicit THotKeys(const QString &fileName);

    // Makes the default document the store's document and writes it; true when written (the
    // defaults stay in memory when the write fails).
    bool BuildDefaultHotkeys();
    // Reads and parses the file; true on success.
    bool LoadHotkeys();
    // True when the version is current or the user's keys were carried over to a fresh
    // default document and that was written.
    bool MigrateHotkeys();

    QString FindComponentAction(const QString &component, const QString &subComponent, int key,
                                int shift) override;
    quint16 GlobalHotkeyShortcut(const QString &actionName) override;
    // Number of global entries and the "Caption ID" of the one at a position (-1 for none).
    int GlobalHotkeyCount() const;
    int GlobalHotkeyCaptionID(int position) const;
    // Key code and modifiers of a global entry (false when there is none at that position).
    bool GlobalHotkey(int position, int &key, TShiftState &shift) const;
    void SetGlobalHotkey(int position, int key, TShiftState shift);
    // The other global entries that hold the key and modifiers (Shift, Ctrl, Alt): a key two
    // menu commands hold runs neither. None for key 0.
    QList<int> GlobalHolders(int position, int key, TShiftState shift) const;
    // Whether the default bindings give two actions of one sub-component the same key on
    // purpose (one command for editions and one for chapters, run by the same key).
    static bool DefaultsShareKey(const QString &component, const QString &subComponent, const QString &action,
                                 const QString &other);
    // Whether the default bindings give a global action and a component action (component,
    // sub-component, action) the same key on purpose (the special tools' global "Action and
    // Exit" runs the open tool's own command).
    static bool DefaultsShareGlobalKey(const QString &globalAction, const QStringList &componentAction);
    // The member name of the global entry at a position (empty for none).
    QString GlobalHotkeyName(int position) const;
    // The global entries that hold the key and modifiers a component action (its three names)
    // is to take: a menu shortcut takes the key before any control sees it, so the action would
    // never run. Less the pairs the defaults share on purpose; none for key 0.
    QList<int> GlobalHoldersOfComponentKey(const QStringList &componentAction, int key, TShiftState shift) const;
    void ClearGlobalHotkey(int position);
    bool SaveHotkeys() override;

    const QString &HotkeysFileName() const { return m_fileName; }
    // Null while no document was read or built. The key-binding editor changes component
    // entries in place and then calls SetHotkeysModified.
    StoreJson *HotkeysDocument() { return m_document ? &*m_document : nullptr; }
    const StoreJson *HotkeysDocument() const { return m_document ? &*m_document : nullptr; }
    bool HotkeysModified() const { return m_modified; }
    void SetHotkeysModified() { m_modified = true; }
    const QString &HotkeysError() const { return m_error; }
    // Why the file could not be read at start, in the language of the moment; empty when it was
    // read or built.
    QString HotkeysReadError() const { return m_readError.Text(); }
    // The name the unreadable file gets before the first write ("Hotkeys.mvh.unreadable", or
    // with a number when that is taken).
    QString UnreadableCopyName() const;
    // After the save that kept the unreadable file: what became of it (empty otherwise).
    const QString &HotkeysNotice() const { return m_notice; }
    // The file read at start holds no JSON (or JSON nested too deep, or no key bindings): the
    // first save keeps it under UnreadableCopyName. One
    // that could not be read at all (a pipe, a device, a loop of links) is never written.
    bool HotkeysReadNotJson() const { return m_notJson; }

    // The default document as the program writes it.
    static QByteArray DefaultHotkeysText();

private:
    bool makeDefaultDocument(StoreJson &document);
    // Writes this run's changes; the document becomes what the file then holds.
    bool writeChanges();
    bool keepUnreadable();
    StoreJson *rootMember(int index);
    const StoreJson *rootMember(int index) const;
    StoreJson *globalEntry(int position);
    const StoreJson *globalEntry(int position) const;

    QString m_fileName;
    std::optional<StoreJson> m_document;
    StoreJson m_base; // the document as the file held it at the last reading or writing; null: none
    bool m_modified = false;
    QString m_error;
    TLangText m_loadError; // of the last LoadHotkeys
    TLangText m_readError;
    bool m_notJson = false; // of the last LoadHotkeys
    QString m_notice;
};
