#include "MatroskaSaveRules.h"

#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "sources/MatroskaReader.h"

#include <QFileInfo>

#include <functional>
#include <memory>
#include <vector>

TMatroskaSaveKind MatroskaSaveKind(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("xml"))
        return mskXml;
    static const QStringList group = {QStringLiteral("mkv"),  QStringLiteral("mka"),   QStringLiteral("mks"),
                                      QStringLiteral("mk3d"), QStringLiteral("webm"),  QStringLiteral("webma"),
                                      QStringLiteral("webmv")};
    return group.contains(ext) ? mskMatroska : mskNone;
}

bool SaveAllWritesMatroska(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    return MatroskaSaveKind(fileName) == mskMatroska && ext != QLatin1String("webma") && ext != QLatin1String("webmv");
}

QString ProposedSaveName(const QString &caption)
{
    QString name = caption;
    if (MatroskaSaveKind(name) == mskNone) {
        const QFileInfo info(name);
        const int slash = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot > slash + 1)
            name = name.left(dot);
        name += QStringLiteral(".xml");
        Q_UNUSED(info);
    }
    static const QString forbidden = QStringLiteral("\\/:*?<>|");
    QString out;
    for (const QChar c : name)
        if (!forbidden.contains(c))
            out += c;
    return out;
}

QString KeptHandOverXmlName(const QString &matroskaFile, const QString &configuredName)
{
    if (configuredName.trimmed().isEmpty())
        return matroskaFile + QStringLiteral(".chapters.xml");
    return QFileInfo(matroskaFile).absolutePath() + QLatin1Char('/') + configuredName + QStringLiteral(".xml");
}

namespace {
bool isHexData(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    if (t.size() % 2)
        return false;
    for (const QChar c : t)
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            return false;
    return true;
}

bool isTime(const QString &text) { return DetectTimeFormat(text) != tfUnknown; }
} // namespace

QString UnwritableChapterValue(const TMkChapters &chapters)
{
    QString found;
    std::function<bool(const TOwningList<TChapterAtom> &)> walk = [&](const TOwningList<TChapterAtom> &list) {
        for (const TChapterAtom *a : list) {
            const QString where = QStringLiteral("ChapterAtom ") + a->NumberText + QStringLiteral(" - ");
            if (!a->ChapterUID.isEmpty() && !IsValidUIDText(a->ChapterUID))
                found = where + QStringLiteral("ChapterUID: ") + a->ChapterUID;
            else if (!isTime(a->StartText))
                found = where + QStringLiteral("ChapterTimeStart: ") + a->StartText;
            else if (!a->EndText.isEmpty() && !isTime(a->EndText))
                found = where + QStringLiteral("ChapterTimeEnd: ") + a->EndText;
            else if (!a->SegmentEditionUID.isEmpty() && !IsValidUIDText(a->SegmentEditionUID))
                found = where + QStringLiteral("ChapterSegmentEditionUID: ") + a->SegmentEditionUID;
            else if (!a->SegmentUID.isEmpty() && !isHexData(a->SegmentUID))
                found = where + QStringLiteral("ChapterSegmentUID: ") + a->SegmentUID;
            // The writer's rule: blanks and leading zeros do not count, an empty number is left out.
            for (const TChapterTrackNumber *t : a->Tracks)
                if (found.isEmpty() && !t->TrackUID.trimmed().isEmpty() && MuxableTrackUID(t->TrackUID).isEmpty())
                    found = where + QStringLiteral("ChapterTrackUID: ") + t->TrackUID;
            for (const TChapterProcess *p : a->Processes) {
                if (found.isEmpty() && !p->PrivateData.isEmpty() && !isHexData(p->PrivateData))
                    found = where + QStringLiteral("ChapProcessPrivate: ") + p->PrivateData;
                for (const TChapterProcessCommand *c : p->Commands)
                    if (found.isEmpty() && !isHexData(c->Data))
                        found = where + QStringLiteral("ChapProcessData: ") + c->Data;
            }
            if (!found.isEmpty() || walk(a->Atoms))
                return true;
        }
        return false;
    };
    for (const TEditionEntry *e : chapters.Editions) {
        if (!e->EditionUID.isEmpty() && !IsValidUIDText(e->EditionUID))
            return QStringLiteral("EditionEntry ") + e->NumberText + QStringLiteral(" - EditionUID: ") + e->EditionUID;
        if (walk(e->Atoms))
            return found;
    }
    return {};
}

QString ChaptersFingerprint(const TMkChapters &chapters)
{
    if (chapters.Count() == 0)
        return {};
    // Written from the tree itself (a copy gets UIDs of its own); the writer's only lasting
    // change, a new UID for an atom without one, is kept off by a stand-in taken back after.
    auto &tree = const_cast<TMkChapters &>(chapters);
    std::vector<TChapterAtom *> standIns;
    const std::function<void(const TOwningList<TChapterAtom> &)> standIn = [&](const TOwningList<TChapterAtom> &atoms) {
        for (int i = 0; i < atoms.Count(); ++i) {
            TChapterAtom *atom = atoms.At(i);
            if (atom->ChapterUID.isEmpty()) {
                atom->ChapterUID = QStringLiteral("-");
                standIns.push_back(atom);
            }
            standIn(atom->Atoms);
        }
    };
    for (int e = 0; e < tree.Count(); ++e)
        standIn(tree.GetEdition(e)->Atoms);
    QString text;
    SaveChaptersXmlText(tree, text);
    for (TChapterAtom *atom : standIns)
        atom->ChapterUID.clear();
    return text;
}

QString UnreadableMatroskaChapters(const QString &matroskaFile)
{
    TMatroska_Parser reader(matroskaFile, {mptChaps});
    if (!reader.SegmentFound)
        return reader.ErrorText;
    if (!reader.ErrorText.isEmpty() || !reader.ChaptersFound)
        return reader.ErrorText;
    TMkChapters chapters;
    return reader.GetChapters(chapters, false) ? QString() : reader.ErrorText;
}
