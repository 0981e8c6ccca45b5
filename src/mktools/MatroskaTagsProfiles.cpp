/*
 * Manages a folder of tags profiles, one XML file each, and a text file that keeps their order.
 * Loading brings the files found into line with the saved order and puts new ones on top. Adding,
 * moving, deleting and renaming change the list in memory and, where needed, the profile file at
 * once, but only mark the order as changed. SaveOrder, called by the destructor at the latest,
 * writes it. ErrorText describes the last operation that sets it, so it should be read before the
 * next one.
 */
#include "MatroskaTagsProfiles.h"
#include "base/Texts.h"

#include "base/FileCommit.h"
#include "base/StoreFiles.h"
#include "base/TextFiles.h"
#include "model/MatroskaTagsXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

// Name drops only the last suffix: "a.b.xml" is shown as "a.b". The tags start empty and are
// filled by readProfile or AddProfile.
TMatroskaTagsProfile::TMatroskaTagsProfile(const QString &path)
    : FileName(QFileInfo(path).fileName()), Path(path), Name(QFileInfo(path).completeBaseName()),
      Tags(std::make_unique<TMkTags>())
{
}

void TMatroskaTagsProfile::ApplyTo(TMkTags *tags, const TUseTagValues &use) const
{
    if (tags)
        tags->ApplyValuesFrom(Tags.get(), use);
}

void TMatroskaTagsProfile::AppendTo(TMkTags *tags, bool merge) const
{
    if (tags)
        tags->AddTagsFrom(Tags.get(), merge);
}

TMatroskaTagsProfiles::TMatroskaTagsProfiles(const QString &folder)
    // No folder stays none: "" + "/" would be the root folder.
    : Folder(folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'))
{
    LoadProfiles();
}

TMatroskaTagsProfiles::~TMatroskaTagsProfiles() { SaveOrder(); }

namespace {

// Accepts both line endings and drops the empty piece after the final newline: "a.xml\r\nb.xml\n"
// gives two lines, and empty input gives none.
QStringList linesOf(const QByteArray &bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

qsizetype indexIgnoringCase(const QStringList &list, const QString &name)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

// Appends its error instead of replacing the text, since LoadProfiles may meet several unreadable
// files in one go.
std::unique_ptr<TMatroskaTagsProfile> TMatroskaTagsProfiles::readProfile(const QString &path)
{
    auto profile = std::make_unique<TMatroskaTagsProfile>(path);
    QString error;
    LoadTagsXml(profile->Tags.get(), error, path, false);
    if (!error.isEmpty()) {
        ErrorText += path + QLatin1Char('\n') + error + QStringLiteral("\n\n");
        return nullptr;
    }
    return profile;
}

void TMatroskaTagsProfiles::LoadProfiles()
{
    ErrorText.clear();
    m_profiles.clear();
    if (Folder.isEmpty())
        return;
    const QString orderPath = Folder + QLatin1String(OrderFileName);
    // A pipe, a device or a loop of links in its place is said, and read as no order.
    TStoreFileBytes file;
    QString error;
    if (!ReadStoreFileBytes(orderPath, file, error))
        ErrorText += error + QStringLiteral("\n\n");
    QStringList order = linesOf(file.Bytes);
    // Kept as the base for writeOrder, which needs to tell this run's changes from those made to
    // the file by others.
    m_orderRead = order;

    QStringList found;
    const QDir dir(Folder);
    for (const QFileInfo &fi : dir.entryInfoList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files))
        if (fi.suffix().toLower() == QLatin1String("xml") && !found.contains(fi.fileName()))
            found << fi.fileName();
    std::sort(found.begin(), found.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });

    // Backwards, each profile to the top: the file's order stays.
    for (qsizetype i = order.size() - 1; i >= 0; --i) {
        // A line without a matching file is dropped. Matches are taken out of found, so a repeated
        // line finds nothing the second time, and what remains afterwards are the new files. With
        // order B, A and files A, B, C the list becomes C, B, A.
        const qsizetype at = indexIgnoringCase(found, order.at(i));
        if (at < 0) {
            order.removeAt(i);
            OrderChanged = true;
            continue;
        }
        const QString file = found.takeAt(at);
        // A profile that cannot be read is left out of the list, but its line is not removed from
        // the order here.
        if (auto p = readProfile(Folder + file))
            m_profiles.insert(m_profiles.begin(), std::move(p));
    }
    // New files first, the last in name order at the very top.
    for (const QString &file : found) {
        if (auto p = readProfile(Folder + file)) {
            m_profiles.insert(m_profiles.begin(), std::move(p));
            order.prepend(file);
            OrderChanged = true;
        }
    }
    // If writing fails the flag stays set, so that a later SaveOrder tries again.
    if (OrderChanged && writeOrder(order))
        OrderChanged = false;
}

bool TMatroskaTagsProfiles::writeOrder(const QStringList &lines)
{
    // The folder is not created for the sake of the order; only AddProfile makes it.
    if (!QFileInfo(Folder).isDir())
        return false;
    // Only what this run changed of the order, over the file as it is now: a profile another
    // program put into it meanwhile keeps its place.
    QString error;
    const bool saved = SaveMergedStoreFile(
        Folder + QLatin1String(OrderFileName),
        [&](const TStoreFileBytes &now, QByteArray &bytes, QString &) {
            bytes.clear();
            for (const QString &l : MergeListChanges(m_orderRead, lines, linesOf(now.Bytes)))
                bytes += l.toUtf8() + '\n';
            return true;
        },
        error);
    // The base moves on only after a successful save. Otherwise the next attempt would take
    // changes that never reached the file for old ones and leave them out.
    if (saved)
        m_orderRead = lines;
    return saved;
}

TMatroskaTagsProfile *TMatroskaTagsProfiles::GetProfile(int index) const
{
    return index >= 0 && index < Count() ? m_profiles[size_t(index)].get() : nullptr;
}

// Returns the new profile, which stays owned by the list. A null result with an empty ErrorText
// means that no tags were given or that a file of this name exists.
TMatroskaTagsProfile *TMatroskaTagsProfiles::AddProfile(const QString &name, const TMkTags *tags)
{
    ErrorText.clear();
    if (!tags)
        return nullptr;
    // The folder is made on first use.
    if (Folder.isEmpty() || !QDir().mkpath(Folder)) {
        ErrorText = OwnText(QStringLiteral("The tags profiles folder \"%1\" cannot be made.")).arg(Folder);
        return nullptr;
    }
    const QString path = Folder + name + QStringLiteral(".xml");
    if (QFileInfo::exists(path))
        return nullptr;
    // The profile gets tags of its own, so later edits to the caller's tags do not reach it.
    std::unique_ptr<TMkTags> copy = tags->Clone();
    if (!copy)
        copy = std::make_unique<TMkTags>();
    SaveTagsXml(copy.get(), ErrorText, path);
    if (!ErrorText.isEmpty())
        return nullptr;
    auto profile = std::make_unique<TMatroskaTagsProfile>(path);
    profile->Tags = std::move(copy);
    m_profiles.insert(m_profiles.begin(), std::move(profile));
    OrderChanged = true;
    return m_profiles.front().get();
}

// The target is the index the profile has afterwards. Moving 0 to 2 in A, B, C first leaves B, C
// and then gives B, C, A; a target of Count() - 1 is the end of the shortened list.
void TMatroskaTagsProfiles::MoveProfile(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    auto p = std::move(m_profiles[size_t(from)]);
    m_profiles.erase(m_profiles.begin() + from);
    m_profiles.insert(m_profiles.begin() + to, std::move(p));
    OrderChanged = true;
}

bool TMatroskaTagsProfiles::DeleteProfile(int index)
{
    ErrorText.clear();
    if (index < 0 || index >= Count())
        return false;
    // A file that stays would come back at the next start: the profile stays in the list too.
    const QString path = m_profiles[size_t(index)]->Path;
    // A file that is already gone counts as deleted, so its entry can still be removed from the
    // list.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        ErrorText = OwnText(QStringLiteral("The tags profile \"%1\" could not be deleted: %2"))
                        .arg(path, SystemErrorText(errno));
        return false;
    }
    m_profiles.erase(m_profiles.begin() + index);
    OrderChanged = true;
    return true;
}

bool TMatroskaTagsProfiles::RenameProfile(TMatroskaTagsProfile *profile, const QString &newName)
{
    ErrorText.clear();
    if (!profile || newName == profile->Name)
        return false;
    const QString path = QFileInfo(profile->Path).absolutePath() + QLatin1Char('/') + newName + QStringLiteral(".xml");
    // Never over another file, also not one made the moment before.
    int error = 0;
    // The file is renamed first. The profile's fields change only after Done, so on any other
    // result they still describe the file on disk.
    switch (CommitFileName(profile->Path, path, std::nullopt, error)) {
    case TCommitResult::Done: break;
    case TCommitResult::Failed:
        ErrorText = OwnText(QStringLiteral("The tags profile \"%1\" could not be renamed to \"%2\": %3"))
                        .arg(profile->Path, path, SystemErrorText(error));
        return false;
    case TCommitResult::Exists:
    case TCommitResult::Changed:
        // Another program's file took the name (after the page's own check): said, not silent.
        ErrorText = LangDialogText(286) + QLatin1Char('\n') + path;
        return false;
    }
    profile->Path = path;
    profile->FileName = QFileInfo(path).fileName();
    profile->Name = newName;
    OrderChanged = true;
    return true;
}

bool TMatroskaTagsProfiles::NameExists(const QString &name) const
{
    // Compares exactly, so names that differ only in case count as different here.
    return std::any_of(m_profiles.begin(), m_profiles.end(), [&](const auto &p) { return p->Name == name; });
}

// False means either that nothing had changed or that writing failed; in the second case
// OrderChanged is still set.
bool TMatroskaTagsProfiles::SaveOrder()
{
    if (!OrderChanged)
        return false;
    QStringList lines;
    for (const auto &p : m_profiles)
        lines << p->FileName;
    if (!writeOrder(lines))
        return false;
    OrderChanged = false;
    return true;
}
