#pragma once
// A small INI document that changes a file only where asked: a value set for an existing key
// replaces that line's value in place, a new key goes to the end of its section, a new section
// to the end of the file; every other line (unknown keys and sections, comments, blank lines,
// lines it does not understand) is kept byte for byte. QSettings would reorder keys, split
// comma values and escape text, which the settings file must not see.
//
// Section and key names match exactly (case counts); the first of duplicate keys or sections
// wins. A value is the text after the first "=", without surrounding blanks.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include "base/TextFiles.h"

#include <optional>

class TIniDocument
{
public:
    TIniDocument() = default;

    // Replaces the document by the text (UTF-8, an optional byte-order mark, LF, CR LF or CR).
    // A text with the byte-order mark of UTF-16 is read as UTF-16 when it decodes as such and
    // holds a section line (else its bytes are 8-bit text that happens to start so), and it
    // comes out in UTF-16 again.
    void SetText(const QByteArray &bytes);
    // The document as file bytes; unchanged lines come out exactly as they were read.
    QByteArray ToBytes() const;

    // UTF-16 text (its byte-order mark and a section line) with a stray byte at its end or a
    // broken character: neither UTF-16 nor 8-bit text, so it is neither read nor written.
    static bool IsBrokenUtf16(const QByteArray &bytes);
    static QString BrokenUtf16Text(const QString &path);

    // Reads a file (ReadStoreFileBytes): a missing file (or a link to a missing one) gives an
    // empty document and true; one that cannot be read (also IsBrokenUtf16) false with the
    // reason in errorText.
    // identity receives the file that was read (none when missing).
    bool LoadFromFile(const QString &path, QString *errorText = nullptr,
                      std::optional<TFileIdentity> *identity = nullptr);
    // UTF-16 text (see SetText).
    bool IsUtf16() const { return m_utf16 != 0; }

    bool HasSection(const QString &section) const;
    bool HasKey(const QString &section, const QString &key) const;
    // The value, or nothing when the key is missing.
    std::optional<QString> Value(const QString &section, const QString &key) const;
    QString Value(const QString &section, const QString &key, const QString &fallback) const;
    // Sets a value (see the class comment). A value holding a line break is refused (false):
    // it would end the line and could add keys of its own.
    bool SetValue(const QString &section, const QString &key, const QString &value);
    // Empties every value of the key in every section of that name, also the copies that
    // reading passes over (a password must not stay behind in one); adds no key. True when a
    // line changed.
    bool ClearEveryValue(const QString &section, const QString &key);

    // Section names in file order (duplicates once), and the keys of a section in file order.
    QStringList Sections() const;
    QStringList Keys(const QString &section) const;

private:
    // Lines keep their bytes and their own line end: text in another encoding than UTF-8 and
    // mixed line ends come out as they went in.
    struct Line
    {
        QByteArray raw;    // the line as read or last written, without its line end
        QByteArray eol;    // "\n", "\r\n", "\r", or empty for a last line without one
        QString key;       // trimmed key of a key line, empty for every other line
        qsizetype eq = -1; // position of "=" in raw for key lines
    };
    struct Section
    {
        QString name;
        Line header;       // the "[name]" line; empty for the lines before the first section
        QVector<Line> lines;
        QHash<QString, int> keyIndex; // first line of each key
    };

    static Line parseLine(const QByteArray &raw);
    // A key line's new value; false when it already held it.
    static bool setLineValue(Line &l, const QString &value);
    void reindex();
    int sectionIndex(const QString &section) const;
    // A new line with the file's line end.
    Line makeLine(const QByteArray &raw) const;
    // The same for a line that becomes the last one: the line before it gets its end first.
    Line newLastLine(const QByteArray &raw);
    Line *lastLine();

    QVector<Section> m_sections; // m_sections[0] holds the lines before the first header
    QHash<QString, int> m_sectionIndex;
    bool m_bom = false;
    int m_utf16 = 0; // 0: bytes; 1: UTF-16 little endian, 2: big endian (the lines held as UTF-8)
    QByteArray m_eol = "\n"; // the line end of new lines: the file's first
};
