#include "CuttingJoin.h"

#include "model/TimesEx.h"

#include <algorithm>

namespace {

qint64 CutTimeNs(const QString &text) { return TimeTextToNs(text, tfHHMMSSNS); }

TCutPart MakePart(qint64 duration, bool selected)
{
    return TCutPart{duration, NsToTimeText(duration, tfHHMMSSNS), selected};
}

} // namespace

void TCutting_Join::SetDuration(const QString &text)
{
    if (text == DurationText)
        return;
    DurationText = text;
    Duration = TimeTextToNs(text, tfHHMMSSNS);
}

void TCutting_Join::SetCutMode(TCut_Mode mode)
{
    if (mode == CutMode)
        return;
    CutMode = mode;
    if (mode != cmNone)
        RebuildParts();
}

void TCutting_Join::AddCutTime(const QString &text)
{
    CutTimes.append(text);
    std::sort(CutTimes.begin(), CutTimes.end());
    RebuildParts();
}

void TCutting_Join::DeleteCutTime(int index)
{
    if (index < 0 || index >= CutTimes.size())
        return;
    CutTimes.removeAt(index);
    RebuildParts();
}

void TCutting_Join::TogglePart(int index)
{
    if (index < 0 || index >= qint64(PartCount) || index >= Parts.size())
        return;
    TCutPart &part = Parts[index];
    part.Selected = !part.Selected;
    SelectedPartCount += part.Selected ? 1 : -1;
    UpdateNewPlayTime();
}

void TCutting_Join::SetJoinParts(bool join)
{
    if (join == JoinDirectly)
        return;
    JoinDirectly = join;
    if (CutMode != cmByParts_Times)
        return;
    if (join) {
        if (!SplitValue.contains(QLatin1String(",+")))
            SplitValue.replace(QLatin1Char(','), QLatin1String(",+"));
        for (TCutPart &part : Parts)
            part.Selected = true;
        SelectedPartCount = qint32(PartCount);
        UpdateNewPlayTime();
    } else if (SplitValue.contains(QLatin1String(",+"))) {
        SplitValue.replace(QLatin1String(",+"), QLatin1String(","));
    }
}

bool TCutting_Join::HasCutTimes() const { return CutMode != cmNone && !CutTimes.isEmpty(); }

bool TCutting_Join::HasSeveralParts() const
{
    if (CutMode == cmNone || (CutMode == cmByParts_Times && JoinDirectly))
        return false;
    return SelectedPartCount > 1;
}

void TCutting_Join::RebuildParts()
{
    Parts.clear();
    PartCount = 0;
    SelectedPartCount = 0;
    SplitValue.clear();
    const int n = CutTimes.size();
    if (n > 0 && CutMode == cmTimestamps) {
        qint64 previous = 0;
        for (int i = 0; i < n; ++i) {
            const qint64 t = CutTimeNs(CutTimes[i]);
            // A cut at the very start would make an empty first part.
            if (i == 0 && t == 0)
                continue;
            Parts.append(MakePart(t - previous, false));
            previous = t;
            SplitValue += QLatin1Char(',') + CutTimes[i];
        }
        Parts.append(MakePart(Duration - previous, false));
    } else if (n > 0 && CutMode == cmByParts_Times) {
        for (int i = 0; i + 1 < n; i += 2) {
            Parts.append(MakePart(CutTimeNs(CutTimes[i + 1]) - CutTimeNs(CutTimes[i]), JoinDirectly));
            SplitValue += QLatin1Char(',') + CutTimes[i] + QLatin1Char('-') + CutTimes[i + 1];
        }
        if (n % 2 == 1) {
            Parts.append(MakePart(Duration - CutTimeNs(CutTimes[n - 1]), JoinDirectly));
            SplitValue += QLatin1Char(',') + CutTimes[n - 1] + QLatin1Char('-') + DurationText;
        }
        if (JoinDirectly) {
            SplitValue.replace(QLatin1Char(','), QLatin1String(",+"));
            SelectedPartCount = qint32(Parts.size());
        }
    }
    if (SplitValue.startsWith(QLatin1String(",+")))
        SplitValue.remove(0, 2);
    else if (SplitValue.startsWith(QLatin1Char(',')))
        SplitValue.remove(0, 1);
    PartCount = quint32(Parts.size());
    UpdateNewPlayTime();
}

void TCutting_Join::UpdateNewPlayTime()
{
    qint64 sum = 0;
    for (const TCutPart &part : Parts)
        if (part.Selected)
            sum += part.Duration;
    NewPlayTime = sum;
    NewPlayTimeText = NsToTimeText(sum, tfHHMMSSNS);
}
