#include "DiscEditorHandOver.h"

#include "editors/EditorsInterface.h"
#include "mktools/MkToolsInterface.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaTags.h"
#include "shell/FeatureServices.h"
#include "shell/OpenFiles.h"

bool ShowChaptersInTab(const TMkChapters &chapters, const QString &fileLabel, const QString &caption)
{
    IMatroska *editor = Features().Matroska;
    if (!editor)
        return false;
    const int held = TabToFillAnew(*editor, fileLabel);
    const int index = held >= 0 ? held : editor->NewEmptyMatroskaTab();
    TMkChapters *tree = index >= 0 ? editor->MatroskaTabChapters(index) : nullptr;
    if (!tree)
        return false;
    chapters.CloneInto(tree);
    editor->RefreshMatroskaTab(index);
    editor->BindTabToFile(index, fileLabel, caption);
    // The run wrote these chapters into the tab's file: closing asks only after the user's changes.
    editor->MarkEditorTabSaved(index);
    return true;
}

bool ShowTagsInTab(const TMkTags &tags, const QString &fileLabel, const QString &caption)
{
    IMT_Tags *editor = Features().MT_Tags;
    if (!editor)
        return false;
    if (TabToFillAnew(*editor, fileLabel) < 0) {
        const int before = editor->EditorTabCount();
        editor->AddTagsTab(false);
        if (editor->EditorTabCount() <= before)
            return false;
    }
    // The tab filled is the current one (a new one's place follows the new-tab setting).
    const int current = editor->CurrentEditorTab();
    const int index = current >= 0 ? current : editor->EditorTabCount() - 1;
    TMkTags *tree = editor->TagsTabTags(index);
    if (!tree)
        return false;
    tags.CloneInto(tree);
    editor->FillTagsTreeOfTab(index);
    editor->BindTabToFile(index, fileLabel, caption);
    // The run wrote these tags into the tab's file: closing asks only after the user's changes.
    editor->MarkEditorTabSaved(index);
    return true;
}
