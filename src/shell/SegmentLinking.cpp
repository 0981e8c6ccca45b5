/*
 * Reads the chapters of the file to link to, either with the built-in parser or from chapter XML
 * extracted by a tool, and brings both routes to one form: ordered editions, with the duration as
 * text in the hand-over. The extraction route enters its second half through a function of its
 * own, so that a caller can run the tool separately. The tree model flattens editions and chapters
 * into a numbered node list; a model index carries only a node number, and texts are looked up in
 * the chapters by path on each request. The list is a snapshot, so Refresh must follow a change to
 * the chapters.
 */
#include "SegmentLinking.h"

#include "base/Texts.h"
#include "model/MatroskaChaptersXml.h"
#include "model/TimesEx.h"
#include "shell/FeatureServices.h"
#include "sources/MatroskaReader.h"
#include "sources/tools/MKVToolNix.h"

namespace {
// The read chapters made ordered, every chapter with an end; none said as such.
TSegLinkRead orderedLinkedChapters(qint64 duration, TMkChapters &chapters, TSegmentLinkHandOver &link);

// Without chapters the link covers the whole file: it starts at zero, and end and duration are the
// same text. A negative duration counts as zero.
void noChapters(qint64 duration, TSegmentLinkHandOver &link)
{
    link.Message = QLatin1Char(' ') + LangDialogText(71);
    link.Start = QStringLiteral("00:00:00.000000000");
    link.End = link.Duration = NsToTimeText(qMax<qint64>(duration, 0), tfHHMMSSNS);
}
} // namespace

TSegLinkRead ReadLinkedChapters(const QString &file, qint64 duration, TMatroska_Parser *parser, bool useParser,
                                const QString &workFolder, TMkChapters &chapters, TSegmentLinkHandOver &link,
                                QString &errorText)
{
    chapters.Clear();
    errorText.clear();
    if (useParser) {
        // Keeps a parser made here alive until the function returns. The plain pointer only
        // borrows it, so a caller's parser is not deleted here.
        std::unique_ptr<TMatroska_Parser> own;
        if (!parser) {
            own = std::make_unique<TMatroska_Parser>(file, TMkParserTasks{mptChaps, mptDuration});
            parser = own.get();
        }
        // A failure without words of its own is reported with the file's path.
        if (!parser->SegmentFound) {
            errorText = parser->ErrorText.isEmpty() ? file : parser->ErrorText;
            return slrFailed;
        }
        // On this route the parsed duration replaces the caller's, and one that is not positive
        // becomes zero.
        duration = parser->Duration > 0 ? parser->Duration : 0;
        if (!parser->ChaptersFound) {
            noChapters(duration, link);
            return slrNoChapters;
        }
        if (!parser->GetChapters(chapters, false, MatroskaChapterOptions())) {
            errorText = parser->ErrorText;
            return slrFailed;
        }
    } else {
        TMTX runner;
        const bool ok = runner.ExtractChapsTags(file, workFolder, true, false);
        return LinkedChaptersExtracted(file, duration, runner, ok, chapters, link, errorText);
    }
    return orderedLinkedChapters(duration, chapters, link);
}

TSegLinkRead LinkedChaptersExtracted(const QString &file, qint64 duration, TMTX &runner, bool ok, TMkChapters &chapters,
                                     TSegmentLinkHandOver &link, QString &errorText)
{
    chapters.Clear();
    errorText.clear();
    if (!ok) {
        // The runner reports a file without chapters as a failed extraction too; its error type
        // tells that harmless case from a real failure.
        if (runner.ErrorType == metNoChaps_Tags) {
            noChapters(duration, link);
            return slrNoChapters;
        }
        errorText = runner.ErrorType == metNoExtractExe ? LangDialogText(63) : runner.ErrorText;
        return slrFailed;
    }
    // The XML is moved out of the runner, so its text must not be used afterwards. Loading tells
    // of failure only through errorText, which therefore has to be empty before this call.
    LoadChaptersXml(chapters, errorText, file, false, std::move(runner.ChaptersXML), false, MatroskaChapterOptions());
    if (!errorText.isEmpty())
        return slrFailed;
    return orderedLinkedChapters(duration, chapters, link);
}

namespace {
TSegLinkRead orderedLinkedChapters(qint64 duration, TMkChapters &chapters, TSegmentLinkHandOver &link)
{
    // The empty case has to leave here: the edition range below ends at Count() - 1, which would
    // be -1.
    if (chapters.Count() == 0) {
        noChapters(duration, link);
        return slrNoChapters;
    }
    link.Duration = NsToTimeText(qMax<qint64>(duration, 0), tfHHMMSSNS);
    chapters.SetEditionProperties(0, chapters.Count() - 1, duration, LangComponentText(79), QStringLiteral(" "));
    for (int i = 0; i < chapters.Count(); ++i)
        if (!chapters.GetEdition(i)->FlagOrdered)
            chapters.SetEditionOrdered(i, true, true);
    return slrChapters;
}
} // namespace

// A path holds the edition's index followed by one index per nesting level: {0} is the first
// edition, {0, 2} its third chapter. When the answer is false, the hand-over keeps the times it
// had.
bool LinkChapterAt(const TMkChapters &chapters, const TXMLIndex &path, TSegmentLinkHandOver &link)
{
    if (path.size() < 2)
        return false;
    const TChapterAtom *atom = chapters.GetAtomAtPath(path);
    if (!atom)
        return false;
    link.Start = atom->StartText;
    link.End = atom->EndText;
    return true;
}

// ---- model ---------------------------------------------------------------------------------------

TSegLinkModel::TSegLinkModel(const TMkChapters *chapters, QObject *parent) : QAbstractItemModel(parent), m_chapters(chapters)
{
    Refresh();
}

void TSegLinkModel::SetChapters(const TMkChapters *chapters)
{
    m_chapters = chapters;
    Refresh();
}

// Numbers the nodes depth first: a node's number is its position in the list, and a parent comes
// before its children. One edition with chapters A (holding A1) and B gives 0 for the edition, 1
// for A, 2 for A1 and 3 for B, with the parents -1, 0, 1 and 0.
void TSegLinkModel::addAtoms(const TOwningList<TChapterAtom> &atoms, int parent, const TXMLIndex &path)
{
    for (int i = 0; i < atoms.Count(); ++i) {
        Node n;
        n.Path = path;
        n.Path << i;
        n.Parent = parent;
        const int id = int(m_nodes.size());
        m_nodes.append(n);
        m_nodes[parent].Children.append(id);
        addAtoms(atoms.At(i)->Atoms, id, m_nodes[id].Path);
    }
}

// The rebuild gives out new node numbers, so it runs inside a model reset, which makes views drop
// the indexes they hold. Without chapters the model is simply empty.
void TSegLinkModel::Refresh()
{
    beginResetModel();
    m_nodes.clear();
    m_top.clear();
    if (m_chapters) {
        for (int e = 0; e < m_chapters->Count(); ++e) {
            const int id = int(m_nodes.size());
            m_nodes.append(Node{TXMLIndex{e}, -1, {}});
            m_top.append(id);
            addAtoms(m_chapters->GetEdition(e)->Atoms, id, TXMLIndex{e});
        }
    }
    endResetModel();
}

TXMLIndex TSegLinkModel::PathOf(const QModelIndex &index) const
{
    // A number past the end of the list gives an empty path. An old index whose number is still in
    // range gives the path of the node that has this number now.
    if (!index.isValid() || index.internalId() >= quintptr(m_nodes.size()))
        return {};
    return m_nodes[int(index.internalId())].Path;
}

QModelIndex TSegLinkModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= 3 || row < 0)
        return {};
    const QVector<int> &list = parent.isValid() ? m_nodes[int(parent.internalId())].Children : m_top;
    if (row >= list.size())
        return {};
    return createIndex(row, column, quintptr(list[row]));
}

QModelIndex TSegLinkModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const int p = m_nodes[int(child.internalId())].Parent;
    if (p < 0)
        return {};
    // Qt needs the parent's own row, which is its position among the grandparent's children, or in
    // the top list when the parent is an edition.
    const int grand = m_nodes[p].Parent;
    const QVector<int> &list = grand < 0 ? m_top : m_nodes[grand].Children;
    return createIndex(int(list.indexOf(p)), 0, quintptr(p));
}

int TSegLinkModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_top.size());
    // Only cells of the first column have children, matching parent(), which gives out indexes in
    // column 0.
    if (parent.column() != 0)
        return 0;
    return int(m_nodes[int(parent.internalId())].Children.size());
}

int TSegLinkModel::columnCount(const QModelIndex &) const
{
    return 3;
}

QVariant TSegLinkModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_chapters)
        return {};
    const TXMLIndex path = PathOf(index);
    // A path of one step is an edition; longer ones lead to a chapter at some depth.
    if (path.size() == 1) {
        const TEditionEntry *e = m_chapters->GetEdition(path[0]);
        if (!e)
            return {};
        if (role == Qt::DecorationRole && index.column() == 0 && Icon)
            return Icon(0);
        if (role != Qt::DisplayRole)
            return {};
        // An edition shows its name and, in the last column, its duration.
        return index.column() == 0 ? e->Name : index.column() == 2 ? e->DurationText : QString();
    }
    const TChapterAtom *atom = m_chapters->GetAtomAtPath(path);
    if (!atom)
        return {};
    if (role == Qt::DecorationRole && index.column() == 0 && Icon)
        return Icon(13);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0: return atom->Name;
    case 1: return atom->StartText;
    default: return m_chapters->IsOrderedAt(path) ? atom->EndText : QString();
    }
}

QVariant TSegLinkModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return LangComponentText(21);
    case 1: return LangComponentText(909);
    default: return LangComponentText(412);
    }
}
