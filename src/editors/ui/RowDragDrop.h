#pragma once
// Moving rows of a flat panel list by drag and drop inside the same view: the drop position
// (above, on, below a row, or below all rows) goes through RowDropTarget; the caller moves its
// model item and the view shows the model by position.
#include <functional>

class QTreeView;

// move(from, to) moves the item; the view then focuses the target row.
void EnableRowDragDrop(QTreeView *view, std::function<void(int from, int to)> move);
