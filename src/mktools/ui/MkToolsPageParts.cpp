/*
 * Shared helpers that set up a tree of editions, keep its current node and default button in step
 * with the caller's choice, and pass finished chapters and tags to their editors. They are free
 * functions that hold no state of their own: each works on the widgets, model or result it is
 * given. The favourites and the editors are reached through global services, and a step whose
 * service is absent is skipped without a message.
 */
#include "mktools/ui/MkToolsPageParts.h"

#include "base/XmlGuard.h"
#include "editors/EditorsInterface.h"
#include "mktools/MkToolsInterface.h"
#include "mktools/ui/MkToolsWidgets.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTagsXml.h"
#include "shell/FeatureServices.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/OpenFiles.h"

#include <QDomDocument>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>

namespace mkui {

void SetupEditionTree(QTreeView *tree, QAbstractItemModel *model)
{
    // The model comes first, because the header has no sections to set resize modes on until it is
    // attached.
    tree->setModel(model);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setDragDropMode(QAbstractItemView::DragDrop);
    tree->setDefaultDropAction(Qt::MoveAction);
    tree->setDropIndicatorShown(true);
    for (int column = 0; column < model->columnCount(); ++column)
        tree->header()->setSectionResizeMode(column, column == 1 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    // A tree's header stretches its last section by default, which would override the mode chosen
    // for that column.
    tree->header()->setStretchLastSection(false);
}

// An invalid index leaves the current node and selection as they were. Only the direct parent is
// expanded, which is enough for entries one level below an edition.
void FocusTreeNode(QTreeView *tree, const QModelIndex &node)
{
    if (!node.isValid())
        return;
    if (node.parent().isValid())
        tree->expand(node.parent());
    tree->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ShowDefaultEdition(QToolButton *button, bool isDefault)
{
    button->setIcon(isDefault ? themeIcon("starred", QStyle::SP_DialogApplyButton)
                              : themeIcon("non-starred", QStyle::SP_DialogResetButton));
    // Must precede setChecked, which has no effect on a button that is not checkable.
    button->setCheckable(true);
    button->setChecked(isDefault);
}

// The store is read as soon as ShowFavorites returns. An empty text keeps the field unchanged;
// with "Main" in the field, the favourite "Cut" gives "MainCut" when appending, as no separator is
// added, and "Cut" otherwise.
void PickEditionName(QLineEdit *edit, TFavoriteTextType type)
{
    IFrm_DFF *side = Features().Frm_DFF;
    if (!side || !FavoritesStore)
        return;
    side->ShowFavorites(type);
    const QString text = FavoritesStore->FavText();
    if (!text.isEmpty())
        edit->setText(FavoritesStore->FavAppend() ? edit->text() + text : text);
    edit->setFocus();
}

// Chapters and tags are handled independently: a null pointer, a missing editor or a failed
// conversion to XML skips only that half.
void ShowResultInEditors(TMkChapters *chapters, TMkTags *tags, const QString &chaptersFile, const QString &tagsFile,
                         bool changed)
{
    QString text, tagsText;
    QDomDocument doc, tagsDoc;
    // The documents pass the checks of every document the editors read.
    QString error;
    // The tab belongs to the file whether or not it is there.
    if (IMatroska *matroska = Features().Matroska; chapters && matroska && SaveChaptersXmlText(*chapters, text)) {
        if (!ParseXmlDocument(text, doc, error)) {
            ShowErrorMessage(error);
        } else {
            // An earlier run's tab of the file without changes is filled anew: one file, one tab.
            matroska->LoadChaptersXml(error, chaptersFile, TabToFillAnew(*matroska, chaptersFile) >= 0, &doc, -1);
            // Binding and the changed mark wait for a load that left no error text.
            if (error.isEmpty()) {
                matroska->BindTabToFile(-1, chaptersFile, QFileInfo(chaptersFile).fileName());
                if (changed)
                    matroska->MarkEditorTabChanged(-1);
            }
        }
    }
    if (IMT_Tags *editor = Features().MT_Tags; tags && editor && SaveTagsXmlText(tags, tagsText)) {
        if (!ParseXmlDocument(tagsText, tagsDoc, error)) {
            ShowErrorMessage(error);
        } else {
            editor->LoadTagsXmlIntoTab(error, tagsFile, TabToFillAnew(*editor, tagsFile) >= 0, &tagsDoc);
            if (error.isEmpty()) {
                // The tab title is the name cut from the path, so "out/tags.xml" gives "tags.xml"
                // even before the file exists.
                editor->BindTabToFile(-1, tagsFile, QFileInfo(tagsFile).fileName());
                if (changed)
                    editor->MarkEditorTabChanged(-1);
            }
        }
    }
}

} // namespace mkui
