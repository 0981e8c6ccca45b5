#pragma once
// The part the OGG/OGM and multiAVCHD editors share: tabs in numbered open (a closed slot stays
// empty until every tab is closed), the current tab, the chapter copy buffer and every chapter
// command on a tab's list. The list is the data; its table model tells the views. Widgets are
// reached through IFlatEditorView only, so all of this runs headless.
#include "FlatChapterModels.h"
#include "TimeEdit.h"
#include "MatroskaEditorSettings.h"
#include "SaveNames.h"

#include "base/SharedEnums.h"
#include "base/Texts.h"
#include "model/SimpleChapters.h"
#include "model/TimesEx.h"
#include "settings/SettingsInterface.h"
#include "shell/Bars.h"
#include "shell/ControlServices.h"
#include "shell/FeatureServices.h"
#include "shell/LoadSystemInterface.h"
#include "shell/FileDialogs.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/OpenFiles.h"

#include <QFileInfo>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QObject;

// What a tab shows around its tree.
struct TFlatTabLabels
{
    QString Caption;
    int Image = 12; // 12 no file, 1 OGG file, 2 multiAVCHD file
    QString PathText;
};

// Which control a key came from.
enum TFlatKeySender { fksOther, fksTree, fksName, fksTime, fksThumbnail };

// Values of the editor's settings section that the shared commands read.
struct TFlatEditorSettings
{
    bool autoFirstChap = true;
    bool autoChapTime_itLast = true;
    qint64 autoChapTimeDuration = 300000000000LL; // five minutes
    QString LastDir;
};

// The window side of a flat editor.
class IFlatEditorView
{
public:
    virtual ~IFlatEditorView() = default;
    // The editor goes before its view (at exit the feature objects are freed before the
    // window): from now on the view must not call it.
    virtual void EditorGone() {}
    // A new page for `slot` with a tree over `model`, placed by `placement` against the current
    // page (itLast when it is the first page); it becomes the current page.
    virtual void AddPage(int slot, QAbstractItemModel *model, const TFlatTabLabels &labels, TInsertType placement) {}
    virtual void RemovePage(int slot) {}
    // Makes the slot's page the current one (the page control then tells the editor).
    virtual void ShowPage(int slot) {}
    virtual void SetLabels(int slot, const TFlatTabLabels &labels) {}
    // Slots of the pages in page order, and the position of the current page (-1 none).
    virtual QList<int> PageSlots() const { return {}; }
    virtual int CurrentPagePosition() const { return -1; }
    // Focuses and selects a row of the slot's tree and scrolls it to the centre (-1: none).
    virtual void FocusRow(int slot, int row) {}
    // Gives the slot's tree the keyboard focus.
    virtual void FocusTree(int slot) {}
    // The chapter edits show the row of the slot (row -1 or slot -1: hidden, caption empty).
    virtual void ShowChapterFields(int slot, int row) {}
    // Which control sent a key; `line` is the name line (1..4) for name edits.
    virtual TFlatKeySender SenderKind(QObject *sender, int &line) const { return fksOther; }
    // Gives the time (or thumbnail) edit or name edit `line` the focus when it can take it.
    virtual void FocusTimeEdit(bool thumbnail = false) {}
    virtual void FocusNameEdit(int line) {}
    // A favourite for a name edit: false when none was chosen; `append` when it goes after
    // the edit's text.
    virtual bool ChooseFavorite(int line, QString &text, bool &append) { return false; }
    // The name edit `line` text (favourites append to it).
    virtual QString NameEditText(int line) const { return {}; }
    virtual void SetNameEditText(int line, const QString &text) {}
    // The multiAVCHD thumbnail-time generator's panel in place of the chapter edits, or back.
    virtual void OpenThumbnailGenerator() {}
    virtual void CloseThumbnailGenerator() {}
    // The naming, time-edit or split tool is open beside the editor while its last tab closes.
    virtual void CloseToolPanel() {}
    // The first tab since the start or since the last tab closed: an open multiple chapters
    // tool may now append.
    virtual void EnableMultiChapsAppend() {}
    // Width of the current page (for the name column).
    virtual int SheetWidth() const { return 0; }
    // The name column of every tab follows the page width.
    virtual void ResizeColumns() {}
};

// The width of the growing name column: the sheet width minus the other shown columns and 24,
// but at least `minimum`.
inline int FlatNameColumnWidth(int sheetWidth, int otherShownWidths, int minimum)
{
    return qMax(minimum, sheetWidth - otherShownWidths - 24);
}

// Name suggested by save-as from a tab caption: empty stays empty; ".txt" stays; another
// extension becomes ".txt"; none gets ".txt"; then characters a file name cannot hold go.
inline QString SuggestSaveName(const QString &caption)
{
    if (caption.isEmpty())
        return QString();
    QString name;
    const QFileInfo info(caption);
    const QString suffix = info.suffix();
    if (caption.endsWith(QLatin1String(".txt")))
        name = caption;
    else if (!suffix.isEmpty() && !caption.endsWith(QLatin1Char('.')))
        name = caption.left(caption.size() - suffix.size() - 1) + QLatin1String(".txt");
    else
        name = caption + QLatin1String(".txt");
    ReplaceInvalidFileNameChars(name, QString());
    return name;
}

// Caption of the tab numbered n (slot + 1) with user tab names: "Tab 3" or "3. Tab". The shell's
// tab settings (section "Morvane") are held with the Matroska editor's settings.
inline QString UserTabCaption(int n)
{
    const TMatroskaEditorSettings &s = MatroskaSettings;
    return s.UserTabNameFirst ? s.UserTabName + QLatin1Char(' ') + QString::number(n)
                              : QString::number(n) + QLatin1String(". ") + s.UserTabName;
}

// Moving one time by d: below 0 becomes 0 (text "00:00:00.000"), the text follows.
inline void MoveFlatTime(qint64 &time, QString &text, qint64 d)
{
    time += d;
    if (time < 0)
        time = 0;
    text = NsToTimeText(time, tfHHMMSSMS);
}

template <class TModel>
class TFlatEditor
{
public:
    using List = typename TModel::ListType;
    using Record = typename TModel::Record;

    struct Tab
    {
        explicit Tab(const IChapterEditor *editor) : Model(std::make_unique<TModel>(Chapters)), Hold(editor, nullptr) {}
        List Chapters;
        std::unique_ptr<TModel> Model;
        TFlatTabLabels Labels;
        bool HasFile = false;
        int EditionIndex = 0;
        int Focused = -1; // row of the focused chapter, -1 none
        // The records as loaded or last saved, and a mark for content made elsewhere that no
        // file holds yet: the tab counts as changed when either says so.
        std::vector<Record> Saved;
        bool MarkedChanged = false;
        // The tab's file in the record of open files, as the tab last read or wrote it: a save
        // over a file that changed since asks first.
        TTabFile Hold;
    };

    // The copy buffer: the source tab's slot and the record's key (0: empty).
    struct CopySource
    {
        int Slot = -1;
        quint64 Key = 0;
        bool Cut = false;
    };

    // editor: the one whose tabs these are, for the record of open files.
    explicit TFlatEditor(TFlatEditorSettings &settings, const IChapterEditor *editor = nullptr)
        : m_settings(settings), m_editor(editor)
    {
    }
    virtual ~TFlatEditor()
    {
        if (m_view)
            m_view->EditorGone();
    }

    void SetView(IFlatEditorView *view) { m_view = view; }
    IFlatEditorView &View() const { return m_view ? *m_view : m_none; }

    // ---- state --------------------------------------------------------------------------------
    int TabCounter = -1;
    int TabIndex = -1;
    bool FieldsUpdating = false;
    CopySource Copy;

    int SlotCount() const { return int(m_tabs.size()); }
    Tab *TabAt(int slot) const
    {
        return slot >= 0 && slot < SlotCount() ? m_tabs[size_t(slot)].get() : nullptr;
    }
    Tab *Current() const { return TabAt(TabIndex); }
    // The slot of the page at a page position (the shell's tab menu and page events count
    // pages); without pages known to the view the position is taken as the slot.
    int SlotAtPage(int position) const
    {
        const QList<int> pages = View().PageSlots();
        return pages.isEmpty() ? position : pages.value(position, -1);
    }
    // The slot of a page position, -1 meaning the current tab.
    int SlotOfPage(int position) const { return position < 0 ? TabIndex : SlotAtPage(position); }
    // Slots holding a tab, in slot order.
    QList<int> OpenSlots() const
    {
        QList<int> open;
        for (int i = 0; i < SlotCount(); ++i)
            if (m_tabs[size_t(i)])
                open.append(i);
        return open;
    }
    Record *FocusedRecord() const
    {
        Tab *t = Current();
        return t ? t->Chapters.Get(t->Focused) : nullptr;
    }
    bool CopyHoldsChapter() const { return Copy.Key != 0; }

    // ---- tabs ---------------------------------------------------------------------------------

    // A new tab in the next slot, made current; with its first chapter unless noFirstChapter
    // or the setting says otherwise. Answers the slot.
    int AddTab(bool noFirstChapter)
    {
        const bool hadPages = !OpenSlots().isEmpty();
        ++TabCounter;
        m_tabs.resize(size_t(TabCounter + 1));
        auto tab = std::make_unique<Tab>(m_editor);
        tab->Labels.Caption = MatroskaSettings.UserTabNaming ? UserTabCaption(TabCounter + 1) : NewFileText();
        tab->Labels.Image = 12;
        tab->Labels.PathText = NewFileText();
        Tab *t = tab.get();
        m_tabs[size_t(TabCounter)] = std::move(tab);
        const int slot = TabCounter;
        // Another tab saved over this tab's file: the tab keeps its chapters, without the file.
        t->Hold.Released = [this, t, slot] {
            t->Labels.PathText = NewFileText();
            if (!MatroskaSettings.UserTabNaming)
                t->Labels.Caption = NewFileText();
            t->Labels.Image = 12;
            t->HasFile = false;
            View().SetLabels(slot, t->Labels);
        };
        FieldsUpdating = true;
        View().AddPage(slot, t->Model.get(), t->Labels, hadPages ? MatroskaSettings.NewTabInsertType : itLast);
        FieldsUpdating = false;
        TabShown(slot);
        if (!noFirstChapter && m_settings.autoFirstChap)
            InsertChapter(itLast);
        MarkSaved(slot);
        if (TabCounter == 0)
            View().EnableMultiChapsAppend();
        return slot;
    }

    // ---- unsaved work ---------------------------------------------------------------------------

    // The slot's records become its unchanged state (after a load or a save).
    void MarkSaved(int slot)
    {
        if (Tab *t = TabAt(slot)) {
            t->Saved.clear();
            t->Saved.reserve(size_t(t->Chapters.Count()));
            for (int i = 0; i < t->Chapters.Count(); ++i)
                t->Saved.push_back(t->Chapters.At(i));
            t->MarkedChanged = false;
            // The tab holds what its file holds now: the stamp a later save compares with.
            t->Hold.Read(t->Labels.PathText);
        }
    }
    // The slot of the tab whose hold this is; -1 for none.
    int SlotOfHold(const TTabFile &hold) const
    {
        for (int slot : OpenSlots())
            if (&TabAt(slot)->Hold == &hold)
                return slot;
        return -1;
    }
    void MarkChanged(int slot)
    {
        if (Tab *t = TabAt(slot))
            t->MarkedChanged = true;
    }
    bool TabChanged(int slot) const
    {
        const Tab *t = TabAt(slot);
        if (!t)
            return false;
        if (t->MarkedChanged || size_t(t->Chapters.Count()) != t->Saved.size())
            return true;
        for (int i = 0; i < t->Chapters.Count(); ++i)
            if (!(t->Chapters.At(i) == t->Saved[size_t(i)]))
                return true;
        return false;
    }
    // Saves the slot as the save command does; true when it is unchanged afterwards.
    bool SaveTab(int slot)
    {
        saveChapters(slot);
        return !TabChanged(slot);
    }

    // The page of a slot became current (-1: none).
    void TabShown(int slot)
    {
        TabIndex = TabAt(slot) ? slot : -1;
        if (Tab *t = Current())
            View().ShowChapterFields(TabIndex, t->Focused);
        else
            View().ShowChapterFields(-1, -1);
    }

    // Shows the focused chapter again (after a tool changed records).
    void RefreshFocusedNode()
    {
        if (Tab *t = Current())
            View().ShowChapterFields(TabIndex, t->Focused);
    }

    // The tree's focused row changed (also by the user).
    void FocusChanged(int slot, int row)
    {
        Tab *t = TabAt(slot);
        if (!t || FieldsUpdating)
            return;
        t->Focused = row >= 0 && row < t->Chapters.Count() ? row : -1;
        if (slot == TabIndex)
            View().ShowChapterFields(slot, t->Focused);
    }

    int DuplicateTab(int sourceSlot)
    {
        Tab *source = TabAt(sourceSlot);
        if (!source)
            return -1;
        const int slot = AddTab(true);
        Tab *t = TabAt(slot);
        if (source->HasFile) {
            t->Labels.Image = source->Labels.Image;
            t->HasFile = true;
        }
        t->Labels.Caption = source->Labels.Caption;
        t->Labels.PathText = source->Labels.PathText;
        t->EditionIndex = source->EditionIndex;
        View().SetLabels(slot, t->Labels);
        std::vector<Record> copies;
        copies.reserve(size_t(source->Chapters.Count()));
        for (int i = 0; i < source->Chapters.Count(); ++i)
            copies.push_back(source->Chapters.At(i));
        t->Model->AppendRecords(std::move(copies));
        t->Saved = source->Saved;
        t->MarkedChanged = source->MarkedChanged;
        // The copy knows the file as the source read it: whichever saves second is asked.
        t->Hold.CopyOf(source->Hold);
        if (!t->Chapters.IsEmpty())
            focus(slot, 0);
        View().FocusTree(slot);
        if (source->HasFile && !source->Hold.File().isEmpty()) {
            SayFileOpenInTabs(source->Hold.File(), source->Hold.TabsOfFile());
        } else {
            SetStatusText(StatusColorOK, LangDialogText(14), false);
        }
        return slot;
    }

    void ClearTab()
    {
        Tab *t = Current();
        if (!t)
            return;
        View().ShowChapterFields(-1, -1);
        t->Model->Clear();
        t->Focused = -1;
        t->Labels.PathText = NewFileText();
        if (!MatroskaSettings.UserTabNaming)
            t->Labels.Caption = NewFileText();
        t->Labels.Image = 12;
        t->HasFile = false;
        View().SetLabels(TabIndex, t->Labels);
        MarkSaved(TabIndex);
    }

    void CloseTab(int slot, int pageCount)
    {
        if (!TabAt(slot))
            return;
        if (Copy.Slot == slot)
            Copy = CopySource();
        // The page goes first: the page control then shows another page, whose tab becomes
        // current while this one still exists.
        View().RemovePage(slot);
        m_tabs[size_t(slot)].reset();
        if (TabIndex == slot)
            TabIndex = -1;
        if (pageCount != 1)
            return;
        m_tabs.clear();
        TabIndex = -1;
        TabCounter = -1;
        if (ActiveFeatureTool == ftChapNaming || ActiveFeatureTool == ftTimeEdit || ActiveFeatureTool == ftSplitChaps) {
            View().CloseToolPanel();
            ActiveFeatureTool = ftNone;
        }
        View().ShowChapterFields(-1, -1);
        AddTab(true);
    }

    // Left of the current page (false, false), right of it (true, false) or all (all).
    void CloseTabs(bool right, bool all)
    {
        const QList<int> pages = View().PageSlots();
        const int current = View().CurrentPagePosition();
        int first = 0, last = -1;
        if (all) {
            first = 0;
            last = int(pages.size()) - 1;
        } else if (right) {
            first = current + 1;
            last = int(pages.size()) - 1;
        } else {
            first = 0;
            last = current - 1;
        }
        int count = int(pages.size());
        for (int p = last; p >= first; --p)
            CloseTab(pages.at(p), count--);
    }

    // ---- chapters -----------------------------------------------------------------------------

    // Answers the row of the new chapter, -1 when none was made.
    int InsertChapter(TInsertType type)
    {
        if (!Current())
            AddTab(true);
        Tab *t = Current();
        const int count = t->Chapters.Count();
        const int f = t->Focused >= 0 && t->Focused < count ? t->Focused : -1;
        if (f < 0 || (type == itAfter && f == count - 1))
            type = itLast;
        int row = 0, renumberFrom = 0;
        bool appendTimed = false;
        switch (type) {
        case itFirst: row = 0; renumberFrom = 1; break;
        case itLast:
            row = count;
            renumberFrom = count + 1;
            appendTimed = m_settings.autoChapTime_itLast;
            break;
        case itBefore: row = f; renumberFrom = f + 1; break;
        case itAfter: row = f + 1; renumberFrom = f + 2; break;
        default: return -1;
        }
        Record record = NewChapterRecord(*t, row, appendTimed);
        t->Model->InsertRecord(row, std::move(record));
        t->Model->Renumber(renumberFrom);
        focus(TabIndex, row);
        return row;
    }

    int DuplicateChapter()
    {
        Tab *t = Current();
        const Record *f = FocusedRecord();
        if (!f)
            return -1;
        const int row = t->Focused + 1;
        t->Model->InsertRecord(row, *f);
        t->Model->Renumber(row);
        focus(TabIndex, row);
        return row;
    }

    // Answers the row focused afterwards, -1 for none.
    int DeleteChapter()
    {
        Tab *t = Current();
        if (!FocusedRecord())
            return -1;
        const int f = t->Focused;
        if (Copy.Slot == TabIndex && Copy.Key == t->Chapters.KeyAt(f))
            Copy = CopySource();
        const int count = t->Chapters.Count();
        if (f + 1 < count && MatroskaSettings.AutoTimeAdjustment) {
            const qint64 d = t->Chapters.At(f).Time - t->Chapters.At(f + 1).Time;
            t->Model->Change([&](List &list) {
                for (int i = f; i < list.Count(); ++i)
                    MoveTimes(list.At(i), d);
            });
        }
        t->Model->RemoveRecord(f);
        const int next = f < t->Chapters.Count() ? f : f - 1;
        t->Model->Renumber(qMax(0, next));
        focus(TabIndex, next);
        return next;
    }

    void CopyChapter(bool cut)
    {
        Tab *t = Current();
        if (!t)
            return;
        Copy.Slot = TabIndex;
        Copy.Key = t->Chapters.KeyAt(t->Focused);
        Copy.Cut = cut;
        SetStatusText(StatusColorOK, LangDialogText(92), false);
    }

    // Answers the row of the pasted chapter, -1 when nothing was pasted.
    int PasteChapter()
    {
        Tab *t = Current();
        if (!t || !CopyHoldsChapter())
            return -1;
        Tab *source = TabAt(Copy.Slot);
        const int sourceRow = source ? source->Chapters.IndexOfKey(Copy.Key) : -1;
        if (sourceRow < 0) {
            // The record went with a clear, reload, delete or a tool's removal.
            Copy = CopySource();
            return -1;
        }
        Record record = source->Chapters.At(sourceRow);
        const int count = t->Chapters.Count();
        const int target = t->Focused >= 0 && t->Focused < count ? t->Focused : count - 1;
        int row = count == 0 ? 0 : target + 1;
        row = t->Model->InsertRecord(row, std::move(record));
        const quint64 newKey = t->Chapters.KeyAt(row);
        t->Model->Renumber(row);
        if (Copy.Cut) {
            source->Model->RemoveRecord(source->Chapters.IndexOfKey(Copy.Key));
            source->Model->Renumber(0);
            if (source->Focused >= source->Chapters.Count())
                source->Focused = source->Chapters.Count() - 1;
            Copy = CopySource();
            SetStatusText(StatusColorOK, LangDialogText(96), true);
        } else {
            SetStatusText(StatusColorOK, LangDialogText(97), true);
        }
        row = t->Chapters.IndexOfKey(newKey);
        focus(TabIndex, row);
        return row;
    }

    // Answers the new row of the moved chapter, -1 when nothing moved.
    int MoveChapter(bool up)
    {
        Tab *t = Current();
        if (!t || t->Chapters.Count() < 2 || !FocusedRecord())
            return -1;
        const int f = t->Focused, last = t->Chapters.Count() - 1;
        int to = -1;
        if (up)
            to = f > 0 ? f - 1 : (Looping ? last : -1);
        else
            to = f < last ? f + 1 : (Looping ? 0 : -1);
        if (to < 0)
            return -1;
        t->Model->MoveRecord(f, to);
        t->Model->Renumber(0);
        focus(TabIndex, to);
        return to;
    }

    enum TDropMode { dmNowhere, dmAbove, dmOnNode, dmBelow };
    // A drag within one tab's tree: the row `from` dropped by mode against row `target`.
    // Answers the new row, -1 when nothing moved.
    int DropChapter(int slot, int from, int target, TDropMode mode)
    {
        Tab *t = TabAt(slot);
        if (!t || !t->Chapters.Get(from))
            return -1;
        const int last = t->Chapters.Count() - 1;
        int to = last;
        if (mode != dmNowhere) {
            if (!t->Chapters.Get(target) || target == from)
                return -1;
            bool after = mode == dmBelow || (mode == dmOnNode && target > from);
            // Removing the dragged row first shifts the rows after it by one.
            const int base = target > from ? target - 1 : target;
            to = after ? base + 1 : base;
        }
        if (to == from)
            return -1;
        t->Model->MoveRecord(from, to);
        t->Model->Renumber(0);
        if (slot == TabIndex)
            focus(slot, to);
        else
            t->Focused = to;
        return to;
    }

    // Steps the focus to the previous or next chapter (wrapping with Looping).
    void StepChapter(bool forward)
    {
        Tab *t = Current();
        if (!t || t->Chapters.IsEmpty())
            return;
        const int row = StepTreeIndex(t->Focused, t->Chapters.Count(), forward, Looping);
        if (row >= 0)
            focus(TabIndex, row);
    }

    // The mouse wheel over a tree: like stepping, but only from a focused chapter.
    void WheelStep(bool up)
    {
        if (FocusedRecord())
            StepChapter(!up);
    }

    // ---- lists in and out -----------------------------------------------------------------------

    // A loaded list into `slot` (-1: the current tab; without append, or without a current tab,
    // a new tab). The list stays the caller's.
    void FillFromSimpleChaps(const TSimpleChaps &list, bool append, int slot)
    {
        int made = -1;
        if (!append || !Current())
            made = AddTab(true);
        const int target = TabAt(slot) ? slot : TabIndex;
        Tab *t = TabAt(target);
        const int first = t->Chapters.Count();
        t->Model->AppendRecords(RecordsFromList(list, first));
        if (first < t->Chapters.Count()) {
            if (target == TabIndex)
                focus(target, first);
            else
                t->Focused = first;
        }
        if (append)
            return;
        t->Labels.PathText = list.FileName.isEmpty() ? NewFileText() : list.FileName;
        if (MatroskaSettings.UserTabNaming)
            t->Labels.Caption = UserTabCaption(TabIndex + 1);
        else
            t->Labels.Caption = CaptionForList(list);
        if (list.Format == OwnFormat()) {
            t->Labels.Image = OwnImage();
            t->HasFile = true;
        } else if (list.Format == cfMatroskaChapters_xml) {
            t->EditionIndex = list.EditionIndex;
        }
        View().SetLabels(target, t->Labels);
        // What a new tab was loaded with is its unchanged state.
        if (target == made)
            MarkSaved(target);
    }

    // The tab as a flat list owned by the caller.
    std::unique_ptr<TSimpleChaps> GetSimpleChaps(int slot) const
    {
        Tab *t = TabAt(slot);
        if (!t)
            return nullptr;
        auto list = std::make_unique<TSimpleChaps>();
        list->Format = OwnFormat();
        list->FileName = t->Labels.PathText;
        for (int i = 0; i < t->Chapters.Count(); ++i) {
            // A time being typed that is no time yet: the last accepted one.
            Record r = t->Chapters.At(i);
            ForEachTime(r, [](qint64 &time, QString &text) {
                if (DetectTimeFormat(text) == tfUnknown)
                    text = NsToTimeText(time, tfHHMMSSMS);
            });
            ChapterFromRecord(r, *list->AddChapter());
        }
        return list;
    }

    // 1 equal names and count; bit 4 other count; bit 8 a name differs (times not compared).
    int CompareChapters(int slot, int otherSlot) const
    {
        const Tab *a = TabAt(slot), *b = TabAt(otherSlot);
        if (!a || !b)
            return 0;
        const int ca = a->Chapters.Count(), cb = b->Chapters.Count();
        if (ca == 0 && cb == 0)
            return 1;
        int result = 0;
        if (ca != cb)
            result |= 4;
        const int n = qMin(ca, cb);
        if (n == 0)
            return result;
        for (int i = 0; i < n; ++i)
            if (!SameNames(a->Chapters.At(i), b->Chapters.At(i))) {
                result |= 8;
                break;
            }
        return result == 0 ? 1 : result;
    }

    // Reads the current tab's file again: true when the loader was asked.
    template <class Reload>
    bool ReloadFile(Reload &&reload)
    {
        Tab *t = Current();
        if (!t || t->Labels.PathText == NewFileText())
            return false;
        if (!QFileInfo::exists(t->Labels.PathText)) {
            SetStatusText(StatusColorWarning, LangDialogText(101), true);
            return false;
        }
        // A file that gives nothing now (refused, or without chapters) leaves the tab as it was.
        std::vector<Record> before;
        before.reserve(size_t(t->Chapters.Count()));
        for (int i = 0; i < t->Chapters.Count(); ++i)
            before.push_back(t->Chapters.At(i));
        View().ShowChapterFields(-1, -1);
        t->Model->Clear();
        t->Focused = -1;
        const int slot = TabIndex;
        // The load may wait for a tool that reads the file: what follows it runs after it.
        auto kept = std::make_shared<std::vector<Record>>(std::move(before));
        reload(t->Labels.PathText, t->EditionIndex, [this, slot, kept] {
            Tab *again = TabAt(slot);
            if (again && again->Chapters.IsEmpty() && !kept->empty()) {
                again->Model->Change([&](List &list) {
                    for (Record &r : *kept)
                        list.Append(std::move(r));
                });
                return;
            }
            MarkSaved(slot);
        });
        return true;
    }

    // ---- saving -------------------------------------------------------------------------------

    void SaveChapters() { saveChapters(TabIndex); }
    void SaveChaptersAs() { saveChaptersAs(TabIndex); }

    // A time or thumbnail text that is no time (typed, not yet left) is refused before any
    // write: the record gets its last accepted time back and the time-format help shows.
    // false when a text was refused.
    bool AcceptTimeTexts(int slot)
    {
        Tab *t = TabAt(slot);
        if (!t)
            return true;
        auto refuse = [](qint64 &time, QString &text) {
            if (DetectTimeFormat(text) == tfUnknown)
                text = NsToTimeText(time, tfHHMMSSMS);
        };
        bool refused = false;
        for (int i = 0; i < t->Chapters.Count() && !refused; ++i) {
            Record r = t->Chapters.At(i);
            ForEachTime(r, refuse);
            refused = !(r == t->Chapters.At(i));
        }
        if (!refused)
            return true;
        const int focused = t->Focused;
        t->Model->Change([&](List &list) {
            for (int i = 0; i < list.Count(); ++i)
                ForEachTime(list.At(i), refuse);
        });
        if (slot == TabIndex)
            focus(slot, focused);
        ShowTimeFormatHelp();
        return false;
    }

    void saveChapters(int slot)
    {
        Tab *t = TabAt(slot);
        if (!t || t->Chapters.IsEmpty())
            return;
        if (!t->HasFile) {
            saveChaptersAs(slot);
            return;
        }
        if (!AcceptTimeTexts(slot))
            return;
        const std::optional<TSaveOver> over = t->Hold.MayWrite(t->Labels.PathText);
        if (!over)
            return;
        const QString error = WriteList(t->Labels.PathText, t->Chapters, *over);
        if (!error.isEmpty()) {
            ShowErrorMessage(error);
            return;
        }
        SetStatusText(StatusColorOK, LangDialogText(7), true);
        saved(slot);
    }

    // After the slot's tab was written into its file: the record takes it as the tab's, and
    // the records are the tab's unchanged state.
    void saved(int slot)
    {
        Tab *t = TabAt(slot);
        t->Hold.Wrote(t->Labels.PathText);
        t->Saved.clear();
        t->Saved.reserve(size_t(t->Chapters.Count()));
        for (int i = 0; i < t->Chapters.Count(); ++i)
            t->Saved.push_back(t->Chapters.At(i));
        t->MarkedChanged = false;
    }

    void saveChaptersAs(int slot)
    {
        Tab *t = TabAt(slot);
        if (!t || t->Chapters.IsEmpty())
            return;
        if (!AcceptTimeTexts(slot))
            return;
        ExecuteSaveDialog(SaveDialogKind(), m_settings.LastDir, SuggestSaveName(t->Labels.Caption));
        TFileDialog *dialog = ShellDialogs().SvD_mrv;
        // Chapters read from a file of another format: a file of our own beside it.
        if (dialog && !t->HasFile && t->Labels.PathText != NewFileText() && QFileInfo(t->Labels.PathText).isAbsolute()) {
            const QFileInfo proposed(ForeignSourceSaveName(t->Labels.PathText, dialog->DefaultExt, OwnFormatTag()));
            dialog->InitialDir = proposed.absolutePath();
            dialog->FileName = proposed.fileName();
        }
        if (!dialog || !dialog->Execute() || dialog->FileName.isEmpty())
            return;
        const QString file = dialog->FileName;
        m_settings.LastDir = QFileInfo(file).absolutePath() + QLatin1Char('/');
        // The dialog asks before it replaces a file when the overwrite warning is on (what it
        // asked about is the file as it is when it answers); without it the tab's own file is
        // still asked about when something else changed it.
        const std::optional<TSaveOver> over = dialog->OverwritePrompt ? TSaveOver::AsNow(file) : t->Hold.MayWrite(file);
        if (!over)
            return;
        const QString error = WriteList(file, t->Chapters, *over);
        if (!error.isEmpty()) {
            ShowErrorMessage(error);
            return;
        }
        SetStatusText(StatusColorOK, LangDialogText(7), true);
        t->Labels.PathText = file;
        t->HasFile = true;
        if (!MatroskaSettings.UserTabNaming)
            t->Labels.Caption = QFileInfo(file).fileName();
        t->Labels.Image = OwnImage();
        View().SetLabels(slot, t->Labels);
        saved(slot);
    }

    // Every tab with a file and chapters; answers how many were written. Failures go to one
    // error dialog; not quiet, success goes to the status line when anything was written.
    int SaveAllChapters(bool quiet)
    {
        QString report;
        int written = 0;
        for (int slot : OpenSlots()) {
            Tab *t = TabAt(slot);
            if (!t->HasFile || t->Chapters.IsEmpty())
                continue;
            if (!AcceptTimeTexts(slot))
                return written;
            const std::optional<TSaveOver> over = t->Hold.MayWrite(t->Labels.PathText);
            if (!over) {
                report += t->Labels.PathText + QLatin1Char('\n') + OwnText(QStringLiteral("Not saved; the file was left as it is."))
                          + QLatin1String("\n\n");
                continue;
            }
            const QString error = WriteList(t->Labels.PathText, t->Chapters, *over);
            if (error.isEmpty()) {
                ++written;
                saved(slot);
            } else {
                report += t->Labels.PathText + QLatin1Char('\n') + error + QLatin1String("\n\n");
            }
        }
        // Quiet drops only the success line: a file that could not be written is always said.
        if (!report.isEmpty())
            ShowErrorMessage(report);
        else if (written > 0 && !quiet)
            SetStatusText(StatusColorOK, LangDialogText(264), true);
        return written;
    }

    // Favourites into name line `line` of the focused chapter's edit.
    void OpenNameFavorites(int line)
    {
        QString text;
        bool append = false;
        if (View().ChooseFavorite(line, text, append) && !text.isEmpty())
            View().SetNameEditText(line, append ? View().NameEditText(line) + text : text);
        View().FocusNameEdit(line);
    }

    // ---- keys ---------------------------------------------------------------------------------

    // A key in the tree or a chapter edit: the bound action of `component` runs. Ctrl+V in the
    // tree is fixed: chapters from the clipboard, appended unless Shift is held too.
    // True when the key ran something (the control then ignores it).
    bool HotkeyAction(const QString &component, QObject *sender, int key, int shift)
    {
        int line = 0;
        const TFlatKeySender kind = View().SenderKind(sender, line);
        ILoadSystem *loader = Features().LoadSystem;
        if (kind == fksTree && key == 86 && (shift & 4)) {
            if (loader)
                loader->LoadFromClipboard(!(shift & 1));
            return true;
        }
        QString sub;
        switch (kind) {
        case fksTree: sub = QStringLiteral("VST - Chapters"); break;
        case fksName: sub = QStringLiteral("Edit - Chapter Name"); break;
        case fksTime:
        case fksThumbnail: sub = QStringLiteral("Edit - Chapter Time"); break;
        default: return false;
        }
        const QString action = HotKeysStore ? HotKeysStore->FindComponentAction(component, sub, key, shift) : QString();
        if (action.isEmpty())
            return false;
        return kind == fksTree ? RunTreeAction(action) : RunEditAction(action, kind, line);
    }

    // The tree's actions by name; false for a name this editor does not know.
    virtual bool RunTreeAction(const QString &action)
    {
        ILoadSystem *loader = Features().LoadSystem;
        if (action == QLatin1String("Add Chapter first"))
            InsertChapter(itFirst);
        else if (action == QLatin1String("Add Chapter last"))
            InsertChapter(itLast);
        else if (action == QLatin1String("Add Chapter before"))
            InsertChapter(itBefore);
        else if (action == QLatin1String("Add Chapter after"))
            InsertChapter(itAfter);
        else if (action == QLatin1String("Duplicate Element"))
            DuplicateChapter();
        else if (action == QLatin1String("Delete Element"))
            DeleteChapter();
        else if (action == QLatin1String("Copy Element"))
            CopyChapter(false);
        else if (action == QLatin1String("Cut Element"))
            CopyChapter(true);
        else if (action == QLatin1String("Paste Element"))
            PasteChapter();
        else if (action == QLatin1String("Move Element UP"))
            MoveChapter(true);
        else if (action == QLatin1String("Move Element DOWN"))
            MoveChapter(false);
        else if (action == QLatin1String("Duplicate Tab"))
            DuplicateTab(TabIndex);
        else if (action == QLatin1String("Save File"))
            SaveChapters();
        else if (action == QLatin1String("Save File As"))
            SaveChaptersAs();
        else if (action == QLatin1String("Append Files")) {
            if (loader)
                loader->OpenFiles(true);
        } else if (action == QLatin1String("Append Disc Or Folder")) {
            if (loader)
                loader->OpenDiscFolder(true);
        } else if (action == QLatin1String("Multi Chapters")) {
            if (FeatureBar)
                FeatureBar->OpenMultiChaps();
        } else if (action == QLatin1String("Chapter Naming")) {
            if (FeatureBar)
                FeatureBar->OpenChapNaming();
        } else if (action == QLatin1String("Time Adjustment")) {
            if (FeatureBar)
                FeatureBar->OpenTimeEdit();
        } else if (action == QLatin1String("FPS Files") || action == QLatin1String("FPS Files - Append Mode")) {
            if (FeatureBar)
                FeatureBar->OpenSourceFPS(action == QLatin1String("FPS Files"));
        } else if (action == QLatin1String("Disc Files") || action == QLatin1String("Disc Files - Append Mode")) {
            if (FeatureBar)
                FeatureBar->OpenDiscFiles(action == QLatin1String("Disc Files"));
        } else if (action == QLatin1String("Focus - Chapter Time"))
            View().FocusTimeEdit(false);
        else if (action == QLatin1String("Focus - Chapter Name"))
            View().FocusNameEdit(1);
        else
            return false;
        return true;
    }

    // The edits' actions by name; false for a name this editor does not know there.
    bool RunEditAction(const QString &action, TFlatKeySender sender, int line)
    {
        const bool name = sender == fksName;
        if (action == QLatin1String("Select Prior Element") || action == QLatin1String("Select Next Element")) {
            StepChapter(action == QLatin1String("Select Next Element"));
            if (name) {
                if (!AutoFocusValues)
                    View().FocusNameEdit(line);
            } else {
                View().FocusTimeEdit(sender == fksThumbnail);
            }
        } else if (name && action == QLatin1String("Open Text Favorites")) {
            OpenNameFavorites(line);
        } else if (action == QLatin1String("Back To Main Component")) {
            View().FocusTree(TabIndex);
        } else {
            return false;
        }
        return true;
    }

    // Every record of a tab, for tools that change many at once.
    template <class F>
    void ChangeRecords(int slot, F &&change)
    {
        if (Tab *t = TabAt(slot)) {
            t->Model->Change(std::forward<F>(change));
            if (t->Focused >= t->Chapters.Count())
                t->Focused = t->Chapters.Count() - 1;
            if (slot == TabIndex)
                focus(slot, t->Focused);
        }
    }

    // ---- time tool: the current tab's rows from the first (arAll) or the focused one on,
    // arCounted stopping after `count` chapters ---------------------------------------------
    // Each answers whether it changed chapters.
    bool ConvertFPS(TActionRange range, int count, qint64 offset, long double factor)
    {
        // The same bounds as the Matroska model: no stretch by 0, no recorded factor of 0.
        if (!(factor >= 1e-9L) || factor > 10000.0L)
            return false;
        return changeTimesInRange(range, count, [&](Record &r) {
            const long double recorded = r.Factor;
            ForEachTime(r, [&](qint64 &time, QString &text) {
                time = ScaleChapterTime(time, offset, recorded, factor);
                text = NsToTimeText(time, tfHHMMSSMS);
            });
            r.Factor = factor;
        });
    }
    bool MoveTimesInRange(qint64 d, TActionRange range, int count)
    {
        if (d == 0)
            return false;
        return changeTimesInRange(range, count, [&](Record &r) {
            ForEachTime(r, [d](qint64 &time, QString &text) { MoveFlatTime(time, text, d); });
        });
    }
    bool CutTimesInRange(qint64 start, qint64 end, TActionRange range, int count)
    {
        if (start >= end)
            return false;
        return changeTimesInRange(range, count, [&](Record &r) {
            ForEachTime(r, [&](qint64 &time, QString &text) {
                const qint64 cut = CutChapterTime(time, start, end);
                if (cut != time) {
                    time = cut;
                    text = NsToTimeText(time, tfHHMMSSMS);
                }
            });
        });
    }
    // ---- multiple chapters: a series of `count` chapters `d` apart ----------------------------
    // New tab (append false), every tab (allTabs) or the current one; each tab by its own
    // focused row. Answers whether any chapter was inserted.
    bool InsertMultiChapters(int count, qint64 d, bool append, bool moveTimes, bool allTabs, bool deleteExisting,
                             TInsertType type)
    {
        if (count <= 0)
            return false;
        QList<int> tabs;
        if (!append)
            tabs = {AddTab(true)};
        else if (allTabs)
            tabs = OpenSlots();
        else if (Current())
            tabs = {TabIndex};
        bool any = false;
        for (int slot : tabs)
            any = InsertSeries(slot, count, d, moveTimes, deleteExisting, type) >= 0 || any;
        return any;
    }
    // One tab; answers the row of the last new chapter (-1 for none).
    int InsertSeries(int slot, int count, qint64 d, bool moveTimes, bool deleteExisting, TInsertType type)
    {
        Tab *t = TabAt(slot);
        if (!t || count <= 0)
            return -1;
        if (Copy.Slot == slot && deleteExisting)
            Copy = CopySource();
        int lastNew = -1;
        t->Model->Change([&](List &list) {
            if (deleteExisting)
                list.Clear();
            const int f = t->Focused >= 0 && t->Focused < list.Count() ? t->Focused : -1;
            TInsertType place = type;
            if (f < 0 || (place == itAfter && f == list.Count() - 1) || (place != itFirst && place != itBefore && place != itAfter))
                place = itLast;
            int at = list.Count();
            qint64 start = list.IsEmpty() ? 0 : list.At(list.Count() - 1).Time + d;
            if (place == itFirst) {
                at = 0;
                start = 0;
            } else if (place == itBefore) {
                at = f;
                start = list.At(f).Time;
            } else if (place == itAfter) {
                at = f + 1;
                start = list.At(f).Time + d;
            }
            const bool appended = place == itLast;
            if (appended)
                BeforeSeriesAppend(list, d);
            list.Reserve(list.Count() + count);
            for (int i = 0; i < count; ++i)
                list.Insert(at + i, SeriesRecord(at + i, start + qint64(i) * d, d, appended, i == count - 1));
            lastNew = at + count - 1;
            if (moveTimes && !appended)
                for (int i = lastNew + 1; i < list.Count(); ++i)
                    MoveTimes(list.At(i), qint64(count) * d);
            list.Renumber(at);
        });
        t->Focused = lastNew;
        if (slot == TabIndex)
            focus(slot, lastNew);
        return lastNew;
    }
    // A new chapter of a series at `row` (number, time and its text, automatic names).
    virtual Record SeriesRecord(int row, qint64 time, qint64 d, bool appended, bool last) const = 0;
    // Before a series goes at the end (multiAVCHD: the former last thumbnail).
    virtual void BeforeSeriesAppend(List &, qint64) const {}

    // Every time of a record with its text (multiAVCHD adds the thumbnail).
    virtual void ForEachTime(Record &record, const std::function<void(qint64 &, QString &)> &fn) const
    {
        fn(record.Time, record.TimeText);
    }

    // Name line 1..4 of a record (OGG: line 1 only) and the thumbnail text (multiAVCHD only).
    virtual QString RecordName(const Record &record, int line) const = 0;
    virtual void SetRecordName(Record &record, int line, const QString &name) const = 0;
    virtual QString RecordThumbnailText(const Record &) const { return {}; }

protected:
    // The editor's own kind of record and file.
    virtual QString NewFileText() const = 0;
    virtual TChapterFormat OwnFormat() const = 0;
    virtual int OwnImage() const = 0;
    virtual TSaveDialogType SaveDialogKind() const = 0;
    // The format's short name, for file names ("OGG", "multiAVCHD").
    virtual QString OwnFormatTag() const = 0;
    // A new chapter at row (Number, time, names); `appendTimed`: appended with the automatic
    // time (after the chapter before it, when there is one).
    virtual Record NewChapterRecord(Tab &tab, int row, bool appendTimed) = 0;
    virtual void MoveTimes(Record &record, qint64 d) = 0;
    virtual std::vector<Record> RecordsFromList(const TSimpleChaps &list, int firstRow) const = 0;
    virtual QString CaptionForList(const TSimpleChaps &list) const = 0;
    virtual void ChapterFromRecord(const Record &record, TChapterData &chapter) const = 0;
    virtual bool SameNames(const Record &a, const Record &b) const = 0;
    // over: what the save may replace (the file as the question before it saw it).
    virtual QString WriteList(const QString &file, const List &list, const TSaveOver &over) const = 0;

    // The file-name part of a list's file, with the DVD title or Matroska edition after " - ".
    static QString ListCaptionSuffix(const TSimpleChaps &list)
    {
        if (list.Format == cfDVD_IFO && !list.SourceName.isEmpty())
            return QLatin1String(" - ") + list.SourceName;
        if (list.Format == cfMatroskaChapters_xml && !list.Title.isEmpty())
            return QLatin1String(" - ") + list.Title;
        return QString();
    }

    void focus(int slot, int row)
    {
        Tab *t = TabAt(slot);
        if (!t)
            return;
        t->Focused = row >= 0 && row < t->Chapters.Count() ? row : -1;
        FieldsUpdating = true;
        View().FocusRow(slot, t->Focused);
        FieldsUpdating = false;
        if (slot == TabIndex)
            View().ShowChapterFields(slot, t->Focused);
    }

    TFlatEditorSettings &m_settings;
    const IChapterEditor *m_editor;

private:
    template <class F>
    bool changeTimesInRange(TActionRange range, int count, F &&change)
    {
        Tab *t = Current();
        if (!t)
            return false;
        int first = 0;
        if (range != arAll) {
            if (t->Focused < 0 || t->Focused >= t->Chapters.Count()) {
                ShowNoStartChapterError();
                return false;
            }
            first = t->Focused;
        }
        bool any = false;
        t->Model->Change([&](List &list) {
            int last = list.Count();
            if (range == arCounted)
                last = qMin(last, first + qMax(count, 0));
            for (int i = first; i < last; ++i)
                change(list.At(i));
            any = first < last;
        });
        RefreshFocusedNode();
        return any;
    }

    std::vector<std::unique_ptr<Tab>> m_tabs;
    IFlatEditorView *m_view = nullptr;
    mutable IFlatEditorView m_none;
};
