#include "SettingsFile.h"
#include "base/Texts.h"

#include "SecretLines.h"
#include "SettingsValues.h"
#include "base/RegEx.h"
#include "base/TextFiles.h"
#include "model/TimesEx.h"

#include <QFile>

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

// The file holds the database passwords as typed: only its owner may read it.
void keepPrivate(const QString &path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                    QFileDevice::WriteUser);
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
    // A password was taken from the file's bytes before the reading.
    std::optional<QString> text =
        b->secret ? std::optional<QString>(m_taken.take(d.name())) : m_doc.Value(d.section, d.key);
    if (!d.readOnlyWhenKey.isEmpty() && !boolOf(d.section, d.readOnlyWhenKey))
        text = d.readOnlyOtherwise;
    TSettingValue value;
    QString error;
    if (!Decode(i, text, value, error))
        return error;
    b->set(value);
    m_applied[i] = true;
    return {};
}

namespace {
const QString kLanguageSection = QStringLiteral("Morvane");
const QString kLanguageKey = QStringLiteral("Language");

// Passwords taken by TakeSecretsAtStart that wait for the load, by "Section.Key".
QHash<QString, QString> &heldSecrets()
{
    static QHash<QString, QString> held;
    return held;
}

QString secretName(const TSecretKey &k) { return k.section + QLatin1Char('.') + k.key; }

QList<TSecretKey> secretKeysOf(const TSettingsRegistry &registry)
{
    QList<TSecretKey> keys;
    for (const auto &[section, key] : registry.SecretKeys())
        keys.append({section, key});
    return keys;
}

// Takes the passwords out of the file on its bytes; the values by "Section.Key" (also of the
// keys only read). The file keeps only its owner's rights when it held one.
QHash<QString, QString> takeFromFile(const QString &path, const QList<TSecretKey> &keys)
{
    QHash<int, QString> values;
    QString error;
    bool rewritten = false;
    TakeSecretLines(path, keys, values, error, &rewritten);
    if (rewritten)
        keepPrivate(path);
    QHash<QString, QString> named;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        named.insert(secretName(keys.at(it.key())), it.value());
    return named;
}
} // namespace

void TakeSecretsAtStart(const QString &path, const TSettingsRegistry &registry)
{
    const QHash<QString, QString> taken = takeFromFile(path, secretKeysOf(registry));
    for (auto it = taken.constBegin(); it != taken.constEnd(); ++it)
        heldSecrets().insert(it.key(), it.value());
}

QString TSettingsFile::Load(const QString &path)
{
    // The passwords leave the file first, on its bytes, whatever stops the reading after: taken
    // now, or by the start's first step. The same pass reads the language.
    m_taken = std::exchange(heldSecrets(), {});
    QList<TSecretKey> keys = secretKeysOf(m_registry);
    keys.append({kLanguageSection, kLanguageKey, true});
    QHash<QString, QString> now = takeFromFile(path, keys);
    const QString languageName = secretName(keys.last());
    const std::optional<QString> language =
        now.contains(languageName) ? std::optional<QString>(now.take(languageName)) : std::nullopt;
    for (auto it = now.constBegin(); it != now.constEnd(); ++it)
        m_taken.insert(it.key(), it.value());

    QString error;
    m_stopKey = -1;
    const bool existed = QFile::exists(path);
    const bool read = (existed || writeNewFile(path, error)) && m_doc.LoadFromFile(path, &error);
    if (read)
        error = readKeys();
    else
        m_doc.SetText(QByteArray());
    takeSecrets();
    m_registry.RunAfterLoad();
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

void TSettingsFile::writeKey(TIniDocument &doc, int i) const
{
    const TSettingKeyDef &d = m_table.Keys().at(i);
    const bool inFile = doc.HasKey(d.section, d.key);
    if (const TSettingBinding *b = m_registry.Find(d.section, d.key)) {
        const QString text = Encode(i, b->get());
        // Not read at start and not changed since: the file's text stays. So does the text of
        // an owner that did not exist during the load: it never got the stored value.
        if (inFile && (m_unread.at(i) ? text == m_snapshot.at(i) : !m_applied.at(i)))
            return;
        // Missing, unread and not changed since: the owner still holds what it had before any
        // reading, not the key's default.
        const bool unreadMissing = !inFile && m_unread.at(i) && text == m_snapshot.at(i);
        doc.SetValue(d.section, d.key, unreadMissing ? defaultFileText(i) : text);
        return;
    }
    if (!inFile || m_changed.contains(i))
        doc.SetValue(d.section, d.key, CurrentText(i));
}

QString TSettingsFile::Save(const QString &path)
{
    // A password typed into the file during the run goes to its owner, not back to the disk.
    const QList<TSecretKey> keys = secretKeysOf(m_registry);
    const QHash<QString, QString> typed = takeFromFile(path, keys);
    for (const TSecretKey &k : keys)
        if (const auto it = typed.constFind(k.section + QLatin1Char('.') + k.key); it != typed.constEnd())
            if (const TSettingBinding *b = m_registry.Find(k.section, k.key))
                b->set(*it);
    TIniDocument doc;
    QString error;
    // Read again: what others wrote into the file meanwhile stays.
    if (!doc.LoadFromFile(path, &error))
        return error;
    // Where the bytes could not be written anew, the new file holds no password either.
    for (const TSecretKey &k : keys)
        doc.ClearEveryValue(k.section, k.key);
    const bool normal = Hooks.windowIsNormal ? Hooks.windowIsNormal() : true;
    QVector<int> deferred;
    for (const TSettingSectionDef &s : m_table.Sections()) {
        m_registry.RunBeforeSectionSaved(s.name);
        for (int i : s.saveOrder) {
            if (!normal && m_table.Keys().at(i).geometry) {
                deferred.append(i);
                continue;
            }
            writeKey(doc, i);
        }
    }
    if (!deferred.isEmpty()) {
        if (Hooks.restoreWindow)
            Hooks.restoreWindow();
        for (int i : deferred)
            writeKey(doc, i);
    }
    if (!doc.SaveToFile(path, &error))
        return error;
    keepPrivate(path);
    return {};
}
