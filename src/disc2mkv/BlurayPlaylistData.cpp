/*
 * Loads the playlists of a Blu-ray source, one entry for each angle, and derives their clip lists,
 * texts and track descriptions. ScanBluray finds the folder, LoadMpls parses and filters a file,
 * and ApplyClipIgnore rebuilds an entry's clips from the parser's list and the ignore flags. The
 * angles of one file share a parser. In eac3to mode SetEac3toPlaylists has to run before a folder
 * scan, which loads just the numbers it collected. BuildMultiClipList works later on
 * SelectedPlaylists, whose plain pointers are valid only while the playlist list keeps its
 * entries.
 */
#include "BlurayPlaylistData.h"
#include "base/Texts.h"

#include "disc2mkv/BlurayDemuxNames.h"

#include "base/RegEx.h"
#include "disc2mkv/DiscPageSettings.h"
#include "mktools/MkToolsInterface.h"
#include "model/CuttingJoin.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

// Parser durations count in these ticks, while the limits in the settings are in seconds.
constexpr qint64 TicksPerSecond = 45000;

QString Quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The disc's own folder names sit at the end of a path; a folder further up that happens to
// hold the same word ("My Playlists", "Streaming") is left alone.
QString ReplaceLast(const QString &text, const QString &what, const QString &with)
{
    // Letter case is ignored, so a disc copied with lower-case folder names is handled too.
    const qsizetype pos = text.lastIndexOf(what, -1, Qt::CaseInsensitive);
    if (pos < 0)
        return text;
    QString result = text;
    return result.replace(pos, what.size(), with);
}

// Nothing is put between folder and clip, so streamFolder has to end in a slash; ScanBluray adds
// it. Two clips give "folder/00001.m2ts"+"folder/00002.m2ts", each path in its own quotes.
QString QuotedClipPaths(const QString &streamFolder, const QStringList &clips)
{
    QStringList files;
    for (const QString &clip : clips)
        files << Quoted(streamFolder + clip + QStringLiteral(".m2ts"));
    return files.join(QLatin1Char('+'));
}

void ReplaceFirstIgnoringCase(QString &text, const QString &what, const QString &with)
{
    const qsizetype pos = text.indexOf(what, 0, Qt::CaseInsensitive);
    if (pos >= 0)
        text.replace(pos, what.size(), with);
}

} // namespace

QString ClipListText(const QStringList &clips)
{
    // A single clip stays on the line of its caption; a longer list starts on a new line.
    if (clips.size() == 1)
        return clips.first();
    QString text;
    for (int i = 0; i < clips.size(); ++i) {
        text += (i == 0 ? QStringLiteral("\n") : QStringLiteral("+")) + clips.at(i);
        // The break follows indices 7, 14 and so on, so the first row holds eight clips and later
        // full rows seven. With nine clips the second row is "+" and the ninth clip.
        if (i > 0 && i % 7 == 0)
            text += QLatin1Char('\n');
    }
    return text;
}

bool HasRepeatedClips(const QStringList &clips)
{
    if (clips.size() < 2)
        return false;
    // A copy is sorted because the caller's order is the play order; sorting brings equal names
    // together even when they were far apart.
    QStringList sorted = clips;
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

// --- one playlist ----------------------------------------------------------------------------

Tmpls_Data::Tmpls_Data(TBD2mkv *owner, const QString &file, std::shared_ptr<TmplsParser> parser)
    : Parser(std::move(parser)), Number(QFileInfo(file).fileName().left(5)), File(file), m_owner(owner)
{
    // CutJoin stays null in the other edit modes, so its users have to test it.
    if (owner && owner->EditMode() == demBatch)
        CutJoin = std::make_unique<TCutting_Join>();
}

Tmpls_Data::~Tmpls_Data() = default;

bool Tmpls_Data::IdentifyPlaylist(const std::atomic<bool> *cancel)
{
    TMTX mtx;
    mtx.CancelToken = cancel;
    // IdentifyFull runs before TakeIdentify is entered, so mtx already holds the tracks or the
    // error text by then.
    return TakeIdentify(mtx, mtx.IdentifyFull(File));
}

bool Tmpls_Data::TakeIdentify(const TMTX &mtx, bool identified)
{
    // A failure leaves the Identify data and the Identified flag of an earlier run as they were.
    if (!identified) {
        IdentifyError = mtx.ErrorText.isEmpty() ? OwnText(QStringLiteral("mkvmerge could not identify \"%1\".")).arg(File)
                                                : mtx.ErrorText;
        // The disc gets the text as well, where a caller that holds only the disc can read it.
        if (m_owner)
            m_owner->ErrorText = IdentifyError;
        return false;
    }
    IdentifyError.clear();
    Identify = mtx.Identify;
    Identified = true;
    // The descriptions have to be built before the loop below copies them to the other angles.
    BuildDescriptions();
    // mkvmerge was given the file and not an angle, so one result serves each angle entry of that
    // file and saves further runs. Angle 0 marks a playlist without such siblings.
    if (Angle > 0 && m_owner)
        for (Tmpls_Data *other : m_owner->Playlists)
            if (other != this && other->File == File && other->Angle != Angle) {
                other->Identify = Identify;
                other->Identified = true;
                other->VideoDescription = VideoDescription;
                other->AudioDescription = AudioDescription;
                other->SubtitleDescription = SubtitleDescription;
            }
    return true;
}

void Tmpls_Data::BuildDescriptions()
{
    VideoDescription.clear();
    AudioDescription.clear();
    SubtitleDescription.clear();
    const QString line = QStringLiteral("\n- ");
    const QString sep = QStringLiteral(", ");
    // Each line brings its own leading break, so a playlist without tracks of a kind keeps an
    // empty text. Track types other than these three are left out.
    for (const TIdentifyTrack &t : std::as_const(Identify.Tracks)) {
        if (t.TrackType == QLatin1String("video")) {
            VideoDescription += line + t.Codec + sep + t.PixelDimensions;
            // The search covers the whole text so far, but earlier lines were already shortened,
            // so the first match lies in the line just added.
            ReplaceFirstIgnoringCase(VideoDescription, QStringLiteral("MPEG-4p10/AVC/h.264"), QStringLiteral("AVC/h.264"));
            ReplaceFirstIgnoringCase(VideoDescription, QStringLiteral("MPEG-1/2"), QStringLiteral("MPEG 2"));
        } else if (t.TrackType == QLatin1String("audio")) {
            // The pages put their word for channels in place of "xxxxx".
            AudioDescription += line + t.Language + sep + t.Codec + sep + QString::number(t.AudioChannels)
                                + QStringLiteral(" xxxxx") + sep + QString::number(t.AudioSamplingFrequency);
        } else if (t.TrackType == QLatin1String("subtitles")) {
            SubtitleDescription += line + t.Language + sep + t.Codec;
        }
    }
}

TTrack_Data *Tmpls_Data::TrackByID(int id) const
{
    // TrackID is text, so the number is converted once for the comparison. Tracks that are not
    // from the disc are passed over even if their id is equal.
    const QString text = QString::number(id);
    for (TTrack_Data *t : Tracks)
        if (t->IsDiscTrack() && t->TrackID == text)
            return t;
    return nullptr;
}

TTrack_Data *Tmpls_Data::FirstSelectedVideo() const
{
    // List order decides: an external track placed before a disc track is the one returned.
    for (TTrack_Data *t : Tracks)
        if (t->Selected && (t->Kind == ttyVid || t->Kind == ttyVidExtern))
            return t;
    return nullptr;
}

TTrack_Data *Tmpls_Data::FirstSelectedAudio() const
{
    for (TTrack_Data *t : Tracks)
        if (t->Selected && (t->Kind == ttyAud || t->Kind == ttyAudExtern))
            return t;
    return nullptr;
}

// With discOnly, true means that no disc track is selected. Without it, true means that nothing is
// selected at all, external tracks included. An empty track list gives true either way.
bool Tmpls_Data::OnlyExternalTracks(bool discOnly) const
{
    for (const TTrack_Data *t : Tracks) {
        if (discOnly && t->Selected && t->IsDiscTrack())
            return false;
        if (!discOnly && t->Selected)
            return false;
    }
    return true;
}

void Tmpls_Data::SetIgnoreRepeatedClips(bool value)
{
    // An unchanged value skips the rebuild of the clip list and the chapters.
    if (value == IgnoreRepeatedClips)
        return;
    IgnoreRepeatedClips = value;
    ApplyClipIgnore();
}

void Tmpls_Data::SetIgnoreFirstClip(bool value)
{
    if (value == IgnoreFirstClip)
        return;
    IgnoreFirstClip = value;
    // The rebuild starts from the parser's list, so the flags can change in any order, and
    // clearing one brings its clips back.
    ApplyClipIgnore();
}

void Tmpls_Data::SetIgnoreLastClip(bool value)
{
    if (value == IgnoreLastClip)
        return;
    IgnoreLastClip = value;
    ApplyClipIgnore();
}

const QStringList *Tmpls_Data::ParserClipList() const
{
    if (!Parser)
        return nullptr;
    // Angles 0 and 1 both use the main clip list; the parser's further lists start with angle 2 at
    // index 0.
    return Angle <= 1 ? &Parser->ClipList : Parser->GetClipList(Angle - 2);
}

// Works from the back to the front, so that the index of each removed clip is still its original
// play item number. Clips A B A C with all three flags set: item 3 goes as the last, item 2 as a
// repeat of A, item 0 as the first; B remains and ignored holds 3, 2, 0.
void Tmpls_Data::ApplyClipIgnore()
{
    const QStringList *source = ParserClipList();
    ClipList = source ? *source : QStringList();
    QStringList ignored;
    // n counts the play items still in use; the n > 1 tests below keep the repeat and first-clip
    // passes from using up the last one.
    int n = Parser ? int(Parser->Items.size()) : 0;
    // The clip list runs parallel to the play items; a shorter one only loses what it has.
    if (IgnoreLastClip && n > 0) {
        --n;
        ignored << QString::number(n);
        if (n < ClipList.size())
            ClipList.removeAt(n);
    }
    if (n > 1 && IgnoreRepeatedClips)
        for (int i = n - 1; i >= 1; --i) {
            if (i >= ClipList.size())
                continue;
            // An earlier equal clip makes this one the repeat, so the first occurrence is the one
            // kept.
            if (ClipList.indexOf(ClipList.at(i)) < i) {
                --n;
                ignored << QString::number(i);
                ClipList.removeAt(i);
            }
        }
    if (n > 1 && IgnoreFirstClip) {
        --n;
        ignored << QStringLiteral("0");
        if (!ClipList.isEmpty())
            ClipList.removeAt(0);
    }
    BuildClipText();
    // The quoted paths were built from the old list; this also gives up a text set by
    // SetJoinedClips.
    m_quotedClipFilesDone = false;
    if (Parser)
        Parser->ChaptersToStrings(ignored);
}

void Tmpls_Data::BuildClipText()
{
    ClipText = ClipListText(ClipList);
}

QString Tmpls_Data::GetQuotedClipFiles()
{
    if (m_quotedClipFilesDone)
        return m_quotedClipFiles;
    // Without an owner the paths are bare file names.
    m_quotedClipFiles = QuotedClipPaths(m_owner ? m_owner->StreamFolder : QString(), ClipList);
    m_quotedClipFilesDone = true;
    return m_quotedClipFiles;
}

// GetQuotedClipFiles returns by value, so the replacement leaves the stored text with its plus
// signs.
QString Tmpls_Data::CutJoinVideoFiles() { return GetQuotedClipFiles().replace(QLatin1Char('+'), QLatin1Char(',')); }

void Tmpls_Data::SetJoinedClips(const QString &clipText, const QString &quotedClipFiles)
{
    ClipText = clipText;
    m_quotedClipFiles = quotedClipFiles;
    // Marking the text as done makes GetQuotedClipFiles return the joined paths instead of
    // rebuilding them from this playlist's own ClipList.
    m_quotedClipFilesDone = true;
}

// --- the disc --------------------------------------------------------------------------------

TBD2mkv::TBD2mkv(const QString &path) : SourcePath(path)
{
    // Both values are taken once, so the scan, the listing and the entries of this disc work with
    // the same mode even if the settings change meanwhile.
    const TBD2mkvSettings s = BD2mkvSettings();
    m_useEac3toList = s.Use_eac3to_mpls_only;
    m_editMode = s.BDEditMode;
}

TBD2mkv::~TBD2mkv()
{
    // Entries point into the playlist list.
    SelectedPlaylists.clear();
}

void TBD2mkv::ScanBluray()
{
    ErrorText.clear();
    // These pointers refer to entries that the next call deletes, so they go first.
    SelectedPlaylists.clear();
    Playlists.Clear();
    Covers.Clear();
    StreamFolder.clear();
    try {
        const QFileInfo info(SourcePath);
        const bool folderScan = info.isDir();
        if (folderScan) {
            // The search goes from BDMV to PLAYLIST inside it, then to PLAYLIST from the source
            // itself, and ends with the source folder as it is. The source may therefore be the
            // disc's root or a folder further in.
            QString folder = FindDiscFolder(SourcePath, QStringLiteral("BDMV"));
            folder = folder.isEmpty() ? QString() : FindDiscFolder(folder, QStringLiteral("PLAYLIST"));
            if (folder.isEmpty())
                folder = FindDiscFolder(SourcePath, QStringLiteral("PLAYLIST"));
            if (folder.isEmpty())
                folder = SourcePath;
            LoadPlaylistFolder(folder + QLatin1Char('/'));
        } else if (info.isFile()) {
            // A playlist chosen as a file is loaded whatever its length or chapter count.
            LoadMpls(SourcePath, false);
        }
        if (Playlists.IsEmpty())
            return;
        const QString first = QFileInfo(Playlists.First()->File).path();
        // For a file in /disc/BDMV/PLAYLIST this gives /disc/BDMV/STREAM/. A path without PLAYLIST
        // is kept, so the clips are then expected beside the playlist.
        StreamFolder = ReplaceLast(first, QStringLiteral("PLAYLIST"), QStringLiteral("STREAM")) + QLatin1Char('/');
        if (BD2mkvSettings().UseCovers)
            LoadCovers();
        // A list from eac3to keeps the order of its listing.
        if (folderScan && !m_useEac3toList)
            SortPlaylists();
    } catch (const std::exception &e) {
        // The exception's text replaces the messages gathered so far; playlists loaded before it
        // stay in the list.
        ErrorText = QString::fromUtf8(e.what());
    }
}

void TBD2mkv::LoadPlaylistFolder(const QString &folder)
{
    if (m_useEac3toList) {
        // The numbers come from eac3to's own selection, so the limits on duration and chapters are
        // not applied.
        for (const QString &number : std::as_const(Eac3toPlaylistNumbers))
            LoadMpls(folder + number + QStringLiteral(".mpls"), false);
        return;
    }
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral("*.mpls")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names)
        LoadMpls(dir.filePath(name), true);
}

void TBD2mkv::LoadMpls(const QString &file, bool filter)
{
    auto parser = std::make_shared<TmplsParser>(file);
    if (!parser->ParseForBD2mkv()) {
        // Messages are appended, so one unreadable playlist does not hide the others and the scan
        // goes on.
        ErrorText += QStringLiteral("\n\n") + file + QLatin1Char('\n') + parser->ErrorText;
        return;
    }
    // Clip names become paths (STREAM folder, tool names): a playlist naming anything but a
    // plain clip is refused before a path is built from it.
    for (const TPlayItem &item : parser->Items) {
        QStringList names = item.AngleClips;
        names.prepend(item.ClipName);
        if (!AreSafeClipNames(names)) {
            ErrorText += QStringLiteral("\n\n") + file + QLatin1Char('\n') + OwnText(QStringLiteral("Invalid clip name in the playlist"));
            return;
        }
    }
    if (filter) {
        const TDisc2mkvSettings s = Disc2mkvSettings();
        const qint32 chapters = parser->ChapterCount - (parser->LastChapterNearEnd ? 1 : 0);
        // A minimum of 120 seconds means 5400000 ticks. The product is made in 64 bits because 32
        // bits end at about 47721 seconds. A duration of 0 is dropped even when the minimum is 0.
        if (chapters < s.MinChapterCount || parser->Duration == 0
            || qint64(parser->Duration) < qint64(s.MinPlayDuration) * TicksPerSecond)
            return;
    }

    const TBD2mkvSettings bd = BD2mkvSettings();
    auto entry = std::make_unique<Tmpls_Data>(this, file, parser);
    entry->ClipList = parser->ClipList;
    entry->BuildClipText();
    const TPlayItems &items = parser->Items;
    // A playlist of one clip keeps all three flags false, so ignoring clips automatically cannot
    // empty it.
    if (items.size() > 1) {
        entry->FirstClipShort = qint64(items.first().Duration) < qint64(bd.m2tsMinTimeFirst) * TicksPerSecond;
        entry->LastClipShort = qint64(items.last().Duration) < qint64(bd.m2tsMinTimeLast) * TicksPerSecond;
        entry->RepeatedClipFound = HasRepeatedClips(entry->ClipList);
    }

    const int angles = parser->MaxAngles;
    // The list now owns the entry and entry itself is empty, so the code below goes on with the
    // returned pointer.
    Tmpls_Data *first = Playlists.Append(std::move(entry));
    if (angles < 2) {
        first->Angle = 0;
        first->DisplayName = first->Number;
        ApplyAutoIgnore(*first);
        return;
    }
    first->Angle = 1;
    // Playlist 00800 with three angles appears as 00800_A1, 00800_A2 and 00800_A3.
    first->DisplayName = first->Number + QStringLiteral("_A1");
    ApplyAutoIgnore(*first);
    for (int a = 2; a <= angles; ++a) {
        const QStringList *clips = parser->GetClipList(a - 2);
        // An angle without a clip list is left out; the others keep their own numbers.
        if (!clips)
            continue;
        auto angle = std::make_unique<Tmpls_Data>(this, file, parser);
        angle->Angle = quint8(a);
        angle->DisplayName = first->Number + QStringLiteral("_A") + QString::number(a);
        angle->ClipList = *clips;
        angle->BuildClipText();
        angle->FirstClipShort = first->FirstClipShort;
        angle->LastClipShort = first->LastClipShort;
        angle->RepeatedClipFound = first->RepeatedClipFound;
        ApplyAutoIgnore(*Playlists.Append(std::move(angle)));
    }
}

void TBD2mkv::ApplyAutoIgnore(Tmpls_Data &playlist)
{
    playlist.IgnoreFirstClip = false;
    playlist.IgnoreLastClip = false;
    playlist.IgnoreRepeatedClips = false;
    if (!BD2mkvSettings().m2tsAutoIgnore)
        return;
    // With nothing to ignore, the clip list set by LoadMpls is already the right one.
    if (!playlist.FirstClipShort && !playlist.LastClipShort && !playlist.RepeatedClipFound)
        return;
    // The fields are written directly, since each setter would rebuild the list and the chapters
    // on its own; one ApplyClipIgnore covers all three.
    playlist.IgnoreFirstClip = playlist.FirstClipShort;
    playlist.IgnoreLastClip = playlist.LastClipShort;
    playlist.IgnoreRepeatedClips = playlist.RepeatedClipFound;
    playlist.ApplyClipIgnore();
}

void TBD2mkv::SortPlaylists()
{
    // The list owns its entries, so they are moved out, sorted as owning pointers and moved back;
    // the objects keep their addresses.
    std::vector<std::unique_ptr<Tmpls_Data>> items;
    while (!Playlists.IsEmpty())
        items.push_back(Playlists.Take(0));
    auto duration = [](const Tmpls_Data &p) { return p.Parser ? p.Parser->Duration : 0; };
    // Longest first, then by number, then by angle. The angles of one file share duration and
    // number, so they stay together in angle order.
    std::stable_sort(items.begin(), items.end(), [&](const auto &a, const auto &b) {
        if (duration(*a) != duration(*b))
            return duration(*a) > duration(*b);
        if (a->Number != b->Number)
            return a->Number < b->Number;
        return a->Angle < b->Angle;
    });
    for (auto &item : items)
        Playlists.Append(std::move(item));
}

void TBD2mkv::LoadCovers()
{
    // /disc/BDMV/STREAM/ becomes /disc/BDMV/META/DL/.
    const QDir dir(ReplaceLast(StreamFolder, QStringLiteral("STREAM"), QStringLiteral("META/DL")));
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.jpg")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // The comparison is strict, so of equally large files the first by name wins.
    int largest = -1;
    for (int i = 0; i < files.size(); ++i)
        if (largest < 0 || files.at(i).size() > files.at(largest).size())
            largest = i;
    // The largest image goes to the front and the rest keep their name order: sizes a 10, b 50, c
    // 30 give b, a, c.
    for (int i = 0; i < files.size(); ++i) {
        auto cover = std::make_unique<TCover>();
        cover->Path = files.at(i).filePath();
        cover->Name = files.at(i).fileName();
        if (i == largest)
            Covers.Insert(0, std::move(cover));
        else
            Covers.Append(std::move(cover));
    }
    if (TCover *front = Covers.First())
        front->Chosen = true;
}

bool TBD2mkv::HasChosenCover() const
{
    // With covers switched off, a mark left on a loaded cover does not count.
    if (!BD2mkvSettings().UseCovers)
        return false;
    for (const TCover *c : Covers)
        if (c->Chosen)
            return true;
    return false;
}

void TBD2mkv::SetEac3toPlaylists(const QString &listing)
{
    if (listing.isEmpty()) {
        Eac3toListing.clear();
        Eac3toPlaylistNumbers.clear();
        return;
    }
    Eac3toListing = listing;
    // Only full runs of 80 backspaces are removed; shorter ones stay in the text.
    Eac3toListing.remove(QString(80, QLatin1Char('\b')));
    if (!m_useEac3toList)
        return;
    // Numbers are kept in the order of the listing, each once. They add to those already held,
    // which only the call with an empty listing clears.
    TRegEx re(QStringLiteral("([\\d]{5}).mpls"));
    for (bool found = re.exec(Eac3toListing); found; found = re.execNext())
        if (!Eac3toPlaylistNumbers.contains(re.group(1)))
            Eac3toPlaylistNumbers << re.group(1);
}

bool TBD2mkv::BuildMultiClipList()
{
    ClipEntries.Clear();
    JoinedClipList.clear();
    Tmpls_Data *main = SelectedPlaylists.value(0);
    // An empty selection counts as success and leaves both lists empty.
    if (!main)
        return true;
    qint32 sum = 0;
    for (Tmpls_Data *p : std::as_const(SelectedPlaylists)) {
        const TPlayItems items = p->Parser ? p->Parser->Items : TPlayItems();
        for (int pos = 0; pos < p->ClipList.size(); ++pos) {
            const QString &clip = p->ClipList.at(pos);
            // The main playlist contributes every clip, repeats included; the others add only
            // clips not yet in the list. Main 1, 2, 1 and second 2, 3 give 1, 2, 1, 3.
            if (p != main && JoinedClipList.contains(clip))
                continue;
            int item = -1;
            if (!p->IgnoreRepeatedClips) {
                // Ignoring the first clip shifts the list by one against the play items, so
                // position 0 belongs to item 1; ignoring the last clip shifts nothing.
                item = pos + (p->IgnoreFirstClip ? 1 : 0);
                if (item >= items.size())
                    item = -1;
            } else {
                // Removed repeats leave gaps that a position cannot account for, so the first play
                // item naming the clip, in its main or angle names, is taken.
                for (int i = 0; i < items.size() && item < 0; ++i)
                    if (items.at(i).ClipName.contains(clip) || items.at(i).AngleClips.join(QString()).contains(clip))
                        item = i;
            }
            if (item < 0) {
                ErrorText = OwnText(QStringLiteral("Clip %1 of playlist %2 has no play item.")).arg(clip, p->DisplayName);
                // The entries made so far stay in ClipEntries, so the result is usable only after
                // true.
                return false;
            }
            auto entry = std::make_unique<Tm2ts_Data>();
            entry->ClipName = clip;
            entry->Duration = items.at(item).Duration;
            // Each clip starts where the one before it ended: durations of 45000 and 90000 ticks
            // give 0 to 45000 and 45000 to 135000.
            entry->Start = sum;
            entry->End = sum + entry->Duration;
            sum = entry->End;
            JoinedClipList << clip;
            ClipEntries.Append(std::move(entry));
        }
    }
    // The main playlist keeps its own clip list; its texts describe the joined output.
    const QString quoted = QuotedClipPaths(StreamFolder, JoinedClipList);
    // The main playlist comes first because the loop below copies its new ClipText to the others.
    main->SetJoinedClips(ClipListText(JoinedClipList), quoted);
    for (Tmpls_Data *p : std::as_const(SelectedPlaylists))
        if (p != main)
            p->SetJoinedClips(main->ClipText, quoted);
    return true;
}
