/*
 * Turns a flat chapter list into the text of a chapter or marker file for another program.
 * ConvertChapterTimes comes first: it copies the chapters of Source into Target, scales their
 * times between the two frame rates and stores the result as ready text for OutFormat. BuildLines
 * then picks the writer for OutFormat, and the writers put that text next to names cleaned of the
 * characters that would break the line. SaveConvertedChapters joins the lines and writes the file,
 * with a path derived from Target's file name when none is given. After a change of format or rate
 * the times have to be converted again before saving, because most writers take TimeText as it
 * stands.
 */
#include "ChapterConverter.h"
#include "base/Texts.h"

#include "base/TextFiles.h"

#include <QFileInfo>

#include <array>
#include <cmath>

namespace {

// Indexed by the numeric value of TPreGapOption, so the order must follow the enum.
constexpr std::array<const char *, 3> kPreGapNames = {"pgoNone", "pgoFirst", "pgoAll"};

// The text that goes with DefaultFPS. The setters fall back to both together, so the two have to
// describe the same rate.
const QString kDefaultFpsText = QStringLiteral("24000/1001");

// Pads to at least two digits: 5 gives "05" and 12 stays "12". From 100 on the number simply gets
// wider.
QString Number2(int n)
{
    return n < 10 ? QLatin1Char('0') + QString::number(n) : QString::number(n);
}

// Field texts must not break the line structure of the file they go into. None of the formats
// has an escape for these characters, so they are replaced by the nearest harmless one.

} // namespace

// A line break inside a field would start a new line: it becomes one blank.
QString OneLine(const QString &text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString out = text;
    // The pair has to go before the single characters, otherwise "a\r\nb" would end up with two
    // blanks instead of one.
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

namespace {

// A field in double quotes (cue sheets, EDIUS): a double quote inside would end the field
// early, so it becomes an apostrophe.
QString ConverterQuoted(const QString &text)
{
    QString out = OneLine(text);
    out.replace(QLatin1Char('"'), QLatin1Char('\''));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// An unquoted field of a comma-separated line: a comma would split it, so it becomes ";".
QString CommaField(const QString &text)
{
    QString out = OneLine(text);
    out.replace(QLatin1Char(','), QLatin1Char(';'));
    return out;
}

// A field of a tab-separated line: a tab becomes a blank.
QString TabField(const QString &text)
{
    QString out = OneLine(text);
    out.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return out;
}

bool IsEdius(TChapterFormat f) { return f == cfGrassValleyEdiusV2 || f == cfGrassValleyEdiusV3; }

// t x ratio rounded half to even; -1 (no time text) when it leaves the 64-bit range.
qint64 ScaleNs(qint64 t, long double ratio, bool keep)
{
    // Returning early keeps the exact value and spares it a trip through floating point.
    if (keep)
        return t;
    // With a source rate of 25 and a target rate of 24, one second becomes 1000000000 x 25/24 =
    // 1041666667 ns.
    const long double v = std::nearbyint(static_cast<long double>(t) * ratio);
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
    // The check has to precede the cast, which is undefined for values outside the range of
    // qint64.
    if (!(v > -9.2233720368547758e18L && v < 9.2233720368547758e18L))
        return -1;
    return static_cast<qint64>(v);
}

// A rate text the converter can use. FPSTextToFloat turns an unreadable number or a zero
// denominator into rate 1; for the converter such a text is no rate at all.
bool ReadFpsText(const QString &text, double &fps)
{
    const TFPSFormat format = DetectFPSFormat(text);
    bool ok = false;
    switch (format) {
    case fpsUnknown: return false;
    case fpsSlash: {
        // Both sides must be whole numbers above zero: "24000/1001" passes, "24000/0" and
        // "24000/x" do not.
        const qsizetype slash = text.indexOf(QLatin1Char('/'));
        bool okNum = false, okDen = false;
        const qint64 num = text.left(slash).toLongLong(&okNum);
        const qint64 den = text.mid(slash + 1).toLongLong(&okDen);
        ok = okNum && okDen && num > 0 && den > 0;
        break;
    }
    default: {
        QString t = text;
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        const double v = t.toDouble(&ok);
        ok = ok && v > 0;
        break;
    }
    }
    if (!ok)
        return false;
    // fps is overwritten even when the rate then turns out not to be usable, so callers must go by
    // the return value.
    fps = FPSTextToFloat(text, format);
    return IsUsableFPS(fps);
}

} // namespace

// A value outside the enum, such as one cast from a stray number, gives an empty name instead of
// reading past the table.
QString PreGapOptionName(TPreGapOption value)
{
    const int i = int(value);
    return i >= 0 && i < int(kPreGapNames.size()) ? QString::fromLatin1(kPreGapNames[size_t(i)]) : QString();
}

// The match is exact, including case. ok tells a stored name that equals def apart from an unknown
// one that fell back to it.
TPreGapOption PreGapOptionFromName(const QString &name, TPreGapOption def, bool *ok)
{
    for (size_t i = 0; i < kPreGapNames.size(); ++i) {
        if (name == QLatin1String(kPreGapNames[i])) {
            if (ok)
                *ok = true;
            return TPreGapOption(i);
        }
    }
    if (ok)
        *ok = false;
    return def;
}

// These names also decide which formats count as writable, see IsConverterOutFormat. Each holds
// exactly one dot, where DefaultFileNameSuffix inserts its mark.
QString ConverterDefaultFileName(TChapterFormat format)
{
    switch (format) {
    case cfOGG_txt: return QStringLiteral("OGG_OGM.txt");
    case cfTimecodes_txt: return QStringLiteral("Timescodes.txt");
    case cfCueSheet_cue: return QStringLiteral("CueSheet.cue");
    case cfCelltimes_txt: return QStringLiteral("Celltimes.txt");
    case cfx264QP_txt: return QStringLiteral("x264QP.txt");
    case cfMeGUI_qpf: return QStringLiteral("MeGUI.qpf");
    case cfCCE_SDDVD_csv: return QStringLiteral("CCE_SDDVD.csv");
    case cfGrassValleyEdiusV2: return QStringLiteral("GrassValleyEdiusV2.csv");
    case cfGrassValleyEdiusV3: return QStringLiteral("GrassValleyEdiusV3.csv");
    case cfScenaristBD_tsv: return QStringLiteral("ScenaristBD.tsv");
    case cfScenaristSD_csv: return QStringLiteral("ScenaristSD.csv");
    default: return QString();
    }
}

// A format becomes writable by getting a default file name. It also needs a case in BuildLines, or
// it is written as plain time lines.
bool IsConverterOutFormat(TChapterFormat format) { return !ConverterDefaultFileName(format).isEmpty(); }

QString EdiusDateText(const QDateTime &time)
{
    static constexpr std::array<const char *, 7> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static constexpr std::array<const char *, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = time.date();
    const QTime t = time.time();
    // An invalid date has day of week 0 and would index the name tables at -1, so it leaves here
    // with an empty text.
    if (!d.isValid())
        return QString();
    // Built by hand: QDateTime's names follow the locale.
    return QStringLiteral("%1 %2 %3 %4:%5:%6 %7")
        .arg(QLatin1String(kDays[size_t(d.dayOfWeek() - 1)]), QLatin1String(kMonths[size_t(d.month() - 1)]),
             Number2(d.day()), Number2(t.hour()), Number2(t.minute()), Number2(t.second()))
        .arg(d.year());
}

// ---------------------------------------------------------------------------------------------

TChapterConverter::TChapterConverter() : Target(std::make_unique<TSimpleChaps>()) {}

TChapterConverter::~TChapterConverter() = default;

// Rate and text change together, so they cannot disagree. A refused text resets both to the
// default instead of keeping the previous rate.
void TChapterConverter::SetSourceFpsText(const QString &text)
{
    double fps = DefaultFPS;
    const bool ok = ReadFpsText(text, fps);
    // Chosen by ok and not by fps, since ReadFpsText may have changed fps before refusing it.
    SourceFps = ok ? fps : DefaultFPS;
    SourceFpsText = ok ? text : kDefaultFpsText;
}

void TChapterConverter::SetTargetFpsText(const QString &text)
{
    double fps = DefaultFPS;
    const bool ok = ReadFpsText(text, fps);
    TargetFps = ok ? fps : DefaultFPS;
    TargetFpsText = ok ? text : kDefaultFpsText;
}

// Goes through Source once and writes each chapter's time as text for OutFormat. In a rebuild it
// adds new Target entries; with keepTarget it pairs existing entries by position and leaves their
// names alone. With an empty or unset Source it returns before touching Target, so earlier entries
// stay.
void TChapterConverter::ConvertChapterTimes(bool keepTarget)
{
    if (!Source || Source->Count() == 0)
        return;
    // The file name travels with the chapters because the default output path is derived from
    // Target.
    if (!keepTarget) {
        Target->Clear();
        Target->FileName = Source->FileName;
    }
    // A rate that cannot divide keeps the times as they are rather than dividing by zero.
    const bool keep = SourceFps == TargetFps || !IsUsableFPS(SourceFps) || !IsUsableFPS(TargetFps);
    // Source over target, so that time x rate, the frame number, stays the same. Slowing 25 down
    // to 24 makes the times longer by 25/24.
    const long double ratio = keep ? 1.0L : static_cast<long double>(SourceFps) / static_cast<long double>(TargetFps);
    const int first = IgnoreFirstChap ? 1 : 0;
    const bool edius = IsEdius(OutFormat);

    for (int i = first; i < Source->Count(); ++i) {
        TChapterData *src = Source->GetChapter(i);
        TChapterData *dst = nullptr;
        if (keepTarget) {
            // With the first chapter ignored, source chapter 1 belongs to target entry 0. A Target
            // with fewer entries ends the pass.
            dst = Target->GetChapter(i - first);
            if (!dst)
                break;
        } else {
            dst = Target->AddChapter();
            dst->IsSubChapter = src->IsSubChapter;
            dst->Name1 = src->Name1;
            dst->Name2 = src->Name2;
            dst->Name3 = src->Name3;
            dst->Name4 = src->Name4;
            dst->Anchor = src->Anchor;
        }

        const qint64 t = UseStartTimes ? src->StartNs : src->EndNs;
        const qint64 tc = ScaleNs(t, ratio, keep);
        // Each format gets the time layout its file needs. Cue sheets count 75 frames per second
        // whatever the video rate, while the marker formats count frames at the target rate.
        switch (OutFormat) {
        case cfCueSheet_cue: dst->TimeText = NsToFrameTimeText(tc, tffCueSheet, 75); break;
        // For example, 10 s at 25 fps is frame 250, and the scaled 10.4166 s at 24 fps is frame
        // 250 again. Using the unscaled time leaves out one rounding step.
        case cfCelltimes_txt:
        case cfx264QP_txt:
        case cfMeGUI_qpf:
            // The same frame at both rates: counted from the unconverted time.
            dst->TimeText = NsToFrameTimeText(t, tffFrames, SourceFps);
            break;
        case cfCCE_SDDVD_csv: dst->TimeText = NsToFrameTimeText(tc, tffHHMMSSFFcommas, TargetFps); break;
        case cfGrassValleyEdiusV2:
        case cfGrassValleyEdiusV3:
        case cfScenaristBD_tsv: dst->TimeText = NsToFrameTimeText(tc, tffHHMMSSFFnormal, TargetFps); break;
        case cfScenaristSD_csv: dst->TimeText = NsToFrameTimeText(tc, tffHHMMSSFFsemicolon, TargetFps); break;
        default: dst->TimeText = NsToTimeText(tc, tfHHMMSSMS); break; // OGG, time codes
        }

        if (edius) {
            // A chapter without a length gets one from its start and end. It is stored in the
            // source chapter, so a later conversion finds it already set. A missing end, or one
            // not after the start, gives no length.
            if (src->EndNs > 0 && src->EndNs > src->StartNs && src->DurationNs == 0)
                src->DurationNs = src->EndNs - src->StartNs;
            // A length belongs to a start time; when the markers sit on the chapter ends it is
            // dropped.
            if (!UseStartTimes)
                dst->DurationNs = 0;
            else if (src->DurationNs > 0)
                dst->DurationNs = qMax<qint64>(0, ScaleNs(src->DurationNs, ratio, keep));
        }
    }
}

// Builds the ending from the default name and, for Matroska XML and DVD sources, a mark in
// brackets. A title of "2. Extras" gives the mark "2" and so ".OGG_OGM(2).txt".
QString TChapterConverter::DefaultFileNameSuffix() const
{
    QString name = ConverterDefaultFileName(OutFormat);
    if (name.isEmpty())
        return QString();
    QString mark;
    if (Source && Source->Format == cfMatroskaChapters_xml)
        mark = Source->Title;
    else if (Source && Source->Format == cfDVD_IFO)
        mark = Source->SourceName;
    if (!mark.isEmpty()) {
        // The mark is the part before the first dot. Without a dot there is no mark, so a whole
        // title does not land in the file name.
        const qsizetype dot = mark.indexOf(QLatin1Char('.'));
        mark = dot < 0 ? QString() : mark.left(dot);
        // The mark becomes part of a file name: no folder separators or other stray characters.
        ReplaceInvalidFileNameChars(mark, QStringLiteral("_"));
        mark = OneLine(mark);
    }
    if (!mark.isEmpty())
        name.replace(name.indexOf(QLatin1Char('.')), 1, QLatin1Char('(') + mark + QLatin1String(")."));
    return QLatin1Char('.') + name;
}

// The ending is added to the full source name, extension included: "film.xml" becomes
// "film.xml.CueSheet.cue". Target has a file name only once a conversion has copied it, and
// without one the path is empty. When the output folder is to be used in each case, the source's
// own folder is replaced by it.
QString TChapterConverter::DefaultTargetPath() const
{
    const QString suffix = DefaultFileNameSuffix();
    if (suffix.isEmpty() || Target->FileName.isEmpty())
        return QString();
    if (!OutFolder.isEmpty() && OutFolderAlwaysUse) {
        QString folder = OutFolder;
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        return folder + QFileInfo(Target->FileName).fileName() + suffix;
    }
    return Target->FileName + suffix;
}

// Formats without a case of their own are one time per chapter, which WriteTimeLines handles.
QStringList TChapterConverter::BuildLines() const
{
    QStringList lines;
    switch (OutFormat) {
    case cfOGG_txt: WriteOgg(lines); break;
    case cfCueSheet_cue: WriteCueSheet(lines); break;
    case cfCCE_SDDVD_csv: WriteCceSdDvd(lines); break;
    case cfGrassValleyEdiusV2:
    case cfGrassValleyEdiusV3: WriteEdius(lines); break;
    case cfScenaristBD_tsv: WriteScenaristBD(lines); break;
    case cfScenaristSD_csv: WriteScenaristSD(lines); break;
    default: WriteTimeLines(lines); break;
    }
    return lines;
}

// Tries the given path and nothing else, or else the default path and, if that fails, the output
// folder. The text is built once, before the first attempt, so both attempts write the same
// content. The caller's over applies to the default path alone.
bool TChapterConverter::SaveConvertedChapters(QString &error, const QString &path, const TSaveOver &over)
{
    error.clear();
    QString text;
    for (const QString &line : BuildLines()) {
        text += line;
        text += QLatin1Char('\n');
    }
    // Cleared up front, so after a failed save it does not name the file of an earlier one.
    WrittenFile.clear();
    auto save = [&](const QString &file, const TSaveOver &replace) {
        if (!SaveTextFile(file, text, error, replace))
            return false;
        WrittenFile = file;
        return true;
    };
    if (!path.isEmpty())
        return save(path, {});

    const QString target = DefaultTargetPath();
    if (target.isEmpty()) {
        error = Target->FileName.isEmpty()
                    ? OwnText(QStringLiteral("No source file name to derive the output file name from."))
                    : OwnText(QStringLiteral("No default file name for the output format %1.")).arg(ChapterFormatName(OutFormat));
        return false;
    }
    if (save(target, over))
        return true;
    // There is no second place to try when no output folder is set, or when DefaultTargetPath
    // already pointed into it.
    if (OutFolder.isEmpty() || OutFolderAlwaysUse)
        return false;
    // Beside the source failed (read-only disc, no rights): try the output folder.
    QString folder = OutFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return save(folder + QFileInfo(Target->FileName).fileName() + DefaultFileNameSuffix(), {});
}

// ---------------------------------------------------------------------------------------------
// Writers

void TChapterConverter::WriteOgg(QStringList &lines) const
{
    for (int i = 0; i < Target->Count(); ++i) {
        const TChapterData *c = Target->GetChapter(i);
        // Both lines of a chapter carry the same number, counted from 1: "CHAPTER01=" and
        // "CHAPTER01NAME=".
        const QString k = Number2(i + 1);
        lines << QLatin1String("CHAPTER") + k + QLatin1Char('=') + c->TimeText;
        lines << QLatin1String("CHAPTER") + k + QLatin1String("NAME=") + OneLine(c->Name1);
    }
}

// Writes the time alone, or with a frame type mark behind it for the two encoder formats: frame
// 250 becomes "250 I" for x264 and "250 K" for MeGUI.
void TChapterConverter::WriteTimeLines(QStringList &lines) const
{
    QString tail;
    if (OutFormat == cfx264QP_txt)
        tail = QStringLiteral(" I");
    else if (OutFormat == cfMeGUI_qpf)
        tail = QStringLiteral(" K");
    for (int i = 0; i < Target->Count(); ++i)
        lines << Target->GetChapter(i)->TimeText + tail;
}

// The time comes first and goes in as converted; just the name passes through CommaField, as a
// comma in it would add a column.
void TChapterConverter::WriteCceSdDvd(QStringList &lines) const
{
    for (int i = 0; i < Target->Count(); ++i) {
        const TChapterData *c = Target->GetChapter(i);
        lines << c->TimeText + QLatin1Char(',') + CommaField(c->Name1);
    }
}

// Here the number leads and the time stands last, so a comma left in the name would push the time
// out of its column.
void TChapterConverter::WriteScenaristSD(QStringList &lines) const
{
    for (int i = 0; i < Target->Count(); ++i) {
        const TChapterData *c = Target->GetChapter(i);
        lines << Number2(i + 1) + QLatin1Char(',') + CommaField(c->Name1) + QLatin1Char(',') + c->TimeText;
    }
}

void TChapterConverter::WriteScenaristBD(QStringList &lines) const
{
    // The rate row has four columns like the column row below it (a closing tab); without it
    // the file is not recognised as Scenarist BD when it is opened again.
    lines << QLatin1String("Timecode Format\t") + TabField(FPSFractionToDecimal(TargetFpsText)) +
                 QLatin1String("\tNonDrop\t");
    lines << QStringLiteral("Chapter Number\tTimecode\tChapter Label\tMark Type");
    for (int i = 0; i < Target->Count(); ++i) {
        const TChapterData *c = Target->GetChapter(i);
        // The closing "1" fills the Mark Type column of the heading above.
        lines << Number2(i + 1) + QLatin1Char('\t') + c->TimeText + QLatin1Char('\t') + TabField(c->Name1) +
                     QLatin1String("\t1");
    }
}

// The two versions differ in the version line, the column heading and the Anchor column, which
// version 2 lacks. Heading and rows must change together. A version 3 row without anchor and
// length reads: 1,"ON",time, ,"name".
void TChapterConverter::WriteEdius(QStringList &lines) const
{
    const bool v3 = OutFormat == cfGrassValleyEdiusV3;
    lines << QStringLiteral("# EDIUS Marker list");
    lines << (v3 ? QStringLiteral("# Format Version 3") : QStringLiteral("# Format Version 2"));
    lines << QLatin1String("# Created Date : ") + EdiusDateText(Now());
    lines << QStringLiteral("#");
    lines << (v3 ? QStringLiteral("# No, Anchor, Position, Duration, Comment")
                 : QStringLiteral("# No, Position, Duration, Comment"));
    for (int i = 0; i < Target->Count(); ++i) {
        const TChapterData *c = Target->GetChapter(i);
        QString line = QString::number(i + 1);
        if (v3)
            line += QLatin1Char(',') + ConverterQuoted(c->Anchor.isEmpty() ? QStringLiteral("ON") : c->Anchor);
        line += QLatin1Char(',') + ConverterQuoted(c->TimeText);
        const QString duration =
            c->DurationNs > 0 ? NsToFrameTimeText(c->DurationNs, tffHHMMSSFFnormal, TargetFps) : QString();
        // A chapter without a length still gets a field, a bare blank, so that the comment stays
        // in its column.
        line += QLatin1Char(',') + (duration.isEmpty() ? QStringLiteral(" ") : ConverterQuoted(duration));
        line += QLatin1Char(',') + ConverterQuoted(c->Name1);
        lines << line;
    }
}

void TChapterConverter::WriteCueSheet(QStringList &lines) const
{
    // An empty text doubles as the sign for no pre-gap, so the code below tests this and not the
    // option. 2 seconds gives "00:02:00".
    const QString preGap = CuePreGap == pgoNone
                               ? QString()
                               : NsToFrameTimeText(qint64(CuePreGapTime) * 1000000000LL, tffCueSheet, 75);
    const QString tab = QStringLiteral("\t");
    const QString tab2 = QStringLiteral("\t\t");

    lines << QLatin1String("REM GENRE ") + ConverterQuoted(CueGenre);
    lines << QLatin1String("REM DATE ") + ConverterQuoted(CueDate);
    lines << QLatin1String("TITLE ") + ConverterQuoted(CueTitle);
    lines << QLatin1String("PERFORMER ") + ConverterQuoted(CuePerformer);
    lines << QLatin1String("FILE ") + ConverterQuoted(CueAudioFile) + QLatin1String(" WAVE");
    // Without chapters the sheet ends after its head, and GetChapter(0) below is not reached.
    if (Target->Count() == 0)
        return;

    int track = 0;
    int index = 1;
    // Compares the text, not the time, so a start too small to show in cue frames counts as zero
    // and gets no extra track.
    if (Target->GetChapter(0)->TimeText != QLatin1String("00:00:00")) {
        // The audio before the first chapter still needs a track of its own.
        track = 1;
        lines << tab + QLatin1String("TRACK 01 AUDIO");
        lines << tab2 + QLatin1String("TITLE \"\"");
        lines << tab2 + QLatin1String("PERFORMER \"\"");
        if (!preGap.isEmpty())
            lines << tab2 + QLatin1String("PREGAP ") + preGap;
        lines << tab2 + QLatin1String("INDEX 01 00:00:00");
    }
    for (int i = 0; i < Target->Count(); ++i) {
        const TChapterData *c = Target->GetChapter(i);
        // A sub-chapter is a further index inside the running track. A chapter followed by two
        // sub-chapters gives INDEX 01, 02 and 03, and the next chapter starts again at 01.
        if (c->IsSubChapter) {
            ++index;
            lines << tab2 + QLatin1String("INDEX ") + Number2(index) + QLatin1Char(' ') + c->TimeText;
            continue;
        }
        ++track;
        index = 1;
        lines << tab + QLatin1String("TRACK ") + Number2(track) + QLatin1String(" AUDIO");
        lines << tab2 + QLatin1String("TITLE ") + ConverterQuoted(c->Name1);
        lines << tab2 + QLatin1String("PERFORMER ") + ConverterQuoted(c->Performer);
        // When the lead-in above took track 1 it already got the pre-gap. The chapters then start
        // at track 2, so pgoFirst does not write a second one.
        if (!preGap.isEmpty() && (CuePreGap == pgoAll || (CuePreGap == pgoFirst && track == 1)))
            lines << tab2 + QLatin1String("PREGAP ") + preGap;
        lines << tab2 + QLatin1String("INDEX 01 ") + c->TimeText;
    }
}
