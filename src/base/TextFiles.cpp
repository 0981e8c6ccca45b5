#include "TextFiles.h"

#include "base/CodePages.h"
#include "base/FileCommit.h"
#include "base/Texts.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <compare>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

void PrefaultMemory(void *data, qint64 size)
{
    // Only worth a call for buffers of many pages; the pages wholly inside the buffer.
    constexpr quintptr page = 4096;
    if (size < qint64(64 * page))
        return;
    const quintptr from = (quintptr(data) + page - 1) & ~(page - 1);
    const quintptr to = (quintptr(data) + quintptr(size)) & ~(page - 1);
    // Huge pages where whole ones fit: a fault costs tens of microseconds on a virtual machine,
    // and a buffer of megabytes takes hundreds of small ones.
    constexpr quintptr huge = 2 * 1024 * 1024;
    const quintptr hugeFrom = (from + huge - 1) & ~(huge - 1);
    const quintptr hugeTo = to & ~(huge - 1);
    if (hugeTo > hugeFrom)
        ::madvise(reinterpret_cast<void *>(hugeFrom), hugeTo - hugeFrom, MADV_HUGEPAGE); // a hint as well
#ifdef MADV_POPULATE_WRITE
    if (to > from)
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE); // a hint: failure costs nothing
#endif
}

QString Utf8ToText(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text(decoder.requiredSpace(bytes.size()), Qt::Uninitialized);
    PrefaultMemory(text.data(), text.size() * qint64(sizeof(QChar)));
    const QChar *end = decoder.appendToBuffer(text.data(), bytes);
    text.truncate(end - text.constData());
    return text;
}

namespace {

std::mutex g_commitHookMutex;
std::function<void(const QString &)> g_beforeCommit;
std::atomic<bool> g_unnamedSaveFiles{true};

void RunBeforeCommitHook(const QString &fileName)
{
    std::function<void(const QString &)> hook;
    {
        std::lock_guard<std::mutex> lock(g_commitHookMutex);
        hook = g_beforeCommit;
    }
    if (hook)
        hook(fileName);
}

bool IsValidUtf8(const QByteArray &bytes)
{
    QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = dec.decode(bytes); // decode() is lazy: only the conversion runs it
    return !dec.hasError();
}

// Decodes with Qt's converters; false when the name is unknown or the bytes do not fit.
bool DecodeNamed(const QByteArray &bytes, const QString &name, QString &out)
{
    TCodePage cp;
    const QString lower = name.trimmed().toLower();
    if (lower == QLatin1String("iso-8859-1") || lower == QLatin1String("iso8859-1") ||
        lower == QLatin1String("latin1")) {
        // What passes for Latin-1 in chapter files is Windows-1252 (the euro sign at 0x80 ...).
        out = DecodeCodePage(bytes, TCodePage::Cp1252);
        return true;
    }
    if (CodePageFromName(name, cp)) {
        out = DecodeCodePage(bytes, cp);
        return true;
    }
    QStringDecoder dec(name.toLatin1().constData(), QStringConverter::Flag::Stateless);
    if (!dec.isValid())
        return false;
    QString s = dec.decode(bytes);
    if (dec.hasError())
        return false;
    out = s;
    return true;
}

QString TooLargeText(const QString &fileName)
{
    return OwnText(QStringLiteral("The file \"%1\" is larger than 64 MiB and is not read as a text file."))
        .arg(fileName);
}

TLangText SpecialFileLangText(const QString &fileName, mode_t mode)
{
    return S_ISDIR(mode) ? TLangText::Own(QStringLiteral("\"%1\" is a folder, not a file.")).Arg(fileName)
                         : TLangText::Own(QStringLiteral("\"%1\" is no regular file (a device, pipe or socket) and is "
                                                         "not read."))
                               .Arg(fileName);
}

QString SpecialFileText(const QString &fileName, mode_t mode) { return SpecialFileLangText(fileName, mode).Text(); }

QString SystemMessage(int error)
{
    return SystemErrorText(error);
}

// Reads count bytes from the file's position. A read error gives the system's message; a file
// that ends early was cut or rewritten while it was read, which is said as such (the device
// itself reports no error for it).
bool ReadExactly(QFile &file, const QString &fileName, qint64 count, QByteArray &bytes, QString &errorText)
{
    bytes.resize(count);
    PrefaultMemory(bytes.data(), count);
    qint64 done = 0;
    while (done < count) {
        const qint64 n = file.read(bytes.data() + done, count - done);
        if (n < 0) {
            errorText = OwnText(QStringLiteral("Cannot read \"%1\": %2")).arg(fileName, SystemErrorText(file.errorString()));
            bytes.clear();
            return false;
        }
        if (n == 0) {
            errorText = OwnText(QStringLiteral("Cannot read \"%1\": the file ended after %2 of its %3 bytes; it was "
                                       "changed while it was read."))
                            .arg(fileName)
                            .arg(done)
                            .arg(count);
            bytes.clear();
            return false;
        }
        done += n;
    }
    return true;
}

// UTF-16 without byte-order mark: text files never hold zero bytes, but UTF-16 holds one in
// every character of the Latin range, and chapter lists are mostly digits and Latin names. At
// least half the characters with the zero on one side and hardly any on the other name the
// byte order; the characters must then also pair their surrogates.
bool DecodeBomlessUtf16(const QByteArray &bytes, QString &out, QString *encodingName)
{
    const qsizetype n = bytes.size();
    if (n < 2 || n % 2 != 0 || !bytes.contains('\0'))
        return false;
    qsizetype evenZeros = 0, oddZeros = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        evenZeros += bytes.at(i) == 0;
        oddZeros += bytes.at(i + 1) == 0;
    }
    const qsizetype units = n / 2;
    const bool little = oddZeros * 2 >= units && evenZeros * 8 <= oddZeros;
    const bool big = evenZeros * 2 >= units && oddZeros * 8 <= evenZeros;
    if (!little && !big)
        return false;
    QString text(units, Qt::Uninitialized);
    const uchar *d = reinterpret_cast<const uchar *>(bytes.constData());
    for (qsizetype i = 0; i < units; ++i) {
        const uchar first = d[2 * i], second = d[2 * i + 1];
        text[i] = QChar(little ? char16_t(first | second << 8) : char16_t(second | first << 8));
    }
    for (qsizetype i = 0; i < units; ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < units && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            return false;
    }
    out = text;
    if (encodingName)
        *encodingName = little ? QStringLiteral("utf16le") : QStringLiteral("utf16be");
    return true;
}

} // namespace

QString DecodeTextBytes(const QByteArray &bytes, QString *encodingName)
{
    auto named = [&](const char *n) {
        if (encodingName)
            *encodingName = QString::fromLatin1(n);
    };
    if (bytes.isEmpty()) {
        named("");
        return QString();
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        named("utf8bom");
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    }
    QString out;
    if (bytes.startsWith("\xFF\xFE") && DecodeNamed(bytes.mid(2), QStringLiteral("UTF-16LE"), out)) {
        named("ucs2le");
        return out;
    }
    if (bytes.startsWith("\xFE\xFF") && DecodeNamed(bytes.mid(2), QStringLiteral("UTF-16BE"), out)) {
        named("ucs2be");
        return out;
    }
    if (bytes.startsWith("{%encoding ")) {
        const qsizetype close = bytes.indexOf('}');
        const qsizetype eol = bytes.indexOf('\n');
        if (close > 11 && (eol < 0 || close < eol)) {
            const QString name = QString::fromLatin1(bytes.mid(11, close - 11)).trimmed();
            if (DecodeNamed(bytes, name, out)) {
                if (encodingName)
                    *encodingName = name;
                return out;
            }
        }
    }
    if (DecodeBomlessUtf16(bytes, out, encodingName))
        return out;
    if (IsValidUtf8(bytes)) {
        named("utf8");
        return QString::fromUtf8(bytes);
    }
    named("cp1252");
    return DecodeCodePage(bytes, TCodePage::Cp1252);
}

bool LoadTextFile(QString &text, const QString &fileName, QString &errorText, qint32 offset, qint32 length)
{
    text.clear();
    errorText.clear();
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.exists())
        return true;
    if (info.isDir()) {
        errorText = OwnText(QStringLiteral("\"%1\" is a folder, not a file.")).arg(fileName);
        return false;
    }
    QFile file;
    if (!OpenRegularFile(file, fileName, errorText))
        return false;
    const qint64 size = file.size();
    if (offset < 0)
        offset = 0;
    qint64 end = length;
    if (length <= 0 || length > size)
        end = size;
    if (offset >= end)
        return true;
    const qint64 count = end - offset;
    if (count > MaxTextFileBytes) {
        errorText = TooLargeText(fileName);
        return false;
    }
    try {
        QByteArray bytes;
        if (!file.seek(offset)) {
            errorText = OwnText(QStringLiteral("Cannot read \"%1\": %2")).arg(fileName, SystemErrorText(file.errorString()));
            return false;
        }
        if (!ReadExactly(file, fileName, count, bytes, errorText))
            return false;
        text = DecodeTextBytes(bytes);
    } catch (const std::bad_alloc &) {
        text.clear();
        errorText = OwnText(QStringLiteral("Not enough memory to read \"%1\".")).arg(fileName);
        return false;
    }
    return true;
}

bool OpenRegularFile(QFile &file, const QString &fileName, TLangText &error, QIODevice::OpenMode mode)
{
    error = TLangText();
    if (file.isOpen())
        file.close();
    const TLangText cannot = TLangText::Own(QStringLiteral("Cannot open \"%1\": %2"));
    // Non-blocking, so that opening a FIFO returns at once; the type is then checked on the
    // open handle, which no later rename can swap.
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = TLangText(cannot).Arg(fileName).Arg(SystemErrorLangText(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = TLangText(cannot).Arg(fileName).Arg(SystemErrorLangText(errno));
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = SpecialFileLangText(fileName, st.st_mode);
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        error = TLangText(cannot).Arg(fileName).Arg(SystemErrorText(file.errorString()));
        ::close(fd);
        return false;
    }
    return true;
}

bool OpenRegularFile(QFile &file, const QString &fileName, QString &errorText, QIODevice::OpenMode mode)
{
    TLangText error;
    const bool opened = OpenRegularFile(file, fileName, error, mode);
    errorText = error.Text();
    return opened;
}

QString SpecialFileReason(const QString &fileName)
{
    struct stat st {};
    const QByteArray path = QFile::encodeName(fileName);
    if (fileName.isEmpty())
        return QString();
    if (::stat(path.constData(), &st) != 0) {
        // A loop of links is there, but names no file: said as such, not as a missing file.
        return errno == ELOOP ? OwnText(QStringLiteral("Cannot open \"%1\": %2")).arg(fileName, SystemMessage(ELOOP))
                              : QString();
    }
    if (S_ISREG(st.st_mode))
        return QString();
    return SpecialFileText(fileName, st.st_mode);
}

QString LostNameBytesReason(const QString &fileName)
{
    if (!fileName.contains(QChar::ReplacementCharacter) || QFileInfo::exists(fileName))
        return QString();
    return OwnText(QStringLiteral("The name holds bytes that are no UTF-8 text; no file can be opened by it."));
}

bool ReadFileBytes(const QString &fileName, QByteArray &bytes, QString &errorText, qint64 maxBytes)
{
    bytes.clear();
    QFile file;
    if (!OpenRegularFile(file, fileName, errorText))
        return false;
    const qint64 size = file.size();
    if (size > maxBytes) {
        errorText = OwnText(QStringLiteral("The file \"%1\" is larger than %2 bytes and is not read."))
                        .arg(fileName)
                        .arg(maxBytes);
        return false;
    }
    try {
        if (!ReadExactly(file, fileName, size, bytes, errorText))
            return false;
    } catch (const std::bad_alloc &) {
        bytes = QByteArray();
        errorText = OwnText(QStringLiteral("Not enough memory to read \"%1\".")).arg(fileName);
        return false;
    }
    return true;
}

namespace {

const char kTempTail[] = ".morvane-save-";
constexpr int kTempRandom = 6;
// A name in a folder is at most this many bytes long (NAME_MAX on Linux).
constexpr qsizetype kNameMax = 255;

QString RandomTail()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString tail(kTempRandom, Qt::Uninitialized);
    for (QChar &c : tail)
        c = QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return tail;
}

bool IsRandomTail(QStringView tail)
{
    if (tail.size() != kTempRandom)
        return false;
    for (const QChar c : tail)
        if (!(c.unicode() < 128 && c.isLetterOrNumber()))
            return false;
    return true;
}

// Errors of fsync that mean the data did not reach the disk; others (a file system that
// cannot sync) are no reason to refuse the save.
bool LostInSync(int error) { return error == EIO || error == ENOSPC || error == EDQUOT; }

} // namespace

QString SaveTempPrefix(const QString &fileName)
{
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    QString name = fileName.mid(slash + 1);
    const qsizetype room = kNameMax - qsizetype(sizeof kTempTail - 1) - kTempRandom;
    while (!name.isEmpty() && QFile::encodeName(name).size() > room)
        name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);
    return fileName.left(slash + 1) + name + QLatin1String(kTempTail);
}

QString MakeSaveTempFile(const QString &fileName, QString &errorText)
{
    errorText.clear();
    const QString cannot = OwnText(QStringLiteral("Cannot create \"%1\": %2"));
    struct stat st {};
    const bool exists = ::stat(QFile::encodeName(fileName).constData(), &st) == 0 && S_ISREG(st.st_mode);
    // A file that may not be written is not replaced either, as a save would not write it.
    if (exists && ::access(QFile::encodeName(fileName).constData(), W_OK) != 0) {
        errorText = cannot.arg(fileName, SystemMessage(errno));
        return {};
    }
    const QString prefix = SaveTempPrefix(fileName);
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const QString name = prefix + RandomTail();
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              exists ? 0600 : 0666);
        if (fd < 0) {
            error = errno;
            continue;
        }
        if (exists)
            ::fchmod(fd, st.st_mode & 0777);
        ::close(fd);
        return name;
    }
    errorText = cannot.arg(fileName, SystemMessage(error));
    return {};
}

namespace {
qint64 NanosecondsOf(const timespec &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; }

TFileIdentity identityOf(const struct stat &st)
{
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), NanosecondsOf(st.st_mtim),
            NanosecondsOf(st.st_ctim)};
}
} // namespace

TTextFileWriter::TTextFileWriter(const QString &fileName) : m_fileName(fileName) {}

TTextFileWriter::~TTextFileWriter() { discard(); }

void TTextFileWriter::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_tempName.isEmpty())
        ::unlink(QFile::encodeName(m_tempName).constData());
    m_tempName.clear();
}

bool TTextFileWriter::fail(const QString &what, int error)
{
    m_error = what.arg(m_fileName, SystemMessage(error));
    discard();
    return false;
}

bool TTextFileWriter::Open()
{
    if (Failed())
        return false;
    discard();
    const QString cannot = OwnText(QStringLiteral("Cannot create \"%1\": %2"));
    // A link stays a link: the file it names takes the new text.
    QFileInfo existing(m_fileName);
    m_target = m_fileName;
    int depth = 128;
    while (--depth && existing.isSymLink())
        existing.setFile(existing.symLinkTarget());
    if (depth > 0)
        m_target = existing.filePath();
    const QByteArray target = QFile::encodeName(m_target);
    struct stat st {};
    const bool exists = ::stat(target.constData(), &st) == 0;
    m_found = exists ? std::optional<TFileIdentity>(identityOf(st)) : std::nullopt;
    if (exists && S_ISDIR(st.st_mode))
        return fail(cannot, EISDIR);
    if (exists && ::access(target.constData(), W_OK) != 0)
        return fail(cannot, errno);
    // Others cannot read an existing file's new text before it has the old one's permissions.
    const mode_t mode = exists ? 0600 : 0666;
    const QByteArray folder = QFile::encodeName(QFileInfo(m_target).path());
#ifdef O_TMPFILE
    // Without a name until the commit: a save killed half-way leaves nothing behind.
    if (g_unnamedSaveFiles) {
        m_fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (m_fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return fail(cannot, errno);
    }
#endif
    if (m_fd < 0) {
        const QString prefix = SaveTempPrefix(m_target);
        int error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            const QString name = prefix + RandomTail();
            m_fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (m_fd >= 0) {
                m_tempName = name;
                error = 0;
            } else {
                error = errno;
            }
        }
        if (m_fd < 0)
            return fail(cannot, error);
    }
    if (exists)
        ::fchmod(m_fd, st.st_mode & 0777);
    return true;
}

bool TTextFileWriter::Write(const char *data, qint64 size)
{
    if (Failed() || m_fd < 0)
        return false;
    // A short write (full disk) carries no error; writing the rest again fails with it.
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size_t(std::min<qint64>(size - done, 1LL << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(OwnText(QStringLiteral("Cannot write \"%1\": %2")), n < 0 ? errno : ENOSPC);
        done += n;
    }
    return true;
}

bool TTextFileWriter::WriteText(QStringView text)
{
    if (Failed() || m_fd < 0)
        return false;
    const qsizetype room = m_encoder.requiredSpace(text.size());
    if (m_encoded.size() < room)
        m_encoded.resize(room);
    char *end = m_encoder.appendToBuffer(m_encoded.data(), text);
    return Write(m_encoded.constData(), end - m_encoded.constData());
}

bool TTextFileWriter::Commit()
{
    if (Failed() || m_fd < 0)
        return false;
    const QString cannot = OwnText(QStringLiteral("Cannot write \"%1\": %2"));
    RunBeforeCommitHook(m_fileName);
    // On the disk before it takes the old file's place, so that a crash leaves one of the two.
    if (::fsync(m_fd) != 0 && LostInSync(errno))
        return fail(cannot, errno);
    if (m_tempName.isEmpty()) {
        // A file without a name gets its name for the rename: a link through /proc, or through
        // the descriptor itself where /proc is missing (that needs the right to do so).
        const QByteArray proc = "/proc/self/fd/" + QByteArray::number(m_fd);
        const QString prefix = SaveTempPrefix(m_target);
        int error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            const QString name = prefix + RandomTail();
            const QByteArray path = QFile::encodeName(name);
            if (::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0
                || (errno == ENOENT && ::linkat(m_fd, "", AT_FDCWD, path.constData(), AT_EMPTY_PATH) == 0)) {
                m_tempName = name;
                error = 0;
            } else {
                error = errno;
            }
        }
        if (error != 0)
            return fail(cannot, error);
    }
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0 && errno != EINTR)
        return fail(cannot, errno);
    int error = 0;
    switch (CommitFileName(m_tempName, m_target, m_over.Given ? m_over.Read : m_found, error)) {
    case TCommitResult::Done:
        break;
    case TCommitResult::Exists:
        m_changed = true;
        m_error = OwnText(QStringLiteral("\"%1\" was made by another program meanwhile; it was not replaced."))
                      .arg(m_fileName);
        discard();
        return false;
    case TCommitResult::Changed:
        m_changed = true;
        m_error = OwnText(QStringLiteral("\"%1\" was changed by another program meanwhile; it was not written."))
                      .arg(m_fileName);
        discard();
        return false;
    case TCommitResult::Failed:
        return fail(cannot, error);
    }
    m_tempName.clear();
    RemoveStaleSaveFiles(m_target);
    return true;
}

std::optional<TFileIdentity> FileIdentityOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return identityOf(st);
}

std::optional<TFileIdentity> FileIdentityOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return identityOf(st);
}

bool SaveTextFileBytes(const QString &fileName, const QByteArray &bytes, QString &errorText, const TSaveOver &over)
{
    TTextFileWriter file(fileName);
    file.CommitOnlyOver(over);
    const bool saved = file.Open() && file.Write(bytes.constData(), bytes.size()) && file.Commit();
    errorText = file.ErrorText();
    return saved;
}

void SetBeforeCommitHook(std::function<void(const QString &fileName)> hook)
{
    std::lock_guard<std::mutex> lock(g_commitHookMutex);
    g_beforeCommit = std::move(hook);
}

void SetUnnamedSaveFiles(bool on) { g_unnamedSaveFiles = on; }

namespace {

// What a run found of the leftovers in one folder: the names that look like a save's temporary
// file, by the start of the name they share with the other leftovers of their file.
struct TFolderLeftovers
{
    std::mutex Mutex;
    bool Listed = false;
    QHash<QString, QStringList> ByPrefix;
};

#ifndef STATX_MNT_ID_UNIQUE
#define STATX_MNT_ID_UNIQUE 0x00004000U // Linux 6.8: a mount's number that is never given again
#endif

// A folder as the run's record knows it: device and inode alone outlive it. The number of an
// unmounted file system is given to the next one mounted (a new tmpfs numbers its folders from 1
// again), and a removed folder's inode to a new one; its birth time and the mount's own number,
// where the system gives them, tell those apart.
struct TFolderKey
{
    dev_t Device = 0;
    ino_t Inode = 0;
    qint64 BirthSeconds = 0;
    quint32 BirthNanoseconds = 0;
    quint64 Mount = 0;
    auto operator<=>(const TFolderKey &) const = default;
};

std::optional<TFolderKey> FolderKeyOf(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct statx st {};
    if (::statx(AT_FDCWD, path.constData(), 0, STATX_INO | STATX_BTIME | STATX_MNT_ID_UNIQUE, &st) != 0) {
        // A system without statx (or a sandbox that forbids it): device and inode only.
        struct stat plain {};
        if (errno == ENOENT || errno == ENOTDIR || ::stat(path.constData(), &plain) != 0)
            return std::nullopt;
        return TFolderKey{plain.st_dev, plain.st_ino};
    }
    TFolderKey key;
    key.Device = makedev(st.stx_dev_major, st.stx_dev_minor);
    key.Inode = st.stx_ino;
    if (st.stx_mask & STATX_BTIME) {
        key.BirthSeconds = st.stx_btime.tv_sec;
        key.BirthNanoseconds = st.stx_btime.tv_nsec;
    }
    if (st.stx_mask & STATX_MNT_ID_UNIQUE)
        key.Mount = st.stx_mnt_id;
    return key;
}

// The folders the saves of this run went to (a folder named two ways is one folder; one made
// again under the same name, or another file system mounted there, is another). Entries stay
// until the end of the run, a few per folder written to.
class TLeftoverFolders
{
public:
    TFolderLeftovers &Of(const TFolderKey &key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::unique_ptr<TFolderLeftovers> &folder = m_folders[key];
        if (!folder)
            folder = std::make_unique<TFolderLeftovers>();
        return *folder;
    }

private:
    std::mutex m_mutex;
    std::map<TFolderKey, std::unique_ptr<TFolderLeftovers>> m_folders;
};

TLeftoverFolders &LeftoverFolders()
{
    static TLeftoverFolders folders;
    return folders;
}

std::mutex g_sweepHookMutex;
std::function<void(const QString &)> g_folderSweep;

void RunFolderSweepHook(const QString &folder)
{
    std::function<void(const QString &)> hook;
    {
        std::lock_guard<std::mutex> lock(g_sweepHookMutex);
        hook = g_folderSweep;
    }
    if (hook)
        hook(folder);
}

// Every name in folder that the writer could have given a temporary file.
void ListLeftoverNames(const QString &folder, TFolderLeftovers &found)
{
    const qsizetype tail = qsizetype(sizeof kTempTail - 1);
    // Compared by hand: a name filter would read brackets in the file's name as a pattern.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    while (it.hasNext()) {
        const QString name = it.nextFileInfo().fileName();
        const qsizetype random = name.size() - kTempRandom;
        if (random <= tail || !IsRandomTail(QStringView(name).mid(random))
            || QStringView(name).mid(random - tail, tail) != QLatin1String(kTempTail))
            continue;
        found.ByPrefix[name.left(random)].append(name);
    }
}

void ListLeftovers(const QString &folder, TFolderLeftovers &found)
{
    RunFolderSweepHook(folder);
    ListLeftoverNames(folder, found);
}

// A save's leftover of this program, not a file of the user's that only looks like one.
bool IsOwnLeftover(const QByteArray &path, struct stat &st)
{
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

} // namespace

void SetFolderSweepHook(std::function<void(const QString &folder)> hook)
{
    std::lock_guard<std::mutex> lock(g_sweepHookMutex);
    g_folderSweep = std::move(hook);
}

int RemoveStaleSaveFiles(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (info.fileName().isEmpty())
        return 0;
    const QString prefix = SaveTempPrefix(fileName);
    const QString namePrefix = prefix.mid(prefix.lastIndexOf(QLatin1Char('/')) + 1);
    const QString folder = info.path();
    const std::optional<TFolderKey> key = FolderKeyOf(folder);
    if (!key)
        return 0;
    TFolderLeftovers &leftovers = LeftoverFolders().Of(*key);
    std::lock_guard<std::mutex> lock(leftovers.Mutex);
    if (!leftovers.Listed) {
        ListLeftovers(folder, leftovers);
        leftovers.Listed = true;
    }
    const auto mine = leftovers.ByPrefix.find(namePrefix);
    if (mine == leftovers.ByPrefix.end())
        return 0;
    const QDir dir(folder);
    const time_t before = ::time(nullptr) - 60;
    int removed = 0;
    QStringList fresh;
    for (const QString &name : std::as_const(*mine)) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat st {};
        if (!IsOwnLeftover(path, st))
            continue;
        if (st.st_mtime > before)
            fresh.append(name); // a later save of the file looks again
        else if (::unlink(path.constData()) == 0)
            ++removed;
    }
    if (fresh.isEmpty())
        leftovers.ByPrefix.erase(mine);
    else
        *mine = fresh;
    return removed;
}

QStringList SaveLeftoversOf(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString prefix = SaveTempPrefix(fileName);
    TFolderLeftovers found;
    ListLeftoverNames(info.path(), found);
    QStringList leftovers;
    const QDir dir(info.path());
    for (const QString &name : found.ByPrefix.value(prefix.mid(prefix.lastIndexOf(QLatin1Char('/')) + 1))) {
        struct stat st {};
        if (IsOwnLeftover(QFile::encodeName(dir.filePath(name)), st))
            leftovers << dir.filePath(name);
    }
    return leftovers;
}

bool SaveTextFile(const QString &fileName, const QString &text, QString &errorText, const TSaveOver &over)
{
    return SaveTextFileBytes(fileName, text.toUtf8(), errorText, over);
}

// ---- asked files --------------------------------------------------------------------------------

namespace {
QString askedKey(const QString &file) { return QFileInfo(file).absoluteFilePath(); }
} // namespace

QStringList TAskedFiles::Take(const QStringList &files)
{
    QStringList existing;
    for (const QString &file : files) {
        const QString key = askedKey(file);
        const TSaveOver now = TSaveOver::AsNow(key);
        bool found = false;
        for (auto &seen : m_seen)
            if (seen.first == key) {
                seen.second = now;
                found = true;
            }
        if (!found)
            m_seen.append({key, now});
        // A link, even one that names nothing, is a file of that name to be asked about.
        if ((now.Read || QFileInfo(file).isSymLink()) && !existing.contains(file))
            existing << file;
    }
    return existing;
}

TSaveOver TAskedFiles::Over(const QString &file) const
{
    const QString key = askedKey(file);
    for (const auto &seen : m_seen)
        if (seen.first == key)
            return seen.second;
    return {};
}

bool TAskedFiles::Taken(const QString &file) const
{
    const QString key = askedKey(file);
    return std::any_of(m_seen.begin(), m_seen.end(), [&key](const auto &seen) { return seen.first == key; });
}

void TAskedFiles::Clear() { m_seen.clear(); }
