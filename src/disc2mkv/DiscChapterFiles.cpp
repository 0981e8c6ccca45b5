// Chapters and tags files of a disc conversion: the chapter tree of a DVD title or menu, of a
// Blu-ray playlist or of the multi-title (multi-playlist) output with one edition per selected
// title, and the tags that name those editions.
#include "disc2mkv/BlurayPlaylistData.h"
#include "base/Texts.h"
#include "disc2mkv/DiscShared.h"
#include "disc2mkv/DvdTitleData.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTagsXml.h"

#include <QList>
#include <QPair>

#include <functional>

namespace {

TEditionEntry *AddDiscEdition(TMkChapters &tree, qint64 duration, const QString &comment, bool hidden = false)
{
    TEditionEntry *e = tree.AddEdition(tree.Count(), 0, true, false, hidden);
    e->SetDuration(duration);
    e->Comment = comment;
    return e;
}

TChapterAtom *AddChapter(TEditionEntry &edition, qint64 start, qint64 end, bool hidden)
{
    TChapterAtom *a = edition.AppendAtom();
    a->SetStart(start);
    a->SetEnd(end);
    a->FlagHidden = hidden;
    return a;
}

QString NumberedName(const QString &prefix, int position)
{
    return prefix + QLatin1Char(' ') + QString::number(position);
}

// The chapters of one program chain or playlist: n chapters from the marks (the last mark is left
// out when it lies right before the end), or one hidden chapter over everything when none remain.
// names(i, atom) may give chapter i (0-based) displays of its own.
void FillEdition(TEditionEntry &edition, const QList<qint64> &marks, bool lastNearEnd, qint64 duration,
                 const QString &prefix, const QString &language,
                 const std::function<void(int, TChapterAtom &)> &names = {})
{
    int n = int(marks.size()) - (lastNearEnd ? 1 : 0);
    if (n < 1) {
        AddChapter(edition, 0, duration, true);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const qint64 end = i + 1 < n ? marks.at(i + 1) : duration;
        TChapterAtom *a = AddChapter(edition, marks.at(i), end, false);
        if (names)
            names(i, *a);
        if (a->Displays.IsEmpty())
            a->AddDisplay(0, NumberedName(prefix, i + 1), language, ntNone, false, 0);
    }
}

// Chapter ends of a title in its own time: at least one, the last at the duration.
QList<qint64> ChapterEnds(const QList<qint64> &marks, bool lastNearEnd, qint64 duration)
{
    const int m = std::max(1, int(marks.size()) - (lastNearEnd ? 1 : 0));
    QList<qint64> ends;
    for (int i = 0; i < m; ++i)
        ends << (i + 1 < m && i + 1 < marks.size() ? marks.at(i + 1) : duration);
    return ends;
}

// A piece of the joined output (a VobID or a clip) as a further title plays it.
struct TWalkPiece
{
    QString Label;
    bool Found = false;
    qint64 Start = 0;
    qint64 Duration = 0;
};

struct TWalkChapter
{
    qint64 Start = 0;
    qint64 End = 0;
    bool Hidden = false;
    int Number = 0; // chapter position (1-based) or hidden-chapter count
    QString Label;
};

// Lays a further title's chapters onto the joined output: a chapter that runs past the end of a
// piece ends there and its rest is covered by hidden chapters in the pieces that follow.
QList<TWalkChapter> WalkPieces(const QList<TWalkPiece> &pieces, const QList<qint64> &ends, bool skipEmpty)
{
    QList<TWalkChapter> out;
    const int m = int(ends.size());
    int pos = 0;
    int count = 0;
    qint64 acc = 0;
    qint64 carry = 0;
    auto hidden = [&](const TWalkPiece &p, qint64 start, qint64 end) {
        out.append({start, end, true, ++count, p.Label});
    };
    for (const TWalkPiece &p : pieces) {
        if (!p.Found || (skipEmpty && p.Duration == 0))
            continue;
        qint64 cur = p.Start;
        const qint64 pieceEnd = p.Start + p.Duration;
        acc += p.Duration;
        if (pos == m && carry > 0) {
            hidden(p, cur, pieceEnd);
            if (carry >= p.Duration)
                carry -= p.Duration;
            continue;
        }
        while (pos < m) {
            if (carry > 0) {
                if (carry >= p.Duration) {
                    hidden(p, cur, pieceEnd);
                    carry -= p.Duration;
                    break;
                }
                hidden(p, cur, cur + carry);
                cur += carry;
                carry = 0;
            }
            const qint64 e = ends.at(pos);
            const qint64 length = e - (pos > 0 ? ends.at(pos - 1) : 0);
            ++pos;
            if (acc < e) {
                carry = e - acc;
                out.append({cur, pieceEnd, false, pos, p.Label});
                break;
            }
            out.append({cur, cur + length, false, pos, p.Label});
            carry = 0;
            if (e == acc)
                break;
            cur += length;
        }
    }
    return out;
}

bool SaveChapters(TMkChapters &tree, const QString &folder, QString &errorText)
{
    SaveChaptersXml(tree, errorText, InFolder(folder, DiscChaptersFile), true);
    return errorText.isEmpty();
}

QList<qint64> DvdMarks(const TPGCTable &pgc)
{
    QList<qint64> marks;
    // A chain never has more chapter starts than programs.
    for (int i = 0; i < pgc.Programs && i < pgc.ChapterStarts.size(); ++i)
        marks << pgc.ChapterStarts.at(i);
    return marks;
}

QList<qint64> BlurayMarks(const TmplsParser &parser)
{
    QList<qint64> marks;
    for (int i = 0; i < parser.ChapterCount && i < parser.Chapters.size(); ++i)
        marks << parser.Chapters.at(i).Time;
    return marks;
}

TChapterNamesTable ChapterNames(const TmplsParser &parser)
{
    TChapterNamesTable table;
    if (parser.ChapterNames)
        for (const TtnmtLanguage &l : parser.ChapterNames->Languages)
            table.append({l.Tag, l.Names});
    return table;
}

QString PieceName(const QString &prefix, int number, const QString &kind, const QString &label)
{
    return NumberedName(prefix, number) + QStringLiteral(" (") + kind + QStringLiteral(": ") + label
           + QLatin1Char(')');
}

// One TITLE tag per edition name, aimed at the edition of the same position.
std::unique_ptr<TMkTags> EditionTitleTags(const TMkChapters &chapters, const QStringList &names,
                                          const QString &language, QString &errorText)
{
    auto tags = std::make_unique<TMkTags>();
    TTagsClass *set = tags->AppendTags();
    for (int i = 0; i < names.size(); ++i) {
        const TEditionEntry *edition = chapters.GetEdition(i);
        if (!edition) {
            errorText = OwnText(QStringLiteral("The chapters hold no edition %1 for the tags.")).arg(i + 1);
            return nullptr;
        }
        TTagClass *tag = set->InsertTag(i);
        TTargetsClass *targets = tag->GetTargets();
        targets->TargetTypeValue = QStringLiteral("50");
        targets->TargetType = QStringLiteral("MOVIE");
        targets->AppendTarget(utEdition, edition->EditionUID);
        TSimpleTagClass *title = tag->AppendSimpleTag();
        title->Name = QStringLiteral("TITLE");
        title->TagLanguageIETF = language;
        title->DefaultLanguage = true;
        title->Value = names.at(i);
    }
    return tags;
}

bool SaveTags(TMkTags &tags, const QString &folder, QString &errorText)
{
    SaveTagsXml(&tags, errorText, InFolder(folder, DiscTagsFile));
    return errorText.isEmpty();
}

} // namespace

// --- DVD -------------------------------------------------------------------------------------

namespace {

std::unique_ptr<TMkChapters> DvdChapters(const TPGCTable &pgc, const QString &comment, const QString &prefix,
                                         const QString &language)
{
    auto tree = std::make_unique<TMkChapters>();
    TEditionEntry *e = AddDiscEdition(*tree, pgc.PlaybackTime, comment);
    FillEdition(*e, DvdMarks(pgc), pgc.LastChapterNearEnd, pgc.PlaybackTime, prefix, language);
    return tree;
}

} // namespace

bool TDVD2mkv::WriteTitleChapters(TTitle_Data *title, const QString &chapterPrefix, const QString &)
{
    ErrorText.clear();
    if (!title || !title->ProgramChain) {
        ErrorText = OwnText(QStringLiteral("The title has no program chain."));
        return false;
    }
    title->Chapters = DvdChapters(*title->ProgramChain, title->OutputName, chapterPrefix,
                                  Disc2mkvSettings().LngIETF_Chaps_Tags);
    return SaveChapters(*title->Chapters, title->WorkFolder, ErrorText);
}

bool TDVD2mkv::WriteTitleChapters(TMenu_Data *menu, const QString &chapterPrefix, const QString &)
{
    ErrorText.clear();
    if (!menu || !menu->ProgramChain) {
        ErrorText = OwnText(QStringLiteral("The menu has no program chain."));
        return false;
    }
    menu->Chapters = DvdChapters(*menu->ProgramChain, menu->OutputName, chapterPrefix,
                                 Disc2mkvSettings().LngIETF_Chaps_Tags);
    return SaveChapters(*menu->Chapters, menu->WorkFolder, ErrorText);
}

bool TDVD2mkv::WriteTitleChapters(TIFO_Data *ifo, const QString &chapterPrefix, const QString &hiddenPrefix)
{
    ErrorText.clear();
    TTitle_Data *main = ifo ? ifo->MainTitle : nullptr;
    if (!main || !main->ProgramChain) {
        ErrorText = OwnText(QStringLiteral("The multi-title output has no main title."));
        return false;
    }
    const TDisc2mkvSettings settings = Disc2mkvSettings();
    const QString &language = settings.LngIETF_Chaps_Tags;
    main->Chapters = DvdChapters(*main->ProgramChain, main->EditionName, chapterPrefix, language);
    TMkChapters &tree = *main->Chapters;
    tree.FileComment = main->OutputName;

    for (int t = 1; t < ifo->SelectedTitles.size(); ++t) {
        const TTitle_Data *title = ifo->SelectedTitles.at(t);
        const TPGCTable *pgc = title->ProgramChain;
        if (!pgc)
            continue;
        TEditionEntry *edition = AddDiscEdition(tree, pgc->PlaybackTime, title->EditionName);
        QList<TWalkPiece> pieces;
        if (title->VobIDList)
            for (const QString &v : *title->VobIDList) {
                TWalkPiece piece;
                piece.Label = v;
                for (const TDataVobID *entry : ifo->VobIDs)
                    if (entry->VobID == v) {
                        piece.Found = true;
                        piece.Start = entry->Start;
                        piece.Duration = entry->Duration;
                        break;
                    }
                pieces << piece;
            }
        const QList<qint64> ends = ChapterEnds(DvdMarks(*pgc), pgc->LastChapterNearEnd, pgc->PlaybackTime);
        for (const TWalkChapter &c : WalkPieces(pieces, ends, true)) {
            TChapterAtom *a = AddChapter(*edition, c.Start, c.End, c.Hidden);
            a->AddDisplay(0, PieceName(c.Hidden ? hiddenPrefix : chapterPrefix, c.Number, QStringLiteral("VobID"), c.Label),
                          language, ntNone, false, 0);
        }
    }

    if (settings.Make_SegInfoEdition) {
        const qint64 end = ifo->VobIDs.IsEmpty() ? 0 : ifo->VobIDs.Last()->End;
        TEditionEntry *segments = AddDiscEdition(tree, end, QString(), true);
        for (const TDataVobID *entry : ifo->VobIDs)
            AddChapter(*segments, entry->Start, entry->End, false);
    }
    return SaveChapters(tree, main->WorkFolder, ErrorText);
}

bool TDVD2mkv::WriteTitleTags(TIFO_Data *ifo)
{
    ErrorText.clear();
    TTitle_Data *main = ifo ? ifo->MainTitle : nullptr;
    if (!main || !main->Chapters) {
        ErrorText = OwnText(QStringLiteral("The tags need the chapters of the multi-title output."));
        return false;
    }
    QStringList names;
    for (const TTitle_Data *title : std::as_const(ifo->SelectedTitles))
        names << title->EditionName;
    main->Tags = EditionTitleTags(*main->Chapters, names, Disc2mkvSettings().LngIETF_Chaps_Tags, ErrorText);
    if (!main->Tags)
        return false;
    return SaveTags(*main->Tags, main->WorkFolder, ErrorText);
}

// --- Blu-ray ---------------------------------------------------------------------------------

namespace {

QList<qint64> TicksToNs(const QList<qint64> &ticks)
{
    QList<qint64> ns;
    for (qint64 t : ticks)
        ns << Ticks45kToNs(qint32(t));
    return ns;
}

} // namespace

bool TBD2mkv::WriteTitleChapters(Tmpls_Data *playlist, const QString &chapterPrefix, const QString &hiddenPrefix)
{
    ErrorText.clear();
    if (!playlist || !playlist->Parser) {
        ErrorText = OwnText(QStringLiteral("The playlist has no parsed chapters."));
        return false;
    }
    const TDisc2mkvSettings settings = Disc2mkvSettings();
    const QString &language = settings.LngIETF_Chaps_Tags;
    const bool multi = EditMode() == demMulti;
    const TmplsParser &parser = *playlist->Parser;

    playlist->Chapters = std::make_unique<TMkChapters>();
    TMkChapters &tree = *playlist->Chapters;
    const qint64 duration = Ticks45kToNs(parser.Duration);
    TEditionEntry *first = AddDiscEdition(tree, duration, multi ? playlist->EditionName : playlist->OutputName);
    const TChapterNamesTable names = ChapterNames(parser);
    FillEdition(*first, TicksToNs(BlurayMarks(parser)), parser.LastChapterNearEnd, duration, chapterPrefix, language,
                [&names](int i, TChapterAtom &a) { a.AddDisplaysByLanguage(names, i); });

    if (multi) {
        for (const Tmpls_Data *other : std::as_const(SelectedPlaylists)) {
            if (other == playlist || other == SelectedPlaylists.value(0) || !other->Parser)
                continue;
            const TmplsParser &p = *other->Parser;
            TEditionEntry *edition = AddDiscEdition(tree, Ticks45kToNs(p.Duration), other->EditionName);
            QList<TWalkPiece> pieces;
            for (const QString &clip : other->ClipList) {
                TWalkPiece piece;
                piece.Label = clip;
                for (const Tm2ts_Data *entry : ClipEntries)
                    if (entry->ClipName == clip) {
                        piece.Found = true;
                        piece.Start = entry->Start;
                        piece.Duration = entry->Duration;
                        break;
                    }
                pieces << piece;
            }
            const TChapterNamesTable otherNames = ChapterNames(p);
            const QList<qint64> ends = ChapterEnds(BlurayMarks(p), p.LastChapterNearEnd, p.Duration);
            for (const TWalkChapter &c : WalkPieces(pieces, ends, false)) {
                TChapterAtom *a = AddChapter(*edition, Ticks45kToNs(qint32(c.Start)), Ticks45kToNs(qint32(c.End)), c.Hidden);
                if (!c.Hidden)
                    a->AddDisplaysByLanguage(otherNames, c.Number - 1);
                a->AddDisplay(-1, PieceName(c.Hidden ? hiddenPrefix : chapterPrefix, c.Number, QStringLiteral("m2ts"), c.Label),
                              language, ntNone, false, 0);
            }
        }
        if (settings.Make_SegInfoEdition) {
            const qint64 end = ClipEntries.IsEmpty() ? 0 : Ticks45kToNs(ClipEntries.Last()->End);
            TEditionEntry *segments = AddDiscEdition(tree, end, QString(), true);
            for (const Tm2ts_Data *entry : ClipEntries)
                AddChapter(*segments, Ticks45kToNs(entry->Start), Ticks45kToNs(entry->End), false);
        }
    }
    return SaveChapters(tree, playlist->WorkFolder, ErrorText);
}

bool TBD2mkv::WriteTitleTags()
{
    ErrorText.clear();
    Tmpls_Data *main = SelectedPlaylists.value(0);
    if (!main || !main->Chapters) {
        ErrorText = OwnText(QStringLiteral("The tags need the chapters of the multi-playlist output."));
        return false;
    }
    QStringList names;
    for (const Tmpls_Data *p : std::as_const(SelectedPlaylists))
        names << p->EditionName;
    main->Tags = EditionTitleTags(*main->Chapters, names, Disc2mkvSettings().LngIETF_Chaps_Tags, ErrorText);
    if (!main->Tags)
        return false;
    return SaveTags(*main->Tags, main->WorkFolder, ErrorText);
}
