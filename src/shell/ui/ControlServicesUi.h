#pragma once
// The shared control services on the window's controls (decisions in shell/ControlServices.h).
#include "LanguageTexts.h"

#include <QString>

class QComboBox;
class QObject;
class QTreeWidget;
class QWidget;
class TFrm_mrv;
class TImageList;

// The frame-rate boxes of the time tool, the converter, the side window and the database.
void FillFpsLists(TFrm_mrv &window);
// Makes a combo box editable. Its new line edit is put right after the combo in the Tab order:
// made after the page's other controls it would sit at the end of the window's focus chain,
// where Shift+Tab jumps from the page's first control to the combo past those between.
void SetComboEditable(QComboBox *combo);
// Selects the matching rate in `combo` (or shows the text) and returns the rate.
long double FpsTextToIndex(const QString &text, QComboBox *combo);
// Refills a target-type box for a target-type value 0 to 7.
void FillTargetTypeList(QComboBox *combo, int value, const TImageList *images);
void FitComboDropDownWidth(QComboBox *combo);
void StepTreeNode(QTreeWidget *tree, bool forward);
// Combo boxes and list widgets.
void StepListItem(QWidget *control, bool forward, bool wrapForward);
// Enabled controls are white, disabled ones take the button face (check boxes keep theirs);
// `clear` empties edits and combo selections; memos are always emptied, check boxes unchecked.
void SetControlEnabled(QWidget *control, bool enable, bool clear);
void AutoFocusControl(QWidget *control);
bool MouseOverControlStart(const QWidget *control);
void SetMenuImages(TFrm_mrv &window);
// From now on until `owner` goes: a combo box takes the focus by click or key only, and the
// mouse wheel changes only a focused one; over any other it scrolls the page around it.
void InstallComboWheelGuard(QObject *owner);
