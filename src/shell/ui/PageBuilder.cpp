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

QBoxLayout *TPageBuilder::VBox(QWidget *w)
{
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}

QBoxLayout *TPageBuilder::HBox(QWidget *w)
{
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}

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

TPanel *TPageBuilder::Panel(QWidget *parent, const QString &name)
{
    auto *p = new TPanel;
    m_registry.Register(p, name, TComponentKind::Panel);
    addToParent(parent, p);
    return p;
}

TPageControl *TPageBuilder::PageControl(QWidget *parent, const QString &name, bool tabsVisible)
{
    auto *pc = new TPageControl;
    m_registry.Register(pc, name, TComponentKind::PageControl);
    pc->SetTabsVisible(tabsVisible);
    addToParent(parent, pc);
    return pc;
}

TTabSheet *TPageBuilder::Page(TPageControl *pageControl, const QString &name, const QString &caption)
{
    // Pages without a fixed caption get theirs from the caption pass.
    TTabSheet *page = pageControl->AddPage(name, caption);
    m_registry.Register(page, name, TComponentKind::TabSheet);
    return page;
}

TSpeedButton *TPageBuilder::SpeedButton(QWidget *parent, const QString &name, const QIcon &icon,
                                        const QString &caption)
{
    auto *b = new TSpeedButton;
    m_registry.Register(b, name, TComponentKind::SpeedButton);
    b->setIcon(icon);
    b->setText(caption);
    if (caption.isEmpty())
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToParent(parent, b);
    return b;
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
    auto *t = new TVirtualStringTree;
    m_registry.Register(t, name, TComponentKind::VirtualStringTree);
    addToParent(parent, t);
    return t;
}

QSplitter *TPageBuilder::Splitter(QWidget *parent, const QString &name, Qt::Orientation orientation)
{
    auto *s = new QSplitter(orientation);
    m_registry.Register(s, name, TComponentKind::Splitter);
    s->setHandleWidth(4);
    s->setChildrenCollapsible(false);
    addToParent(parent, s);
    return s;
}

QTableWidget *TPageBuilder::StringGrid(QWidget *parent, const QString &name)
{
    auto *g = new QTableWidget;
    m_registry.Register(g, name, TComponentKind::StringGrid);
    addToParent(parent, g);
    return g;
}

TPanel *TPageBuilder::holder(QWidget *parent, const TBarButton &b, TImageList *images, int w, int h,
                             bool captions, bool iconAbove)
{
    TPanel *hold = Panel(parent, QStringLiteral("Pan_") + b.Name);
    if (w > 0)
        hold->setFixedWidth(w);
    if (h > 0)
        hold->setFixedHeight(h);
    VBox(hold);
    const QIcon icon = images && b.ImageIndex >= 0 ? images->Icon(b.ImageIndex) : QIcon();
    TSpeedButton *sb = SpeedButton(hold, b.Name, icon, captions ? b.Caption : QString());
    sb->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (images)
        sb->setIconSize(QSize(images->Size(), images->Size()));
    if (iconAbove)
        sb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return hold;
}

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
    bl->addStretch(1);
    if (!focusName.isEmpty())
        FocusButton(frame, focusName);
    return frame;
}

TPanel *TPageBuilder::ButtonRow(QWidget *parent, const QString &barName,
                                const QList<TBarButton> &buttons, TImageList *images, int buttonSize)
{
    TPanel *bar = Panel(parent, barName);
    bar->setFixedHeight(buttonSize + 4);
    QBoxLayout *bl = HBox(bar);
    bl->setContentsMargins(2, 2, 2, 2);
    for (const TBarButton &b : buttons) {
        TImageList *list = images;
        int index = b.ImageIndex;
        // Negative numbers below -1 pick the 48-pixel list: -(index + 2).
        if (index < -1) {
            list = m_iml48;
            index = -(index + 2);
        }
        holder(bar, TBarButton{b.Name, index, b.Caption}, list, buttonSize, buttonSize, false, false);
    }
    bl->addStretch(1);
    return bar;
}
