/*
 * Swaps a chapter tool's sheet for the active editor's own one while the settings row is hidden,
 * and puts off a focus request until the event loop runs again.
 */
#include "ChapToolSheets.h"

#include <QTimer>
#include <QWidget>

namespace chaptools {

void ShowEditorSheet(const TChapEditsPageControls &page, TTabSheet *toolSheet, TMorvanes editor, TTabSheet *otherwise)
{
    TPageControl *set = page.PgC_ChapSettings;
    set->hide();
    set->setTabVisible(set->indexOf(toolSheet), false);
    TTabSheet *own = editor == mvMatroska ? page.TaS_ChapSet_Matroska
                     : editor == mvOGG    ? page.TaS_ChapSet_OGG
                     : editor == mvAVCHD  ? page.TaS_ChapSet_AVCHD
                                          : otherwise;
    const int i = set->indexOf(own);
    if (editor != mvConverter)
        set->setTabVisible(i, true);
    set->SetPageIndexQuietly(i);
    set->show();
}

void FocusWhenShown(QWidget *control)
{
    // With the control as the timer's context, a control destroyed before the timeout cancels the
    // call.
    QTimer::singleShot(0, control, [control] {
        if (control->isVisible())
            control->setFocus();
    });
}

} // namespace chaptools
