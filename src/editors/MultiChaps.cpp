/*
 * Holds the state of the multiple chapters tool and keeps chapter count, chapter duration and
 * movie duration consistent as the panel's controls change. Handlers store a value, derive its
 * counterpart through CountFromDurations or DurationFromCount, and pass the result to the view.
 * Apply then hands the stored fields to the target of the active editor. ShowPanel records which
 * editor is served, and ClosePanel relies on that record. Times are in nanoseconds.
 */
#include "MultiChaps.h"

#include "base/Texts.h"
#include "model/TimesEx.h"
#include "settings/SettingsKeysInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/StatusBar.h"

#include <QObject>

#include <algorithm>
#include <cmath>

int CountFromDurations(qint64 movieDuration, qint64 chapterDuration)
{
    // Guards the division. With the default fields, 7200 s / 300 s gives 24; a remainder is
    // dropped, so 7000 s / 300 s gives 23.
    if (chapterDuration <= 0)
        return 0;
    const double n = std::trunc(double(movieDuration) / double(chapterDuration));
    // The limit is applied while the value is still a double, because converting a double too
    // large for int is undefined.
    return n > 2147483647.0 ? 2147483647 : int(n);
}

qint64 DurationFromCount(qint64 movieDuration, int count)
{
    if (count <= 0)
        return 0;
    // 7200 s shared by 7 gives 1028571428571 ns. The product of count and result can therefore
    // miss the movie duration by a few ns.
    return qint64(std::nearbyint(double(movieDuration) / double(count)));
}

TMultiChaps::TMultiChaps(IMultiChapsView *view, std::function<IMultiChapsTarget *(TMorvanes)> target)
    : m_view(view), m_target(std::move(target))
{
}

IMultiChapsTarget *TMultiChaps::target() const
{
    // The editor is checked before the callback runs, so m_target is asked here for these three
    // editors only. Callers must expect null, also when no callback was given.
    const TMorvanes e = ActiveEditor;
    if (e != mvMatroska && e != mvOGG && e != mvAVCHD)
        return nullptr;
    return m_target ? m_target(e) : nullptr;
}

void TMultiChaps::ShowPanel()
{
    const TMorvanes e = ActiveEditor;
    if (e != mvMatroska && e != mvOGG && e != mvAVCHD)
        return;
    ActiveFeatureTool = ftMultiChaps;
    // Remembered because ActiveEditor may have changed by the time the panel is closed.
    ServedEditor = e;
    // The controls are filled once, on the first opening; later openings keep what they show.
    if (!m_filled) {
        view().FillControls();
        m_filled = true;
    }
    IMultiChapsTarget *t = target();
    const bool hasTab = t && t->HasOpenTab();
    // Appending needs an open tab, so a choice left from an earlier opening is dropped.
    if (!hasTab)
        Append = false;
    view().ShowPanel(e, hasTab);
}

void TMultiChaps::ClosePanel()
{
    // Must be read before ServedEditor is cleared below. The panel to hide and the tree to focus
    // belong to the editor served, which is also why m_target is called directly: target() would
    // go by ActiveEditor.
    const TMorvanes e = ServedEditor != mvNone ? ServedEditor : ActiveEditor;
    ActiveFeatureTool = ftNone;
    ServedEditor = mvNone;
    view().HidePanel(e);
    if (IMultiChapsTarget *t = m_target ? m_target(e) : nullptr)
        t->FocusCurrentTree();
}

void TMultiChaps::ExitPanel()
{
    ClosePanel();
    SetStatusText(StatusColorIdle, QString());
}

void TMultiChaps::Apply(bool andExit)
{
    IMultiChapsTarget *t = target();
    if (!t)
        return;
    // Only a count derived from a chapter duration is capped, and only in this local copy. A 7200
    // s movie with 0.1 s chapters gives 72000, of which 10000 are requested, while ChapNumber
    // stays 72000.
    int count = ChapNumber;
    if (Mode == mcDependChapDuration && count > 10000)
        count = 10000;
    const bool mk = ActiveEditor == mvMatroska;
    // Nesting and a new edition are passed on for Matroska alone. The movie duration is 0 for the
    // other editors and for a fixed series.
    t->InsertMultiChapters(count, ChapDuration, mk && Mode != mcFix ? MovieDuration : 0, Append, mk && ChapsNested,
                           mk && NewEdition, MoveChapTimes, AllTabs, DelExistChaps, InsertType);
    if (!andExit)
        view().FocusMode(Mode);
    SetStatusText(StatusColorOK, LangDialogText(13), true);
}

void TMultiChaps::AppendModeChange(bool append)
{
    Append = append;
    view().SetAppendControlsEnabled(append);
}

void TMultiChaps::InsertTypeChange(int index)
{
    // Maps the position in the view's list, so index 1 means itBefore. The order here must match
    // that list; the settings table names the same values in a different order. An index outside 0
    // to 3, such as -1 for no selection, changes nothing.
    static const TInsertType types[] = {itFirst, itBefore, itAfter, itLast};
    if (index >= 0 && index < 4)
        InsertType = types[index];
}

void TMultiChaps::ChapsNestedChange(bool on)
{
    ChapsNested = on;
    // Ticking one of the three exclusive options clears the other two; unticking leaves them
    // alone. If the view echoes the cleared boxes back as false, their handlers just store false
    // again without calling the view, so no loop arises.
    if (on) {
        NewEdition = false;
        DelExistChaps = false;
        view().SetExclusiveBoxes(true, false, false);
    }
}

void TMultiChaps::NewEditionChange(bool on)
{
    NewEdition = on;
    if (on) {
        ChapsNested = false;
        DelExistChaps = false;
        view().SetExclusiveBoxes(false, true, false);
    }
}

void TMultiChaps::DelExistChapsChange(bool on)
{
    DelExistChaps = on;
    if (on) {
        ChapsNested = false;
        NewEdition = false;
        view().SetExclusiveBoxes(false, false, true);
    }
}

void TMultiChaps::ModeChange(TMultiChapsTypes mode, int count, const QString &durationText)
{
    Mode = mode;
    switch (mode) {
    case mcFix:
        ChapNumber = qMax(2, count);
        // An unreadable text keeps the previous duration.
        if (const TTimeFormat f = DetectTimeFormat(durationText); f != tfUnknown)
            ChapDuration = TimeTextToNs(durationText, f);
        break;
    case mcDependChapDuration:
        if (const TTimeFormat f = DetectTimeFormat(durationText); f != tfUnknown)
            ChapDuration = TimeTextToNs(durationText, f);
        // The count passed in is ignored in this mode. The derived count has no minimum of 2: a
        // 7000 s chapter in a 7200 s movie gives 1.
        ChapNumber = CountFromDurations(MovieDuration, ChapDuration);
        view().ShowDerived(ChapNumber, ChapDuration);
        break;
    case mcDependChapNumber:
        ChapNumber = qMax(2, count);
        ChapDuration = DurationFromCount(MovieDuration, ChapNumber);
        view().ShowDerived(ChapNumber, ChapDuration);
        break;
    }
}

void TMultiChaps::DependNumberChange(int count)
{
    ChapNumber = qMax(2, count);
    ChapDuration = DurationFromCount(MovieDuration, ChapNumber);
    view().ShowDerived(CountFromDurations(MovieDuration, ChapDuration), ChapDuration);
}

bool TMultiChaps::FixDurationChange(const QString &text)
{
    const TTimeFormat f = DetectTimeFormat(text);
    if (f == tfUnknown)
        return false;
    // Raises short entries to 0.1 s, so a typed zero cannot reach the division as a divisor.
    ChapDuration = qMax<qint64>(100000000LL, TimeTextToNs(text, f));
    return true;
}

bool TMultiChaps::DependDurationChange(const QString &text)
{
    // Parsing, the lower limit and storing are shared with the fixed mode; on failure the count
    // and the view stay untouched.
    if (!FixDurationChange(text))
        return false;
    ChapNumber = CountFromDurations(MovieDuration, ChapDuration);
    view().ShowDerived(ChapNumber, ChapDuration);
    return true;
}

bool TMultiChaps::MovieDurationChange(const QString &text, bool durationRadio, int dependCount, const QString &dependDurationText)
{
    const TTimeFormat f = DetectTimeFormat(text);
    if (f == tfUnknown) {
        // A dropped file's URL is handled by the drop; the edit shows the stored time again.
        if (text.contains(QLatin1String("file:///")))
            view().SetMovieDurationText(NsToTimeText(MovieDuration, tfHHMMSSNS));
        return false;
    }
    // The movie is never stored shorter than one chapter: 60 s typed with 300 s chapters becomes
    // 300 s, and the count below becomes 1.
    MovieDuration = qMax(TimeTextToNs(text, f), ChapDuration);
    // The chosen radio button decides which field is recalculated. Here the chapter duration
    // stands and the count follows; the duration shown for the other option comes from its own
    // control and is not stored.
    if (durationRadio) {
        ChapNumber = CountFromDurations(MovieDuration, ChapDuration);
        view().ShowDerived(ChapNumber, DurationFromCount(MovieDuration, qMax(1, dependCount)));
    } else {
        // Here the count stands: 3600 s with 10 chapters gives 360 s each. The count for the other
        // option is only displayed, as 0 if its text is unreadable.
        ChapDuration = DurationFromCount(MovieDuration, qMax(2, ChapNumber));
        const TTimeFormat df = DetectTimeFormat(dependDurationText);
        view().ShowDerived(df == tfUnknown ? 0 : CountFromDurations(MovieDuration, TimeTextToNs(dependDurationText, df)),
                           ChapDuration);
    }
    return true;
}

void TMultiChaps::LoadMovieDurationFromFile(const QString &file)
{
    if (!ReadPlayTime)
        return;
    // The answer may come later and uses this object, which must still exist then.
    ReadPlayTime(file, [this](int kind, qint64 duration, const QString &error) { movieDurationRead(kind, duration, error); });
}

void TMultiChaps::movieDurationRead(int kind, qint64 duration, const QString &error)
{
    // MovieDuration is not set here: the view's edit receives the text and its change handler
    // stores it. Kind 1 carries a message, shown as an error without a usable duration and as a
    // warning beside one. Other kinds do nothing.
    if (kind == 0) {
        view().SetMovieDurationText(NsToTimeText(duration, tfHHMMSSNS));
        SetStatusText(StatusColorOK, LangDialogText(61), true);
    } else if (kind == 1) {
        if (duration <= 0) {
            ShowErrorMessage(error);
            return;
        }
        view().SetMovieDurationText(NsToTimeText(duration, tfHHMMSSNS));
        SetStatusText(StatusColorWarning, LangDialogText(61) + QStringLiteral(" -> ") + error, true);
    }
}

void TMultiChaps::ShowFieldHelp(QObject *control)
{
    if (control && control->objectName() == QLatin1String("SpB_MultiChaps_Depend_TimeMovie"))
        ShowHelpText(LangHelpText(97));
}

void RegisterMultiChapsSettings(TSettingsRegistry &registry, TMultiChaps &m)
{
    // The bindings refer to m, which must outlive them. ChapNumber is clamped before it is
    // narrowed to int, so a stored 5000000000 becomes 1000000 instead of wrapping.
    registry.BindTable(
        QStringLiteral("MultiChaps"),
        {
            {"MultiChapsType", BindEnum(m.Mode, {"mcFix", "mcDependChapDuration", "mcDependChapNumber"})},
            {"ChapNumber", BindInt([&m] { return qint64(m.ChapNumber); }, [&m](qint64 v) { m.SetChapNumber(int(std::clamp<qint64>(v, 2, 1000000))); })},
            {"ChapDuration", BindInt([&m] { return m.ChapDuration; }, [&m](qint64 v) { m.SetChapDuration(v); })},
            {"MovieDuration", BindVar(m.MovieDuration)},
            {"ChapsInsertType", BindEnum(m.InsertType, {"itFirst", "itLast", "itBefore", "itAfter"})},
            {"MoveChapTimes", BindVar(m.MoveChapTimes)},
            {"NewEdition", BindVar(m.NewEdition)},
            {"ChapsNested", BindVar(m.ChapsNested)},
            {"DelExistChaps", BindVar(m.DelExistChaps)},
            {"AllTabs", BindVar(m.AllTabs)},
        });
}
