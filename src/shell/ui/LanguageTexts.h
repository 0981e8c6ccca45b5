#pragma once
// How a text a control keeps follows a change of language (CONTRIBUTING.md, "Texts and the
// language"): it is bound to the control where it is set, and the language pass makes every
// bound text of every window again in the new language. The caption map binds the named controls
// of its data the same way; contents without a slot of their own (a tree built from the tables)
// are refilled by their owner from OnLanguageChange.
#include "base/Texts.h"

#include <QList>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QObject;
class QWidget;
class TComponentRegistry;

// The text slots of a control: the caption of a label, button, group box or action, its hint,
// the grey text of an edit, the caption of the tab that shows the control, the title of a window.
enum class TLanguageTextSlot { Caption, Hint, Placeholder, TabCaption, WindowTitle };

// Shows `text` in the slot now and after every change of language. The binding holds while the
// slot shows the text it gave: a control that shows something else later (a file name) keeps
// that. `control` is a widget or an action.
void SetLanguageText(QObject *control, TLanguageTextSlot slot, const TLangText &text);
// The same for one text of a table ('c' components, 'd' dialogs, 'h' help) with a literal suffix,
// and for one of our own texts by its English text.
void SetLanguageText(QObject *control, TLanguageTextSlot slot, char table, int id, const QString &suffix = QString());
void SetLanguageText(QObject *control, TLanguageTextSlot slot, const QString &ownEnglish);
// The slot shows a text of its own from now on: the pass leaves it alone.
void ClearLanguageText(QObject *control, TLanguageTextSlot slot);
// A hint that is help text `helpId`.
void SetHelpHint(QWidget *control, int helpId);

// Items of a list box that follow the language: item `index` shows `text` (the item is there),
// the add form appends the items, the insert form puts one at `index`. A bound item is found
// again by the text it shows, wherever other items moved it; one that shows another text now is
// data. A signal blocker keeps the box's handlers quiet while a text changes.
void SetLanguageItem(QComboBox *combo, int index, const TLangText &text);
void AddLanguageItems(QComboBox *combo, const QList<TLangText> &items);
void InsertLanguageItem(QComboBox *combo, int index, const TLangText &text);

// A control being made with a slot bound, handed on: reg(WithLanguageText(new QCheckBox,
// TLanguageTextSlot::Caption, TLangText::Component(194)), ...).
template <class T> T *WithLanguageText(T *control, TLanguageTextSlot slot, const TLangText &text)
{
    SetLanguageText(control, slot, text);
    return control;
}
// A label of a form row with its caption bound, the buddy of `field` when it is given.
QLabel *LanguageLabel(const TLangText &text, QWidget *field = nullptr);
// The same as a named control of the window: registered as `name`, a child of `parent`.
QLabel *NamedLabel(TComponentRegistry &registry, QWidget *parent, const QString &name, const TLangText &text,
                   QWidget *field = nullptr);

// Runs `refill` after every change of language until `owner` goes: for contents the owner builds
// from the tables without a slot to bind (a tree's items, a list mixing data and texts).
void OnLanguageChange(QObject *owner, std::function<void()> refill);

// The language pass's part: every bound text in every window, then (RunLanguageRefills) the
// refills in the order they were given. The window's pass (shell/ui/CaptionPass.h) runs them
// around the caption map and says so; without a window (a page's own test) a change of language
// runs them by itself.
void ReapplyLanguageTexts();
void RunLanguageRefills();
void SetWindowLanguagePass(bool present);
