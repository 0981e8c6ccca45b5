#pragma once
// The one place where the encoding of a text file is decided. Everything inside the program is
// Unicode (QString); files are written as UTF-8 without a byte-order mark.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <QStringEncoder>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

class QFile;
class TLangText;

// Files above this size are refused as text (chapter and settings files are tiny); the readers
// that load a whole file at once use the same limit.
inline constexpr qint64 MaxTextFileBytes = 64LL * 1024 * 1024;

// Opens fileName read-only when it is a regular file (or a link to one). A FIFO would block
// in open and a device may never end, so both are refused without waiting. false with a
// message naming the file in errorText.
bool OpenRegularFile(QFile &file, const QString &fileName, QString &errorText,
                     QIODevice::OpenMode mode = QIODevice::ReadOnly);
// The same with the reason as a text made again in the language of each moment (for a file read
// before the language is known).
bool OpenRegularFile(QFile &file, const QString &fileName, TLangText &error,
                     QIODevice::OpenMode mode = QIODevice::ReadOnly);

// Why an existing path is read as no file: a folder, or a device, pipe or socket (a FIFO would
// block in open and a device may never end), or a loop of links. Empty for a regular file (or a
// link to one) and for a path that does not exist.
QString SpecialFileReason(const QString &fileName);
// Why a name given from outside (the command line) opens nothing when bytes of it that are no
// UTF-8 were lost on the way in (each became U+FFFD, so no file has this name); empty for a name
// without such a loss and for a name of an existing path.
QString LostNameBytesReason(const QString &fileName);

// Reads a whole regular file of at most maxBytes. Too large, unreadable or no memory: false
// with a message naming the file in errorText.
bool ReadFileBytes(const QString &fileName, QByteArray &bytes, QString &errorText,
                   qint64 maxBytes = MaxTextFileBytes);

// Reads a file (or the bytes offset..length of it; length 0 = to the end) through an encoding
// guess. A missing file gives an empty text and an empty error text. Any other failure gives an
// empty text and a message in errorText. Returns errorText.isEmpty().
bool LoadTextFile(QString &text, const QString &fileName, QString &errorText, qint32 offset = 0,
                  qint32 length = 0);

// What tells a file from another, and from itself once written to: its device and inode, its size,
// the time of its last change and that of the last change of its status (which no one can set
// back, so a change hidden by a time set back still shows).
struct TFileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 statusChangedNs = 0;
    bool operator==(const TFileIdentity &) const = default;
};
// The identity of the file a path names (links followed) or a descriptor holds; none when missing.
std::optional<TFileIdentity> FileIdentityOf(const QString &path);
std::optional<TFileIdentity> FileIdentityOf(int fd);

// What a save may put its file over. By default the file as the writer found it when it began
// (a file made or saved by another program meanwhile stays and the save fails); Over(read) only
// the file that was read, where read is none: only a new file.
struct TSaveOver
{
    bool Given = false;
    std::optional<TFileIdentity> Read;
    static TSaveOver Over(const std::optional<TFileIdentity> &read) { return {true, read}; }
    // The file as it is now (none where it is missing): taken before a question about it, so
    // that what was asked about is what is replaced.
    static TSaveOver AsNow(const QString &fileName) { return {true, FileIdentityOf(fileName)}; }
};

// The one way to ask, then write over what was asked about: each file is taken as it is (AsNow)
// before the question shows, and each write that follows gets its Over, so that a file another
// program saved, made or removed while the question showed is not replaced.
class TAskedFiles
{
public:
    // Takes each of files as it is now; answers those that exist, for the question to name.
    QStringList Take(const QStringList &files);
    // The file as it was taken; one not taken is written as the writer finds it.
    TSaveOver Over(const QString &file) const;
    bool Taken(const QString &file) const;
    void Clear();

private:
    QList<QPair<QString, TSaveOver>> m_seen; // by absolute path
};

// Writes text as UTF-8 without byte-order mark, replacing the file atomically: when writing
// fails the previous file stays as it was. false with a message in errorText on failure.
bool SaveTextFile(const QString &fileName, const QString &text, QString &errorText, const TSaveOver &over = {});
// The same for bytes that are written unchanged.
bool SaveTextFileBytes(const QString &fileName, const QByteArray &bytes, QString &errorText,
                       const TSaveOver &over = {});

// The same save for a file made in pieces, so a large file needs no copy of itself in memory:
// Open, Write or WriteText as often as needed, then Commit. The file's name only changes in
// Commit; a writer ended without Commit, or after a failed write, leaves the old file as it was.
// Every call after a failure answers false; the message stays in ErrorText.
// The new text goes into a file without a name in the target's folder where the file system
// has them, else into one named SaveTempPrefix(target) plus six letters or digits; the commit
// gives it that name for a moment and puts it in the target's place by CommitFileName (a link is
// followed to its target, whose permissions the new file takes): only over the file Open found
// there, or over none when it found none, unless CommitOnlyOver says otherwise. A successful
// commit removes the leftovers of earlier saves of the same file (RemoveStaleSaveFiles).
class TTextFileWriter
{
public:
    explicit TTextFileWriter(const QString &fileName);
    ~TTextFileWriter();
    TTextFileWriter(const TTextFileWriter &) = delete;
    TTextFileWriter &operator=(const TTextFileWriter &) = delete;

    bool Open();
    bool Write(const char *data, qint64 size);
    // As UTF-8 without byte-order mark; a surrogate pair may be split between two calls.
    bool WriteText(QStringView text);
    bool Commit();
    // Commit renames only over this file, or where read is none only to a new file: when the
    // target is no longer the file that was read (another program saved or made it meanwhile)
    // the new text goes and Commit fails with Changed().
    void CommitOnlyOver(const std::optional<TFileIdentity> &read) { m_over = TSaveOver::Over(read); }
    void CommitOnlyOver(const TSaveOver &over)
    {
        if (over.Given)
            m_over = over;
    }
    bool Changed() const { return m_changed; }
    bool Failed() const { return !m_error.isEmpty(); }
    const QString &ErrorText() const { return m_error; }

private:
    void discard();
    bool fail(const QString &what, int error);

    QString m_fileName;
    QString m_target;   // m_fileName with its links followed
    QString m_tempName; // the temporary file's name; empty while it has none
    int m_fd = -1;
    QStringEncoder m_encoder{QStringEncoder::Utf8};
    QByteArray m_encoded;
    QString m_error;
    TSaveOver m_over;                     // as given; else the target as Open found it
    std::optional<TFileIdentity> m_found; // the target when Open looked
    bool m_changed = false;
};

// The start of the name of a save's temporary file: fileName plus ".morvane-save-" (the name
// part cut at a character so that six more letters or digits still fit into a name).
QString SaveTempPrefix(const QString &fileName);

// For a program that writes a file aside, to be renamed over fileName when whole: makes an empty
// file named SaveTempPrefix(fileName) plus six letters or digits beside it, with the permissions
// of fileName when it exists, else those a new file gets. Its name; empty with a message naming
// fileName in errorText when none could be made.
QString MakeSaveTempFile(const QString &fileName, QString &errorText);

// A save killed before its end can leave its temporary file beside fileName (the process killed
// between naming and renaming it, or while writing where the file system has no files without a
// name). Removes those: regular files of this user with one link, named SaveTempPrefix(fileName)
// plus six letters or digits and older than a minute (a save running elsewhere at this moment
// keeps its own); answers how many went. Nothing else goes: a name that only looks like a
// temporary file (a user's "Morvane.ini.backup", or what older versions named theirs,
// indistinguishable from such copies) stays.
// The folder is looked through once a run, at the first call for it: what a killed process left
// is there by then, and a walk at every save made a run that writes thousands of files into one
// folder (a split into parts) cost the square of their number. A leftover made after that look
// (another process killed while this one runs) waits for a later run. Safe from any thread.
int RemoveStaleSaveFiles(const QString &fileName);

// The leftovers RemoveStaleSaveFiles would remove beside fileName (regular files of this user
// with one link, named SaveTempPrefix(fileName) plus six letters or digits), whatever their age:
// for a caller that must not leave what a killed save of its file held (the passwords of the
// settings file). The folder is looked through at each call.
QStringList SaveLeftoversOf(const QString &fileName);

// Tests only: runs between the last write of a save and its commit (the rename over the old
// file), with the file's name; an empty function ends it.
void SetBeforeCommitHook(std::function<void(const QString &fileName)> hook);
// Tests only: runs when a folder is looked through for leftovers (RemoveStaleSaveFiles), with its
// name; an empty function ends it.
void SetFolderSweepHook(std::function<void(const QString &folder)> hook);
// Tests only: false makes the writer name its temporary file from the start, as it does on a
// file system without files without a name.
void SetUnnamedSaveFiles(bool on);

// Makes the pages of a large buffer present in one step. A fresh page otherwise costs a fault
// of its own when first written, and on a virtual machine the faults of a file of a few
// megabytes cost more than reading it.
void PrefaultMemory(void *data, qint64 size);

// QString::fromUtf8 (a byte-order mark kept as U+FEFF) for large texts: the text's memory is
// made present in one step.
QString Utf8ToText(QByteArrayView bytes);

// The decoding step of LoadTextFile for bytes from elsewhere: UTF-8 (with or without BOM),
// UTF-16 with BOM, a leading "{%encoding NAME}" directive, UTF-16 without BOM recognised by its
// zero bytes, else Windows-1252 (what passes for Latin-1 in chapter files). encodingName
// receives the name that was used.
QString DecodeTextBytes(const QByteArray &bytes, QString *encodingName = nullptr);
