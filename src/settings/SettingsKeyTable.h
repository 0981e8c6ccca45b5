#pragma once
// The table of every settings key: sections in file order, keys in reading order with their
// encoding and default (data/settings/keys.json and sections.json, made from the settings
// tables), and what the table cells cannot carry (data/settings/rules.json): the saver's key
// order where it differs, enumeration names with their comparison order and fallback, clamps
// and checks, the keys read only under a condition and the defaults given in words; and the
// settings-page control of each key (data/settings/page_controls.json, from the page tables).
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

enum class TSettingKind {
    Bool,
    Int,       // 32-bit
    Int64,
    IntRead64, // read as 64-bit, kept in 32 bits (the low ones)
    Byte,      // read as 32-bit (or 64-bit when marked), kept in 8 bits
    Word,      // 16 bits
    String,
    List,      // comma-separated items
    Enum,      // value name
    Colour
};

// A check applied to a read value before it reaches its owner.
struct TSettingCheck
{
    enum Kind { None, Clamp, Range, Allowed, OneOf, FrameRate, Pattern, EmptyGives };
    Kind kind = None;
    qint64 min = 0;    // Clamp, Range
    qint64 max = 0;
    QList<qint64> allowed; // Allowed: other numbers give elseValue
    qint64 elseValue = 0;
    QStringList oneOf;  // OneOf: other texts give the default
    QString pattern;    // Pattern: texts that do not match give the default
    QString emptyText;  // EmptyGives
};

struct TSettingKeyDef
{
    enum DefaultSource { Literal, FromKey, ComponentText, DataFile };

    QString section;
    QString key;
    TSettingKind kind = TSettingKind::String;
    QString typeName;      // the enumeration type of Enum keys ("TInsertType")
    QString defaultText;   // Literal: the text the loader passes as default
    DefaultSource defaultSource = Literal;
    QString defaultArg;    // FromKey: key of the same section; DataFile: path below the data folder
    int defaultTextId = 0; // ComponentText
    bool read64 = false;   // the 64-bit reader even where the kind is narrower
    QStringList enumCompare; // names in the order they are compared
    QString enumFallback;    // name for any other text
    TSettingCheck check;
    QString readOnlyWhenKey;   // read only when this Boolean key of the section is true ...
    QString readOnlyOtherwise; // ... else take this text without reading
    bool readLast = false;     // read after every section (Language, LastEditor)
    bool geometry = false;     // one of the four window geometry keys
    QString component;         // objectName of the settings-page control that edits it
    bool extra = false;        // a key of our own beyond the key tables (rules.json)

    QString name() const { return section + QLatin1Char('.') + key; }
};

struct TSettingSectionDef
{
    QString name;
    int expectedKeys = 0;  // from the sections table (the extra keys not counted)
    QVector<int> readOrder; // indices into Keys()
    QVector<int> saveOrder;
};

class TSettingsKeyTable
{
public:
    // The compiled-in table; Error() is empty when it loaded whole.
    static const TSettingsKeyTable &Instance();

    // Builds the table from the JSON texts; false with Error() set on a fault. The page
    // controls (rows of control and "Section.Key") are optional; names of no key are skipped.
    bool Build(const QByteArray &keysJson, const QByteArray &sectionsJson, const QByteArray &rulesJson,
               const QByteArray &pageControlsJson = QByteArray());

    const QVector<TSettingKeyDef> &Keys() const { return m_keys; }
    const QVector<TSettingSectionDef> &Sections() const { return m_sections; }
    // Index into Keys(), -1 when unknown.
    int Find(const QString &section, const QString &key) const;
    QString Error() const { return m_error; }

private:
    bool fail(const QString &text);

    QVector<TSettingKeyDef> m_keys;
    QVector<TSettingSectionDef> m_sections;
    QString m_error;
};
