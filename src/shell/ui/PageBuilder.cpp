/*
 * Creates the widgets the pages are made of, registers them by name and puts them into their
 * parents. Most methods go through place, which registers the widget and leaves it to addToParent
 * to find the right way in: splitter, box layout or plain parent. Bars and button rows are put
 * together from the smaller methods, with a holder panel around each button. Widgets join a layout
 * in the order of the calls, so that order decides the arrangement on screen.
 */
#include "PageBuilder.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTableWidget>

TPageBuilder::TPageBuilder(TComponentRegistry &registry, TImageList *iml16, TImageList *iml32,
                           TImageList *iml48)
    : m_registry(registry), m_iml16(iml16), m_iml32(iml32), m_iml48(iml48)
{
}

namespace {
// Qt styles give a new layout margins and spacing of their own; both are set to 0 so that fixed
// sizes add up exactly. The constructor installs the layout on w, which must not have one yet.
template <typename Box>
QBoxLayout *tightBox(QWidget *w)
{
    auto *l = new Box(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}
} // namespace

QBoxLayout *TPageBuilder::VBox(QWidget *w) { return tightBox<QVBoxLayout>(w); }

QBoxLayout *TPageBuilder::HBox(QWidget *w) { return tightBox<QHBoxLayout>(w); }

// A null parent leaves the widget for the caller to place. A splitter takes it as its next pane;
// any other parent adopts it and, if it has a box layout, appends it there. Without such a layout
// the child keeps its own position.
void TPageBuilder::addToParent(QWidget *parent, QWidget *child)
{
    if (!parent)
        return;
    if (auto *split = qobject_cast<QSplitter *>(parent)) {
        split->addWidget(child);
        return;
    }
    child->setParent(parent);
    if (auto *box = qobject_cast<QBoxLayout *>(parent->layout()))
        box->addWidget(child);
}

template <typename W>
W *TPageBuilder::place(QWidget *parent, W *w, const QString &name, TComponentKind kind)
{
    m_registry.Register(w, name, kind);
    addToParent(parent, w);
    return w;
}

TPanel *TPageBuilder::Panel(QWidget *parent, const QString &name)
{
    return place(parent, new TPanel, name, TComponentKind::Panel);
}

TPageControl *TPageBuilder::PageControl(QWidget *parent, const QString &name, bool tabsVisible)
{
    auto *pc = new TPageControl;
    pc->SetTabsVisible(tabsVisible);
    return place(parent, pc, name, TComponentKind::PageControl);
}

// AddPage already puts the page into the control, so it is only registered here; place would add
// it to a parent a second time.
TTabSheet *TPageBuilder::Page(TPageControl *pageControl, const QString &name, const QString &caption)
{
    // Pages without a fixed caption get theirs from the caption pass.
    TTabSheet *page = pageControl->AddPage(name, caption);
    m_registry.Register(page, name, TComponentKind::TabSheet);
    return page;
}

// Starts without a fixed caption and ties the tab's text to the language texts instead.
TTabSheet *TPageBuilder::Page(TPageControl *pageControl, const QString &name, const TLangText &caption)
{
    TTabSheet *page = Page(pageControl, name);
    SetLanguageText(page, TLanguageTextSlot::TabCaption, caption);
    return page;
}

TSpeedButton *TPageBuilder::SpeedButton(QWidget *parent, const QString &name, const QIcon &icon,
                                        const QString &caption)
{
    auto *b = new TSpeedButton;
    b->setIcon(icon);
    b->setText(caption);
    if (caption.isEmpty())
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return place(parent, b, name, TComponentKind::SpeedButton);
}

TFocusButton *TPageBuilder::FocusButton(QWidget *parent, const QString &name)
{
    // Not in the parent's layout: it sits behind the bar panel at the frame's corner.
    auto *b = new TFocusButton(parent);
    m_registry.Register(b, name, TComponentKind::PlainButton);
    b->move(0, 0);
    b->lower();
    return b;
}

TVirtualStringTree *TPageBuilder::Tree(QWidget *parent, const QString &name)
{
    return place(parent, new TVirtualStringTree, name, TComponentKind::VirtualStringTree);
}

QSplitter *TPageBuilder::Splitter(QWidget *parent, const QString &name, Qt::Orientation orientation)
{
    auto *s = new QSplitter(orientation);
    s->setHandleWidth(4);
    // Keeps the user from dragging a pane down to nothing.
    s->setChildrenCollapsible(false);
    return place(parent, s, name, TComponentKind::Splitter);
}

QTableWidget *TPageBuilder::StringGrid(QWidget *parent, const QString &name)
{
    return place(parent, new QTableWidget, name, TComponentKind::StringGrid);
}

// Wraps one button in a panel named after it: a button "SpB_X" sits in "Pan_SpB_X". A width or
// height of 0 or less leaves that direction to the layout, and the button expands to fill the
// panel.
TPanel *TPageBuilder::holder(QWidget *parent, const TBarButton &b, TImageList *images, int w, int h,
                             bool captions, bool iconAbove)
{
    TPanel *hold = Panel(parent, QStringLiteral("Pan_") + b.Name);
    if (w > 0)
        hold->setFixedWidth(w);
    if (h > 0)
        hold->setFixedHeight(h);
    VBox(hold);
    // A missing list or a negative index gives a button without an icon.
    const QIcon icon = images && b.ImageIndex >= 0 ? images->Icon(b.ImageIndex) : QIcon();
    TSpeedButton *sb = SpeedButton(hold, b.Name, icon, captions ? b.Caption : QString());
    sb->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (images)
        sb->setIconSize(QSize(images->Size(), images->Size()));
    // Set after SpeedButton has run, since that picks the icon-only style for an empty caption and
    // would otherwise have the last word.
    if (iconAbove)
        sb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return hold;
}

// Nests a bar panel with the buttons in a frame. frameExtent is the frame's height for a
// horizontal bar and its width for a vertical one; the margins of 2 take 4 off it, so 40 leaves 36
// for the bar.
TPanel *TPageBuilder::Bar(QWidget *parent, const QString &frameName, const QString &barName,
                          const QString &focusName, const QList<TBarButton> &buttons,
                          TImageList *images, Qt::Orientation orientation, int frameExtent,
                          int buttonWidth, int buttonHeight, bool captions)
{
    TPanel *frame = Panel(parent, frameName);
    if (orientation == Qt::Horizontal)
        frame->setFixedHeight(frameExtent);
    else
        frame->setFixedWidth(frameExtent);
    QBoxLayout *fl = VBox(frame);
    fl->setContentsMargins(2, 2, 2, 2);
    TPanel *bar = Panel(frame, barName);
    QBoxLayout *bl = orientation == Qt::Horizontal ? HBox(bar) : VBox(bar);
    for (const TBarButton &b : buttons)
        holder(bar, b, images, buttonWidth, buttonHeight, captions, orientation == Qt::Vertical);
    // The stretch takes up the spare room, so the buttons stay together at the start of the bar.
    bl->addStretch(1);
    if (!focusName.isEmpty())
        FocusButton(frame, focusName);
    return frame;
}

TPanel *TPageBuilder::ButtonRow(QWidget *parent, const QString &barName,
                                const QList<TBarButton> &buttons, TImageList *images, int buttonSize)
{
    TPanel *bar = Panel(parent, barName);
    // The 4 extra pixels are the margins of 2 above and below: buttons of 32 give a row 36 high.
    bar->setFixedHeight(buttonSize + 4);
    QBoxLayout *bl = HBox(bar);
    bl->setContentsMargins(2, 2, 2, 2);
    for (const TBarButton &b : buttons) {
        TImageList *list = images;
        int index = b.ImageIndex;
        // Negative numbers below -1 pick the 48-pixel list: -(index + 2).
        if (index < -1) {
            list = m_iml48;
            // So -2 gives image 0 and -3 gives image 1 of that list, while -1 does not get here
            // and still means no icon.
            index = -(index + 2);
        }
        // Passes on a copy with the resolved index. Its caption is not shown, because captions is
        // false.
        holder(bar, TBarButton{b.Name, index, b.Caption}, list, buttonSize, buttonSize, false, false);
    }
    bl->addStretch(1);
    return bar;
}
