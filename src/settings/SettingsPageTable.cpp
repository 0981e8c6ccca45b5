/*
 * Turns the settings pages' tables, JSON resources whose cells are short notes with names in
 * backquotes, into bindings that tell which control edits which key, with its range, items,
 * captions and help numbers. Small pattern helpers take the cells apart, ParsePageTable puts the
 * pieces of a row together, and PageBindings joins the pages on first use and keeps the result.
 * The navigation tree and the list of external tools are built the same way. Next come decision
 * functions that mostly work on plain values. The value store at the end reads and writes a
 * setting by name, at its owner if there is one and otherwise in the file's kept text.
 */
#include "SettingsPageTable.h"

#include "SettingsValues.h"
#include "base/RegEx.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// A capital, one to three more letters, an underscore and the rest of the name:
// "SpB_Sidebar_chapters" fits. A full setting name such as "Morvane.FontName" does not, which lets
// one cell hold both sorts.
const QString kComponentNamePattern = QStringLiteral("^[A-Z][A-Za-z]{1,3}_\\w+$");

// Groups of the first match (group 0 first), empty when none.
QStringList reMatch(const QString &pattern, const QString &text)
{
    TRegEx re(pattern);
    return re.exec(text) ? re.groups() : QStringList();
}

// Groups of each match in turn, group 0 first. Callers read them with value(n), which gives an
// empty string when the list is shorter.
QList<QStringList> reAll(const QString &pattern, const QString &text)
{
    QList<QStringList> out;
    TRegEx re(pattern);
    for (bool ok = re.exec(text); ok; ok = re.execNext())
        out.append(re.groups());
    return out;
}

// A resource that cannot be opened gives empty data. That parses to a table without rows, so a
// wrong path shows up as missing bindings and not as an error.
QByteArray readResource(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Rows of a table file as maps from column header to cell.
QVector<QHash<QString, QString>> tableRows(const QByteArray &json)
{
    QVector<QHash<QString, QString>> rows;
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    const QJsonArray cols = o.value(QStringLiteral("columns")).toArray();
    for (const QJsonValue &r : o.value(QStringLiteral("rows")).toArray()) {
        const QJsonArray cells = r.toArray();
        QHash<QString, QString> row;
        // The shorter of the two lists sets the end, so surplus cells or headers are ignored.
        // QJsonValue::toString gives an empty string for anything but a string, so numbers must
        // stand in quotes in the table files.
        for (int i = 0; i < cols.size() && i < cells.size(); ++i)
            row.insert(cols.at(i).toString(), cells.at(i).toString());
        rows.append(row);
    }
    return rows;
}

// The first cell whose header starts with one of the prefixes.
QString cell(const QHash<QString, QString> &row, std::initializer_list<const char *> prefixes)
{
    // The prefixes are tried in the order given, so an earlier one wins over a later one. Within a
    // table a prefix should fit one header only, because a hash has no fixed order.
    for (const char *p : prefixes)
        for (auto it = row.constBegin(); it != row.constEnd(); ++it)
            if (it.key().startsWith(QLatin1String(p)))
                return it.value();
    return {};
}

// The texts between backquotes, without the quotes and in their order in the cell.
QStringList codeSpans(const QString &text)
{
    QStringList out;
    for (const QStringList &m : reAll(QStringLiteral("`([^`]+)`"), text))
        out.append(m.value(1));
    return out;
}

// Keeps those code spans that look like control names, so that keys and value names in the same
// cell are passed over.
QStringList componentNames(const QString &text)
{
    QStringList out;
    for (const QString &c : codeSpans(text))
        if (TRegEx::matches(kComponentNamePattern, c))
            out.append(c);
    return out;
}

// Numbers that stand alone, with no letter, digit, underscore or dot directly beside them: "12, v3
// and 4.5" gives only 12. A number right before a full stop is dropped for the same reason.
QList<int> numbersIn(const QString &text)
{
    QList<int> out;
    for (const QStringList &m : reAll(QStringLiteral("(?<![\\w.])(\\d+)(?![\\w.])"), text))
        out.append(m.value(1).toInt());
    return out;
}

// "0 to 10, 15, 20" -> 0..10, 15, 20.
QStringList numberSeries(const QString &text)
{
    QStringList out;
    for (const QString &part : text.split(QLatin1Char(','))) {
        // Group 2 is empty for a single number, which then becomes a range of one. A part that is
        // no number is skipped, and a range that runs backwards adds nothing.
        const QStringList m = reMatch(QStringLiteral("^\\s*(\\d+)(?:\\s+to\\s+(\\d+))?\\s*$"), part);
        if (m.isEmpty())
            continue;
        const int a = m.value(1).toInt();
        const int b = m.value(2).isEmpty() ? a : m.value(2).toInt();
        for (int i = a; i <= b; ++i)
            out.append(QString::number(i));
    }
    return out;
}

// Reads the notes in the parenthesis, split at semicolons, into the binding. The first pattern
// that fits a part decides, so the narrow forms must stay ahead of the wide ones: "items 3 to 7"
// has to be tried before the plain "items" branch, and the bare number comes last.
void parseCaption(const QString &text, TPageBinding &b)
{
    // The parenthesis after the (first) control name.
    const QStringList paren = reMatch(QStringLiteral("`[^`]+`[^(]*\\((.*)\\)"), text);
    if (paren.isEmpty())
        return;
    // The pattern runs to the last closing parenthesis, so inner parentheses remain part of the
    // text that is split.
    const QString p = paren.value(1);
    for (const QString &partRaw : p.split(QLatin1Char(';'))) {
        const QString part = partRaw.trimmed();
        QStringList m;
        // A minus may be written as a hyphen or as the sign U+2212, which `num` changes to a
        // hyphen before the conversion. "range −5 to 10" sets Min to -5 and Max to 10.
        if (!(m = reMatch(QStringLiteral("^range\\s+([\\-−]?\\d+)\\s+to\\s+([\\-−]?\\d+)"), part)).isEmpty()) {
            auto num = [](QString s) { return s.replace(QChar(0x2212), QLatin1Char('-')).toInt(); };
            b.HasRange = true;
            b.Min = num(m.value(1));
            b.Max = num(m.value(2));
        } else if (!(m = reMatch(QStringLiteral("^items(?: components)?\\s+(\\d+)\\s+to\\s+(\\d+)"), part)).isEmpty()) {
            for (int i = m.value(1).toInt(); i <= m.value(2).toInt(); ++i)
                b.ItemIds.append(i);
        } else if (part.startsWith(QLatin1String("items"))) {
            // Items come either as numbered texts or as plain ones. 'items 12 "A", 13 "B"' yields
            // the ids 12 and 13, while 'items "A", "B"' has no ids and yields the texts
            // themselves.
            const QList<QStringList> ids = reAll(QStringLiteral("(\\d+) \""), part);
            if (ids.isEmpty()) {
                for (const QStringList &t : reAll(QStringLiteral("\"([^\"]+)\""), part))
                    b.ItemTexts.append(t.value(1));
            }
            for (const QStringList &id : ids)
                b.ItemIds.append(id.value(1).toInt());
        } else if (part.startsWith(QLatin1String("suggestions"))) {
            // The word "suggestions" is 11 characters long and is cut off here; "suggestions 0 to
            // 3, 5" leaves the texts 0, 1, 2, 3 and 5.
            b.ItemTexts = numberSeries(part.mid(11));
        } else if (!(m = reMatch(QStringLiteral("^label(?: components| `\\w+`,)?\\s+(\\d+)"), part)).isEmpty()) {
            b.LabelId = m.value(1).toInt();
        } else if (!(m = reMatch(QStringLiteral("^under (\\d+)"), part)).isEmpty()) {
            b.LabelId = m.value(1).toInt(); // the group's label
        } else if (!(m = reMatch(QStringLiteral("^label \"([^\"]+)\""), part)).isEmpty()) {
            b.FixedCaption = m.value(1);
        } else if (!(m = reMatch(QStringLiteral("^fixed caption \"([^\"]+)\""), part)).isEmpty()) {
            b.FixedCaption = m.value(1);
        } else if (!(m = reMatch(QStringLiteral("^(?:hint text |components |each labelled )?(\\d+)\\b"), part)).isEmpty()) {
            // The first number without a keyword is the caption and later ones do not replace it;
            // 0 stands for "not set yet".
            if (b.CaptionId == 0)
                b.CaptionId = m.value(1).toInt();
        }
    }
}

// Collects which stored name belongs to which item of the control. The text is taken by value
// because it is shortened before it is searched.
void parseValueMap(QString text, TPageBinding &b)
{
    // What the fill does is written after the store's own map.
    for (const char *cut : {"Fill:", "fill:", "the fill"}) {
        // Without this cut, numbers and names in the description of the fill would be taken for
        // further pairs of the map.
        const qsizetype i = text.indexOf(QLatin1String(cut));
        if (i >= 0)
            text.truncate(i);
    }
    // "0 `Ask`, 1 or no item `Never`" gives the pairs 0/Ask and 1/Never, and Never also becomes
    // the value for an empty selection.
    for (const QStringList &m : reAll(
             QStringLiteral("(?:item\\s+)?(\\d+)(\\s+or\\s+(?:no item|none))?\\s*(?:→\\s*)?`(\\w+)`"), text)) {
        b.ItemValues.append({m.value(1).toInt(), m.value(3)});
        if (!m.value(2).isEmpty())
            b.NoItemValue = m.value(3);
    }
    // A value for "no item" may also be written on its own. This search runs after the loop, so
    // its result stands if both forms occur.
    const QStringList none = reMatch(QStringLiteral("no item:?\\s*(?:→\\s*)?`(\\w+)`"), text);
    if (!none.isEmpty())
        b.NoItemValue = none.value(1);
    const QStringList other = reMatch(QStringLiteral("any other\\s*(?:item)?\\s*(?:→\\s*)?`(\\w+)`"), text);
    if (!other.isEmpty())
        b.OtherItemValue = other.value(1);
}

// Gathers the controls that this one switches on or off, from the switch column and from the part
// of the setting cell that follows a switching word. Names before that word are not taken.
QStringList switchesIn(const QString &settingCell, const QString &switchCell)
{
    QStringList out;
    QString sw = switchCell;
    // The controls switched only while another box is ticked belong to that box's switch.
    const qsizetype cond = sw.indexOf(QLatin1String("while the"));
    if (cond >= 0)
        sw.truncate(cond);
    out += componentNames(sw);
    for (const char *word : {"switches", "enables or disables"}) {
        const qsizetype i = settingCell.indexOf(QLatin1String(word));
        if (i >= 0)
            out += componentNames(settingCell.mid(i));
    }
    // The same control can be found in both cells, or behind both words, and should be listed
    // once.
    out.removeDuplicates();
    return out;
}
} // namespace

// The item to select for a stored name, or -1 when no item carries it. If several items share a
// name the first in the table wins, so going from item to name and back may end at another item.
int TPageBinding::ItemOf(const QString &name) const
{
    for (const auto &p : ItemValues)
        if (p.second == name)
            return p.first;
    return -1;
}

// The way back from the selection to the name to store. With the pairs 0/A and 1/B, item 1 gives
// B, -1 gives NoItemValue and 5 gives OtherItemValue; the last two are empty if the table names
// none.
QString TPageBinding::ValueOf(int item) const
{
    if (item < 0)
        return NoItemValue;
    for (const auto &p : ItemValues)
        if (p.first == item)
            return p.second;
    return OtherItemValue;
}

// Makes one binding per control named in a row. What holds for the whole row (procedure, value
// map, switches, help) is parsed once into `base` and copied; the caption notes and the setting
// are then worked out per control.
QVector<TPageBinding> ParsePageTable(const QString &page, const QByteArray &json)
{
    QVector<TPageBinding> out;
    const TSettingsKeyTable &keys = TSettingsKeyTable::Instance();
    // The dot must not be the first character, as a key needs a section before it. Asking the key
    // table keeps other code spans with a dot in them from being taken for settings.
    auto isKey = [&keys](const QString &name) {
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        return dot > 0 && keys.Find(name.left(dot), name.mid(dot + 1)) >= 0;
    };
    QStringList lastItems; // for "same suggestions"
    for (const auto &row : tableRows(json)) {
        const QString controlCell = cell(row, {"Control", "Label"});
        // Control names outside the parentheses (several for rows that share one procedure).
        QString outside;
        // Text is collected only at depth 0: from "`CoB_A` (label `Lab_A`)" just CoB_A is left as
        // a control. qMax keeps a stray closing parenthesis from making the depth negative, which
        // would hide the names after it.
        int depth = 0;
        for (QChar ch : controlCell) {
            if (ch == QLatin1Char('('))
                ++depth;
            else if (ch == QLatin1Char(')'))
                depth = qMax(0, depth - 1);
            else if (depth == 0)
                outside += ch;
        }
        const QStringList controls = componentNames(outside);
        // A row without a control name has nothing to bind and is left out.
        if (controls.isEmpty())
            continue;
        const QString settingCell = cell(row, {"Setting", "Effect"});
        // Settings: "Section.Key", then bare keys of the same section.
        QStringList settings;
        QString section;
        // A full name sets the section for the bare keys after it: "`Morvane.FontName`,
        // `ShowHelpStB`" gives Morvane.FontName and Morvane.ShowHelpStB. Spans that make no known
        // key either way, such as value names, are dropped.
        for (const QString &c : codeSpans(settingCell)) {
            if (isKey(c)) {
                section = c.section(QLatin1Char('.'), 0, 0);
                settings.append(c);
            } else if (!section.isEmpty() && !c.contains(QLatin1Char('.')) && isKey(section + QLatin1Char('.') + c)) {
                settings.append(section + QLatin1Char('.') + c);
            }
        }
        TPageBinding base;
        base.Page = page;
        base.Procedure = codeSpans(cell(row, {"Procedure"})).value(0);
        parseValueMap(settingCell, base);
        base.Switches = switchesIn(settingCell, cell(row, {"Switches", "Also"}));
        base.Help = numbersIn(cell(row, {"Help"}));
        base.HelpOnLabel = cell(row, {"Help"}).contains(QLatin1String("(label)"));
        // Both words are looked for in the whole cell, so the flag applies to each control of the
        // row.
        base.Editable = controlCell.contains(QLatin1String("editable")) || controlCell.contains(QLatin1String("suggestions"));
        for (int i = 0; i < controls.size(); ++i) {
            TPageBinding b = base;
            b.Control = controls.at(i);
            // The parenthesis after this control's name, else the row's last one.
            const qsizetype at = controlCell.indexOf(QLatin1Char('`') + b.Control + QLatin1Char('`'));
            // The search starts at this control's name, so a control without a parenthesis of its
            // own shares the next one in the cell. The name is put in front again because
            // parseCaption expects a quoted name before the parenthesis.
            const qsizetype next = controlCell.indexOf(QLatin1Char('('), at);
            parseCaption(next >= 0 ? QLatin1Char('`') + b.Control + QLatin1Char('`') + QLatin1Char(' ') + controlCell.mid(next)
                                   : controlCell.mid(controlCell.lastIndexOf(QLatin1Char('`'), controlCell.lastIndexOf(QLatin1Char('(')))),
                         b);
            // Several controls are matched with the settings by position, so both must be listed
            // in the same order. A control beyond the last setting gets an empty name; a single
            // control takes the first setting.
            b.Setting = controls.size() > 1 ? settings.value(i) : settings.value(0);
            // "same suggestions" refers to the nearest earlier texts on this page, which makes the
            // order of the rows in the table file matter.
            if (b.ItemTexts.isEmpty() && controlCell.contains(QLatin1String("same suggestions")))
                b.ItemTexts = lastItems;
            if (!b.ItemTexts.isEmpty())
                lastItems = b.ItemTexts;
            out.append(b);
        }
    }
    return out;
}

// Parsed at the first call and then unchanged until the program ends, so references and pointers
// into the vector stay valid. A new page has to be added to the list of names here.
const QVector<TPageBinding> &PageBindings()
{
    static const QVector<TPageBinding> all = [] {
        QVector<TPageBinding> v;
        for (const char *page : {"TaS_Set_GUI", "TaS_Set_GUI_XBars", "TaS_Set_GUI_OftenSelections", "TaS_Set_ChapEdits",
                                 "TaS_Set_ChapMatroska", "TaS_Set_ChapOGG", "TaS_Set_ChapAVCHD", "TaS_Set_Database",
                                 "TaS_Set_Disc2mkv", "TaS_Set_Disc2mkv_Attachments", "TaS_Set_Disc2mkv_Bluray",
                                 "TaS_Set_Disc2mkv_DVD", "TaS_Set_MkT_Tags", "TaS_Set_MkT_Menu",
                                 "TaS_Set_MkT_MultiMKV", "TaS_Set_ExternTools"}) {
            const QString name = QString::fromLatin1(page);
            // The resource is named after the page, so the two names must be changed together.
            v += ParsePageTable(name, readResource(QStringLiteral(":/data/settings/page/") + name + QStringLiteral(".json")));
        }
        return v;
    }();
    return all;
}

// Searches the pages in their listed order and gives the first binding of that control, or null.
// The pointer leads into the shared vector and must not be deleted.
const TPageBinding *FindPageBinding(const QString &control)
{
    for (const TPageBinding &b : PageBindings())
        if (b.Control == control)
            return &b;
    return nullptr;
}

// Turns table rows into tree entries in file order. Unlike the page tables, the columns are looked
// up by their exact headers.
QVector<TSettingsNavNode> ParseNavTable(const QByteArray &json)
{
    QVector<TSettingsNavNode> out;
    for (const auto &row : tableRows(json)) {
        TSettingsNavNode n;
        n.Level = row.value(QStringLiteral("Level")).toInt();
        const QString caption = row.value(QStringLiteral("Caption"));
        // 'text 120 "Tags"' gives TextId 120 and the caption Tags. Without that form the first
        // quoted text is the caption and TextId keeps its initial value.
        const QStringList id = reMatch(QStringLiteral("^text (\\d+) \"([^\"]*)\""), caption);
        if (!id.isEmpty()) {
            n.TextId = id.value(1).toInt();
            n.Caption = id.value(2);
        } else {
            n.Caption = reMatch(QStringLiteral("\"([^\"]*)\""), caption).value(1);
        }
        n.Image = row.value(QStringLiteral("Image")).toInt();
        n.Page = codeSpans(row.value(QStringLiteral("Page shown"))).value(0);
        out.append(n);
    }
    return out;
}

const QVector<TSettingsNavNode> &SettingsNavNodes()
{
    static const QVector<TSettingsNavNode> nodes = ParseNavTable(readResource(QStringLiteral(":/data/settings/page/nav.json")));
    return nodes;
}

// Gives the wanted columns of a table in the order asked for. A column that is not there yields an
// empty cell, so each row has as many cells as `columns` and callers may use fixed positions.
QVector<QStringList> PageDataRows(const QString &file, const QStringList &columns)
{
    QVector<QStringList> out;
    for (const auto &row : tableRows(readResource(QStringLiteral(":/data/settings/page/") + file + QStringLiteral(".json")))) {
        QStringList cells;
        // The Latin-1 copy made for the prefix lives until the end of the call, which is as long
        // as `cell` needs the pointer.
        for (const QString &c : columns)
            cells.append(cell(row, {c.toLatin1().constData()}));
        out.append(cells);
    }
    return out;
}

// ---- decisions ---------------------------------------------------------------------------------

namespace {
// Index of the first entry with this caption, or -1. A level of 0 or more must match too; the
// default -1 accepts any level.
int nodeByCaption(const QString &caption, int level = -1)
{
    const auto &nodes = SettingsNavNodes();
    for (int i = 0; i < nodes.size(); ++i)
        if (nodes.at(i).Caption == caption && (level < 0 || nodes.at(i).Level == level))
            return i;
    return -1;
}
} // namespace

// Chooses the entry to open the settings at: page 9 leads to the external programs whatever came
// before, and page 0 to the entry that suits the previous editor. Other pages give -1. The
// captions are compared with the navigation table, so renaming one there without changing it here
// also ends in -1.
int SettingsNodeForPage(int page, TMorvanes previous)
{
    if (page == 9)
        return nodeByCaption(QStringLiteral("External programs"));
    if (page != 0)
        return -1;
    switch (previous) {
    case mvMatroska: return nodeByCaption(QStringLiteral("Matroska"), 1);
    case mvOGG: return nodeByCaption(QStringLiteral("OGG/OGM"));
    case mvAVCHD: return nodeByCaption(QStringLiteral("multiAVCHD"));
    case mvConverter: return nodeByCaption(QStringLiteral("Chapter editors"));
    case mvDatabase: return nodeByCaption(QStringLiteral("Chapter database"));
    case mvMTTags: return nodeByCaption(QStringLiteral("Tags"));
    default: return -1;
    }
}

// Several editors share one sidebar button; the result is empty for a previous page that has none.
QString SidebarButtonFor(TMorvanes previous)
{
    switch (previous) {
    case mvMatroska:
    case mvOGG:
    case mvAVCHD:
    case mvConverter: return QStringLiteral("SpB_Sidebar_chapters");
    case mvDatabase: return QStringLiteral("SpB_Sidebar_database");
    case mvBD2mkv:
    case mvDVD2mkv: return QStringLiteral("SpB_Sidebar_Disk2mkv");
    case mvMTMenu:
    case mvMTTags:
    case mvMTMultiMKV: return QStringLiteral("SpB_Sidebar_Matroska");
    default: return {};
    }
}

int BackToEditorImage(TMorvanes previous)
{
    switch (previous) {
    case mvMatroska: return 2;
    case mvOGG: return 3;
    case mvAVCHD: return 4;
    case mvConverter: return 5;
    case mvDatabase: return 36;
    case mvBD2mkv: return 61;
    case mvDVD2mkv: return 37;
    case mvMTMenu: return 63;
    case mvMTTags: return 35;
    case mvMTMultiMKV: return 68;
    default: return 0;
    }
}

// Text that is empty, not a number, negative or too large for an int gives -1, so -1 can only mean
// "no usable number": "15" gives 15 and "-3" gives -1.
qint64 NumberComboValue(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok && v >= 0 ? v : -1;
}

// These are the characters that Windows does not allow in file names. Empty text passes, as there
// is nothing in it to refuse.
bool MenuMainFileNameAllowed(const QString &text)
{
    for (QChar c : text)
        if (QStringLiteral("\\/:*?\"<>|").contains(c))
            return false;
    return true;
}

// Decides which value types a tag offers. A name that begins with the run of underscores is to be
// skipped and leaves the other fields at their defaults. The binary names are tested before
// `listed`, so a listed name among them is still treated as binary; a name that is neither keeps
// the defaults.
TSimpleTagTypeState SimpleTagTypeFor(const QString &name, bool listed)
{
    TSimpleTagTypeState s;
    if (name.startsWith(QLatin1String("__________"))) {
        s.Skip = true;
        return s;
    }
    static const QStringList binary = {QStringLiteral("REPLAYGAIN_PEAK"), QStringLiteral("REPLAYGAIN_GAIN"),
                                       QStringLiteral("MCDI"), QStringLiteral("ICRA")};
    if (binary.contains(name)) {
        s.StringEnabled = false;
        s.BinaryEnabled = true;
        s.StringChecked = false;
    } else if (listed) {
        s.BinaryEnabled = false;
        s.StringChecked = true;
    }
    return s;
}

// Keeps the minimum from exceeding the maximum by giving the value the other field must take. A
// minimum raised to 8 with a maximum of 5 gives 8; a maximum lowered to 3 with a minimum of 5
// gives 3. No value means that the other field stays as it is.
std::optional<int> CoupledUidDigits(bool minChanged, int newValue, int otherValue)
{
    if (minChanged ? otherValue < newValue : otherValue > newValue)
        return newValue;
    return std::nullopt;
}

// Built once from the "tools" table. The positions used below follow the order of the columns in
// this request, so a column added in the middle shifts those after it.
const QVector<TExternalTool> &ExternalTools()
{
    static const QVector<TExternalTool> tools = [] {
        QVector<TExternalTool> v;
        for (const QStringList &r : PageDataRows(QStringLiteral("tools"),
                                                 {QStringLiteral("Field"), QStringLiteral("Folder button"),
                                                  QStringLiteral("Folder dialog"), QStringLiteral("Stored"),
                                                  QStringLiteral("File searched"), QStringLiteral("Name in")})) {
            TExternalTool t;
            t.Field = codeSpans(r.at(0)).value(0);
            t.Button = codeSpans(r.at(1)).value(0);
            t.DialogKind = codeSpans(r.at(2)).value(0);
            // The cell may hold other code spans as well; one with a dot is taken as the setting,
            // and the last such span wins.
            for (const QString &c : codeSpans(r.at(3)))
                if (c.contains(QLatin1Char('.')))
                    t.Setting = c;
            for (const QStringList &m : reAll(QStringLiteral("\"([^\"]+)\""), r.at(4)))
                t.Files.append(m.value(1));
            t.StatusName = reMatch(QStringLiteral("\"([^\"]+)\""), r.at(5)).value(1);
            v.append(t);
        }
        return v;
    }();
    return tools;
}

// Gives the index in ExternalTools of the first tool that has one of its files in the folder, or
// -1. If files of several tools lie there, the order of the table decides. Whether a file is there
// is asked through `exists` alone.
int FindExternalToolIn(const QString &folder, const std::function<bool(const QString &)> &exists)
{
    const QString dir = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const auto &tools = ExternalTools();
    for (int i = 0; i < tools.size(); ++i)
        for (const QString &f : tools.at(i).Files)
            if (exists(dir + f))
                return i;
    return -1;
}

// A drop counts only within one list, from a selected entry onto a different one; a negative index
// means that there is no entry.
bool AcceptListDrop(bool sameView, int selected, int underPointer)
{
    return sameView && selected >= 0 && underPointer >= 0 && underPointer != selected;
}

// The entry ends up at index `to` of the finished list: moving 0 to 2 in A, B, C gives B, C, A.
// Indexes outside the list and a move onto itself change nothing.
void MoveListEntry(QStringList &list, int from, int to)
{
    if (from < 0 || to < 0 || from >= list.size() || to >= list.size() || from == to)
        return;
    list.move(from, to);
}

// ---- values ------------------------------------------------------------------------------------

int TSettingsValueStore::index(const QString &name) const
{
    // Splits at the first dot. A name without a dot, or with nothing before it, gives -1 just as
    // an unknown key does.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot > 0 ? m_table.Find(name.left(dot), name.mid(dot + 1)) : -1;
}

// No value comes back for an unknown name or for kept text that cannot be decoded.
std::optional<TSettingValue> TSettingsValueStore::Value(const QString &name) const
{
    const int i = index(name);
    if (i < 0)
        return std::nullopt;
    const TSettingKeyDef &d = m_table.Keys().at(i);
    // Find also gives null while the owner does not exist, so the value then comes from the file's
    // current text.
    if (const TSettingBinding *b = m_registry.Find(d.section, d.key))
        return b->get();
    TSettingValue v;
    QString error;
    if (!m_file.Decode(i, m_file.CurrentText(i), v, error))
        return std::nullopt;
    return v;
}

// False is returned only for an unknown name. The value must be of the key's own type: the setters
// of the bindings unpack it with std::get, which throws for another one.
bool TSettingsValueStore::SetValue(const QString &name, const TSettingValue &value)
{
    const int i = index(name);
    if (i < 0)
        return false;
    const TSettingKeyDef &d = m_table.Keys().at(i);
    if (const TSettingBinding *b = m_registry.Find(d.section, d.key)) {
        b->set(value);
        return true;
    }
    // With no owner to take the value it is encoded as the file's text for this key, where Value
    // can find it again.
    m_file.SetKeptText(i, m_file.Encode(i, value));
    return true;
}

// This reader and the three below test the type before they unpack it, so an unknown name or a
// value of another kind gives a neutral result and does not throw.
bool TSettingsValueStore::Bool(const QString &name) const
{
    const auto v = Value(name);
    return v && std::holds_alternative<bool>(*v) && std::get<bool>(*v);
}

// Accepts a colour as well and gives it as a number. A result of 0 may be a stored 0 or no number
// at all; use Value where the difference matters.
qint64 TSettingsValueStore::Int(const QString &name) const
{
    const auto v = Value(name);
    if (v && std::holds_alternative<qint64>(*v))
        return std::get<qint64>(*v);
    if (v && std::holds_alternative<TColor>(*v))
        return std::get<TColor>(*v);
    return 0;
}

// Enumeration settings are read here too, because they travel as their names.
QString TSettingsValueStore::Text(const QString &name) const
{
    const auto v = Value(name);
    return v && std::holds_alternative<QString>(*v) ? std::get<QString>(*v) : QString();
}

QStringList TSettingsValueStore::List(const QString &name) const
{
    const auto v = Value(name);
    return v && std::holds_alternative<QStringList>(*v) ? std::get<QStringList>(*v) : QStringList();
}
