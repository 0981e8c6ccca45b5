#include "MatroskaTrackRules.h"

#include "model/TimesEx.h"

int TrackKindOfTypeName(const QString &type)
{
    if (type == QLatin1String("video"))
        return 0;
    if (type == QLatin1String("audio"))
        return 1;
    if (type == QLatin1String("subtitles"))
        return 2;
    return 0; // other types keep kind 0
}

int TrackKindOfMatroskaType(int type)
{
    switch (type) {
    case 1: return 0;
    case 2: return 1;
    case 17: return 2;
    default: return -1;
    }
}

QString TrackProcessInfoText(int tracks, int processes, const QString &tracksWord, const QString &processesWord)
{
    QString text;
    if (tracks > 0)
        text = tracksWord + QStringLiteral(": ") + QString::number(tracks);
    if (processes > 0) {
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        text += processesWord + QStringLiteral(": ") + QString::number(processes);
    }
    return text;
}

int RowDropTarget(int s, int t, TRowDrop drop, int count)
{
    if (s < 0 || s >= count)
        return -1;
    int to = -1;
    switch (drop) {
    case rdAbove:
        if (t >= 0 && s + 1 != t)
            to = s < t ? t - 1 : t;
        break;
    case rdOn: to = t; break;
    case rdBelow:
        if (t >= 0 && t + 1 != s)
            to = t < s ? t + 1 : t;
        break;
    case rdNowhere:
        if (count > 1 && s != count - 1)
            to = count - 1;
        break;
    }
    return to == s ? -1 : to;
}

bool IsAcceptedHexData(const QString &text)
{
    return DetectHexDataType(text, true) != dhUnknown;
}
