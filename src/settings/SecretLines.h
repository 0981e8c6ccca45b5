#pragma once
// The password lines of the settings file, found on the file's bytes: at any size (read in pieces,
// never whole), with any line ends (LF, CR LF, a lone CR) and in any encoding that spells the names
// in ASCII (UTF-8 with or without a byte-order mark, an 8-bit code page), or in UTF-16 with a
// byte-order mark (taken as such only when its text holds a section line: a file whose first bytes
// merely look like one is read as bytes). A line is a key line of a section as the settings reader
// (TIniDocument) sees it. A value leaves the file only after its holder took it: the lines that
// hold that very value lose it (the blanks after "=" stay, as when the reader empties it), and
// every other byte stays as it was.
#include "base/TextFiles.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>

#include <memory>

struct TSecretKey
{
    QString section;
    QString key;
};

// A line of one of the keys that holds a value.
struct TSecretCopy
{
    int key = -1;            // index in the keys
    qint64 from = 0, to = 0; // the value's bytes, from behind the blanks after "=" to the line's end
    QString value;           // trimmed; null when longer than any value the reader reads
    bool operator==(const TSecretCopy &) const = default;
};

// One pass over a file's bytes, fed in pieces in file order.
class TSecretLineScan
{
public:
    explicit TSecretLineScan(QList<TSecretKey> keys);
    ~TSecretLineScan();
    TSecretLineScan(TSecretLineScan &&) noexcept;
    TSecretLineScan &operator=(TSecretLineScan &&) noexcept;
    void Feed(QByteArrayView bytes);
    void Finish();

    // Every line of the keys, in every section of the name, that holds a value; in file order.
    const QVector<TSecretCopy> &Copies() const { return m_copies; }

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
    QVector<TSecretCopy> m_copies;

    // The encoding, decided on the first bytes: 1 (bytes) or 2 (UTF-16, bigEndian or not).
    QByteArray m_start; // the first bytes until it is decided
    bool m_decided = false;
    bool m_bytesOnly = false; // the reading as bytes beside a UTF-16 guess
    int m_width = 1;
    bool m_bigEndian = false;
    int m_carry = -1; // the first byte of a UTF-16 unit split between two pieces
    bool m_metSection = false;
    // Beside a UTF-16 guess, the same bytes read as bytes: taken when the guess met no section.
    std::unique_ptr<TSecretLineScan> m_asBytes;

    qint64 m_offset = 0; // file offset of the next byte fed
    bool m_afterCR = false;
    TMode m_mode = TMode::Lead;
    QByteArray m_head;        // a section's name or a line's key so far, as raw bytes
    bool m_headTooLong = false;
    bool m_keysSection = false; // the current section is one of the keys'
    int m_valueKey = -1;        // key of the value being read
    qint64 m_cutFrom = -1;      // first byte of the value after the blanks behind "="
    QByteArray m_value;
    bool m_valueTooLong = false;
    QString m_section;
};

// The value of each key (by index) the copies give: its first copy that can be read. Copies of
// the key further down that hold another value are the key's others.
QHash<int, QString> SecretValues(const QVector<TSecretCopy> &copies);
// The keys (by index) with a copy that holds another value than the one given for it.
QList<int> SecretKeysWithOtherValues(const QVector<TSecretCopy> &copies, const QHash<int, QString> &values);
// The byte ranges of the copies that hold the value given for their key, in file order.
QVector<QPair<qint64, qint64>> SecretCuts(const QVector<TSecretCopy> &copies, const QHash<int, QString> &values);

// The keys' lines of a file, and which file it was.
struct TSecretFile
{
    bool exists = false;
    TFileIdentity identity;
    QVector<TSecretCopy> copies;
};

// Reads the keys' lines of the file at path (a missing file holds none). False with errorText
// when it could not be read.
bool ReadSecretLines(const QString &path, const QList<TSecretKey> &keys, TSecretFile &file, QString &errorText);

enum class TSecretCut { Nothing, Cut, Failed };
// Empties the lines of the file (as ReadSecretLines read it into `file`) that hold the values
// given by key index, in one step: the new text is written aside and renamed over the file only
// while it is still the file read, and only when the bytes copied hold the same lines as the first
// pass found. A file changed meanwhile is read again and the lines of those values emptied in it,
// a few times at most; `file` follows. Failed with errorText when the file keeps them.
TSecretCut CutSecretLines(const QString &path, const QList<TSecretKey> &keys, const QHash<int, QString> &values,
                          TSecretFile &file, QString &errorText);

// The same cut on bytes in memory.
QByteArray WithoutSecretLines(const QByteArray &bytes, const QVector<TSecretCopy> &copies,
                              const QHash<int, QString> &values);
