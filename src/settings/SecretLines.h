#pragma once
// The password lines of the settings file, found and emptied on the file's bytes before anything
// else reads it: at any size (read in pieces, never whole), with any line ends (LF, CR LF, a lone
// CR) and in any encoding that spells the names in ASCII (UTF-8 with or without a byte-order mark,
// an 8-bit code page), or in UTF-16 with a byte-order mark. A line is a key line of a section as
// the settings reader (TIniDocument) sees it; every line of the key in every section of the name
// loses its value (the blanks after "=" stay, as when the reader empties it), and every other byte
// stays as it was. The value taken is the one the reader reads: the key's first line in the
// first section of its name.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>

struct TSecretKey
{
    QString section;
    QString key;
    bool keep = false; // only its value is wanted: the line stays as it is
};

// One pass over a file's bytes, fed in pieces in file order.
class TSecretLineScan
{
public:
    explicit TSecretLineScan(QList<TSecretKey> keys);
    void Feed(QByteArrayView bytes);
    void Finish();

    // The byte ranges [from, to) that hold values to drop, in file order.
    const QVector<QPair<qint64, qint64>> &Cuts() const { return m_cuts; }
    // The value of each key (its index in the keys) the reader would read, where one is not empty.
    const QHash<int, QString> &Values() const { return m_values; }

private:
    enum class TMode { Lead, Section, Key, Value, Skip };

    void decide();
    void feedUnits(const char *data, qsizetype size);
    void unit(char32_t u, qint64 at, qint64 size);
    void endLine(qint64 at);
    void sectionNamed(const QString &name);
    void keep(QByteArray &into, bool &tooLong, char32_t u) const;
    static void keepRun(QByteArray &into, bool &tooLong, const char *data, qsizetype size);
    QString decode(const QByteArray &raw) const;

    QList<TSecretKey> m_keys;
    QVector<QPair<qint64, qint64>> m_cuts;
    QHash<int, QString> m_values;
    QVector<bool> m_seen;      // the reader's line of the key has passed
    QSet<QString> m_sections;  // names met so far

    // The encoding, decided on the first bytes: 1 (bytes) or 2 (UTF-16, bigEndian or not).
    QByteArray m_start; // the first bytes until it is decided
    bool m_decided = false;
    int m_width = 1;
    bool m_bigEndian = false;
    int m_carry = -1; // the first byte of a UTF-16 unit split between two pieces

    qint64 m_offset = 0; // file offset of the next byte fed
    bool m_afterCR = false;
    TMode m_mode = TMode::Lead;
    QByteArray m_head;        // a section's name or a line's key so far, as raw bytes
    bool m_headTooLong = false;
    bool m_keysSection = false; // the current section is one of the keys'
    bool m_firstOfName = false; // the current section is the first of its name
    int m_valueKey = -1;        // key of the value being read
    bool m_valueRead = false;   // the reader reads this line's value
    qint64 m_cutFrom = -1;      // first byte of the value after the blanks behind "="
    QByteArray m_value;
    bool m_valueTooLong = false;
    QString m_section;
};

// Empties the values of the keys (but those to keep) in the file at path and writes it anew in one step through the
// checked writer (only when a value was there; rewritten says so). values gets the values taken
// (by key index). A missing file holds none. False when a value may still be in the file (with
// errorText when it could not be read or written); the values found are handed out all the same.
bool TakeSecretLines(const QString &path, const QList<TSecretKey> &keys, QHash<int, QString> &values,
                     QString &errorText, bool *rewritten = nullptr);

// The same on bytes in memory.
QByteArray WithoutSecretLines(const QByteArray &bytes, const QList<TSecretKey> &keys, QHash<int, QString> &values);
