/*
 * Gives chapters new names, numbers and display languages, over the current tab, all tabs or the
 * converter's list. Each public call makes one TRun, which carries the working name list, the
 * count of named items and the stop flag from tab to tab. Matroska trees are walked recursively by
 * TMatroskaWalk under visitMatroskaTabs; flat chapter lists go through visitFlatTabs, and the
 * converter has its own loop. A name comes from the front of the name list while it has entries,
 * and otherwise from the base text and a number. Taking a name removes it, so a run working on
 * NameList itself leaves it shorter for the next run.
 */
#include "ChapterNaming.h"

#include "settings/SettingsKeysInterface.h"

namespace {

// The state of one run over one or more tabs.
struct TRun
{
    const TChapNaming &o;
    QStringList *list = nullptr; // working name list
    bool stopped = false;
    int named = 0;

    // The name rule shared by all editors; numberText empty means no number.
    QString nextName(const QString &base, const QString &numberPath, bool matroska)
    {
        // A listed name is used as it stands: neither the number nor the present name of the
        // chapter is added to it.
        if (list && !list->isEmpty())
            return list->takeFirst();
        if (matroska)
            return FormatChapterName(base, numberPath, o.Numbering, o.NumberLength, o.NameFirst);
        // With numbering off the number goes in empty, which makes FlatName return the base text
        // unchanged.
        return TChapNaming::FlatName(base, o.NumberingOn ? numberPath : QString(), o.NumberLength,
                                     o.NameFirst);
    }

    // True only with the stop option on; with it off, chapters after the last listed name get the
    // base text and number instead.
    bool listRunOut() const { return o.StopIfNameListEmpty && list && list->isEmpty(); }

    // Each tab of an all-tabs run starts from the whole name list: the shared list itself, or
    // else a fresh copy of it.
    void startTab(QStringList &shared, QStringList &copy)
    {
        // With five names and two tabs of three chapters each, the shared list leaves names 4 and
        // 5 for the second tab, while a copy gives it names 1 to 3 again. Only the copy keeps
        // NameList intact. The copy is owned by the caller because list merely points at it while
        // the tab is worked on.
        if (o.NameListGlobal) {
            list = &shared;
        } else {
            copy = shared;
            list = &copy;
        }
    }
};

// ---- Matroska ------------------------------------------------------------------------------

class TMatroskaWalk
{
public:
    // One walk object serves all tabs of a run; walkTab resets what belongs to a single tab.
    TMatroskaWalk(TRun &run, TActionRange range) : m_run(run), m_o(run.o), m_range(range) {}

    void walkTab(TMkChapters &tree, const TXMLIndex &focused)
    {
        // Reset here so that RangeCount applies to each tab separately, and a tab that used up its
        // count doesn't keep the next one from being walked.
        m_visits = 0;
        m_tabEnded = false;
        TActionRange range = m_range;
        // A path of length 1 is an edition, so there is no chapter to start from and the whole
        // edition is walked, numbered from 1 rather than from StartNumber.
        if (range == arEditionFromChapter && focused.size() == 1)
            range = arEdition;
        m_startFromOne = range == arEditionFromChapter || range == arCounted;
        switch (range) {
        case arAll:
            for (TEditionEntry *e : tree.Editions) {
                if (ended())
                    break;
                if (!e->Atoms.IsEmpty())
                    walkList(e->Atoms, 0, editionPrefix(tree, e), false);
            }
            break;
        case arEdition:
            // The edition is looked up from the path whatever its depth, so a focused subchapter
            // still has its whole edition named from the first chapter.
            if (TEditionEntry *e = tree.GetEditionOfPath(focused))
                walkList(e->Atoms, 0, editionPrefix(tree, e), false);
            break;
        case arEditionFromChapter:
        case arCounted: {
            TEditionEntry *e = tree.GetEditionOfPath(focused);
            if (!e)
                break;
            if (focused.size() == 1) {
                // A counted range on an edition starts at its first chapter (the display
                // languages do the same).
                walkList(e->Atoms, 0, editionPrefix(tree, e), false);
                break;
            }
            if (focused.size() == 2) {
                walkList(e->Atoms, focused.last(), editionPrefix(tree, e), false);
                break;
            }
            // Below the top level the walk covers the focused chapter, its later siblings and
            // their subchapters, but doesn't climb back to the parent's siblings. For the path 0,
            // 2, 1 the parent is 0, 2 and the walk starts at index 1 of its list.
            TXMLIndex parentPath = focused.mid(0, focused.size() - 1);
            TChapterAtom *parent = tree.GetAtomAtPath(parentPath);
            if (!parent)
                break;
            walkList(parent->Atoms, focused.last(), NodePathToText(parentPath), !parent->FlagEnabled);
            break;
        }
        default:
            break;
        }
    }

private:
    // Checked at each level of the recursion, so that one flag unwinds the whole walk: m_tabEnded
    // ends this tab only, stopped ends the run with its remaining tabs.
    bool ended() const { return m_run.stopped || m_tabEnded; }

    static QString editionPrefix(const TMkChapters &tree, const TEditionEntry *e)
    {
        return QString::number(tree.Editions.IndexOf(e) + 1);
    }

    void walkList(TOwningList<TChapterAtom> &list, int start, const QString &prefix,
                  bool belowDisabled)
    {
        // One below the first number, because the counter is raised just before use. With
        // StartNumber 5 in edition 1 the first chapter named gets 1.5 and the next 1.6.
        int counter = m_startFromOne ? m_o.StartNumber - 1 : 0;
        for (int i = std::max(start, 0); i < list.Count() && !ended(); ++i) {
            TChapterAtom *atom = list.At(i);
            // Every chapter reached counts, even one that is skipped below. With RangeCount 3 and
            // three childless chapters of which the second is skipped, only two are named.
            if (m_range == arCounted && ++m_visits > m_o.RangeCount) {
                m_tabEnded = true;
                return;
            }
            // Nothing below a disabled chapter is named, as belowDisabled is handed down. The
            // subtree is still walked because its chapters use up the counted range. The counter
            // stays, so the next sibling continues without a gap.
            if (belowDisabled || (m_o.SkipChapsDisabled && !atom->FlagEnabled)) {
                walkList(atom->Atoms, 0, prefix, true);
                continue;
            }
            // A hidden chapter takes no number, but its children can still be named. They hang
            // under the number of the last counted sibling: after 1.2 they become 1.2.1, 1.2.2 and
            // so on.
            if (m_o.SkipChapsHidden && atom->FlagHidden) {
                walkList(atom->Atoms, 0, prefix + QLatin1Char('.') + QString::number(counter), false);
                continue;
            }
            ++counter;
            const QString path = prefix + QLatin1Char('.') + QString::number(counter);
            nameAtom(atom, path);
            // Tested before going down, so that no subchapter gets a name once the list has run
            // out.
            if (m_run.listRunOut())
                m_run.stopped = true;
            if (!ended())
                walkList(atom->Atoms, 0, path, false);
        }
    }

    void nameDisplay(TChapterAtom *atom, int index, const QString &base, const QString &path)
    {
        TChapterDisplay *d = atom->GetDisplay(index);
        d->ChapterString = m_run.nextName(base, path, true);
        ++m_run.named;
        // The atom's own Name mirrors its first display and has to follow each change of it.
        if (index == 0)
            atom->Name = d->ChapterString;
    }

    // Either renames existing displays (NewDisplay 0) or adds one. It may take several names from
    // the list for one chapter, since each renamed display takes its own.
    void nameAtom(TChapterAtom *atom, const QString &path)
    {
        if (m_o.NewDisplay == 0) {
            // A chapter without displays gets one first, whatever ReplaceNameType says, as there
            // is no name or language to match.
            if (atom->Displays.IsEmpty()) {
                atom->AddDisplay(-1, QStringLiteral("Chapter"), QString(), ntNone, false, 0);
                nameDisplay(atom, 0, m_o.ChapName, path);
                return;
            }
            for (int i = 0; i < atom->Displays.Count(); ++i) {
                TChapterDisplay *d = atom->GetDisplay(i);
                bool take = false;
                switch (m_o.ReplaceNameType) {
                case rnFirstName:
                    take = i == 0;
                    break;
                case rnAllNames:
                    take = true;
                    break;
                case rnByLanguage:
                    take = d->LanguagesIETF.contains(m_o.ReplaceLangIETF, Qt::CaseSensitive);
                    break;
                }
                // Keeping the original name makes the present text the base, to which the number
                // is added; a name from the list still replaces it.
                if (take)
                    nameDisplay(atom, i, m_o.KeepOrgName ? d->ChapterString : m_o.ChapName, path);
                // Checked between displays too, so that the remaining ones keep their text when
                // the last listed name has just been used.
                if (m_run.listRunOut()) {
                    m_run.stopped = true;
                    return;
                }
                if (m_o.ReplaceNameType == rnFirstName)
                    return;
            }
            return;
        }
        const bool languages = m_o.LanguagesChosen();
        QStringList *list = m_run.list;
        // When a display already has the next listed name as its text, it receives the chosen
        // languages instead of a twin being added. The name counts as used even if no languages
        // are chosen, which keeps the list in step with the chapters.
        if (m_o.NewDisplay == 2 && list && !list->isEmpty()) {
            for (TChapterDisplay *d : atom->Displays)
                if (d->ChapterString == list->first()) {
                    if (languages)
                        for (const QString &tag : m_o.ChapLangsIETF)
                            d->AddLanguageIETF(tag);
                    list->removeFirst();
                    ++m_run.named;
                    return;
                }
        }
        atom->AddDisplay(-1, QStringLiteral("Chapter"), QString(), ntNone, false, 0);
        // The new display is the last one; if it is also the first, nameDisplay updates the atom's
        // Name as well.
        nameDisplay(atom, atom->Displays.Count() - 1, m_o.ChapName, path);
        if (languages)
            for (const QString &tag : m_o.ChapLangsIETF)
                atom->Displays.Last()->AddLanguageIETF(tag);
    }

    TRun &m_run;
    const TChapNaming &m_o;
    TActionRange m_range;
    bool m_startFromOne = false;
    int m_visits = 0;
    bool m_tabEnded = false;
};

// Visits the tabs of the Matroska editor as naming and display languages both do; work runs
// on one tab with its model and focused path.
template <class Work>
TNamingResult visitMatroskaTabs(TChapNaming &o, INamingMatroskaTabs &editor, TRun &run,
                                bool names, Work &&work)
{
    // Stays at zero tabs and zero names when there is no open or current tab.
    TNamingResult result;
    const int current = editor.CurrentTab();
    if (editor.TabCount() <= 0 || current < 0)
        return result;
    if (o.ApplyToAllTabs && editor.TabCount() > 1) {
        QStringList copy;
        for (int t = 0; t < editor.TabCount() && !run.stopped; ++t) {
            TXMLIndex path;
            const bool focused = editor.FocusedPath(t, path);
            TMkChapters *tree = editor.TabChapters(t);
            // Only arAll can do without a focused node. In a run over all tabs such a tab is
            // passed over silently, while the single-tab branch reports NoStartChapter.
            if (!tree || (!focused && o.ActionRange != arAll))
                continue;
            run.startTab(o.NameList, copy);
            work(*tree, path);
            ++result.Tabs;
            // Applies to naming only: for display languages, an empty name list with the stop
            // option on would otherwise end the run after the first tab.
            if (names && run.listRunOut())
                break;
        }
    } else {
        TXMLIndex path;
        const bool focused = editor.FocusedPath(current, path);
        TMkChapters *tree = editor.TabChapters(current);
        if (!focused && o.ActionRange != arAll) {
            result.NoStartChapter = true;
            return result;
        }
        // A single-tab run consumes NameList itself, whether or not NameListGlobal is set.
        run.list = &o.NameList;
        if (tree) {
            work(*tree, path);
            ++result.Tabs;
        }
    }
    editor.RepaintTab(current);
    result.Named = run.named;
    return result;
}

// ---- OGG, multiAVCHD -------------------------------------------------------------------------

template <class NameOne>
TNamingResult visitFlatTabs(TChapNaming &o, INamingFlatTabs &editor, NameOne &&nameOne)
{
    TNamingResult result;
    TRun run{o};
    const int current = editor.CurrentTab();
    if (editor.TabCount() <= 0 || current < 0)
        return result;
    // Works on one tab. All early returns come before BeginUpdate and the loop is left by break,
    // so BeginUpdate and EndUpdate stay paired.
    auto pass = [&](int tab) {
        const int focused = editor.FocusedChapter(tab);
        int start = 0;
        if (o.ActionRange == arNone)
            return;
        // Ranges other than arAll begin at the focused chapter and run to the last one, unless
        // arCounted ends them sooner.
        if (o.ActionRange != arAll)
            start = focused;
        if (start < 0)
            return;
        ++result.Tabs;
        editor.BeginUpdate(tab);
        int count = 0;
        for (int i = start; i < editor.ChapterCount(tab); ++i) {
            if (o.ActionRange == arCounted)
                ++count;
            nameOne(run, tab, i);
            ++run.named;
            // Tested after naming, so the chapter that empties the list or completes the count is
            // still included. From focused index 4 with RangeCount 3, indexes 4, 5 and 6 are
            // named.
            if ((o.ActionRange == arCounted && count >= o.RangeCount) || run.stopped)
                break;
        }
        editor.EndUpdate(tab);
    };
    if (o.ApplyToAllTabs && editor.TabCount() > 1) {
        QStringList copy;
        for (int t = 0; t < editor.TabCount() && !run.stopped; ++t) {
            if (editor.FocusedChapter(t) < 0 && o.ActionRange != arAll)
                continue;
            run.startTab(o.NameList, copy);
            pass(t);
        }
    } else {
        if (editor.FocusedChapter(current) < 0 && o.ActionRange != arAll) {
            result.NoStartChapter = true;
            return result;
        }
        run.list = &o.NameList;
        pass(current);
    }
    result.Named = run.named;
    return result;
}

// Name line 1 of a flat chapter: the run stops once the name taken has emptied the list.
QString flatLine1(TRun &run, const QString &base, const QString &number)
{
    // Must be read before nextName, which may remove the last entry. A list that was empty from
    // the start therefore doesn't stop the run, and the chapters get base text and number.
    const bool fromList = run.list && !run.list->isEmpty();
    QString name = run.nextName(base, number, false);
    if (fromList && run.listRunOut())
        run.stopped = true;
    return name;
}

} // namespace

void TChapNaming::SetThumbnailLine(int line)
{
    // Clamped before the comparison, so that a stored 0 still gives line 2.
    line = std::clamp(line, 2, 4);
    if (line != ThumbnailLine)
        ThumbnailLine = quint8(line);
}

// Changes both fields together: the flat editors look at NumberingOn, the Matroska names at
// Numbering.
void TChapNaming::SetNumbering(TNumberingType numbering)
{
    Numbering = numbering;
    NumberingOn = numbering != ntNone;
}

// Pads the number with leading zeros and never shortens it. With base "Intro", number "3" and two
// digits the result is "03. Intro", or "Intro 03" with nameFirst; an empty base gives just "03".
QString TChapNaming::FlatName(const QString &base, const QString &numberText, int digits,
                              bool nameFirst)
{
    if (numberText.isEmpty())
        return base;
    QString n = numberText;
    if (n.size() < digits)
        n = QString(digits - n.size(), QLatin1Char('0')) + n;
    if (base.isEmpty())
        return n;
    return nameFirst ? base + QLatin1Char(' ') + n : n + QLatin1String(". ") + base;
}

TNamingResult TChapNaming::RenameMatroskaChapters(INamingMatroskaTabs &editor)
{
    TRun run{*this};
    TMatroskaWalk walk(run, ActionRange);
    return visitMatroskaTabs(*this, editor, run, true,
                             [&](TMkChapters &tree, const TXMLIndex &path) { walk.walkTab(tree, path); });
}

TNamingResult TChapNaming::SetDisplayLanguages(INamingMatroskaTabs &editor)
{
    // Without chosen languages no tab is touched and the result stays empty.
    if (!LanguagesChosen())
        return {};
    TRun run{*this}; // consumes no names and never stops early
    TNamingResult result = visitMatroskaTabs(*this, editor, run, false, [&](TMkChapters &tree, const TXMLIndex &path) {
        // The model needs a chapter for a counted range; on an edition it counts from the
        // edition's first chapter, as the naming walk does.
        tree.SetDisplayLanguages(path, &ChapLangsIETF, ActionRange, RangeCount);
    });
    // No count of changed chapters is kept here, so Named reports the tabs handled.
    result.Named = result.Tabs;
    return result;
}

TNamingResult TChapNaming::RenameOGGChapters(INamingFlatTabs &editor)
{
    return visitFlatTabs(*this, editor, [this, &editor](TRun &run, int tab, int i) {
        const QString base = KeepOrgName ? editor.Name(tab, i, 1) : ChapName;
        editor.SetName(tab, i, 1, flatLine1(run, base, editor.NumberText(tab, i)));
    });
}

TNamingResult TChapNaming::RenameAVCHDChapters(INamingFlatTabs &editor)
{
    return visitFlatTabs(*this, editor, [this, &editor](TRun &run, int tab, int i) {
        if (AVCHD_UseLine1) {
            const QString base = KeepOrgName ? editor.Name(tab, i, 1) : ChapName;
            editor.SetName(tab, i, 1, flatLine1(run, base, editor.NumberText(tab, i)));
        }
        // The unused entry 0 lets the line number serve directly as the index.
        const bool use[5] = {false, AVCHD_UseLine1, AVCHD_UseLine2, AVCHD_UseLine3, AVCHD_UseLine4};
        if (AVCHD_UseLine2)
            editor.SetName(tab, i, 2, ChapName2);
        if (AVCHD_UseLine3)
            editor.SetName(tab, i, 3, ChapName3);
        if (AVCHD_UseLine4)
            editor.SetName(tab, i, 4, ChapName4);
        // Comes last so that the thumbnail text replaces the ChapName text just set for that line.
        // A line not in use is left alone.
        if (ThumbnailAsName && ThumbnailLine >= 2 && ThumbnailLine <= 4 && use[ThumbnailLine])
            editor.SetName(tab, i, ThumbnailLine, editor.ThumbnailText(tab, i));
    });
}

TNamingResult TChapNaming::RenameConverterChapters(TSimpleChaps &list, int currentRow,
                                                   const std::function<void(int, const QString &)> &setCell)
{
    TNamingResult result;
    TRun run{*this};
    run.list = &NameList;
    if (ActionRange == arNone)
        return result;
    // Rows count from 1 and chapters from 0: row 3 starts at index 2. Row 0 or a negative row
    // starts at the first chapter.
    const int start = ActionRange == arAll ? 0 : std::max(currentRow - 1, 0);
    int count = 0;
    for (int i = start; i < list.Count(); ++i) {
        TChapterData *c = list.GetChapter(i);
        if (ActionRange == arCounted)
            ++count;
        const QString base = KeepOrgName ? c->Name1 : ChapName;
        // The number is the position in the whole list, so a run starting at index 2 begins with
        // 3. The model is changed before setCell shows the same text in the row.
        c->Name1 = flatLine1(run, base, QString::number(i + 1));
        if (setCell)
            setCell(i + 1, c->Name1);
        ++run.named;
        if ((ActionRange == arCounted && count >= RangeCount) || run.stopped)
            break;
    }
    result.Tabs = run.named > 0 ? 1 : 0;
    result.Named = run.named;
    return result;
}

// Formats not listed are refused whatever the chapter count, and a listed one needs at least one
// chapter.
bool CanNameChapters(TChapterFormat outFormat, int chapterCount)
{
    switch (outFormat) {
    case cfOGG_txt:
    case cfCueSheet_cue:
    case cfCCE_SDDVD_csv:
    case cfGrassValleyEdiusV2:
    case cfGrassValleyEdiusV3:
    case cfScenaristBD_tsv:
    case cfScenaristSD_csv:
        return chapterCount > 0;
    default:
        return false;
    }
}

// The shared options, created on the first call; settings registration falls back to them when it
// is given no object.
TChapNaming &ChapNaming()
{
    static TChapNaming naming;
    return naming;
}

void RegisterChapNamingSettings(TSettingsRegistry &registry, TChapNaming *naming)
{
    // The bindings refer to this object rather than to a copy, so it must live as long as the
    // registry may read or write through them.
    TChapNaming &n = naming ? *naming : ChapNaming();
    // Carries a small integer field as qint64 and casts it back to the field's own type, without a
    // range check.
    auto intVar = [](auto &v) { return BindInt([&v] { return qint64(v); }, [&v](qint64 x) { v = std::remove_reference_t<decltype(v)>(x); }); };
    registry.BindTable(
        QStringLiteral("ChapNaming"),
        {
            {"KeepOrgName", BindVar(n.KeepOrgName)},
            {"ChapName", BindVar(n.ChapName)},
            {"Numbering", BindInt([&n] { return qint64(n.Numbering); },
                                  [&n](qint64 v) { n.SetNumbering(TNumberingType(std::clamp<qint64>(v, ntNone, ntIndexed))); })},
            {"NumberLength", BindVar(n.NumberLength)},
            {"NameFirst", BindVar(n.NameFirst)},
            {"SkipChapsHidden", BindVar(n.SkipChapsHidden)},
            {"SkipChapsDisabled", BindVar(n.SkipChapsDisabled)},
            {"ReplaceNameType", BindInt([&n] { return qint64(n.ReplaceNameType); },
                                        [&n](qint64 v) { n.ReplaceNameType = TReplaceName(std::clamp<qint64>(v, rnFirstName, rnByLanguage)); })},
            {"ReplaceLangIETF", BindVar(n.ReplaceLangIETF)},
            {"NewDisplay", intVar(n.NewDisplay)},
            // Written empty while the panel's language box shows its first entry.
            {"ChapLangsIETF", BindList([&n] { return n.LanguagesSelected ? n.ChapLangsIETF : QStringList(); },
                                       [&n](const QStringList &v) {
                                           // Reading sets the list and its flag together. As an
                                           // unselected list is written empty, tags that were
                                           // merely remembered don't return after saving and
                                           // loading.
                                           n.ChapLangsIETF = v;
                                           n.LanguagesSelected = !v.isEmpty();
                                       })},
            {"StopIfNameListEmpty", BindVar(n.StopIfNameListEmpty)},
            {"NameListGlobal", BindVar(n.NameListGlobal)},
            {"ApplyToAllTabs", BindVar(n.ApplyToAllTabs)},
            {"ThumbnailAsName", BindVar(n.ThumbnailAsName)},
            {"ThumbnailLine", BindInt([&n] { return qint64(n.ThumbnailLine); },
                                      [&n](qint64 v) { n.SetThumbnailLine(int(std::clamp<qint64>(v, 0, 255))); })},
            {"AVCHD_UseLine1", BindVar(n.AVCHD_UseLine1)},
            {"AVCHD_UseLine2", BindVar(n.AVCHD_UseLine2)},
            {"AVCHD_UseLine3", BindVar(n.AVCHD_UseLine3)},
            {"AVCHD_UseLine4", BindVar(n.AVCHD_UseLine4)},
            {"ChapName2", BindVar(n.ChapName2)},
            {"ChapName3", BindVar(n.ChapName3)},
            {"ChapName4", BindVar(n.ChapName4)},
        });
}
