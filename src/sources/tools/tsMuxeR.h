#pragma once
// tsMuxeR for the Blu-ray conversion: lists and demuxes transport streams; parsers for its
// stream listing and progress. The caller fills Parameters, calls Prepare and reads Output.
#include "ProcessUTF8.h"

#include <QList>
#include <QString>
#include <QStringList>

void SettsMuxeRFolder(const QString &folder);
QString tsMuxeRFolder();

struct TtsMuxeR_TrackData
{
    QString TrackID;
    QString StreamType;
    QString StreamID;
    QString StreamInfo;
    QString StreamDelay;
};
using TtsMuxeR_Tracks = QList<TtsMuxeR_TrackData>;

class TtsMuxeR : public TProcessUTF8
{
public:
    TtsMuxeR() = default;

    TtsMuxeR_Tracks Tracks;
    QString Output;
    QString Progress; // last percentage read, e.g. "57.3"

    // Starts tsMuxeR from its folder, standard error merged into the output pipe.
    bool Prepare(QString &errorText);
    // Fills Tracks from Output.
    bool ParseStreamList(QString &errorText);
    bool BuildVideoInfo(const TtsMuxeR_TrackData &track, QString &text);
    // " xxxxx" after the channels is a placeholder for the conversion's word for channels.
    void BuildAudioInfo(const TtsMuxeR_TrackData &track, QString &description, QString &coreDescription,
                        QString &coreBitrate, QString &delay, bool withCore);
    void ParseProgress(const QString &text);
};

// The name tsMuxeR gives a demuxed track: files joined with "+", ".track_", ID, ".", extension.
void BuildDemuxFileName(QString &name, const QStringList &files, const QString &trackID,
                        const QString &extension);
// Extension of a codec ID; unknown IDs leave it unchanged.
void CodecIDToExtension(const QString &codecID, QString &extension);
