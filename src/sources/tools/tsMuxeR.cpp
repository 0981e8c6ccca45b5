/*
 * Runs tsMuxeR and turns its printed stream listing into track records and descriptions. After
 * Prepare the caller collects the text in Output; ParseStreamList rebuilds Tracks from it, and the
 * two Build methods then describe one record each without touching the object. Progress is read
 * separately from pieces of output, and the free functions at the end only form names.
 */
#include "tsMuxeR.h"

#include "base/RegEx.h"

#include <QFileInfo>

namespace {
TLockedSetting<QString> g_tsMuxeRFolder;
} // namespace

void SettsMuxeRFolder(const QString &folder) { g_tsMuxeRFolder.Set(folder); }

QString tsMuxeRFolder() { return g_tsMuxeRFolder.Get(); }

bool TtsMuxeR::Prepare(QString &errorText)
{
    Executable = tsMuxeRFolder() + QStringLiteral("/tsMuxeR");
    Options |= poUsePipes | poStderrToOutPut;
    return Execute(errorText);
}

bool TtsMuxeR::ParseStreamList(QString &errorText)
{
    const QStringList lines = SplitOutputLines(Output);
    Tracks.clear();
    for (int i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.size() < 9)
            continue;
        // The characters at 0 and 8 tell the lines apart: "Track ID:" gives "T:", "Stream type"
        // "Sy", "Stream ID" "SD", "Stream info" "Sn" and "Stream delay" "Se". The length test
        // above keeps position 8 inside the line.
        const QString key = QString(line.at(0)) + line.at(8);
        if (key == QLatin1String("T:")) {
            TtsMuxeR_TrackData t;
            t.TrackID = TRegEx::firstGroup(QStringLiteral("(\\d+)"), line);
            Tracks << t;
            continue;
        }
        // Stream lines belong to the track line before them; ahead of the first track there is no
        // last element to fill.
        if (Tracks.isEmpty())
            continue;
        TtsMuxeR_TrackData &t = Tracks.last();
        // A pattern that does not match leaves the field as it was, so a missing entry stays
        // empty.
        auto take = [&](const char *pattern, QString &field) {
            TRegEx re(QString::fromLatin1(pattern));
            if (re.exec(line))
                field = re.group(1);
        };
        if (key == QLatin1String("Sy"))
            take("Stream type: (.+)", t.StreamType);
        else if (key == QLatin1String("SD"))
            take("Stream ID:   (.+)", t.StreamID);
        else if (key == QLatin1String("Sn"))
            take("Stream info: (.+)", t.StreamInfo);
        else if (key == QLatin1String("Se"))
            take("Stream delay: (.+)", t.StreamDelay);
    }
    errorText.clear();
    return true;
}

bool TtsMuxeR::BuildVideoInfo(const TtsMuxeR_TrackData &track, QString &text)
{
    text = track.StreamType;
    for (const char *p : {"Profile: (.*?) ", "Resolution: (\\d+:\\d+[ip])", "Frame rate: (.*)"}) {
        TRegEx re(QString::fromLatin1(p));
        if (re.exec(track.StreamInfo))
            text += QStringLiteral(", ") + re.group(1);
    }
    return true;
}

void TtsMuxeR::BuildAudioInfo(const TtsMuxeR_TrackData &track, QString &description,
                              QString &coreDescription, QString &coreBitrate, QString &delay,
                              bool withCore)
{
    const QString &info = track.StreamInfo;
    description = track.StreamType;
    coreDescription.clear();
    coreBitrate.clear();
    // Unlike the core texts, delay is not cleared: without a delay in the track the caller's value
    // stays, so it must be set before the call.
    if (!track.StreamDelay.isEmpty())
        delay = track.StreamDelay;
    // "(core 1509Kbps)" is used in one of two ways: with withCore ", 1509Kbps" is added to
    // coreDescription, otherwise coreBitrate becomes "core 1509Kbps". The other text stays empty.
    if (withCore) {
        coreDescription = TRegEx::firstGroup(QStringLiteral("(.*?core)\\+"), info);
        TRegEx core(QStringLiteral("\\(core (\\d+Kbps)\\)"));
        if (core.exec(info))
            coreDescription += QStringLiteral(", ") + core.group(1);
    } else
        coreBitrate = TRegEx::firstGroup(QStringLiteral("\\((core \\d+Kbps)\\)"), info);
    const QString bitrate = TRegEx::firstGroup(QStringLiteral("itrate: (\\d+Kbps)"), info);
    const QString rate = TRegEx::firstGroup(QStringLiteral(": (\\d+KHz)"), info);
    QString channels;
    // For DTS-HD the text in brackets after the channels replaces the stream type as description;
    // if the pattern fails, "DTS-HD" stays. Other types also accept a bare digit such as "2".
    if (track.StreamType == QLatin1String("DTS-HD")) {
        TRegEx re(QStringLiteral("annels: (\\d\\.\\d) \\((.*?)\\)"));
        if (re.exec(info)) {
            description = re.group(2);
            channels = re.group(1);
        }
    } else
        channels = TRegEx::firstGroup(QStringLiteral("annels: (\\d\\.?\\d?)"), info);
    channels += QStringLiteral(" xxxxx");
    description += QStringLiteral(", ") + channels + QStringLiteral(", ") + bitrate
                   + QStringLiteral(", ") + rate;
}

void TtsMuxeR::ParseProgress(const QString &text)
{
    TRegEx re(QStringLiteral("(\\d{1,3}\\.\\d)% complete"));
    // The last match in the text wins, and a text without one keeps the earlier Progress.
    for (bool ok = re.exec(text); ok; ok = re.execNext())
        Progress = re.group(1);
}

void BuildDemuxFileName(QString &name, const QStringList &files, const QString &trackID,
                        const QString &extension)
{
    name = files.join(QLatin1Char('+')) + QStringLiteral(".track_") + trackID + QLatin1Char('.') + extension;
}

void CodecIDToExtension(const QString &codecID, QString &extension)
{
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("V_MS/VFW/WVC1"), QStringLiteral("vc1")},
        {QStringLiteral("V_MPEGH/ISO/HEVC"), QStringLiteral("hevc")},
        {QStringLiteral("V_MPEG4/ISO/MVC"), QStringLiteral("mvc")},
        {QStringLiteral("V_MPEG4/ISO/AVC"), QStringLiteral("264")},
        {QStringLiteral("V_MPEG-2"), QStringLiteral("mpv")},
        {QStringLiteral("S_HDMV/PGS"), QStringLiteral("sup")},
        {QStringLiteral("A_LPCM"), QStringLiteral("wav")},
        {QStringLiteral("A_DTS"), QStringLiteral("dts")},
        {QStringLiteral("A_AC3"), QStringLiteral("ac3")},
    };
    // IDs must match completely, including case. Since an unknown ID changes nothing, the caller's
    // earlier extension serves as the default.
    for (const auto &row : table)
        if (row.first == codecID) {
            extension = row.second;
            return;
        }
}
