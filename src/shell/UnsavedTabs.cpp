#include "UnsavedTabs.h"

#include "ChapterEditorInterface.h"
#include "EditorDispatch.h"
#include "FeatureServices.h"
#include "FileDialogs.h"
#include "MessageDialogs.h"
#include "editors/EditorsInterface.h"
#include "base/Texts.h"

namespace {
// A piece of unsaved work: a tab of a tab editor, or the converter's edited list.
struct TChangedTab
{
    IChapterEditor *Editor = nullptr; // none: the converter
    int Page = -1;
};

QString captionOf(const TChangedTab &t)
{
    if (!t.Editor) {
        const IConverter *converter = Features().Converter;
        return converter ? converter->EditsCaption() : QString();
    }
    const QString caption = t.Editor->EditorTabCaption(t.Page);
    return caption.isEmpty() ? QStringLiteral("(%1)").arg(t.Page + 1) : caption;
}

// The caption with the editor's name: one file can be open in several editors at once (its
// chapters in the Matroska editor, its tags in the tags editor, its list in the converter).
QString captionWithEditorOf(const TChangedTab &t)
{
    if (!t.Editor)
        return captionOf(t) + QStringLiteral(" (") + LangComponentText(EditorCaptionTextId(mvConverter)) + QLatin1Char(')');
    for (const TMorvanes e : {mvMatroska, mvOGG, mvAVCHD, mvMTTags})
        if (ChapterEditorOf(e) == t.Editor)
            return captionOf(t) + QStringLiteral(" (") + LangComponentText(EditorCaptionTextId(e)) + QLatin1Char(')');
    return captionOf(t);
}

bool save(const TChangedTab &t)
{
    if (!t.Editor) {
        IConverter *converter = Features().Converter;
        return !converter || converter->SaveEdits();
    }
    const TSaveDialogForTab forTab(captionOf(t));
    return t.Editor->SaveEditorTab(t.Page);
}

// Asks about the tabs and saves them when asked; true when the caller may go on. nameEditors:
// the tabs may belong to several editors.
bool confirm(const QList<TChangedTab> &changed, bool nameEditors)
{
    if (changed.isEmpty())
        return true;
    QStringList captions;
    for (const TChangedTab &t : changed)
        captions << (nameEditors ? captionWithEditorOf(t) : captionOf(t));
    // Tabs of one caption (a disc run names its titles' tabs alike) are told apart by their files,
    // copies of one tab (one file in two tabs) by their places among the tabs.
    const QStringList plain = captions;
    for (int i = 0; i < captions.size(); ++i) {
        const TChangedTab &t = changed.at(i);
        const QString file = t.Editor ? t.Editor->EditorTabFile(t.Page) : QString();
        if (plain.count(plain.at(i)) > 1 && !file.isEmpty())
            captions[i] += QStringLiteral(" - ") + file;
    }
    const QStringList named = captions;
    for (int i = 0; i < captions.size(); ++i)
        if (named.count(named.at(i)) > 1 && changed.at(i).Editor)
            captions[i] += QStringLiteral(", ") + OwnText(QStringLiteral("tab %1")).arg(changed.at(i).Page + 1);
    switch (AskSaveChangedTabs(captions)) {
    case TUnsavedAnswer::Discard: return true;
    case TUnsavedAnswer::Cancel: return false;
    case TUnsavedAnswer::Save: break;
    }
    // A save that did not happen (no file chosen, a write error already told) stops the road.
    for (const TChangedTab &t : changed)
        if (!save(t))
            return false;
    return true;
}

bool converterChanged()
{
    const IConverter *converter = Features().Converter;
    return converter && converter->EditsChanged();
}
} // namespace

TUnsavedAnswer AskSaveChangedTabs(const QStringList &captions)
{
    QString message;
    if (captions.size() == 1) {
        message = OwnText(QStringLiteral("The tab \"%1\" has changes that were not saved.")).arg(captions.first());
    } else {
        message = OwnText(QStringLiteral("These tabs have changes that were not saved:")) + QStringLiteral("\r\n");
        for (const QString &c : captions)
            message += QStringLiteral("\r\n    ") + c;
    }
    message += QStringLiteral("\r\n\r\n") + OwnText(QStringLiteral("Save them?"));
    // Saving writes over files and discarding loses the changes: Enter presses Cancel.
    const int result = QuestionDlg(OwnText(QStringLiteral("Unsaved changes")), message, TMsgDlgType::mtWarning,
                                   {{LangComponentText(10), mrYes, true},
                                    {OwnText(QStringLiteral("Discard")), mrNo, true},
                                    {LangComponentText(28), mrCancel}});
    return result == mrYes ? TUnsavedAnswer::Save : result == mrNo ? TUnsavedAnswer::Discard : TUnsavedAnswer::Cancel;
}

bool ConfirmDiscardTabs(IChapterEditor &editor, const QList<int> &pages)
{
    QList<TChangedTab> changed;
    for (int page : pages)
        if (editor.EditorTabChanged(page))
            changed.append({&editor, page});
    return confirm(changed, false);
}

bool ConfirmDiscardAllEditors()
{
    QList<TChangedTab> changed;
    for (IChapterEditor *editor : ChapterEditors())
        for (int page = 0; page < editor->EditorTabCount(); ++page)
            if (editor->EditorTabChanged(page))
                changed.append({editor, page});
    if (converterChanged())
        changed.append(TChangedTab{});
    return confirm(changed, true);
}

bool ConfirmDiscardConverterEdits()
{
    return !converterChanged() || confirm({TChangedTab{}}, true);
}

QString ConverterKeptEditsText()
{
    return OwnText(QStringLiteral("Not opened: the converter keeps its unsaved changes."));
}
