#pragma once
// Reads the settings file into the owners and writes it back from them, in the key table's
// order. Loading stops at the first value that cannot be read (a colour that is no colour);
// that key and every key after it keep their text in the file. A save writes only what changed
// during the run (and the keys the file lacks), over the file as it is then: what another
// program or another window wrote meanwhile stays. The passwords are the exception: they leave
// the file's bytes before every load and save, and no save writes them. Saving writes a whole
// new file atomically and reports a failure instead of leaving a half-written file.
#include "IniDocument.h"
#include "SecretLines.h"
#include "SettingsKeyTable.h"
#include "SettingsKeysInterface.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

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

class TSettingsFile
{
public:
    TSettingsFile(const TSettingsKeyTable &table, const TSettingsRegistry &registry);
    ~TSettingsFile();
    TSettingsFile(TSettingsFile &&) = default;

    TSettingsFileHooks Hooks;

    // Reads the passwords (BindSecret) on the file's bytes first, then reads the file (made with
    // the single line "[Morvane]" when it is missing). Empty on success, else the message that
    // stopped the reading. A password goes to its holder at its key's place in the reading, or
    // after the reading wherever it stopped (also when the file could not be read at all). Those
    // the secret service took then leave the file on its bytes (CutSecretLines), whatever its
    // size, line ends or encoding, once every holder answered (a service that asks the user to
    // unlock it answers late: they leave the file then, or stay when it never answers); those
    // that serve this run only stay until DropSaidSecrets.
    // Then the registry's after-load steps run, and the status line says what stays in the file
    // in clear (a file that cannot be written, a key that holds other values further down).
    // After a failure the file's language (Morvane.Language, otherwise read last) is handed to its
    // owner and the message is made in it, so that the question that follows speaks it.
    QString Load(const QString &path);
    // Writes every section. Empty on success, else why the file was not written.
    QString Save(const QString &path);
    // The window told the user that the passwords no secret service took serve this run only:
    // the lines that hold them leave the file (SettingsSecretsSaid runs this for the last load).
    void DropSaidSecrets();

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
    struct TSecretBatch;
    void handSecret(const TSettingBinding &b, const QString &name, const QString &clear);
    void moveSecrets(const QList<TSecretKey> &keys, TSecretFile &read, const TSecretBatch &batch);
    void moveLateSecrets(const TSecretBatch &batch);
    QHash<QString, QString> secretsToTake(const QList<TSecretKey> &keys, const TSecretFile &read);
    bool cutSecrets(const QList<TSecretKey> &keys, const QHash<int, QString> &values, TSecretFile &read,
                    QString &word);
    bool applyLanguage(const std::optional<QString> &text);
    QString stopMessage(int keyIndex) const;
    // What the save writes of a key: its text where the file holds the key (none: the file's
    // text stays; with over, only where the file's text still is that), and where the file
    // lacks it.
    struct TKeyWrite
    {
        int key = -1;
        std::optional<QString> present;
        QString missing;
        std::optional<QString> over;
    };
    TKeyWrite writeOf(int keyIndex) const;
    bool boolOf(const QString &section, const QString &key) const;

    const TSettingsKeyTable &m_table;
    const TSettingsRegistry &m_registry;
    TIniDocument m_doc;            // the file as read by Load
    QVector<bool> m_unread;        // stopped before this key
    QVector<bool> m_applied;       // handed to its owner by the load
    QVector<QString> m_snapshot;   // the file's text at the load (the owner's where it stopped)
    QVector<QString> m_loaded;     // the owner's text right after the load gave it the value
    QVector<QString> m_defaults;   // defaults as resolved while loading (texts fetched then
    QVector<bool> m_resolved;      // come from the language active at start)
    QHash<int, QString> m_changed; // SetKeptText
    QHash<QString, QString> m_taken; // passwords read on the file's bytes, by "Section.Key"
    // The passwords of the last reading or save, handed to their holders.
    std::shared_ptr<TSecretBatch> m_batch;
    // Where answers that come late find this object (none once it is gone); a moved object
    // gets a cell of its own.
    struct TSelfCell
    {
        std::shared_ptr<TSettingsFile *> cell = std::make_shared<TSettingsFile *>(nullptr);
        TSelfCell() = default;
        TSelfCell(TSelfCell &&) noexcept {}
        TSelfCell &operator=(TSelfCell &&) noexcept { return *this; }
    } m_self;
    QHash<int, QString> m_runOnly;      // serve this run only: leave the file once that was said
    QStringList m_words;                // what the load says of what stays in the file
    QString m_differing;                // the password keys the file holds with different values
    QString m_path;
    int m_stopKey = -1;              // the key the reading stopped at
};
