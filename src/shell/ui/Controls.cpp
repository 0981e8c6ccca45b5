#include "Controls.h"

#include "ColorsUi.h"

#include <QApplication>
#include <QColorDialog>
#include <QDragEnterEvent>
#include <QFontDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTabBar>
#include <QToolButton>

TPanel::TPanel(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

void TPanel::SetColor(quint32 color)
{
    m_color = color;
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(color));
    setPalette(p);
}

TSpeedButton::TSpeedButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void TSpeedButton::SetFontColor(quint32 color)
{
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, ToQColor(color));
    p.setColor(QPalette::WindowText, ToQColor(color));
    setPalette(p);
}

TTabRow::TTabRow(QWidget *parent) : QTabBar(parent)
{
    setObjectName(QStringLiteral("qt_tabwidget_tabbar"));
    takeFocusWhenShowing();
}

void TTabRow::SetShown(bool shown)
{
    m_shown = shown;
    setVisible(shown);
    takeFocusWhenShowing();
}

void TTabRow::showEvent(QShowEvent *event)
{
    QTabBar::showEvent(event);
    if (texts() != m_laidOut) {
        // Measured again as after a change of font: the text sizes kept are dropped, the tabs laid out.
        QEvent remeasure(QEvent::FontChange);
        QTabBar::changeEvent(&remeasure);
    }
}

void TTabRow::tabLayoutChange()
{
    QTabBar::tabLayoutChange();
    m_laidOut = texts();
    takeFocusWhenShowing();
}

QStringList TTabRow::texts() const
{
    QStringList t;
    for (int i = 0; i < count(); ++i)
        t << tabText(i);
    return t;
}

void TTabRow::tabInserted(int index)
{
    QTabBar::tabInserted(index);
    takeFocusWhenShowing();
}

void TTabRow::tabRemoved(int index)
{
    QTabBar::tabRemoved(index);
    takeFocusWhenShowing();
}

void TTabRow::takeFocusWhenShowing()
{
    bool showsTab = false;
    for (int i = 0; i < count() && !showsTab; ++i)
        showsTab = isTabVisible(i);
    setFocusPolicy(m_shown && showsTab ? Qt::TabFocus : Qt::NoFocus);
    // The last tab went while the row had the focus: it goes on to the next control.
    if (focusPolicy() == Qt::NoFocus && hasFocus())
        focusNextPrevChild(true);
}

TPageControl::TPageControl(QWidget *parent) : QTabWidget(parent)
{
    setTabBar(new TTabRow(this));
    setDocumentMode(true);
    // The arrows that scroll a long tab row are for the mouse; the keys move along the row
    // from its focused tab. As stops of the Tab key they would be controls without help.
    for (QToolButton *arrow : tabBar()->findChildren<QToolButton *>())
        arrow->setFocusPolicy(Qt::NoFocus);
}

TTabSheet *TPageControl::AddPage(const QString &name, const QString &caption)
{
    auto *page = new TTabSheet;
    page->setObjectName(name);
    addTab(page, caption);
    return page;
}

void TPageControl::SetTabsVisible(bool visible)
{
    // The page control hands the focus on to its tab row: a hidden row that still took the
    // focus would be a stop of the Tab key that nothing can leave.
    static_cast<TTabRow *>(tabBar())->SetShown(visible);
}
bool TPageControl::TabsVisible() const { return !tabBar()->isHidden(); }

void TPageControl::SetPageIndexQuietly(int index)
{
    const QSignalBlocker block(this);
    setCurrentIndex(index);
}

bool TPageControl::AcceptsDragFrom(QObject *source) const
{
    return source && (source == this || source == tabBar());
}

void TPageControl::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_tabDragOnly && !AcceptsDragFrom(event->source())) {
        event->ignore();
        return;
    }
    QTabWidget::dragEnterEvent(event);
}

void TPageControl::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_tabDragOnly && !AcceptsDragFrom(event->source())) {
        event->ignore();
        return;
    }
    QTabWidget::dragMoveEvent(event);
}

TVirtualStringTree::TVirtualStringTree(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(false);
    header()->setStretchLastSection(true);
}

TDivider::TDivider(QWidget *parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TDivider::minimumSizeHint() const
{
    // The whole caption and a short piece of line.
    const QSize text = QLabel::minimumSizeHint();
    return {text.width() + 16, text.height()};
}

void TDivider::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    QPainter p(this);
    const int left = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text()) + contentsMargins().left() + 6;
    const int y = height() / 2;
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(left, y, width() - 1, y);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(left, y + 1, width() - 1, y + 1);
}

TFocusButton::TFocusButton(QWidget *parent) : QPushButton(parent)
{
    setFlat(true);
    setFixedSize(1, 1);
    // Given the focus by its bar's keys only: a control nobody sees is no stop of the Tab key.
    setFocusPolicy(Qt::ClickFocus);
}

TImageList::TImageList(int size, QObject *parent) : QObject(parent), m_size(size) {}

QIcon TImageList::Icon(int index) const { return m_icons.value(index); }

bool TFontDialog::Execute(QWidget *parent)
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, QFont(FontName), parent);
    if (ok)
        FontName = font.family();
    return ok;
}

bool TColorDialog::Execute(QWidget *parent)
{
    const QColor c = QColorDialog::getColor(ToQColor(Color), parent);
    if (!c.isValid())
        return false;
    Color = quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
    return true;
}
