#pragma once
// Cut-and-join settings of one DVD title or Blu-ray playlist: whether and how mkvmerge cuts
// the title, the cut times, the parts that result and which of them are joined afterwards.
// Plain data for the dialog, the option writers and the disc workers; runs no tools.
#include "model/SimpleChapters.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

enum TCut_Mode : qint32 {
    cmNone,          // no cutting
    cmTimestamps,    // split at each cut time
    cmByParts_Times, // keep the ranges between pairs of cut times
};

struct TCutPart
{
    qint64 Duration = 0;
    QString DurationText;
    bool Selected = false; // the part belongs to the joined result
};

class TCutting_Join
{
public:
    TCutting_Join() = default;

    TCut_Mode CutMode = cmNone;
    // Value of mkvmerge's "--split" without "timestamps:" / "parts:".
    QString SplitValue;
    // Time texts with nine fraction digits, kept sorted as text (equal widths: time order).
    QStringList CutTimes;
    QString DurationText;
    qint64 Duration = 0;
    // DGIndexNV's "-i" value: one file or several joined by ",".
    QString VideoFile;
    QString WorkFolder;
    TSimpleChaps KeyFrames;
    quint32 PartCount = 0;
    qint32 SelectedPartCount = 0;
    bool JoinDirectly = false;
    QList<TCutPart> Parts;
    bool AutoJoin = false;
    QString NewPlayTimeText = QStringLiteral("00:00:00.000000000");
    qint64 NewPlayTime = 0;

    void SetDuration(const QString &text);
    // cmNone keeps cut times, parts and split value; any other new mode rebuilds the parts.
    void SetCutMode(TCut_Mode mode);
    void AddCutTime(const QString &text);
    void DeleteCutTime(int index);
    void TogglePart(int index);
    void SetJoinParts(bool join);
    bool HasCutTimes() const;
    // True when the cut leaves more than one selected part to be joined by a second run.
    bool HasSeveralParts() const;

private:
    void RebuildParts();
    void UpdateNewPlayTime();
};
