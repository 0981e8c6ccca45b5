/*
 * Runs the split panel: the handlers store its settings and two parallel lists, and Apply copies
 * them into a fresh splitter for the current tab or every tab. Firsts and Seconds share row
 * numbers, so a change to one must be made to the other and followed by a model refresh. Apply
 * reports the outcome first and then hands the finished parts to the editor as new tabs.
 * ActiveFeatureTool, which lives outside the class, tells whether the panel is open. The view may
 * be null; the values change all the same.
 */
#include "SplitChapsPanel.h"

#include "base/Texts.h"
#include "model/MatroskaChapters.h"
#include "model/SimpleChapters.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"

// The model keeps references, not copies, so both lists must outlive it.
TSplitListModel::TSplitListModel(const IntegerList &firsts, const IntegerList &seconds, QObject *parent)
    : QAbstractTableModel(parent), m_firsts(firsts), m_seconds(seconds)
{
}

int TSplitListModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, hence 0 under a valid parent.
    return parent.isValid() ? 0 : int(m_firsts.Count());
}

int TSplitListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TSplitListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_firsts.Count())
        return {};
    return QString::number(index.column() == 0 ? m_firsts[index.row()] : m_seconds[index.row()]);
}

// Call this after changing the lists: the reset makes attached views read everything again and
// drops their current row, which is why the callers focus a row afterwards.
void TSplitListModel::Refresh()
{
    beginResetModel();
    endResetModel();
}

TSplit_Chaps::TSplit_Chaps(ISplitPanelView *view)
    : m_view(view), m_model(std::make_unique<TSplitListModel>(Firsts, Seconds))
{
}

TSplit_Chaps::~TSplit_Chaps() = default;

void TSplit_Chaps::SetLoad(bool on)
{
    Load = on;
    // At least one of loading and saving stays on.
    if (!on && m_view)
        m_view->SetSaveChecked(true);
    // Save is set here too, so the rule also holds without a view.
    if (!on)
        Save = true;
}

void TSplit_Chaps::SetSave(bool on)
{
    Save = on;
    if (!on && m_view)
        m_view->SetLoadChecked(true);
    if (!on)
        Load = true;
}

void TSplit_Chaps::ModeChange(int item)
{
    // Item 1 is single split points, item 2 is ranges, and any other value falls back to a fixed
    // number of chapters per part.
    Mode = item == 1 ? smIndividual : item == 2 ? smByParts : smXChaps;
    if (m_view)
        m_view->ShowModeControls(Mode);
}

int TSplit_Chaps::EndAfterStartChange(int start, int end)
{
    // With start 7 and end 4 the end becomes 7. An end of 0 stays 0, because it stands for the
    // last chapter.
    return end > 0 && end < start ? start : end;
}

int TSplit_Chaps::StartAfterEndChange(int start, int end)
{
    return end > 0 && end < start ? end : start;
}

// Ranges keep the order they were entered in and may repeat or overlap. Split points are unique
// and sorted, because BuildParts passes over a point that does not move forward: 5 followed by 3
// would lose the 3.
bool TSplit_Chaps::AddEntry(int start, int end)
{
    if (Mode == smByParts) {
        if (end > 0 && end < start)
            return false;
        Firsts.Add(start);
        Seconds.Add(end);
    } else {
        if (Firsts.IndexOf(start) >= 0)
            return false;
        Firsts.Add(start);
        // The point is stored twice to keep both lists equally long. Sorting each list on its own
        // keeps the rows paired only while both hold the same values.
        Seconds.Add(start);
        Firsts.SortAscending();
        Seconds.SortAscending();
    }
    m_model->Refresh();
    if (m_view)
        m_view->FocusSplitListRow(int(Firsts.Count()) - 1);
    return true;
}

bool TSplit_Chaps::EditEntry(int row, int start, int end)
{
    if (row < 0 || row >= Firsts.Count())
        return false;
    if (Mode == smByParts) {
        if (end > 0 && end < start)
            return false;
        Firsts.Put(row, start);
        Seconds.Put(row, end);
    } else {
        // The duplicate check covers the edited row as well, and it comes before any change, so a
        // refusal leaves both lists as they were.
        if (Firsts.IndexOf(start) >= 0)
            return false;
        Firsts.Put(row, start);
        Seconds.Put(row, start);
        Firsts.SortAscending();
        Seconds.SortAscending();
    }
    m_model->Refresh();
    if (m_view)
        m_view->FocusSplitListRow(row);
    return true;
}

void TSplit_Chaps::DeleteEntry(int row, bool rightButton)
{
    if (Firsts.IsEmpty())
        return;
    // The right button empties the list whatever row is focused, and a sole entry goes even with
    // no row focused.
    if (rightButton || Firsts.Count() == 1) {
        Firsts.Clear();
        Seconds.Clear();
    } else if (row >= 0 && row < Firsts.Count()) {
        Firsts.Delete(row);
        Seconds.Delete(row);
    }
    m_model->Refresh();
    // The focused row went with the deletion: the last one takes its place.
    if (m_view)
        m_view->FocusSplitListRow(int(Firsts.Count()) - 1);
}

void TSplit_Chaps::Toggle(ISplitEditor &editor)
{
    SetStatusText(StatusColorDefault, QString());
    // The open panel is closed before the editor is looked at, so closing works without a current
    // tab.
    if (ActiveFeatureTool == ftSplitChaps) {
        ClosePanel(editor);
        return;
    }
    const TMorvanes kind = editor.Kind();
    if ((kind != mvMatroska && kind != mvOGG && kind != mvAVCHD) || editor.CurrentTabIndex() < 0)
        return;
    const int nameText = kind == mvMatroska ? 12 : kind == mvOGG ? 13 : 14;
    ActiveFeatureTool = ftSplitChaps;
    if (m_view)
        m_view->ShowPanel(LangComponentText(899) + QStringLiteral(": ") + LangComponentText(nameText),
                          kind == mvMatroska);
}

void TSplit_Chaps::ClosePanel(ISplitEditor &editor)
{
    ActiveFeatureTool = ftNone;
    if (m_view)
        m_view->HidePanel(editor.Kind());
    editor.FocusCurrentTree();
}

bool TSplit_Chaps::splitTab(ISplitEditor &editor, TSplitChapters &splitter, int tab)
{
    const bool hasFile = editor.TabHasFile(tab);
    // Parts of a tab without a file can only go into the editor.
    if (!hasFile && !Load)
        return false;
    // One splitter serves all tabs, so saving is decided anew for each: a tab without a file must
    // not inherit the setting of the tab before it.
    splitter.SetSave(Save && hasFile);
    const QString path = hasFile ? editor.TabFileName(tab) : QString();
    if (editor.Kind() == mvMatroska) {
        const TMkChapters *chapters = editor.TabChapters(tab);
        // The edition number counts from 1 and the splitter's index from 0. An edition number of 0
        // becomes -1, which splits every edition.
        return chapters && splitter.SplitMkChapters(path, *chapters, EditionNumber - 1);
    }
    std::unique_ptr<TSimpleChaps> list = editor.TabSimpleChaps(tab);
    if (!list)
        return false;
    // Without a file the list's name may be only a display name; clearing it keeps the splitter
    // from deriving a folder from it.
    if (!hasFile)
        list->FileName.clear();
    return splitter.SplitSimpleChaps(*list);
}

void TSplit_Chaps::loadParts(ISplitEditor &editor, TSplitChapters &splitter)
{
    // A tree is moved into its tab, while a flat list is only lent and is freed when Results is
    // cleared.
    for (TSplitPart &part : splitter.Results) {
        if (part.Chapters)
            editor.AddMatroskaTab(std::move(part.Chapters), part.Name);
        else if (part.List)
            editor.AddFlatTab(*part.List);
    }
    splitter.Results.clear();
}

bool TSplit_Chaps::reportWriteFailures(const TSplitChapters &splitter)
{
    if (splitter.Failures.isEmpty())
        return false;
    QString text;
    for (const TSplitWriteFailure &f : splitter.Failures)
        text += f.FileName + QStringLiteral(": ") + f.ErrorText + QLatin1Char('\n');
    ShowErrorMessage(text.trimmed());
    return true;
}

void TSplit_Chaps::Apply(ISplitEditor &editor, const QString &newName, bool exitAfter)
{
    SetStatusText(StatusColorDefault, QString());
    TSplitChapters splitter;
    splitter.SetMode(Mode);
    splitter.SetNewName(newName);
    // Only the settings of the current mode are passed on; the list entries are not used when
    // splitting by chapter count.
    switch (Mode) {
    case smXChaps: splitter.SetXChaps(XChaps); break;
    case smIndividual:
        for (const qint32 point : Firsts)
            splitter.AddSplitPoint(point);
        break;
    case smByParts:
        for (qsizetype i = 0; i < Firsts.Count(); ++i)
            splitter.AddRange(Firsts[i], Seconds[i]);
        break;
    }
    // Part files already on disk are replaced only when the user agrees.
    splitter.SetReplaceQuestion([](const QString &file) { return AskOverwriteFile({file}); });
    FailedTabs.clear();

    bool loadable = false;
    if (!AllTabs) {
        const int tab = editor.CurrentTabIndex();
        if (tab >= 0) {
            if (splitTab(editor, splitter, tab)) {
                // A write failure has had its own message, so no success is reported on top. The
                // parts can still be loaded, since they are in Results whether written or not.
                if (!reportWriteFailures(splitter))
                    ShowSplitResult(true, false, splitter.Notes);
                loadable = true;
            } else if (splitter.ResultCode() == srcTooFewChapters) {
                ShowSplitResult(false, true);
            } else if (splitter.ResultCode() == srcUnwritableValue) {
                // What the save refuses, the split refuses alike.
                ShowErrorMessage(splitter.ErrorText());
            }
        }
    } else {
        bool refused = false;
        // The parts wait in the splitter until this loop is over. Adding tabs inside it would
        // raise TabCount and the new parts would be split in turn.
        for (int tab = 0; tab < editor.TabCount(); ++tab) {
            if (splitTab(editor, splitter, tab))
                continue;
            FailedTabs += editor.TabFileName(tab);
            if (splitter.ResultCode() == srcUnwritableValue) {
                FailedTabs += QStringLiteral(": ") + splitter.ErrorText();
                refused = true;
            }
            FailedTabs += QLatin1Char('\n');
        }
        if (splitter.PartCount() > 0) {
            // After a message about write failures the summary follows only if some tab could not
            // be split, as FailedTabs is shown nowhere else.
            if (!reportWriteFailures(splitter) || !FailedTabs.isEmpty())
                ShowSplitResult(FailedTabs.isEmpty(), false, splitter.Notes);
            loadable = true;
        } else if (refused) {
            ShowSplitResult(false, false);
        }
    }
    if (loadable && Load)
        loadParts(editor, splitter);
    if (exitAfter)
        ClosePanel(editor);
}

void TSplit_Chaps::ShowSplitResult(bool success, bool tooFew, const QStringList &notes)
{
    if (success && notes.isEmpty()) {
        SetStatusText(StatusColorOK, LangDialogText(300), true);
        return;
    }
    if (tooFew) {
        SetStatusText(StatusColorError, LangDialogText(299), true);
        return;
    }
    // Parts that do not hold all their source holds are said, not reported as a plain success.
    QString text = success ? LangDialogText(300) : LangDialogText(301) + QStringLiteral("\r\n\r\n") + FailedTabs;
    if (!notes.isEmpty())
        text += QStringLiteral("\r\n\r\n") + OwnText(QStringLiteral("The parts differ from their source:"))
                + QStringLiteral("\r\n") + notes.join(QStringLiteral("\r\n"));
    SetStatusText(StatusColorWarning, success ? LangDialogText(300) : QString(), success);
    QuestionDlg(LangComponentText(899), text, TMsgDlgType::mtWarning, {{QStringLiteral("OK"), mrOk}});
    if (!success)
        SetStatusText(StatusColorIdle, QString());
}
