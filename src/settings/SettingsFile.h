#pragma once
// Reads the settings file into the owners and writes it back from them, in the key table's
// order. Loading stops at the first value that cannot be read (a colour that is no colour);
// that key and every key after it keep their text in the file and are written back unchanged
// unless their owner changed them during the run. The passwords are the exception: they leave
// the file's bytes before every load and save, and no save writes them. Saving writes a whole new file atomically
// and reports a failure instead of leaving a half-written file.
#include "IniDocument.h"
#include "SettingsKeyTable.h"
#include "SettingsKeysInterface.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <functional>

struct TSettingsFileHooks
{
    // Window state at saving; while it is not normal the four geometry keys are written last,
    // after restoreWindow, so they hold the restored window.
    std::function<bool()> windowIsNormal;
    std::function<void()> restoreWindow;
    // Text of a components-table id for the defaults given as a text number.
    std::function<QString(int id)> componentText;
    // Folder of the program's data ("Data"), for the defaults that name a file in it.
    QString dataFolder;
};

// The first step of a start, before anything else reads or waits: the passwords the registry
// binds (BindSecret) leave the file on its bytes, whatever its size, line ends or encoding, and
// wait in memory for the next Load, which hands them to their owners.
void TakeSecretsAtStart(const QString &path, const TSettingsRegistry &registry);

class TSettingsFile
{
public:
    TSettingsFile(const TSettingsKeyTable &table, const TSettingsRegistry &registry);

    TSettingsFileHooks Hooks;

    // Takes the passwords (BindSecret) out of the file on its bytes first (TakeSecretLines), then
    // reads the file (made with the single line "[Morvane]" when it is missing). Empty on success,
    // else the message that stopped the reading. A password goes to its owner at its key's place
    // in the reading, or after the reading wherever it stopped (also when the file could not be
    // read at all); then the registry's after-load steps run. After a failure the file's language
    // (Morvane.Language, otherwise read last) is handed to its owner and the message is made in
    // it, so that the question that follows speaks it.
    QString Load(const QString &path);
    // Writes every section. Empty on success, else why the file was not written.
    QString Save(const QString &path);

    // The text a key gets in the file from its owner's present value; for keys without an
    // owner the text kept from the file (or the default).
    QString CurrentText(int keyIndex) const;

    // The value a text gives for a key (as the loader hands it to the owner); false with
    // errorText for a colour that is none.
    bool Decode(int keyIndex, const std::optional<QString> &text, TSettingValue &value, QString &errorText) const;
    QString Encode(int keyIndex, const TSettingValue &value) const;

    // A new text for a key whose owner does not exist (the settings page changed it); it is
    // written at the next save. Keys with an owner go through the owner instead.
    void SetKeptText(int keyIndex, const QString &text) { m_changed.insert(keyIndex, text); }

private:
    QString defaultText(int keyIndex) const;
    QString defaultFileText(int keyIndex) const;
    QString readKey(int keyIndex);
    QString readKeys();
    QVector<int> secretKeys() const;
    void takeSecrets();
    bool applyLanguage(const std::optional<QString> &text);
    QString stopMessage(int keyIndex) const;
    void writeKey(TIniDocument &doc, int keyIndex) const;
    bool boolOf(const QString &section, const QString &key) const;

    const TSettingsKeyTable &m_table;
    const TSettingsRegistry &m_registry;
    TIniDocument m_doc;            // the file as read by Load
    QVector<bool> m_unread;        // stopped before this key
    QVector<bool> m_applied;       // handed to its owner by the load
    QVector<QString> m_snapshot;   // owner's text when the load stopped
    QVector<QString> m_defaults;   // defaults as resolved while loading (texts fetched then
    QVector<bool> m_resolved;      // come from the language active at start)
    QHash<int, QString> m_changed; // SetKeptText
    QHash<QString, QString> m_taken; // passwords taken from the file's bytes, by "Section.Key"
    int m_stopKey = -1;              // the key the reading stopped at
};
