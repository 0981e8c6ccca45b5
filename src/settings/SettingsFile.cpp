#include "SettingsFile.h"
#include "base/Texts.h"

#include "SecretLines.h"
#include "SettingsValues.h"
#include "base/RegEx.h"
#include "base/StoreFiles.h"
#include "base/TestStops.h"
#include "base/TextFiles.h"
#include "model/TimesEx.h"
#include "shell/StatusBar.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool isInteger(TSettingKind k)
{
    return k == TSettingKind::Int || k == TSettingKind::Int64 || k == TSettingKind::IntRead64 ||
           k == TSettingKind::Byte || k == TSettingKind::Word;
}

// The number cut to the width of the owner's variable.
qint64 toWidth(TSettingKind k, qint64 v)
{
    switch (k) {
    case TSettingKind::Int:
    case TSettingKind::IntRead64:
        return qint32(quint32(quint64(v)));
    case TSettingKind::Byte:
        return quint8(quint64(v));
    case TSettingKind::Word:
        return quint16(quint64(v));
    default:
        return v;
    }
}

// The file can hold the database passwords as typed: only its owner may read it, from the start
// of the run (a password that stays in it by design stays there after a crash too). Only a
// regular file, through the link: a device a link names is no one's settings.
void keepPrivate(const QString &path)
{
    QFile file;
    QString error;
    if (!OpenRegularFile(file, path, error))
        return;
    struct stat st {};
    const int fd = int(file.handle());
    if (::fstat(fd, &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ::fchmod(fd, st.st_mode & S_IRWXU);
}

// A save of the file killed where the file system has no files without a name leaves its new
// text beside it under the save's name, passwords and all: once they leave the file, every such
// leftover of the program's that holds one goes too (not only those older than a minute).
void removeSecretLeftovers(const QString &path, const QList<TSecretKey> &keys)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    for (const QString &leftover : SaveLeftoversOf(target.isEmpty() ? path : target)) {
        TSecretFile read;
        QString error;
        if (!ReadSecretLines(leftover, keys, read, error))
            continue;
        // The last key is the language, which is only read.
        if (std::any_of(read.copies.cbegin(), read.copies.cend(),
                        [&](const TSecretCopy &c) { return c.key < keys.size() - 1; }))
            ::unlink(QFile::encodeName(leftover).constData());
    }
}

bool writeNewFile(const QString &path, QString &errorText)
{
    if (!SaveTextFileBytes(path, QByteArrayLiteral("[Morvane]\n"), errorText))
        return false;
    keepPrivate(path);
    return true;
}
} // namespace

TSettingsFile::TSettingsFile(const TSettingsKeyTable &table, const TSettingsRegistry &registry)
    : m_table(table), m_registry(registry)
{
    const int n = int(table.Keys().size());
    m_unread.fill(false, n);
    m_snapshot.resize(n);
    m_loaded.resize(n);
    m_defaults.resize(n);
    m_resolved.fill(false, n);
    m_applied.fill(false, n);
}

QString TSettingsFile::defaultText(int i) const
{
    const TSettingKeyDef &d = m_table.Keys().at(i);
    switch (d.defaultSource) {
    case TSettingKeyDef::Literal:
        return d.defaultText;
    case TSettingKeyDef::FromKey: {
        // The value just read for the other key.
        const int other = m_table.Find(d.section, d.defaultArg);
        return other >= 0 ? CurrentText(other) : QString();
    }
    case TSettingKeyDef::ComponentText:
        return Hooks.componentText ? Hooks.componentText(d.defaultTextId) : QString();
    case TSettingKeyDef::DataFile:
        // The owner holds the built-in path; without an owner it is formed here.
        if (const TSettingBinding *b = m_registry.Find(d.section, d.key))
            return Encode(i, b->get());
        return Hooks.dataFolder + QLatin1Char('/') + d.defaultArg;
    }
    return {};
}

bool TSettingsFile::Decode(int i, const std::optional<QString> &text, TSettingValue &value,
                           QString &errorText) const
{
    const TSettingKeyDef &d = m_table.Keys().at(i);
    const QString def = m_resolved.at(i) ? m_defaults.at(i) : defaultText(i);
    const bool missing = !text.has_value();
    const QString t = missing ? def : *text;
    switch (d.kind) {
    case TSettingKind::Bool:
        value = SettingBoolFromText(text, SettingBoolFromText(def, false));
        return true;
    case TSettingKind::Int:
    case TSettingKind::Int64:
    case TSettingKind::IntRead64:
    case TSettingKind::Byte:
    case TSettingKind::Word: {
        const bool wide = d.read64 || d.kind == TSettingKind::Int64 || d.kind == TSettingKind::IntRead64;
        auto parse = [wide](const QString &s) -> std::optional<qint64> {
            if (wide)
                return SettingInt64FromText(s);
            const std::optional<qint32> v = SettingInt32FromText(s);
            return v ? std::optional<qint64>(*v) : std::nullopt;
        };
        const qint64 fallback = parse(def).value_or(0);
        qint64 v = parse(t).value_or(fallback);
        const TSettingCheck &c = d.check;
        if (c.kind == TSettingCheck::Clamp)
            v = qBound(c.min, v, c.max);
        else if (c.kind == TSettingCheck::Range && (v < c.min || v > c.max))
            v = fallback;
        else if (c.kind == TSettingCheck::Allowed && !c.allowed.contains(v))
            v = c.elseValue;
        value = toWidth(d.kind, v);
        return true;
    }
    case TSettingKind::String: {
        QString s = t;
        const TSettingCheck &c = d.check;
        if (c.kind == TSettingCheck::OneOf && !c.oneOf.contains(s))
            s = def;
        else if (c.kind == TSettingCheck::FrameRate && DetectFPSFormat(s) == fpsUnknown)
            s = def;
        else if (c.kind == TSettingCheck::Pattern && !TRegEx::matches(c.pattern, s))
            s = def;
        else if (c.kind == TSettingCheck::EmptyGives && s.isEmpty())
            s = c.emptyText;
        value = s;
        return true;
    }
    case TSettingKind::List:
        value = SettingListFromText(t);
        return true;
    case TSettingKind::Enum:
        value = d.enumCompare.contains(t) ? t : d.enumFallback;
        return true;
    case TSettingKind::Colour: {
        const QString s = t.isEmpty() ? def : t;
        const std::optional<TColor> c = SettingColorFromText(s);
        if (!c) {
            errorText = OwnText(QStringLiteral("\"%1\" is not a valid colour value (%2).")).arg(s, d.name());
            return false;
        }
        value = *c;
        return true;
    }
    }
    return false;
}

QString TSettingsFile::Encode(int i, const TSettingValue &value) const
{
    const TSettingKeyDef &d = m_table.Keys().at(i);
    if (const bool *b = std::get_if<bool>(&value))
        return SettingBoolText(*b);
    if (const qint64 *n = std::get_if<qint64>(&value))
        return QString::number(isInteger(d.kind) ? toWidth(d.kind, *n) : *n);
    if (const QString *s = std::get_if<QString>(&value))
        return *s;
    if (const QStringList *l = std::get_if<QStringList>(&value))
        return SettingListText(*l);
    if (const TColor *c = std::get_if<TColor>(&value))
        return SettingColorText(*c);
    return {};
}

QString TSettingsFile::CurrentText(int i) const
{
    const TSettingKeyDef &d = m_table.Keys().at(i);
    if (const TSettingBinding *b = m_registry.Find(d.section, d.key))
        return Encode(i, b->get());
    if (const auto c = m_changed.constFind(i); c != m_changed.constEnd())
        return *c;
    if (const std::optional<QString> v = m_doc.Value(d.section, d.key))
        return *v;
    return defaultFileText(i);
}

// A key missing from the file gets its default in the form the saver writes.
QString TSettingsFile::defaultFileText(int i) const
{
    TSettingValue value;
    QString error;
    const QString def = m_resolved.at(i) ? m_defaults.at(i) : defaultText(i);
    return Decode(i, std::nullopt, value, error) ? Encode(i, value) : def;
}

bool TSettingsFile::boolOf(const QString &section, const QString &key) const
{
    const int i = m_table.Find(section, key);
    return i >= 0 && CurrentText(i).startsWith(QLatin1Char('1'));
}

QString TSettingsFile::readKey(int i)
{
    const TSettingKeyDef &d = m_table.Keys().at(i);
    m_defaults[i] = defaultText(i);
    m_resolved[i] = true;
    const TSettingBinding *b = m_registry.Find(d.section, d.key);
    if (!b)
        return {}; // kept in the file as it stands
    if (b->secret) {
        // The value the pass over the file's bytes found goes to its holder, who says whether the
        // secret service took it.
        const QString clear = m_taken.take(d.name());
        if (!clear.isEmpty() && b->takeSecret)
            handSecret(*b, d.name(), clear);
        m_applied[i] = true;
        return {};
    }
    const std::optional<QString> stored = m_doc.Value(d.section, d.key);
    std::optional<QString> text = stored;
    if (!d.readOnlyWhenKey.isEmpty() && !boolOf(d.section, d.readOnlyWhenKey))
        text = d.readOnlyOtherwise;
    TSettingValue value;
    QString error;
    if (!Decode(i, text, value, error))
        return error;
    b->set(value);
    m_applied[i] = true;
    // What the save compares with: the text the file held, and the owner's text after the load.
    // The owner's text differs from the first when the run changed the setting, or when the load
    // gave the owner another value than the text (one that is none, one not read while another
    // key is off); only the run's change is written over what another program wrote meanwhile.
    m_loaded[i] = Encode(i, b->get());
    m_snapshot[i] = stored ? *stored : m_loaded.at(i);
    return {};
}

namespace {
const QString kLanguageSection = QStringLiteral("Morvane");
const QString kLanguageKey = QStringLiteral("Language");

QString secretName(const TSecretKey &k) { return k.section + QLatin1Char('.') + k.key; }

// The passwords' keys, and the language last (only read, for a file the reader cannot read).
QList<TSecretKey> secretKeysOf(const TSettingsRegistry &registry)
{
    QList<TSecretKey> keys;
    for (const auto &[section, key] : registry.SecretKeys())
        keys.append({section, key});
    keys.append({kLanguageSection, kLanguageKey});
    return keys;
}

QString keyNames(const QList<TSecretKey> &keys, const QList<int> &which)
{
    QStringList names;
    for (int k : which)
        names << keys.at(k).key;
    names.sort();
    return names.join(QStringLiteral(", "));
}

// What stays in the file that the user must know of, after what the load's owners said.
void sayOnStatusLine(const QString &word)
{
    const QString before = StatusText();
    SetStatusText(StatusColorError, before.isEmpty() ? word : before + QLatin1Char(' ') + word, true);
}

QString stayInClearText(const QList<TSecretKey> &keys, const QList<int> &which, const QString &why)
{
    return (which.size() > 1 ? OwnText(QStringLiteral("The passwords from the settings file (%1) stay in it in clear: %2"))
                             : OwnText(QStringLiteral("The password from the settings file (%1) stays in it in clear: %2")))
        .arg(keyNames(keys, which), why);
}

// The file whose passwords wait for the window's word (SettingsSecretsSaid).
TSettingsFile *&waitingFile()
{
    static TSettingsFile *file = nullptr;
    return file;
}
} // namespace

void SettingsSecretsSaid()
{
    if (TSettingsFile *file = waitingFile())
        file->DropSaidSecrets();
}

// The passwords one reading (or save) handed to their holders: what each answered, by
// "Section.Key" (whether the secret service took it, and the value), and how many answers are
// still to come.
struct TSettingsFile::TSecretBatch
{
    QString path;
    bool save = false; // a value that serves this run only stays in the file: the run is ending
    bool late = false; // the reading is over: the last answer moves them
    int pending = 0;
    QHash<QString, std::pair<bool, QString>> answered;
};

TSettingsFile::~TSettingsFile()
{
    *m_self.cell = nullptr;
    if (waitingFile() == this)
        waitingFile() = nullptr;
}

void TSettingsFile::handSecret(const TSettingBinding &b, const QString &name, const QString &clear)
{
    std::shared_ptr<TSecretBatch> batch = m_batch;
    ++batch->pending;
    auto once = std::make_shared<bool>(false);
    *m_self.cell = this;
    b.takeSecret(clear, [self = m_self.cell, batch, once, name, clear](bool stored) {
        if (std::exchange(*once, true))
            return;
        batch->answered.insert(name, {stored, clear});
        if (--batch->pending == 0 && batch->late && *self)
            (*self)->moveLateSecrets(*batch);
    });
}

// Empties the lines that hold the values given (by key index); word says what stays in clear.
bool TSettingsFile::cutSecrets(const QList<TSecretKey> &keys, const QHash<int, QString> &values, TSecretFile &read,
                               QString &word)
{
    if (values.isEmpty())
        return true;
    QString error;
    const TSecretCut cut = CutSecretLines(m_path, keys, values, read, error);
    if (cut == TSecretCut::Cut)
        keepPrivate(m_path);
    if (cut != TSecretCut::Failed) {
        removeSecretLeftovers(m_path, keys);
        return true;
    }
    word = stayInClearText(keys, values.keys(), error);
    return false;
}

void TSettingsFile::DropSaidSecrets()
{
    const QHash<int, QString> said = std::exchange(m_runOnly, {});
    if (said.isEmpty())
        return;
    StopHereForTests("secrets-said");
    const QList<TSecretKey> keys = secretKeysOf(m_registry);
    TSecretFile read;
    QString error;
    QString word;
    if (!ReadSecretLines(m_path, keys, read, error))
        word = stayInClearText(keys, said.keys(), error);
    else if (cutSecrets(keys, said, read, word))
        StopHereForTests("secrets-dropped");
    // What the window said is no longer true: they stay in the file.
    if (!word.isEmpty())
        SetStatusText(StatusColorError, word, true);
}

// After the holders got the passwords: those the secret service took leave the file now; those
// that serve this run only wait for the window's word.
void TSettingsFile::moveSecrets(const QList<TSecretKey> &keys, TSecretFile &read, const TSecretBatch &batch)
{
    QHash<int, QString> taken, runOnly;
    for (int k = 0; k < keys.size(); ++k)
        if (const auto result = batch.answered.constFind(secretName(keys.at(k))); result != batch.answered.constEnd())
            (result->first ? taken : runOnly).insert(k, result->second);
    if (!taken.isEmpty()) {
        StopHereForTests("secrets-taken");
        QString word;
        if (cutSecrets(keys, taken, read, word))
            StopHereForTests("secrets-cut");
        else
            m_words << word;
    }
    if (batch.save)
        return;
    m_runOnly.insert(runOnly);
    if (!m_runOnly.isEmpty())
        waitingFile() = this;
    else if (waitingFile() == this)
        waitingFile() = nullptr;
}

// The last answer of a reading that ended before the secret service answered: the file is read
// again as it is now, and what the service took leaves it.
void TSettingsFile::moveLateSecrets(const TSecretBatch &batch)
{
    const QList<TSecretKey> keys = secretKeysOf(m_registry);
    const QString path = std::exchange(m_path, batch.path);
    const QStringList words = std::exchange(m_words, {});
    TSecretFile read;
    QString error;
    if (ReadSecretLines(batch.path, keys, read, error))
        moveSecrets(keys, read, batch);
    else
        m_words << error;
    if (!m_words.isEmpty())
        sayOnStatusLine(m_words.join(QLatin1Char(' ')));
    m_words = words;
    m_path = path;
}

// The passwords a pass over the file found that go to their holders, by "Section.Key": the
// first value of each key. A key whose lines hold different values gets none of them (which one
// the user meant is theirs to say); they all stay in the file, and the status line says so.
QHash<QString, QString> TSettingsFile::secretsToTake(const QList<TSecretKey> &keys, const TSecretFile &read)
{
    QHash<int, QString> values = SecretValues(read.copies);
    values.remove(keys.size() - 1); // the language is only read
    QList<int> differ;
    for (int k : SecretKeysWithOtherValues(read.copies, values))
        if (k < keys.size() - 1) {
            differ << k;
            values.remove(k);
        }
    m_differing = differ.isEmpty() ? QString() : keyNames(keys, differ);
    QHash<QString, QString> named;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        named.insert(secretName(keys.at(it.key())), it.value());
    return named;
}

QString TSettingsFile::Load(const QString &path)
{
    // Private before anything is read: a password may stay in it for the whole run.
    keepPrivate(path);
    // The passwords are read on the file's bytes first, whatever stops the reading after; the
    // same pass reads the language.
    m_path = path;
    m_runOnly.clear();
    m_batch = std::make_shared<TSecretBatch>();
    m_batch->path = path;
    m_words.clear();
    const QList<TSecretKey> keys = secretKeysOf(m_registry);
    TSecretFile secrets;
    QString secretsError;
    ReadSecretLines(path, keys, secrets, secretsError);
    const QHash<int, QString> values = SecretValues(secrets.copies);
    const std::optional<QString> language =
        values.contains(keys.size() - 1) ? std::optional<QString>(values.value(keys.size() - 1)) : std::nullopt;
    m_taken = secretsToTake(keys, secrets);

    QString error;
    m_stopKey = -1;
    const bool existed = !StorePathMissing(path);
    const bool read = (existed || writeNewFile(path, error)) && m_doc.LoadFromFile(path, &error);
    if (read)
        error = readKeys();
    else
        m_doc.SetText(QByteArray());
    // Said in the file's language, which the keys just read.
    if (!m_differing.isEmpty())
        m_words << OwnText(QStringLiteral("The settings file holds %1 more than once with different values: none "
                                          "was taken, all stay in the file until one value is left."))
                       .arg(m_differing);
    takeSecrets();
    // Holders that have not answered yet move theirs when the last answer comes.
    if (m_batch->pending == 0)
        moveSecrets(keys, secrets, *m_batch);
    else
        m_batch->late = true;
    m_registry.RunAfterLoad();
    // Said after the owners' words (a password that serves this run only), not instead of them.
    if (!m_words.isEmpty())
        sayOnStatusLine(m_words.join(QLatin1Char(' ')));
    // The question that follows a failure speaks the file's language, which is read last
    // otherwise; the message is made again in it.
    if (!error.isEmpty() && applyLanguage(read ? m_doc.Value(kLanguageSection, kLanguageKey) : language)) {
        QString again;
        TIniDocument scratch;
        if (m_stopKey >= 0)
            error = stopMessage(m_stopKey);
        else if (existed && !scratch.LoadFromFile(path, &again))
            error = again;
    }
    return error;
}

// Hands a stored language to its owner without counting it as read: a later "Continue" in
// English leaves the file's language in the file.
bool TSettingsFile::applyLanguage(const std::optional<QString> &text)
{
    const int i = m_table.Find(kLanguageSection, kLanguageKey);
    const TSettingBinding *b = m_registry.Find(kLanguageSection, kLanguageKey);
    if (i < 0 || !b || m_applied.at(i) || !text)
        return false;
    TSettingValue value;
    QString error;
    if (!Decode(i, text, value, error))
        return false;
    b->set(value);
    return true;
}

QString TSettingsFile::stopMessage(int i) const
{
    const TSettingKeyDef &d = m_table.Keys().at(i);
    TSettingValue value;
    QString error;
    Decode(i, m_doc.Value(d.section, d.key), value, error);
    return error;
}

QVector<int> TSettingsFile::secretKeys() const
{
    QVector<int> keys;
    for (int i = 0; i < int(m_table.Keys().size()); ++i) {
        const TSettingKeyDef &d = m_table.Keys().at(i);
        if (const TSettingBinding *b = m_registry.Find(d.section, d.key); b && b->secret)
            keys.append(i);
    }
    return keys;
}

// A password the reading did not reach (it stopped at a value before it, or read no file) goes
// to its owner all the same: unlike the other unread keys, it must not wait in the file.
void TSettingsFile::takeSecrets()
{
    for (int i : secretKeys())
        if (!m_applied.at(i)) {
            m_unread[i] = false;
            readKey(i);
        }
    m_taken.clear();
}

QString TSettingsFile::readKeys()
{
    QString error;
    m_unread.fill(false);
    m_applied.fill(false);
    m_snapshot.fill(QString());
    m_loaded.fill(QString());

    // The reading sequence: every section's keys in order, the "read last" keys at the end.
    QVector<int> sequence;
    QVector<int> sectionEnds; // position in sequence after which a section's apply runs
    QVector<int> lastKeys;
    for (const TSettingSectionDef &s : m_table.Sections()) {
        for (int i : s.readOrder)
            (m_table.Keys().at(i).readLast ? lastKeys : sequence).append(i);
        sectionEnds.append(int(sequence.size()));
    }
    sequence += lastKeys;

    int section = 0;
    for (int pos = 0; pos < sequence.size(); ++pos) {
        error = readKey(sequence.at(pos));
        if (!error.isEmpty()) {
            m_stopKey = sequence.at(pos);
            for (int rest = pos; rest < sequence.size(); ++rest) {
                const int k = sequence.at(rest);
                m_unread[k] = true;
                m_snapshot[k] = CurrentText(k);
                m_loaded[k] = m_snapshot.at(k);
            }
            return error;
        }
        while (section < sectionEnds.size() && sectionEnds.at(section) == pos + 1)
            m_registry.RunSectionRead(m_table.Sections().at(section++).name);
    }
    // Sections without keys of their own to read (none today) still get their apply step.
    while (section < m_table.Sections().size())
        m_registry.RunSectionRead(m_table.Sections().at(section++).name);
    return {};
}

TSettingsFile::TKeyWrite TSettingsFile::writeOf(int i) const
{
    const TSettingKeyDef &d = m_table.Keys().at(i);
    if (const TSettingBinding *b = m_registry.Find(d.section, d.key)) {
        // A password's lines are the file's: one there waits for its holder (or is another
        // value the user must choose from); a missing key is written empty.
        if (b->secret)
            return {i, std::nullopt, QString()};
        const QString text = Encode(i, b->get());
        const bool same = text == m_snapshot.at(i);
        TKeyWrite w{i, std::nullopt, text};
        // Only what changed during the run replaces the file's text: what another program (or
        // another window of this one) wrote meanwhile stays. So does the text of an owner that
        // did not exist during the load: it never got the stored value.
        if ((m_applied.at(i) || m_unread.at(i)) && !same) {
            w.present = text;
            // The load's own reading of the text, not the run's change: written only over the
            // text it was made of.
            if (text == m_loaded.at(i))
                w.over = m_snapshot.at(i);
        }
        // Missing, unread and not changed since: the owner still holds what it had before any
        // reading, not the key's default.
        if (m_unread.at(i) && same)
            w.missing = defaultFileText(i);
        return w;
    }
    if (const auto c = m_changed.constFind(i); c != m_changed.constEnd())
        return {i, *c, *c};
    return {i, std::nullopt, CurrentText(i)};
}

QString TSettingsFile::Save(const QString &path)
{
    // A password typed into the file during the run goes to its holder; it leaves the file when
    // the secret service took it (the window can no longer say that one serves this run only).
    const QList<TSecretKey> keys = secretKeysOf(m_registry);
    TSecretFile secrets;
    QString error;
    if (!ReadSecretLines(path, keys, secrets, error))
        return error;
    const QHash<QString, QString> typed = secretsToTake(keys, secrets);
    m_words.clear(); // different values are said at the next start
    m_batch = std::make_shared<TSecretBatch>();
    m_batch->path = path;
    m_batch->save = true;
    for (int k = 0; k < keys.size(); ++k)
        if (const auto it = typed.constFind(secretName(keys.at(k))); it != typed.constEnd())
            if (const TSettingBinding *b = m_registry.Find(keys.at(k).section, keys.at(k).key);
                b && b->secret && b->takeSecret)
                handSecret(*b, secretName(keys.at(k)), *it);
    // What the service took by now leaves the text saved; a later answer takes it out then.
    QHash<int, QString> taken;
    for (int k = 0; k < keys.size(); ++k)
        if (const auto it = m_batch->answered.constFind(secretName(keys.at(k))); it != m_batch->answered.constEnd())
            if (it->first)
                taken.insert(k, it->second);
    if (m_batch->pending > 0)
        m_batch->late = true;
    m_path = path;
    QString word;
    if (!cutSecrets(keys, taken, secrets, word))
        return word;
    // What this run writes, key by key in the saver's order, decided once (the owners' steps
    // before a section run once).
    const bool normal = Hooks.windowIsNormal ? Hooks.windowIsNormal() : true;
    QVector<TKeyWrite> writes;
    QVector<int> deferred;
    for (const TSettingSectionDef &s : m_table.Sections()) {
        m_registry.RunBeforeSectionSaved(s.name);
        for (int i : s.saveOrder) {
            if (!normal && m_table.Keys().at(i).geometry)
                deferred.append(i);
            else
                writes.append(writeOf(i));
        }
    }
    if (!deferred.isEmpty()) {
        if (Hooks.restoreWindow)
            Hooks.restoreWindow();
        for (int i : deferred)
            writes.append(writeOf(i));
    }
    // Over the file as it is now, read again at the save: what others wrote into it meanwhile
    // stays; one that changes it between this reading and the rename gets another reading.
    const bool saved = SaveMergedStoreFile(
        path,
        [&](const TStoreFileBytes &now, QByteArray &bytes, QString &why) {
            if (TIniDocument::IsBrokenUtf16(now.Bytes)) {
                why = TIniDocument::BrokenUtf16Text(path);
                return false;
            }
            TIniDocument doc;
            doc.SetText(now.Bytes);
            for (const TKeyWrite &w : writes) {
                const TSettingKeyDef &d = m_table.Keys().at(w.key);
                const bool inFile = doc.HasKey(d.section, d.key);
                if (inFile && w.present && (!w.over || doc.Value(d.section, d.key) == w.over))
                    doc.SetValue(d.section, d.key, *w.present);
                else if (!inFile)
                    doc.SetValue(d.section, d.key, w.missing);
            }
            bytes = doc.ToBytes();
            return true;
        },
        error);
    if (!saved)
        return error;
    keepPrivate(path);
    return {};
}
