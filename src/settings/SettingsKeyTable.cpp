/*
 * Turns four JSON texts into one flat list of key definitions plus, for each section, index lists
 * for reading and saving. Build works in passes whose order matters: sections, key rows, extra
 * keys, then the rules, which look up keys that must already exist, and last the save orders. Keys
 * are referred to by their position in m_keys, so entries are appended and never reordered. The
 * first fault ends Build through fail and leaves the lists partly filled, so Error() has to be
 * empty before the table is used.
 */
#include "SettingsKeyTable.h"

#include "base/RegEx.h"

#include <QFile>
#include <QHash>

#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

namespace {
QString str(const ordered_json &j) { return QString::fromStdString(j.get<std::string>()); }

// A resource that cannot be opened gives an empty array. Build then reports a parse error for the
// first three texts, but takes an empty fourth one as "no page controls".
QByteArray readResource(const char *path)
{
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Plain types must match exactly; otherwise "enum `TInsertType`" gives Enum with typeName
// "TInsertType". For other texts the result is false and both outputs stay untouched.
bool kindFromType(const QString &type, TSettingKind &kind, QString &typeName)
{
    static const QHash<QString, TSettingKind> plain = {
        {QStringLiteral("bool"), TSettingKind::Bool},
        {QStringLiteral("int"), TSettingKind::Int},
        {QStringLiteral("int64"), TSettingKind::Int64},
        {QStringLiteral("int (read 64-bit)"), TSettingKind::IntRead64},
        {QStringLiteral("int (byte)"), TSettingKind::Byte},
        {QStringLiteral("int (16-bit)"), TSettingKind::Word},
        {QStringLiteral("string"), TSettingKind::String},
        {QStringLiteral("list"), TSettingKind::List},
        {QStringLiteral("colour"), TSettingKind::Colour},
    };
    const auto it = plain.constFind(type);
    if (it != plain.constEnd()) {
        kind = *it;
        return true;
    }
    // Compiled once, not again for each key of an enum type.
    thread_local TRegEx enumType(QStringLiteral("^enum `(\\w+)`$"));
    const QString name = enumType.exec(type) ? enumType.group(1) : QString();
    if (name.isEmpty())
        return false;
    kind = TSettingKind::Enum;
    typeName = name;
    return true;
}

// The default as the key table writes it: "true"/"false", a quoted text, "empty", or a number
// or colour possibly followed by a remark ("$000000 ("clBlack")"). Nothing for words.
bool literalDefault(const QString &cell, TSettingKind kind, QString &text)
{
    // The two words count for Bool keys only. For another kind an unquoted "true" falls through to
    // the number test and is refused.
    if (kind == TSettingKind::Bool && (cell == QLatin1String("true") || cell == QLatin1String("false"))) {
        text = cell == QLatin1String("true") ? QStringLiteral("1") : QStringLiteral("0");
        return true;
    }
    if (cell == QLatin1String("empty")) {
        text.clear();
        return true;
    }
    // The text ends at the second quote and what follows is dropped: "abc" (remark) gives abc. A
    // quote that is never closed is refused.
    if (cell.startsWith(QLatin1Char('"'))) {
        const qsizetype close = cell.indexOf(QLatin1Char('"'), 1);
        if (close < 0)
            return false;
        text = cell.mid(1, close - 1);
        return true;
    }
    // Only the part before the first space is tested, so a colour with a remark gives "$000000".
    // The "$" form is passed on as text and not converted here.
    const QString token = cell.section(QLatin1Char(' '), 0, 0);
    // Compiled once: the table has some 360 cells.
    thread_local TRegEx number(QStringLiteral("^(-?\\d+|\\$[0-9A-Fa-f]+)$"));
    if (number.exec(token)) {
        text = token;
        return true;
    }
    return false;
}

// "file0 … file9" stands for ten keys.
QStringList expandKeyCell(const QString &cell)
{
    thread_local TRegEx rx(QStringLiteral("^(\\D+)(\\d+) \u2026 (\\D+)(\\d+)$"));
    // Both prefixes must be equal, as in "file0 … file9", which captures "file", 0, "file" and 9.
    // A cell of another shape stays a single key, exactly as written.
    if (!rx.exec(cell) || rx.group(1) != rx.group(3))
        return {cell};
    QStringList keys;
    // Both ends are included. Numbers are written anew, so leading zeros are lost, and a range
    // that runs backwards gives no keys at all.
    for (int i = rx.group(2).toInt(); i <= rx.group(4).toInt(); ++i)
        keys.append(rx.group(1) + QString::number(i));
    return keys;
}
} // namespace

const TSettingsKeyTable &TSettingsKeyTable::Instance()
{
    // Built once, at the first call. The result of Build is not looked at here: a failed table is
    // returned too, with its message in Error().
    static const TSettingsKeyTable table = [] {
        TSettingsKeyTable t;
        t.Build(readResource(":/data/settings/keys.json"), readResource(":/data/settings/sections.json"),
                readResource(":/data/settings/rules.json"), readResource(":/data/settings/page_controls.json"));
        return t;
    }();
    return table;
}

// Returns false so that a caller can store the message and leave in one statement.
bool TSettingsKeyTable::fail(const QString &text)
{
    m_error = text;
    return false;
}

// Searches through readOrder, so a key can be found only after its index was appended there. With
// duplicates the first one wins.
int TSettingsKeyTable::Find(const QString &section, const QString &key) const
{
    for (const TSettingSectionDef &s : m_sections)
        if (s.name == section) {
            for (int i : s.readOrder)
                if (m_keys.at(i).key == key)
                    return i;
            return -1;
        }
    return -1;
}

bool TSettingsKeyTable::Build(const QByteArray &keysJson, const QByteArray &sectionsJson,
                              const QByteArray &rulesJson, const QByteArray &pageControlsJson)
{
    m_keys.clear();
    m_sections.clear();
    m_error.clear();
    ordered_json keys, sections, rules, controls;
    try {
        keys = ordered_json::parse(keysJson.toStdString());
        sections = ordered_json::parse(sectionsJson.toStdString());
        rules = ordered_json::parse(rulesJson.toStdString());
        // Without page controls this value stays null, and the later test for "rows" is then
        // simply false.
        if (!pageControlsJson.isEmpty())
            controls = ordered_json::parse(pageControlsJson.toStdString());
    } catch (const std::exception &e) {
        return fail(QStringLiteral("Settings key table: %1").arg(QString::fromUtf8(e.what())));
    }

    // Positions in m_sections by name. They stay valid because no section is added after the next
    // loop.
    QHash<QString, int> sectionIndex;
    for (const auto &row : sections["rows"]) {
        TSettingSectionDef s;
        s.name = str(row[0]);
        s.expectedKeys = str(row[1]).toInt();
        sectionIndex.insert(s.name, m_sections.size());
        m_sections.append(s);
    }

    for (const auto &row : keys["rows"]) {
        QString section = str(row[0]);
        QString keyCell = str(row[1]);
        if (section.isEmpty()) {
            // The tool table names its keys "Section.Key".
            const qsizetype dot = keyCell.indexOf(QLatin1Char('.'));
            if (dot < 0)
                return fail(QStringLiteral("Settings key without section: %1").arg(keyCell));
            // Only the first dot separates: "A.b.c" gives section "A" and key "b.c".
            section = keyCell.left(dot);
            keyCell = keyCell.mid(dot + 1);
        }
        const int si = sectionIndex.value(section, -1);
        if (si < 0)
            return fail(QStringLiteral("Settings key of an unknown section: %1.%2").arg(section, keyCell));
        // Each key of an expanded cell gets a definition of its own, with the type and default of
        // the shared row.
        for (const QString &key : expandKeyCell(keyCell)) {
            TSettingKeyDef d;
            d.section = section;
            d.key = key;
            if (!kindFromType(str(row[2]), d.kind, d.typeName))
                return fail(QStringLiteral("Settings key %1: unknown type %2").arg(d.name(), str(row[2])));
            const QString cell = str(row[3]);
            const std::string name = d.name().toStdString();
            // A rule for the full "Section.Key" name goes before the cell, whose words are then
            // not parsed. A group absent from the rules reads as null and contains nothing, so the
            // cell decides.
            if (rules["proseDefaults"].contains(name)) {
                const auto &p = rules["proseDefaults"][name];
                if (p.contains("fromKey")) {
                    d.defaultSource = TSettingKeyDef::FromKey;
                    d.defaultArg = str(p["fromKey"]);
                } else if (p.contains("componentText")) {
                    d.defaultSource = TSettingKeyDef::ComponentText;
                    d.defaultTextId = p["componentText"].get<int>();
                } else if (p.contains("dataFile")) {
                    d.defaultSource = TSettingKeyDef::DataFile;
                    d.defaultArg = str(p["dataFile"]);
                }
            } else if (!literalDefault(cell, d.kind, d.defaultText)) {
                return fail(QStringLiteral("Settings key %1: default in words: %2").arg(d.name(), cell));
            }
            // The size before the append is the index the key is about to get, so this line must
            // come before the next one.
            m_sections[si].readOrder.append(m_keys.size());
            m_keys.append(d);
        }
    }

    // Keys of our own, after the section's keys in both directions.
    for (const auto &[section, rows] : rules["extraKeys"].items()) {
        if (section == "comment")
            continue;
        const int si = sectionIndex.value(QString::fromStdString(section), -1);
        if (si < 0)
            return fail(QStringLiteral("Extra settings keys of an unknown section: %1").arg(QString::fromStdString(section)));
        for (const auto &row : rows) {
            TSettingKeyDef d;
            d.section = QString::fromStdString(section);
            d.key = str(row[0]);
            d.extra = true;
            if (!kindFromType(str(row[1]), d.kind, d.typeName) || d.kind == TSettingKind::Enum)
                return fail(QStringLiteral("Extra settings key %1: unusable type").arg(d.name()));
            // Taken as it stands: quotes, "empty" and remarks have no special meaning here, unlike
            // in the key rows.
            d.defaultText = str(row[2]);
            m_sections[si].readOrder.append(m_keys.size());
            m_keys.append(d);
        }
    }

    // Looks a rule's "Section.Key" name up and stores its index. It depends on Find, so it may run
    // only after the rows and the extra keys are in. On false the error is already set and index
    // is -1, which must not be used on m_keys.
    auto keyRef = [&](const std::string &name, int &index) {
        const QString n = QString::fromStdString(name);
        const qsizetype dot = n.indexOf(QLatin1Char('.'));
        index = Find(n.left(dot), n.mid(dot + 1));
        return index >= 0 ? true : fail(QStringLiteral("Settings rules name an unknown key: %1").arg(n));
    };
    int k = -1;
    for (const auto &[name, e] : rules["enums"].items()) {
        if (!keyRef(name, k))
            return false;
        // The names are appended in the order of the rules, which is the order they are compared
        // in later.
        for (const auto &n : e["compare"])
            m_keys[k].enumCompare.append(str(n));
        m_keys[k].enumFallback = str(e["fallback"]);
    }
    for (const auto &name : rules["read64"]) {
        if (!keyRef(name.get<std::string>(), k))
            return false;
        m_keys[k].read64 = true;
    }
    for (const auto &name : rules["readLast"]) {
        if (!keyRef(name.get<std::string>(), k))
            return false;
        m_keys[k].readLast = true;
    }
    for (const auto &[name, c] : rules["checks"].items()) {
        if (!keyRef(name, k))
            return false;
        TSettingCheck &ch = m_keys[k].check;
        // The first matching word decides, so a rule with both "clamp" and "range" becomes a
        // clamp. A rule with none of the words leaves the check at None.
        if (c.contains("clamp")) {
            ch.kind = TSettingCheck::Clamp;
            ch.min = c["clamp"][0].get<qint64>();
            ch.max = c["clamp"][1].get<qint64>();
        } else if (c.contains("range")) {
            ch.kind = TSettingCheck::Range;
            ch.min = c["range"][0].get<qint64>();
            ch.max = c["range"][1].get<qint64>();
        } else if (c.contains("allowed")) {
            ch.kind = TSettingCheck::Allowed;
            for (const auto &v : c["allowed"])
                ch.allowed.append(v.get<qint64>());
            ch.elseValue = c["else"].get<qint64>();
        } else if (c.contains("oneOf")) {
            ch.kind = TSettingCheck::OneOf;
            for (const auto &v : c["oneOf"])
                ch.oneOf.append(str(v));
        } else if (c.contains("frameRate")) {
            // The presence of the word is enough; its value is not read.
            ch.kind = TSettingCheck::FrameRate;
        } else if (c.contains("pattern")) {
            ch.kind = TSettingCheck::Pattern;
            ch.pattern = str(c["pattern"]);
        } else if (c.contains("emptyGives")) {
            ch.kind = TSettingCheck::EmptyGives;
            ch.emptyText = str(c["emptyGives"]);
        }
    }
    for (const auto &[name, r] : rules["readOnlyWhen"].items()) {
        if (!keyRef(name, k))
            return false;
        m_keys[k].readOnlyWhenKey = str(r["key"]);
        m_keys[k].readOnlyOtherwise = str(r["otherwise"]);
    }
    for (const auto &g : rules["geometryKeys"]) {
        // These rules give bare key names, which are looked up in the section "Morvane" alone.
        const int i = Find(QStringLiteral("Morvane"), str(g));
        if (i < 0)
            return fail(QStringLiteral("Settings rules name an unknown geometry key: %1").arg(str(g)));
        m_keys[i].geometry = true;
    }
    if (controls.contains("rows"))
        for (const auto &row : controls["rows"]) {
            const QString name = str(row[1]);
            const int i = Find(name.section(QLatin1Char('.'), 0, 0), name.section(QLatin1Char('.'), 1));
            // The first control listed for a key keeps it; later rows for the same key change
            // nothing.
            if (i >= 0 && m_keys.at(i).component.isEmpty())
                m_keys[i].component = str(row[0]);
        }
    // Has to wait until the enum rules were applied: a fallback that is still empty means that no
    // usable rule named this key.
    for (int i = 0; i < m_keys.size(); ++i)
        if (m_keys.at(i).kind == TSettingKind::Enum && m_keys.at(i).enumFallback.isEmpty())
            return fail(QStringLiteral("Settings key %1 has no enumeration names").arg(m_keys.at(i).name()));

    // The saver's order: the reading order unless the rules give the whole order or moves.
    for (TSettingSectionDef &s : m_sections) {
        // The order is worked out on names, because the rules speak in names, and is turned back
        // into indices at the end.
        QStringList order;
        for (int i : s.readOrder)
            order.append(m_keys.at(i).key);
        const std::string name = s.name.toStdString();
        if (rules["saverOrder"].contains(name)) {
            QStringList whole;
            for (const auto &n : rules["saverOrder"][name])
                whole.append(str(n));
            // Sorted copies are compared, so only the sequence may differ: a missing, surplus or
            // doubled key is refused. The unsorted list then becomes the order.
            QStringList a = whole, b = order;
            a.sort();
            b.sort();
            if (a != b)
                return fail(QStringLiteral("Saver order of %1 does not hold its keys").arg(s.name));
            order = whole;
        }
        // Moves start from the order reached so far, a whole order included, and are applied in
        // turn, each on the result of the one before.
        if (rules["saverMoves"].contains(name)) {
            for (const auto &m : rules["saverMoves"][name]) {
                const QString key = str(m[0]), where = str(m[1]), anchor = str(m[2]);
                if (!order.contains(key) || !order.contains(anchor) || key == anchor)
                    return fail(QStringLiteral("Saver move of %1 names an unknown key").arg(s.name));
                order.removeOne(key);
                // The anchor is looked up after the removal, since that may shift it. With A, B, C
                // and "A after C", the removal leaves B, C; C is at 1, so A goes in at 2, giving
                // B, C, A. The index from before the removal would give 3, past the end. Words
                // other than "after" mean before the anchor.
                const qsizetype at = order.indexOf(anchor) + (where == QLatin1String("after") ? 1 : 0);
                order.insert(at, key);
            }
        }
        // Every name here came from readOrder or was matched against it, so Find cannot answer -1.
        for (const QString &key : order)
            s.saveOrder.append(Find(s.name, key));
    }
    return true;
}
