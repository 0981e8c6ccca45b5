/*
 * Carries out the chapter naming panel for the Matroska, OGG, AVCHD and converter editors.
 * ShowPanel ties the panel to one editor, the change handlers copy the controls into the shared
 * TChapNaming options, and the Apply methods go through run, which picks the target and lets the
 * options do the renaming, and then after, which saves, closes and refreshes as the click asked.
 * The view and the targets are reached through interfaces and callbacks, and absent callbacks are
 * skipped.
 */
#include "ChapNamingPanel.h"

#include "base/TextFiles.h"
#include "base/Texts.h"
#include "langtags/LanguageLists.h"
#include "model/MatroskaChaptersXml.h"
#include "settings/SettingsInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/KeyDispatch.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/TabManagement.h"
#include "sources/MplsChapterNames.h"

#include <QFileInfo>
#include <QObject>

// The order must match the arrays in NamingRangeAt, since only the chosen index comes back from
// the view.
QStringList NamingRangeItems(TMorvanes editor)
{
    const QList<int> ids = editor == mvMatroska ? QList<int>{147, 148, 150, 151} : QList<int>{147, 149, 151};
    QStringList items;
    for (int id : ids)
        items.append(LangComponentText(id));
    return items;
}

// The same index means different ranges: 2 is arEditionFromChapter for Matroska but arCounted for
// the other editors. An index outside the list, such as -1 for no selection, gives arAll.
TActionRange NamingRangeAt(TMorvanes editor, int index)
{
    static const TActionRange mk[] = {arAll, arEdition, arEditionFromChapter, arCounted};
    static const TActionRange flat[] = {arAll, arSelected, arCounted};
    if (editor == mvMatroska)
        return index >= 0 && index < 4 ? mk[index] : arAll;
    return index >= 0 && index < 3 ? flat[index] : arAll;
}

TChapNamingPanel::TChapNamingPanel(TChapNaming &options, IChapNamingView *view, TNamingTargets targets)
    : m_options(options), m_view(view), m_targets(std::move(targets))
{
}

TMorvanes TChapNamingPanel::editor() const
{
    // 0 means that no panel is open, and the active editor is used. While one is open its own
    // editor counts, even if another has become active since.
    return static_cast<TMorvanes>(m_options.PanelEditor ? m_options.PanelEditor : int(ActiveEditor));
}

// Opens the panel for the active editor, or does nothing for one without chapter naming. A name
// list from an earlier opening is dropped and the range goes back to arAll, because the range
// items are replaced to suit the editor.
void TChapNamingPanel::ShowPanel()
{
    const TMorvanes e = ActiveEditor;
    if (e != mvMatroska && e != mvOGG && e != mvAVCHD && e != mvConverter)
        return;
    ActiveFeatureTool = ftChapNaming;
    m_options.PanelEditor = e;
    m_options.NameList.clear();
    // The controls are filled once and keep their state over later openings; Filling marks the
    // time in which the code and not the user sets them.
    if (!m_filled) {
        m_options.Filling = true;
        view().FillControls(m_options);
        m_options.Filling = false;
        m_filled = true;
    }
    m_options.ActionRange = arAll;
    view().ShowPanel(e, NamingRangeItems(e));
    view().ShowRangeSpins(false, false);
}

void TChapNamingPanel::ClosePanel()
{
    // Read before PanelEditor is reset, because editor() would then answer with the active editor.
    const TMorvanes e = editor();
    ActiveFeatureTool = ftNone;
    m_options.PanelEditor = 0;
    view().HidePanel(e);
    if (m_targets.FocusTree)
        m_targets.FocusTree(e);
}

void TChapNamingPanel::ExitPanel()
{
    ClosePanel();
    SetStatusText(StatusColorIdle, QString());
}

// Renames, or sets display languages, in the panel's editor. False means that there was no target
// or that languages were asked of an editor other than Matroska, and nothing was changed. True
// means only that the run took place; result.Named tells whether it named something.
bool TChapNamingPanel::run(TNamingResult &result, bool languages)
{
    const TMorvanes e = editor();
    if (e == mvMatroska) {
        INamingMatroskaTabs *tabs = m_targets.Matroska ? m_targets.Matroska() : nullptr;
        if (!tabs)
            return false;
        result = languages ? m_options.SetDisplayLanguages(*tabs) : m_options.RenameMatroskaChapters(*tabs);
    } else if (e == mvOGG || e == mvAVCHD) {
        INamingFlatTabs *tabs = m_targets.Flat ? m_targets.Flat(e) : nullptr;
        if (!tabs || languages)
            return false;
        result = e == mvOGG ? m_options.RenameOGGChapters(*tabs) : m_options.RenameAVCHDChapters(*tabs);
    } else if (e == mvConverter) {
        INamingConverter *converter = m_targets.Converter ? m_targets.Converter() : nullptr;
        TSimpleChaps *list = converter ? converter->NamingList() : nullptr;
        if (!list || languages)
            return false;
        result = m_options.RenameConverterChapters(*list, converter->NamingRow());
        // The list was changed directly, so the converter has to be told.
        converter->NamesChanged();
    } else {
        return false;
    }
    // The message does not turn the run into a failure, so the caller still goes on to after.
    if (result.NoStartChapter)
        ShowNoStartChapterError();
    return true;
}

// Follow-up of a run: the right button also saves, exit closes the panel, and shiftOnly refreshes
// the tab management, which the converter does not take part in.
void TChapNamingPanel::after(bool rightButton, bool exit, bool shiftOnly)
{
    // Kept in a local because ClosePanel resets the panel's editor before the last check needs it.
    const TMorvanes e = editor();
    if (rightButton && e == mvConverter) {
        if (m_targets.SaveConverter)
            m_targets.SaveConverter();
    } else if (rightButton && m_targets.Save) {
        m_targets.Save(e, m_options.ApplyToAllTabs);
    }
    if (exit)
        ClosePanel();
    if (shiftOnly && e != mvConverter)
        UpdateTabManagement();
}

void TChapNamingPanel::Apply(bool rightButton, bool exit, bool shiftOnly)
{
    TNamingResult r;
    if (!run(r, false))
        return;
    after(rightButton, exit, shiftOnly);
    // Only a run that named something is a success ("No start chapter" names nothing).
    if (r.Named > 0)
        SetStatusText(StatusColorOK, LangDialogText(34), true);
}

void TChapNamingPanel::ApplyDisplayLanguages(bool rightButton, bool exit, bool shiftOnly)
{
    if (editor() != mvMatroska)
        return;
    // With no language chosen there is nothing to run, yet after is still called, so the button
    // can save or close all the same.
    TNamingResult r;
    const bool chosen = m_options.LanguagesChosen();
    if (chosen && !run(r, true))
        return;
    after(rightButton, exit, shiftOnly);
    if (chosen && r.Named > 0)
        SetStatusText(StatusColorOK, LangDialogText(35), true);
}

// Names and languages in one click. The exit argument is ignored, since this button always closes
// the panel.
void TChapNamingPanel::ApplyNamesAndLanguages(bool rightButton, bool, bool shiftOnly)
{
    if (editor() != mvMatroska)
        return;
    TNamingResult languages, names;
    // New displays receive the languages themselves.
    if (m_options.NewDisplay == 0 && m_options.LanguagesChosen())
        run(languages, true);
    if (!run(names, false))
        return;
    after(rightButton, true, shiftOnly);
    if (names.Named > 0 || languages.Named > 0)
        SetStatusText(StatusColorOK, LangDialogText(298), true);
}

// The right button empties the list, the left one loads a file; an empty path means that none was
// chosen.
void TChapNamingPanel::NameListButton(bool rightButton)
{
    if (rightButton) {
        m_options.NameList.clear();
        SetStatusText(StatusColorWarning, LangDialogText(54), true);
        return;
    }
    const QString file = view().ChooseNameListFile();
    if (!file.isEmpty())
        LoadNameList(file);
}

// Reads names from a text file, one per line, or from an XML file, which is tried as Matroska
// chapters first and then as Blu-ray chapter names. Other extensions are ignored without a message
// and leave the current list in place.
void TChapNamingPanel::LoadNameList(const QString &file)
{
    const QString ext = QFileInfo(file).suffix().toLower();
    if (ext != QLatin1String("xml") && ext != QLatin1String("txt"))
        return;
    QString error;
    QStringList names;
    if (ext != QLatin1String("xml")) {
        QString text;
        if (LoadTextFile(text, file, error)) {
            // Splitting at the line feed leaves the carriage return of Windows files on each name,
            // so it is cut off: "A\r\nB\r\n" ends as A and B. Empty lines in between stay as empty
            // names, which keeps the later names at their positions.
            names = text.split(QLatin1Char('\n'));
            for (QString &n : names)
                if (n.endsWith(QLatin1Char('\r')))
                    n.chop(1);
            // A last line ending leaves no name behind it.
            if (!names.isEmpty() && names.last().isEmpty())
                names.removeLast();
        } else if (error.isEmpty()) {
            error = LangDialogText(291);
        }
    } else {
        LoadChapterNamesXml(error, file, names);
        if (!error.isEmpty()) {
            // Not a chapters file: perhaps a Blu-ray chapter-name file.
            QStringList tnmt;
            if (Ttnmt_Parser::ReadNames(file, tnmt)) {
                // The first reader's error no longer counts once the second one has succeeded.
                error.clear();
                names = tnmt;
                if (editor() == mvMatroska) {
                    QString language;
                    Ttnmt_Parser::LanguageOfFile(language, file);
                    if (!language.isEmpty()) {
                        // The language found for the file replaces the chosen display languages,
                        // and the view's marks are set to match.
                        m_options.ChapLangsIETF = {language};
                        m_options.LanguagesSelected = true;
                        view().MarkLanguages(m_options.ChapLangsIETF);
                    }
                }
            } else {
                // After a failed read the first entry of tnmt, if there is one, serves as the
                // error text and not as a name.
                error = tnmt.isEmpty() ? QStringLiteral("invalid") : tnmt.first();
            }
        }
    }
    // The readers' bare word is turned into a message in the user's language before it is shown.
    if (error == QLatin1String("invalid"))
        error = LangDialogText(291);
    if (!error.isEmpty()) {
        // A failed load also drops the former list, so the next run cannot use names from an
        // earlier file.
        m_options.NameList.clear();
        ShowErrorMessage(error);
        return;
    }
    m_options.NameList = names;
    SetStatusText(StatusColorOK, LangDialogText(41), true);
}

// Answers true only for a key it has used, and calls MarkKeyHandled in just those cases. Only the
// language box and the name box are served.
bool TChapNamingPanel::HotkeyAction(QObject *sender, int key, int shift)
{
    if (!sender)
        return false;
    if (sender->objectName() == QLatin1String("CBE_ChapNaming_Matroska_Set_LangsIETF")) {
        // Enter or Space alone toggles the selected tag.
        if (shift != 0 || (key != 13 && key != 32))
            return false;
        ToggleSetLanguage();
        MarkKeyHandled();
        return true;
    }
    if (sender->objectName() != QLatin1String("CoB_ChapNaming_Name1"))
        return false;
    // Without a hotkey store the action stays empty, matches none of the names below and the key
    // is passed on.
    const QString action = HotKeysStore ? HotKeysStore->FindComponentAction(QStringLiteral("Chapter Naming"),
                                                                            QStringLiteral("ComboBox - Chapter Name"), key, shift)
                                        : QString();
    if (action == QLatin1String("Open Text Favorites")) {
        OpenTextFavorites();
    } else if (action == QLatin1String("Load Name List")) {
        NameListButton(false);
    } else if (action == QLatin1String("Clear Name List")) {
        NameListButton(true);
    } else if (action == QLatin1String("Change Action Range UP") || action == QLatin1String("Change Action Range DOWN")) {
        const int index = view().StepRange(action.endsWith(QLatin1String("DOWN")));
        // A negative index means that there is no new range to apply; the key still counts as
        // handled.
        if (index >= 0)
            ActionRangeChange(index);
    } else {
        return false;
    }
    MarkKeyHandled();
    return true;
}

void TChapNamingPanel::SetNameLine(int line, const QString &text)
{
    switch (line) {
    case 1:
        if (visible())
            m_options.ChapName = text;
        break;
    case 2: m_options.ChapName2 = text; break;
    case 3: m_options.ChapName3 = text; break;
    case 4: m_options.ChapName4 = text; break;
    default: break;
    }
}

void TChapNamingPanel::OpenTextFavoritesFor(int line)
{
    if (line < 1 || line > 4 || !m_targets.PickFavorite)
        return;
    QString text;
    bool append = false;
    QStringList tags;
    if (!m_targets.PickFavorite(text, append, tags) || text.isEmpty())
        return;
    const QString before = line == 1 ? m_options.ChapName : line == 2 ? m_options.ChapName2 : line == 3 ? m_options.ChapName3 : m_options.ChapName4;
    // Appending adds no separator: "Part " and "One" give "Part One" only because of the space
    // already there.
    const QString value = append ? before + text : text;
    view().ShowNameLine(line, value);
    // Stored here as well, so the option does not depend on the view reporting a change that the
    // code itself made.
    SetNameLine(line, value);
    // A name favourite may bring its display languages along.
    if (line == 1 && editor() == mvMatroska && !tags.isEmpty()) {
        m_options.ChapLangsIETF = tags;
        m_options.LanguagesSelected = true;
        view().MarkLanguages(tags);
    }
}

// An empty answer means that no tag was chosen, and the callers then leave their box alone.
QString TChapNamingPanel::askTag(const QString &tag)
{
    if (m_targets.AskLanguageTag)
        return m_targets.AskLanguageTag(tag);
    EditLanguageTag(tag);
    return GetBCP47FormTag();
}

// Rows before first are fixed entries and favourites are permanent, so both are refused with
// false.
bool TChapNamingPanel::removeSelectedTag(ILanguageCombo &box, int first)
{
    const int sel = box.Selected();
    if (sel < first || sel >= box.Count() || IsLanguageIETFFavorite(box.ItemTag(sel)))
        return false;
    box.RemoveItem(sel);
    // The row that moved up is selected or, after removing the last one, the new last: removing
    // row 4 of five selects row 3.
    box.Select(sel < box.Count() ? sel : box.Count() - 1);
    return true;
}

// Button 2 removes the selected tag, button 1 opens it for editing, and another button starts with
// an empty one. Rows 0 and 1 are fixed choices without a language, hence the limit of 2.
void TChapNamingPanel::SelectReplaceLanguage(int button)
{
    ILanguageCombo *box = view().ReplaceLanguageBox();
    if (!box)
        return;
    if (button == 2) {
        if (removeSelectedTag(*box, 2))
            ReplaceLanguageChange();
        return;
    }
    const int sel = box->Selected();
    const QString tag = askTag(button == 1 && sel >= 2 ? box->ItemTag(sel) : QString());
    if (tag.isEmpty())
        return;
    AddLanguageToCombo(*box, tag, true);
    // Called directly, so that the options follow a selection made by code.
    ReplaceLanguageChange();
}

void TChapNamingPanel::ReplaceLanguageChange()
{
    ILanguageCombo *box = view().ReplaceLanguageBox();
    if (!box || !visible())
        return;
    const int i = box->Selected();
    // Row 0, or no selection at all, replaces the first name, row 1 all names, and from row 2 on
    // the names of that row's language.
    m_options.ReplaceNameType = i <= 0 ? rnFirstName : i == 1 ? rnAllNames : rnByLanguage;
    // The item's hidden tag, not its caption.
    m_options.ReplaceLangIETF = i >= 2 ? box->ItemTag(i) : QString();
}

void TChapNamingPanel::SelectSetLanguage(int button)
{
    ILanguageCombo *box = view().SetLanguageBox();
    if (!box)
        return;
    const int sel = box->Selected();
    if (button == 2) {
        // The same test as in removeSelectedTag, made earlier so that a tag which has to stay is
        // not unmarked below.
        if (sel < 1 || sel >= box->Count() || IsLanguageIETFFavorite(box->ItemTag(sel)))
            return;
        // Unmarking comes before removal; otherwise the tag would stay among the chosen languages
        // with no row left to switch it off.
        if (box->ItemImage(sel) == LanguageImageChosen)
            ToggleSetLanguage();
        removeSelectedTag(*box, 1);
        return;
    }
    const QString tag = askTag(button == 1 && sel >= 1 ? box->ItemTag(sel) : QString());
    if (tag.isEmpty())
        return;
    const int i = AddLanguageToCombo(*box, tag, true);
    // ToggleSetLanguage works on the selected row, so this counts on the added tag being selected.
    // A tag already chosen is left alone, since toggling would switch it off.
    if (i >= 1 && box->ItemImage(i) != LanguageImageChosen)
        ToggleSetLanguage();
}

// The row's image is the check mark, and ChapLangsIETF is kept in step with it. Row 0 is not a
// language and cannot be toggled.
void TChapNamingPanel::ToggleSetLanguage()
{
    ILanguageCombo *box = view().SetLanguageBox();
    if (!box)
        return;
    const int sel = box->Selected();
    const QString tag = sel >= 1 && sel < box->Count() ? box->ItemTag(sel) : QString();
    if (tag.isEmpty())
        return;
    if (box->ItemImage(sel) == LanguageImageChosen) {
        box->SetItemImage(sel, LanguageImageNotChosen);
        m_options.ChapLangsIETF.removeAll(tag);
    } else {
        box->SetItemImage(sel, LanguageImageChosen);
        if (!m_options.ChapLangsIETF.contains(tag))
            m_options.ChapLangsIETF.append(tag);
    }
    // Derived anew after each toggle, so removing the last tag also switches the languages off.
    m_options.LanguagesSelected = !m_options.ChapLangsIETF.isEmpty();
}

void TChapNamingPanel::ActionRangeChange(int index)
{
    if (!visible())
        return;
    const TMorvanes e = editor();
    m_options.ActionRange = NamingRangeAt(e, index);
    // The first flag belongs to the counted range in each editor; the second is for Matroska
    // alone, where the range from a chapter needs it too.
    view().ShowRangeSpins(m_options.ActionRange == arCounted,
                          e == mvMatroska && (m_options.ActionRange == arEditionFromChapter || m_options.ActionRange == arCounted));
}

void TChapNamingPanel::NumberingChange(bool on, int typeIndex)
{
    if (!visible())
        return;
    static const TNumberingType types[] = {ntNumbered, ntNestedNum, ntIndexed};
    // Only Matroska offers the three types; the other editors, and an index outside the table, get
    // ntNumbered.
    if (!on)
        m_options.SetNumbering(ntNone);
    else if (editor() == mvMatroska && typeIndex >= 0 && typeIndex < 3)
        m_options.SetNumbering(types[typeIndex]);
    else
        m_options.SetNumbering(ntNumbered);
}

void TChapNamingPanel::NewDisplayChange(int state)
{
    // Limited to the three states 0 to 2; ApplyNamesAndLanguages sets the languages in a run of
    // their own only for 0.
    if (visible())
        m_options.NewDisplay = qBound(0, state, 2);
}

void TChapNamingPanel::ShowFieldHelp(QObject *control)
{
    if (!control)
        return;
    const QString name = control->objectName();
    const QString count = LangHelpText(225) + QStringLiteral(": ") + QString::number(m_options.NameList.size());
    const bool converter = editor() == mvConverter;
    // The converter gets no hint about the shift key, matching after, which skips the tab
    // management for it.
    const QString shift = converter ? QString() : QStringLiteral(" >> ") + LangHelpText(229);
    if (name == QLatin1String("BiB_ChapNaming_Namelist"))
        ShowHelpText(LangHelpText(67) + QStringLiteral(" >> ") + count, true);
    else if (name == QLatin1String("ChB_ChapNaming_KeepOrgName"))
        ShowHelpText(LangHelpText(263), true);
    else if (name.startsWith(QLatin1String("SpB_ChapNaming_Name")) && name.endsWith(QLatin1String("_Favs")))
        ShowHelpText(LangHelpText(110));
    else if (name == QLatin1String("ChB_ChapNaming_StopNameListEmpty"))
        ShowHelpText(LangHelpText(226) + QStringLiteral(" >> ") + count, true);
    else if (name == QLatin1String("ChB_ChapNaming_NewDisplay"))
        ShowHelpText(LangHelpText(264), true);
    else if (name == QLatin1String("ChB_ChapNaming_ApplyAllTab"))
        ShowHelpText(LangHelpText(223));
    else if (name == QLatin1String("ChB_ChapNaming_NameListGlobal"))
        ShowHelpText(LangHelpText(224) + QStringLiteral(" >> ") + count, true);
    else if (name == QLatin1String("BiB_ChapNaming_Matroska_Set_Lng_OK") || name == QLatin1String("BiB_ChapNaming_Matroska_Set_Lng_OKExit"))
        ShowHelpText(LangHelpText(228) + shift, true);
    else if (name == QLatin1String("BiB_ChapNaming_OK") || name == QLatin1String("BiB_ChapNaming_OKExit"))
        ShowHelpText(LangHelpText(227) + shift, true);
    else if (name == QLatin1String("BiB_ChapNaming_Matroska_Set_ALL"))
        ShowHelpText(LangHelpText(250) + QStringLiteral(" >> ") + LangHelpText(229), true);
    else if (name == QLatin1String("Lbl_ChapNaming_Matroska_LanguageReplace") || name == QLatin1String("Lbl_ChapNaming_Matroska_Set_Language"))
        ShowHelpText(LangHelpText(266), true);
}
