#pragma once
// Makes the window's named controls and registers each under its name. The page builders
// (pages/) use it; later features add their controls to the pages the same way.
#include "ComponentRegistry.h"
#include "Controls.h"
#include "LanguageTexts.h"

#include <QList>
#include <QString>

class QSplitter;
class QTableWidget;
class QBoxLayout;

struct TBarButton
{
    QString Name;     // speed button; its holder panel is "Pan_" + Name
    int ImageIndex;   // in the bar's image list, -1 for none
    QString Caption;
};

class TPageBuilder
{
public:
    TPageBuilder(TComponentRegistry &registry, TImageList *iml16, TImageList *iml32,
                 TImageList *iml48);

    TComponentRegistry &Registry() { return m_registry; }
    TImageList *ImL16() const { return m_iml16; }
    TImageList *ImL32() const { return m_iml32; }
    TImageList *ImL48() const { return m_iml48; }

    // Each control is added to the parent's box layout when it has one.
    TPanel *Panel(QWidget *parent, const QString &name);
    TPageControl *PageControl(QWidget *parent, const QString &name, bool tabsVisible = true);
    TTabSheet *Page(TPageControl *pageControl, const QString &name, const QString &caption = QString());
    // A page whose caption is a text of the tables, in the language of the moment from now on.
    TTabSheet *Page(TPageControl *pageControl, const QString &name, const TLangText &caption);
    TSpeedButton *SpeedButton(QWidget *parent, const QString &name, const QIcon &icon,
                              const QString &caption = QString());
    TFocusButton *FocusButton(QWidget *parent, const QString &name);
    TVirtualStringTree *Tree(QWidget *parent, const QString &name);
    QSplitter *Splitter(QWidget *parent, const QString &name, Qt::Orientation orientation);
    QTableWidget *StringGrid(QWidget *parent, const QString &name);

    // A bar: the frame panel (2-pixel margin) around the bar panel, one holder panel per
    // button filled by its speed button, and the focus button behind them (none when
    // `focusName` is empty). Returns the frame panel.
    TPanel *Bar(QWidget *parent, const QString &frameName, const QString &barName,
                const QString &focusName, const QList<TBarButton> &buttons, TImageList *images,
                Qt::Orientation orientation, int frameExtent, int buttonWidth, int buttonHeight,
                bool captions);
    // A button row without frame (the tools' control bars); returns the bar panel.
    TPanel *ButtonRow(QWidget *parent, const QString &barName, const QList<TBarButton> &buttons,
                      TImageList *images, int buttonSize);

    // Vertical or horizontal box layout without margins for a container.
    static QBoxLayout *VBox(QWidget *w);
    static QBoxLayout *HBox(QWidget *w);

private:
    void addToParent(QWidget *parent, QWidget *child);
    // Registers a new control under its name and adds it to the parent.
    template <typename W>
    W *place(QWidget *parent, W *w, const QString &name, TComponentKind kind);
    TPanel *holder(QWidget *parent, const TBarButton &b, TImageList *images, int w, int h,
                   bool captions, bool iconAbove);

    TComponentRegistry &m_registry;
    TImageList *m_iml16;
    TImageList *m_iml32;
    TImageList *m_iml48;
};
