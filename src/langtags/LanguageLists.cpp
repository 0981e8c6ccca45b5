/*
 * Keeps the shared language state in one static struct: favourites, list options and the stored
 * dialog position. Free functions read and change it, and the setters that shape the dialog's
 * lists store first and then ask an existing dialog to refill. Combo boxes are filled from a fixed
 * table of kinds plus the IETF favourites, with captions derived from the parsed tag. The owner
 * object makes the dialog on first demand, and the free functions reach it through a file-level
 * pointer. Constructing or destroying the owner resets the state, so settings have to be loaded
 * after the one and saved before the other.
 */
#include "LanguageLists.h"

#include "base/Texts.h"

namespace {

// The order of the fields matters: SetBCP47FormPosition assigns them by position from a braced
// list, and as all are int, a reordering would still compile but swap values.
struct TFormPosition
{
    int Left = 200;
    int Top = 200;
    int Height = 510;
    int Width = 600;
};

struct TModuleState
{
    QStringList LangIETFFavs;
    QStringList LanguageFavs;
    QStringList RegionFavs;
    // Holds only the codes that have a row, so an index here need not match the index in
    // LanguageFavs. The row pointers are borrowed from the lookup.
    QList<QPair<QString, const TLanguage *>> LanguageFavRecords;
    QList<QPair<QString, const TRegion *>> RegionFavRecords;
    bool CodesAtFirstPlace = false;
    bool ShowDeprecatedCodes = false;
    bool LanguagesOftenOnly = false;
    bool UseISO639_3and5 = false;
    bool RegionsOftenOnly = false;
    TFormPosition Form;
};

TModuleState &state()
{
    // A function-local static is built on first call, so the state is usable without an owner and
    // from other static initialisers.
    static TModuleState s;
    return s;
}

// Not owning. The constructor registers the object here, so the owner built last is the one the
// free functions use.
TmV_BCP47 *owner = nullptr;

QString headCaption(const TIETFComboKind &kind, int textId)
{
    const QString text = LangComponentText(textId);
    return kind.BareHead ? text : QStringLiteral("--- ") + text + QStringLiteral(" ---");
}

} // namespace

// ---- Owner -----------------------------------------------------------------------------------

TmV_BCP47::TmV_BCP47()
{
    state() = TModuleState();
    owner = this;
}

TmV_BCP47::~TmV_BCP47()
{
    // The dialog goes first, while the state still holds its values, so code run during its
    // destruction does not see the defaults. Without this line the member would be destroyed only
    // after the reset below.
    m_dialog.reset();
    // An owner that has been replaced by a newer one must not clear the newer one's registration.
    if (owner == this)
        owner = nullptr;
    state() = TModuleState();
}

ILanguageTagDialog *TmV_BCP47::ShowBCP47Form()
{
    // The dialog is made once and then reused. Without a maker the result is nullptr, which
    // callers have to check.
    if (!m_dialog && MakeDialog)
        m_dialog = MakeDialog();
    return m_dialog.get();
}

QString TmV_BCP47::EditLanguageTag(const QString &tag)
{
    ILanguageTagDialog *dialog = ShowBCP47Form();
    if (!dialog)
        return {};
    dialog->Edit(tag);
    // The tag is read as soon as Edit returns, so this relies on Edit not returning before the
    // user has finished.
    return dialog->ConfirmedTag();
}

void TmV_BCP47::FillIETFLanguageCombos()
{
    // Calling an empty std::function throws, so a look-up that was never set ends the fill here.
    if (!FindCombo)
        return;
    for (const TIETFComboKind &kind : IETFLanguageCombos()) {
        const auto combo = FindCombo(QString::fromLatin1(kind.Name));
        if (combo)
            FillIETFLanguageCombo(*combo, kind);
    }
}

TmV_BCP47 *LanguageListsOwnerObject() { return owner; }

// ---- Favourites ------------------------------------------------------------------------------

QStringList &LangIETFFavs() { return state().LangIETFFavs; }
// Callers get the list itself. Changing it in place does not touch the records;
// SetLanguageFavorites(",") rebuilds them from the list as it stands.
QStringList &LanguageFavs() { return state().LanguageFavs; }
QStringList &RegionFavs() { return state().RegionFavs; }
const QList<QPair<QString, const TLanguage *>> &LanguageFavRecords() { return state().LanguageFavRecords; }
const QList<QPair<QString, const TRegion *>> &RegionFavRecords() { return state().RegionFavRecords; }

// A single pass that takes one item per round, then the blanks and at most one comma after it. For
// example, a "b,c", gives three items: a, then b,c with its comma kept by the quotes, then an
// empty one for the final comma. Empty text gives an empty list, while a lone comma gives two
// empty items.
QStringList SplitCommaText(const QString &text)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Every character up to the space counts as a blank, so tabs and line breaks separate items
    // too.
    auto separator = [](QChar c) { return c == QLatin1Char(',') || c.unicode() <= ' '; };
    while (i < n) {
        while (i < n && text.at(i).unicode() <= ' ' && text.at(i) != QLatin1Char(','))
            ++i;
        if (i >= n)
            break;
        QString item;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    // A doubled quote adds one quote and stays inside the item; a single one
                    // closes it. If the closing quote is missing, the item runs to the end of the
                    // text.
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            // Directly at a comma this loop takes nothing, so a,,b yields an empty middle item. A
            // quote that is not the item's first character is kept as ordinary text.
            while (i < n && !separator(text.at(i)))
                item += text.at(i++);
        }
        items << item;
        while (i < n && text.at(i).unicode() <= ' ' && text.at(i) != QLatin1Char(','))
            ++i;
        if (i < n && text.at(i) == QLatin1Char(',')) {
            ++i;
            // A comma at the very end stands for one more, empty item.
            if (i >= n)
                items << QString();
        }
    }
    return items;
}

QString JoinCommaText(const QStringList &items)
{
    QStringList out;
    for (const QString &item : items) {
        // An empty item is written as a pair of quotes. Otherwise a list with one empty item would
        // join to empty text and be read back as no items.
        bool quote = item.isEmpty();
        for (QChar c : item)
            if (c == QLatin1Char(',') || c == QLatin1Char('"') || c.unicode() <= ' ')
                quote = true;
        if (quote) {
            QString q = item;
            // Inner quotes are doubled before the outer ones are added, so that SplitCommaText
            // restores the item: a"b becomes "a""b".
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            out << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            out << item;
        }
    }
    return out.join(QLatin1Char(','));
}

void SetLanguageFavorites(const QString &commaText)
{
    TModuleState &s = state();
    // A lone comma keeps the codes, but the records are still rebuilt and the dialog refilled.
    // Empty text, by contrast, clears the list.
    if (commaText != QLatin1String(","))
        s.LanguageFavs = SplitCommaText(commaText);
    s.LanguageFavRecords.clear();
    for (const QString &code : std::as_const(s.LanguageFavs))
        if (const TLanguage *row = FindLanguageRecord(code))
            s.LanguageFavRecords.append({code, row});
    RefillLanguageTagDialog(dlLanguage, 0);
}

void SetRegionFavorites(const QString &commaText)
{
    TModuleState &s = state();
    if (commaText != QLatin1String(","))
        s.RegionFavs = SplitCommaText(commaText);
    s.RegionFavRecords.clear();
    for (const QString &code : std::as_const(s.RegionFavs))
        if (const TRegion *row = FindRegionRecord(code))
            s.RegionFavRecords.append({code, row});
    RefillLanguageTagDialog(dlRegion, 0);
}

bool IsLanguageIETFFavorite(const QString &tag)
{
    return state().LangIETFFavs.contains(tag, Qt::CaseInsensitive);
}

// ---- Options ---------------------------------------------------------------------------------

void SetCodesAtFirstPlace(bool value)
{
    if (state().CodesAtFirstPlace == value)
        return;
    // Stored before the refill, so that a dialog asking the getter while it refills sees the new
    // value.
    state().CodesAtFirstPlace = value;
    RefillLanguageTagDialog(dlAll, dlExtLang | dlVariants | dlExtensions);
}
bool GetCodesAtFirstPlace() { return state().CodesAtFirstPlace; }

void SetShowDeprecatedCodes(bool value)
{
    if (state().ShowDeprecatedCodes == value)
        return;
    state().ShowDeprecatedCodes = value;
    RefillLanguageTagDialog(dlLanguage | dlExtLang | dlRegion | dlVariants | dlGrandfathered, dlExtLang | dlVariants);
}
bool GetShowDeprecatedCodes() { return state().ShowDeprecatedCodes; }

void SetLanguagesOftenOnly(bool value)
{
    if (state().LanguagesOftenOnly == value)
        return;
    state().LanguagesOftenOnly = value;
    RefillLanguageTagDialog(dlLanguage, 0);
}
bool GetLanguagesOftenOnly() { return state().LanguagesOftenOnly; }

void SetUseISO639_3and5(bool value)
{
    if (state().UseISO639_3and5 == value)
        return;
    state().UseISO639_3and5 = value;
    RefillLanguageTagDialog(dlLanguage, 0);
}
bool GetUseISO639_3and5() { return state().UseISO639_3and5; }

void SetRegionsOftenOnly(bool value)
{
    if (state().RegionsOftenOnly == value)
        return;
    state().RegionsOftenOnly = value;
    RefillLanguageTagDialog(dlRegion, 0);
}
bool GetRegionsOftenOnly() { return state().RegionsOftenOnly; }

void SetBCP47FormPosition(int left, int top, int height, int width)
{
    state().Form = {left, top, height, width};
}

namespace {
// Never makes a dialog: nullptr means no owner or no dialog made so far. A dialog that was made
// counts whether or not it is showing.
ILanguageTagDialog *openDialog() { return owner ? owner->Dialog() : nullptr; }
} // namespace

int StoredBCP47FormLeft() { return state().Form.Left; }
int StoredBCP47FormTop() { return state().Form.Top; }
int StoredBCP47FormHeight() { return state().Form.Height; }
int StoredBCP47FormWidth() { return state().Form.Width; }
// These four prefer the live dialog's geometry and fall back to the stored one; the Stored
// functions above ignore the dialog.
int GetBCP47FormLeft() { return openDialog() ? openDialog()->Left() : state().Form.Left; }
int GetBCP47FormTop() { return openDialog() ? openDialog()->Top() : state().Form.Top; }
int GetBCP47FormHeight() { return openDialog() ? openDialog()->Height() : state().Form.Height; }
int GetBCP47FormWidth() { return openDialog() ? openDialog()->Width() : state().Form.Width; }

// ---- Captions --------------------------------------------------------------------------------

QString LanguageTagCaption(const QString &tag)
{
    const auto parsed = ParseLanguageTag(tag);
    if (!parsed->Valid)
        return {};
    QString name;
    // The grandfathered entry is tested before the language record and so wins. If its row is not
    // found, the name stays empty.
    if (!parsed->Grandfathered.isEmpty()) {
        if (const TGrandfathered *row = FindGrandfatheredRecord(parsed->Grandfathered))
            name = row->Description;
    } else if (parsed->LanguageRecord) {
        name = parsed->LanguageRecord->Description;
    } else {
        // A valid tag with neither a grandfathered entry nor a language record gets this general
        // text as its name.
        name = LangComponentText(921);
    }
    // The two-argument arg() replaces both places in one pass, so a percent sign in the tag or
    // name is not taken for a placeholder.
    return state().CodesAtFirstPlace ? QStringLiteral("%1 %2").arg(tag, name)
                                     : QStringLiteral("%1 (%2)").arg(name, tag);
}

QString LegacyLanguageCaption(const QString &code, bool tagOnly)
{
    const TLanguage *row = FindLanguageRecord(code);
    // An unknown code is shown as it stands, unlike LanguageTagCaption, which answers empty for an
    // invalid tag.
    return row ? LanguageRecordCaption(row, state().CodesAtFirstPlace, tagOnly) : code;
}

// ---- Combo boxes -----------------------------------------------------------------------------

int AddLanguageToCombo(ILanguageCombo &combo, const QString &tag, bool select)
{
    // Head items carry an empty tag, so without this test an empty tag would match one of them.
    if (tag.isEmpty())
        return -1;
    int index = -1;
    // An existing row is reused, so adding a tag twice gives no duplicate. The comparison is
    // exact, while IsLanguageIETFFavorite ignores case.
    for (int i = 0; i < combo.Count(); ++i)
        if (combo.ItemTag(i) == tag) {
            index = i;
            break;
        }
    if (index < 0)
        index = combo.AddItem(LanguageTagCaption(tag), combo.HasImages() ? LanguageImageNotChosen : -1, tag);
    if (select)
        combo.Select(index);
    return index;
}

// Clears the marks from fromIndex on, then marks the row of each tag, adding rows that are
// missing. With rows head, de, en, a fromIndex of 1 and the tags en and fr, the head keeps its
// image, en is marked and selected, and fr is appended and marked.
void MarkSelectedLanguages(ILanguageCombo &combo, const QStringList &tags, bool markFirstWhenNone, int fromIndex)
{
    for (int i = qMax(0, fromIndex); i < combo.Count(); ++i)
        combo.SetItemImage(i, LanguageImageNotChosen);
    if (!tags.isEmpty()) {
        for (qsizetype i = 0; i < tags.size(); ++i) {
            // Only the first tag is selected; the others are just marked. An empty tag returns -1
            // and is passed over.
            const int index = AddLanguageToCombo(combo, tags.at(i), i == 0);
            if (index >= 0)
                combo.SetItemImage(index, LanguageImageChosen);
        }
    } else if (markFirstWhenNone && combo.Count() > 0) {
        combo.SetItemImage(0, LanguageImageChosen);
        combo.Select(0);
    }
}

const QList<TIETFComboKind> &IETFLanguageCombos()
{
    // Values go by position: name, head texts, bare head, head image, favourite image, select
    // first.
    static const QList<TIETFComboKind> kinds = {
        {"CBE_ChapSet_Matroska_ChapterNamesLangIETF", {}, false, -1, LanguageImageNotChosen, true},
        {"CBE_Set_MVs_MatroskaAutoChapLngIETF", {}, false, -1, -1, true},
        {"CBE_ChapNaming_Matroska_LangIETFReplace", {140, 141}, false, -1, -1, false},
        {"CBE_ChapNaming_Matroska_Set_LangsIETF", {142}, false, LanguageImageNotChange, LanguageImageNotChosen, false},
        {"CBE_MT_Edit_TagSimpleTag_LngIETF", {}, false, -1, -1, true},
        {"CBE_Set_MkT_TagsAutoSimpleTagLngIETF", {}, false, -1, -1, true},
        {"CBE_Set_MkT_Menu_LngIETF", {}, false, -1, -1, false},
        {"CBE_Set_MkT_MultiMKV_LngIETF", {}, false, -1, -1, false},
        {"CBE_Set_Disc2mkv_LngIETF", {}, false, -1, -1, false},
        {"CBE_D2m_DVD_Track_LngIETF", {}, false, -1, -1, true},
        {"CBE_D2m_BD_Track_LngIETF", {}, false, -1, -1, true},
        {"CBE_DB_Main_TopSearch_LangIETF", {595}, true, -1, -1, false},
        {"CBE_DB_Main_TopInfo_LangIETF", {}, false, -1, -1, true},
    };
    return kinds;
}

const TIETFComboKind *IETFLanguageComboKind(const QString &name)
{
    for (const TIETFComboKind &kind : IETFLanguageCombos())
        if (name == QLatin1String(kind.Name))
            return &kind;
    return nullptr;
}

void FillIETFLanguageCombo(ILanguageCombo &combo, const TIETFComboKind &kind)
{
    combo.Clear();
    // Head items come before the favourites and carry an empty tag, which tells them apart. A kind
    // with two head texts and three favourites ends up with five rows.
    for (int id : kind.HeadTexts)
        combo.AddItem(headCaption(kind, id), kind.HeadImage, QString());
    if (!kind.HeadTexts.isEmpty())
        combo.Select(0);
    const QStringList &favs = state().LangIETFFavs;
    for (const QString &tag : favs)
        combo.AddItem(LanguageTagCaption(tag), kind.FavImage, tag);
    // SelectFirst matters only for boxes without head items, since those with them already have
    // row 0 selected. With neither heads nor favourites, nothing is selected here.
    if (!favs.isEmpty() && kind.SelectFirst)
        combo.Select(0);
}

// ---- The dialog ------------------------------------------------------------------------------

void EditLanguageTag(const QString &tag)
{
    if (owner)
        owner->EditLanguageTag(tag);
}

QString GetBCP47FormTag() { return openDialog() ? openDialog()->ConfirmedTag() : QString(); }

const TLanguage *AskLanguageRecord()
{
    EditLanguageTag(QString());
    // Read back through the dialog, so a missing owner or dialog gives an empty tag and ends in
    // nullptr below.
    const QString tag = GetBCP47FormTag();
    if (tag.isEmpty())
        return nullptr;
    const auto parsed = ParseLanguageTag(tag);
    // A valid tag can still lack a language record, so nullptr does not tell a caller that nothing
    // was confirmed.
    return parsed->Valid ? parsed->LanguageRecord : nullptr;
}

void RefillLanguageTagDialog(unsigned lists, unsigned removeRowsOf)
{
    if (ILanguageTagDialog *dialog = openDialog())
        dialog->RefillLists(lists, removeRowsOf);
}
