/*
 * Turns a step of a conversion into one line of log text. BuildLogLine uses the step as an index
 * into a constant table, takes the row's form for the DVD or the Blu-ray side, and puts the line
 * together from a dialog text, the caller's parameter or the fields of the context. An empty
 * result means that the side logs nothing for the step. StampLogLine then puts the time in front,
 * as a separate call. No state is kept between calls.
 */
#include "DiscLog.h"

#include "base/Texts.h"

#include <array>

namespace {

enum TLineForm : quint8 {
    lfNone,
    lfText,          // the dialog text
    lfTextParam,     // the dialog text + the parameter
    lfTextArrow,     // the dialog text, then "  --->   " + the parameter when there is one
    lfTitleHeader,
    lfMenuHeader,
    lfPlaylistHeader,
    lfVobIDHeader,   // "------- " + text + ": " + parameter + " -------"
    lfScanStart,     // the dialog text + ": 0%"
    lfIdentifyError,
    lfErrorText,
};

// The table is indexed by the TLogTask value, so a new step needs its row at the same position as
// in the enum. A row missing at the end would still compile: it would be zero-filled, with a null
// name and lfNone on both sides.
struct TLineRule
{
    const char *name;
    TLineForm dvd;
    TLineForm bluray;
    int text; // dialog text number, 0 for none
};

// One row per step, in the order of TLogTask.
constexpr std::array<TLineRule, LogTaskCount> kRules = {{
    {"ltTitleStart", lfTitleHeader, lfNone, 0},
    {"ltPDMStart", lfText, lfNone, 113},
    {"ltPDMNoLog", lfText, lfNone, 115},
    {"ltNoTempFolder", lfTextParam, lfTextParam, 114},
    {"ltPDMEnd", lfText, lfNone, 116},
    {"ltPDMLogParsing", lfText, lfNone, 117},
    {"ltNoCopyIFO", lfTextArrow, lfNone, 118},
    {"ltDataVid", lfText, lfNone, 123},
    {"ltDataAud", lfText, lfNone, 124},
    {"ltSubConvert", lfTextParam, lfNone, 125},
    {"ltSubForced", lfTextParam, lfTextParam, 126},
    {"ltNoSubFile", lfNone, lfText, 229},
    {"ltChapFile", lfText, lfText, 127},
    {"ltDataAllTracks", lfNone, lfText, 193},
    {"ltTagsFile", lfText, lfText, 152},
    {"ltNoTagsFile", lfText, lfText, 255},
    {"ltMissingAudio", lfText, lfNone, 154},
    {"ltMTXoption", lfText, lfText, 129},
    {"ltMTXoptionNO", lfText, lfText, 140},
    {"ltMTXmerge", lfText, lfText, 130},
    {"ltMTXmergeJoin", lfText, lfText, 210},
    {"ltMTXcfg", lfText, lfText, 230},
    {"ltMuxMkManually", lfText, lfText, 231},
    {"ltMTXoptionJoin", lfText, lfText, 211},
    {"ltMKVFile", lfTextArrow, lfTextArrow, 131},
    {"ltMKVFileError", lfText, lfText, 141},
    {"ltMKVmux", lfText, lfText, 133},
    {"ltMKVjoin", lfText, lfText, 212},
    {"ltMenuStart", lfMenuHeader, lfNone, 0},
    {"ltBDS2Serror", lfText, lfText, 136},
    {"ltBDS2Swarn", lfText, lfText, 137},
    {"ltMultiSegMap", lfText, lfText, 147},
    {"ltDemuxMain", lfText, lfNone, 148},
    {"ltDemuxVobID", lfVobIDHeader, lfNone, 149},
    {"ltNoCopyDummy", lfTextArrow, lfNone, 150},
    {"ltDummySub", lfTextParam, lfNone, 151},
    {"ltMTXIdentifyError", lfNone, lfIdentifyError, 0},
    {"ltmplsStart", lfNone, lfPlaylistHeader, 0},
    {"lteac3to_m2stScan", lfNone, lfScanStart, 196},
    {"lttsMuxeR_mplsScan", lfNone, lfText, 198},
    {"ltErrorText", lfNone, lfErrorText, 0},
    {"ltQPFile", lfText, lfText, 213},
    {"ltNoTargetFolder", lfText, lfText, 257},
}};

// Gives "(", text 514, a space, the angle and ")". There is no leading space, so it joins straight
// onto the title number or playlist name before it.
QString AngleSuffix(int angle)
{
    return QLatin1Char('(') + LangComponentText(514) + QLatin1Char(' ') + QString::number(angle)
           + QLatin1Char(')');
}

} // namespace

// Starts with a space because ltNoTempFolder has the form lfTextParam, which appends the parameter
// with nothing between.
QString WorkFolderFailure(const QString &folder, const QString &reason)
{
    return QStringLiteral(" \"") + folder + QStringLiteral("\": ") + reason;
}

QString LogTaskName(TLogTask task)
{
    const int i = int(task);
    return i >= 0 && i < LogTaskCount ? QString::fromLatin1(kRules[size_t(i)].name) : QString();
}

QString BuildLogLine(TDiscLogSide side, TLogTask task, const QString &param, const TDiscLogContext &c)
{
    const int i = int(task);
    // A value outside the enum gives an empty line instead of a read past the table.
    if (i < 0 || i >= LogTaskCount)
        return QString();
    const TLineRule &rule = kRules[size_t(i)];
    switch (side == TDiscLogSide::DVD ? rule.dvd : rule.bluray) {
    case lfNone:
        return QString();
    case lfText:
        return LangDialogText(rule.text);
    case lfTextParam:
        return LangDialogText(rule.text) + param;
    case lfTextArrow:
        // Without a parameter the arrow is dropped too, so the line does not end in an arrow to
        // nothing.
        return param.isEmpty() ? LangDialogText(rule.text)
                               : LangDialogText(rule.text) + QStringLiteral("  --->   ") + param;
    case lfTitleHeader:
        // The suffix depends on the number of angles, so angle 1 of a title with several is marked
        // as well.
        return QStringLiteral("{---------- IFO ") + c.VtsNumberText + QStringLiteral(": ") + LangComponentText(240)
               + QLatin1Char(' ') + QString::number(c.TitleNumber)
               + (c.AngleCount > 1 ? AngleSuffix(c.AngleNumber) : QString()) + QStringLiteral(" ----------}");
    // Unit 2, entry 3 of IFO "01" gives "{---------- IFO 01: ", text 513 and " 2.3 ----------}".
    case lfMenuHeader:
        return QStringLiteral("{---------- IFO ") + c.VtsNumberText + QStringLiteral(": ") + LangComponentText(513)
               + QLatin1Char(' ') + QString::number(c.MenuUnitNumber) + QLatin1Char('.')
               + QString::number(c.MenuEntryNumber) + QStringLiteral(" ----------}");
    // The context has no angle count for a playlist, so the suffix starts at angle 2; 0 and 1
    // print the bare name.
    case lfPlaylistHeader:
        return QStringLiteral("{------------------- mpls ") + c.PlaylistName
               + (c.PlaylistAngle >= 2 ? AngleSuffix(c.PlaylistAngle) : QString())
               + QStringLiteral(" -------------------}");
    case lfVobIDHeader:
        return QStringLiteral("------- ") + LangDialogText(rule.text) + QStringLiteral(": ") + param
               + QStringLiteral(" -------");
    case lfScanStart:
        return LangDialogText(rule.text) + QStringLiteral(": 0%");
    // This form and lfErrorText return the context's text unchanged and ignore param; an empty
    // text gives an empty line.
    case lfIdentifyError:
        return c.IdentifyError;
    case lfErrorText:
        return c.ErrorText;
    }
    return QString();
}

QString StampLogLine(const QString &line, const QTime &time)
{
    // The hour has two digits and runs to 23: five past nine gives "09:05:00> " before the line.
    return time.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("> ") + line;
}
