/*
 * Keeps the tags editor's settings in one global object, binds them to the settings file and
 * derives tab and column layout from them. RegisterTagsEditorSettings binds the fields and
 * corrects them after the section is read. The column functions work on a TTagsColumnState taken
 * from the settings, and both the element name and the icon follow the main column that
 * EffectiveMainColumn picks.
 */
#include "TagsEditorSettings.h"

#include "settings/SettingsKeysInterface.h"

#include <algorithm>

TTagsEditorSettings TagsSettings;

std::function<TTabNaming()> &TabNamingSource()
{
    // One shared slot, returned by reference so that its owner can assign to it; until then it is
    // empty and TabNaming gives a default TTabNaming.
    static std::function<TTabNaming()> source;
    return source;
}

TTabNaming TabNaming()
{
    const std::function<TTabNaming()> &source = TabNamingSource();
    return source ? source() : TTabNaming();
}

QString TagsUserTabCaption(int counter)
{
    const TTabNaming t = TabNaming();
    const QString number = QString::number(counter + 1);
    // Counter 0 with the name "Tab" gives "Tab 1" when the name comes first, otherwise "1. Tab".
    return t.UserTabNameFirst ? t.UserTabName + QLatin1Char(' ') + number : number + QStringLiteral(". ") + t.UserTabName;
}

int TagsNewTabPosition(TInsertType type, int current, int count)
{
    // Without a valid current page, before and after have no meaning, so the new page goes to the
    // end whatever the type.
    if (current < 0 || current >= count)
        return count;
    switch (type) {
    case itFirst: return 0;
    case itBefore: return current;
    case itAfter: return current + 1;
    default: return count;
    }
}

void RegisterTagsEditorSettings(TSettingsRegistry &registry)
{
    // The bindings refer to the fields of the global object, which outlives the registry's use of
    // them; a local copy would leave them dangling.
    TTagsEditorSettings &s = TagsSettings;
    registry.BindTable(
        QStringLiteral("Matroska_Tags"),
        {
            {"autoStartProfiles", BindVar(s.autoStartProfiles)},
            {"autoTargetsValues", BindVar(s.autoTargetsValues)},
            {"autoTarTargetTypeValue", BindVar(s.autoTarTargetTypeValue)},
            {"autoTarTargetType", BindVar(s.autoTarTargetType)},
            {"autoSimpleTagValues", BindVar(s.autoSimpleTagValues)},
            {"autoSimTagStrOrBin", BindVar(s.autoSimTagStrOrBin)},
            {"autoSimTagName", BindVar(s.autoSimTagName)},
            {"autoSimTagDefLanguage", BindVar(s.autoSimTagDefLanguage)},
            {"autoSimTagLangIETF", BindVar(s.autoSimTagLangIETF)},
            {"DuplicateInsertType", BindEnum(s.DuplicateInsertType, {"ditFirst", "ditLast", "ditBefore", "ditAfter"})},
            {"useNodeIcons", BindVar(s.useNodeIcons)},
            {"ColResizeAll", BindVar(s.ColResizeAll)},
            {"ColFixMainType", BindVar(s.ColFixMainType)},
            {"ColWidthXMLIndex", BindVar(s.ColWidth[0])},
            {"ColWidthElements", BindVar(s.ColWidth[1])},
            {"ColWidthName_Target", BindVar(s.ColWidth[2])},
            {"ColWidthStringBinary", BindVar(s.ColWidth[3])},
            {"ColWidthStringBinaryUserSet", BindVar(s.ColWidthStringBinaryUserSet)},
            {"ColPosXMLIndex", BindVar(s.ColPos[0])},
            {"ColPosElements", BindVar(s.ColPos[1])},
            {"ColPosName_Target", BindVar(s.ColPos[2])},
            {"ColPosStringBinary", BindVar(s.ColPos[3])},
            {"ColPosLanguage", BindVar(s.ColPos[4])},
            {"ColShowXMLIndex", BindVar(s.ColShowXMLIndex)},
            {"ColShowElements", BindVar(s.ColShowElements)},
            {"ColShowLanguage", BindVar(s.ColShowLanguage)},
            {"StatsTagsKeep", BindVar(s.StatsTagsKeep)},
            {"SaveToMKV_KeepXML", BindVar(s.SaveToMKV_KeepXML)},
            {"SaveToMKV_XMLName", BindVar(s.SaveToMKV_XMLName)},
            {"LastDir", BindVar(s.LastDir)},
        });
    registry.OnSectionRead(QStringLiteral("Matroska_Tags"), QStringLiteral("tags editor"), [] {
        TTagsEditorSettings &t = TagsSettings;
        // A hand-edited or damaged file may hold any number, so a value outside 0 to 3 falls back
        // to the default choice, 0.
        if (t.ColFixMainType < 0 || t.ColFixMainType > 3)
            t.ColFixMainType = 0;
        // A main column on the XML Element column needs that column.
        if (t.ColFixMainType == 1)
            t.ColShowElements = true;
        t.ColWidthStringBinaryUserSet = t.ColWidth[3];
    });
}

TTagsColumnState TagsColumnState(const TTagsEditorSettings &s)
{
    return {s.ColFixMainType, s.ColShowXMLIndex, s.ColShowElements, s.ColShowLanguage};
}

// A fixed choice of 1 to 3 wins without a look at whether that column is shown. Otherwise the main
// column is the first shown of 0 and 1, or else column 2, which has no show switch.
int EffectiveMainColumn(const TTagsColumnState &c)
{
    if (c.FixMainType >= 1 && c.FixMainType <= 3)
        return c.FixMainType;
    if (c.Show0)
        return 0;
    return c.Show1 ? 1 : 2;
}

// Gives the column what the other shown columns leave, but not less than userSet. With widths 116,
// 110 and 150 and all columns shown, the sum is 412 with the language column's 36: a page of 800
// leaves 356, while a page of 500 leaves 56, so a userSet of 150 is used.
int StringColumnWidth(int pageWidth, const TTagsColumnState &c, int width0, int width1, int width2, int userSet)
{
    int sum = width2;
    if (c.Show0)
        sum += width0;
    if (c.Show1)
        sum += width1;
    if (c.Show4)
        sum += TagsLanguageColumnWidth;
    const int candidate = pageWidth - 8 - sum - 24;
    return std::max(candidate, userSet);
}

bool ElementNameInColumn(int column, const TTagsColumnState &c)
{
    const int main = EffectiveMainColumn(c);
    // The name moves to column 2 only when the XML Element column is hidden, and not when column 3
    // is the main one, as it is then shown there.
    if (column == 2)
        return !c.Show1 && main != 3;
    if (column == 3)
        return main == 3;
    return column == 0 || column == 1;
}

bool IconInColumn(int column, const TTagsColumnState &c)
{
    const int main = EffectiveMainColumn(c);
    switch (column) {
    case 0:
    case 1: return true;
    // Column 2 takes the icon as the main column, or in place of a hidden XML Element column.
    // Unlike the element name, the icon may then appear in column 2 and in column 3 at once.
    case 2: return main == 2 || !c.Show1;
    case 3: return main == 3;
    default: return false;
    }
}
