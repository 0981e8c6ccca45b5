#pragma once
// A page's controls as a struct: one typed member per named control, the member named exactly
// as the component. A page lists its controls once, as an X-macro of (type, name) pairs, and
// MORVANE_CONTROL_SET makes from it
//   - the members (all nullptr until bound),
//   - Bind(registry): fills every member from the registry by its name; a name that is missing
//     or of another type goes to the registry's miss handler (a failure in tests),
//   - ForEach(visit): visit(name, object) for every member in list order (checks, tests).
// Features hold the struct and use its members; look-ups by name stay for key bindings, the
// settings binder and the manifest test.
#include "ComponentRegistry.h"

#include <QString>

#define MORVANE_CONTROL_MEMBER(Type, Name) Type *Name = nullptr;
#define MORVANE_CONTROL_BIND(Type, Name) Name = registry.Get<Type>(QStringLiteral(#Name));
#define MORVANE_CONTROL_VISIT(Type, Name) visit(QStringLiteral(#Name), static_cast<QObject *>(Name));

#define MORVANE_CONTROL_SET(StructName, LIST)                                                      \
    struct StructName                                                                              \
    {                                                                                              \
        LIST(MORVANE_CONTROL_MEMBER)                                                               \
        void Bind(const TComponentRegistry &registry) { LIST(MORVANE_CONTROL_BIND) }               \
        template <class Visit> void ForEach(Visit &&visit) const { LIST(MORVANE_CONTROL_VISIT) }   \
    };

// The controls of a control set, bound from the registry.
template <class Controls> Controls BoundControls(const TComponentRegistry &registry)
{
    Controls controls;
    controls.Bind(registry);
    return controls;
}
