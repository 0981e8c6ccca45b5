// The whole window, every feature built: each listed handler runs a real routine, each binding
// names a component the window has and is connected, and a control with a named handler is not
// also connected directly (one way per control).
#include "ProgramRunner.h"
#include "common/TestSupport.h"
#include "shell/EventHandlers.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/EventBinder.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {
// Handlers run by name from code instead of a binding: the key routine of the editors' controls
// and the tags profiles' help.
const QStringList kRunByName = {QStringLiteral("Hotkeys_AllCompsKeyDown"), QStringLiteral("MkTagsProfiles_CompsEnter")};
} // namespace

TEST(EventWiringWindow, EveryListedHandlerIsRealAndBound)
{
    const QString config = testsupport::makeTempDir(QStringLiteral("wiring"));
    apptest::runProgram(config, [](TFrm_mrv &w) {
        apptest::openPanelsBuiltOnDemand(w);
        w.Binder().Bind(EventBindings());
        const THandlerRegistry &h = EventHandlers();
        QStringList placeholders, missing, unconnected;
        QSet<QString> bound;
        for (const TEventBinding &b : EventBindings().Resolve(w.Components().Names())) {
            const QString text = b.Handler + " " + b.Component + " " + EventKindName(b.Event);
            if (b.Component != "Form" && !w.Components().Contains(b.Component))
                missing << text;
            else if (!w.Binder().IsBound(b.Handler, b.Component, b.Event))
                unconnected << text;
            else
                bound.insert(b.Handler);
        }
        QStringList unbound;
        for (const QString &name : h.Names()) {
            if (h.IsPlaceholder(name))
                placeholders << name;
            if (!bound.contains(name) && !kRunByName.contains(name))
                unbound << name;
        }
        EXPECT_EQ(placeholders.join(QLatin1Char('\n')).toStdString(), "");
        // Every feature set only names of the list (an unknown one would be a dead control).
        EXPECT_EQ(h.Faults().join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_EQ(missing.join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_EQ(unconnected.join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_EQ(unbound.join(QLatin1Char('\n')).toStdString(), "");
    });
}

// A control whose events reach a named handler is not connected to a signal of its own as well.
TEST(EventWiringWindow, NoNamedComponentIsAlsoConnectedDirectly)
{
    QSet<QString> named;
    for (const QString &handler : EventHandlers().Names()) {
        QString component;
        TEventKind event;
        if (SplitHandlerName(handler, component, event) && IsComponentName(component))
            named.insert(component);
    }
    ASSERT_FALSE(named.isEmpty());
    const QRegularExpression connectOf(QStringLiteral(R"(connect\(\s*[\w.>-]*?\b(\w+)\s*,)"));
    QStringList both;
    QDirIterator it(testsupport::sourceDir() + QStringLiteral("/src"), {QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        ++files;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = connectOf.globalMatch(text); m.hasNext();) {
            const QString component = m.next().captured(1);
            if (named.contains(component))
                both << f.fileName().section(QLatin1Char('/'), -3) + QLatin1String(": ") + component;
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_EQ(both.join(QLatin1Char('\n')).toStdString(), "");
}
