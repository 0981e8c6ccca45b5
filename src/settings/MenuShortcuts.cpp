/*
 * Connects the global shortcuts with the menu items and actions that carry them. A resource table,
 * read once on first use, names the component for each action and caption id. AssignMenuShortcuts
 * goes through the whole table with the stored bindings, while RebindGlobalShortcut updates the
 * one target of a caption id; both hand the settings window a combined Qt key.
 */
#include "MenuShortcuts.h"

#include "Settings.h"
#include "KeyCodes.h"
#include "settings/SettingsInterface.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// "menu item `Mit_x`", "action `Act_Exit` of the side window `TFrm_DFF`": the first name in
// backticks is the component.
QString componentOf(const QString &cell)
{
    // Looks for a pair of backticks; a cell with none or just one gives an empty name.
    const qsizetype a = cell.indexOf(QLatin1Char('`'));
    const qsizetype b = a < 0 ? -1 : cell.indexOf(QLatin1Char('`'), a + 1);
    return b < 0 ? QString() : cell.mid(a + 1, b - a - 1);
}

// 0 stands for "no shortcut", both for an empty value and for a key Qt does not know. Otherwise
// modifiers and key are packed into one int.
int qtKeyOf(quint16 shortcut)
{
    if (!shortcut)
        return 0;
    const QKeyCombination k = QtKeyFromMenuShortcut(shortcut);
    return k.key() == Qt::Key_unknown ? 0 : k.toCombined();
}
} // namespace

const QList<TGlobalShortcutTarget> &GlobalShortcutTargets()
{
    static const QList<TGlobalShortcutTarget> targets = [] {
        QList<TGlobalShortcutTarget> list;
        QFile f(QStringLiteral(":/data/settings/global_shortcuts.json"));
        if (!f.open(QIODevice::ReadOnly))
            return list;
        // Broken JSON raises no error here: an invalid document yields an empty object, then an
        // empty array, and so no targets.
        const QJsonArray rows = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("rows")).toArray();
        for (const QJsonValue &r : rows) {
            const QJsonArray row = r.toArray();
            TGlobalShortcutTarget t;
            t.Action = row.at(0).toString();
            // The cell starts with the id, and a blank ends it: "28 Cancel" gives 28. A first word
            // that is no number gives 0.
            t.CaptionID = row.at(1).toString().section(QLatin1Char(' '), 0, 0).toInt();
            const QString where = row.at(2).toString();
            t.Component = componentOf(where);
            t.SideWindow = where.contains(QLatin1String("side window"));
            list.append(t);
        }
        return list;
    }();
    return targets;
}

const TGlobalShortcutTarget *GlobalShortcutTargetOf(int captionId)
{
    if (captionId < 0)
        return nullptr;
    // The first row with the id wins. The pointer stays valid, as the list is static and never
    // changed after loading.
    for (const TGlobalShortcutTarget &t : GlobalShortcutTargets())
        if (t.CaptionID == captionId)
            return &t;
    return nullptr;
}

void AssignMenuShortcuts(IHotKeys &keys, ISettingsWindow &window)
{
    // Targets without a binding are not skipped; the window gets 0 for them.
    for (const TGlobalShortcutTarget &t : GlobalShortcutTargets())
        window.SetMenuShortcut(t.Component, t.SideWindow, qtKeyOf(keys.GlobalHotkeyShortcut(t.Action)));
}

void RebindGlobalShortcut(ISettingsWindow &window, int captionId, quint16 shortcut)
{
    // A caption id that is not in the table is passed over silently.
    if (const TGlobalShortcutTarget *t = GlobalShortcutTargetOf(captionId))
        window.SetMenuShortcut(t->Component, t->SideWindow, qtKeyOf(shortcut));
}
