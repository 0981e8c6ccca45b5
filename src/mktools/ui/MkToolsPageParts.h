#pragma once
// What the linking and multi-MKV pages do alike around their job: the edition tree's view, the
// default edition's button, an edition name from the favourites and the result's chapters and
// tags shown in their editors.
#include "settings/SettingsInterface.h"

#include <QModelIndex>
#include <QString>

class QAbstractItemModel;
class QLineEdit;
class QToolButton;
class QTreeView;
class TMkChapters;
class TMkTags;

namespace mkui {

// The editions tree over `model`: one node chosen, dragged within itself, the number column to
// its contents, the name column stretched, the rest to their contents.
void SetupEditionTree(QTreeView *tree, QAbstractItemModel *model);
// Makes `node` the tree's current node (its edition opened for an entry).
void FocusTreeNode(QTreeView *tree, const QModelIndex &node);
// The default-edition button shows whether the chosen edition is the default one.
void ShowDefaultEdition(QToolButton *button, bool isDefault);
// A favourite of `type` into the edition name edit (appended when the favourite says so).
void PickEditionName(QLineEdit *edit, TFavoriteTextType type);
// The result's chapters and tags, as the XML they would be saved as, in new tabs of their
// editors bound to the given files; `changed` marks the tabs changed.
void ShowResultInEditors(TMkChapters *chapters, TMkTags *tags, const QString &chaptersFile, const QString &tagsFile,
                         bool changed);

} // namespace mkui
