#pragma once
// The steps of a conversion log and the one builder that turns a step into its line, for the
// DVD and the Blu-ray pipeline. Texts come from the dialog table in the current language.
#include <QString>
#include <QTime>

enum TLogTask {
    ltTitleStart,
    ltPDMStart,
    ltPDMNoLog,
    ltNoTempFolder,
    ltPDMEnd,
    ltPDMLogParsing,
    ltNoCopyIFO,
    ltDataVid,
    ltDataAud,
    ltSubConvert,
    ltSubForced,
    ltNoSubFile,
    ltChapFile,
    ltDataAllTracks,
    ltTagsFile,
    ltNoTagsFile,
    ltMissingAudio,
    ltMTXoption,
    ltMTXoptionNO,
    ltMTXmerge,
    ltMTXmergeJoin,
    ltMTXcfg,
    ltMuxMkManually,
    ltMTXoptionJoin,
    ltMKVFile,
    ltMKVFileError,
    ltMKVmux,
    ltMKVjoin,
    ltMenuStart,
    ltBDS2Serror,
    ltBDS2Swarn,
    ltMultiSegMap,
    ltDemuxMain,
    ltDemuxVobID,
    ltNoCopyDummy,
    ltDummySub,
    ltMTXIdentifyError,
    ltmplsStart,
    lteac3to_m2stScan,
    lttsMuxeR_mplsScan,
    ltErrorText,
    ltQPFile,
    ltNoTargetFolder,
};
inline constexpr int LogTaskCount = ltNoTargetFolder + 1;

QString LogTaskName(TLogTask task);

enum class TDiscLogSide { DVD, Bluray };

// What the headers and the two free-text steps need of the running item.
struct TDiscLogContext
{
    // DVD title or menu
    QString VtsNumberText;  // the IFO's VTS number text, e.g. "01"
    int TitleNumber = 0;
    int AngleCount = 1;     // the title's number of angles
    int AngleNumber = 0;
    int MenuUnitNumber = 1; // language unit, counted from 1
    int MenuEntryNumber = 1; // menu within the unit, counted from 1
    // Blu-ray playlist
    QString PlaylistName;
    int PlaylistAngle = 0;
    QString IdentifyError;  // the playlist's mkvmerge identification error
    // both
    QString ErrorText;      // the worker's current error text
};

// The words after ltNoTempFolder's text: the folder and why it could not be made ready.
QString WorkFolderFailure(const QString &folder, const QString &reason);

// The line of a step; empty when the side has no line for it (nothing is logged then).
// "Plus parameter" steps append param directly; ltMKVFile appends "  --->   " + param when
// param is not empty.
QString BuildLogLine(TDiscLogSide side, TLogTask task, const QString &param, const TDiscLogContext &context);

// "hh:mm:ss> " + line, as the pages show it.
QString StampLogLine(const QString &line, const QTime &time);
