/*
 * Turns what is typed or chosen in the time panel into times and factors, and passes these to the
 * editor that does the work. Each change handler parses its text, keeps the last accepted value in
 * a public field and reports the field's state to the view. Rate and stretch changes are applied
 * at once through ApplyFPS, while move and cut values wait for ApplyMoveCut. PanelEditor holds the
 * editor the panel was opened over, so closing reaches that one even when ActiveEditor has
 * changed. The free functions above the class hold the arithmetic and parsing and keep no state.
 */
#include "TimeEdit.h"

#include "base/Texts.h"
#include "shell/ControlServices.h"
#include "shell/FeatureServices.h"
#include "shell/MainWindowLogic.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"

#include <QObject>

#include <cmath>
#include <limits>

// Dividing by the recorded factor first undoes the previous stretch, so repeated conversions do
// not pile up. With time 6000, offset 2000, recorded 2 and factor 3, base is 4000, v becomes 4000
// / 2 * 3 = 6000, and adding the offset back gives 8000. A time before the offset is scaled from 0
// instead: 1000 becomes 1500.
qint64 ScaleChapterTime(qint64 time, qint64 offset, long double recorded, long double factor)
{
    const long double r = recorded > 0.0L ? recorded : 1.0L;
    const bool around = offset > 0 && time >= offset;
    const long double base = around ? static_cast<long double>(time - offset) : static_cast<long double>(time);
    long double v = std::nearbyint(base / r * factor);
    if (around)
        v += static_cast<long double>(offset);
    // Written as a negated comparison so that NaN also ends at 0.
    if (!(v > 0.0L))
        return 0;
    // Converting a floating-point value beyond the qint64 range is undefined, so the limit is
    // tested before the cast.
    if (v >= static_cast<long double>(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(v);
}

// For a cut from 10 to 30, time 50 becomes 50 - 20 = 30, while time 20 lies inside the span, would
// land on 0 and is held at 10. An empty or reversed span changes nothing.
qint64 CutChapterTime(qint64 time, qint64 start, qint64 end)
{
    if (start >= end || time <= start)
        return time;
    return std::max({time - (end - start), start, qint64(0)});
}

// fps is written only on success, so a caller keeps its old rate after a refused text.
// "24000/1001" is divided in long double and gives about 23.976; "23,976" is read as 23.976.
bool FpsFromText(const QString &text, long double &fps)
{
    const QString t = text.trimmed();
    long double v = 0;
    if (StandardFrameRates().contains(t)) {
        v = FpsChoice(t).Value;
    } else {
        // Read here rather than through FPSTextToFloat, which answers 1 for what it cannot read.
        bool ok = false;
        switch (DetectFPSFormat(t)) {
        case fpsInt: v = static_cast<long double>(t.toLongLong(&ok)); break;
        case fpsSlash: {
            bool okDen = false;
            const qsizetype slash = t.indexOf(QLatin1Char('/'));
            const qint64 num = t.left(slash).toLongLong(&ok);
            const qint64 den = t.mid(slash + 1).toLongLong(&okDen);
            // Both sides must be whole numbers; the zero test has to come before the division
            // below.
            ok = ok && okDen && den != 0;
            if (ok)
                v = static_cast<long double>(num) / static_cast<long double>(den);
            break;
        }
        case fpsComma:
        case fpsPoint: v = static_cast<long double>(QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok)); break;
        default: break;
        }
        if (!ok)
            return false;
    }
    if (!(v > 0.0L) || !std::isfinite(static_cast<double>(v)))
        return false;
    fps = v;
    return true;
}

// ns is left untouched when the answer is false. The sign and the "f" are stripped before the
// format is detected, so "-48f" in the move field is read as 48 frames and negated at the end. In
// a cut field the "-" stays in the text and is left to the format detection.
bool TimeAdjustTextToNs(const QString &text, TTimeAdjust field, long double sourceFps, qint64 &ns)
{
    QString t = text.trimmed();
    if (t.isEmpty()) {
        ns = 0;
        return true;
    }
    bool negative = false;
    if (field == taMove && t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t.remove(0, 1);
    }
    bool frames = false;
    if (t.endsWith(QLatin1Char('f'))) {
        frames = true;
        t.chop(1);
    }
    const TTimeFormat format = DetectTimeFormat(t);
    qint64 value = 0;
    if (frames) {
        if (format != tfSec)
            return false;
        value = FrameTimeTextToNs(t, static_cast<double>(sourceFps));
    } else {
        if (format == tfUnknown)
            return false;
        value = TimeTextToNs(t, format);
    }
    ns = negative ? -value : value;
    return true;
}

// The order of these captions must match the tables in TimeEditRangeAt, since only the combo index
// travels between them.
QStringList TimeEditRangeItems(TMorvanes editor)
{
    const QList<int> ids = editor == mvMatroska ? QList<int>{147, 148, 150, 151} : QList<int>{147, 149, 151};
    QStringList items;
    for (int id : ids)
        items.append(LangComponentText(id));
    return items;
}

// The same index means different ranges per editor: 1 is arEdition for Matroska and arSelected for
// the flat lists. An index outside the table, such as -1 for no selection, gives arAll.
TActionRange TimeEditRangeAt(TMorvanes editor, int index)
{
    static const TActionRange mk[] = {arAll, arEdition, arEditionFromChapter, arCounted};
    static const TActionRange flat[] = {arAll, arSelected, arCounted};
    if (editor == mvMatroska)
        return index >= 0 && index < 4 ? mk[index] : arAll;
    return index >= 0 && index < 3 ? flat[index] : arAll;
}

TTimeEdit::TTimeEdit(ITimeEditView *view, std::function<ITimeEditTarget *(TMorvanes)> target)
    : m_view(view), m_target(std::move(target))
{
}

// Looked up anew at each call and may be null, so callers have to test it.
ITimeEditTarget *TTimeEdit::target() const
{
    const TMorvanes e = ActiveEditor;
    if (e != mvMatroska && e != mvOGG && e != mvAVCHD)
        return nullptr;
    return m_target ? m_target(e) : nullptr;
}

void TTimeEdit::ShowPanel()
{
    const TMorvanes editor = ActiveEditor;
    if (editor != mvMatroska && editor != mvOGG && editor != mvAVCHD)
        return;
    ActiveFeatureTool = ftTimeEdit;
    PanelEditor = editor;
    // Matches the range combo, which the view refills with item 0 selected. RangeCount, the rates
    // and the typed times are kept from the last use.
    ActionRange = arAll;
    const int name = editor == mvMatroska ? 12 : editor == mvOGG ? 13 : 14;
    view().SetRangeCountVisible(false);
    view().ShowPanel(editor, LangComponentText(168) + QStringLiteral(": ") + LangComponentText(name),
                     TimeEditRangeItems(editor));
}

void TTimeEdit::ClosePanel()
{
    // PanelEditor is 0 when no panel was opened; the active editor is used then.
    const auto editor = static_cast<TMorvanes>(PanelEditor ? PanelEditor : int(ActiveEditor));
    ActiveFeatureTool = ftNone;
    PanelEditor = 0;
    view().HidePanel(editor);
    // Goes to m_target directly because target() would answer for the active editor, not for the
    // one whose panel closes.
    if (ITimeEditTarget *t = m_target ? m_target(editor) : nullptr)
        t->FocusCurrentTree();
}

void TTimeEdit::ExitPanel()
{
    ClosePanel();
    SetStatusText(StatusColorIdle, QString());
}

void TTimeEdit::ActionRangeChange(int index)
{
    // An unset PanelVisible counts as shown.
    if (PanelVisible && !PanelVisible())
        return;
    ActionRange = TimeEditRangeAt(static_cast<TMorvanes>(PanelEditor ? PanelEditor : int(ActiveEditor)), index);
    view().SetRangeCountVisible(ActionRange == arCounted);
}

void TTimeEdit::RangeCountChange(int count)
{
    if (PanelVisible && !PanelVisible())
        return;
    RangeCount = qBound(1, count, 10000);
}

void TTimeEdit::FPSChange(const QString &text, bool source)
{
    if (PanelVisible && !PanelVisible())
        return;
    long double fps = 0;
    if (!FpsFromText(text, fps)) {
        view().SetFpsState(source, tfsError);
        return;
    }
    view().SetFpsState(source, tfsNormal);
    (source ? SourceFPS : TargetFPS) = fps;
    // From 25 to 24000/1001 the factor is 25 * 1001 / 24000 = 1.0427, so a chapter at 60 s moves
    // to about 62.56 s. A refused rate returns earlier and leaves the old factor in force.
    Stretch = SourceFPS / TargetFPS;
    ApplyFPS();
}

void TTimeEdit::FPSStretchChange(double value)
{
    // The negated test also refuses NaN. An accepted value replaces the ratio of the two rates
    // until the next rate change computes it again.
    if (!(value >= 1e-9) || value > 10000.0)
        return;
    Stretch = value;
    ApplyFPS();
}

void TTimeEdit::StretchPositionChange(int position)
{
    view().SetStretchValue(StretchFactorAt(position));
}

void TTimeEdit::FPSOffsetChange(const QString &text)
{
    const TTimeFormat format = DetectTimeFormat(text.trimmed());
    if (format == tfUnknown) {
        view().SetOffsetState(text.isEmpty() ? tfsNormal : tfsError);
        // Text that is no time drops the offset to 0 instead of keeping the last good one.
        // Changing the offset converts nothing by itself; the next ApplyFPS uses it.
        Offset = 0;
        return;
    }
    view().SetOffsetState(tfsNormal);
    Offset = TimeTextToNs(text.trimmed(), format);
}

void TTimeEdit::TimeAdjustModeChange(bool moveTicked)
{
    if (moveTicked) {
        AdjustMode = taMove;
        view().SetTimeFieldState(taMove, tfsNormal);
        view().SetTimeFieldState(taCutStart, tfsDisabled);
        view().SetTimeFieldState(taCutEnd, tfsDisabled);
        view().SetMoveCutImage(12);
        view().FocusTimeField(taMove);
    } else {
        // taCutStart stands for cutting as a whole here; ApplyMoveCut only distinguishes taMove
        // from the rest.
        AdjustMode = taCutStart;
        view().SetTimeFieldState(taMove, tfsDisabled);
        view().SetTimeFieldState(taCutStart, tfsNormal);
        view().SetTimeFieldState(taCutEnd, tfsNormal);
        view().SetMoveCutImage(13);
        view().FocusTimeField(taCutStart);
    }
}

// Runs in two ways: while typing it stores the value and colours the field, on leaving it only
// checks. Frame counts are converted with the SourceFPS of that moment.
bool TTimeEdit::TimeFieldChange(TTimeAdjust field, const QString &text, bool leaving)
{
    qint64 ns = 0;
    const bool accepted = TimeAdjustTextToNs(text, field, SourceFPS, ns);
    qint64 &value = field == taMove ? MoveTime : field == taCutStart ? CutStart : CutEnd;
    if (!leaving) {
        if (!accepted) {
            view().SetTimeFieldState(field, tfsError);
            return true;
        }
        value = ns;
        view().SetTimeFieldState(field, tfsNormal);
        if (field != taMove) {
            // Repairing one cut field also clears a warning left on the other, so both are reset
            // together.
            if (CutStart < CutEnd) {
                view().SetTimeFieldState(taCutStart, tfsNormal);
                view().SetTimeFieldState(taCutEnd, tfsNormal);
            } else if (!text.trimmed().isEmpty()) {
                view().SetTimeFieldState(field, tfsWarning);
            }
        }
        return true;
    }
    if (!accepted) {
        ShowTimeFormatHelp();
        view().FocusTimeField(field);
        return false;
    }
    if (field != taMove) {
        const TTimeAdjust other = field == taCutStart ? taCutEnd : taCutStart;
        // Equal times pass here, but ApplyMoveCut does nothing with them. The focus goes to the
        // other field and the answer stays true, since this field's own text was accepted.
        if (!view().TimeFieldText(other).trimmed().isEmpty() && CutEnd < CutStart) {
            ShowCutTimeError();
            view().FocusTimeField(other);
        }
    }
    return true;
}

void TTimeEdit::ApplyFPS()
{
    ITimeEditTarget *t = target();
    if (!t)
        return;
    if (t->ConvertFPS(ActionRange, RangeCount, Offset, Stretch))
        SetStatusText(StatusColorOK, LangDialogText(38), false);
}

void TTimeEdit::ApplyMoveCut()
{
    ITimeEditTarget *t = target();
    if (!t)
        return;
    bool changed = false;
    if (AdjustMode == taMove) {
        if (MoveTime == 0)
            return;
        changed = t->MoveTimes(MoveTime, ActionRange, RangeCount);
    } else {
        // The stored values can be out of order, because typing keeps them even under a warning;
        // the target is called only with a span of positive length.
        if (!(CutStart >= 0 && CutEnd > 0 && CutStart < CutEnd))
            return;
        changed = t->CutTimes(CutStart, CutEnd, ActionRange, RangeCount);
    }
    // After "No start chapter" (or nothing to change) the success text would be wrong.
    if (changed)
        SetStatusText(StatusColorOK, LangDialogText(38), true);
}

// Matches exact object names, so renaming one of these controls silently removes its help: the
// empty answer makes ShowFieldHelp do nothing.
QString TTimeEdit::FieldHelpText(const QString &name)
{
    if (name == QLatin1String("Pan_TimeEdit_MoveCut"))
        return LangHelpText(265);
    if (name == QLatin1String("LaE_TimeEdit_Move"))
        return LangHelpText(112);
    if (name == QLatin1String("LaE_TimeEdit_CutStart"))
        return LangDialogText(28);
    if (name == QLatin1String("LaE_TimeEdit_CutEnd"))
        return LangDialogText(26);
    if (name == QLatin1String("LaE_TimeEdit_FPS_OffSet"))
        return LangHelpText(200);
    if (name == QLatin1String("LaE_TimeEdit_FPS_OffSet_Label"))
        return LangHelpText(201);
    return {};
}

void TTimeEdit::ShowFieldHelp(QObject *control)
{
    if (!control)
        return;
    const QString text = FieldHelpText(control->objectName());
    if (!text.isEmpty())
        ShowHelpText(text);
}
