// The BDSup2Sub steps of a DVD item: normal and forced-only VobSub tracks, the dummy VobSub of
// a stream a VobID lacks, and the index edits both need.
#include "PgcDemuxRun.h"

#include "base/TextFiles.h"
#include "base/Texts.h"
#include "sources/tools/BDSup2Sub.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Index of the line starting with prefix: first at the usual place, else the first one.
int FindLine(const QStringList &lines, const QString &prefix, int usual)
{
    if (usual < lines.size() && lines.at(usual).startsWith(prefix))
        return usual;
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).startsWith(prefix))
            return i;
    return -1;
}

// Cuts at the line feed and drops one carriage return before it, so "a\r\nb\r\n" gives "a", "b"
// and an empty last entry. That empty entry makes SaveIndex end the file with a line feed again.
QStringList SplitIndex(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

// The lines are replaced only once the file has been read; after a failure they still hold what
// the caller had in them.
bool LoadIndex(const QString &file, QStringList &lines, QString &error)
{
    QString text;
    if (!LoadTextFile(text, file, error))
        return false;
    lines = SplitIndex(text);
    return true;
}

// Joins with a bare line feed, so an index read with carriage returns is written back without
// them.
bool SaveIndex(const QString &file, const QStringList &lines, QString &error)
{
    return SaveTextFileBytes(file, lines.join(QLatin1Char('\n')).toUtf8(), error);
}

// A copy of from under the name to, written aside and named only when whole, over the file of
// that name as it stands now (one another program makes or changes meanwhile stays); false
// with why in words. What stands there and is no plain file (a link, a folder) is not replaced.
bool CopyOver(const QString &from, const QString &to, QString &why)
{
    // The link is asked for first because exists() and isFile() follow it: a link to a file would
    // pass as a plain file, and a dangling one as nothing there.
    const QFileInfo there(to);
    if (there.isSymLink() || (there.exists() && !there.isFile())) {
        why = OwnText(QStringLiteral("\"%1\" is no plain file; it was not replaced.")).arg(to);
        return false;
    }
    QByteArray bytes;
    // The source is read in full before the target is touched, so an unreadable source leaves the
    // target as it was.
    return ReadFileBytes(from, bytes, why) && SaveTextFileBytes(to, bytes, why, TSaveOver::AsNow(to));
}

// Gives " (id: 0x20)" for the stream "0x20", with a comma and the text 556 before the bracket for
// a forced track. The leading blank sets it off from the log text it follows.
QString StreamParam(const QString &streamText, bool forced = false)
{
    return QStringLiteral(" (id: ") + streamText
           + (forced ? QStringLiteral(", ") + LangComponentText(556) : QString()) + QStringLiteral(")");
}

} // namespace

bool SetVobSubLanguage(QStringList &lines, const QString &name, const QString &code)
{
    const int i = FindLine(lines, QStringLiteral("id: "), 40);
    // The edit reaches from one line above "id: " to two below it, so both ends must exist. The
    // first test also catches the -1 of a missing line.
    if (i < 1 || i + 2 >= lines.size())
        return false;
    lines[i - 1] = QStringLiteral("# ") + name;
    lines[i] = QStringLiteral("id: ") + code + QStringLiteral(", index: 0");
    lines[i + 2] = QStringLiteral("# alt: ") + name;
    return true;
}

bool ReadVobSubPalette(const QStringList &lines, QString &palette)
{
    const int i = FindLine(lines, QStringLiteral("palette: "), 31);
    if (i < 0)
        return false;
    // The whole line is handed out, prefix included, so that WriteVobSubPalette can put it into
    // another index unchanged.
    palette = lines.at(i);
    return true;
}

bool WriteVobSubPalette(QStringList &lines, const QString &palette)
{
    const int i = FindLine(lines, QStringLiteral("palette: "), 31);
    // An empty palette is refused, as it would blank the line instead of replacing it.
    if (i < 0 || palette.isEmpty())
        return false;
    lines[i] = palette;
    return true;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Palette and resolution kept; the jar keeps the frame rate, the program takes the language.
QStringList BDSup2SubKeepArguments(const TDataSubPic &track)
{
    QStringList args = {QStringLiteral("--palette-mode"), QStringLiteral("keep"), QStringLiteral("--resolution"),
                        QStringLiteral("keep")};
    // The jar is given no language here, which is why ConvertSubPictures writes it into the index
    // afterwards with FixVobSubLanguage.
    if (BDSup2SubUseJar())
        args << QStringLiteral("--fps-target") << QStringLiteral("keep");
    else
        args << QStringLiteral("--language") << track.BDSup2SubLanguage;
    return args;
}

} // namespace

// For "ab.sup" the input is "ab.IFO" and the output "ab.sub" or "ab_forced.sub". The input must
// already lie there: ConvertSubPictures copies it before it asks for these arguments, and makes
// sure the name has the four characters cut here.
QStringList TPgcDemuxRun::BDSup2SubArguments(const TDataSubPic &track, bool forced) const
{
    const QString base = track.SupFile.left(track.SupFile.size() - 4);
    QStringList args = BDSup2SubKeepArguments(track);
    if (forced)
        args << QStringLiteral("--forced-only");
    args << QStringLiteral("-o") << base + (forced ? QStringLiteral("_forced.sub") : QStringLiteral(".sub"));
    args << base + QStringLiteral(".IFO");
    return args;
}

// Works in two runs: the user's own in the tool's window, then a forced-only extract of what was
// exported. resultFile is cleared first and set only at the very end, so it is empty after each
// early return.
bool TPgcDemuxRun::RunSubtitleEdit(const QString &editFile, const TDataSubPic &track, QString &resultFile)
{
    resultFile.clear();
    {
        // BDSup2Sub shows its own window; the run waits until the user closes it.
        TBDSup2Sub tool;
        tool.Parameters = {editFile, QStringLiteral("--language"), track.BDSup2SubLanguage};
        tool.CancelToken = Cancel;
        QString error;
        if (!tool.Prepare(false, error)) {
            ErrorText = error;
            DoLog(ltBDS2Serror);
            return false;
        }
    }
    if (Cancelled() || editFile.size() < 4)
        return false;
    // The positions in this list are fixed by SubtitleEditFiles: 0 is the exported ".sub", 2 the
    // ".sub" of the forced-only result.
    const QStringList files = SubtitleEditFiles(editFile, track, FileNameAsSubFolder);
    const QString &exported = files.at(0);
    if (!QFileInfo::exists(exported))
        return false;
    const QString &result = files.at(2);
    QStringList args = BDSup2SubKeepArguments(track);
    args << QStringLiteral("--forced-only") << QStringLiteral("-o") << result << exported;
    QString output;
    const bool ran = RunBDSup2Sub(args, output);
    if (Cancelled())
        return false;
    // Shown before the result is judged, so the user can also read what a failed run said.
    if (ToolOutput)
        ToolOutput(QStringLiteral("BDSup2Sub"), output);
    if (!ran || !ParseForcedCaptions(output, true)) {
        QFile::remove(result);
        QFile::remove(result.left(result.size() - 3) + QStringLiteral("idx"));
        return false;
    }
    resultFile = result;
    return true;
}

// With language code "ger" and stream "0x20", "/w/t/ab.idx" gives "/w/t/ab_exp.sub" and the result
// "/w/t/ger(0x20)_forced.sub". For a normal track with the sub-folder option the result goes one
// folder up, to "/w/ger(0x20)_forced.sub". RunSubtitleEdit picks entries by position, so their
// order must stay.
QStringList SubtitleEditFiles(const QString &editFile, const TDataSubPic &track, bool fileNameAsSubFolder)
{
    // Without the lower bound a name shorter than four characters would give left() a negative
    // length, which returns the whole string.
    const QString exported = editFile.left(qMax<qsizetype>(0, editFile.size() - 4)) + QStringLiteral("_exp.");
    QString folder = QFileInfo(editFile).absolutePath();
    if (track.SubPicKind == sptNormal && fileNameAsSubFolder)
        folder = QFileInfo(folder).absolutePath();
    const QString result = folder + QLatin1Char('/') + track.LanguageCode + QLatin1Char('(') + track.StreamText
                           + QStringLiteral(")_forced.");
    return {exported + QStringLiteral("sub"), exported + QStringLiteral("idx"), result + QStringLiteral("sub"),
            result + QStringLiteral("idx")};
}

bool TPgcDemuxRun::RunBDSup2Sub(const QStringList &arguments, QString &output)
{
    output.clear();
    TBDSup2Sub tool;
    tool.Parameters = arguments;
    tool.CancelToken = Cancel;
    QString error;
    if (!tool.Prepare(true, error)) {
        // The reason takes the place of the tool's output, so callers that show the output show it
        // too.
        output = error;
        return false;
    }
    QByteArray bytes;
    const bool done = tool.ReadToEnd(bytes);
    output = QString::fromUtf8(bytes);
    return done && !Cancelled();
}

// Loads, edits and saves the index in place. ConvertSubPictures ignores the result: a failure is
// logged and kept in ErrorText, while the converted track stays usable.
bool TPgcDemuxRun::FixVobSubLanguage(const TDataSubPic &track)
{
    QStringList lines;
    QString error;
    if (!LoadIndex(track.ConvertedFile, lines, error)) {
        ErrorText = error;
        DoLog(ltBDS2Serror);
        return false;
    }
    if (!SetVobSubLanguage(lines, track.LanguageName, track.BDSup2SubLanguage)) {
        // The index stays as BDSup2Sub wrote it; the options still carry the language.
        ErrorText = OwnText(QStringLiteral("No language block in the VobSub index %1")).arg(track.ConvertedFile);
        DoLog(ltBDS2Serror);
        return false;
    }
    if (!SaveIndex(track.ConvertedFile, lines, error)) {
        ErrorText = error;
        DoLog(ltBDS2Serror);
        return false;
    }
    return true;
}

// The cancel test stands before anything is shown or logged, so a stopped run does not appear as a
// tool error. A run that ended normally still fails when its output holds "ERROR: "; a warning is
// logged and the conversion counts.
bool TPgcDemuxRun::ConvertRun(const QStringList &arguments, QString &output)
{
    const bool ran = RunBDSup2Sub(arguments, output);
    if (Cancelled())
        return false;
    if (ToolOutput)
        ToolOutput(QStringLiteral("BDSup2Sub"), output);
    if (!ran || output.contains(QStringLiteral("ERROR: "))) {
        DoLog(ltBDS2Serror);
        return false;
    }
    if (output.contains(QStringLiteral("WARNING: ")))
        DoLog(ltBDS2Swarn);
    return true;
}

// Copies the IFO beside the SUP file, converts the stream, and makes a second, forced-only run
// when the first one's output reports forced captions. The return value speaks of the normal track
// alone.
bool TPgcDemuxRun::ConvertSubPictures(TDataSubPic &track, std::unique_ptr<TDataSubPic> &forcedTrack)
{
    forcedTrack.reset();
    if (track.SupFile.size() < 4)
        return false;
    // This must be the name BDSup2SubArguments passes as input: "ab.sup" becomes "ab.IFO" in both
    // places.
    const QString ifoCopy = track.SupFile.left(track.SupFile.size() - 3) + QStringLiteral("IFO");
    const QString base = track.SupFile.left(track.SupFile.size() - 4);
    QString why;
    if (!IFO || !CopyOver(IFO->FileName, ifoCopy, why)) {
        DoLog(ltNoCopyIFO, why);
        return false;
    }
    const QString param = StreamParam(track.StreamText);
    DoLog(ltSubConvert, param);
    QString output;
    if (!ConvertRun(BDSup2SubArguments(track, false), output))
        return false;
    track.SubPicKind = sptNormal;
    track.ConvertedFile = base + QStringLiteral(".idx");
    if (BDSup2SubUseJar())
        FixVobSubLanguage(track);
    Identify(track.ConvertedFile, track.Identify);
    track.TrackID = QStringLiteral("0");
    // Reads the output of the first run, so it has to come before the second ConvertRun, which
    // overwrites it.
    if (!ParseForcedCaptions(output, true))
        return true;

    DoLog(ltSubForced, param);
    // The converted track stands whatever becomes of its forced captions.
    if (!ConvertRun(BDSup2SubArguments(track, true), output))
        return true;
    auto f = std::make_unique<TDataSubPic>();
    f->Selected = true;
    f->LanguageName = track.LanguageName;
    f->LanguageCode = track.LanguageCode;
    f->BDSup2SubLanguage = track.BDSup2SubLanguage;
    f->Content = LangComponentText(533);
    f->StreamText = track.StreamText;
    f->ForcedOnly = true;
    f->Forced = true;
    f->SubPicKind = sptForced;
    f->BaseName = track.BaseName;
    f->SupFile = track.SupFile;
    f->ConvertedFile = base + QStringLiteral("_forced.idx");
    if (BDSup2SubUseJar())
        FixVobSubLanguage(*f);
    Identify(f->ConvertedFile, f->Identify);
    f->TrackID = QStringLiteral("0");
    // An undetermined preference is kept; any other value becomes false, so a forced track is not
    // made the default even when the preference says true.
    f->DefaultFlag = Disc.PreTrackFlagDefault == btUndetermined ? btUndetermined : btFalse;
    f->Compression = Disc.PreTrackFlagCompress;
    forcedTrack = std::move(f);
    return true;
}

// Makes no conversion: it copies the dummy pair under the main track's name and gives the index
// that track's palette and language. The forced argument changes the flags, the kind and the log
// text, not the file name.
bool TPgcDemuxRun::AddDummySubtitle(int k, bool forced, std::unique_ptr<TDataSubPic> &track)
{
    track.reset();
    if (k < 0 || k >= int(SubPicRecords.size()) || !Title)
        return false;
    TSubPicStreamRecord &record = SubPicRecords[size_t(k)];
    DoLog(ltDummySub, StreamParam(record.StreamText, forced));
    const TDataSubPic *m = record.Normal;
    if (!m) {
        ErrorText = OwnText(QStringLiteral("No converted subpicture stream %1 in the main title")).arg(record.StreamText);
        DoLog(ltNoCopyDummy);
        return false;
    }
    const QString prefix = Title->WorkFolder + QLatin1Char('/') + m->BaseName + QLatin1Char('_');
    const QString idx = prefix + QStringLiteral("dummy.idx");
    if (QString why; !CopyOver(DummyIdxFile, idx, why) || !CopyOver(DummySubFile, prefix + QStringLiteral("dummy.sub"), why)) {
        DoLog(ltNoCopyDummy, why);
        return false;
    }
    QString error;
    QStringList lines;
    // The palette is read from the main title's index once a stream and kept in the record, so
    // later dummies of the same stream skip this.
    if (record.PaletteLine.isEmpty()) {
        if (!LoadIndex(m->ConvertedFile, lines, error) || !ReadVobSubPalette(lines, record.PaletteLine)) {
            ErrorText = OwnText(QStringLiteral("No palette in the VobSub index %1")).arg(m->ConvertedFile);
            DoLog(ltNoCopyDummy);
            return false;
        }
    }
    // The lines now hold the dummy's own index instead of the main title's. The chain stops at the
    // first failure, so the file is written only with both edits made.
    if (!LoadIndex(idx, lines, error) || !WriteVobSubPalette(lines, record.PaletteLine)
        || !SetVobSubLanguage(lines, m->LanguageName, m->BDSup2SubLanguage) || !SaveIndex(idx, lines, error)) {
        ErrorText = OwnText(QStringLiteral("The dummy VobSub index cannot be prepared: %1")).arg(idx);
        DoLog(ltNoCopyDummy);
        return false;
    }
    auto t = std::make_unique<TDataSubPic>();
    t->Selected = m->Selected;
    t->StreamText = m->StreamText;
    t->Compression = m->Compression;
    t->DefaultFlag = m->DefaultFlag;
    t->LanguageName = m->LanguageName;
    t->LanguageCode = m->LanguageCode;
    t->BDSup2SubLanguage = m->BDSup2SubLanguage;
    t->Content = m->Content;
    t->BaseName = m->BaseName + QStringLiteral("_dummy");
    t->ConvertedFile = idx;
    t->ForcedOnly = forced;
    t->Forced = forced;
    t->SubPicKind = forced ? sptForced : sptNormal;
    Identify(idx, t->Identify);
    t->TrackID = QStringLiteral("0");
    track = std::move(t);
    return true;
}
