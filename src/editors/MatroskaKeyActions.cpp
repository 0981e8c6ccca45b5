/*
 * Translates the name of a bound key action into calls on IMatroskaKeyTarget, keeping no state
 * besides a table built once. RunMatroskaKeyAction is the entry: names from the chapter tree are
 * looked up in that table, names from an edit field are compared one by one, and some of them
 * count only in a certain field. Stepping to another node from a field also moves the focus to a
 * fitting control. The boolean result says whether the name was known, not whether the target
 * managed to do anything.
 */
#include "MatroskaKeyActions.h"

#include <QHash>

#include <functional>
#include <initializer_list>

QString MatroskaKeySubComponent(TMatroskaKeySub sub)
{
    switch (sub) {
    case mksTree: return QStringLiteral("VST - Chapters");
    case mksName: return QStringLiteral("Edit - Chapter Name");
    case mksTime: return QStringLiteral("Edit - Chapter Time");
    case mksSegmentUID: return QStringLiteral("Edit - Chapter SegmentUID");
    case mksEditionUID: return QStringLiteral("Edit - Edition UID");
    case mksEditionDuration: return QStringLiteral("Edit - Edition Duration");
    default: return {};
    }
}

namespace {
// Tries the controls in the given order and stops at the first that accepts, so the order of a
// list is its priority and later controls are not touched.
bool focusFirst(IMatroskaKeyTarget &t, std::initializer_list<TMatroskaControl> controls)
{
    for (TMatroskaControl c : controls)
        if (t.Focus(c))
            return true;
    return false;
}

// Where the focus goes after stepping to another node from a field.
void focusAfterStep(IMatroskaKeyTarget &t, TMatroskaKeySub sub, TMatroskaControl self, bool autoFocusValues)
{
    // Each list starts with the field the key came from, so repeated steps stay in the same kind
    // of field, and goes on to controls that may be available when the new node lacks it. With
    // autoFocusValues set, the name and edition UID fields leave the focus as StepTree left it.
    switch (sub) {
    case mksName:
        if (!autoFocusValues)
            focusFirst(t, {mcoName, mcoEditionUID, mcoStart});
        break;
    // Start and end share one sub-component, so only self tells which of them had the key;
    // stepping from the end field tries the end field again.
    case mksTime: focusFirst(t, {self, mcoEditionUID}); break;
    case mksSegmentUID: focusFirst(t, {mcoSegmentUID, mcoEditionUID}); break;
    case mksEditionUID:
        if (!autoFocusValues)
            focusFirst(t, {mcoEditionUID, mcoName, mcoStart});
        break;
    case mksEditionDuration: focusFirst(t, {mcoEditionDuration, mcoName, mcoStart}); break;
    default: break;
    }
}

using TAction = std::function<void(IMatroskaKeyTarget &, bool autoFirstChap)>;

// The table is built on the first call and then shared, so the lambdas must not hold a target or a
// setting: both arrive as arguments on each run. The keys have to match the bound action names
// character for character.
const QHash<QString, TAction> &treeActions()
{
    static const QHash<QString, TAction> table = [] {
        QHash<QString, TAction> a;
        const std::pair<const char *, TInsertType> places[] = {
            {"first", itFirst}, {"last", itLast}, {"before", itBefore}, {"after", itAfter}};
        for (const auto &[word, place] : places) {
            // The lambda outlives this loop and the places array, so it captures a copy of the
            // insert type and no reference into them.
            const TInsertType p = place;
            a.insert(QStringLiteral("Add Chapter ") + QLatin1String(word),
                     [p](IMatroskaKeyTarget &t, bool) { t.AddElement(p, dtChapter, false); });
            // The autoFirstChap setting is passed as noFocus: with it on, "Add Edition last"
            // becomes AddElement(itLast, dtEdition, true), and the new edition is added without
            // taking the focus. Chapters pass false in every case.
            a.insert(QStringLiteral("Add Edition ") + QLatin1String(word),
                     [p](IMatroskaKeyTarget &t, bool autoFirstChap) { t.AddElement(p, dtEdition, autoFirstChap); });
        }
        a.insert(QStringLiteral("Add Sub-Chapter first"), [](IMatroskaKeyTarget &t, bool) { t.AddElement(itNestedFirst, dtChapter, false); });
        a.insert(QStringLiteral("Add Sub-Chapter last"), [](IMatroskaKeyTarget &t, bool) { t.AddElement(itNestedLast, dtChapter, false); });
        a.insert(QStringLiteral("Move Element UP"), [](IMatroskaKeyTarget &t, bool) { t.MoveElement(true); });
        a.insert(QStringLiteral("Move Element DOWN"), [](IMatroskaKeyTarget &t, bool) { t.MoveElement(false); });
        a.insert(QStringLiteral("Duplicate Element"), [](IMatroskaKeyTarget &t, bool) { t.DuplicateElement(); });
        a.insert(QStringLiteral("Delete Element"), [](IMatroskaKeyTarget &t, bool) { t.DeleteElement(); });
        a.insert(QStringLiteral("Copy Element"), [](IMatroskaKeyTarget &t, bool) { t.CopyElement(false); });
        a.insert(QStringLiteral("Cut Element"), [](IMatroskaKeyTarget &t, bool) { t.CopyElement(true); });
        a.insert(QStringLiteral("Paste Element"), [](IMatroskaKeyTarget &t, bool) { t.PasteElement(false); });
        a.insert(QStringLiteral("Paste Sub-Element"), [](IMatroskaKeyTarget &t, bool) { t.PasteElement(true); });
        a.insert(QStringLiteral("Expand Nodes"), [](IMatroskaKeyTarget &t, bool) { t.ExpandAllNodes(true); });
        a.insert(QStringLiteral("Collapse Nodes"), [](IMatroskaKeyTarget &t, bool) { t.ExpandAllNodes(false); });
        a.insert(QStringLiteral("Duplicate Tab"), [](IMatroskaKeyTarget &t, bool) { t.DuplicateTab(); });
        a.insert(QStringLiteral("Save File"), [](IMatroskaKeyTarget &t, bool) { t.Save(false); });
        a.insert(QStringLiteral("Save File As"), [](IMatroskaKeyTarget &t, bool) { t.Save(true); });
        a.insert(QStringLiteral("Append Files"), [](IMatroskaKeyTarget &t, bool) { t.Append(false); });
        a.insert(QStringLiteral("Append Disc Or Folder"), [](IMatroskaKeyTarget &t, bool) { t.Append(true); });
        a.insert(QStringLiteral("Create Matroska Tags"), [](IMatroskaKeyTarget &t, bool) { t.CreateTags(); });
        a.insert(QStringLiteral("Video Play"), [](IMatroskaKeyTarget &t, bool) { t.PlayVideo(); });
        a.insert(QStringLiteral("Multi Chapters"), [](IMatroskaKeyTarget &t, bool) { t.OpenTool(mtoMultiChaps, false); });
        a.insert(QStringLiteral("Chapter Naming"), [](IMatroskaKeyTarget &t, bool) { t.OpenTool(mtoChapNaming, false); });
        a.insert(QStringLiteral("Time Adjustment"), [](IMatroskaKeyTarget &t, bool) { t.OpenTool(mtoTimeEdit, false); });
        a.insert(QStringLiteral("FPS Files"), [](IMatroskaKeyTarget &t, bool) { t.OpenTool(mtoSourceFPS, false); });
        a.insert(QStringLiteral("FPS Files - Append Mode"), [](IMatroskaKeyTarget &t, bool) { t.OpenTool(mtoSourceFPS, true); });
        a.insert(QStringLiteral("Disc Files"), [](IMatroskaKeyTarget &t, bool) { t.OpenTool(mtoDiscFiles, false); });
        a.insert(QStringLiteral("Disc Files - Append Mode"), [](IMatroskaKeyTarget &t, bool) { t.OpenTool(mtoDiscFiles, true); });
        // The start time is tried first and the edition duration second, so one key serves
        // whichever of the two can take the focus.
        a.insert(QStringLiteral("Focus - Chapter Time"), [](IMatroskaKeyTarget &t, bool) { focusFirst(t, {mcoStart, mcoEditionDuration}); });
        a.insert(QStringLiteral("Focus - Chapter SegmentUID"), [](IMatroskaKeyTarget &t, bool) { t.Focus(mcoSegmentUID); });
        a.insert(QStringLiteral("Focus - Chapter Name"), [](IMatroskaKeyTarget &t, bool) {
            focusFirst(t, {mcoName, mcoEditionUID, mcoTrackTree, mcoProcessTree, mcoComment});
        });
        // Both names share one lambda, and the visible page picks the box, not the name: "Edition
        // Hidden" inverts the chapter's box while the chapter pages are shown. The enabled and
        // default pair below works the same way.
        const auto hidden = [](IMatroskaKeyTarget &t, bool) {
            t.InvertBox(t.ChapterPagesVisible() ? mbxChapterHidden : mbxEditionHidden);
        };
        a.insert(QStringLiteral("Chapter Hidden"), hidden);
        a.insert(QStringLiteral("Edition Hidden"), hidden);
        const auto enabled = [](IMatroskaKeyTarget &t, bool) {
            t.InvertBox(t.ChapterPagesVisible() ? mbxChapterEnabled : mbxEditionDefault);
        };
        a.insert(QStringLiteral("Chapter Enabled"), enabled);
        a.insert(QStringLiteral("Edition Default"), enabled);
        // Without a visible edition panel nothing is inverted, yet the action still counts as
        // handled.
        a.insert(QStringLiteral("Edition Ordered"), [](IMatroskaKeyTarget &t, bool) {
            if (t.EditionPanelVisible())
                t.InvertBox(mbxEditionOrdered);
        });
        return a;
    }();
    return table;
}
} // namespace

bool RunMatroskaKeyAction(IMatroskaKeyTarget &t, TMatroskaKeySub sub, TMatroskaControl self, const QString &action,
                          bool autoFocusValues, bool autoFirstChap)
{
    if (action.isEmpty() || sub == mksNone)
        return false;
    // The tree's names end here, found or not, so none of the field actions below can be run from
    // the tree.
    if (sub == mksTree) {
        const auto it = treeActions().constFind(action);
        if (it == treeActions().constEnd())
            return false;
        (*it)(t, autoFirstChap);
        return true;
    }
    if (action == QLatin1String("Select Prior Element") || action == QLatin1String("Select Next Element")) {
        // The step has to come before the focus, because which controls can take it depends on the
        // node that is current afterwards. "Select Prior Element" passes false and so steps
        // backwards.
        t.StepTree(action == QLatin1String("Select Next Element"));
        focusAfterStep(t, sub, self, autoFocusValues);
        return true;
    }
    // The comma operator drops the result of Focus and returns true, so the key counts as handled
    // even if the tree refuses the focus. The void calls below use the same form to return true in
    // one statement.
    if (action == QLatin1String("Back To Main Component"))
        return t.Focus(mcoChapterTree), true;
    if (sub == mksName && action == QLatin1String("Add Chapter Name"))
        return t.AddChapterDisplay(), true;
    if (sub == mksName && action == QLatin1String("Open Text Favorites"))
        return t.OpenNameFavorites(), true;
    // These names count only in the segment UID field. An unknown name falls through to the final
    // false, and the numbers 0 to 2 tell OpenSegmentLinking which of its three variants was asked
    // for.
    if (sub == mksSegmentUID) {
        if (action == QLatin1String("Open Chapter Selection"))
            return t.OpenSegmentLinking(0), true;
        if (action == QLatin1String("Segment-Linking UID Only"))
            return t.OpenSegmentLinking(1), true;
        if (action == QLatin1String("Segment-Linking UID + Duration"))
            return t.OpenSegmentLinking(2), true;
        if (action == QLatin1String("Load Matroska File"))
            return t.SelectSegmentUIDFile(), true;
    }
    if (sub == mksEditionDuration && action == QLatin1String("Extract File Duration"))
        return t.ExtractFileDuration(), true;
    // A name that belongs to another field ends here as well: "Add Chapter Name" coming from a
    // time field does nothing and gives false.
    return false;
}
