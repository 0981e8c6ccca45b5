#include "TextFiles.h"
#include "base/Texts.h"

#include "base/CodePages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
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
    return QStringLiteral("The file \"%1\" is larger than 64 MiB and is not read as a text file.").arg(fileName);
}

QString SpecialFileText(const QString &fileName, mode_t mode)
{
    return S_ISDIR(mode) ? QStringLiteral("\"%1\" is a folder, not a file.").arg(fileName)
                         : QStringLiteral("\"%1\" is no regular file (a device, pipe or socket) and is not read.")
                               .arg(fileName);
}

QString SystemMessage(int error)
{
    return qt_error_string(error);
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
            errorText = OwnText(QStringLiteral("Cannot read \"%1\": %2")).arg(fileName, file.errorString());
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
            errorText = OwnText(QStringLiteral("Cannot read \"%1\": %2")).arg(fileName, file.errorString());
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

bool OpenRegularFile(QFile &file, const QString &fileName, QString &errorText, QIODevice::OpenMode mode)
{
    errorText.clear();
    if (file.isOpen())
        file.close();
    // Non-blocking, so that opening a FIFO returns at once; the type is then checked on the
    // open handle, which no later rename can swap.
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        errorText = OwnText(QStringLiteral("Cannot open \"%1\": %2")).arg(fileName, SystemMessage(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        errorText = OwnText(QStringLiteral("Cannot open \"%1\": %2")).arg(fileName, SystemMessage(errno));
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        errorText = SpecialFileText(fileName, st.st_mode);
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        errorText = OwnText(QStringLiteral("Cannot open \"%1\": %2")).arg(fileName, file.errorString());
        ::close(fd);
        return false;
    }
    return true;
}

QString SpecialFileReason(const QString &fileName)
{
    struct stat st {};
    const QByteArray path = QFile::encodeName(fileName);
    if (fileName.isEmpty() || ::stat(path.constData(), &st) != 0 || S_ISREG(st.st_mode))
        return QString();
    return SpecialFileText(fileName, st.st_mode);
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

TTextFileWriter::TTextFileWriter(const QString &fileName) : m_fileName(fileName) {}

TTextFileWriter::~TTextFileWriter() = default;

bool TTextFileWriter::Open()
{
    if (Failed())
        return false;
    m_file = std::make_unique<QSaveFile>(m_fileName);
    // Unbuffered: a buffered rest that fails to reach the disk in commit() is not reported by
    // commit(), which then puts a cut-off file in place of the old one.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_error = OwnText(QStringLiteral("Cannot create \"%1\": %2")).arg(m_fileName, m_file->errorString());
        m_file.reset();
        return false;
    }
    return true;
}

bool TTextFileWriter::Write(const char *data, qint64 size)
{
    if (Failed() || !m_file)
        return false;
    // A short write (full disk) carries no message; writing the rest again fails with the
    // system's own.
    qint64 done = 0;
    while (done < size) {
        const qint64 n = m_file->write(data + done, size - done);
        if (n <= 0) {
            m_error = OwnText(QStringLiteral("Cannot write \"%1\": %2")).arg(m_fileName, m_file->errorString());
            m_file->cancelWriting();
            m_file.reset();
            return false;
        }
        done += n;
    }
    return true;
}

bool TTextFileWriter::WriteText(QStringView text)
{
    if (Failed() || !m_file)
        return false;
    const qsizetype room = m_encoder.requiredSpace(text.size());
    if (m_encoded.size() < room)
        m_encoded.resize(room);
    char *end = m_encoder.appendToBuffer(m_encoded.data(), text);
    return Write(m_encoded.constData(), end - m_encoded.constData());
}

bool TTextFileWriter::Commit()
{
    if (Failed() || !m_file)
        return false;
    RunBeforeCommitHook(m_fileName);
    const bool committed = m_file->commit();
    if (!committed) {
        // A failed rename over the old file comes without the system's reason: a folder that
        // takes no new names gives it.
        QString reason = m_file->errorString();
        const QByteArray folder = QFile::encodeName(QFileInfo(m_fileName).absolutePath());
        if (::access(folder.constData(), W_OK) != 0)
            reason = SystemMessage(errno);
        m_error = OwnText(QStringLiteral("Cannot write \"%1\": %2")).arg(m_fileName, reason);
    }
    m_file.reset();
    return committed;
}

bool SaveTextFileBytes(const QString &fileName, const QByteArray &bytes, QString &errorText)
{
    TTextFileWriter file(fileName);
    const bool saved = file.Open() && file.Write(bytes.constData(), bytes.size()) && file.Commit();
    errorText = file.ErrorText();
    return saved;
}

void SetBeforeCommitHook(std::function<void(const QString &fileName)> hook)
{
    std::lock_guard<std::mutex> lock(g_commitHookMutex);
    g_beforeCommit = std::move(hook);
}

int RemoveStaleSaveFiles(const QString &fileName)
{
    const QFileInfo target(fileName);
    const QString name = target.fileName();
    if (name.isEmpty())
        return 0;
    // The first line of the file itself: a save of it begins the same way.
    QByteArray head;
    {
        QFile own(fileName);
        QString ignored;
        if (!OpenRegularFile(own, fileName, ignored))
            return 0;
        head = own.readLine(4096);
        if (head.isEmpty())
            return 0;
    }
    QDir dir = target.absoluteDir();
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    int removed = 0;
    const QFileInfoList found = dir.entryInfoList({name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &f : found) {
        const QString tail = f.fileName().mid(name.size() + 1);
        bool letters = tail.size() == 6;
        for (const QChar c : tail)
            letters = letters && c.unicode() < 128 && c.isLetterOrNumber();
        struct stat st {};
        if (!letters || f.isSymLink() || ::lstat(QFile::encodeName(f.absoluteFilePath()).constData(), &st) != 0
            || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() || f.lastModified().toUTC() > before)
            continue;
        QFile stale;
        QString ignored;
        if (!OpenRegularFile(stale, f.absoluteFilePath(), ignored) || stale.readLine(4096) != head)
            continue;
        stale.close();
        if (QFile::remove(f.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

bool SaveTextFile(const QString &fileName, const QString &text, QString &errorText)
{
    return SaveTextFileBytes(fileName, text.toUtf8(), errorText);
}
