#pragma once
// The multiple chapters tool without its widgets: a series of equally spaced chapters, fixed
// or derived from the movie's playing time, inserted by the active editor's hook.
#include "EditorsInterface.h"

#include "shell/MorvaneBase.h"

#include <QString>
#include <QtGlobal>

#include <functional>

class TSettingsRegistry;

enum TMultiChapsTypes { mcFix, mcDependChapDuration, mcDependChapNumber };

// Whole chapter durations in the movie (truncated); 0 for a duration of 0 or below.
int CountFromDurations(qint64 movieDuration, qint64 chapterDuration);
// The movie shared by `count` chapters, to the nearest ns (ties to even).
qint64 DurationFromCount(qint64 movieDuration, int count);

// What an editor offers: its hook and whether it has a tab to append to.
class IMultiChapsTarget
{
public:
    virtual ~IMultiChapsTarget() = default;
    virtual bool InsertMultiChapters(int count, qint64 duration, qint64 movieDuration, bool append, bool nested,
                                     bool newEdition, bool moveTimes, bool allTabs, bool deleteExisting,
                                     TInsertType insertType) = 0;
    virtual bool HasOpenTab() const = 0;
    virtual void FocusCurrentTree() {}
};

class IMultiChapsView
{
public:
    virtual ~IMultiChapsView() = default;
    // First opening: every control from the fields.
    virtual void FillControls() {}
    virtual void ShowPanel(TMorvanes editor, bool hasTab) {}
    virtual void HidePanel(TMorvanes editor) {}
    // The derived values shown: count (duration mode) and duration (count mode).
    virtual void ShowDerived(int count, qint64 duration) {}
    // The exclusive boxes after one of them was ticked.
    virtual void SetExclusiveBoxes(bool nested, bool newEdition, bool deleteExisting) {}
    virtual void SetAppendControlsEnabled(bool on) {}
    // The movie duration edit shows a time (which runs its change).
    virtual void SetMovieDurationText(const QString &text) {}
    virtual void FocusMode(TMultiChapsTypes mode) {}
};

class TMultiChaps : public IMultiChaps
{
public:
    TMultiChaps(IMultiChapsView *view, std::function<IMultiChapsTarget *(TMorvanes)> target);

    int ChapNumber = 10;
    qint64 ChapDuration = 300000000000LL;
    qint64 MovieDuration = 7200000000000LL;
    bool Append = false;
    TMultiChapsTypes Mode = mcFix;
    TInsertType InsertType = itLast;
    bool MoveChapTimes = true;
    bool NewEdition = false;
    bool ChapsNested = false;
    bool DelExistChaps = false;
    bool AllTabs = false;
    TMorvanes ServedEditor = mvNone;

    void SetChapNumber(int n) { ChapNumber = qMax(2, n); }
    void SetChapDuration(qint64 d) { ChapDuration = qMax<qint64>(1000000000LL, d); }

    void ShowPanel() override;
    void Apply(bool andExit) override;
    void ClosePanel() override;
    void ExitPanel();
    void ShowFieldHelp(QObject *control) override;
    void LoadMovieDurationFromFile(const QString &file) override;
    void movieDurationRead(int kind, qint64 duration, const QString &error);
    void SetMoveChapTimes(bool on) override { MoveChapTimes = on; }

    // Handlers.
    void AppendModeChange(bool append);
    void InsertTypeChange(int index);
    void ChapsNestedChange(bool on);
    void NewEditionChange(bool on);
    void DelExistChapsChange(bool on);
    void AllTabsChange(bool on) { AllTabs = on; }
    // The mode chosen by the radio buttons, with the values of that mode's controls.
    void ModeChange(TMultiChapsTypes mode, int count, const QString &durationText);
    void FixNumberChange(int count) { ChapNumber = qMax(2, count); }
    void DependNumberChange(int count);
    // False for an unreadable text (nothing stored).
    bool FixDurationChange(const QString &text);
    bool DependDurationChange(const QString &text);
    bool MovieDurationChange(const QString &text, bool durationRadio, int dependCount, const QString &dependDurationText);

    // The play-time service of the loader: kind (-1: nothing to show), duration, error text, to
    // then when a tool has read them off the window's thread.
    using TPlayTimeAnswer = std::function<void(int kind, qint64 duration, const QString &error)>;
    std::function<void(const QString &file, TPlayTimeAnswer then)> ReadPlayTime;

private:
    IMultiChapsTarget *target() const;
    IMultiChapsView *m_view;
    IMultiChapsView m_none;
    std::function<IMultiChapsTarget *(TMorvanes)> m_target;
    bool m_filled = false;
    IMultiChapsView &view() { return m_view ? *m_view : m_none; }
};

// Section "MultiChaps" bound to the tool.
void RegisterMultiChapsSettings(TSettingsRegistry &registry, TMultiChaps &tool);
