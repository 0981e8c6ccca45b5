/*
 * Answers the Blu-ray page's questions from the values handed in, without touching a control.
 * State lives in TBDStartSequence alone: Begin opens a start, then Listed, Scanned and Identified
 * each take one outcome and answer the next step, while a report that does not fit gets None. The
 * drop and hit functions work on plain indices and pixel positions, and BDNameUnnamedEditions is
 * the one function that writes to playlists.
 */
#include "disc2mkv/BlurayPageRules.h"

#include "base/Texts.h"
#include "model/TimesEx.h"
#include "sources/tools/BDSup2Sub.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/eac3to.h"
#include "sources/tools/tsMuxeR.h"

#include <QDir>
#include <QFileInfo>

TBDPageLayout BDPageLayout(TDiscEditMode mode)
{
    TBDPageLayout l;
    // The cast limits the assignment to the shared base part; the Blu-ray fields are set after it.
    static_cast<TDiscPageLayout &>(l) = DiscPageLayout(mode);
    l.TrackEditingEnabled = mode != dem1Click;
    l.AddSubShown = l.TitleProfilesShown = mode != dem1Click;
    return l;
}

int BDDetailColumnWidth(int clientWidth, int col0, int col2, int col3, bool col2Shown, bool col3Shown)
{
    // A hidden column gives its width back: 800 wide with columns of 200, 100 (hidden) and 80
    // leaves 800 - 200 - 80 - 24 = 496.
    return qMax(0, clientWidth - col0 - (col2Shown ? col2 : 0) - (col3Shown ? col3 : 0) - 24);
}

// In a tab 1000 wide the upper limit is 574, so 700 becomes 574 and 300 becomes 448; at 800 the
// limit drops to 374 and 448 wins.
int BDSplitterPosition(int position, int tabWidth)
{
    // A tab too narrow for both keeps the left side.
    return qMax(448, qMin(position, tabWidth - 426));
}

QStringList MissingBlurayTools(const TBD2mkvSettings &s, const TBDToolPresence &t)
{
    QStringList missing;
    if (!t.MkvMerge)
        missing << QStringLiteral("mkvmerge");
    // Two separate settings can call for eac3to: the playlist listing, and track editing when it
    // is the chosen tool.
    if ((s.Use_eac3to_mpls_only || (s.TrackEditing && s.TrackEditTool == teteac3to)) && !t.Eac3to)
        missing << QStringLiteral("eac3to");
    if (s.TrackEditing) {
        if (s.TrackEditTool == tettsMuxeR && !t.TsMuxeR)
            missing << QStringLiteral("tsMuxeR");
        AddMissingBDSup2Sub(t, missing);
    }
    return missing;
}

TBDToolPresence FindBlurayTools()
{
    // The flags start as true, so a lookup left out here would report its program as present.
    TBDToolPresence t;
    static_cast<TBDSup2SubPresence &>(t) = FindBDSup2Sub();
    t.MkvMerge = MKVmergeFound();
    t.Eac3to = ProgramInFolder(Eac3toFolder(), "eac3to.exe");
    t.TsMuxeR = ProgramInFolder(tsMuxeRFolder(), "tsMuxeR");
    return t;
}

// ---------------------------------------------------------------------------------------------

namespace {
QString AngleSuffix(const Tmpls_Data &p, const QString &open)
{
    // The caller passes the opening bracket with or without a space before it; this adds the
    // closing one.
    return open + LangComponentText(514) + QLatin1Char(' ') + QString::number(p.Angle) + QLatin1Char(')');
}
} // namespace

QString BDIdentifyStoppedText(const QString &playlistFile)
{
    return OwnText(QStringLiteral("The identification of \"%1\" by mkvmerge was stopped.")).arg(playlistFile);
}

QString BDPlaylistNameText(const Tmpls_Data &p)
{
    return p.Angle > 0 ? p.Number + AngleSuffix(p, QStringLiteral(" (")) : p.Number;
}

QString BDOneClickOutputName(const Tmpls_Data &p)
{
    return p.Angle > 0 ? p.Number + AngleSuffix(p, QStringLiteral("(")) : p.Number;
}

int BDShownChapterCount(const TmplsParser &parser)
{
    // The count is tested too, so that a playlist without chapters shows 0 and not -1.
    return parser.LastChapterNearEnd && parser.ChapterCount > 0 ? parser.ChapterCount - 1 : parser.ChapterCount;
}

// The widening comes first because one second, 45000 * 200000, already exceeds 32 bits; dividing
// last then gives exactly 1000000000 ns.
QString BDDurationText(qint32 ticks)
{
    // 45 kHz ticks: 1e9 / 45000 = 200000 / 9 ns each.
    return NsToTimeText(qint64(ticks) * 200000 / 9, tfHHMMSSMS);
}

QString BDPlaylistDetailText(const Tmpls_Data &p)
{
    if (!p.Parser)
        return {};
    const int n = BDShownChapterCount(*p.Parser);
    // Only a count of 1 takes the singular text; 0 takes the plural.
    return QString::number(n) + QLatin1Char(' ') + LangComponentText(n == 1 ? 17 : 18) + QStringLiteral(" - ")
           + BDDurationText(p.Parser->Duration);
}

QString BDPlaylistInfoText(const Tmpls_Data &p, bool merged)
{
    QString audio = p.AudioDescription;
    // BuildDescriptions left this placeholder; it is replaced in a copy, so the stored description
    // stays independent of the language.
    audio.replace(QLatin1String("xxxxx"), LangComponentText(642));
    return LangComponentText(merged ? 559 : 515) + QStringLiteral(": ") + p.ClipText + QStringLiteral("\n\n")
           + LangComponentText(641) + QLatin1Char(':') + p.VideoDescription + QStringLiteral("\n\n")
           + LangComponentText(547) + QLatin1Char(':') + audio + QStringLiteral("\n\n") + LangComponentText(548)
           + QLatin1Char(':') + p.SubtitleDescription;
}

QString BDTrackKindText(const TTrack_Data &t)
{
    switch (t.Kind) {
    case ttyVid:
    case ttyVidExtern: return LangComponentText(549);
    case ttyAud:
    case ttyAudExtern: return LangComponentText(550);
    case ttySub:
    case ttySubExt: return LangComponentText(384);
    }
    return {};
}

QString CleanBDOutputName(const QString &text)
{
    static const QString banned = QStringLiteral("\\/:*?<>|");
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!banned.contains(c))
            out += c;
    return out;
}

bool IsRefusedBDPathText(const QString &text) { return text.contains(QLatin1String("file:///")); }

// ---------------------------------------------------------------------------------------------

TBDStartStep TBDStartSequence::Fail(TBDStartStep step, int message, bool warning, const QString &error)
{
    m_message = message;
    m_warning = warning;
    m_errorText = error;
    // Stop comes from Begin while the state is still Empty; the other failures go back to Empty so
    // that a new Begin is accepted.
    if (step != TBDStartStep::Stop)
        m_state = Empty;
    return step;
}

TBDStartStep TBDStartSequence::Begin(const TBDStartChecks &c, bool eac3toListing)
{
    m_message = 0;
    m_warning = false;
    m_errorText.clear();
    m_eac3toError = false;
    if (m_state != Empty)
        return TBDStartStep::None;
    if (c.SourcePath.isEmpty())
        return Fail(TBDStartStep::Stop, 185, false);
    if (c.TargetPath.isEmpty())
        return Fail(TBDStartStep::Stop, 107, false);
    if (!c.TargetUsable)
        return Fail(TBDStartStep::Stop, 108, false);
    if (!c.MissingTools.isEmpty())
        return Fail(TBDStartStep::Stop, 0, false);
    // A limit below 1 switches the space check off.
    if (c.MinFreeSpaceGiB >= 1 && !c.EnoughFreeSpace)
        return Fail(TBDStartStep::Stop, 256, true);
    if (eac3toListing) {
        m_state = Listing;
        return TBDStartStep::ListPlaylists;
    }
    // On this route the state stays Empty, and m_scanning alone tells Scanned that a result is
    // due.
    m_scanning = true;
    return TBDStartStep::Scan;
}

TBDStartStep TBDStartSequence::Listed(const QString &workerError, int exitCode, bool cancelled)
{
    if (m_state != Listing)
        return TBDStartStep::None;
    // Cancelling is tested before the error, so a stopped worker's error text is not passed on.
    if (cancelled)
        return Fail(TBDStartStep::Reset, 0, false);
    if (!workerError.isEmpty()) {
        // An error text with exit code 0 still ends in Reset but does not count as an eac3to
        // error.
        m_eac3toError = exitCode >= 1;
        return Fail(TBDStartStep::Reset, 0, false, workerError);
    }
    m_scanning = true;
    return TBDStartStep::Scan;
}

TBDStartStep TBDStartSequence::Scanned(const QString &scanError, int playlists, int multiClipPlaylists,
                                       TDiscEditMode mode, bool identifyDirectly)
{
    // The state may be Empty or Listing here, so the flag decides; it is cleared at once, and a
    // second report gets None.
    if (!m_scanning)
        return TBDStartStep::None;
    m_scanning = false;
    if (!scanError.isEmpty())
        return Fail(TBDStartStep::Reset, 0, false, scanError);
    if (playlists == 0)
        return Fail(TBDStartStep::Discard, 189, true);
    // Five playlists of which only one has several clips are refused: 5 passes the first test, 1
    // fails the second.
    if (mode == demMulti && (playlists < 2 || multiClipPlaylists < 2))
        return Fail(TBDStartStep::Reset, 206, true);
    if (identifyDirectly) {
        m_state = Identifying;
        return TBDStartStep::Identify;
    }
    m_state = Loaded;
    return TBDStartStep::Fill;
}

TBDStartStep TBDStartSequence::Identified(bool cancelled)
{
    if (m_state != Identifying)
        return TBDStartStep::None;
    if (cancelled)
        return Fail(TBDStartStep::Reset, 0, false);
    m_state = Loaded;
    return TBDStartStep::Fill;
}

// The message and error text stay readable until the next Begin, while a scan result arriving
// after this gets None.
void TBDStartSequence::Reset()
{
    m_state = Empty;
    m_scanning = false;
}

// ---------------------------------------------------------------------------------------------

TBDCheckAction BDCheckAction(TDiscEditMode mode, bool trackNode, bool playlistChecked, bool merged)
{
    if (trackNode)
        return TBDCheckAction::ToggleTrack;
    switch (mode) {
    case dem1Click: return TBDCheckAction::TogglePlaylist;
    // An unchecked playlist asks for its tracks instead of having its mark set directly.
    case demBatch: return playlistChecked ? TBDCheckAction::Nothing : TBDCheckAction::PrepareTracks;
    case demMulti: return merged ? TBDCheckAction::Nothing : TBDCheckAction::TogglePlaylist;
    }
    return TBDCheckAction::Nothing;
}

bool BDInCheckImage(int x, bool trackNode)
{
    return trackNode ? x >= 33 && x <= 54 : x >= 21 && x <= 39;
}

bool BDInBatchMark(int x, int col0, int col1, int col2, int col3)
{
    // Both ends are exclusive: columns of 200, 300, 100 and 60 give left = 602, so x from 603 to
    // 651 hits the mark.
    const int left = col0 + col1 + col2 + 2;
    return x > left && x < left + col3 - 10;
}

bool BDCanDragPlaylists(TDiscEditMode mode, bool merged) { return mode == demMulti && !merged; }

bool BDCanDragTracks(TDiscEditMode mode, bool merged)
{
    return mode == demBatch || (mode == demMulti && merged);
}

int BDDropIndex(int from, int target, TBDDropPos pos)
{
    if (from < 0 || target < 0 || target == from)
        return -1;
    switch (pos) {
    case TBDDropPos::Above:
        // Above the next row is where the dragged row already lies.
        if (target == from + 1)
            return -1;
        // Taking the row out shifts those after it up by one: from 1 to above 4 gives 3, from 4 to
        // above 1 gives 1.
        return target > from ? target - 1 : target;
    case TBDDropPos::Below:
        if (target == from - 1)
            return -1;
        // The same shift seen from below: from 1 to below 3 gives 3, from 4 to below 1 gives 2.
        return target > from ? target : target + 1;
    case TBDDropPos::On:
        return target;
    case TBDDropPos::Nowhere:
        break;
    }
    return -1;
}

int BDCoverDropIndex(int from, int target, TBDDropPos pos, int count)
{
    if (from < 0 || from >= count)
        return -1;
    int to = count - 1;
    if (target >= 0 && pos != TBDDropPos::Nowhere) {
        switch (pos) {
        // With 5 covers, moving 1 above 3 gives 2. Moves without effect are not sorted out here
        // but by the comparison at the end.
        case TBDDropPos::Above: to = target - (from < target ? 1 : 0); break;
        case TBDDropPos::Below: to = target + (from > target ? 1 : 0); break;
        default: to = target; break;
        }
    }
    to = qBound(0, to, count - 1);
    return to == from ? -1 : to;
}

int BDUnnamedEditionCount(const QList<Tmpls_Data *> &editions, int count)
{
    int n = 0;
    for (int i = 0; i < qMin(count, int(editions.size())); ++i)
        if (editions.at(i) && editions.at(i)->EditionName.isEmpty())
            ++n;
    return n;
}

void BDNameUnnamedEditions(const QList<Tmpls_Data *> &editions, int count)
{
    // The number is the position and not a running count: if only the second of three has a name,
    // the others become 1 and 3.
    for (int i = 0; i < qMin(count, int(editions.size())); ++i)
        if (Tmpls_Data *p = editions.at(i); p && p->EditionName.isEmpty())
            p->EditionName = LangComponentText(79) + QLatin1Char(' ') + QString::number(i + 1);
}
