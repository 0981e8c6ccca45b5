#pragma once
// What mkvpropedit may change in a Matroska file, kept before it runs, so that a run that fails
// half-way (a full disk) can be undone. mkvpropedit never touches the clusters: it rewrites the
// top-level elements it updates, the seek heads and voids, the segment's size, and appends at
// the end. Keeping every top-level element but the clusters, and the file's length, is enough
// to put the file back byte for byte; the copy goes to a file in the per-user cache.
#include <QByteArray>
#include <QList>
#include <QString>

class TMatroskaSnapshot
{
public:
    TMatroskaSnapshot() = default;
    ~TMatroskaSnapshot();
    TMatroskaSnapshot(const TMatroskaSnapshot &) = delete;
    TMatroskaSnapshot &operator=(const TMatroskaSnapshot &) = delete;

    // Above this the elements are not kept (large attachments): the run goes unguarded.
    static constexpr qint64 MaxKeptBytes = 64LL * 1024 * 1024;

    // Reads the file's layout and keeps its elements but the clusters in a file of the cache
    // folder. false with the reason when the layout cannot be read (an unknown-size cluster,
    // another segment after the first), it is too large, or the copy cannot be written.
    bool Take(const QString &file, QString &errorText);
    bool Taken() const { return !m_file.isEmpty(); }
    // True when the file still has the kept length and bytes.
    bool Unchanged() const;
    // Cuts the file back to its kept length and writes the kept bytes back; true when it then
    // reads as kept. The copy stays in any case (Discard removes it).
    bool Restore(QString &errorText);
    // The copy in the cache folder (empty before Take).
    QString KeptCopy() const { return m_copy; }
    // Removes the copy.
    void Discard();
    // Where the copies go: "Morvane/matroska-backup" in the user's cache folder.
    static QString CacheFolder();

private:
    struct TRegion
    {
        qint64 Offset = 0;
        qint64 Length = 0;
    };
    bool readRegions(const QString &file, QByteArray &bytes, QString &errorText);

    QString m_file;
    QString m_copy;
    qint64 m_size = 0;
    QList<TRegion> m_regions;
    QByteArray m_bytes; // the regions one after the other
};
