#pragma once
// Disc title profiles: the track layout a user wants for a kind of disc title (per track its
// kind, name, language, and delay or flags), kept apart for Blu-ray and DVD in one JSON file
// "DiscTitleProfiles.dtp" in the program folder. The store works on one kind at a time.
#include "base/SharedEnums.h" // TDiscType

#include <QList>
#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

class TTitleTrack
{
public:
    quint8 Kind = 0; // 0 video, 1 audio, 2 subtitle
    QString Name;
    QString Language; // BCP 47 tag
    QString Delay;    // audio
    quint8 Default = 0; // subtitle: 0 no, 1 yes, 255 undetermined
    quint8 Compression = 0; // subtitle, same coding
    bool Forced = false;    // subtitle
};

class TTitleProfile
{
public:
    static constexpr quint8 NotCompared = 111;

    QString Name;
    quint8 MatchValue = NotCompared;

    int Count() const { return int(m_tracks.size()); }
    TTitleTrack *GetTrack(int index) const;
    // Appends a new track; the caller fills delay and flags.
    TTitleTrack *AddTrack(quint8 kind, const QString &name, const QString &language);
    // 0 when every position has the same kind and the counts are equal, 100 when no position
    // agrees; NotCompared without a reference. Two profiles without tracks match as 0.
    void ComputeMatch(const TTitleProfile *reference);

private:
    std::vector<std::unique_ptr<TTitleTrack>> m_tracks;
};

class TDiscTitleProfiles
{
public:
    static constexpr int CurrentVersion = 1;
    static constexpr char FileName[] = "DiscTitleProfiles.dtp";

    // Loads folder/DiscTitleProfiles.dtp, or writes an empty one when nothing is there (a folder,
    // a pipe, a device or a loop of links is refused in words). Failures stay in ErrorText; the
    // store is usable in every case.
    explicit TDiscTitleProfiles(const QString &folder);
    ~TDiscTitleProfiles();
    TDiscTitleProfiles(const TDiscTitleProfiles &) = delete;
    TDiscTitleProfiles &operator=(const TDiscTitleProfiles &) = delete;

    QString ErrorText;

    QString FilePath() const { return m_filePath; }
    TDiscType DiscKind() const { return m_kind; }
    bool Modified() const { return m_modified; }
    bool HasDocument() const { return m_document != nullptr; }

    bool LoadFromFile();
    bool CreateEmptyFile();
    // Fills the list of kind from the document and makes it current (unsaved changes of the
    // previous kind are dropped).
    bool ReadProfiles(TDiscType kind);
    // Writes the current kind into the document and, when modified, what this run changed of the
    // document over the file as it is now (another program's change of another profile or of the
    // other kind meanwhile stays); the document then holds the file's.
    bool SaveToFile();

    int Count() const;
    TTitleProfile *GetProfile(int index) const;
    TTitleProfile *AddProfile(const QString &name);
    // Takes ownership; at the front or at the end.
    void InsertProfile(std::unique_ptr<TTitleProfile> profile, bool atFront);
    bool DeleteProfile(int index);
    bool MoveProfile(int from, int to);
    bool RenameProfile(int index, const QString &name);
    void ComputeMatches(const TTitleProfile *reference);

private:
    using TProfileList = std::vector<std::unique_ptr<TTitleProfile>>;
    TProfileList *CurrentList();
    const TProfileList *CurrentList() const;
    bool CheckVersion();
    bool WriteDocument();

    QString m_filePath;
    TDiscType m_kind = dtNone;
    bool m_modified = false;
    std::unique_ptr<nlohmann::ordered_json> m_document;
    nlohmann::ordered_json m_base; // the document as the file held it at the last reading or writing; null: none
    TProfileList m_bluray;
    TProfileList m_dvd;
};
