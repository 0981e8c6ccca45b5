#pragma once
// The shared control services on the window's controls (decisions in shell/ControlServices.h).
#include "base/Texts.h"

#include <QString>

class QComboBox;
class QObject;
class QTreeWidget;
class QWidget;
class TFrm_mrv;
class TImageList;

// The frame-rate boxes of the time tool, the converter, the side window and the database.
void FillFpsLists(TFrm_mrv &window);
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
// Texts of controls made outside the caption map (a tab's labels, a page's hints) that follow
// the language: the text with `id` of a table ('c' components, 'd' dialogs, 'h' help) and a
// literal suffix, set now and again by the caption pass in each new language.
enum class TLanguageTextSlot { Caption, Hint, Placeholder, TabCaption };
void SetLanguageText(QWidget *control, TLanguageTextSlot slot, char table, int id, const QString &suffix = QString());
// The same with one of our own texts (base/Texts.h OwnText), by its English text.
void SetLanguageText(QWidget *control, TLanguageTextSlot slot, const QString &ownEnglish);
// The same with a text of several pieces.
void SetLanguageText(QWidget *control, TLanguageTextSlot slot, const TLangText &text);
// The slot shows a text of its own from now on (a file path): the pass leaves it alone.
void ClearLanguageText(QWidget *control, TLanguageTextSlot slot);
// A hint that is help text `helpId`.
void SetHelpHint(QWidget *control, int helpId);
// A hint given as text by a helper that builds a control: when it is a text of the tables in
// the current language it follows the language from now on, else it is shown as it is.
void SetHintText(QWidget *control, const QString &text);
// Gives every such text under `root` in the current language.
void ReapplyLanguageTexts(QObject *root);
// From now on until `owner` goes: a combo box takes the focus by click or key only, and the
// mouse wheel changes only a focused one; over any other it scrolls the page around it.
void InstallComboWheelGuard(QObject *owner);
