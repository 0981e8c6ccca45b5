/*
 * Reads a disc folder or a single IFO into title sets and turns the program chains and language
 * units of a set into titles and menus. Scan finds the files, LoadIFO parses them and
 * BuildTitlesAndMenus makes the items. A multi-title run later calls BuildSelectedTitles,
 * BuildVobIDList and then the audio and subtitle list builders, in that order, because the later
 * steps read MainTitle and SelectedTitles. Titles and menus point into the parser's chains and
 * VobID lists, so they must not outlive their TIFO_Data.
 */
#include "DvdTitleData.h"
#include "base/Texts.h"

#include "disc2mkv/DiscPageSettings.h"
#include "mktools/MkToolsInterface.h"
#include "model/CuttingJoin.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace {

QString DvdQuoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// --- titles ----------------------------------------------------------------------------------

TTitle_Data::TTitle_Data()
{
    // In the other modes CutJoin stays null, so code that uses it has to test the pointer first.
    if (DVD2mkvSettings().DVD2mkvMode == demBatch)
        CutJoin = std::make_unique<TCutting_Join>();
}

TTitle_Data::~TTitle_Data() = default;

TDataAudio *TTitle_Data::FirstSelectedAudio() const
{
    for (TDataTrack *track : Tracks)
        if (track->Kind == dtkAudio && static_cast<TDataAudio *>(track)->Selected)
            return static_cast<TDataAudio *>(track);
    return nullptr;
}

TDataAudio *TTitle_Data::AudioByTrackID(int id) const
{
    // Track numbers are kept as text, so the match is on the plain decimal form: 1 finds "1" but
    // not "01".
    const QString text = QString::number(id);
    for (TDataTrack *track : Tracks)
        if (track->Kind == dtkAudio && track->TrackID == text)
            return static_cast<TDataAudio *>(track);
    return nullptr;
}

bool TTitle_Data::MoveTrack(int from, int to)
{
    if (!Tracks.InRange(from) || !Tracks.InRange(to))
        return false;
    // All lists are checked before the first one is changed; a refusal halfway through would leave
    // the appended titles in another track order than this one.
    for (TTitle_Data *other : OtherTitles)
        if (!other->Tracks.InRange(from) || !other->Tracks.InRange(to))
            return false;
    Tracks.Move(from, to);
    for (TTitle_Data *other : OtherTitles)
        other->Tracks.Move(from, to);
    return true;
}

QString TTitle_Data::GetVideoFileList()
{
    if (m_videoFileListDone)
        return m_videoFileList;
    const TDataTrack *first = Tracks.First();
    // This answer is not remembered, so a call made before the demux has filled the tracks does
    // not block a later one from finding the video.
    if (!first || first->Kind != dtkVideo)
        return QString();
    const auto *video = static_cast<const TDataVideo *>(first);
    // With VOB demuxing, a source a.vob with the further file b.vob gives "a.vob","b.vob", quotes
    // included; otherwise the bare path is returned without quotes.
    if (DVD2mkvSettings().VobDemux) {
        QStringList files{DvdQuoted(video->SourceFile)};
        for (const QString &other : video->Identify.Container.OtherFiles)
            files << DvdQuoted(other);
        m_videoFileList = files.join(QLatin1Char(','));
    } else {
        m_videoFileList = video->SourceFile;
    }
    m_videoFileListDone = true;
    return m_videoFileList;
}

// --- one IFO ---------------------------------------------------------------------------------

TIFO_Data::TIFO_Data(const QString &fileName) : TIFOvtsParser(fileName) {}

TIFO_Data::~TIFO_Data() = default;

TTitle_Data *TIFO_Data::GetSelectedTitle(int i) const
{
    return i >= 0 && i < SelectedTitles.size() ? SelectedTitles.at(i) : nullptr;
}

bool IsConvertibleTitle(const TPGCTable &pgc, const TDisc2mkvSettings &settings)
{
    // A chain without playing time is refused even when MinPlayDuration is 0, which the next test
    // alone would let through.
    if (pgc.PlaybackTime <= 0)
        return false;
    // PlaybackTime counts nanoseconds. The setting is widened before multiplying because even 3
    // seconds, 3000000000, no longer fit a signed 32-bit integer.
    if (pgc.PlaybackTime < qint64(settings.MinPlayDuration) * 1000000000LL)
        return false;
    return pgc.Programs >= settings.MinChapterCount;
}

void TIFO_Data::BuildTitlesAndMenus()
{
    // Clearing destroys the old titles, so pointers in SelectedTitles and MainTitle are stale
    // afterwards until BuildSelectedTitles and BuildVobIDList set them again.
    Titles.Clear();
    MenuList.Clear();
    const TDisc2mkvSettings settings = Disc2mkvSettings();
    const QString prefix = QStringLiteral("I") + VtsNumber;

    for (int i = 0; i < PgcCount; ++i) {
        TPGCTable *pgc = GetPGCTable(i);
        if (!pgc || !IsConvertibleTitle(*pgc, settings))
            continue;
        // With VtsNumber "01", the second chain is named I01_T2, and its third angle I01_T2_A3.
        // Skipped chains still use up their number, so the name keeps pointing at the chain's
        // place in the IFO.
        const QString name = prefix + QStringLiteral("_T") + QString::number(i + 1);
        // A MaxAngles of 0 or 1 gives one pass, which takes the chain's own VobID list and leaves
        // Angle at 0.
        const int angles = pgc->MaxAngles > 1 ? pgc->MaxAngles : 1;
        for (int a = 1; a <= angles; ++a) {
            // A chain can claim more angles than it has lists for; such angles have no cells.
            const QStringList *list = angles > 1 ? pgc->GetAngleList(a - 1) : &pgc->VobIds;
            if (!list)
                continue;
            auto title = std::make_unique<TTitle_Data>();
            title->ProgramChain = pgc;
            title->TitleNumber = i + 1;
            title->Angle = quint8(angles > 1 ? a : 0);
            title->VobIDList = list;
            title->VobIDText = list->join(QLatin1Char(','));
            title->Name = angles > 1 ? name + QStringLiteral("_A") + QString::number(a) : name;
            Titles.Append(std::move(title));
        }
    }

    int counter = 0;
    for (int u = 0; u < Menus.Count(); ++u) {
        const TLanguageUnitHead *unit = Menus.GetLanguageUnit(u);
        if (!unit)
            continue;
        for (int m = 0; m < unit->Count(); ++m) {
            // Counted before the checks below, so a menu that is left out still takes a number and
            // the others keep their position in the menu table.
            ++counter;
            TPGCTable *pgc = unit->GetMenuPGC(m);
            if (!pgc || pgc->PlaybackTime == 0)
                continue;
            auto menu = std::make_unique<TMenu_Data>();
            menu->LanguageUnit = quint8(u + 1);
            menu->MenuNumber = m + 1;
            menu->CounterText = QString::number(counter);
            menu->VobIDList = &pgc->VobIds;
            menu->VobIDText = pgc->VobIds.join(QLatin1Char(','));
            menu->ProgramChain = pgc;
            menu->Name = prefix + QStringLiteral("_LU") + QString::number(u + 1) + QStringLiteral("_M")
                         + QString::number(m + 1);
            MenuList.Append(std::move(menu));
        }
    }
}

void TIFO_Data::BuildSelectedTitles()
{
    // The selection follows the order of Titles, and its first entry becomes the main title in
    // BuildVobIDList.
    SelectedTitles.clear();
    for (TTitle_Data *title : Titles)
        if (title->Selected) {
            SelectedTitles << title;
            if (title->ProgramChain)
                title->ProgramChain->ComputeChapterDurations();
        }
}

namespace {

// The chain's durations run parallel to its own VobID list; an angle's list is a selection of
// it, so its positions are looked up there.
bool VobIDDuration(const TTitle_Data &title, int k, const QString &vobID, qint64 &duration)
{
    const TPGCTable *pgc = title.ProgramChain;
    if (!pgc)
        return false;
    // For a chain A, B, C and an angle list A, C, the entry C has k = 1 but its duration stands at
    // position 2. Using k there would return the duration of B.
    const int pos = title.Angle == 0 ? k : int(pgc->VobIds.indexOf(vobID));
    if (pos < 0 || pos >= pgc->VobIdDurations.size())
        return false;
    duration = pgc->VobIdDurations.at(pos);
    return true;
}

QString MissingDuration(const TTitle_Data &title, const QString &vobID)
{
    return OwnText(QStringLiteral("VobID %1 of title %2 has no duration in its program chain."))
        .arg(vobID, title.Name);
}

} // namespace

bool TIFO_Data::BuildVobIDList()
{
    // The entry exists only when the parse succeeded: the text is free for this list's errors.
    ErrorText.clear();
    // Lays the selected titles end to end as one list of VobIDs: first the whole list of the main
    // title, then from the others what is not yet there. On failure VobIDText still matches the
    // entries made so far.
    VobIDs.Clear();
    VobIDText.clear();
    MainTitle = SelectedTitles.value(0);
    AngleGroup = false;
    if (!MainTitle || !MainTitle->VobIDList) {
        ErrorText = OwnText(QStringLiteral("No title is selected."));
        return false;
    }
    // Titles appended by an earlier multi-title demux are dropped here, so a repeated run does not
    // add them twice.
    MainTitle->OtherTitles.Clear();
    const TTitle_Data *second = SelectedTitles.value(1);
    // Comparing the first two selected titles decides this: the same chain means they are angles
    // of it, and RunMultiDemux then skips the stream matching before the main demux.
    AngleGroup = second && second->ProgramChain == MainTitle->ProgramChain;

    QStringList remembered;
    qint64 end = 0;
    // The running end places an entry directly after the one before: durations of 4 and 6 seconds
    // give 0 to 4 and 4 to 10.
    auto append = [&](const TTitle_Data &title, const QString &vobID, qint64 duration, TPGCTable *chain) {
        auto entry = std::make_unique<TDataVobID>();
        entry->VobID = vobID;
        entry->TitleNumberText = QString::number(title.TitleNumber);
        entry->AngleText = QString::number(title.Angle);
        entry->Duration = duration;
        entry->Start = end;
        entry->End = end + duration;
        entry->ProgramChain = chain;
        end = entry->End;
        VobIDs.Append(std::move(entry));
        remembered << vobID;
    };

    const QStringList &mainList = *MainTitle->VobIDList;
    for (int k = 0; k < mainList.size(); ++k) {
        qint64 duration = 0;
        if (!VobIDDuration(*MainTitle, k, mainList.at(k), duration)) {
            ErrorText = MissingDuration(*MainTitle, mainList.at(k));
            VobIDText = remembered.join(QLatin1Char(','));
            return false;
        }
        // Main entries are added without a duplicate test, so there are exactly as many as the
        // main list is long. RunMultiDemux counts on this to find where the other titles' entries
        // begin.
        append(*MainTitle, mainList.at(k), duration, nullptr);
    }

    // Converts milliseconds to nanoseconds: 500 becomes 500000000. Zero turns the test on short
    // last VobIDs off.
    const qint64 lastMin = qint64(DVD2mkvSettings().IgnoreLastVobID_Time) * 1000000LL;
    for (int t = 1; t < SelectedTitles.size(); ++t) {
        TTitle_Data *title = SelectedTitles.at(t);
        if (!title->VobIDList)
            continue;
        const QStringList &list = *title->VobIDList;
        for (int k = 0; k < list.size(); ++k) {
            const QString &v = list.at(k);
            // Material that titles or angles have in common goes into the joined output once, at
            // its first place.
            if (remembered.contains(v))
                continue;
            qint64 duration = 0;
            if (!VobIDDuration(*title, k, v, duration)) {
                ErrorText = MissingDuration(*title, v);
                VobIDText = remembered.join(QLatin1Char(','));
                return false;
            }
            // Just the last entry of a title is dropped for being short. It is not remembered, so
            // a later title that has it elsewhere in its list can still bring it in.
            if (k == list.size() - 1 && lastMin != 0 && duration < lastMin)
                continue;
            append(*title, v, duration, title->ProgramChain);
        }
    }
    VobIDText = remembered.join(QLatin1Char(','));
    return true;
}

void TIFO_Data::BuildAudioList(bool fromTracks)
{
    AudioList.clear();
    if (!MainTitle)
        return;
    // After the main title's demux the list comes from the tracks really found; before it, from
    // what the chain's stream controls announce.
    if (fromTracks) {
        // Starts at 1 because item 0 is the video.
        for (int i = 1; i < MainTitle->Tracks.Count(); ++i)
            if (const TDataTrack *t = MainTitle->Tracks.At(i); t->Kind == dtkAudio)
                AudioList << static_cast<const TDataAudio *>(t)->StreamText;
        return;
    }
    if (!MainTitle->ProgramChain)
        return;
    for (const TAudioStreamControl &c : MainTitle->ProgramChain->AudioControls)
        if (c.Available && !c.StreamId.isEmpty())
            AudioList << c.StreamId;
    // Leaves the streams the selected titles share: if the main title has 0x80 and 0x81 and the
    // second title's summary has just 0x80, then 0x81 goes. A title without a chain removes
    // nothing.
    for (int t = 1; t < SelectedTitles.size(); ++t)
        if (const TPGCTable *pgc = SelectedTitles.at(t)->ProgramChain)
            AudioList.removeIf([pgc](const QString &s) { return !pgc->AudioSummary.contains(s); });
}

void TIFO_Data::BuildSubPicList(bool fromTracks)
{
    SubPicList.clear();
    if (!MainTitle)
        return;
    if (fromTracks) {
        for (int i = 1; i < MainTitle->Tracks.Count(); ++i)
            if (const TDataTrack *t = MainTitle->Tracks.At(i); t->Kind == dtkSubPic)
                SubPicList << static_cast<const TDataSubPic *>(t)->StreamText;
        return;
    }
    if (!MainTitle->ProgramChain)
        return;
    for (const TSubPicStreamControl &c : MainTitle->ProgramChain->SubPicControls) {
        if (!c.Available)
            continue;
        // One control can name several streams, and two controls can name the same one, so
        // duplicates are left out here.
        for (const TSubPicStreamId &stream : c.Streams)
            if (!stream.Id.isEmpty() && !SubPicList.contains(stream.Id))
                SubPicList << stream.Id;
    }
    for (int t = 1; t < SelectedTitles.size(); ++t)
        if (const TPGCTable *pgc = SelectedTitles.at(t)->ProgramChain)
            SubPicList.removeIf([pgc](const QString &s) { return !pgc->SubPicSummary.contains(s); });
}

// --- the scan --------------------------------------------------------------------------------

TDVD2mkv::TDVD2mkv(const QString &path) : SourcePath(path)
{
    Scan();
}

TDVD2mkv::~TDVD2mkv() = default;

void TDVD2mkv::Scan()
{
    ErrorText.clear();
    const QFileInfo info(SourcePath);
    // A path that is neither a folder nor a file leaves IFOs and ErrorText empty.
    if (info.isDir()) {
        QString folder = FindDiscFolder(SourcePath, QStringLiteral("VIDEO_TS"));
        // Without a VIDEO_TS folder the given folder itself is searched for IFO files.
        if (folder.isEmpty())
            folder = SourcePath;
        QDir dir(folder);
        // Title sets only: "VIDEO_TS.IFO" (the video manager) does not match.
        QStringList names = dir.entryList({QStringLiteral("*_0.IFO")},
                                          QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
        // The directory is read unsorted, so sorting by name is what puts the title sets in a
        // fixed order.
        std::sort(names.begin(), names.end());
        for (const QString &name : names)
            LoadIFO(dir.filePath(name));
    } else if (info.isFile()) {
        LoadIFO(SourcePath);
    }
}

void TDVD2mkv::LoadIFO(const QString &fileName)
{
    auto ifo = std::make_unique<TIFO_Data>(fileName);
    bool parsed = false;
    try {
        parsed = ifo->Parse(ptDVD2mkv);
    } catch (const std::exception &e) {
        ifo->ErrorText = QString::fromUtf8(e.what());
    }
    // A file that fails adds its reason to ErrorText and is left out of IFOs, while the scan goes
    // on with the next. A thrown error ends up here too, as parsed is still false.
    if (!parsed) {
        const QString reason =
            ifo->ErrorText.isEmpty() ? OwnText(QStringLiteral("The file is no DVD video title set.")) : ifo->ErrorText;
        ErrorText += QStringLiteral("\n\n") + fileName + QLatin1Char('\n') + reason;
        return;
    }
    // The list takes ownership before the titles are built; ifo is empty from here on, so the
    // returned pointer is used.
    TIFO_Data *entry = IFOs.Append(std::move(ifo));
    entry->BuildTitlesAndMenus();
}
