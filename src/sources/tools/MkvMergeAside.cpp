#include "MkvMergeAside.h"

#include "MKVToolNix.h"
#include "base/FileCommit.h"
#include "base/Texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace muxaside {
namespace {

const QLatin1String kPrefix(".morvane-mux-");
const QLatin1String kLock(".lock");
constexpr int kRandom = 6; // mkdtemp's letters

QString FolderOf(const QStringList &finals)
{
    return finals.isEmpty() ? QString() : QFileInfo(finals.first()).absolutePath();
}

// The regular files of a folder aside, then the folder; false when anything else is in it.
bool RemoveFolder(const QString &folder)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &e : entries)
        if (e.isSymLink() || !e.isFile())
            return false;
    for (const QFileInfo &e : entries)
        ::unlink(QFile::encodeName(e.absoluteFilePath()).constData());
    return ::rmdir(QFile::encodeName(folder).constData()) == 0;
}

} // namespace
} // namespace muxaside

using namespace muxaside;

TMkvMergeAside::TMkvMergeAside(const QStringList &finals, const QString &output)
    : m_finals(finals), m_output(output.isEmpty() ? finals.value(0) : output)
{
}

TMkvMergeAside::~TMkvMergeAside() { Discard(); }

bool TMkvMergeAside::IsAsideName(const QString &name)
{
    return name.size() == kPrefix.size() + kRandom && name.startsWith(kPrefix);
}

int TMkvMergeAside::RemoveLeftovers(const QString &folder)
{
    int removed = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &e : entries) {
        if (!IsAsideName(e.fileName()) || e.isSymLink() || e.ownerId() != ::geteuid())
            continue;
        // A folder whose lock no program holds belongs to a run that ended without its end.
        const QByteArray lock = QFile::encodeName(e.absoluteFilePath() + QLatin1Char('/') + kLock);
        const int fd = ::open(lock.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (free && RemoveFolder(e.absoluteFilePath()))
            ++removed;
        ::close(fd);
    }
    return removed;
}

bool TMkvMergeAside::Prepare(QString &errorText)
{
    errorText.clear();
    Discard();
    const QString folder = FolderOf(m_finals);
    if (folder.isEmpty()) {
        errorText = OwnText(QStringLiteral("mkvmerge was given no file to write."));
        return false;
    }
    RemoveLeftovers(folder);
    QByteArray name = QFile::encodeName(folder + QLatin1Char('/') + kPrefix) + QByteArray(kRandom, 'X');
    if (!::mkdtemp(name.data())) {
        const int error = errno;
        const QString full = FullDiskText();
        errorText = !full.isEmpty() ? full
                                    : OwnText(QStringLiteral("Cannot create \"%1\": %2"))
                                          .arg(QFile::decodeName(name), SystemErrorText(error));
        return false;
    }
    m_folder = QFile::decodeName(name);
    const QByteArray lock = QFile::encodeName(m_folder + QLatin1Char('/') + kLock);
    m_lock = ::open(lock.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        const QString full = FullDiskText();
        errorText = !full.isEmpty() ? full
                                    : OwnText(QStringLiteral("Cannot create \"%1\": %2"))
                                          .arg(QFile::decodeName(lock), SystemErrorText(error));
        Discard();
        return false;
    }
    return true;
}

QString TMkvMergeAside::Output() const { return m_output.isEmpty() ? QString() : AsideOf(m_output); }

QString TMkvMergeAside::AsideOf(const QString &final) const
{
    return m_folder + QLatin1Char('/') + QFileInfo(final).fileName();
}

bool TMkvMergeAside::WriteOptions(const QString &optionsFile, QString &optionsCopy, QString &errorText)
{
    errorText.clear();
    QByteArray bytes;
    if (!ReadFileBytes(optionsFile, bytes, errorText))
        return false;
    nlohmann::ordered_json options = nlohmann::ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size(),
                                                                   nullptr, false);
    bool found = false;
    if (options.is_array())
        for (size_t i = 0; i + 1 < options.size(); ++i)
            if (options[i].is_string() && (options[i] == "--output" || options[i] == "-o") && options[i + 1].is_string()) {
                m_output = QString::fromStdString(options[i + 1].get<std::string>());
                options[i + 1] = Output().toStdString();
                found = true;
                break;
            }
    if (!found) {
        errorText = OwnText(QStringLiteral("The options file \"%1\" names no output file.")).arg(optionsFile);
        return false;
    }
    optionsCopy = m_folder + QStringLiteral("/options.json");
    const std::string text = options.dump(2);
    if (SaveTextFileBytes(optionsCopy, QByteArray::fromStdString(text), errorText))
        return true;
    const QString full = FullDiskText();
    if (!full.isEmpty())
        errorText = full;
    return false;
}

bool TMkvMergeAside::Commit(const QHash<QString, TFileIdentity> &allowed, QStringList &named, QString &errorText)
{
    errorText.clear();
    named.clear();
    QStringList why;
    for (const QString &final : m_finals) {
        const QString aside = AsideOf(final);
        if (!QFileInfo::exists(aside))
            continue; // fewer parts than the split could give
        const auto it = allowed.constFind(final);
        const std::optional<TFileIdentity> expected =
            it == allowed.cend() ? std::nullopt : std::optional<TFileIdentity>(*it);
        int error = 0;
        switch (CommitFileName(aside, final, expected, error)) {
        case TCommitResult::Done:
            named << final;
            break;
        case TCommitResult::Exists:
            why << OwnText(QStringLiteral("\"%1\" was made by another program while mkvmerge ran; it is kept as it is."))
                       .arg(final);
            break;
        case TCommitResult::Changed:
            why << OwnText(QStringLiteral("\"%1\" was changed while mkvmerge ran; it is kept as it is now.")).arg(final);
            break;
        case TCommitResult::Failed:
            why << OwnText(QStringLiteral("Cannot write \"%1\": %2")).arg(final, SystemErrorText(error));
            break;
        }
    }
    if (named.isEmpty() && why.isEmpty())
        why << OwnText(QStringLiteral("mkvmerge ended without writing \"%1\".")).arg(m_finals.value(0));
    errorText = why.join(QLatin1Char('\n'));
    return why.isEmpty();
}

QString TMkvMergeAside::FullDiskText() const
{
    return m_finals.isEmpty() ? QString() : FullDiskTextOf(m_finals.first());
}

void TMkvMergeAside::Discard()
{
    if (!m_folder.isEmpty())
        RemoveFolder(m_folder);
    m_folder.clear();
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = -1;
}
