#pragma once
// The window's control classes: thin toolkit widgets with the behaviour the layout expects
// (flat speed buttons on coloured holder panels, page controls whose tabs can be hidden,
// image lists by number).
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

// A plain panel with a solid background colour.
class TPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TPanel(QWidget *parent = nullptr);
    // Colour in the settings' notation $00BBGGRR; system colours give the palette's button face.
    void SetColor(quint32 color);
    quint32 Color() const { return m_color; }

private:
    quint32 m_color = 0x8000000F;
};

// Flat button with icon and caption; it takes its holder panel's colour.
class TSpeedButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget *parent = nullptr);
    void SetFontColor(quint32 color);
};

// Page of a page control.
class TTabSheet : public QWidget
{
    Q_OBJECT
public:
    explicit TTabSheet(QWidget *parent = nullptr) : QWidget(parent) {}
};

// The tab row of every page control. It measures its tabs again when it shows with other texts
// than it laid them out for: texts set while it was hidden (a change of language) would otherwise
// keep the widths of the texts before, as the toolkit forgets a pending layout when a tab's
// visibility is set to what it already is. It is a stop of the Tab key only while it shows a tab:
// a row the window hides, or one without a tab to show (no file open), is nothing a user can see
// the focus on. Without a meta-object of its own: to look-ups by class it is the tab bar it was.
class TTabRow : public QTabBar
{
public:
    explicit TTabRow(QWidget *parent = nullptr);
    // Whether the page control shows the row at all.
    void SetShown(bool shown);

protected:
    void showEvent(QShowEvent *event) override;
    void tabLayoutChange() override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    QStringList texts() const;
    void takeFocusWhenShowing();
    bool m_shown = true;
    QStringList m_laidOut; // the texts of the last layout
};

class TPageControl : public QTabWidget
{
    Q_OBJECT
public:
    explicit TPageControl(QWidget *parent = nullptr);
    TTabSheet *AddPage(const QString &name, const QString &caption = QString());
    // Hides or shows the whole tab row (pages switched by the bars, not by tabs).
    void SetTabsVisible(bool visible);
    bool TabsVisible() const;
    // Sets the current page without change notifications.
    void SetPageIndexQuietly(int index);
    // Accept only drags that started on this control's own tabs (moving a tab).
    void SetTabDragOnly(bool on) { m_tabDragOnly = on; }
    bool AcceptsDragFrom(QObject *source) const;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;

private:
    bool m_tabDragOnly = false;
};

// Tree and list control of the editors and tools.
class TVirtualStringTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TVirtualStringTree(QWidget *parent = nullptr);
};

// Captioned divider line: the caption, then a line to the right edge. A label, so the caption
// pass and buddies treat it as one.
class TDivider : public QLabel
{
    Q_OBJECT
public:
    explicit TDivider(QWidget *parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Focus button of a bar: never seen, only takes the keyboard focus.
class TFocusButton : public QPushButton
{
    Q_OBJECT
public:
    explicit TFocusButton(QWidget *parent = nullptr);
};

// Icons by number at one size.
class TImageList : public QObject
{
    Q_OBJECT
public:
    TImageList(int size, QObject *parent = nullptr);
    int Size() const { return m_size; }
    // The icon at `index`, an empty icon for a number without one.
    QIcon Icon(int index) const;
    void SetIcon(int index, const QIcon &icon) { m_icons.insert(index, icon); }
    int Count() const { return m_icons.size(); }

private:
    int m_size;
    QMap<int, QIcon> m_icons;
};

// The action list: owner of the window's actions.
class TActionList : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};

// Font and colour dialogs of the settings page: run on demand.
class TFontDialog : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    QString FontName;
    bool Execute(QWidget *parent);
};

class TColorDialog : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    quint32 Color = 0;
    bool Execute(QWidget *parent);
};

