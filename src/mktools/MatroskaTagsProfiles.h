#pragma once
// The tags profiles of one folder: each profile a tags XML file named after it, kept in the
// user's order, which the folder's "__MatroskaTagsProfiles.txt" records one file name a line.
// The order is written as this run changed it over the file as it is then (MergeListChanges).
#include "model/MatroskaTags.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TMatroskaTagsProfile
{
public:
    explicit TMatroskaTagsProfile(const QString &path);

    QString FileName; // with ".xml"
    QString Path;
    QString Name;     // the file name without folder and extension
    std::unique_ptr<TMkTags> Tags;

    void ApplyTo(TMkTags *tags, const TUseTagValues &use) const;
    void AppendTo(TMkTags *tags, bool merge) const;
};

class TMatroskaTagsProfiles
{
public:
    static constexpr const char *OrderFileName = "__MatroskaTagsProfiles.txt";

    explicit TMatroskaTagsProfiles(const QString &folder);
    // Writes the order file when the order changed.
    ~TMatroskaTagsProfiles();
    TMatroskaTagsProfiles(const TMatroskaTagsProfiles &) = delete;
    TMatroskaTagsProfiles &operator=(const TMatroskaTagsProfiles &) = delete;

    // Read errors of the last load; why the last add, delete or rename failed (empty when it
    // only found the name taken).
    QString ErrorText;
    QString Folder;    // with a trailing "/"
    bool OrderChanged = false;

    void LoadProfiles();
    int Count() const { return int(m_profiles.size()); }
    TMatroskaTagsProfile *GetProfile(int index) const;
    // None for an existing file, a save error or no tags.
    TMatroskaTagsProfile *AddProfile(const QString &name, const TMkTags *tags);
    void MoveProfile(int from, int to);
    // false, with ErrorText, when its file could not be removed: the profile stays.
    bool DeleteProfile(int index);
    // false for the same name (ErrorText empty), and when the file could not be renamed or
    // another file has the new name (ErrorText says why).
    bool RenameProfile(TMatroskaTagsProfile *profile, const QString &newName);
    bool NameExists(const QString &name) const;
    bool SaveOrder();

private:
    std::unique_ptr<TMatroskaTagsProfile> readProfile(const QString &path);
    bool writeOrder(const QStringList &lines);
    std::vector<std::unique_ptr<TMatroskaTagsProfile>> m_profiles;
    // The order this run read or last wrote: what it changed since is what a write puts over the
    // file as it is then.
    QStringList m_orderRead;
};
