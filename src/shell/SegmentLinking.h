#pragma once
// The segment-linking panel's data: the chapters of the file to link to (read by the built-in
// reader or through mkvextract), made ordered so every chapter has an end, and a tree model of
// editions and chapters over them.
#include "model/MatroskaChapters.h"
#include "model/TreeNodes.h"
#include "shell/LoadSystemInterface.h"

#include <QAbstractItemModel>
#include <QVector>

#include <functional>

class TMatroska_Parser;
class TMTX;

enum TSegLinkRead { slrChapters, slrNoChapters, slrFailed };

// Reads the chapters of `file` into `chapters` (emptied first). useParser: the built-in
// reader (the caller's parsed file when given, else the file is parsed here), otherwise
// mkvextract into workFolder with the caller's duration (ns). Fills the hand-over's Duration;
// without chapters also Start, End and Message; on failure `errorText`.
TSegLinkRead ReadLinkedChapters(const QString &file, qint64 duration, TMatroska_Parser *parser, bool useParser,
                                const QString &workFolder, TMkChapters &chapters, TSegmentLinkHandOver &link,
                                QString &errorText);

// The mkvextract route's second half, after runner ran ExtractChapsTags(file, ..., true, false)
// (ok: its answer), on the window's thread.
TSegLinkRead LinkedChaptersExtracted(const QString &file, qint64 duration, TMTX &runner, bool ok, TMkChapters &chapters,
                                     TSegmentLinkHandOver &link, QString &errorText);

// Start and end of the chapter at `path` (an edition path links nothing: false).
bool LinkChapterAt(const TMkChapters &chapters, const TXMLIndex &path, TSegmentLinkHandOver &link);

// Editions with their chapters and nested chapters; columns name, start, end.
class TSegLinkModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit TSegLinkModel(const TMkChapters *chapters, QObject *parent = nullptr);
    void SetChapters(const TMkChapters *chapters);
    void Refresh();
    TXMLIndex PathOf(const QModelIndex &index) const;
    // Images of the name column (13 chapters, 0 editions) while set.
    std::function<QVariant(int imageIndex)> Icon;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Node
    {
        TXMLIndex Path;
        int Parent = -1; // node number, -1 for editions
        QVector<int> Children;
    };
    void addAtoms(const TOwningList<TChapterAtom> &atoms, int parent, const TXMLIndex &path);
    const TMkChapters *m_chapters;
    QVector<Node> m_nodes;
    QVector<int> m_top;
};
