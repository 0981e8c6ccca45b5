#include "GeometryDump.h"

#include "base/TextFiles.h"
#include "shell/StatusBar.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTimer>
#include <QTreeView>

namespace {

QJsonArray RectOf(const QWidget *w, QRect r)
{
    const QPoint p = w->mapToGlobal(r.topLeft());
    return {p.x(), p.y(), r.width(), r.height()};
}

// The rows an item view shows, top to bottom, with the text of every column.
QJsonArray RowsOf(const QAbstractItemView *view)
{
    QJsonArray rows;
    const auto *tree = qobject_cast<const QTreeView *>(view);
    const QWidget *port = view->viewport();
    QModelIndex idx = view->indexAt(QPoint(1, 1));
    for (int n = 0; idx.isValid() && n < 200; ++n) {
        const QRect r = view->visualRect(idx);
        if (r.top() > port->height())
            break;
        QJsonArray texts;
        for (int c = 0; c < view->model()->columnCount(idx.parent()); ++c)
            texts.append(idx.sibling(idx.row(), c).data().toString());
        rows.append(QJsonObject{{QStringLiteral("texts"), texts},
                                {QStringLiteral("rect"), RectOf(port, r)},
                                {QStringLiteral("selected"), view->selectionModel() &&
                                     view->selectionModel()->isSelected(idx)}});
        idx = tree ? tree->indexBelow(idx) : idx.sibling(idx.row() + 1, 0);
    }
    return rows;
}

QJsonArray ActionsOf(const QWidget *w, const std::function<QRect(QAction *)> &geometry)
{
    QJsonArray items;
    for (QAction *a : w->actions()) {
        const QRect r = geometry(a);
        if (a->isVisible() && !a->isSeparator() && r.isValid())
            items.append(QJsonObject{{QStringLiteral("text"), a->text()}, {QStringLiteral("rect"), RectOf(w, r)},
                                     {QStringLiteral("enabled"), a->isEnabled()}});
    }
    return items;
}

// A control the Tab key is to reach: it takes the focus by Tab itself, not through another.
bool IsTabStop(const QWidget *w) { return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy(); }

void AddWidget(QJsonArray &out, const QWidget *w)
{
    QJsonObject o{{QStringLiteral("name"), w->objectName()},
                  {QStringLiteral("class"), QString::fromLatin1(w->metaObject()->className())},
                  {QStringLiteral("rect"), RectOf(w, w->rect())},
                  {QStringLiteral("enabled"), w->isEnabled()}};
    // The control the mouse entered last (its enter hooks have run).
    if (w->underMouse())
        o.insert(QStringLiteral("hover"), true);
    if (w->isWindow())
        o.insert(QStringLiteral("title"), w->windowTitle());
    if (IsTabStop(w)) {
        // Unnamed stops are told apart by their object, which lives as long as the control.
        o.insert(QStringLiteral("tabStop"), true);
        o.insert(QStringLiteral("id"), QString::number(quintptr(w), 16));
    }
    // The nearest named ancestor tells apart the unnamed controls of a page.
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_"))) {
            o.insert(QStringLiteral("parent"), p->objectName());
            break;
        }
    if (const auto *b = qobject_cast<const QAbstractButton *>(w)) {
        o.insert(QStringLiteral("text"), b->text());
        o.insert(QStringLiteral("checked"), b->isChecked());
    } else if (const auto *l = qobject_cast<const QLabel *>(w)) {
        o.insert(QStringLiteral("text"), l->text());
    } else if (const auto *e = qobject_cast<const QLineEdit *>(w)) {
        // A password field as it shows: masked.
        o.insert(QStringLiteral("text"), e->echoMode() == QLineEdit::Normal ? e->text() : e->displayText());
        if (e->echoMode() != QLineEdit::Normal)
            o.insert(QStringLiteral("masked"), true);
    } else if (const auto *s = qobject_cast<const QAbstractSpinBox *>(w)) {
        o.insert(QStringLiteral("text"), s->text());
    } else if (const auto *c = qobject_cast<const QComboBox *>(w)) {
        o.insert(QStringLiteral("text"), c->currentText());
    } else if (const auto *t = qobject_cast<const QTabBar *>(w)) {
        QJsonArray tabs;
        for (int i = 0; i < t->count(); ++i)
            tabs.append(QJsonObject{{QStringLiteral("text"), t->tabText(i)},
                                    {QStringLiteral("rect"), RectOf(t, t->tabRect(i))}});
        o.insert(QStringLiteral("tabs"), tabs);
        o.insert(QStringLiteral("current"), t->currentIndex());
    } else if (const auto *v = qobject_cast<const QAbstractItemView *>(w); v && v->model()) {
        o.insert(QStringLiteral("rows"), RowsOf(v));
    } else if (const auto *m = qobject_cast<const QMenu *>(w)) {
        o.insert(QStringLiteral("items"), ActionsOf(m, [m](QAction *a) { return m->actionGeometry(a); }));
    } else if (const auto *mb = qobject_cast<const QMenuBar *>(w)) {
        o.insert(QStringLiteral("items"), ActionsOf(mb, [mb](QAction *a) { return mb->actionGeometry(a); }));
    }
    out.append(o);
}

void Walk(QJsonArray &out, const QWidget *w)
{
    if (!w->isVisible())
        return;
    // Unnamed widgets are left out unless a user finds them by their caption (a message box's
    // buttons), by their rows (the trees a tab makes), by the Tab key or they are windows.
    if (!w->objectName().isEmpty() || w->isWindow() || qobject_cast<const QAbstractButton *>(w) ||
        qobject_cast<const QAbstractItemView *>(w) || IsTabStop(w))
        AddWidget(out, w);
    // Dialogs are children of their window but are walked as top-level widgets.
    for (const QObject *child : w->children())
        if (child->isWidgetType() && !static_cast<const QWidget *>(child)->isWindow())
            Walk(out, static_cast<const QWidget *>(child));
}

} // namespace

QJsonObject GeometryDumpOf(const QWidget *activeWindow)
{
    QJsonArray widgets;
    for (const QWidget *top : QApplication::topLevelWidgets())
        Walk(widgets, top);
    const QWidget *focus = QApplication::focusWidget();
    return {{QStringLiteral("active"), activeWindow ? activeWindow->windowTitle() : QString()},
            {QStringLiteral("focus"), focus ? focus->objectName() : QString()},
            {QStringLiteral("focusClass"), focus ? QString::fromLatin1(focus->metaObject()->className()) : QString()},
            {QStringLiteral("focusId"), focus ? QString::number(quintptr(focus), 16) : QString()},
            // A date edit takes Tab itself, from section to section, before it lets the focus go.
            {QStringLiteral("focusSection"), [focus] {
                const auto *d = qobject_cast<const QDateTimeEdit *>(focus);
                return d ? d->currentSectionIndex() : -1;
            }()},
            {QStringLiteral("status"), StatusText()},
            {QStringLiteral("widgets"), widgets}};
}

void StartGeometryDumpFromEnvironment()
{
    const QString fileName = qEnvironmentVariable("MORVANE_GEOMETRY_DUMP");
    if (fileName.isEmpty())
        return;
    auto *timer = new QTimer(qApp);
    auto last = std::make_shared<QByteArray>();
    QObject::connect(timer, &QTimer::timeout, timer, [fileName, last] {
        const QByteArray bytes =
            QJsonDocument(GeometryDumpOf(QApplication::activeWindow())).toJson(QJsonDocument::Compact);
        if (bytes == *last)
            return;
        QString errorText;
        if (SaveTextFileBytes(fileName, bytes, errorText))
            *last = bytes;
    });
    timer->start(100);
}
