#pragma once
// What the chapter tools' panels (multiple chapters, naming, split, time edit) do alike on the
// settings row of the chapter edits page, which they share with the editors' own sheets.
#include "base/SharedEnums.h"
#include "shell/ui/pages/ChapEditsPage.h"

class QWidget;

namespace chaptools {

// Hides the tool's sheet and shows the editor's own one in its place; `otherwise` stands for an
// editor without a sheet of its own. The converter's sheet stays hidden.
void ShowEditorSheet(const TChapEditsPageControls &page, TTabSheet *toolSheet, TMorvanes editor, TTabSheet *otherwise);

// Gives `control` the focus once its page is visible: the feature bar shows the page right after.
void FocusWhenShown(QWidget *control);

} // namespace chaptools
