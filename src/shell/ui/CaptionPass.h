#pragma once
// The language pass of the window: on every change of language it gives every text bound to a
// control (shell/ui/LanguageTexts.h) its text in the new language, puts the texts of the caption
// map into the named controls of the main window, the side window and the shortcut dialog, and
// runs the refills. It applies to the targets that exist at that moment; a control made later
// takes its texts in the language of its making.
#include "base/Texts.h"
#include "shell/CaptionMap.h"

#include <QObject>

class TFrm_mrv;
class QLabel;
class QWidget;

class TCaptionPass : public QObject, public ICaptionPass
{
    Q_OBJECT
public:
    // Registers itself with the language switch; a child of the window.
    explicit TCaptionPass(TFrm_mrv &window);
    ~TCaptionPass() override;

    void ApplyCaptions() override;
    // While held, ApplyCaptions does nothing (the start applies them once, at its end).
    void SetHeld(bool held) { m_held = held; }

    // The control of a target in its area's window; nullptr when it is not made (yet). A name
    // "X.f0x618" stands for the label of the labelled edit X.
    QObject *Target(const QString &name) const;
    // The state the state-dependent rows read now.
    TCaptionState State() const;

    // The text of one property of a control (false when the control has no such property or
    // item); the same for setting it.
    static bool ReadProperty(QObject *object, TCaptionProperty property, int index, QString &text);
    static bool WriteProperty(QObject *object, TCaptionProperty property, int index, const QString &text);
    // The label of a labelled edit: its buddy label or the label of its form row.
    static QLabel *EditLabel(QWidget *edit);

private:
    void applyRow(const TCaptionRow &row);

    TFrm_mrv &m_window;
    bool m_held = false;
};
