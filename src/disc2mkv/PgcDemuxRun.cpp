/*
 * Runs PgcDemux for a title, a VobID of a title or a menu, and turns the log it writes into a list
 * of video, audio and subpicture tracks. RunPgcDemux prepares the work folder, builds the
 * arguments and waits for the process; the two Parse methods then hand their item to ReadLog,
 * which joins the log's stream ids with the attributes of the IFO. The work folder stored in the
 * title or menu links these steps, so the demux has to come before the reading. In multi mode
 * SubPicRecords carries the subpicture layout of the main title over to the VobIDs read after it.
 * EndStep closes the work by claiming the files that can have been made in the folder.
 */
#include "PgcDemuxRun.h"

#include "base/Texts.h"
#include "langtags/LegacyLanguages.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/PgcDemux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <vector>

// ---------------------------------------------------------------------------------------------
// LogFile.txt

bool TPgcDemuxLog::Load(const QString &fileName)
{
    // Cleared before the file is opened, so a failed load leaves an empty log and not the sections
    // of an earlier one.
    m_sections.clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString section;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        // Splitting at the line feed leaves a carriage return on Windows line ends; trimming
        // removes it, so the test for the closing bracket works.
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            // The lookup alone creates the section, so HasSection also finds one that has a header
            // but no keys.
            m_sections[section.toLower()];
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" (index -1) and lines that start with it (index 0), which would
        // give an empty key.
        if (eq <= 0)
            continue;
        auto &keys = m_sections[section.toLower()];
        const QString key = line.left(eq).trimmed().toLower();
        // The first value of a repeated key wins. Section and key are stored in lower case, which
        // the lookups below rely on.
        if (!keys.contains(key))
            keys.insert(key, line.mid(eq + 1).trimmed());
    }
    return true;
}

bool TPgcDemuxLog::HasSection(const QString &section) const { return m_sections.contains(section.toLower()); }

// The default stands in for a missing section or key, not for an empty value: "Audio_1=" yields an
// empty string. Callers that need a value must test for that themselves.
QString TPgcDemuxLog::Value(const QString &section, const QString &key, const QString &def) const
{
    const auto s = m_sections.constFind(section.toLower());
    if (s == m_sections.constEnd())
        return def;
    return s->value(key.toLower(), def);
}

// ---------------------------------------------------------------------------------------------

namespace {

// Takes the two digits behind "0x": "0x81" gives "81". A shorter text gives fewer characters or
// none.
QString StreamDigits(const QString &streamText) { return streamText.mid(2, 2); }

// The usage text lists "," + stream id + chain number per chain; compared entry by entry so
// that chain 1 does not match an entry of chain 12.
bool UsedBy(const QString &usage, const QString &streamText, const QString &number)
{
    // For stream "0x80" and chain "1" the entry looked for is "0x801". An entry "0x8012" belongs
    // to chain 12 and differs as a whole, though it begins the same way.
    const QString wanted = streamText + number;
    const QStringList entries = usage.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &e : entries)
        if (e.compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Codes other than 0 to 4 give an empty text, which ReadLog stores as the track's content.
QString AudioContent(quint8 ext)
{
    switch (ext) {
    case 0: return LangComponentText(520);
    case 1: return LangComponentText(521);
    case 2: return LangComponentText(522);
    case 3: return LangComponentText(523);
    case 4: return LangComponentText(524);
    default: return {};
    }
}

// Subpictures number their contents differently from audio: code 13 here has the text that audio
// has under 3, and 14 the one under 4. Codes that are not in the table give an empty text.
QString SubPicContent(quint8 ext)
{
    static const QHash<int, int> texts = {{0, 520}, {1, 521}, {2, 528},  {3, 529},  {5, 530},  {6, 531},
                                          {7, 532}, {9, 533}, {13, 523}, {14, 524}, {15, 534}};
    const auto it = texts.constFind(ext);
    return it == texts.constEnd() ? QString() : LangComponentText(*it);
}

// The names returned are also the keys of AudioExtension, so a change here needs the same change
// there.
QString AudioFormat(quint8 coding)
{
    switch (coding) {
    case 0: return QStringLiteral("AC3");
    case 2: return QStringLiteral("Mpeg 1");
    case 3: return QStringLiteral("Mpeg 2");
    case 4: return QStringLiteral("LPCM");
    case 6: return QStringLiteral("DTS");
    case 7: return QStringLiteral("SDDS");
    default: return {};
    }
}

// A format that is not listed, the empty one included, gives no extension. PgcDemuxOutputNames
// therefore also lists the audio file name without one.
QString AudioExtension(const QString &format)
{
    static const QHash<QString, QString> ext = {{QStringLiteral("SDDS"), QStringLiteral(".dd+")},
                                                {QStringLiteral("Mpeg 2"), QStringLiteral(".mp2")},
                                                {QStringLiteral("Mpeg 1"), QStringLiteral(".mp1")},
                                                {QStringLiteral("LPCM"), QStringLiteral(".pcm")},
                                                {QStringLiteral("DTS"), QStringLiteral(".dts")},
                                                {QStringLiteral("AC3"), QStringLiteral(".ac3")}};
    return ext.value(format);
}

// Name and code of an attribute's language; "Undetermined"/"und" without one.
void AttributeLanguage(quint8 type, const QString &code, QString &name, QString &outCode)
{
    // A language code counts only with type 1; with another type the code is ignored even if it is
    // filled.
    if (type != 1 || code.isEmpty()) {
        name = QStringLiteral("Undetermined");
        outCode = QStringLiteral("und");
        return;
    }
    outCode = code;
    // A code without a description is shown as itself, so the name is not left empty when a code
    // is there.
    name = LanguageDescription(code, false);
    if (name.isEmpty())
        name = code;
}

void FillVideo(TDataVideo &v, const TVideoAttribute &a)
{
    v.AspectRatio = a.AspectRatio == 3 ? QStringLiteral("16:9") : QStringLiteral("4:3");
    static const char *const pal[] = {"720x576", "704x576", "352x576", "352x288"};
    static const char *const ntsc[] = {"720x480", "704x480", "352x480", "352x240"};
    // The resolution is an index into tables of four entries. Larger values become -1 and leave
    // the text empty instead of reading past the end. With standard 1, index 1 gives "704x576";
    // with another standard it gives "704x480".
    const int r = a.Resolution < 4 ? a.Resolution : -1;
    if (a.Standard == 1) {
        v.Standard = QStringLiteral("PAL");
        v.Resolution = r >= 0 ? QString::fromLatin1(pal[r]) : QString();
        // The film mode is filled for PAL only; the other branch leaves the field as it was.
        v.FilmMode = LangComponentText(a.FilmMode ? 527 : 526);
    } else {
        v.Standard = QStringLiteral("NTSC");
        v.Resolution = r >= 0 ? QString::fromLatin1(ntsc[r]) : QString();
    }
    // ReadLog makes the same test on CodingMode to choose between VideoFile.m2v and VideoFile.m1v,
    // so the two must stay in step.
    v.Format = a.CodingMode == 1 ? QStringLiteral("MPEG-2") : QStringLiteral("MPEG-1");
}

template <class T>
T *As(TDataTrack *t, TDVDTrackKind kind)
{
    // The cast is unchecked and relies on Kind naming the real type of the track. A null track or
    // one of another kind gives null, so callers can test the result alone.
    return t && t->Kind == kind ? static_cast<T *>(t) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------

void TPgcDemuxRun::DoLog(TLogTask task, const QString &param) const
{
    if (Log)
        Log(task, param);
}

QString TPgcDemuxRun::WorkFolder() const
{
    // A menu goes before a title when both are set; with neither the path is empty.
    return Menu ? Menu->WorkFolder : (Title ? Title->WorkFolder : QString());
}

void TPgcDemuxRun::Identify(const QString &file, TIdentifyJSONContent &record)
{
    TMTX mtx;
    mtx.CancelToken = Cancel;
    // A failed identification empties the record, so the caller does not keep data of another
    // file.
    if (mtx.IdentifyFull(file))
        record = mtx.Identify;
    else
        record = TIdentifyJSONContent();
}

// Lists names that may exist, not files that do: each stream gets every extension it could have
// been written with. Audio stream "0x81" gives "AudioFile_81", "AudioFile_81.ac3" and so on.
QStringList PgcDemuxOutputNames(const QStringList &audioStreams, const QStringList &subStreams)
{
    // PgcDemux's log, cell times and video, the VOBs of a -vob demux (cut at 1 GB, a title of a
    // dual-layer disc in nine at most), each stream's file, and what the subpicture steps make of
    // a subpicture stream.
    QStringList names{QStringLiteral("LogFile.txt"), QStringLiteral("Celltimes.txt"), QStringLiteral("VideoFile.m2v"),
                      QStringLiteral("VideoFile.m1v")};
    for (int n = 1; n <= 9; ++n)
        names << QStringLiteral("VTS_01_%1.VOB").arg(n);
    // A stream as the log and the IFO give it: "0x" and two hexadecimal digits.
    static const QRegularExpression streamForm(QStringLiteral("^0x[0-9A-Fa-f]{2}$"));
    // The form test drops empty values and the log's "None", so callers may pass raw log values.
    // Without it StreamDigits would make "ne" out of "None".
    for (const QString &stream : audioStreams)
        if (streamForm.match(stream).hasMatch())
            for (const char *ext : {"", ".ac3", ".dts", ".pcm", ".mp1", ".mp2", ".dd+"})
                names << QStringLiteral("AudioFile_") + StreamDigits(stream) + QLatin1String(ext);
    for (const QString &stream : subStreams)
        if (streamForm.match(stream).hasMatch())
            for (const char *ext : {".sup", ".IFO", ".idx", ".sub", "_forced.idx", "_forced.sub", "_dummy.idx",
                                    "_dummy.sub"})
                names << QStringLiteral("Subpictures_") + StreamDigits(stream) + QLatin1String(ext);
    names.removeDuplicates();
    return names;
}

// Call this after the log has been read and the subpictures converted, since the list also names
// the files those steps make. A second call does nothing, because the step is gone by then.
void TPgcDemuxRun::EndStep()
{
    if (!m_step)
        return;
    // The streams PgcDemux says it demuxed, those of the item's chain (a demux stopped before its
    // log), and those of the main title a VobID's dummies stand in for.
    QStringList audio, subs;
    TPgcDemuxLog log;
    // A log that can't be loaded is no error here; the chain and the records below still supply
    // stream ids.
    if (log.Load(m_step->Folder() + QStringLiteral("/LogFile.txt"))) {
        for (int n = 1; n <= 8; ++n)
            audio << log.Value(QStringLiteral("Audio Streams"), QStringLiteral("Audio_") + QString::number(n));
        // Subpicture keys have two digits, "Subs_01" to "Subs_32", while audio keys are not
        // padded.
        for (int n = 1; n <= 32; ++n)
            subs << log.Value(QStringLiteral("Subs Streams"), QStringLiteral("Subs_%1").arg(n, 2, 10, QLatin1Char('0')));
    }
    if (const TPGCTable *pgc = Menu ? Menu->ProgramChain : (Title ? Title->ProgramChain : nullptr)) {
        for (const TAudioStreamControl &c : pgc->AudioControls)
            if (c.Available)
                audio << c.StreamId;
        // One subpicture control can hold several stream ids, and each of them may have files of
        // its own.
        for (const TSubPicStreamControl &c : pgc->SubPicControls)
            if (c.Available)
                for (const TSubPicStreamId &id : c.Streams)
                    subs << id.Id;
    }
    for (const TSubPicStreamRecord &r : SubPicRecords)
        subs << r.StreamText;
    QStringList files;
    for (const QString &name : PgcDemuxOutputNames(audio, subs))
        files << m_step->Folder() + QLatin1Char('/') + name;
    // The files are claimed while the step still exists; the reset then ends it.
    m_step->Claim(files);
    m_step.reset();
}

bool TPgcDemuxRun::PrepareWorkFolder()
{
    QString folder;
    // A VobID works in the folder its title already names. Other items get one built from the
    // target folder, the output name if subfolders are wanted, and the item's name: "D:/out",
    // "Film" and "PGC_01" give "D:/out/Film/PGC_01".
    if (VobIDDemux && Title) {
        folder = Title->WorkFolder;
    } else {
        const QString a = Menu ? Menu->OutputName : (Title ? Title->OutputName : QString());
        const QString b = Menu ? Menu->Name : (Title ? Title->Name : QString());
        QString parent = TargetFolder;
        if (FileNameAsSubFolder) {
            parent = TargetFolder + QLatin1Char('/') + a;
            QString why;
            if (!MakeFolderPath(parent, why)) {
                DoLog(ltNoTempFolder, WorkFolderFailure(parent, why));
                return false;
            }
        }
        if (!b.isEmpty())
            folder = parent + QLatin1Char('/') + b;
    }
    // Only what this program made there goes unasked; a folder of someone else's is refused.
    QString why;
    if (!::PrepareWorkFolder(folder, ConfirmRemove, why)) {
        DoLog(ltNoTempFolder, WorkFolderFailure(folder, why));
        return false;
    }
    // The step is opened only once the folder is ready, so after a refusal above this call has
    // opened none. The folder is then stored in the item, where WorkFolder finds it for the
    // arguments and for the reading of the log.
    m_step = std::make_unique<TWorkFolderStep>(folder, Said);
    if (Menu)
        Menu->WorkFolder = folder;
    else
        Title->WorkFolder = folder;
    return true;
}

// Menus are demuxed with the plain PgcDemux even if the mod was found.
bool TPgcDemuxRun::UsesPgcDemuxMod() const { return !Menu && PgcDemuxModFound; }

QStringList TPgcDemuxRun::PgcDemuxArguments() const
{
    QStringList args;
    auto titleArgs = [&] {
        if (!Title)
            return;
        args << QStringLiteral("-pgc") << QString::number(Title->TitleNumber);
        if (Title->Angle != 0)
            args << QStringLiteral("-ang") << QString::number(Title->Angle);
    };
    if (Menu) {
        // A menu is addressed by its counter text together with "-menu", without an angle.
        args << QStringLiteral("-pgc") << Menu->CounterText << QStringLiteral("-menu");
    } else if (Mode == demMulti && VobIDDemux && VobID) {
        // A VobID brings its own title number and angle as text, so angle "0" is compared as a
        // string. Like a title's angle 0, it means that no "-ang" is passed.
        args << QStringLiteral("-pgc") << VobID->TitleNumberText;
        if (VobID->AngleText != QStringLiteral("0"))
            args << QStringLiteral("-ang") << VobID->AngleText;
        args << QStringLiteral("-vid") << VobID->VobID;
    } else {
        titleArgs();
    }
    if (UsesPgcDemuxMod() && PgcDemuxShowGUI)
        args << QStringLiteral("-guism");
    // With "-vob" the audio stays in the VOB, where ReadLog looks for it, but subpictures are
    // still written as separate files. Menus take the "-m2v" way whatever the disc settings say,
    // and ReadLog makes the same exception.
    if (!Menu && Dvd.VobDemux)
        args << QStringLiteral("-vob") << QStringLiteral("-noaud") << QStringLiteral("-sub");
    else
        args << QStringLiteral("-m2v");
    // The IFO file and the target folder have no switch of their own and come last, in this order.
    args << (IFO ? IFO->FileName : QString()) << WorkFolder();
    return args;
}

bool TPgcDemuxRun::RunPgcDemux()
{
    // This must come first: it sets the work folder that PgcDemuxArguments passes on.
    if (!PrepareWorkFolder())
        return false;
    TPgcDemux pd(UsesPgcDemuxMod());
    pd.Parameters = PgcDemuxArguments();
    pd.CancelToken = Cancel;
    if (Mode != demMulti)
        DoLog(ltPDMStart);
    QString error;
    if (!pd.Prepare(error)) {
        ErrorText = error;
        return false;
    }
    QByteArray output;
    while (pd.Running() || pd.NumBytesAvailable() > 0) {
        if (Cancelled()) {
            pd.Kill();
            return false;
        }
        output += pd.ReadAvailable();
        // The short wait keeps the loop coming back to the cancel test, so a cancelled demux is
        // killed soon and not left to run to its end.
        pd.WaitForOutput(10);
    }
    pd.WaitForEnd();
    output += pd.ReadAvailable();
    // Cancelling may also fall between the last pass of the loop and the end of the process; this
    // is then still reported as no success.
    if (Cancelled())
        return false;
    // A demux without its log is no success: saying so first and then that the log is missing
    // would contradict itself.
    const bool logWritten = QFileInfo::exists(WorkFolder() + QStringLiteral("/LogFile.txt"));
    if (pd.ExitCode() == 0 && logWritten) {
        DoLog(ltPDMEnd);
        return true;
    }
    if (!logWritten)
        DoLog(ltPDMNoLog);
    return false;
}

// ---------------------------------------------------------------------------------------------

namespace {

// What differs between reading a title and a menu.
struct TReadItem
{
    // All pointers are borrowed from the title or menu and the IFO for the length of one ReadLog
    // call. Pgc may be null and is tested there; the others must be set.
    TDataTrackList *Tracks = nullptr;
    const TPGCTable *Pgc = nullptr;
    QString Number;
    const TVideoAttribute *Video = nullptr;
    const TAudioAttributes *Audio = nullptr;
    const TSubPicAttributes *SubPic = nullptr;
    bool IsMenu = false;
};

} // namespace

bool TPgcDemuxRun::ParsePgcDemuxLog()
{
    if (!IFO || !Title)
        return false;
    TReadItem item;
    item.Tracks = &Title->Tracks;
    item.Pgc = Title->ProgramChain;
    // The number has to be the one the IFO's usage texts carry, since UsedBy matches streams by
    // it. For a VobID that is the title number stored with the VobID.
    item.Number = VobIDDemux && VobID ? VobID->TitleNumberText : QString::number(Title->TitleNumber);
    item.Video = &IFO->Title.Video;
    item.Audio = &IFO->Title.Audio;
    item.SubPic = &IFO->Title.SubPic;
    return ReadLog(&item);
}

bool TPgcDemuxRun::ParseMenuPgcDemuxLog()
{
    if (!IFO || !Menu)
        return false;
    TReadItem item;
    item.Tracks = &Menu->Tracks;
    item.Pgc = Menu->ProgramChain;
    item.Number = QString::number(Menu->MenuNumber);
    item.Video = &IFO->Menu.Video;
    item.Audio = &IFO->Menu.Audio;
    item.SubPic = &IFO->Menu.SubPic;
    item.IsMenu = true;
    return ReadLog(&item);
}

// The item comes as an untyped pointer because TReadItem is local to this source file. Callers
// must pass the address of a TReadItem, as the cast can't check it.
bool TPgcDemuxRun::ReadLog(const void *itemPtr)
{
    const TReadItem &item = *static_cast<const TReadItem *>(itemPtr);
    DoLog(ltPDMLogParsing);
    const QString work = WorkFolder();
    TPgcDemuxLog log;
    if (!log.Load(work + QStringLiteral("/LogFile.txt"))) {
        ErrorText = OwnText(QStringLiteral("PgcDemux wrote no readable LogFile.txt in %1")).arg(work);
        DoLog(ltPDMNoLog);
        return false;
    }
    // A log that does not say which streams were demuxed (empty, or cut before its stream
    // sections) is no reading of them: the item's streams would be taken as none.
    for (const QString &section : {QStringLiteral("Audio Streams"), QStringLiteral("Subs Streams")})
        if (!log.HasSection(section)) {
            ErrorText = OwnText(QStringLiteral("The log of PgcDemux \"%1\" does not say which streams it demuxed: its "
                                               "section [%2] is missing."))
                            .arg(work + QStringLiteral("/LogFile.txt"), section);
            return false;
        }
    const bool vobDemux = !item.IsMenu && Dvd.VobDemux;
    // In multi mode the main title is read with multiMain and fills SubPicRecords; each VobID is
    // read with multiVob and follows those records. The main title therefore has to be read first.
    const bool multiVob = Mode == demMulti && VobIDDemux && !item.IsMenu;
    const bool multiMain = Mode == demMulti && !VobIDDemux && !item.IsMenu;
    const bool mainOnly = MainStreamsOnly && !item.IsMenu;
    const QString vobFile = work + QStringLiteral("/VTS_01_1.VOB");
    TIdentifyJSONContent vobIdentify;
    // One identification of the VOB serves the video and all audio tracks, which share that file.
    if (vobDemux)
        Identify(vobFile, vobIdentify);

    // Video: always item 0.
    DoLog(ltDataVid);
    // The old tracks go only after the log has passed its checks, so an unreadable log leaves the
    // previous list in place.
    item.Tracks->Clear();
    auto video = std::make_unique<TDataVideo>();
    FillVideo(*video, *item.Video);
    if (vobDemux) {
        video->SourceFile = vobFile;
        video->Identify = vobIdentify;
    } else {
        video->SourceFile = work + QStringLiteral("/VideoFile.")
                            + (item.Video->CodingMode == 1 ? QStringLiteral("m2v") : QStringLiteral("m1v"));
        Identify(video->SourceFile, video->Identify);
    }
    item.Tracks->Append(std::move(video));

    // Audio
    const QStringList allowedAudio = mainOnly ? IFO->AudioList : QStringList();
    DoLog(ltDataAud);
    std::vector<std::unique_ptr<TDataAudio>> audio;
    int audioCount = 0;
    for (int n = 1; n <= 8; ++n) {
        if (Cancelled())
            return false;
        const QString key = QStringLiteral("Audio_") + QString::number(n);
        const QString value = log.Value(QStringLiteral("Audio Streams"), key);
        if (value.isEmpty() || value == QStringLiteral("None") || (mainOnly && !allowedAudio.contains(value)))
            continue;
        // Counted before the attribute lookup, so the comparison for VobIDs below is about what
        // was demuxed, not about what the IFO describes.
        ++audioCount;
        const TAudioAttribute *attr = nullptr;
        for (const TAudioAttribute &a : *item.Audio)
            if (UsedBy(a.StreamIds, value, item.Number)) {
                attr = &a;
                break;
            }
        if (!attr)
            continue;
        auto t = std::make_unique<TDataAudio>();
        t->Selected = true;
        t->StreamText = value;
        t->Channels = QString::number(attr->Channels) + QLatin1Char(' ') + LangComponentText(519);
        t->Content = AudioContent(attr->CodeExtension);
        t->Format = AudioFormat(attr->CodingMode);
        AttributeLanguage(attr->LanguageType, attr->Language, t->LanguageName, t->LanguageCode);
        if (attr->CodingMode == 2 || attr->CodingMode == 3)
            t->Quantisation = attr->Quantization != 0 ? QStringLiteral("DRC") : LangComponentText(525);
        else if (attr->CodingMode == 4 && attr->Quantization < 3)
            t->Quantisation = QStringLiteral("%1bps").arg(16 + 4 * attr->Quantization);
        t->SamplingRate = QStringLiteral("48Kbps");
        t->Delay = Dvd.UsePDMAudioDelays ? log.Value(QStringLiteral("Audio Delays"), key, QStringLiteral("0"))
                                         : QStringLiteral("0");
        // Needed besides the default above, because a key that is present with an empty value
        // returns the empty value.
        if (t->Delay.isEmpty())
            t->Delay = QStringLiteral("0");
        const QString digits = StreamDigits(value);
        if (vobDemux) {
            t->SourceFile = vobFile;
            bool ok = false;
            // The log's digits are hexadecimal, the identified sub-stream id is read as decimal:
            // "0x80" becomes 128 and matches "128". The track found supplies the id within the
            // VOB.
            const int sub = digits.toInt(&ok, 16);
            for (const TIdentifyTrack &it : vobIdentify.Tracks)
                if (ok && !it.SubStreamID.isEmpty() && it.SubStreamID.toInt() == sub) {
                    t->TrackID = QString::number(it.ID);
                    break;
                }
            t->Identify = vobIdentify;
        } else {
            // The name must follow the scheme in PgcDemuxOutputNames, or EndStep would not claim
            // the file. Each file holds a single stream, hence track 0.
            t->SourceFile = work + QStringLiteral("/AudioFile_") + digits + AudioExtension(t->Format);
            Identify(t->SourceFile, t->Identify);
            t->TrackID = QStringLiteral("0");
        }
        audio.push_back(std::move(t));
    }
    // Hands over the track and removes its slot, so a stream is not added twice. Tracks that
    // nobody takes are destroyed with the vector.
    auto takeAudio = [&](const QString &stream) -> std::unique_ptr<TDataAudio> {
        for (auto it = audio.begin(); it != audio.end(); ++it)
            if (*it && (*it)->StreamText == stream) {
                auto t = std::move(*it);
                audio.erase(it);
                return t;
            }
        return nullptr;
    };
    if (multiVob) {
        // A VobID must have as many audio streams as the main list, because its tracks have to
        // line up with those of the main title. A different count ends the reading.
        if (audioCount != IFO->AudioList.size()) {
            DoLog(ltMissingAudio);
            return false;
        }
        for (int i = 0; i < IFO->AudioList.size(); ++i)
            if (auto t = takeAudio(IFO->AudioList.at(i))) {
                // Track 0 is the video, so entry i of the audio list is looked up at i + 1. If
                // another kind of track is there, As gives null and the selection stays on.
                if (MainTitle)
                    if (const TDataAudio *m = As<TDataAudio>(MainTitle->GetTrack(i + 1), dtkAudio))
                        t->Selected = m->Selected;
                item.Tracks->Append(std::move(t));
            }
    } else if (item.Pgc) {
        for (const TAudioStreamControl &c : item.Pgc->AudioControls)
            if (c.Available)
                if (auto t = takeAudio(c.StreamId))
                    item.Tracks->Append(std::move(t));
    }

    // Subpictures
    const QStringList allowedSubs = mainOnly ? IFO->SubPicList : QStringList();
    std::vector<std::unique_ptr<TDataSubPic>> subs;
    bool firstDefault = true;
    for (int n = 1; n <= 32; ++n) {
        if (Cancelled())
            return false;
        const QString value = log.Value(QStringLiteral("Subs Streams"),
                                        QStringLiteral("Subs_%1").arg(n, 2, 10, QLatin1Char('0')));
        // "None" passes the main stream filter, because for a VobID such a slot may still need a
        // dummy.
        if (value.isEmpty() || (value != QStringLiteral("None") && mainOnly && !allowedSubs.contains(value)))
            continue;
        TSubPicStreamRecord &record = SubPicRecords[size_t(n - 1)];
        // The main title records each slot, "None" included. A VobID skips slots that the main
        // title left empty or marked "None".
        if (multiMain) {
            record = TSubPicStreamRecord();
            record.StreamText = value;
        } else if (multiVob && (record.StreamText.isEmpty() || record.StreamText == QStringLiteral("None"))) {
            continue;
        }
        if (value == QStringLiteral("None")) {
            if (multiVob) {
                std::unique_ptr<TDataSubPic> dummy;
                // The forced dummy goes in before the normal one, the same order real streams get
                // below. The index counts from 0 while the log counts from 1.
                if (record.HasForced && AddDummySubtitle(n - 1, true, dummy))
                    subs.push_back(std::move(dummy));
                if (AddDummySubtitle(n - 1, false, dummy))
                    subs.push_back(std::move(dummy));
            }
            continue;
        }
        const TSubPicAttribute *attr = nullptr;
        for (const TSubPicAttribute &a : *item.SubPic)
            if (UsedBy(a.StreamIds, value, item.Number)) {
                attr = &a;
                break;
            }
        if (!attr)
            continue;
        auto t = std::make_unique<TDataSubPic>();
        t->Selected = true;
        t->StreamText = value;
        // When the flag is wanted, the first stream to get here receives it and later ones are set
        // to false, so that several tracks don't claim to be the default.
        if (Disc.PreTrackFlagDefault == btTrue) {
            t->DefaultFlag = firstDefault ? btTrue : btFalse;
            firstDefault = false;
        } else {
            t->DefaultFlag = Disc.PreTrackFlagDefault;
        }
        t->Compression = Disc.PreTrackFlagCompress;
        AttributeLanguage(attr->LanguageType, attr->Language, t->LanguageName, t->LanguageCode);
        t->BDSup2SubLanguage = t->LanguageCode;
        t->Content = SubPicContent(attr->CodeExtension);
        t->BaseName = QStringLiteral("Subpictures_") + StreamDigits(value);
        t->SupFile = work + QLatin1Char('/') + t->BaseName + QStringLiteral(".sup");
        std::unique_ptr<TDataSubPic> forced;
        // A stream that can't be converted is left out and the reading goes on; after a cancel the
        // whole reading fails.
        if (!ConvertSubPictures(*t, forced)) {
            if (Cancelled())
                return false;
            continue;
        }
        if (multiMain) {
            record.HasForced = forced != nullptr;
            // The record keeps a plain pointer without owning the track. It stays valid when the
            // unique_ptr is moved into the track list, but only as long as that list keeps the
            // track. For a VobID, a forced part that the main title has and this one lacks is
            // replaced by a dummy.
            record.Normal = t.get();
        } else if (multiVob && record.HasForced && !forced) {
            std::unique_ptr<TDataSubPic> dummy;
            if (AddDummySubtitle(n - 1, true, dummy))
                forced = std::move(dummy);
        }
        if (forced)
            subs.push_back(std::move(forced));
        subs.push_back(std::move(t));
    }
    if (multiVob) {
        if (MainTitle)
            for (int i = 1; i < MainTitle->Tracks.Count(); ++i) {
                const TDataSubPic *m = As<TDataSubPic>(MainTitle->GetTrack(i), dtkSubPic);
                if (!m)
                    continue;
                // Follows the main title's track order and takes over its selection. Forced and
                // normal tracks share the stream id, so ForcedOnly must match too. A track without
                // a counterpart in the main title is not added.
                for (auto it = subs.begin(); it != subs.end(); ++it)
                    if ((*it)->StreamText == m->StreamText && (*it)->ForcedOnly == m->ForcedOnly) {
                        (*it)->Selected = m->Selected;
                        item.Tracks->Append(std::move(*it));
                        subs.erase(it);
                        break;
                    }
            }
    } else {
        if (item.Pgc)
            for (const TSubPicStreamControl &c : item.Pgc->SubPicControls) {
                if (!c.Available)
                    continue;
                QStringList ids;
                for (const TSubPicStreamId &stream : c.Streams)
                    ids << stream.Id;
                // Takes the first track that belongs to this control. If it is the forced one, its
                // normal partner stands right behind it: with 0x20 forced, 0x20 normal and 0x21,
                // erasing the first leaves the iterator on the second, which is added as well. The
                // break is needed because the second erase makes the iterator invalid.
                for (auto it = subs.begin(); it != subs.end(); ++it) {
                    if (!ids.contains((*it)->StreamText))
                        continue;
                    const bool forcedOnly = (*it)->ForcedOnly;
                    item.Tracks->Append(std::move(*it));
                    it = subs.erase(it);
                    if (forcedOnly && it != subs.end()) {
                        item.Tracks->Append(std::move(*it));
                        subs.erase(it);
                    }
                    break;
                }
            }
        // Streams that no control took are added from the back: 0x22 and then 0x21 if both are
        // left. Without a program chain this applies to all of them.
        for (auto it = subs.rbegin(); it != subs.rend(); ++it)
            item.Tracks->Append(std::move(*it));
    }
    if (!item.IsMenu)
        PreselectTracks();
    return true;
}

void TPgcDemuxRun::PreselectTracks()
{
    // An empty language list changes nothing; otherwise it would deselect every audio and
    // subpicture track.
    if (!Title || Cancelled() || !Disc.UsePreSelectLangs || Disc.PreSelectLangsIETF.isEmpty())
        return;
    const QStringList &langs = Disc.PreSelectLangsIETF;
    auto code = [](TDataTrack *t) { return t->LanguageCode; };
    // Starts at 1 to leave the video alone. This replaces the selection made while reading: a
    // track stays selected only if its language is in the list.
    for (int i = 1; i < Title->Tracks.Count(); ++i) {
        if (Cancelled())
            return;
        TDataTrack *t = Title->GetTrack(i);
        const bool sel = langs.contains(code(t), Qt::CaseInsensitive);
        if (auto *a = As<TDataAudio>(t, dtkAudio))
            a->Selected = sel;
        else if (auto *s = As<TDataSubPic>(t, dtkSubPic))
            s->Selected = sel;
    }
    if (!Disc.OrderPreSelLangs)
        return;
    // p is the next place to fill. With languages en, de and the tracks video, audio de, audio en,
    // subpicture en, audio en moves to 1, audio de then sits at 2, and the subpicture stays at 3.
    // Tracks in languages not listed end up behind all those placed here.
    int p = 1;
    for (TDVDTrackKind kind : {dtkAudio, dtkSubPic})
        for (const QString &lang : langs)
            for (int i = p; i < Title->Tracks.Count(); ++i) {
                if (Cancelled())
                    return;
                TDataTrack *t = Title->GetTrack(i);
                if (t->Kind == kind && code(t).compare(lang, Qt::CaseInsensitive) == 0) {
                    Title->Tracks.Move(i, p);
                    ++p;
                }
            }
}
