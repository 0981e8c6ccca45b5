/*
 * Builds the map of which text belongs to which control and turns its entries into strings. The
 * first call that needs the map loads both JSON files through captionMap; areas are read before
 * rows, because each row is then sorted by the area of its target. Once both files parse, a bad
 * entry does not stop the load: its message is kept for CaptionMapErrors. StateCaptionRows works
 * apart from the loaded data and makes its rows from the state passed in. CaptionText resolves the
 * pieces of both sorts of row.
 */
#include "CaptionMap.h"

#include "base/Texts.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;

// The result of one load, filled by loadCaptionMap and read through a const reference afterwards.
struct TCaptionMap
{
    QList<TCaptionArea> areas;
    // An index and not a pointer, since the list may move its elements while it still grows.
    QHash<QString, int> areaOf; // target -> index into areas
    QHash<QString, QString> controlOf; // target -> control standing for it
    QList<TCaptionRow> rows;
    // Messages in the order found; entries that could be used are still in the other members.
    QStringList errors;
};

// Returns a null value after noting an error, so the caller judges success by the error list.
json readJson(const QString &path, QStringList &errors)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        errors << QStringLiteral("cannot read ") + path;
        return json();
    }
    const QByteArray data = f.readAll();
    // The last argument turns exceptions off: a syntax error gives a discarded value, which the
    // next test catches.
    json doc = json::parse(data.constBegin(), data.constEnd(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        errors << QStringLiteral("not a JSON object: ") + path;
        return json();
    }
    return doc;
}

// A member of the object, or the fallback; read in place, not copied.
const json &member(const json &object, const char *key, const json &fallback)
{
    // The result refers into the object or to the fallback, so both must outlive it. A temporary
    // passed as either would leave a dangling reference.
    const auto it = object.find(key);
    return it != object.end() ? *it : fallback;
}

QString jsonStr(const json &j)
{
    // Any other JSON type gives an empty string; without the test, get would throw.
    return j.is_string() ? QString::fromStdString(j.get<std::string>()) : QString();
}

bool propertyFromName(const QString &name, TCaptionProperty &p)
{
    // Selection has no name here, so a data row cannot ask for it; only StateCaptionRows makes
    // such rows.
    static const QHash<QString, TCaptionProperty> names = {
        {QStringLiteral("caption"), TCaptionProperty::Caption},
        {QStringLiteral("label"), TCaptionProperty::Label},
        {QStringLiteral("item"), TCaptionProperty::Item},
        {QStringLiteral("column"), TCaptionProperty::Column},
        {QStringLiteral("cell"), TCaptionProperty::GridCell},
        {QStringLiteral("placeholder"), TCaptionProperty::Placeholder},
        {QStringLiteral("hint"), TCaptionProperty::Hint}};
    const auto it = names.find(name);
    if (it == names.end())
        return false;
    p = *it;
    return true;
}

// A text: a components id, a literal, {"help": id}, {"own": English text}, or an array of
// those joined.
bool readPieces(const json &j, QList<TCaptionPiece> &pieces)
{
    // A bare integer is an id, so a number meant as text has to be quoted in the data.
    if (j.is_number_integer()) {
        pieces << TCaptionPiece{TCaptionPiece::Component, j.get<int>(), {}};
        return true;
    }
    if (j.is_string()) {
        pieces << TCaptionPiece{TCaptionPiece::Literal, 0, jsonStr(j)};
        return true;
    }
    if (j.is_object() && j.contains("help") && j["help"].is_number_integer()) {
        pieces << TCaptionPiece{TCaptionPiece::Help, j["help"].get<int>(), {}};
        return true;
    }
    // An own text must be known to OwnTextKnown, so a misspelt one makes the whole row bad instead
    // of reaching the window.
    if (j.is_object() && j.contains("own") && j["own"].is_string() && OwnTextKnown(jsonStr(j["own"]))) {
        pieces << TCaptionPiece{TCaptionPiece::Own, 0, jsonStr(j["own"])};
        return true;
    }
    // Arrays may not be nested, and an empty one is refused. For example [29, ": ", 12] gives
    // three pieces in that order. On failure the pieces read so far stay in the list, so the
    // caller must discard the row.
    if (j.is_array() && !j.empty()) {
        for (const json &e : j)
            if (e.is_array() || !readPieces(e, pieces))
                return false;
        return true;
    }
    return false;
}

TCaptionMap loadCaptionMap()
{
    TCaptionMap m;
    // Both files are read before the check, so one run reports the faults of both. With either
    // unusable the map stays empty apart from its errors.
    const json targets = readJson(QStringLiteral(":/data/shell/caption_targets.json"), m.errors);
    const json rows = readJson(QStringLiteral(":/data/shell/caption_rows.json"), m.errors);
    if (!m.errors.isEmpty())
        return m;

    // Named locals because member hands out references to them; they have to live as long as the
    // lists below.
    const json noObject = json::object(), noArray = json::array();
    QHash<QString, QString> windows, aliases;
    QSet<QString> pending, filledOnly;
    const json &windowList = member(rows, "windows", noObject);
    const json &aliasList = member(rows, "aliases", noObject);
    const json &pendingList = member(rows, "pending", noArray);
    const json &filledList = member(rows, "filled_only", noArray);
    const json &pendingTargets = member(rows, "pending_targets", noObject);
    const json &onDemand = member(rows, "built_on_demand", noObject);
    for (const auto &[k, v] : windowList.items())
        windows.insert(QString::fromStdString(k), jsonStr(v));
    for (const auto &[k, v] : aliasList.items())
        aliases.insert(QString::fromStdString(k), jsonStr(v));
    for (const json &p : pendingList)
        pending.insert(jsonStr(p));
    for (const json &p : filledList)
        filledOnly.insert(jsonStr(p));
    const json &controlList = member(rows, "controls", noObject);
    for (const auto &[k, v] : controlList.items())
        m.controlOf.insert(QString::fromStdString(k), jsonStr(v));

    // Captures what stands between two backticks, without the backticks.
    static const QRegularExpression quoted(QStringLiteral("`([^`]+)`"));
    const json &targetRows = member(targets, "rows", noArray);
    for (const json &r : targetRows) {
        // Name, count and target cell are required; further cells are ignored.
        if (!r.is_array() || r.size() < 3) {
            m.errors << QStringLiteral("bad target row");
            continue;
        }
        TCaptionArea a;
        a.Name = jsonStr(r[0]);
        // Text that is no number gives 0. The count is only stored, not compared with the targets
        // found.
        a.Count = jsonStr(r[1]).toInt();
        // Each cell item is a quoted name or a phrase that the aliases name.
        for (QString item : jsonStr(r[2]).split(QStringLiteral(", "))) {
            item = item.trimmed();
            const QRegularExpressionMatch q = quoted.match(item);
            if (q.hasMatch())
                a.Targets << q.captured(1);
            else if (aliases.contains(item))
                a.Targets << aliases.value(item);
            else
                m.errors << QStringLiteral("unnamed target in ") + a.Name + QStringLiteral(": ") + item;
        }
        // An area without an entry, or with any other word, belongs to the main window.
        const QString w = windows.value(a.Name);
        a.Window = w == QLatin1String("side") ? cwSide : w == QLatin1String("shortcut") ? cwShortcut : cwMain;
        a.Pending = pending.contains(a.Name);
        // Controls not made yet, and controls made when their panel first opens.
        for (const json *list : {&pendingTargets, &onDemand})
            if (list->contains(a.Name.toStdString()))
                for (const json &t : (*list)[a.Name.toStdString()]) {
                    // Both lists end up in PendingTargets, so callers cannot tell the two reasons
                    // apart. A name the area does not list is still added, but reported.
                    a.PendingTargets << jsonStr(t);
                    if (!a.Targets.contains(a.PendingTargets.last()))
                        m.errors << QStringLiteral("pending target of another area: ") + a.PendingTargets.last();
                }
        // Must run before the area is appended: the current size is the index it is about to get.
        // A target listed by two areas ends up with the later one.
        for (const QString &t : a.Targets)
            m.areaOf.insert(t, int(m.areas.size()));
        m.areas << a;
    }
    // The checks from here to the rows need the complete area list, so they cannot move into the
    // loop above.
    for (auto it = m.controlOf.constBegin(); it != m.controlOf.constEnd(); ++it)
        if (!m.areaOf.contains(it.key()))
            m.errors << QStringLiteral("control for a target no area lists: ") + it.key();
    for (const QString &p : pending)
        if (std::none_of(m.areas.begin(), m.areas.end(), [&](const TCaptionArea &a) { return a.Name == p; }))
            m.errors << QStringLiteral("pending area unknown: ") + p;

    // Rows, put into the order of their areas (stable within an area).
    QList<QList<TCaptionRow>> byArea(m.areas.size());
    const json &rowList = member(rows, "rows", noArray);
    for (const json &r : rowList) {
        TCaptionRow row;
        // A row is exactly target, property name, index and text, as in ["X", "item", 2, 147].
        if (!r.is_array() || r.size() != 4 || !r[2].is_number_integer()) {
            m.errors << QStringLiteral("bad row ") + QString::fromStdString(r.dump());
            continue;
        }
        row.Target = jsonStr(r[0]);
        row.Index = r[2].get<int>();
        // An unknown property name or an unreadable text drops the row, including any pieces
        // already collected.
        if (!propertyFromName(jsonStr(r[1]), row.Property) || !readPieces(r[3], row.Pieces)) {
            m.errors << QStringLiteral("bad row ") + QString::fromStdString(r.dump());
            continue;
        }
        row.OnlyWhenFilled = filledOnly.contains(row.Target);
        const auto area = m.areaOf.find(row.Target);
        if (area == m.areaOf.end()) {
            m.errors << QStringLiteral("row of a target no area lists: ") + row.Target;
            continue;
        }
        // The bucket number is the area's index, so joining the buckets gives the order of the
        // areas without sorting.
        byArea[*area] << row;
    }
    // Appends the elements of each bucket; an area without rows adds nothing.
    for (const QList<TCaptionRow> &l : byArea)
        m.rows << l;
    return m;
}

const TCaptionMap &captionMap()
{
    // Loaded on first use and kept until the program ends, so the references and pointers handed
    // out below stay valid. Changed data files are not read again.
    static const TCaptionMap m = loadCaptionMap();
    return m;
}

TCaptionPiece c(int id)
{
    return {TCaptionPiece::Component, id, {}};
}

TCaptionPiece lit(const char *text)
{
    return {TCaptionPiece::Literal, 0, QString::fromUtf8(text)};
}

TCaptionRow row(const char *target, TCaptionProperty p, int index, QList<TCaptionPiece> pieces)
{
    TCaptionRow r;
    r.Target = QString::fromLatin1(target);
    r.Property = p;
    r.Index = index;
    r.Pieces = std::move(pieces);
    return r;
}

// Components text of an editor's name as the tools' tab captions show it.
int editorNameId(TMorvanes editor)
{
    // Every editor other than the two named, mvNone included, gets the text 12.
    switch (editor) {
    case mvOGG: return 13;
    case mvAVCHD: return 14;
    default: return 12;
    }
}

// Tool tab with its action-range items: all chapters; by edition or from the selected one;
// a fixed number.
void rangeItems(QList<TCaptionRow> &out, const char *range, TMorvanes editor)
{
    // The flat editors have three items, the others four. Item 1 is therefore text 149 for OGG but
    // 148 for Matroska, and the last item is 151 in both.
    const QList<int> ids = editor == mvOGG || editor == mvAVCHD ? QList<int>{147, 149, 151}
                                                                : QList<int>{147, 148, 150, 151};
    for (int i = 0; i < ids.size(); ++i)
        out << row(range, TCaptionProperty::Item, i, {c(ids[i])});
}

void toolWithRange(QList<TCaptionRow> &out, const char *tab, const char *range, int nameId, TMorvanes editor)
{
    // With nameId 152 and mvOGG the caption is text 152, a colon with a space, and text 13.
    out << row(tab, TCaptionProperty::Caption, 0, {c(nameId), lit(": "), c(editorNameId(editor))});
    rangeItems(out, range, editor);
}

// A closed tool's range list keeps the items of its last opening; they follow the language too.
void closedToolRange(QList<TCaptionRow> &out, const char *range, int items)
{
    // The item count alone tells which set was filled: 4 selects the Matroska ids, and 3 the flat
    // ones, which OGG and multiAVCHD share. Any other count, such as 0 for an empty list, makes no
    // rows.
    if (items == 4 || items == 3)
        rangeItems(out, range, items == 4 ? mvMatroska : mvOGG);
}

} // namespace

const QList<TCaptionArea> &CaptionAreas()
{
    return captionMap().areas;
}

const TCaptionArea *CaptionAreaOf(const QString &target)
{
    const auto it = captionMap().areaOf.find(target);
    return it == captionMap().areaOf.end() ? nullptr : &captionMap().areas[*it];
}

bool CaptionTargetPending(const QString &target)
{
    // A target that no area lists is not pending, so the answer for it is false.
    const TCaptionArea *a = CaptionAreaOf(target);
    return a && (a->Pending || a->PendingTargets.contains(target));
}

const QList<TCaptionRow> &CaptionRows()
{
    return captionMap().rows;
}

QString CaptionControlName(const QString &target)
{
    // The second argument is the default, which returns the target's own name when no control is
    // mapped to it.
    return captionMap().controlOf.value(target, target);
}

QStringList CaptionMapErrors()
{
    return captionMap().errors;
}

QString CaptionText(const QList<TCaptionPiece> &pieces)
{
    // Texts are looked up at each call and not cached, so the same pieces follow a change of
    // language. No pieces give an empty string.
    QString s;
    for (const TCaptionPiece &p : pieces) {
        switch (p.Kind) {
        case TCaptionPiece::Component: s += LangComponentText(p.Id); break;
        case TCaptionPiece::Help: s += LangHelpText(p.Id); break;
        case TCaptionPiece::Own: s += OwnText(p.Text); break;
        case TCaptionPiece::Literal: s += p.Text; break;
        }
    }
    return s;
}

// Makes rows only from the state given and applies nothing itself. Where a state value has no
// matching case, no row is made and the control keeps what it shows.
QList<TCaptionRow> StateCaptionRows(const TCaptionState &s)
{
    using P = TCaptionProperty;
    QList<TCaptionRow> out;

    const bool tags = s.Editor == mvMTTags;
    out << row("Mit_mrv_Editors_OpenDiscFolder", P::Caption, 0, {c(tags ? 343 : 344)});
    out << row("Mit_mrv_Editors_AppendDiscFolder", P::Caption, 0, {c(tags ? 863 : 862)});

    // Only the open tool's tab gets a caption. Splitting takes its editor name from SplitEditor,
    // the other three from ToolEditor.
    switch (s.Tool) {
    case ftMultiChaps:
        out << row("TaS_ChapSet_MultiChaps", P::Caption, 0, {c(29), lit(": "), c(editorNameId(s.ToolEditor))});
        break;
    case ftChapNaming: toolWithRange(out, "TaS_ChapSet_Naming", "CBE_ChapNaming_ActionRange", 152, s.ToolEditor); break;
    case ftTimeEdit: toolWithRange(out, "TaS_ChapSet_TimeEdit", "CBE_TimeEdit_ActionRange", 168, s.ToolEditor); break;
    case ftSplitChaps:
        out << row("TaS_ChapSet_SplitChaps", P::Caption, 0, {c(899), lit(": "), c(editorNameId(s.SplitEditor))});
        break;
    default: break;
    }
    // The open tool has already added its range items above, so the test avoids a second set. With
    // the naming tool open, only the time tool's list can be refreshed here.
    if (s.Tool != ftChapNaming)
        closedToolRange(out, "CBE_ChapNaming_ActionRange", s.NamingRangeItems);
    if (s.Tool != ftTimeEdit)
        closedToolRange(out, "CBE_TimeEdit_ActionRange", s.TimeRangeItems);

    // The index is the item to select and there are no pieces. Other languages, or a combo box
    // with nothing selected, leave the selection alone.
    if (s.NameComboSelected) {
        const QString &n = s.LanguageName;
        if (n == QLatin1String("ger_def") || n == QLatin1String("ger"))
            out << row("CoB_ChapNaming_Name1", P::Selection, 0, {});
        else if (n == QLatin1String("eng_def") || n == QLatin1String("eng"))
            out << row("CoB_ChapNaming_Name1", P::Selection, 1, {});
    }

    // Converter grid: the columns follow the output format.
    const char *grid = "StG_mV_Converter";
    // Formats with one column set only cell 0; an unlisted format leaves cells 0 and 1 as they
    // are.
    switch (s.ConverterFormat) {
    case cfOGG_txt:
        out << row(grid, P::GridCell, 0, {c(20)}) << row(grid, P::GridCell, 1, {c(21)});
        break;
    case cfTimecodes_txt: out << row(grid, P::GridCell, 0, {c(20)}); break;
    case cfCueSheet_cue:
        out << row(grid, P::GridCell, 0, {c(184)}) << row(grid, P::GridCell, 1, {c(207)});
        break;
    case cfCelltimes_txt:
    case cfx264QP_txt:
    case cfMeGUI_qpf: out << row(grid, P::GridCell, 0, {c(181)}); break;
    case cfCCE_SDDVD_csv:
    case cfGrassValleyEdiusV2:
    case cfGrassValleyEdiusV3:
    case cfScenaristBD_tsv:
    case cfScenaristSD_csv:
        out << row(grid, P::GridCell, 0, {c(184)}) << row(grid, P::GridCell, 1, {c(21)});
        break;
    default: break;
    }
    // Column 2 has the same heading for every format, so it stands outside the switch.
    out << row(grid, P::GridCell, 2, {c(208)});

    const char *process = "CBE_ChapSet_Matroska_ChapterProcessCodecID_Time";
    // Tag 0 has two items (97, 98) and tag 1 has three (99, 100, 101). Tag -1, the empty combo
    // box, matches neither, so no items are written into it.
    if (s.ProcessCodecTag == 0) {
        out << row(process, P::Item, 0, {c(97)}) << row(process, P::Item, 1, {c(98)});
    } else if (s.ProcessCodecTag == 1) {
        for (int i = 0; i < 3; ++i)
            out << row(process, P::Item, i, {c(99 + i)});
    }

    // Task 1 takes text 584 and task 2 text 585; with any other task the button keeps its caption.
    if (s.AccountTask == 1 || s.AccountTask == 2)
        out << row("BiB_DB_Acc_Edit", P::Caption, 0, {c(s.AccountTask == 1 ? 584 : 585)});
    out << row("SpB_MT_MultiMKV_Create", P::Caption, 0, {c(s.MultiMkvSplit ? 799 : 802)});
    return out;
}
