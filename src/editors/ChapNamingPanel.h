#pragma once
// The chapter naming panel without its widgets: opening and closing over an editor, the name
// list files, the OK buttons with their mouse-button and Shift meanings and the keys of the
// name box. The options live in TChapNaming; the editors are reached through the naming
// interfaces, the widgets through IChapNamingView.
#include "ChapterNaming.h"
#include "EditorsInterface.h"
#include "langtags/LanguageListsInterface.h"

#include <QString>
#include <QStringList>

#include <functional>

class IChapNamingView
{
public:
    virtual ~IChapNamingView() = default;
    // The controls show the options (first opening only).
    virtual void FillControls(const TChapNaming &options) {}
    // Opening: the editor's own controls shown or hidden, the range box refilled with item 0
    // selected, count and start spins hidden, the name box focused.
    virtual void ShowPanel(TMorvanes editor, const QStringList &ranges) {}
    virtual void HidePanel(TMorvanes editor) {}
    // Range: the count spin (with the range box narrower) and the start-number spin.
    virtual void ShowRangeSpins(bool count, bool startNumber) {}
    // A file name chosen in the open dialog for name lists; empty for none.
    virtual QString ChooseNameListFile() { return {}; }
    // The name box stepped to the previous or next range item.
    virtual int StepRange(bool down) { return -1; }
    // Chosen languages are marked in the set-languages box.
    virtual void MarkLanguages(const QStringList &tags) {}
    // The two language boxes; none where the panel has no widgets.
    virtual ILanguageCombo *ReplaceLanguageBox() { return nullptr; }
    virtual ILanguageCombo *SetLanguageBox() { return nullptr; }
    // Name line 1 (the combo) to 4: its text, and a new text shown (no change event) and focused.
    virtual QString NameLine(int line) const { return {}; }
    virtual void ShowNameLine(int line, const QString &text) {}
};

// The editors as the panel sees them; none where the editor is not built.
struct TNamingTargets
{
    std::function<INamingMatroskaTabs *()> Matroska;
    std::function<INamingFlatTabs *(TMorvanes editor)> Flat;
    // After a run with the right button: save all (quiet) or the current tab.
    std::function<void(TMorvanes editor, bool all)> Save;
    std::function<void(TMorvanes editor)> FocusTree;
    // The converter's list and its save.
    std::function<INamingConverter *()> Converter;
    std::function<void()> SaveConverter;
    // The chapter-name favourites: false when nothing was chosen; tags are the languages that
    // came with the favourite, append asks for the text after the present one.
    std::function<bool(QString &text, bool &append, QStringList &tags)> PickFavorite;
    // The language-tag dialog with a template; the confirmed tag or empty.
    std::function<QString(const QString &tag)> AskLanguageTag;
};

// Range items of the panel per editor and the range each index stands for.
QStringList NamingRangeItems(TMorvanes editor);
TActionRange NamingRangeAt(TMorvanes editor, int index);

class TChapNamingPanel : public IChapNaming
{
public:
    TChapNamingPanel(TChapNaming &options, IChapNamingView *view, TNamingTargets targets);

    TChapNaming &Options() { return m_options; }

    void ShowPanel() override;
    void ClosePanel() override;
    // The exit button: closes and clears the status bar.
    void ExitPanel();
    void Apply(bool rightButton, bool exit, bool shiftOnly) override;
    void ApplyDisplayLanguages(bool rightButton, bool exit, bool shiftOnly) override;
    void ApplyNamesAndLanguages(bool rightButton, bool exit, bool shiftOnly) override;
    // The name-list button: right clears, any other button loads a chosen file.
    void NameListButton(bool rightButton);
    void LoadNameList(const QString &file) override;
    bool HotkeyAction(QObject *sender, int key, int shift) override;
    void ShowFieldHelp(QObject *control) override;
    void SetSkipHidden(bool on) override { m_options.SkipChapsHidden = on; }
    void SetSkipDisabled(bool on) override { m_options.SkipChapsDisabled = on; }
    // Favourites for line 1 (the hotkey) or the line of a favourites button.
    void OpenTextFavorites() override { OpenTextFavoritesFor(1); }
    void OpenTextFavoritesFor(int line);
    // Stores a name line's text: line 1 through the name change, 2 to 4 directly.
    void SetNameLine(int line, const QString &text) override;

    // The language labels, button 0 left, 1 right, 2 middle: the tag dialog (empty, or with the
    // selected tag as a template) or removing the selected tag unless it is a favourite.
    void SelectReplaceLanguage(int button);
    void SelectSetLanguage(int button);
    // The replace box's selection stored.
    void ReplaceLanguageChange();
    // The set box's selected tag (index 1 on) switches between chosen and not chosen.
    void ToggleSetLanguage();

    // Change procedures; each acts only while the tools page is shown.
    std::function<bool()> PanelVisible;
    void ActionRangeChange(int index);
    void NumberingChange(bool on, int typeIndex);
    void NewDisplayChange(int state);

private:
    bool visible() const { return !PanelVisible || PanelVisible(); }
    TMorvanes editor() const;
    bool run(TNamingResult &result, bool languages);
    QString askTag(const QString &tag);
    // Middle button: the selected item from `first` on goes unless it is a favourite.
    bool removeSelectedTag(ILanguageCombo &box, int first);
    void after(bool rightButton, bool exit, bool shiftOnly);
    TChapNaming &m_options;
    IChapNamingView *m_view;
    IChapNamingView m_none;
    TNamingTargets m_targets;
    bool m_filled = false;
    IChapNamingView &view() { return m_view ? *m_view : m_none; }
};
