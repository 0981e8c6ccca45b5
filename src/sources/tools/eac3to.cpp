/*
 * Runs eac3to.exe and picks single facts out of the text it prints. The settings are process-wide
 * locked values; Prepare reads the folder at each start, while the playlist run times are only
 * checked, stored and handed back here. Most parsers work on the one line they are given, but
 * ListPartlyForcedTracks searches Log, so RemoveProgressLines or the caller must have filled that
 * first.
 */
#include "eac3to.h"

#include "base/LockedValue.h"
#include "base/RegEx.h"

namespace {

// These two must stay above the locked values that start with them: objects in one source file are
// initialized from top to bottom.
const QString DefaultMinRuntime = QStringLiteral("0:15:00");
const QString DefaultMaxRuntime = QStringLiteral("4:00:00");

TLockedValue<QString> g_eac3toFolder;
TLockedValue<QString> g_minRuntime(DefaultMinRuntime);
TLockedValue<QString> g_maxRuntime(DefaultMaxRuntime);
TLockedValue<bool> g_useRuntimes(false);

} // namespace

void SetEac3toFolder(const QString &folder) { g_eac3toFolder.Set(folder); }

QString Eac3toFolder() { return g_eac3toFolder.Get(); }

void SetMinPlaylistRuntime(const QString &text)
{
    // An invalid text does not keep the earlier setting: after "0:30:00", setting "0:75:00" gives
    // "0:15:00" again.
    g_minRuntime.Set(IsValidPlaylistRuntime(text) ? text : DefaultMinRuntime);
}

void SetMaxPlaylistRuntime(const QString &text)
{
    g_maxRuntime.Set(IsValidPlaylistRuntime(text) ? text : DefaultMaxRuntime);
}

QString MinPlaylistRuntime() { return g_minRuntime.Get(); }

QString MaxPlaylistRuntime() { return g_maxRuntime.Get(); }

void SetUsePlaylistRuntimes(bool value) { g_useRuntimes.Set(value); }

bool UsePlaylistRuntimes() { return g_useRuntimes.Get(); }

bool IsValidPlaylistRuntime(const QString &text)
{
    return TRegEx::matches(QStringLiteral("^\\d:[0-5]\\d:[0-5]\\d$"), text);
}

void ParsePIDLine(const QString &line, QString &pidLog, QString &pid)
{
    pid.clear();
    // The codec is the text between the first ": " and the next comma. The names below are then
    // changed to the ones looked for in the PID part, so "TrueHD/AC3" is searched as ", TrueHD".
    QString d = TRegEx::firstGroup(QStringLiteral(": (.*?),"), line);
    if (d == QLatin1String("TrueHD/AC3 (Atmos)") || d == QLatin1String("TrueHD/AC3"))
        d = QStringLiteral("TrueHD");
    else if (d == QLatin1String("E-AC3 EX"))
        d = QStringLiteral("AC3");
    else if (d == QLatin1String("E-AC3")) {
        if (pidLog.contains(QLatin1String("AC-3")))
            d = QStringLiteral("AC3");
    } else if (d == QLatin1String("AC3 Surround") || d == QLatin1String("AC3 Headphone"))
        d = QStringLiteral("AC3");

    QStringList lines = pidLog.split(QLatin1Char('\n'));
    const QString needle = QStringLiteral(", ") + d;
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).contains(needle))
            continue;
        pid = TRegEx::firstGroup(QStringLiteral("PID: \\d+/(\\d+) "), lines.at(i));
        // Taking the line out lets the next track with the same codec find its own PID: of two AC3
        // tracks, the first call gets the first AC3 line, the second call the other. Tracks must
        // therefore be passed in the order of the PID part. Without a match pid stays empty and
        // pidLog is untouched.
        lines.removeAt(i);
        pidLog = lines.join(QLatin1Char('\n'));
        return;
    }
}

void ExtensionFromCodec(const QString &line, QString &extension)
{
    const QString d = TRegEx::firstGroup(QStringLiteral(": (.*?),"), line);
    // Names are compared whole, so "DTS" does not catch "DTS Master Audio" and the order of the
    // rows does not matter. A new codec name needs its exact spelling here, up to the comma.
    static const QList<QPair<QStringList, QString>> table = {
        {{QStringLiteral("h265/HEVC")}, QStringLiteral("h265")},
        {{QStringLiteral("h264/AVC")}, QStringLiteral("h264")},
        {{QStringLiteral("VC-1")}, QStringLiteral("vc1")},
        {{QStringLiteral("TrueHD/AC3 (Atmos)"), QStringLiteral("TrueHD/AC3")}, QStringLiteral("thd+ac3")},
        {{QStringLiteral("TrueHD")}, QStringLiteral("thd")},
        {{QStringLiteral("Subtitle (PGS)")}, QStringLiteral("sup")},
        {{QStringLiteral("RAW/PCM")}, QStringLiteral("pcm")},
        {{QStringLiteral("MPEG2")}, QStringLiteral("m2v")},
        {{QStringLiteral("E-AC3 EX")}, QStringLiteral("ac3")},
        {{QStringLiteral("E-AC3")}, QStringLiteral("eac3")},
        {{QStringLiteral("DTS Master Audio")}, QStringLiteral("dtsma")},
        {{QStringLiteral("DTS Hi-Res")}, QStringLiteral("dtshr")},
        {{QStringLiteral("DTS Express"), QStringLiteral("DTS")}, QStringLiteral("dts")},
        {{QStringLiteral("AC3 Surround"), QStringLiteral("AC3 Headphone"), QStringLiteral("AC3")},
         QStringLiteral("ac3")},
    };
    for (const auto &row : table)
        if (row.first.contains(d)) {
            extension = row.second;
            return;
        }
}

void FormatTrackLabel(QString &label, const QString &number, const QString &kind)
{
    // Only a single character is padded: "3" becomes "03", while "12" and "123" stay as they are.
    const QString n = number.size() == 1 ? QLatin1Char('0') + number : number;
    label = QLatin1Char('[') + kind + n + QStringLiteral("] ");
}

// ---------------------------------------------------------------------------------------------

bool Teac3to::Prepare(QString &errorText)
{
    Executable = Eac3toFolder() + QStringLiteral("/eac3to.exe");
    Options |= poUsePipes | poStderrToOutPut;
    return Execute(errorText);
}

void Teac3to::AddOptionWords(const QString &text)
{
    Parameters << text.split(QLatin1Char(' '));
}

void Teac3to::ParseProgress(const QString &text, bool analyzePhase)
{
    // The patterns match the ends of "analyze: 45%" and "process: 45%". One piece of output can
    // hold several percentages and the last one counts; a piece with none keeps the earlier value,
    // so the display does not jump back.
    TRegEx re(analyzePhase ? QStringLiteral("yze: ([0-9]{1,3})%") : QStringLiteral("ess: ([0-9]{1,3})%"));
    QString last;
    for (bool ok = re.exec(text); ok; ok = re.execNext())
        last = re.group(1);
    if (last.isEmpty())
        return;
    (analyzePhase ? AnalyzeProgress : ProcessProgress) = last;
}

void Teac3to::RemoveProgressLines(const QString &text)
{
    QStringList lines = SplitOutputLines(text);
    // A text ending with a line break has no further line after it.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Log is replaced, not extended, so the text has to be the whole output and not one piece of
    // it. "a", "process: 5%", "b" leaves "a" and "b", each ended by a line feed.
    QString log;
    for (const QString &l : lines)
        if (!l.contains(QLatin1String("analyze:")) && !l.contains(QLatin1String("process:")))
            log += l + QLatin1Char('\n');
    Log = log;
}

void Teac3to::NextSpinnerChar(QString &character)
{
    if (Spinner == QLatin1String("-"))
        Spinner = QStringLiteral("\\");
    else if (Spinner == QLatin1String("\\"))
        Spinner = QStringLiteral("|");
    else if (Spinner == QLatin1String("|"))
        Spinner = QStringLiteral("/");
    else
        Spinner = QStringLiteral("-");
    character = Spinner;
}

bool Teac3to::ParseTrackNumber(const QString &line, QString &number)
{
    // The result is true whether or not the line held a number, so callers have to look at the
    // text itself; the other line parsers of this class do the same.
    number = TRegEx::firstGroup(QStringLiteral("(\\d+): "), line);
    return true;
}

bool Teac3to::ParseVideoInfo(const QString &line, QString &text)
{
    text = TRegEx::firstGroup(QStringLiteral(": (.*)"), line);
    // Blanks and control characters at both ends go.
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b).unicode() <= 32)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 32)
        --e;
    text = text.mid(b, e - b);
    return true;
}

bool Teac3to::ParseAudioInfo(const QString &line, QString &description, QString &delay)
{
    delay.clear();
    // This group keeps its comma and blank, and the later ones bring their leading comma, so the
    // parts join without separators. "3: AC3, English, 5.1 channels, 448kbps, 48kHz, -12ms" gives
    // "AC3, 5.1 xxxxx, 448kbps, 48kHz, -12ms" and the delay "-12"; the language is dropped.
    QString d = TRegEx::firstGroup(QStringLiteral(": (.*?, )"), line);
    TRegEx channels(QStringLiteral(", ([\\d][\\.][\\d])( \\(strange setup\\))? channels"));
    if (channels.exec(line)) {
        d += channels.group(1) + QStringLiteral(" xxxxx");
        if (!channels.group(2).isEmpty())
            d += QLatin1Char(' ') + channels.group(2);
    }
    d += TRegEx::firstGroup(QStringLiteral("(, \\d+kbps)"), line);
    d += TRegEx::firstGroup(QStringLiteral("(, \\d+kHz)"), line);
    d += TRegEx::firstGroup(QStringLiteral("(, dialnorm: [-+][\\d]+dB)"), line);
    TRegEx delayRe(QStringLiteral("(, ([-+][\\d]+)ms)"));
    if (delayRe.exec(line)) {
        d += delayRe.group(1);
        delay = delayRe.group(2);
    }
    description = d;
    return true;
}

bool Teac3to::ParseCore(const QString &line, QString &core)
{
    core = TRegEx::firstGroup(QStringLiteral("\\((core:.*?)\\)"), line);
    return true;
}

bool Teac3to::ParseSubtitleInfo(const QString &line, QString &text)
{
    text = TRegEx::firstGroup(QStringLiteral(": (.*?),"), line);
    return true;
}

bool Teac3to::ListPartlyForcedTracks(QStringList &list)
{
    TRegEx re(QStringLiteral("(\\d+) contains (\\d+) normal and (\\d+) f"));
    // The counts are compared as text: "5 contains 20 normal and 3 f" adds "5", while 12 and 12
    // adds nothing. Numbers are appended, so the caller's list keeps what it already held.
    for (bool ok = re.exec(Log); ok; ok = re.execNext())
        if (re.group(2) != re.group(3))
            list << re.group(1);
    return true;
}
