#pragma once
// The window side of the bars: paints panels and captions, shows pages and bars, and is the
// target of the bar buttons' handlers (clicks, releases, wheel turns, hover and focus events,
// bound by the window's event binder) that call the bar controllers (shell/Bars.h). Every bar button gets a tooltip: its help text for the active
// editor, else its caption.
#include "shell/Bars.h"

#include <QObject>
#include <QStringList>

class TFrm_mrv;
class TSpeedButton;
class TPanel;

class TBarsView : public QObject, public IBarsView
{
    Q_OBJECT
public:
    explicit TBarsView(TFrm_mrv &window);

    // Takes the bar buttons of the window and sets the targets of the bars' handlers.
    void Attach(TXBar &bars);
    // Tooltips of every bar button for the active editor and language.
    void RefreshToolTips();
    // After a change of captions: the file and side bars' captions break again to fit.
    void RefitCaptions();

    void PaintBarPanels(TColor color) override;
    void PaintFramePanels(TColor color) override;
    void PaintHolderPanels(TColor color) override;
    void PaintCaptions(TColor color) override;
    void PaintHolder(const QString &button, TColor color) override;
    void PaintCaption(const QString &button, TColor color) override;
    void PaintFrame(const QString &focusButton, TColor color) override;
    bool TakeFocus(const QString &focusButton) override;
    void ShowAreaPage(int area) override;
    void ShowEditorSubBar(TMorvanes editor) override;
    void ShowEditorTabs(TMorvanes editor) override;
    void SetSaveGlyphs(int imageIndex) override;
    void SetNewGlyph(int imageIndex) override;
    void SetBarVisible(TXBars bar, bool visible) override;
    void ShowToolPage(TFeatureTool tool, TMorvanes editor, const QString &caption) override;
    bool HasCurrentTab(TMorvanes editor) override;
    int CurrentTabChapters(TMorvanes editor) override;

private:
    template <class T> T *find(const QString &name) const;
    void hookButton(TSpeedButton *button);
    void buttonEnter(const QString &name);
    void buttonLeave(const QString &name);
    void buttonRelease(const QString &name, TMouseButton mouse, TBarShiftState shift);
    // Targets of the bars' handlers (shell/EventHandlers.h).
    void installHandlers();
    void buttonWheel(const QString &name, int delta);
    void buttonClick(const QString &name);

    TFrm_mrv &m_window;
    TXBar *m_bars = nullptr;
    QStringList m_buttons;
};

// Whether a speed button belongs to a bar (side, selector, file, feature or control bar).
bool IsBarButton(const QString &name);
// The bars' bindings of their buttons, panels and focus buttons to their handlers.
class TBindingTable;
void AddBarBindings(TBindingTable &table);

// Makes the bars over the main window (MainForm) for the feature factories.
IXBar *MakeBars();
