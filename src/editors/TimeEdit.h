#pragma once
// The time tool without its widgets: frame-rate conversion (stretch around an offset), moving
// and cutting chapter times on the current tab of the Matroska, OGG/OGM or multiAVCHD editor.
// The editors are reached through ITimeEditTarget, the panel through ITimeEditView.
#include "EditorsInterface.h"

#include "model/TimesEx.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

enum TTimeAdjust : quint8 { taMove, taCutStart, taCutEnd };

// What an editor offers the time tool; every operation works on the current tab only and
// reports "No start chapter" itself for a range other than arAll without a focused node. Each
// answers whether it changed chapters (false: no tab, no start chapter, nothing in the range or
// a value it refused).
class ITimeEditTarget
{
public:
    virtual ~ITimeEditTarget() = default;
    virtual bool ConvertFPS(TActionRange range, int count, qint64 offset, long double factor) = 0;
    virtual bool MoveTimes(qint64 time, TActionRange range, int count) = 0;
    virtual bool CutTimes(qint64 start, qint64 end, TActionRange range, int count) = 0;
    // Closing the tool gives the current tab's tree the focus.
    virtual void FocusCurrentTree() {}
};

// One time scaled by `factor` from its time at factor 1 (`recorded` is the factor applied last);
// with an offset above 0 times from the offset on are scaled around it. Never below 0.
qint64 ScaleChapterTime(qint64 time, qint64 offset, long double recorded, long double factor);
// The span [start, end] cut out of one time: later times move back by its length, but not
// before the start; times at or before the start stay.
qint64 CutChapterTime(qint64 time, qint64 start, qint64 end);

// The frame rate a combo text stands for: a list item's value, or a typed rate. False for a
// text that is no rate, and for a rate of 0 or below (it would stretch by 0 or infinity).
bool FpsFromText(const QString &text, long double &fps);

// A move or cut time text: a leading "-" (move only) negates, a trailing "f" counts frames at
// `sourceFps` (whole numbers only). Empty gives 0 and true.
bool TimeAdjustTextToNs(const QString &text, TTimeAdjust field, long double sourceFps, qint64 &ns);

// Range combo items per editor and the range each item index stands for.
QStringList TimeEditRangeItems(TMorvanes editor);
TActionRange TimeEditRangeAt(TMorvanes editor, int index);

// How the panel shows a field.
enum TTimeFieldState { tfsNormal, tfsError, tfsWarning, tfsDisabled };

class ITimeEditView
{
public:
    virtual ~ITimeEditView() = default;
    virtual void SetFpsState(bool source, TTimeFieldState state) {}
    virtual void SetOffsetState(TTimeFieldState state) {}
    virtual void SetTimeFieldState(TTimeAdjust field, TTimeFieldState state) {}
    virtual void SetRangeCountVisible(bool visible) {}
    virtual void SetStretchValue(double value) {}
    virtual void FocusTimeField(TTimeAdjust field) {}
    // The OK button's image for moving (12) or cutting (13).
    virtual void SetMoveCutImage(int image) {}
    // Opening: the page with its caption, the range combo refilled with item 0 selected, the
    // source rate focused.
    virtual void ShowPanel(TMorvanes editor, const QString &caption, const QStringList &ranges) {}
    // Closing: the page goes, the editor's own settings page comes back.
    virtual void HidePanel(TMorvanes editor) {}
    virtual QString TimeFieldText(TTimeAdjust field) const { return {}; }
};

class TTimeEdit : public ITimeEdit
{
public:
    // target: the editor's time operations for an editor kind (none for other editors).
    TTimeEdit(ITimeEditView *view, std::function<ITimeEditTarget *(TMorvanes)> target);

    int PanelEditor = 0;
    TActionRange ActionRange = arAll;
    int RangeCount = 1;
    long double SourceFPS = 24000.0L / 1001.0L;
    long double TargetFPS = 24000.0L / 1001.0L;
    long double Stretch = 1.0L;
    TTimeAdjust AdjustMode = taMove;
    qint64 MoveTime = 0;
    qint64 CutStart = 0;
    qint64 CutEnd = 0;
    qint64 Offset = 0;

    // Opens over the active editor (the feature bar checked that it may).
    void ShowPanel() override;
    void ClosePanel() override;
    // The panel's exit button: closes and clears the status bar.
    void ExitPanel();

    // Whether the tools page is shown (range, count and rate changes act only then).
    std::function<bool()> PanelVisible;

    void ActionRangeChange(int index);
    void RangeCountChange(int count);
    void FPSChange(const QString &text, bool source);
    void FPSStretchChange(double value);
    // The track bar moved: the factor spin takes the table's value (which runs its change).
    void StretchPositionChange(int position);
    void FPSOffsetChange(const QString &text);
    void TimeAdjustModeChange(bool moveTicked);
    // False when leaving kept the focus in the edit (a text not accepted).
    bool TimeFieldChange(TTimeAdjust field, const QString &text, bool leaving);

    void ApplyFPS();
    void ApplyMoveCut() override;
    void ShowFieldHelp(QObject *control) override;

    // Help for a named control (empty for none).
    static QString FieldHelpText(const QString &name);

private:
    ITimeEditTarget *target() const;
    ITimeEditView *m_view;
    ITimeEditView m_none;
    std::function<ITimeEditTarget *(TMorvanes)> m_target;
    ITimeEditView &view() const { return m_view ? *m_view : const_cast<ITimeEditView &>(m_none); }
};
