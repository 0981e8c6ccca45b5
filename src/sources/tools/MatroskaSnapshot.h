#pragma once
// What mkvpropedit may change in a Matroska file, kept before it runs, so that a run that fails
// half-way (a full disk) can be undone. mkvpropedit never touches the clusters: it rewrites the
// top-level elements it updates, the seek heads and voids, the segment's size, and appends at
// the end. Keeping every top-level element but the clusters, and the file's length, is enough
// to put the file back byte for byte. The bytes are kept in memory, which is what the way back
// uses; a copy in the per-user cache is made as well when there is room for it (the cache
// often lies on the very disk that is full), for the case that the way back fails.
// The file is held open from the take on: the way back writes only into that very file, wherever
// it went meanwhile, and never into another file that took its name.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

class TMatroskaSnapshot
{
public:
    TMatroskaSnapshot() = default;
    ~TMatroskaSnapshot();
    TMatroskaSnapshot(const TMatroskaSnapshot &) = delete;
    TMatroskaSnapshot &operator=(const TMatroskaSnapshot &) = delete;

    // Above this the elements are not kept (large attachments): the run goes unguarded.
    static constexpr qint64 MaxKeptBytes = 64LL * 1024 * 1024;

    // Reads the file's layout and keeps its elements but the clusters in memory. false with
    // the reason (for the user) when the layout cannot be read (an unknown-size cluster, an
    // element whose size reaches beyond the file, another segment after the first) or there is
    // too much of it. Then tries the copy in the cache folder; when that cannot be written
    // (a full disk), CopyError says why and the snapshot still guards the run.
    bool Take(const QString &file, QString &errorText);
    bool Taken() const { return !m_file.isEmpty(); }
    // The last Take found no EBML head: no Matroska file (mkvpropedit refuses to write it).
    bool NoMatroska() const { return m_noMatroska; }
    // True when the file taken (as held, whatever has its name now) still has the kept length
    // and bytes.
    bool Unchanged() const;
    // Where the file taken is now, asked before the way back writes: Named while it still has
    // its name, Moved (to Where()) when it has another, Gone when no name holds it any more
    // (removed, or replaced by another file that took its name).
    enum TWhereabouts { Named, Moved, Gone };
    TWhereabouts Whereabouts() const;
    QString Where() const;
    // The words for a file that is not Named: where it went, or (Gone) that another program's
    // file now has its name or that it was removed, and that nothing was put back. Empty while
    // it is Named.
    QString WhereaboutsText() const;
    // Puts the file back from memory without needing new room on its disk: cuts it back to its
    // kept length first and then writes, in place, only the blocks that differ from what was
    // kept. True when it then reads as kept. Only into the file taken: a Gone one is not written
    // (false). The copy stays in any case (Discard removes it).
    bool Restore(QString &errorText);
    // The copy in the cache folder; empty before Take and when it could not be written.
    QString KeptCopy() const { return m_copy; }
    // Why there is no copy in the cache folder after a Take that succeeded.
    QString CopyError() const { return m_copyError; }
    // Removes the copy.
    void Discard();
    // Lets the file and the copy go; the copy stays where it is.
    void Release();
    // The copies in the cache folder: each outlived a run that did not end (the program was
    // killed while mkvpropedit wrote) or a way back that failed.
    static QStringList KeptCopies();
    // Takes the snapshot from such a copy, for the file it names, and only when that very file
    // (its device and inode) still has the name: false with the reason otherwise.
    bool LoadCopy(const QString &copy, QString &errorText);
    // The file of the snapshot.
    QString File() const { return m_file; }
    // Where the copies go: "Morvane/matroska-backup" in the user's cache folder.
    static QString CacheFolder();

private:
    struct TRegion
    {
        qint64 Offset = 0;
        qint64 Length = 0;
    };
    bool readRegions(QByteArray &bytes, QString &errorText);
    bool holdFile(const QString &file, QString &errorText);
    bool writeCopy(const QString &file, const QByteArray &bytes, QString &errorText);

    QString m_file;
    // The file taken, open (for writing when it may be written) until Discard.
    mutable QFile m_held; // read by the const checks
    quint64 m_device = 0, m_inode = 0;
    QString m_copy;
    QString m_copyError;
    qint64 m_size = 0;
    bool m_noMatroska = false;
    QList<TRegion> m_regions;
    QByteArray m_bytes; // the regions one after the other
};
