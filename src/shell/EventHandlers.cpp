/*
 * Routes window events to code in two steps: a binding table says which handler name serves which
 * component's event, and a registry says what each name runs. The registry reads its names from a
 * JSON resource and gives each one a do-nothing target. A new table derives its first bindings
 * from those names, and features then add bindings and rules that can displace the derived ones.
 * Resolve turns the result into a flat list for a given set of components. Bindings hold only
 * names, so a target can be replaced after they are made.
 */
#include "EventHandlers.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {
// Endings of handler names, longest first where one ends another ("MouseEnter" before "Enter").
const std::pair<const char *, TEventKind> kEndings[] = {
    {"MouseEnter", TEventKind::MouseEnter}, {"MouseLeave", TEventKind::MouseLeave},
    {"MouseUp", TEventKind::MouseUp},       {"MouseDown", TEventKind::MouseDown},
    {"MouseWheel", TEventKind::MouseWheel}, {"SetEditText", TEventKind::SetEditText},
    {"SelectItem", TEventKind::SelectItem}, {"CloseQuery", TEventKind::CloseQuery},
    {"DropFiles", TEventKind::DropFiles},   {"DrawPanel", TEventKind::DrawPanel},
    {"DragDrop", TEventKind::DragDrop},     {"DragOver", TEventKind::DragOver},
    {"Changing", TEventKind::Changing},     {"CloseUp", TEventKind::CloseUp},
    {"KeyDown", TEventKind::KeyDown},       {"Execute", TEventKind::Execute},
    {"Change", TEventKind::Change},         {"Click", TEventKind::Click},
    {"Popup", TEventKind::Popup},           {"Resize", TEventKind::Resize},
    {"Create", TEventKind::Create},         {"Moved", TEventKind::Moved},
    {"Show", TEventKind::Show},             {"Enter", TEventKind::FocusEnter},
    {"Exit", TEventKind::FocusExit},
};

// IsPlaceholder compares against this function's address, so constructor and Reset must store this
// very function, not an equivalent lambda.
void nothing(TEventArgs &) {}

} // namespace

bool IsComponentName(const QString &name)
{
    static const QStringList prefixes = {
        "Pan", "Mit", "SpB", "ChB", "Lbl", "LaE", "TaS", "CBE", "CoB", "BiB", "SpE", "PgC", "RaB", "VST", "Mem",
        "Act", "PoM", "Btn", "LiV", "LiB", "Spl", "StG", "ImL", "DvB", "Edt", "DaE", "StB", "TrB", "FSE", "MaM"};
    // The part before the first underscore must equal a prefix exactly, case included:
    // "Mit_mrv_Editors_New" passes through "Mit".
    const qsizetype u = name.indexOf(QLatin1Char('_'));
    return name == QLatin1String("Form") || (u > 0 && prefixes.contains(name.left(u)));
}

QString EventKindName(TEventKind kind)
{
    // The focus events come back as "Enter" and "Exit", the endings in handler names, not as the
    // enumerator names.
    for (const auto &e : kEndings)
        if (e.second == kind)
            return QString::fromLatin1(e.first);
    return QStringLiteral("?");
}

bool SplitHandlerName(const QString &handler, QString &component, TEventKind &event)
{
    for (const auto &e : kEndings) {
        const QLatin1String end(e.first);
        // Strictly longer, so a bare "Click" does not yield an empty component.
        if (handler.size() > end.size() && handler.endsWith(end)) {
            // Written before the group-name test, so component may be changed even when the result
            // is false; event is set only on success.
            component = handler.left(handler.size() - end.size());
            // Group help handlers ("..._Comps_onEnter") name no component.
            if (component.endsWith(QLatin1String("_on")) || component.endsWith(QLatin1Char('_')))
                return false;
            event = e.second;
            return true;
        }
    }
    return false;
}

THandlerRegistry::THandlerRegistry()
{
    QFile f(QStringLiteral(":/data/shell/event_handlers.json"));
    // Without the resource the registry stays empty, and every later Set is refused.
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QJsonArray rows = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("rows")).toArray();
    for (const QJsonValue &r : rows) {
        const QJsonArray row = r.toArray();
        const QString name = row.at(0).toString();
        m_names.append(name);
        m_groups.insert(name, row.at(1).toString());
        m_targets.insert(name, THandler(nothing));
    }
    m_names.sort();
}

bool THandlerRegistry::Set(const QString &name, THandler target)
{
    // A refused call leaves the previous target in place. The fault is stored and logged before
    // the assert can stop a debug build.
    if (!m_groups.contains(name) || !target) {
        m_faults.append(name);
        qWarning("Event handler \"%s\" %s", qUtf8Printable(name),
                 m_groups.contains(name) ? "given no target" : "is not in the handler list");
        Q_ASSERT_X(false, "THandlerRegistry::Set", "unknown handler name or empty target");
        return false;
    }
    m_targets.insert(name, std::move(target));
    return true;
}

void THandlerRegistry::Reset(const QString &name)
{
    if (m_groups.contains(name))
        m_targets.insert(name, THandler(nothing));
}

bool THandlerRegistry::IsPlaceholder(const QString &name) const
{
    const auto it = m_targets.constFind(name);
    if (it == m_targets.constEnd())
        return true;
    // Only the do-nothing target itself: a feature may set a plain function too.
    void (*const *fn)(TEventArgs &) = it->target<void (*)(TEventArgs &)>();
    // target() gives null when something other than a plain function pointer is stored, such as a
    // lambda, so that counts as a real target.
    return fn && *fn == nothing;
}

void THandlerRegistry::Call(const QString &name, TEventArgs &args) const
{
    // The probe also receives names the registry does not know.
    if (m_probe) {
        m_probe(name);
        return;
    }
    const auto it = m_targets.constFind(name);
    if (it != m_targets.constEnd() && *it) {
        // A copy: the target may replace itself while it runs.
        const THandler target = *it;
        target(args);
    }
}

void THandlerRegistry::Call(const QString &name) const
{
    // What the handler writes to Accept or Handled is lost here; a caller that needs the answer
    // must pass its own arguments.
    TEventArgs args;
    Call(name, args);
}

THandlerRegistry &EventHandlers()
{
    static THandlerRegistry registry;
    return registry;
}

TBindingTable::TBindingTable()
{
    // Every handler named after one component and its event.
    for (const QString &h : EventHandlers().Names()) {
        QString component;
        TEventKind event;
        if (SplitHandlerName(h, component, event) && IsComponentName(component)) {
            m_bindings.append({h, component, event});
            m_derived.insert(h);
        }
    }
}

// Works once per handler: the name leaves m_derived with its binding, so later calls keep what was
// added by hand.
void TBindingTable::dropDerived(const QString &handler)
{
    // A handler given its components by hand was a group name, not a component's.
    if (!m_derived.remove(handler))
        return;
    m_bindings.erase(std::remove_if(m_bindings.begin(), m_bindings.end(),
                                    [&](const TEventBinding &b) { return b.Handler == handler; }),
                     m_bindings.end());
}

void TBindingTable::Add(const QString &handler, const QString &component, TEventKind event)
{
    QString derived;
    TEventKind derivedEvent;
    // derivedEvent is uninitialised unless the split succeeds, so that test must come first.
    // Adding "Mit_mrv_Editors_NewClick" for another component drops its derived click on
    // "Mit_mrv_Editors_New"; adding that click by hand as well, before or after, keeps both.
    if (SplitHandlerName(handler, derived, derivedEvent) && derived == component && derivedEvent == event)
        m_derived.remove(handler); // named by hand as well: it stays whatever else is added
    else
        dropDerived(handler);
    for (const TEventBinding &b : m_bindings)
        if (b.Handler == handler && b.Component == component && b.Event == event)
            return;
    m_bindings.append({handler, component, event});
}

void TBindingTable::AddRule(const QString &handler, TEventKind event, TRule rule)
{
    // The derived binding goes even if the rule would match the same component; Resolve brings it
    // back only when that component is among those passed in.
    dropDerived(handler);
    m_rules.append({handler, event, std::move(rule)});
}

QList<TEventBinding> TBindingTable::Resolve(const QStringList &components) const
{
    // Listed bindings are returned even for components absent from the argument; only rules are
    // limited to it.
    QList<TEventBinding> out = m_bindings;
    for (const Rule &r : m_rules)
        for (const QString &c : components)
            if (r.Match(c)) {
                // A component both listed by hand and matched by the rule must not get the same
                // binding twice.
                bool listed = false;
                for (const TEventBinding &b : m_bindings)
                    listed = listed || (b.Handler == r.Handler && b.Component == c && b.Event == r.Event);
                if (!listed)
                    out.append({r.Handler, c, r.Event});
            }
    return out;
}

bool TBindingTable::Covers(const QString &handler) const
{
    for (const TEventBinding &b : m_bindings)
        if (b.Handler == handler)
            return true;
    // A rule counts even if it matches no component.
    for (const Rule &r : m_rules)
        if (r.Handler == handler)
            return true;
    return false;
}

namespace {
// Not owned: the table must stay alive until another one, or null, is set.
TBindingTable *g_currentBindings = nullptr;
} // namespace

TBindingTable &EventBindings()
{
    // Bindings added while no table is current stay in the spare and are not carried over to a
    // table set later.
    static TBindingTable spare;
    return g_currentBindings ? *g_currentBindings : spare;
}

void SetEventBindings(TBindingTable *table) { g_currentBindings = table; }
