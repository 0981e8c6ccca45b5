// The Matroska editor's key routine, field help and video play.
#include "MatroskaEditor.h"
#include "MatroskaFieldsPanel.h"
#include "MatroskaListsPanel.h"
#include "MatroskaTreeView.h"

#include "base/Texts.h"
#include "editors/MatroskaEditorSettings.h"
#include "editors/MatroskaKeyActions.h"
#include "editors/MatroskaTreeModel.h"
#include "model/MatroskaChapters.h"
#include "model/TimesEx.h"
#include "shell/Bars.h"
#include "shell/ControlServices.h"
#include "shell/FeatureServices.h"
#include "shell/KeyDispatch.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/StatusBar.h"
#include "shell/ui/KeyDispatchUi.h"
#include "shell/ui/EventHooks.h"

#include <QEvent>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>

namespace {
// Adapter through which RunMatroskaKeyAction works on the editor. EditorHotkeyAction builds one on
// the stack for a single key press, so it owns nothing and must not outlive that call. Tree and
// tab actions go to the editor, field actions to the panel.
class TKeyTarget : public IMatroskaKeyTarget
{
public:
    TKeyTarget(TMatroska &editor) : m_e(editor), m_f(editor.Fields()) {}

    void AddElement(TInsertType p, TDataType kind, bool noFocus) override { m_e.AddElementEx(p, kind, noFocus); }
    void MoveElement(bool up) override { m_e.MoveElement(up); }
    void DuplicateElement() override { m_e.DuplicateElement(); }
    void DeleteElement() override { m_e.DeleteElement(); }
    void CopyElement(bool cut) override { m_e.CopyElement(cut); }
    void PasteElement(bool nested) override { m_e.PasteElement(nested); }
    void ExpandAllNodes(bool expand) override { m_e.ExpandAllNodes(expand); }
    void DuplicateTab() override { m_e.DuplicateMatroskaTab(); }
    void Save(bool as) override { as ? m_e.SaveChaptersAs(false) : m_e.SaveChapters(false); }
    void Append(bool disc) override
    {
        // Without a load system the action does nothing; both calls pass true, as this action is
        // the appending one.
        if (ILoadSystem *l = Features().LoadSystem)
            disc ? l->OpenDiscFolder(true) : l->OpenFiles(true);
    }
    void CreateTags() override { m_e.CreateTagsFromChapters(); }
    void PlayVideo() override { m_e.PlayVideo(); }
    void OpenTool(TMatroskaTool tool, bool append) override
    {
        if (!FeatureBar)
            return;
        switch (tool) {
        case mtoMultiChaps: FeatureBar->OpenMultiChaps(); break;
        case mtoChapNaming: FeatureBar->OpenChapNaming(); break;
        case mtoTimeEdit: FeatureBar->OpenTimeEdit(); break;
        // This call and the disc files one take the flag inverted: append true arrives as false.
        // The three tools above have no such choice and ignore it.
        case mtoSourceFPS: FeatureBar->OpenSourceFPS(!append); break;
        case mtoDiscFiles: FeatureBar->OpenDiscFiles(!append); break;
        }
    }
    // Answered from the tab's focused node, not from widget visibility. This and
    // EditionPanelVisible are both false when there is no tab or nothing is focused.
    bool ChapterPagesVisible() const override { return m_e.CurrentTab() && m_e.CurrentTab()->FocusedAtom; }
    bool EditionPanelVisible() const override { return m_e.CurrentTab() && m_e.CurrentTab()->FocusedEdition; }
    void InvertBox(TMatroskaBox box) override
    {
        if (!m_f)
            return;
        QCheckBox *b = nullptr;
        switch (box) {
        case mbxChapterEnabled: b = m_f->Enabled; break;
        case mbxChapterHidden: b = m_f->Hidden; break;
        case mbxEditionDefault: b = m_f->EditionDefault; break;
        case mbxEditionHidden: b = m_f->EditionHidden; break;
        case mbxEditionOrdered: b = m_f->EditionOrdered; break;
        }
        b->toggle(); // runs the box's change handling
    }
    // Returns whether the focus really moved, so the caller can tell a refused control from a
    // reached one.
    bool Focus(TMatroskaControl c) override
    {
        QWidget *w = nullptr;
        // The tree belongs to the tab and not to the panel, so it can be focused even when there
        // is no fields panel.
        if (c == mcoChapterTree)
            w = m_e.CurrentTab() ? m_e.CurrentTab()->Tree : nullptr;
        else if (m_f)
            switch (c) {
            case mcoStart: w = m_f->Start; break;
            case mcoEnd: w = m_f->End; break;
            case mcoEditionDuration: w = m_f->EditionDuration; break;
            case mcoSegmentUID: w = m_f->SegmentUID; break;
            case mcoName: w = m_f->Name; break;
            case mcoEditionUID: w = m_f->EditionUID; break;
            case mcoComment: w = m_f->Comment; break;
            default: break;
            }
        // In Qt a widget on a page that is not showing counts as not visible, so a field on a
        // hidden page is refused here instead of taking the focus unseen.
        if (!w || !w->isVisible() || !w->isEnabled())
            return false;
        w->setFocus();
        return true;
    }
    // Moves the current row by one among the rows on show: indexBelow and indexAbove enter
    // expanded nodes and skip the children of collapsed ones.
    void StepTree(bool forward) override
    {
        TMatroskaTab *t = m_e.CurrentTab();
        if (!t)
            return;
        QTreeView *tree = t->Tree;
        QModelIndex i = tree->currentIndex();
        QModelIndex next = i.isValid() ? (forward ? tree->indexBelow(i) : tree->indexAbove(i)) : QModelIndex();
        // Reached past either end and also when no row is current. With rows 0 to 4 all showing,
        // forward from 4 gives 0 and backward from 0 gives 4. With Looping off the selection stays
        // where it is.
        if (!next.isValid() && Looping) {
            // Wrap: the first row, or the last visible one.
            next = tree->model()->index(0, 0);
            if (!forward) {
                QModelIndex last = next;
                // Walks down from the first row until indexBelow runs out; the last valid index is
                // the bottom visible row, which may be a deeply nested child.
                for (QModelIndex n = next; n.isValid(); n = tree->indexBelow(n))
                    last = n;
                next = last;
            }
        }
        // Still invalid when the tree has no rows, or at an end without Looping; setting an
        // invalid index would clear the current row.
        if (next.isValid())
            tree->setCurrentIndex(next);
    }
    void AddChapterDisplay() override
    {
        if (m_f)
            m_f->AddChapterDisplay();
    }
    void OpenNameFavorites() override { m_e.OpenNameFavorites(); }
    void OpenSegmentLinking(int button) override
    {
        if (m_f)
            m_f->OpenSegmentLinking(button);
    }
    void SelectSegmentUIDFile() override
    {
        if (m_f)
            m_f->SelectSegmentUIDFile();
    }
    void ExtractFileDuration() override
    {
        if (m_f)
            m_f->ExtractFileDuration();
    }

private:
    TMatroska &m_e;
    // Null when the editor has no fields panel, so the methods that use it test it first.
    TMatroskaFieldsPanel *m_f;
};

// Turns the key sub-component name that bindPanelKeys attached to a control back into its enum
// value. A control with another name, or none, gives mksNone, and EditorHotkeyAction then ignores
// the key.
TMatroskaKeySub subOf(const QObject *control)
{
    const QString sub = KeySubComponentOf(control);
    for (TMatroskaKeySub s : {mksTree, mksName, mksTime, mksSegmentUID, mksEditionUID, mksEditionDuration})
        if (sub == MatroskaKeySubComponent(s))
            return s;
    return mksNone;
}
} // namespace

// Tries the key in a fixed order: the language box, the fixed paste keys on the tree, then the
// action assigned to the key. MarkKeyHandled is called just where something took the key;
// otherwise it stays unmarked.
void TMatroska::EditorHotkeyAction(QObject *sender, int key, int shift)
{
    TMatroskaFieldsPanel *f = m_fields;
    if (f && sender == f->Language) {
        // The language box ticks its selected language with Enter or Space, nothing else.
        if ((key == 13 || key == 32) && (shift & 7) == 0) {
            f->DisplayLanguageChange();
            MarkKeyHandled();
        }
        // Leaves for other keys too, so a key pressed in the language box never gets to the action
        // lookup below.
        return;
    }
    const TMatroskaKeySub sub = subOf(sender);
    if (sub == mksNone)
        return;
    bool append = true;
    // Limited to the tree: in an edit field the same keys skip this branch and go to the action
    // lookup. IsFixedPasteKey receives append by pointer so that it can choose between appending
    // and not.
    if (sub == mksTree && IsFixedPasteKey(key, shift, &append)) {
        if (ILoadSystem *l = Features().LoadSystem)
            l->LoadFromClipboard(append);
        // The key counts as handled even when there is no load system to paste with.
        MarkKeyHandled();
        return;
    }
    const QString action = FindKeyAction(MatroskaKeyComponent, sender, key, shift);
    // Start and End share the sub-component mksTime, so the sender has to tell them apart. Other
    // senders keep the tree as their value.
    TMatroskaControl self = mcoChapterTree;
    if (f && sender == f->End)
        self = mcoEnd;
    else if (f && sender == f->Start)
        self = mcoStart;
    TKeyTarget target(*this);
    if (RunMatroskaKeyAction(target, sub, self, action, AutoFocusValues, MatroskaSettings.autoFirstChap))
        MarkKeyHandled();
}

// Finds the help text in two steps: an edit is first replaced by its label, then the label or
// control is looked up in the table. Focusing the Start edit thus becomes its label and shows text
// 70.
void TMatroska::ShowFieldHelp(QObject *control)
{
    TMatroskaFieldsPanel *f = m_fields;
    if (!f || !control)
        return;
    // Gives null for a missing edit or one without a label; such table entries are skipped in the
    // search.
    auto labelOf = [](QWidget *edit) { return edit ? edit->property("mvLabel").value<QObject *>() : nullptr; };
    // An edit that takes the focus shows its label's help.
    if (QObject *label = control->property("mvLabel").value<QObject *>())
        control = label;
    // These two edits are mapped to their labels by hand, so that the mode check at the end needs
    // to compare labels alone.
    if (TMatroskaListsPanel *l = f->Lists) {
        if (control == l->CodecTime)
            control = l->CodecTimeLabel;
        else if (control == l->Data)
            control = l->DataLabel;
    }
    struct Entry { QObject *control; int text; bool forced; };
    // Built anew on each call because the pointers come from the present panel. The number is the
    // help text's index, and the last field is handed on to ShowHelpText.
    const Entry table[] = {
        {labelOf(f->Start), 70, false}, {labelOf(f->End), 71, false}, {f->Hidden, 72, false},
        {f->Enabled, 73, false}, {labelOf(f->ChapterUID), 74, false}, {labelOf(f->StringUID), 75, false},
        {labelOf(f->SegmentUID), 76, false}, {labelOf(f->SegmentEditionUID), 77, false},
        {f->SegmentUIDLoad, 68, false}, {f->SegmentLinkingOpen, 69, false},
        {f->PhysicalEquivLabel, 78, false}, {f->NamesDivider, 79, false}, {f->NameFavs, 110, false},
        {f->EditionDefault, 92, false}, {f->EditionHidden, 93, false}, {f->EditionOrdered, 94, false},
        {labelOf(f->EditionUID), 95, false}, {labelOf(f->EditionDuration), 96, false},
        {f->EditionDurationButton, 97, false}, {f->DelChapEndTimes, 177, true},
        {f->DelChapsByDupTimes, 261, true}, {f->LanguageLabel, 266, true},
    };
    for (const Entry &e : table)
        if (e.control && e.control == control) {
            ShowHelpText(LangHelpText(e.text), e.forced);
            return;
        }
    // The process page: the codec/time and data labels by the box's mode, nothing while empty.
    if (TMatroskaListsPanel *l = f->Lists) {
        // A negative mode shows nothing for the two labels. Mode 0 picks texts 88 and 90, a higher
        // one 89 and 91. The Commands help does not depend on the mode.
        const int mode = l->BoxMode();
        if (control == l->CodecTimeLabel && mode >= 0)
            ShowHelpText(LangHelpText(mode == 0 ? 88 : 89));
        else if (control == l->DataLabel && mode >= 0)
            ShowHelpText(LangHelpText(mode == 0 ? 90 : 91));
        else if (control == l->Commands)
            ShowHelpText(LangHelpText(182), true);
    }
}

// Counterpart of ShowFieldHelp for the add, load and delete buttons. It compares the button
// itself, without going through a label.
void TMatroska::ShowBarButtonHelp(QObject *button)
{
    TMatroskaFieldsPanel *f = m_fields;
    if (!f || !button)
        return;
    // The lists panel may be missing; its buttons then become null entries, which the loop passes
    // over.
    TMatroskaListsPanel *l = f->Lists;
    const std::pair<QObject *, int> table[] = {
        {f->NameDelete, 80}, {f->NameAdd, 81},
        {l ? l->TrackAdd : nullptr, 82}, {l ? l->TrackLoad : nullptr, 83}, {l ? l->TrackDelete : nullptr, 84},
        {l ? l->ProcessAdd : nullptr, 85}, {l ? l->CommandAdd : nullptr, 86}, {l ? l->ProcessDelete : nullptr, 28}};
    for (const auto &[b, text] : table)
        if (b && b == button) {
            ShowHelpText(LangHelpText(text));
            return;
        }
}

void TMatroska::PlayVideo()
{
    TMatroskaTab *tab = CurrentTab();
    if (!tab || !tab->PathLabel)
        return;
    // The path is read from the label's text, so what the tab displays is what gets played.
    const QString path = tab->PathLabel->text();
    // An empty path, a folder or a missing file ends quietly here; the error message is kept for
    // an existing file that could not be opened.
    if (!QFileInfo(path).isFile())
        return;
    if (!TryOpenDocument(path))
        ShowErrorMessage(path);
}

void TMatroska::OpenNameFavorites()
{
    if (m_fields)
        m_fields->OpenNameFavorites();
}

// Needs the fields panel to exist already, since it is used here without a test. The names given
// to BindEditorKeys are the ones subOf compares with later.
void TMatroska::bindPanelKeys()
{
    TMatroskaFieldsPanel *f = m_fields;
    BindEditorKeys(f->Name, MatroskaKeySubComponent(mksName));
    BindEditorKeys(f->Start, MatroskaKeySubComponent(mksTime));
    BindEditorKeys(f->End, MatroskaKeySubComponent(mksTime));
    BindEditorKeys(f->SegmentUID, MatroskaKeySubComponent(mksSegmentUID));
    BindEditorKeys(f->EditionUID, MatroskaKeySubComponent(mksEditionUID));
    BindEditorKeys(f->EditionDuration, MatroskaKeySubComponent(mksEditionDuration));
    // Help on entering the fields and their labels.
    auto help = [this](QObject *o) {
        // An edit may have no label, in which case the second call for it below passes null.
        if (!o)
            return;
        // The pointer entering asks both help routines. Their tables share no control, so at most
        // one answers: a button is found by the first, a field or label by the second.
        OnEvent(o, QEvent::Enter, this, [this, o](QEvent *) {
            // Tested when the event arrives, not when it is bound, as the panel may be gone by
            // then.
            if (m_fields) {
                ShowBarButtonHelp(o);
                ShowFieldHelp(o);
            }
        });
        // Focus asks for field help alone, so the add, load and delete buttons show their help on
        // pointer entry but not when tabbed to.
        OnEvent(o, QEvent::FocusIn, this, [this, o](QEvent *) {
            if (m_fields)
                ShowFieldHelp(o);
        });
    };
    for (QLineEdit *e : {f->Start, f->End, f->ChapterUID, f->StringUID, f->SegmentUID, f->SegmentEditionUID,
                         f->EditionUID, f->EditionDuration}) {
        help(e);
        // The label gets its own hook, so pointing at it gives the same help as pointing at its
        // edit.
        help(e->property("mvLabel").value<QObject *>());
    }
    for (QObject *o : std::initializer_list<QObject *>{f->Hidden, f->Enabled, f->SegmentUIDLoad, f->SegmentLinkingOpen,
                                                       f->PhysicalEquivLabel, f->NamesDivider, f->NameFavs,
                                                       f->EditionDefault, f->EditionHidden, f->EditionOrdered,
                                                       f->EditionDurationButton, f->DelChapEndTimes, f->DelChapsByDupTimes,
                                                       f->LanguageLabel,
                                                       f->NameAdd, f->NameDelete})
        help(o);
    if (TMatroskaListsPanel *l = f->Lists)
        for (QObject *o : std::initializer_list<QObject *>{l->CodecTimeLabel, l->DataLabel, l->CodecTime, l->Data,
                                                           l->Commands, l->TrackAdd,
                                                           l->TrackLoad, l->TrackDelete, l->ProcessAdd, l->CommandAdd,
                                                           l->ProcessDelete})
            help(o);
}

