#pragma once
// The variables of sections "DVD2mkv" and "BD2mkv" that the disc data, the workers and the job
// writers read (the pages' own fields stay with the pages). The loader and the settings page
// write through the setters on the main thread; a scan or a worker reads a snapshot.
#include "disc2mkv/DiscShared.h"

#include <QString>
#include <QtGlobal>

enum TTrackEditTool { teteac3to, tettsMuxeR };

QString TrackEditToolName(TTrackEditTool value);
// "teteac3to" gives teteac3to, any other text tettsMuxeR.
TTrackEditTool TrackEditToolFromName(const QString &name);

struct TDVD2mkvSettings
{
    bool VobDemux = true;
    bool UsePDMAudioDelays = true;
    TDiscEditMode DVD2mkvMode = demBatch;
    qint16 IgnoreLastVobID_Time = 1001; // milliseconds; 0 keeps every last VobID
};

struct TBD2mkvSettings
{
    TDiscEditMode BDEditMode = demBatch;
    bool TrackEditing = false;
    TTrackEditTool TrackEditTool = tettsMuxeR;
    bool Use_eac3to_mpls_only = false;
    bool mplsIdentify_directly = true;
    qint32 m2tsMinTimeFirst = 2; // seconds
    qint32 m2tsMinTimeLast = 2;  // seconds
    bool m2tsAutoIgnore = false;
    bool UseCovers = true;
};

// On a thread with a run's copy installed, these answer that copy.
TDVD2mkvSettings DVD2mkvSettings();
void SetDVD2mkvSettings(const TDVD2mkvSettings &settings);
TBD2mkvSettings BD2mkvSettings();
void SetBD2mkvSettings(const TBD2mkvSettings &settings);

// A run's copies of both sections (either may be none), installed on the calling thread for
// the life of the scope, as TDisc2mkvSettingsScope does for "Disc2mkv".
class TDiscPageSettingsScope
{
public:
    TDiscPageSettingsScope(const TDVD2mkvSettings *dvd, const TBD2mkvSettings *bluray);
    ~TDiscPageSettingsScope();
    TDiscPageSettingsScope(const TDiscPageSettingsScope &) = delete;
    TDiscPageSettingsScope &operator=(const TDiscPageSettingsScope &) = delete;

private:
    const TDVD2mkvSettings *m_dvd;
    const TBD2mkvSettings *m_bluray;
};
